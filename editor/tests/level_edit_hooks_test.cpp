/*
 * Tests the editing half of the level view: painting with a held button, marking cells, and
 * filling, copying and erasing marks. The palette is replaced by hooks that read gPalette, so a
 * test picks a tool there and then acts through mouse messages or the view's methods. Results are
 * read from the World's item list and from the LevelEdit attached to the view. The editing hooks
 * are installed after the base SetUp, which resets the view's hooks, and before the view is
 * opened.
 */
#include "editor/level_edit_hooks.h"

#include <vector>

#include "editor/level_edit.h"
#include "editor/object_group.h"
#include "editor/tests/editor_fixture.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "platform/testing.h"

namespace {

using namespace edtest;

// Goes together with kFirst and kSecond below: moving the origin can put those cells off the
// screen, where the mouse would no longer reach them.
constexpr LevelPixel kOrigin{4000, 3400};

struct Palette {
    std::uint16_t tool = 0;
    Item* item = nullptr;
    int asked = 0; // how often a place action asked for the item
};
// Kept at file level because the panel hooks are lambdas without captures.
Palette gPalette;

// The edit half in the editor screen's view, pressed through the UI as the user presses.
class EditHooksTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Gold and GoldAt read the World's item list, so it has to exist before any test runs.
        if (world_->items == nullptr) {
            ASSERT_EQ(WorldCreateObjectLists(*world_), 1);
        }
        InstallLevelEditHooks();
        gPalette = Palette{};
        gPalette.item = CreateItem(kItemKindGold, kItemNoArgument);
        LevelEditPanelHooks panel;
        panel.tool = [] { return gPalette.tool; };
        panel.category = [] { return kPaletteItem; };
        panel.currentItem = [] {
            ++gPalette.asked;
            return gPalette.item;
        };
        SetLevelEditPanelHooks(panel);
        view_ = OpenEditView(screen_, kOrigin);
        ASSERT_NE(view_, nullptr);
        // Time now moves only when a test advances it, which makes the repeat times exact.
        platform::testing::SetSteppedClock(0);
    }
    void TearDown() override {
        // The base goes first, so the view is gone before the panel hooks are reset and the
        // palette item they hand out, which the test owns, is deleted.
        EditorTest::TearDown();
        ResetLevelEditPanelHooks();
        delete gPalette.item;
    }
    void MoveMouse(const CellPoint& cell) {
        Mouse() = ScreenPointOf(cell);
        Send(platform::WM_MOUSEMOVE, 0, uitest::MouseAt(Mouse().x, Mouse().y));
    }
    int Gold() const {
        int n = 0;
        for (int i = 0; i < world_->items->count; ++i) {
            n += world_->items->Get(i)->kind == kItemKindGold ? 1 : 0;
        }
        return n;
    }
    // Holds the button over one cell, moving to the next cell along x 300 ms in; the times (from the press)
    // at which the press acted.
    std::vector<int> HoldAndPaint(int ms) {
        std::vector<int> times;
        MoveMouse(kFirst);
        // Zeroed after the move, so that only requests made from the press onwards are counted.
        gPalette.asked = 0;
        Send(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, uitest::MouseAt(Mouse().x, Mouse().y));
        int asked = gPalette.asked;
        if (asked > 0) {
            times.push_back(0);
        }
        // Steps of one millisecond give each action its exact time; several requests within one
        // step count as one action.
        for (int t = 1; t <= ms; ++t) {
            if (t == 300) {
                MoveMouse(kSecond);
            }
            Advance(1);
            if (gPalette.asked > asked) {
                asked = gPalette.asked;
                times.push_back(t);
            }
        }
        Send(platform::WM_LBUTTONUP, 0, uitest::MouseAt(Mouse().x, Mouse().y));
        return times;
    }
    Item* GoldAt(const CellPoint& cell) {
        return ItemListFindFirst(*world_->items, &cell, kItemKindGold, kFindAnyValue, kFindAnyValue);
    }

    // Cells on screen with the view's origin.
    static constexpr CellPoint kFirst{97, 118, 100};
    static constexpr CellPoint kSecond{98, 118, 100};
    EditorScreen* screen_ = nullptr;
    LevelEditView* view_ = nullptr;
};

