/*
 * Implements the pieces a widget's look is made of: boxes, frames, sprites, text, animations and
 * editable text, and holders that forward to one of them. An item takes its values from a layout
 * record or from arguments and gets its pack or font from an id. Setters that change the look
 * mostly mark the covered area dirty, and Draw paints later from the state it finds then.
 * Positions are worked out as absolute rects at the time of each call, so a moved parent needs no
 * update here. Packs, fonts, scripts and held items are given back by the destructors.
 */
#include "engine/ui/ui_items.h"

#include <cstring>
#include <string>

#include "engine/core/text.h"
#include "engine/display/canvas.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/primitives.h"
#include "engine/display/sprite_pack_data.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widget.h"

namespace {

// Combined with a 16-bit packed pixel, whose bits it does not touch, to form the colour argument
// of the fill and frame calls.
constexpr std::uint32_t kPixelColour = 0x01000000;
// SetColourTable turns down packs of any other format.
constexpr std::uint16_t kColourTableFormat = 0xB002;
// Also the amount CaretRect trims from the top and bottom of the caret.
constexpr std::int16_t kCaretWidth = 2;

// The visible part of the item: its absolute rect cut to the clip; false when nothing is left.
bool VisiblePart(UiObject& item, const Rect16& clip, Rect16& out) {
    Rect16 own;
    item.GetAbsoluteRect(own);
    return Rect16Intersect(out, own, clip);
}

void FillGlobal(const Rect16& rect, std::uint16_t pixel) {
    FillRectColour(rect, kPixelColour | pixel);
}

// Five bits of each component are kept: a component above 31 must not spill into its neighbour.
std::uint16_t PackRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // The mask does not clamp: 255 becomes 31, but 32 becomes 0. The pixel is packed for the
    // current canvas, so it is worked out at each draw and not stored.
    return CanvasPackRgb(CanvasGetCurrent(), r & 0x1F, g & 0x1F, b & 0x1F);
}

} // namespace

// ---- BoxItem, FrameItem ----

BoxItem::BoxItem(ByteStream& stream, std::uint16_t swap) : UiItem(stream, swap) {
    SetKind(kUiKindBoxItem);
    // The colour follows the common item record as three single bytes, which need no swapping.
    red_ = UiReadU8(stream);
    green_ = UiReadU8(stream);
    blue_ = UiReadU8(stream);
}

BoxItem::BoxItem(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder, std::uint8_t red,
                 std::uint8_t green, std::uint8_t blue)
    : UiItem(id, origin, size, drawOrder), red_(red), green_(green), blue_(blue) {
    SetKind(kUiKindBoxItem);
}

// Only stores the colour; the caller invalidates the item to have it redrawn.
void BoxItem::SetColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    red_ = red;
    green_ = green;
    blue_ = blue;
}

std::uint16_t BoxItem::PackedColour() const {
    return PackRgb(red_, green_, blue_);
}

void BoxItem::Draw(const Rect16& clip) {
    Rect16 cut;
    if (IsShown() != 0 && VisiblePart(*this, clip, cut)) {
        FillGlobal(cut, PackedColour());
    }
}

void BoxItem::Invalidate() {
    // A hidden box marks nothing, so an area to be cleared has to be marked while the box is still
    // shown.
    if (IsShown() != 0) {
        Rect16 own;
        GetAbsoluteRect(own);
        DirtyRectAdd(own);
    }
}

FrameItem::FrameItem(ByteStream& stream, std::uint16_t swap) : BoxItem(stream, swap) {
    // The record is the same as a box's; the kind is set again because the BoxItem constructor has
    // just set its own.
    SetKind(kUiKindFrameItem);
}

FrameItem::FrameItem(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder, std::uint8_t red,
                     std::uint8_t green, std::uint8_t blue)
    : BoxItem(id, origin, size, drawOrder, red, green, blue) {
    SetKind(kUiKindFrameItem);
}

void FrameItem::Draw(const Rect16&) {
    if (IsShown() != 0) {
        Rect16 own;
        // The whole rect is framed, since framing a cut one would draw edges where the clip ends.
        GetAbsoluteRect(own);
        FrameRectColour(own, kPixelColour | PackedColour());
    }
}

// ---- ImageItem ----

