/*
 * Checks the text entry, number label, value picture and text label as they come out of layout
 * records. XuiWriter writes a record, Build turns it into a widget, and the test drives the widget
 * by keys, characters or setters and then looks at the item inside it. Most of the editing rules
 * sit in one table, where a row gives a starting state, one input and the state expected after it.
 * Each test releases the widget it built, and the item pointers taken from it end there too.
 */
#include "engine/ui/ui_labels.h"

#include <string>

#include "engine/ui/tests/library_fixture.h"

namespace {

using namespace uitest;
using fixtures::XuiWriter;

// Opens the layouts and works out fitWidth_ before a test runs. The width is measured from the
// font, so the rows about text that does or does not fit follow the font's own metrics and not a
// fixed number.
class UiLabelsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        OpenLayouts();
        // Wide enough for "abcdefgh" and no more.
        BitmapFontHandle font = FontCreate(kFontId);
        // Text is measured with the font on top of the font stack, so it must be pushed before
        // FontTextWidth, and popped before it is destroyed.
        FontPush(font);
        fitWidth_ = static_cast<std::int16_t>(FontTextWidth("abcdefgh") + 2);
        FontPop();
        FontDestroy(&font);
    }
    TextEntry* MakeEntry(std::uint16_t maxLength, bool big = false) {
        // The writer and Build must be given the same byte order. The first run holds the widget's
        // items, the second, empty here, its children, and the entry's own fields follow at the
        // end. The caller checks for null and releases the result.
        XuiWriter w(big);
        w.Widget(kUiKindTextEntry, {.id = 7, .w = fitWidth_, .h = 12})
            .EditTextItem({.id = 0, .w = fitWidth_, .h = 12}, 0xFFF, kFontId, 0, 0, 0)
            .EndRun()
            .EndProperties()
            .EndRun()
            .TextEntryFields(maxLength);
        return Build<TextEntry>(w, big);
    }
    std::int16_t fitWidth_ = 0;
};

// Works as a marker because no row of the table uses key 0.
constexpr std::uint32_t kNoKey = 0;

// One row of the editing table. Anchor and caret are the two ends of the selection and may stand
// in either order; equal values mean that nothing is selected. Insert 0 means overwrite. maxLength
// counts characters without a terminator: with 5, "abcde" is kept whole.
struct EditCase {
    const char* name;
    const char* text;
    std::int16_t anchor, caret;
    std::uint16_t insert, makeRoom, maxLength;
    bool shift;
    std::uint32_t key; // a virtual key for KeyDown, or kNoKey
    char ch;           // the character for Char
    const char* after;
    std::int16_t anchorAfter, caretAfter;
    // For a key, 1 means the entry took it, even if nothing changed, as with backspace at 0. For a
    // character, 1 means it was refused for lack of room, while an accepted or unprintable one
    // gives 0.
    std::uint16_t answer;
};

