/*
 * Exercises the text, image, box, edit and animation items and the holders that forward to them. A
 * drawing test puts its item in a widget through Host, blanks the target with ClearBack, draws the
 * widget with a clip rectangle and reads single pixels back, so a pixel of 0 stands for nothing
 * drawn there. Items made with new go with their host: the Release at the end of a test takes them
 * along, and their pointers must not be used after it.
 */
#include "engine/ui/ui_items.h"

#include <cstring>

#include "engine/ui/tests/library_fixture.h"

namespace {

using namespace uitest;
using fixtures::XuiWriter;

class UiItemsTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        OpenLayouts();
    }
    // A widget at (x, y) holding the item, so the item has an absolute place.
    Widget* Host(UiItem* item, std::int16_t x = 100, std::int16_t y = 100) {
        // The host has a fixed size of its own, 200 x 40, so its place and extent do not depend on
        // the item. The caller must Release it.
        auto* host = new Widget(1, Point16{x, y}, Point16{200, 40}, kUiDefaultDrawOrder);
        host->SetSizeMode(kUiSizeOwn);
        host->AddItem(item, 0);
        return host;
    }
};

TEST_F(UiItemsTest, ATextItemKeepsOneLessThanItsLengthLimit) {
    TextItem item(1, 0, nullptr);
    // The limit counts the terminator, so 10 leaves room for nine characters, "abcdefghi".
    item.SetLengthLimit(10);
    item.SetText("abcdefghijklmnopqrst");
    EXPECT_STREQ(item.GetText(), "abcdefghi");
    item.SetText(nullptr); // leaves the buffer
    EXPECT_STREQ(item.GetText(), "abcdefghi");
    // Lowering the limit also cuts the text already held: 5 keeps four characters.
    item.SetLengthLimit(5);
    EXPECT_STREQ(item.GetText(), "abcd");
    // With limit 0 the text is kept at its full length, and a null then clears it instead of
    // leaving it, which is why the last GetText gives null.
    item.SetLengthLimit(0);
    item.SetText("a longer text than five");
    EXPECT_STREQ(item.GetText(), "a longer text than five");
    item.SetText(nullptr);
    EXPECT_EQ(item.GetText(), nullptr);
}

TEST_F(UiItemsTest, ATextItemGivenItsOwnTextCopiesBeforeFreeing) {
    // Limit 0 and a set limit treat the stored text differently, as the test above shows, so self
    // assignment is tried with both.
    for (std::uint16_t limit : {std::uint16_t(0), std::uint16_t(40)}) {
        SCOPED_TRACE(limit);
        TextItem item(1, 0, nullptr);
        item.SetLengthLimit(limit);
        item.SetText("self assignment");
        item.SetText(item.GetText());
        EXPECT_STREQ(item.GetText(), "self assignment");
        // The source now points five characters into the item's own text. Freeing or overwriting
        // that text before the copy is made would lose "assignment".
        item.SetText(item.GetText() + 5);
        EXPECT_STREQ(item.GetText(), "assignment");
    }
}

