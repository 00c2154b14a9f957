/*
 * Checks how the scroller turns keys, bookmarks, the level's contents and the scroll lock into a
 * scroll offset and a cursor height. Keys go straight to its key handler while the held modifier
 * keys and the mouse come from shared state, so tests set those before each press. File commands
 * are recorded as text and a close request is read from the message queue. The expected offsets
 * for a cell come from projecting it and holding the result within the ranges of the bars.
 */
#include "editor/level_view_scroller.h"

#include <algorithm>
#include <string>
#include <vector>

#include "editor/tests/editor_fixture.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"

namespace {

using namespace edtest;

class ScrollerTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // From here on a file command leaves a line such as "save 1" or "open" in a list, which
        // the key table compares.
        RecordFileCommands();
        OpenEditorUi();
        screen_ = PushEditorScreen();
        ASSERT_NE(screen_, nullptr);
        scroller_ = screen_->GetScroller();
        ASSERT_NE(scroller_, nullptr);
        view_ = scroller_->GetEditView();
        ASSERT_NE(view_, nullptr);
    }
    std::uint16_t Down(std::uint32_t vk) {
        return scroller_->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, {}, vk, 0));
    }
    // Empties the whole queue even after a close message is found, so that nothing left over can
    // be counted for the next key.
    bool CloseRequested() {
        platform::MSG msg;
        bool found = false;
        while (platform::PeekMessage(msg, 0, 0, 0, platform::PM_REMOVE)) {
            found = found || msg.message == platform::WM_CLOSE;
        }
        return found;
    }
    Item* AddItem(std::uint16_t kind, const CellPoint& cell) {
        Item* item = CreateItem(kind, 0);
        // The ASSERT macros return without a value and cannot be used in a function that returns
        // one, so the checks here are EXPECT.
        EXPECT_NE(item, nullptr);
        item->cell = cell;
        EXPECT_EQ(WorldAddItem(*world_, item), 1);
        return item;
    }
    // The offset that shows the cell, held within the bars' ranges.
    static Point16 OffsetOf(const CellPoint& cell) {
        LevelPixel p;
        ProjectCell(cell, p);
        // The limits are those the start test reads from the two bars, so a cell that projects
        // beyond them is expected at the end of the range.
        return Point16{std::clamp<std::int16_t>(p.x, 3000, 5000), std::clamp<std::int16_t>(p.y, 2300, 4200)};
    }

    EditorScreen* screen_ = nullptr;
    LevelViewScroller* scroller_ = nullptr;
    LevelEditView* view_ = nullptr;
};

TEST_F(ScrollerTest, StartsOnCellHundredWithItsRangesStepsAndNoBookmarks) {
    EXPECT_EQ(view_->GetCursor(), (CellPoint{100, 100, 100}));
    EXPECT_EQ(scroller_->GetScrollOffset(), (Point16{4000, 3400}));
    EXPECT_EQ(view_->GetScrollOffset(), (Point16{4000, 3400}));
    std::int16_t lo = 0, hi = 0;
    scroller_->GetBar(kUiAxisX)->GetRange(lo, hi);
    EXPECT_EQ(lo, 3000);
    EXPECT_EQ(hi, 5000);
    scroller_->GetBar(kUiAxisY)->GetRange(lo, hi);
    EXPECT_EQ(lo, 2300);
    EXPECT_EQ(hi, 4200);
    EXPECT_EQ(scroller_->GetBar(kUiAxisX)->GetLineStep(), 10);
    // The edge scroll with Alt moves by 40 and 54, the same as these page steps. The arrow keys
    // use neither these nor the line steps but move by 3.
    EXPECT_EQ(scroller_->GetBar(kUiAxisX)->GetPageStep(), 40);
    EXPECT_EQ(scroller_->GetBar(kUiAxisY)->GetLineStep(), 13);
    EXPECT_EQ(scroller_->GetBar(kUiAxisY)->GetPageStep(), 54);
    for (int n = 0; n < kViewBookmarks; ++n) {
        // An empty slot is marked with (-1, -1), which lies outside both ranges and so cannot be
        // mistaken for a stored offset.
        EXPECT_EQ(scroller_->GetBookmark(n), (Point16{-1, -1}));
    }
    EXPECT_EQ(GetLevelViewScroller(), scroller_);
    EXPECT_EQ(GetLevelEditView(), view_);
}