TEST_F(UiLabelsTest, TheEntrysKeysAndCharactersEditTextSelectionAndCaret) {
    // With make room set, characters are dropped from the end away from the caret until the new
    // one fits. Typing X behind "abcdefgh" drops "ab" and leaves "cdefghX" with the caret at 7;
    // typing it in front drops "gh" and leaves "Xabcdef" with the caret at 1. A selection is
    // removed first: anchor 4 and caret 1 in "abcdef" take out "bcd", giving "aXef".
    const EditCase cases[] = {
        {"insert", "abc", 1, 1, 1, 0, 32, false, kNoKey, 'X', "aXbc", 2, 2, 0},
        {"overwrite", "abc", 1, 1, 0, 0, 32, false, kNoKey, 'X', "aXc", 2, 2, 0},
        {"overwrite at the end appends", "abc", 3, 3, 0, 0, 32, false, kNoKey, 'X', "abcX", 4, 4, 0},
        {"replaces the selection", "abcdef", 4, 1, 1, 0, 32, false, kNoKey, 'X', "aXef", 2, 2, 0},
        {"full, insert", "abcde", 2, 2, 1, 0, 5, false, kNoKey, 'X', "abcde", 2, 2, 1},
        {"full, overwrite at the end", "abcde", 5, 5, 0, 0, 5, false, kNoKey, 'X', "abcde", 5, 5, 1},
        {"full, overwrite inside", "abcde", 2, 2, 0, 0, 5, false, kNoKey, 'X', "abXde", 3, 3, 0},
        {"not printable", "abc", 1, 1, 1, 0, 32, false, kNoKey, '\x01', "abc", 1, 1, 0},
        {"does not fit", "abcdefgh", 8, 8, 1, 0, 32, false, kNoKey, 'X', "abcdefgh", 8, 8, 1},
        {"make room at the end", "abcdefgh", 8, 8, 1, 1, 32, false, kNoKey, 'X', "cdefghX", 7, 7, 0},
        {"make room at the start", "abcdefgh", 0, 0, 1, 1, 32, false, kNoKey, 'X', "Xabcdef", 1, 1, 0},
        {"backspace", "abc", 2, 2, 1, 0, 32, false, 8, 0, "ac", 1, 1, 1},
        {"backspace at 0", "abc", 0, 0, 1, 0, 32, false, 8, 0, "abc", 0, 0, 1},
        {"backspace a selection", "abcdef", 1, 4, 1, 0, 32, false, 8, 0, "aef", 1, 1, 1},
        {"delete", "abc", 1, 1, 1, 0, 32, false, 46, 0, "ac", 1, 1, 1},
        {"delete at the end", "abc", 3, 3, 1, 0, 32, false, 46, 0, "abc", 3, 3, 1},
        {"shift home selects to the start", "abcd", 4, 4, 1, 0, 32, true, 36, 0, "abcd", 4, 0, 1},
        {"home collapses at the start", "abcd", 1, 3, 1, 0, 32, false, 36, 0, "abcd", 0, 0, 1},
        {"shift end", "abcd", 1, 1, 1, 0, 32, true, 35, 0, "abcd", 1, 4, 1},
        {"left collapses a selection", "abcd", 3, 1, 1, 0, 32, false, 37, 0, "abcd", 1, 1, 1},
        {"left", "abcd", 2, 2, 1, 0, 32, false, 37, 0, "abcd", 1, 1, 1},
        {"shift left stops at 0", "abcd", 0, 0, 1, 0, 32, true, 37, 0, "abcd", 0, 0, 1},
        {"right collapses to the end", "abcd", 1, 3, 1, 0, 32, false, 39, 0, "abcd", 3, 3, 1},
        {"shift right", "abcd", 1, 1, 1, 0, 32, true, 39, 0, "abcd", 1, 2, 1},
        {"right stops at the end", "abcd", 4, 4, 1, 0, 32, false, 39, 0, "abcd", 4, 4, 1},
        {"enter", "abcd", 1, 1, 1, 0, 32, false, 13, 0, "abcd", 1, 1, 1},
        {"other keys", "abcd", 1, 1, 1, 0, 32, false, 65, 0, "abcd", 1, 1, 0},
    };
    // Each row gets an entry of its own, so insert mode, shift and selection cannot leak into the
    // next row.
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextEntry* entry = MakeEntry(c.maxLength);
        ASSERT_NE(entry, nullptr);
        EditTextItem* edit = entry->GetEditItem();
        ASSERT_NE(edit, nullptr);
        entry->SetText(c.text);
        // Must follow SetText, which puts the caret at the end of the new text and would undo
        // these positions.
        edit->SetAnchor(c.anchor);
        edit->SetCaret(c.caret);
        entry->SetInsertMode(c.insert);
        entry->SetMakeRoom(c.makeRoom);
        // Shift is an ordinary key here: the entry remembers it from its own KeyDown until the
        // KeyUp, and the event under test carries no shift state.
        if (c.shift) {
            EXPECT_EQ(entry->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, Point16{}, 16, 0)), 1);
        }
        // The character goes through an unsigned byte so that one above 127 would not be
        // sign-extended where char is signed.
        const std::uint16_t answer =
            c.key != kNoKey ? entry->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, Point16{}, c.key, 0))
                            : entry->Char(UiEvent(platform::WM_CHAR, nullptr, Point16{}, std::uint8_t(c.ch), 0));
        EXPECT_EQ(answer, c.answer);
        EXPECT_STREQ(entry->GetText(), c.after);
        EXPECT_EQ(edit->GetAnchor(), c.anchorAfter);
        EXPECT_EQ(edit->GetCaret(), c.caretAfter);
        if (c.shift) {
            EXPECT_EQ(entry->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, Point16{}, 16, 0)), 1);
        }
        entry->Release();
    }
}

// Guards the table above: its rows "does not fit" and "make room" mean something only while eight
// characters fit and a ninth does not.
TEST_F(UiLabelsTest, TheWidthUsedByTheTableFitsEightCharacters) {
    TextEntry* entry = MakeEntry(32);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetEditItem()->TextOverflows("abcdefgh"), 0);
    EXPECT_EQ(entry->GetEditItem()->TextOverflows("abcdefghX"), 1);
    entry->Release();
}

