#pragma once

// Widgets that show an item: a number label and a value picture that follow their pane's value, a
// text label and a picture set by code, and the one-line text entry with its selection, caret,
// insert and overwrite modes and its saved text.
#include <cstdint>
#include <string>

#include "engine/ui/ui_items.h"
#include "engine/ui/ui_scrolling.h"

inline constexpr std::uint16_t kUiKindNumberLabel = 40;
inline constexpr std::uint16_t kUiKindTextEntry = 42;
inline constexpr std::uint16_t kUiKindTextLabel = 44;
inline constexpr std::uint16_t kUiKindPicture = 46;
inline constexpr std::uint16_t kUiKindValuePicture = 48;

class NumberLabel : public ScrollPane {
public:
    explicit NumberLabel(std::uint16_t id);
    NumberLabel(ByteStream& stream, std::uint16_t swap);

    void ScrollTo(Point16 offset) override;
    TextHolder& Text() { return text_; }

private:
    void ShowValue();

    TextHolder text_;
};

class ValuePicture : public ScrollPane {
public:
    explicit ValuePicture(std::uint16_t id);
    ValuePicture(ByteStream& stream, std::uint16_t swap);

    void ScrollTo(Point16 offset) override;
    void SetBaseFrame(std::uint16_t frame) { baseFrame_ = frame; }
    ImageHolder& Image() { return image_; }

private:
    ImageHolder image_;
    std::uint16_t baseFrame_ = 0;
};

class TextLabel : public Widget {
public:
    explicit TextLabel(std::uint16_t id);
    TextLabel(ByteStream& stream, std::uint16_t swap);

    TextHolder& Text() { return text_; }

private:
    TextHolder text_;
};

class Picture : public Widget {
public:
    explicit Picture(std::uint16_t id);
    Picture(ByteStream& stream, std::uint16_t swap);

    ImageHolder& Image() { return image_; }

private:
    ImageHolder image_;
};

inline constexpr std::size_t kTextEntrySavedMax = 255;

class TextEntry : public Widget {
public:
    explicit TextEntry(std::uint16_t id);
    // The widget record, then u16 maximum length; item 0 is the edit item.
    TextEntry(ByteStream& stream, std::uint16_t swap);

    std::uint16_t KeyDown(const UiEvent& event) override;
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t GainFocus() override;
    std::uint16_t LoseFocus() override;

    // Empty without an edit item.
    const char* GetText() const;
    void SetText(const char* text);
    void SaveText();
    void RestoreText();
    void SetMaxLength(std::uint16_t length) { maxLength_ = length; }
    void SetInsertMode(std::uint16_t insert) { insert_ = insert; }
    std::uint16_t GetInsertMode() const { return insert_; }
    void SetMakeRoom(std::uint16_t makeRoom) { makeRoom_ = makeRoom; }
    void SetFontId(std::uint32_t fontId);
    // Null when item 0 is missing or not an edit item.
    EditTextItem* GetEditItem() const { return edit_; }

private:
    void Store(const std::string& text, std::int16_t anchor, std::int16_t caret);

    EditTextItem* edit_ = nullptr;
    std::uint16_t shift_ = 0;
    std::uint16_t insert_ = 1;
    std::string saved_;
    std::uint16_t maxLength_ = 32;
    std::uint16_t makeRoom_ = 0;
};
