#pragma once

// The library's items, the passive parts of a widget's look: a filled box, an outline, one frame of a
// sprite pack, a text, an animation script played by a clip player, and an editable text with its
// selection and caret. None takes input. The two holders let a widget class reach the item that
// carries its picture or its text, and do nothing while they hold none.
#include <cstdint>

#include "engine/display/anim_clip.h"
#include "engine/display/bitmap_font.h"
#include "engine/display/sprite_pack.h"
#include "engine/ui/ui_object.h"

inline constexpr std::uint16_t kUiKindBoxItem = 120;
inline constexpr std::uint16_t kUiKindFrameItem = 121;
inline constexpr std::uint16_t kUiKindImageItem = 122;
inline constexpr std::uint16_t kUiKindTextItem = 123;
inline constexpr std::uint16_t kUiKindAnimItem = 124;
inline constexpr std::uint16_t kUiKindEditTextItem = 125;

class BoxItem : public UiItem {
public:
    BoxItem(ByteStream& stream, std::uint16_t swap);
    BoxItem(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder, std::uint8_t red,
            std::uint8_t green, std::uint8_t blue);

    void Draw(const Rect16& clip) override;
    void Invalidate() override;

    void SetColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // The pixel of the current canvas: five bits of each component are kept.
    std::uint16_t PackedColour() const;

private:
    std::uint8_t red_ = 0;
    std::uint8_t green_ = 0;
    std::uint8_t blue_ = 0;
};

class FrameItem : public BoxItem {
public:
    FrameItem(ByteStream& stream, std::uint16_t swap);
    FrameItem(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder, std::uint8_t red,
              std::uint8_t green, std::uint8_t blue);

    void Draw(const Rect16& clip) override;
};

// How a picture of this translucency (percent) and tint is drawn; false when it is not drawn at all.
bool ImageDrawStyle(std::uint8_t translucency, std::uint32_t tint, SpriteDrawFlags& flags, SpriteDrawOptions& options);

class ImageItem : public UiItem {
public:
    ImageItem(ByteStream& stream, std::uint16_t swap);
    ImageItem(std::uint16_t id, std::uint32_t packId, std::uint16_t frame);
    ~ImageItem() override;

    Point16 GetSize() override;
    void Draw(const Rect16& clip) override;
    void Invalidate() override;

    void SetPackId(std::uint32_t packId);
    void SetFrame(std::uint16_t frame);
    void SetTranslucency(std::uint8_t percent);
    void SetTint(std::uint32_t tint);
    std::uint16_t GetFrame() const { return frame_; }
    std::uint32_t GetPackId() const { return packId_; }
    std::uint8_t GetTranslucency() const { return translucency_; }
    SpritePackHandle GetPack() const { return pack_; }
    // The frame's full cell placed at (0, 0).
    void GetFrameRect(Rect16& out) const;

private:
    void Load();

    SpritePackHandle pack_ = 0;
    std::uint32_t packId_ = 0;
    std::uint16_t frame_ = 0;
    std::uint8_t translucency_ = 0;
    std::uint32_t tint_ = 0;
};

class TextItem : public UiItem {
public:
    TextItem(ByteStream& stream, std::uint16_t swap);
    TextItem(std::uint16_t id, std::uint32_t fontId, const char* text);
    TextItem(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder, std::uint32_t fontId,
             const char* text);
    ~TextItem() override;

    void Draw(const Rect16& clip) override;
    void Invalidate() override;

    // Null clears the text (with a length limit the buffer is left as it is).
    void SetText(const char* text);
    // Null when there is no text.
    const char* GetText() const { return text_; }
    void SetLengthLimit(std::uint16_t limit);
    std::uint16_t GetLengthLimit() const { return limit_; }
    // 1 when the new id is not 0; the same id answers whether a font is loaded.
    std::uint16_t SetFontId(std::uint32_t fontId);
    std::uint32_t GetFontId() const { return fontId_; }
    BitmapFontHandle GetFont() const { return font_; }
    std::uint16_t GetAlign() const { return align_; }
    void SetAlign(std::uint16_t flags) { align_ = flags; }
    // The rect over characters first .. first + count - 1 of the text (null: the item's own) as drawn;
    // the item's rect without a font.
    void TextSpanRect(Rect16& out, std::int16_t first, std::int16_t count, const char* text) const;
    // 1 when the whole text (null: the item's own) reaches the item's right edge.
    std::uint16_t TextOverflows(const char* text) const;

protected:
    // The text inside the item's rect, cut to the clip.
    void DrawText(const Rect16& clip);

private:
    void CreateFont();