TEST_F(ScrollerTest, KeyTableWithAndWithoutControl) {
    struct Case {
        std::uint32_t key;
        bool ctrl;
        std::uint16_t answer;
        const char* call; // "" none
        bool close;
        std::int16_t dz; // change of the cursor's z
        Point16 scroll;  // change of the offset
    };
    // An answer of 1 means that the key was taken. Control turns 'A' and 'Q' from height keys into
    // commands, while 'L', 'N', 'S' and 'X' are taken only with Control.
    const Case cases[] = {
        {platform::VK_LEFT, false, 1, "", false, 0, {-3, 0}},
        {platform::VK_UP, false, 1, "", false, 0, {0, -3}},
        {platform::VK_RIGHT, false, 1, "", false, 0, {3, 0}},
        {platform::VK_DOWN, false, 1, "", false, 0, {0, 3}},
        {'A', false, 1, "", false, 1, {}},
        {'A', true, 1, "save 1", false, 0, {}},
        {'Q', false, 1, "", false, -1, {}},
        {'Q', true, 1, "", true, 0, {}},
        {'L', false, 0, "", false, 0, {}},
        {'L', true, 1, "open", false, 0, {}},
        {'N', false, 0, "", false, 0, {}},
        {'N', true, 1, "new", false, 0, {}},
        {'S', false, 0, "", false, 0, {}},
        {'S', true, 1, "save 0", false, 0, {}},
        {'X', false, 0, "", false, 0, {}},
        {'X', true, 1, "", true, 0, {}},
        {'B', false, 0, "", false, 0, {}},
        {'B', true, 0, "", false, 0, {}},
        {platform::VK_HOME, false, 0, "", false, 0, {}},
    };
    // The cursor and the offset carry over from one case to the next, so the table holds changes
    // and the values are read afresh before each press.
    for (const Case& c : cases) {
        FileCalls().clear();
        // Called only to drain the queue; the answer is of no interest here.
        CloseRequested();
        Keys().clear();
        if (c.ctrl) {
            Keys().insert(platform::VK_CONTROL);
        }
        const std::int16_t z = view_->GetAxis(kEditAxisZ);
        const Point16 offset = scroller_->GetScrollOffset();
        EXPECT_EQ(Down(c.key), c.answer) << c.key << " ctrl " << c.ctrl;
        EXPECT_EQ(FileCalls(),
                  std::string(c.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
            << c.key << " ctrl " << c.ctrl;
        EXPECT_EQ(CloseRequested(), c.close) << c.key << " ctrl " << c.ctrl;
        EXPECT_EQ(view_->GetAxis(kEditAxisZ), z + c.dz) << c.key << " ctrl " << c.ctrl;
        EXPECT_EQ(scroller_->GetScrollOffset(),
                  (Point16{std::int16_t(offset.x + c.scroll.x), std::int16_t(offset.y + c.scroll.y)}))
            << c.key << " ctrl " << c.ctrl;
    }
}

TEST_F(ScrollerTest, ZStaysWithinTenAndTwoHundredTen) {
    view_->SetAxis(kEditAxisZ, 210);
    // At the limit the key is still taken and so is not passed on, but z does not go to 211.
    EXPECT_EQ(Down('A'), 1);
    EXPECT_EQ(view_->GetAxis(kEditAxisZ), 210);
    view_->SetAxis(kEditAxisZ, 10);
    EXPECT_EQ(Down('Q'), 1);
    EXPECT_EQ(view_->GetAxis(kEditAxisZ), 10);
    // The anchor's height has to stay at the limit along with the cursor's.
    EXPECT_EQ(view_->GetAnchor().z, 10);
}

TEST_F(ScrollerTest, ArrowsDoNothingWhileTheViewIsLocked) {
    GameViewSetScrolling(0);
    const Point16 offset = scroller_->GetScrollOffset();
    // The arrow is still answered with 1, so a locked view swallows it and does not hand it to
    // another handler.
    EXPECT_EQ(Down(platform::VK_RIGHT), 1);
    EXPECT_EQ(scroller_->GetScrollOffset(), offset);
}

TEST_F(ScrollerTest, BookmarksStoreOnlyWithTheMouseOnTheViewAndTheLeftShift) {
    const Point16 first = scroller_->GetScrollOffset();
    // Outside the view: nothing is stored, and the empty slot goes nowhere.
    Mouse() = Point16{630, 470};
    Keys() = {platform::VK_LSHIFT, platform::VK_SHIFT};
    // The slot is the key's distance from F2 plus one, so F2 + 1, which is F3, is slot 2.
    EXPECT_EQ(Down(platform::VK_F2 + 1), 1);
    EXPECT_EQ(scroller_->GetBookmark(2), (Point16{-1, -1}));
    Keys().clear();
    // Away from the low ends of the ranges, so a jump to the empty slot's (-1, -1) would show even
    // if it were held at 3000 and 2300.
    scroller_->SetScrollOffset(Point16{3100, 2400});
    EXPECT_EQ(Down(platform::VK_F2 + 1), 1);
    EXPECT_EQ(scroller_->GetScrollOffset(), (Point16{3100, 2400}));

    // On the view, stored with the left shift key.
    Mouse() = Point16{300, 200};
    scroller_->SetScrollOffset(first);
    Keys() = {platform::VK_LSHIFT, platform::VK_SHIFT};
    EXPECT_EQ(Down(platform::VK_F2 + 1), 1);
    EXPECT_EQ(scroller_->GetBookmark(2), first);

    // The right shift key jumps instead of storing.
    scroller_->SetScrollOffset(Point16{3100, 2400});
    Keys() = {platform::VK_RSHIFT, platform::VK_SHIFT};
    EXPECT_EQ(Down(platform::VK_F2 + 1), 1);
    EXPECT_EQ(scroller_->GetScrollOffset(), first);
    EXPECT_EQ(scroller_->GetBookmark(2), first);

    // F2 to F6 are slots 1 to 5.
    Keys() = {platform::VK_LSHIFT};
    EXPECT_EQ(Down(platform::VK_F2 + 4), 1);
    EXPECT_EQ(scroller_->GetBookmark(5), first);
    scroller_->ClearBookmarks();
    EXPECT_EQ(scroller_->GetBookmark(5), (Point16{-1, -1}));
}

TEST_F(ScrollerTest, CentreOnLevelTable) {
    struct Case {
        const char* name;
        bool locked;
        bool box;
        bool item;
        bool character;
        CellPoint cell; // the cell shown when not locked
    };
    // A box of 50-150, 50-150, 70-130 has its half way at (100, 100, 100).
    const Case cases[] = {
        {"a box", false, true, true, false, {105, 82, 100}},
        {"a point with an item", false, false, true, false, {25, 10, 40}},
        {"a point with a character only", false, false, false, true, {35, 10, 50}},
        {"a point with neither", false, false, false, false, {10, 10, 10}},
    };
    for (const Case& c : cases) {
        // A new world for each case, so that an item or character of an earlier one cannot decide
        // where the view goes.
        DeleteWorld(world_);
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        world_->level = world_->ownedLevel = CreateLevel(0, kUnsetCell, kUnsetCell, 0, -1, 10, 3);
        ASSERT_NE(world_->level, nullptr);
        if (c.box) {
            // The box the level's volumes would span.
            world_->level->boxA = CellPoint{150, 50, 130};
            world_->level->boxB = CellPoint{50, 150, 70};
        }
        if (c.item) {
            AddItem(kItemKindGold, CellPoint{20, 20, 40});
        }
        if (c.character) {
            Character* character = new Character;
            character->position = CellPoint{30, 25, 50};
            ASSERT_EQ(CharacterListInsertKeep(*world_->actors, character), 1);
        }
        // Starts each case from the low ends of the ranges, so the offset of the previous case
        // cannot pass for a result.
        scroller_->SetScrollOffset(Point16{3000, 2300});
        scroller_->CentreOnLevel();
        EXPECT_EQ(scroller_->GetScrollOffset(), OffsetOf(c.cell)) << c.name;
        EXPECT_EQ(view_->GetAxis(kEditAxisZ), c.cell.z) << c.name;
        EXPECT_EQ(GameViewIsScrolling(), 1) << c.name;
    }
}

TEST_F(ScrollerTest, LockedLevelLocksTheViewAndHidesTheBars) {
    scroller_->SetScrollOffset(Point16{3500, 2800});
    scroller_->SetScrollLock(1);
    EXPECT_EQ(scroller_->IsScrollLocked(), 1);
    std::int16_t x = 0, y = 0;
    // Locking writes the current offset into the level itself, so the locked place belongs to the
    // level and not just to the scroller.
    LevelGetScrollFieldPoint(*world_->level, x, y);
    EXPECT_EQ(x, 3500);
    EXPECT_EQ(y, 2800);
    EXPECT_EQ(GameViewIsScrolling(), 0);
    EXPECT_EQ(scroller_->GetBar(kUiAxisX)->IsVisible(), 0);
    EXPECT_EQ(scroller_->GetBar(kUiAxisY)->IsVisible(), 0);

    // Centring a locked level keeps the lock and does not scroll to the box.
    scroller_->ResetView();
    EXPECT_EQ(GameViewIsScrolling(), 0);
    EXPECT_EQ(scroller_->IsScrollLocked(), 1);

    scroller_->SetScrollLock(0);
    EXPECT_EQ(scroller_->IsScrollLocked(), 0);
    EXPECT_EQ(GameViewIsScrolling(), 1);
    EXPECT_EQ(scroller_->GetBar(kUiAxisX)->IsVisible(), 1);
    EXPECT_EQ(scroller_->GetBar(kUiAxisY)->IsVisible(), 1);
}

TEST_F(ScrollerTest, HomeGoesToTheFirstPlainItemAndIsPassedOn) {
    // Without a plain item nothing moves.
    AddItem(kItemKindGold, CellPoint{60, 60, 80});
    const Point16 offset = scroller_->GetScrollOffset();
    // Home answers 0 whether or not it finds an item, so the key always remains for other
    // handlers.
    EXPECT_EQ(Down(platform::VK_HOME), 0);
    EXPECT_EQ(scroller_->GetScrollOffset(), offset);

    AddItem(3, CellPoint{40, 30, 90});
    EXPECT_EQ(Down(platform::VK_HOME), 0);
    // The same shift as when centring applies: (40, 30, 90) becomes (45, 12, 90). The gold added
    // earlier is passed over, since it does not count as plain.
    EXPECT_EQ(scroller_->GetScrollOffset(), OffsetOf(CellPoint{45, 12, 90}));
    EXPECT_EQ(view_->GetAxis(kEditAxisZ), 90);
}

} // namespace