bool ImageDrawStyle(std::uint8_t translucency, std::uint32_t tint, SpriteDrawFlags& flags, SpriteDrawOptions& options) {
    flags = 0;
    options = SpriteDrawOptions{};
    // At 100 percent there is nothing to see, and false tells the caller to skip the draw.
    if (translucency >= 100) {
        return false;
    }
    // The percentage is turned round into a strength out of 32: 50 gives 50 * 32 / 100 = 16, 1
    // gives 31, and 99 gives 0, which is raised to 1. At 0 no flag is set and the picture draws
    // opaque.
    if (translucency > 0) {
        // Level 0 would draw opaque: the faintest pictures keep the faintest level instead.
        const int level = (100 - translucency) * 32 / 100;
        options.level = static_cast<std::uint16_t>(level < 1 ? 1 : level);
        flags |= kSpriteTranslucent;
    }
    if (tint != 0) {
        options.tint = tint;
        flags |= kSpriteTint;
    }
    return true;
}

ImageItem::ImageItem(ByteStream& stream, std::uint16_t swap) : UiItem(stream, swap) {
    SetKind(kUiKindImageItem);
    packId_ = UiReadU32(stream, swap);
    frame_ = UiReadU16(stream, swap);
    // Load works from packId_, so it has to follow the reads.
    Load();
}

ImageItem::ImageItem(std::uint16_t id, std::uint32_t packId, std::uint16_t frame)
    : UiItem(id), packId_(packId), frame_(frame) {
    SetKind(kUiKindImageItem);
    Load();
}

ImageItem::~ImageItem() {
    SpritePackRelease(&pack_);
}

// For id 0 or one too wide, pack_ is left untouched, which is why SetPackId releases the old pack
// first. With pack_ at 0 the item neither draws nor marks anything.
void ImageItem::Load() {
    // Pack ids are 16-bit resource numbers; a wider id names no pack.
    if (packId_ != 0 && packId_ <= 0xFFFF) {
        pack_ = SpritePackGet(static_cast<std::uint16_t>(packId_));
    }
}

Point16 ImageItem::GetSize() {
    // In this size mode the item is as large as its current frame, so the size can change with
    // SetFrame or SetPackId.
    if (GetSizeMode() != kUiSizeItems || pack_ == 0) {
        return UiObject::GetSize();
    }
    Rect16 cell;
    GetFrameRect(cell);
    return Point16{static_cast<std::int16_t>(cell.right - cell.left),
                   static_cast<std::int16_t>(cell.bottom - cell.top)};
}

void ImageItem::GetFrameRect(Rect16& out) const {
    SpritePackFrameRect(out, pack_, frame_, 0, 0, 0);
}

void ImageItem::Draw(const Rect16& clip) {
    if (pack_ == 0 || IsShown() == 0) {
        return;
    }
    Point16 at;
    GetAbsoluteOrigin(at);
    Rect16 cell;
    SpritePackFrameRect(cell, pack_, frame_, at.x, at.y, 0);
    Rect16 cut;
    // The clip only decides whether to draw at all; the frame is then drawn whole, not cut to it.
    if (!Rect16Intersect(cut, cell, clip)) {
        return;
    }
    SpriteDrawFlags flags = 0;
    SpriteDrawOptions options;
    if (ImageDrawStyle(translucency_, tint_, flags, options)) {
        SpritePackDraw(nullptr, pack_, frame_, at.x, at.y, flags, &options);
    }
}

void ImageItem::Invalidate() {
    if (pack_ == 0 || IsShown() == 0) {
        return;
    }
    Point16 at;
    GetAbsoluteOrigin(at);
    SpritePackInvalidate(pack_, frame_, at.x, at.y, 0);
}

void ImageItem::SetPackId(std::uint32_t packId) {
    if (packId == packId_) {
        return;
    }
    // The old picture's area is marked while its pack and frame are still set; the call after Load
    // marks the new one, which may differ in size. The frame goes back to 0 because the old number
    // belongs to the old pack.
    Invalidate();
    frame_ = 0;
    SpritePackRelease(&pack_);
    packId_ = packId;
    Load();
    Invalidate();
}

void ImageItem::SetFrame(std::uint16_t frame) {
    // Frames can cover different areas, so both the old and the new one are marked.
    Invalidate();
    frame_ = frame;
    Invalidate();
}

void ImageItem::SetTranslucency(std::uint8_t percent) {
    translucency_ = percent > 100 ? 100 : percent;
    // The covered area stays the same, so one call is enough.
    Invalidate();
}