TEST_F(UiLabelsTest, InsertTogglesTheModeAndSavedTextComesBackWithTheCaretAtTheStart) {
    // Built from a big-endian record, so the entry's fields are also read in that byte order.
    TextEntry* entry = MakeEntry(32, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetInsertMode(), 1);
    entry->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, Point16{}, 45, 0));
    EXPECT_EQ(entry->GetInsertMode(), 0);
    entry->SetText("kept");
    EXPECT_EQ(entry->GetEditItem()->GetCaret(), 4);
    entry->SaveText();
    entry->SetText("changed");
    // Restoring leaves the anchor at the end and the caret at 0, so all of "kept" is selected and
    // the next character typed would replace it.
    entry->RestoreText();
    EXPECT_STREQ(entry->GetText(), "kept");
    EXPECT_EQ(entry->GetEditItem()->GetCaret(), 0);
    EXPECT_EQ(entry->GetEditItem()->GetAnchor(), 4);
    // Focus selects the whole text.
    entry->GainFocus();
    EXPECT_EQ(entry->GetEditItem()->GetShowSelection(), 1);
    EXPECT_EQ(entry->GetEditItem()->SelectionEnd(), 4);
    entry->LoseFocus();
    EXPECT_EQ(entry->GetEditItem()->GetShowSelection(), 0);
    entry->Release();
}

TEST_F(UiLabelsTest, CaretAndAnchorStayInsideAShorterTextSetThroughAHolder) {
    TextEntry* entry = MakeEntry(32);
    ASSERT_NE(entry, nullptr);
    entry->SetText("abcdef");
    TextHolder holder;
    holder.Hold(entry->GetEditItem());
    // The holder writes to the item directly, past the entry. The caret stood at 6 and must be
    // pulled back to 2, or later edits would index beyond the text.
    holder.SetText("ab");
    EXPECT_EQ(entry->GetEditItem()->GetCaret(), 2);
    EXPECT_EQ(entry->GetEditItem()->GetAnchor(), 2);
    // Drops the holder's reference first, so that the entry's Release is the one that lets the
    // item go.
    holder.Hold(nullptr);
    entry->Release();
}

TEST_F(UiLabelsTest, ANumberLabelShowsItsValue) {
    XuiWriter w;
    w.Widget(kUiKindNumberLabel, {.id = 8, .w = 40, .h = 12})
        .TextItem({.id = 0, .w = 40, .h = 12}, 0xFFF, kFontId, 0, 0)
        .EndRun()
        .EndProperties()
        .EndRun();
    auto* label = Build<NumberLabel>(w);
    ASSERT_NE(label, nullptr);
    // The value is written as decimal text into the label's text item, sign included.
    label->ScrollToValue(-42);
    EXPECT_STREQ(label->Text().GetText(), "-42");
    label->Release();
}

TEST_F(UiLabelsTest, PicturesAndLabelsHoldTheirItems) {
    XuiWriter w;
    w.Widget(kUiKindValuePicture, {.id = 9, .w = 8, .h = 8})
        .ImageItem({.id = 0}, 0xFFF, kPackId, 0)
        .EndRun()
        .EndProperties()
        .EndRun();
    auto* picture = Build<ValuePicture>(w);
    ASSERT_NE(picture, nullptr);
    picture->SetBaseFrame(2);
    // The frame shown is the base frame plus the value: 2 + 3 = 5.
    picture->ScrollToValue(3);
    EXPECT_EQ(picture->Image().GetFrame(), 5);
    picture->Release();
    // The box comes first on purpose. The label must pass over it and hold the text item, which
    // the id 1 below confirms.
    XuiWriter l;
    l.Widget(kUiKindTextLabel, {.id = 10, .w = 8, .h = 8})
        .BoxItem(kUiKindBoxItem, {.id = 0}, 0xFFF, 1, 2, 3)
        .TextItem({.id = 1}, 0xFFF, kFontId, 0, 20)
        .EndRun()
        .EndProperties()
        .EndRun();
    auto* label = Build<TextLabel>(l);
    ASSERT_NE(label, nullptr);
    label->Text().SetText("first text item");
    EXPECT_STREQ(label->Text().GetText(), "first text item");
    EXPECT_EQ(label->Text().Get()->GetId(), 1);
    label->Release();
}

} // namespace
