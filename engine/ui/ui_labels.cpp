/*
 * Keeps widgets in step with the items that draw them. The two scrolling widgets refresh their
 * text or frame after each scroll, from the value their pane then reports, while the plain label
 * and picture only find their item in a loaded record. The text entry edits a copy of the item's
 * text: a key or character handler clamps the selection, works out new text, anchor and caret, and
 * passes all three to Store, which writes them back and invalidates. Shift is remembered between
 * KeyDown and KeyUp, so selection by keyboard needs both events.
 */
#include "engine/ui/ui_labels.h"

#include <algorithm>

#include "engine/core/formatter.h"
#include "engine/ui/ui_layout.h"

namespace {

constexpr std::uint32_t kKeyBack = 8;
constexpr std::uint32_t kKeyEnter = 13;
constexpr std::uint32_t kKeyShift = 16;
constexpr std::uint32_t kKeyEscape = 27;
constexpr std::uint32_t kKeyEnd = 35;
constexpr std::uint32_t kKeyHome = 36;
constexpr std::uint32_t kKeyLeft = 37;
constexpr std::uint32_t kKeyRight = 39;
constexpr std::uint32_t kKeyInsert = 45;
constexpr std::uint32_t kKeyDelete = 46;

// Room taken from a text that would not fit.
constexpr std::size_t kMakeRoomCut = 2;

// Accepts 0x20 (space) to 0x7E. Control codes such as 8 and 13 stay out of the text, as do 0x7F
// and all bytes above it.
bool Printable(unsigned char c) {
    return c >= 0x20 && c < 0x7F;
}

} // namespace

// ---- NumberLabel, ValuePicture ----

NumberLabel::NumberLabel(std::uint16_t id) : ScrollPane(id) {
    SetKind(kUiKindNumberLabel);
}

NumberLabel::NumberLabel(ByteStream& stream, std::uint16_t swap) : ScrollPane(stream, swap) {
    SetKind(kUiKindNumberLabel);
    text_.Hold(FindItemByKind(kUiKindTextItem));
}

// The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 bytes hold
// any result.
void NumberLabel::ShowValue() {
    char digits[16];
    FormatTextIntoBounded(digits, sizeof digits, "%d", int(GetValue()));
    text_.SetText(digits);
}

void NumberLabel::ScrollTo(Point16 offset) {
    // The base moves first, so that ShowValue reads the value belonging to the new offset.
    ScrollPane::ScrollTo(offset);
    ShowValue();
}

ValuePicture::ValuePicture(std::uint16_t id) : ScrollPane(id) {
    SetKind(kUiKindValuePicture);
}

ValuePicture::ValuePicture(ByteStream& stream, std::uint16_t swap) : ScrollPane(stream, swap) {
    SetKind(kUiKindValuePicture);
    image_.Hold(FindItem(0));
}

void ValuePicture::ScrollTo(Point16 offset) {
    ScrollPane::ScrollTo(offset);
    // The value counts from the base frame: value 3 with base 10 shows frame 13. The sum is cut to
    // 16 bits.
    image_.SetFrame(static_cast<std::uint16_t>(GetValue() + baseFrame_));
}

// ---- TextLabel, Picture ----

TextLabel::TextLabel(std::uint16_t id) : Widget(id) {
    SetKind(kUiKindTextLabel);
}

TextLabel::TextLabel(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kUiKindTextLabel);
    text_.Hold(FindItemByKind(kUiKindTextItem));
}

Picture::Picture(std::uint16_t id) : Widget(id) {
    SetKind(kUiKindPicture);
}

Picture::Picture(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kUiKindPicture);
    image_.Hold(FindItem(0));
}

// ---- TextEntry ----

TextEntry::TextEntry(std::uint16_t id) : Widget(id) {
    SetKind(kUiKindTextEntry);
}

TextEntry::TextEntry(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kUiKindTextEntry);
    // Must follow the base constructor, which reads the widget record that precedes this field. A
    // failed stream gives 0, and Char then refuses every character.
    maxLength_ = UiReadU16(stream, swap);
    edit_ = dynamic_cast<EditTextItem*>(FindItem(0));
}

const char* TextEntry::GetText() const {
    const char* text = edit_ != nullptr ? edit_->GetText() : nullptr;
    return text != nullptr ? text : "";
}

// The text goes in before the indexes, and KeepInText runs last, so anchor and caret are clamped
// against what the item now holds. Without an edit item nothing is stored or redrawn.
void TextEntry::Store(const std::string& text, std::int16_t anchor, std::int16_t caret) {
    if (edit_ == nullptr) {
        return;
    }
    edit_->SetText(text.c_str());
    edit_->SetAnchor(anchor);
    edit_->SetCaret(caret);
    edit_->KeepInText();
    Invalidate();
}

// Null counts as empty. The text is copied before the item changes, so a pointer from GetText may
// be passed in. The caret lands at the end, capped at 32767 because indexes are signed 16-bit.
// maxLength_ is not applied here; only Char checks it.
void TextEntry::SetText(const char* text) {
    const std::string s = text != nullptr ? text : "";
    const auto end = static_cast<std::int16_t>(std::min<std::size_t>(s.size(), 0x7FFF));
    Store(s, end, end);
}

void TextEntry::SaveText() {
    saved_ = std::string(GetText()).substr(0, kTextEntrySavedMax);
}