void ImageItem::SetTint(std::uint32_t tint) {
    // 0 means no tint: ImageDrawStyle then leaves the tint flag out.
    tint_ = tint;
    Invalidate();
}

// ---- TextItem ----

TextItem::TextItem(ByteStream& stream, std::uint16_t swap) : UiItem(stream, swap) {
    SetKind(kUiKindTextItem);
    fontId_ = UiReadU32(stream, swap);
    align_ = UiReadU16(stream, swap);
    const std::uint16_t limit = UiReadU16(stream, swap);
    // A non-zero limit gives the item an empty buffer at once, which SetText needs before it can
    // copy into it.
    SetLengthLimit(limit);
    CreateFont();
}

TextItem::TextItem(std::uint16_t id, std::uint32_t fontId, const char* text) : UiItem(id), fontId_(fontId) {
    SetKind(kUiKindTextItem);
    SetText(text);
    CreateFont();
}

TextItem::TextItem(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder, std::uint32_t fontId,
                   const char* text)
    : UiItem(id, origin, size, drawOrder), fontId_(fontId) {
    SetKind(kUiKindTextItem);
    SetText(text);
    CreateFont();
}

TextItem::~TextItem() {
    FontDestroy(&font_);
    delete[] text_;
}

void TextItem::CreateFont() {
    // Only ids from 1 to 65535 name a font. For others font_ is left as it is, so SetFontId
    // destroys the old font before calling this.
    if (fontId_ != 0 && fontId_ <= 0xFFFF) {
        font_ = FontCreate(static_cast<std::uint16_t>(fontId_));
    }
}

void TextItem::SetText(const char* text) {
    // The text given may be this item's own, or a part of it: it is copied before the old one goes.
    const bool given = text != nullptr;
    const std::string copy = given ? std::string(text) : std::string();
    // Without a limit the text gets a new block of its exact length plus the terminator, and a
    // null text leaves the item without any.
    if (limit_ == 0) {
        delete[] text_;
        text_ = nullptr;
        if (given) {
            text_ = new char[copy.size() + 1];
            std::memcpy(text_, copy.c_str(), copy.size() + 1);
        }
    } else if (given && text_ != nullptr) {
        // With a limit the buffer stays and the text is cut to fit. A null text changes nothing
        // here.
        StrCopyBounded(text_, copy.c_str(), limit_);
    }
    Invalidate();
}

void TextItem::SetLengthLimit(std::uint16_t limit) {
    if (limit == limit_) {
        return;
    }
    // Lifting the limit keeps the text and its buffer; the next SetText replaces them with a block
    // of the right size.
    if (limit == 0) {
        limit_ = 0;
        return;
    }
    // One more than the limit leaves room for the terminator: a limit of 8 allocates 9 characters.
    // Text already there is carried over, cut if it is longer.
    char* buffer = new char[std::size_t(limit) + 1];
    buffer[0] = '\0';
    if (text_ != nullptr) {
        StrCopyBounded(buffer, text_, limit);
    }
    delete[] text_;
    text_ = buffer;
    limit_ = limit;
}

std::uint16_t TextItem::SetFontId(std::uint32_t fontId) {
    if (fontId == fontId_) {
        return font_ != 0 ? 1 : 0;
    }
    // Invalidate does nothing without a font, so the old text is marked before its font goes and
    // the new text after the new font is made.
    Invalidate();
    FontDestroy(&font_);
    fontId_ = fontId;
    CreateFont();
    Invalidate();
    return fontId != 0 ? 1 : 0;
}

void TextItem::DrawText(const Rect16& clip) {
    if (text_ == nullptr || font_ == 0) {
        return;
    }
    Rect16 own;
    GetAbsoluteRect(own);
    Rect16 cut;
    // The early returns come before FontPush and the clip change, so each of those is undone
    // exactly once.
    if (!Rect16Intersect(cut, own, clip)) {
        return;
    }
    const Canvas canvas = CanvasGetCurrent();
    FontPush(font_);
    Rect16 saved;
    CanvasGetClip(&saved, canvas);
    // Text may run past the item's rect, so the canvas clip is narrowed to the visible part and
    // put back afterwards. The layout still uses the full rect, so a partial redraw puts the
    // letters in the same places.
    CanvasSetClip(canvas, &cut);
    FontDrawTextInRect(own, text_, align_);
    CanvasSetClip(canvas, &saved);
    FontPop();
}