TEST_F(EditHooksTest, HoldingThePlaceToolPaintsAtFirstThenAfterTheDelayThenAtTheRepeatRate) {
    gPalette.tool = kActionPlace;
    const std::vector<int> times = HoldAndPaint(1000);
    // Even if the first repeat comes as late as 650 ms, those at 650, 800 and 950 fit into the
    // 1000 ms and make four times with the press.
    ASSERT_GE(times.size(), 4u);
    EXPECT_NE(GoldAt(kFirst), nullptr);
    EXPECT_NE(GoldAt(kSecond), nullptr) << "a repeat places where the cursor is now";
    EXPECT_EQ(times[0], 0) << "the press itself places";
    // The widget's repeat: its first period of 500 ms, then one every 150 ms.
    EXPECT_GE(times[1], 500);
    EXPECT_LE(times[1], 650);
    for (std::size_t i = 2; i < times.size(); ++i) {
        EXPECT_EQ(times[i] - times[i - 1], 150) << i;
    }
    // Placing an item clears made, which is how the level comes to count as changed.
    EXPECT_EQ(world_->level->made, 0);
}

TEST_F(EditHooksTest, HoldingTheMarkToolMarksOnlyOnce) {
    gPalette.tool = kActionMark;
    // 900 ms is well past the first repeat, and the cursor is over kSecond from 300 ms on. A
    // repeating tool would have marked that cell too, so a single mark on kFirst shows that only
    // the press acted.
    HoldAndPaint(900);
    LevelEdit* edit = LevelEditOf(*view_);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 1);
    EXPECT_TRUE(CellMarkerSetHas(edit->marks, kFirst));
}

TEST_F(EditHooksTest, ThePanelsButtonsAndTheKeysReachTheEditAndANewLevelDropsTheMarks) {
    LevelEdit* edit = LevelEditOf(*view_);
    ASSERT_NE(edit, nullptr);
    view_->AddMark({40, 40, 100}, 0);
    view_->AddMark({41, 40, 100}, 0);
    gPalette.tool = kActionPlace;
    EXPECT_EQ(view_->FillMarks(), 1);

    // One gold item for each of the two marked cells. The marks stay set, so the copy and the
    // erase below work on the same cells.
    EXPECT_EQ(Gold(), 2);
    EXPECT_EQ(view_->CopyMarks(), 1);
    EXPECT_EQ(view_->CanPaste(), 1);
    // Box mode goes on with the character w and off when the key W is released, so it lasts as
    // long as the key is held.
    EXPECT_EQ(view_->Char(UiEvent(platform::WM_CHAR, nullptr, {}, 'w', 0)), 1);
    EXPECT_EQ(edit->boxMode, 1);
    EXPECT_EQ(view_->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, {}, 'W', 0)), 1);
    EXPECT_EQ(edit->boxMode, 0);
    EXPECT_EQ(view_->EraseMarks(), 1);
    EXPECT_EQ(Gold(), 0);

    // The World's level goes with its markers: the edit lets go of them first.
    ASSERT_EQ(WorldNewLevel(*world_), 1);
    EXPECT_EQ(CellMarkerSetCount(edit->marks), 0);
    // Clearing the marks and changing modes after the level has gone makes the edit use its marks
    // again, which must not reach into markers deleted with the old level.
    view_->ClearMarks();
    screen_->SetMode(kEditModeSelect);
    screen_->SetMode(kEditModeNormal);
    EXPECT_FALSE(ObjectGroupIsEmpty(*edit->clipboard)) << "the clipboard holds copies, not the old level's objects";
}

} // namespace