    BitmapFontHandle font_ = 0;
    std::uint32_t fontId_ = 0;
    char* text_ = nullptr;
    std::uint16_t align_ = 0;
    std::uint16_t limit_ = 0;
};

class AnimItem : public UiItem {
public:
    AnimItem(ByteStream& stream, std::uint16_t swap);
    AnimItem(std::uint16_t id, std::uint32_t scriptId);
    ~AnimItem() override;

    Point16 GetSize() override;
    void Draw(const Rect16& clip) override;
    void Invalidate() override;
    void Tick() override;

    void SetScriptId(std::uint32_t scriptId);
    std::uint32_t GetScriptId() const { return player_.scriptId; }
    void SetPaused(std::uint16_t paused);
    void SetLoop(std::uint16_t loop);
    std::uint16_t IsRunning() const;
    std::uint16_t IsOpen() const { return player_.script != 0 ? 1 : 0; }
    // Kept from a pack of the colour-table format only; otherwise the previous table stays.
    void SetColourTable(std::uint16_t packId);
    const std::uint16_t* GetColourTable() const { return colours_; }
    const AnimClipPlayer& GetPlayer() const { return player_; }

private:
    void Open();
    void ReleaseColourTable();

    AnimClipPlayer player_;
    std::uint16_t paused_ = 1;
    std::uint16_t loop_ = 1;
    SpritePackHandle colourPack_ = 0;
    const std::uint16_t* colours_ = nullptr;
    std::uint32_t colourCount_ = 0;
};

class EditTextItem : public TextItem {
public:
    EditTextItem(ByteStream& stream, std::uint16_t swap);
    EditTextItem(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder, std::uint32_t fontId,
                 const char* text);

    void Draw(const Rect16& clip) override;

    std::int16_t GetAnchor() const { return anchor_; }
    void SetAnchor(std::int16_t anchor) { anchor_ = anchor; }
    std::int16_t GetCaret() const { return caret_; }
    void SetCaret(std::int16_t caret) { caret_ = caret; }
    std::int16_t SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    std::int16_t SelectionEnd() const { return anchor_ > caret_ ? anchor_ : caret_; }
    std::uint16_t GetShowSelection() const { return showSelection_; }
    // On: selects the whole text.
    void SetShowSelection(std::uint16_t show);
    // Caret and anchor back inside the text, whatever changed it.
    void KeepInText();
    std::uint32_t GetReservedId() const { return reservedId_; }
    // Where the caret bar is drawn.
    void CaretRect(Rect16& out) const;

private:
    std::int16_t anchor_ = 0;
    std::int16_t caret_ = 0;
    std::uint16_t showSelection_ = 0;
    std::uint32_t reservedId_ = 0;
};

// Holders keep a reference of their item, so a removed item does not leave them dangling.
class ImageHolder {
public:
    ImageHolder() = default;
    ~ImageHolder();
    ImageHolder(const ImageHolder&) = delete;
    ImageHolder& operator=(const ImageHolder&) = delete;

    // A UiItem of another class holds nothing.
    void Hold(UiItem* item);
    ImageItem* Get() const { return item_; }
    void SetFrame(std::uint16_t frame);
    std::uint16_t GetFrame() const;
    void SetPack(std::uint32_t packId);
    void SetTranslucency(std::uint8_t percent);
    void SetTint(std::uint32_t tint);

private:
    ImageItem* item_ = nullptr;
};

class TextHolder {
public:
    TextHolder() = default;
    ~TextHolder();
    TextHolder(const TextHolder&) = delete;
    TextHolder& operator=(const TextHolder&) = delete;

    void Hold(UiItem* item);
    TextItem* Get() const { return item_; }
    void SetText(const char* text);
    // Null without an item or text.
    const char* GetText() const;
    BitmapFontHandle GetFont() const;
    std::uint32_t GetFontId() const;
    std::uint16_t SetFontId(std::uint32_t fontId);

private:
    TextItem* item_ = nullptr;
};