void TextItem::Draw(const Rect16& clip) {
    DrawText(clip);
}

void TextItem::Invalidate() {
    // Without a font no text is drawn, so there is no area to mark.
    if (font_ != 0) {
        Rect16 own;
        GetAbsoluteRect(own);
        DirtyRectAddOnce(own);
    }
}

void TextItem::TextSpanRect(Rect16& out, std::int16_t first, std::int16_t count, const char* text) const {
    Rect16 own;
    const_cast<TextItem*>(this)->GetAbsoluteRect(own);
    // Preset to the whole item, which is the answer when there is no font or no text to measure.
    out = own;
    const char* s = text != nullptr ? text : text_;
    if (font_ == 0 || s == nullptr) {
        return;
    }
    FontPush(font_);
    FontTextSpanRect(own, first, count, s, align_, out);
    FontPop();
}

std::uint16_t TextItem::TextOverflows(const char* text) const {
    // A text passed in is measured in place of the item's own, so it can be tried before it is
    // set.
    const char* s = text != nullptr ? text : text_;
    if (s == nullptr || font_ == 0) {
        return 0;
    }
    Rect16 own;
    const_cast<TextItem*>(this)->GetAbsoluteRect(own);
    Rect16 span;
    TextSpanRect(span, 0, static_cast<std::int16_t>(std::strlen(s)), s);
    // Touching the right edge already counts: in an item that ends at 200, a span ending at 200
    // overflows and one ending at 199 does not.
    return span.right >= own.right ? 1 : 0;
}

// ---- AnimItem ----

AnimItem::AnimItem(ByteStream& stream, std::uint16_t swap) : UiItem(stream, swap) {
    SetKind(kUiKindAnimItem);
    // The script is not opened yet: Open needs the absolute origin and is called from Tick or
    // SetScriptId.
    player_.scriptId = UiReadU32(stream, swap);
}

AnimItem::AnimItem(std::uint16_t id, std::uint32_t scriptId) : UiItem(id) {
    SetKind(kUiKindAnimItem);
    player_.scriptId = scriptId;
}

AnimItem::~AnimItem() {
    AnimClipClose(player_);
    ReleaseColourTable();
}

void AnimItem::Open() {
    // Does nothing once a script is open, so Tick can call it each time; an opening that failed is
    // tried again on the next Tick.
    if (player_.script != 0 || player_.scriptId == 0) {
        return;
    }
    Point16 at;
    GetAbsoluteOrigin(at);
    // A pause asked for before the script was open is applied now.
    if (AnimClipOpenAt(player_, at.x, at.y) != 0 && paused_ == 1) {
        AnimClipPause(player_, kAnimClipPaused);
    }
}

void AnimItem::Tick() {
    Open();
    const std::uint16_t moved = loop_ == 1 ? AnimClipAdvanceLoop(player_) : AnimClipAdvanceOnce(player_);
    // Only a step that reports a change marks the area, so a still animation causes no redraw.
    if (moved == 1) {
        Invalidate();
    }
}

Point16 AnimItem::GetSize() {
    if (GetSizeMode() != kUiSizeItems) {
        return UiObject::GetSize();
    }
    Rect16 bounds;
    if (player_.script != 0) {
        AnimScriptBounds(bounds, player_.script);
    } else if (player_.scriptId != 0 && player_.scriptId <= 0xFFFF) {
        // Before the first Tick the script may not be open, so it is opened just long enough to
        // read its bounds.
        AnimScript script = AnimScriptOpen(static_cast<std::uint16_t>(player_.scriptId));
        AnimScriptBounds(bounds, script);
        AnimScriptClose(&script);
    }
    return Point16{static_cast<std::int16_t>(bounds.right - bounds.left),
                   static_cast<std::int16_t>(bounds.bottom - bounds.top)};
}

void AnimItem::Draw(const Rect16& clip) {
    if (player_.script == 0) {
        return;
    }
    // A table shorter than the script's pack would be read past its end: drawn with the pack's own then.
    bool own = false;
    if (colours_ != nullptr) {
        const SpritePackHandle pack = AnimScriptPack(player_.script);
        const auto* data = static_cast<const std::uint8_t*>(pack != 0 ? MemHandleLock(pack) : nullptr);
        // The table must have at least as many colours as the pack: 16 colours for a pack of 256
        // are passed over and the pack's own are used. The lock is needed only to read that count.
        own = data != nullptr && colourCount_ >= SpritePackDataColourCount(data);
        if (data != nullptr) {
            MemHandleUnlock(pack);
        }
    }
    if (own) {
        SpriteDrawOptions options;
        options.colours = colours_;
        AnimClipDraw(player_, clip, kSpriteOwnColours, &options);
    } else {
        AnimClipDraw(player_, clip, 0, nullptr);
    }
}