TEST_F(UiItemsTest, TranslucencyAndTintChooseTheDrawFlags) {
    // Flag 0x10 goes with translucency and 0x08 with a tint, so 50 percent with a tint gives 0x18.
    // The levels agree with (100 - percent) * 32 / 100 rounded down and kept at 1 or more: 1
    // percent gives 31, 50 gives 16, and 97 gives 0.96 and therefore 1. From 100 percent up
    // nothing is drawn, and the flags and level are then not looked at.
    struct Case {
        int percent;
        std::uint32_t tint;
        bool drawn;
        SpriteDrawFlags flags;
        std::uint16_t level;
    } cases[] = {
        {0, 0, true, 0, 0},     {1, 0, true, 0x10, 31},         {50, 0, true, 0x10, 16},
        {97, 0, true, 0x10, 1}, {99, 0, true, 0x10, 1},         {100, 0, false, 0, 0},
        {150, 0, false, 0, 0},  {0, 0x1F000000, true, 0x08, 0}, {50, 0x1F000000, true, 0x18, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // Starting with all bits set proves that the call assigns the flags and does not merely
        // add to them, since the first row must come back as 0.
        SpriteDrawFlags flags = 0xFFFF;
        SpriteDrawOptions options;
        EXPECT_EQ(ImageDrawStyle(std::uint8_t(c.percent > 255 ? 255 : c.percent), c.tint, flags, options), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(flags, c.flags);
            EXPECT_EQ(options.level, c.level);
            EXPECT_EQ(options.tint, c.tint);
        }
    }
    ImageItem item(1, kPackId, 0);
    item.SetTranslucency(150);
    EXPECT_EQ(item.GetTranslucency(), 100);
}

TEST_F(UiItemsTest, AnImageItemDrawsItsFrameAndNothingWhenFullyTranslucent) {
    auto* image = new ImageItem(1, kPackId, 2);
    image->SetSizeMode(kUiSizeItems);
    Widget* host = Host(image);
    EXPECT_EQ(image->GetSize(), (Point16{kFrameSize, kFrameSize}));
    ClearBack();
    const Rect16 clip{0, 0, 640, 480};
    host->Draw(clip);
    // The host is at (100, 100) with the image at its corner, so this pixel lies just inside the
    // frame.
    EXPECT_EQ(PixelAt(101, 101), Rgb(0, 0, 31)); // frame 2 is colour 0x001F
    image->SetTranslucency(100);
    ClearBack();
    host->Draw(clip);
    EXPECT_EQ(PixelAt(101, 101), 0);
    // A new pack starts at frame 0.
    image->SetFrame(4);
    image->SetPackId(kWordPackId);
    EXPECT_EQ(image->GetFrame(), 0);
    host->Release();
}

TEST_F(UiItemsTest, ABoxRecordOfRed255DrawsRed31CutToTheClip) {
    for (bool big : {false, true}) {
        XuiWriter w(big);
        w.BoxItem(kUiKindBoxItem, {.id = 1, .x = 0, .y = 0, .w = 20, .h = 10}, 0xFFF, 255, 0, 0);
        BoxItem* box = Build<BoxItem>(w, big);
        ASSERT_NE(box, nullptr);
        // A record holds eight bits a channel and a pixel five, so 255 becomes 255 / 8 = 31.
        EXPECT_EQ(box->PackedColour(), Rgb(31, 0, 0));
        Widget* host = Host(box, 10, 10);
        ClearBack();
        // The box covers x 10 to 30 and the clip ends at x 20. So x 12 must be red, while x 25 is
        // inside the box but must stay blank.
        host->Draw(Rect16{0, 0, 20, 480});
        EXPECT_EQ(PixelAt(12, 12), Rgb(31, 0, 0));
        EXPECT_EQ(PixelAt(25, 12), 0) << "drawn past the clip";
        host->Release();
    }
}

TEST_F(UiItemsTest, TextIsCutToTheClipItIsDrawnIn) {
    auto* text = new TextItem(1, Point16{0, 0}, Point16{200, 20}, kUiDefaultDrawOrder, kFontId, "NNNNNNNNNN");
    text->SetSizeMode(kUiSizeOwn);
    Widget* host = Host(text, 0, 0);
    ClearBack();
    host->Draw(Rect16{0, 0, 20, 20});
    // Without this first scan the test would also pass if the text were not drawn at all.
    bool inside = false;
    for (int x = 0; x < 20; ++x) {
        inside = inside || PixelAt(x, 3) != 0;
    }
    EXPECT_TRUE(inside);
    for (int x = 20; x < 100; ++x) {
        ASSERT_EQ(PixelAt(x, 3), 0) << "text drawn over its neighbour at x " << x;
    }
    host->Release();
}

TEST_F(UiItemsTest, TheSelectionIsBlueAndTheCaretSitsOnTheCaretsSide) {
    auto* edit = new EditTextItem(1, Point16{0, 0}, Point16{200, 20}, kUiDefaultDrawOrder, kFontId, "abcdefgh");
    edit->SetSizeMode(kUiSizeOwn);
    Widget* host = Host(edit, 0, 0);
    edit->SetShowSelection(1);
    // Caret and anchor start behind the last of the eight characters, so nothing is selected yet.
    EXPECT_EQ(edit->GetCaret(), 8);
    EXPECT_EQ(edit->GetAnchor(), 8);
    Rect16 span;
    // Measures three characters from index 2, "cde", the same stretch that the loop selects with
    // anchor and caret at 2 and 5.
    edit->TextSpanRect(span, 2, 3, nullptr);
    ASSERT_GT(span.right, span.left);
    for (bool caretAfter : {true, false}) {
        SCOPED_TRACE(caretAfter);
        edit->SetAnchor(caretAfter ? 2 : 5);
        edit->SetCaret(caretAfter ? 5 : 2);
        Rect16 caret;
        edit->CaretRect(caret);
        EXPECT_EQ(caret.right - caret.left, 2);
        // The caret lies inside the selection, against the edge it belongs to: its right edge
        // meets the span's right when it follows the anchor, otherwise its left edge meets the
        // span's left.
        EXPECT_EQ(caretAfter ? caret.right : caret.left, caretAfter ? span.right : span.left);
        EXPECT_EQ(caret.top, span.top + 2);
        EXPECT_EQ(caret.bottom, span.bottom - 2);
        ClearBack();
        host->Draw(Rect16{0, 0, 640, 480});
        // The caret overlaps the blue fill, so red here means it is painted after the fill.
        EXPECT_EQ(PixelAt(caret.left, caret.top), Rgb(31, 0, 0));
        int blue = 0;
        for (int y = span.top; y < span.bottom; ++y) {
            for (int x = span.left; x < span.right; ++x) {
                blue += PixelAt(x, y) == Rgb(0, 0, 31) ? 1 : 0;
            }
        }
        EXPECT_GT(blue, 0) << "the selection's fill shows between the glyphs";
        EXPECT_NE(PixelAt(span.right + 1, span.top + 3), Rgb(0, 0, 31));
    }
    host->Release();
}

TEST_F(UiItemsTest, TextOverflowsAtTheRightEdge) {
    TextItem item(1, Point16{0, 0}, Point16{20, 10}, kUiDefaultDrawOrder, kFontId, "ab");
    item.SetSizeMode(kUiSizeOwn);
    // A null measures the item's own text, here "ab"; a string is measured in its place without
    // being set.
    EXPECT_EQ(item.TextOverflows(nullptr), 0);
    EXPECT_EQ(item.TextOverflows("abcdefghij"), 1);
    // Font id 0 gives nothing to measure with, so the ten characters that overflow above count as
    // fitting.
    TextItem fontless(2, Point16{0, 0}, Point16{20, 10}, kUiDefaultDrawOrder, 0, "abcdefghij");
    EXPECT_EQ(fontless.TextOverflows(nullptr), 0);
}

TEST_F(UiItemsTest, APausedAnimationHoldsItsFirstFrameUntilResumed) {
    auto* anim = new AnimItem(1, kScriptId);
    anim->SetSizeMode(kUiSizeItems);
    Widget* host = Host(anim);
    EXPECT_EQ(anim->GetSize(), (Point16{60, kFrameSize}));
    EXPECT_EQ(anim->IsOpen(), 0) << "measuring opens nothing";
    // The ticks open the player but leave it at position 0, because the item holds until
    // SetPaused(0) is called.
    for (int i = 0; i < 5; ++i) {
        anim->Tick();
    }
    EXPECT_EQ(anim->IsOpen(), 1);
    EXPECT_EQ(anim->IsRunning(), 0);
    EXPECT_EQ(anim->GetPlayer().position, 0u);
    ClearBack();
    host->Draw(Rect16{0, 0, 640, 480});
    EXPECT_NE(PixelAt(101, 101), 0);
    // One frame width further right is still blank, so nothing beyond the first frame has been
    // drawn.
    EXPECT_EQ(PixelAt(101 + kFrameSize, 101), 0);
    anim->SetPaused(0);
    anim->Tick();
    EXPECT_EQ(anim->IsRunning(), 1);
    EXPECT_GT(anim->GetPlayer().position, 0u);
    host->Release();
}

TEST_F(UiItemsTest, AColourTableComesOnlyFromAPackThatHasOne) {
    AnimItem anim(1, kScriptId);
    anim.SetColourTable(kWordPackId);
    EXPECT_EQ(anim.GetColourTable(), nullptr);
    anim.SetColourTable(kPackId);
    const std::uint16_t* table = anim.GetColourTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0x7C00);
    anim.SetColourTable(kWordPackId); // refused: the table stays
    anim.SetColourTable(999);         // missing: the table stays
    EXPECT_EQ(anim.GetColourTable(), table);
}

TEST_F(UiItemsTest, HoldersForwardToTheirItemAndIgnoreItemsOfAnotherClass) {
    TextHolder text;
    text.SetText("nothing held");
    // An empty holder ignores a set and answers a get with null, so callers need not check it
    // first.
    EXPECT_EQ(text.GetText(), nullptr);
    BoxItem box(1, Point16{}, Point16{}, 10, 1, 2, 3);
    // The box is of the wrong class for a text holder, so the holder stays empty and takes no
    // reference to this stack object.
    text.Hold(&box);
    EXPECT_EQ(text.Get(), nullptr);
    auto* item = new TextItem(2, 0, "old");
    text.Hold(item);
    item->Release(); // the holder's reference keeps it
    text.SetText("new");
    EXPECT_STREQ(text.GetText(), "new");
    ImageHolder image;
    image.SetFrame(3);
    EXPECT_EQ(image.GetFrame(), 0);
}

} // namespace