void TextEntry::RestoreText() {
    // SaveText keeps at most 255 characters, so this cast cannot overflow.
    const auto end = static_cast<std::int16_t>(saved_.size());
    // Anchor at the end and caret at 0 select the whole restored text, so the next typed character
    // replaces it.
    Store(saved_, end, 0);
}

void TextEntry::SetFontId(std::uint32_t fontId) {
    if (edit_ != nullptr) {
        edit_->SetFontId(fontId);
    }
}

std::uint16_t TextEntry::GainFocus() {
    if (edit_ != nullptr) {
        // Turning the selection on also selects the whole text, so typing right after focus
        // arrives replaces the old content.
        edit_->SetShowSelection(1);
    }
    return Widget::GainFocus();
}

std::uint16_t TextEntry::LoseFocus() {
    if (edit_ != nullptr) {
        edit_->SetShowSelection(0);
    }
    return Widget::LoseFocus();
}

// Edits local copies and stores them once at the end. Cases that return early leave text and
// selection alone; 1 means the key was taken, 0 that it was not.
std::uint16_t TextEntry::KeyDown(const UiEvent& event) {
    Invalidate();
    if (edit_ == nullptr) {
        return 0;
    }
    // The text may have become shorter since the last key. The erase calls below need a start
    // position inside the string, so the indexes are clamped before they are read.
    edit_->KeepInText();
    std::string text = GetText();
    const auto length = static_cast<std::int16_t>(text.size());
    std::int16_t anchor = edit_->GetAnchor();
    std::int16_t caret = edit_->GetCaret();
    const std::int16_t start = edit_->SelectionStart();
    const std::int16_t end = edit_->SelectionEnd();
    const bool selection = end > start;
    switch (event.wParam) {
    case kKeyBack:
        if (selection) {
            text.erase(std::size_t(start), std::size_t(end - start));
            anchor = caret = start;
        } else if (caret > 0) {
            text.erase(std::size_t(caret - 1), 1);
            anchor = caret = static_cast<std::int16_t>(caret - 1);
        }
        break;
    case kKeyDelete:
        if (selection) {
            text.erase(std::size_t(start), std::size_t(end - start));
            anchor = caret = start;
        } else if (caret < length) {
            text.erase(std::size_t(caret), 1);
            anchor = caret;
        }
        break;
    case kKeyShift:
        shift_ = 1;
        return 1;
    case kKeyEnd:
        caret = length;
        // With shift held the anchor stays put and the selection grows or shrinks towards the
        // caret; without it both meet and the selection is dropped.
        if (shift_ == 0) {
            anchor = caret;
        }
        break;
    case kKeyHome:
        caret = 0;
        if (shift_ == 0) {
            anchor = caret;
        }
        break;
    case kKeyLeft:
        if (shift_ != 0) {
            caret = static_cast<std::int16_t>(std::max(0, caret - 1));
        } else if (selection) {
            // A plain Left on a selection only collapses it: 2 to 5 becomes caret 2, not 1. Right
            // goes to 5 in the same way.
            anchor = caret = start;
        } else {
            anchor = caret = static_cast<std::int16_t>(std::max(0, caret - 1));
        }
        break;
    case kKeyRight:
        if (shift_ != 0) {
            caret = std::min(length, static_cast<std::int16_t>(caret + 1));
        } else if (selection) {
            anchor = caret = end;
        } else {
            anchor = caret = std::min(length, static_cast<std::int16_t>(caret + 1));
        }
        break;
    case kKeyInsert:
        insert_ = insert_ != 0 ? 0 : 1;
        return 1;
    case kKeyEnter:
    case kKeyEscape:
        return 1;
    default:
        return 0;
    }
    Store(text, anchor, caret);
    return 1;
}

std::uint16_t TextEntry::KeyUp(const UiEvent& event) {
    if (event.wParam == kKeyShift) {
        shift_ = 0;
        return 1;
    }
    return 0;
}

std::uint16_t TextEntry::Char(const UiEvent& event) {
    const auto c = static_cast<unsigned char>(event.wParam & 0xFF);
    if (edit_ == nullptr || !Printable(c)) {
        return 0;
    }
    edit_->KeepInText();
    const std::string text = GetText();
    const auto start = std::size_t(edit_->SelectionStart());
    std::size_t after = std::size_t(edit_->SelectionEnd());
    if (after == start && insert_ == 0 && start < text.size()) {
        after = start + 1; // overwrite: the character at the caret goes
    }
    // Replaces the range from start to after, which is empty for a plain insert. Overwriting at 1
    // in "abc" with X has after = 2 and gives "aXc"; a selection is replaced whole in either mode.
    std::string next = text.substr(0, start) + char(c) + text.substr(after);
    // Also in overwrite mode, where a character at the end appends.
    if (next.size() > maxLength_) {
        return 1;
    }
    std::size_t caret = start + 1;
    if (edit_->TextOverflows(next.c_str()) != 0) {
        // A text reaching the item's right edge is refused unless making room is on and there are
        // enough characters to cut.
        if (makeRoom_ == 0 || next.size() < kMakeRoomCut) {
            return 1;
        }
        if (start > 0) {
            next.erase(0, kMakeRoomCut);
            caret = start;
        } else {
            // Typed at the very front, so the cut comes off the tail: X before "abc" makes "Xabc",
            // then "Xa".
            next.erase(next.size() - kMakeRoomCut);
        }
    }
    // The cut may leave fewer characters than the caret index, so the caret is held to the new
    // length.
    const auto at = static_cast<std::int16_t>(std::min(caret, next.size()));
    Store(next, at, at);
    return 0;
}