void AnimItem::Invalidate() {
    AnimClipInvalidate(player_);
}

void AnimItem::SetScriptId(std::uint32_t scriptId) {
    AnimClipClose(player_);
    player_.scriptId = scriptId;
    // Opened now rather than on the next Tick, so that Invalidate has the new script to work with.
    Open();
    Invalidate();
}

void AnimItem::SetPaused(std::uint16_t paused) {
    // Kept as well as passed on, because Open has to apply it to a script opened later.
    paused_ = paused;
    AnimClipPause(player_, paused != 0 ? kAnimClipPaused : 0);
}

void AnimItem::SetLoop(std::uint16_t loop) {
    loop_ = loop == 1 ? 1 : 0;
}

std::uint16_t AnimItem::IsRunning() const {
    return player_.script != 0 && AnimClipIsPaused(player_) == 0 ? 1 : 0;
}

// colours_ points into the locked pack, so pointer, lock and reference are given up together.
void AnimItem::ReleaseColourTable() {
    if (colourPack_ != 0) {
        MemHandleUnlock(colourPack_);
        SpritePackRelease(&colourPack_);
    }
    colours_ = nullptr;
    colourCount_ = 0;
}

void AnimItem::SetColourTable(std::uint16_t packId) {
    SpritePackHandle pack = SpritePackGet(packId);
    if (pack == 0) {
        return;
    }
    const auto* data = static_cast<const std::uint8_t*>(MemHandleLock(pack));
    // The new pack is checked before the old table is touched, so an unsuitable pack leaves the
    // present colours in use. Its lock and reference are undone here.
    if (data == nullptr || SpritePackDataFormat(data) != kColourTableFormat || SpritePackDataColourCount(data) == 0) {
        if (data != nullptr) {
            MemHandleUnlock(pack);
        }
        SpritePackRelease(&pack);
        return;
    }
    ReleaseColourTable();
    // From here the item owns both the reference and the lock, and keeps them until
    // ReleaseColourTable.
    colourPack_ = pack;
    colours_ = SpritePackDataColours(data);
    colourCount_ = SpritePackDataColourCount(data);
    Invalidate();
}

// ---- EditTextItem ----

EditTextItem::EditTextItem(ByteStream& stream, std::uint16_t swap) : TextItem(stream, swap) {
    SetKind(kUiKindEditTextItem);
    // Read to keep the stream in step: these four bytes belong to the record and the next one
    // starts after them.
    reservedId_ = UiReadU32(stream, swap);
}

EditTextItem::EditTextItem(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder,
                           std::uint32_t fontId, const char* text)
    : TextItem(id, origin, size, drawOrder, fontId, text) {
    SetKind(kUiKindEditTextItem);
}

// Brings both ends of the selection back into 0 to the text length. If a text of 8 letters is
// replaced by one of 3, a caret at 6 moves to 3.
void EditTextItem::KeepInText() {
    const auto length = static_cast<std::int16_t>(GetText() != nullptr ? std::strlen(GetText()) : 0);
    anchor_ = anchor_ < 0 ? std::int16_t(0) : (anchor_ > length ? length : anchor_);
    caret_ = caret_ < 0 ? std::int16_t(0) : (caret_ > length ? length : caret_);
}

void EditTextItem::SetShowSelection(std::uint16_t show) {
    showSelection_ = show;
    if (show != 0) {
        const auto length = static_cast<std::int16_t>(GetText() != nullptr ? std::strlen(GetText()) : 0);
        // Both ends go behind the last letter, so editing starts with nothing selected.
        anchor_ = caret_ = length;
    }
    Invalidate();
}

void EditTextItem::CaretRect(Rect16& out) const {
    const std::int16_t s = SelectionStart();
    const std::int16_t e = SelectionEnd();
    // With nothing selected one letter is still measured, to give the caret a place and a height.
    const auto n = static_cast<std::int16_t>(e - s < 1 ? 1 : e - s);
    Rect16 span;
    TextSpanRect(span, s, n, nullptr);
    out = span;
    // The caret sits at the end of the selection that moves. For a span from 100 to 130 it covers
    // 100 to 102 when it is at or before the anchor, and 128 to 130 when it is after it.
    if (caret_ <= anchor_) {
        out.right = static_cast<std::int16_t>(span.left + kCaretWidth);
    } else {
        out.left = static_cast<std::int16_t>(span.right - kCaretWidth);
    }
    out.top = static_cast<std::int16_t>(span.top + kCaretWidth);
    out.bottom = static_cast<std::int16_t>(span.bottom - kCaretWidth);
}

void EditTextItem::Draw(const Rect16& clip) {
    if (showSelection_ == 0) {
        DrawText(clip);
        return;
    }
    // TextItem::SetText does not adjust the caret or anchor, so they are brought into range before
    // anything is measured by them.
    KeepInText();
    const std::int16_t s = SelectionStart();
    const std::int16_t e = SelectionEnd();
    if (e > s) {
        Rect16 span;
        TextSpanRect(span, s, static_cast<std::int16_t>(e - s), nullptr);
        Rect16 cut;
        if (Rect16Intersect(cut, span, clip)) {
            FillGlobal(cut, PackRgb(0, 0, 255));
        }
    }
    Rect16 caret;
    CaretRect(caret);
    // The order matters: the selection fill would cover the text if it came later, and the caret
    // is painted last to stay on top.
    DrawText(clip);
    Rect16 cut;
    if (Rect16Intersect(cut, caret, clip)) {
        FillGlobal(cut, PackRgb(255, 0, 0));
    }
}

// ---- Holders ----

ImageHolder::~ImageHolder() {
    Hold(nullptr);
}

void ImageHolder::Hold(UiItem* item) {
    // An item of another kind casts to null, so the holder ends up empty instead of keeping its
    // old picture.
    auto* image = dynamic_cast<ImageItem*>(item);
    // The new item is retained before the old one is released, so holding the same item again is
    // harmless.
    if (image != nullptr) {
        image->Retain();
    }
    if (item_ != nullptr) {
        item_->Release();
    }
    item_ = image;
}

void ImageHolder::SetFrame(std::uint16_t frame) {
    if (item_ != nullptr) {
        item_->SetFrame(frame);
    }
}

std::uint16_t ImageHolder::GetFrame() const {
    return item_ != nullptr ? item_->GetFrame() : std::uint16_t(0);
}

void ImageHolder::SetPack(std::uint32_t packId) {
    if (item_ != nullptr) {
        item_->SetPackId(packId);
    }
}

void ImageHolder::SetTranslucency(std::uint8_t percent) {
    if (item_ != nullptr) {
        item_->SetTranslucency(percent);
    }
}

void ImageHolder::SetTint(std::uint32_t tint) {
    if (item_ != nullptr) {
        item_->SetTint(tint);
    }
}

TextHolder::~TextHolder() {
    Hold(nullptr);
}

void TextHolder::Hold(UiItem* item) {
    // Editable text items derive from TextItem and are accepted too; other kinds empty the holder.
    auto* text = dynamic_cast<TextItem*>(item);
    if (text != nullptr) {
        text->Retain();
    }
    if (item_ != nullptr) {
        item_->Release();
    }
    item_ = text;
}

void TextHolder::SetText(const char* text) {
    if (item_ != nullptr) {
        item_->SetText(text);
        // The new text may be shorter, and only editable items have a caret and anchor to bring
        // back inside it.
        if (auto* edit = dynamic_cast<EditTextItem*>(item_); edit != nullptr) {
            edit->KeepInText();
        }
    }
}

const char* TextHolder::GetText() const {
    return item_ != nullptr ? item_->GetText() : nullptr;
}

BitmapFontHandle TextHolder::GetFont() const {
    // The item destroys its font when SetFontId changes it, so the handle should not be kept past
    // that.
    return item_ != nullptr ? item_->GetFont() : BitmapFontHandle(0);
}

std::uint32_t TextHolder::GetFontId() const {
    return item_ != nullptr ? item_->GetFontId() : 0u;
}

std::uint16_t TextHolder::SetFontId(std::uint32_t fontId) {
    return item_ != nullptr ? item_->SetFontId(fontId) : std::uint16_t(0);
}
