/*
 * Checks the path between the Monk page's controls and a Monk in both directions, and how the page
 * follows the edit mode. Inspection hands the page a Monk of the level, which it then edits in
 * place; without one, a chosen look goes to the palette's Monk instead. The object panel next to
 * it lists looks or path pieces depending on the mode. The page must let go of its Monk when the
 * mode, an erasure or the freeing of the world's lists takes it away.
 */
#include "editor/monk_panel.h"

#include <gtest/gtest.h>

#include "editor/tests/pages_fixture.h"
#include "engine/ui/ui_buttons.h"
#include "game/world/item_kinds.h"

namespace {

using namespace edtest;

constexpr CellPoint kMonkCell{60, 60, 100};

class MonkPanelTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        page_ = GetMonkPanel();
        ASSERT_NE(page_, nullptr);
        CurrentPage() = page_;
    }
    Widget* Child(std::uint16_t id) const { return page_->FindWidget(id); }
    // Gives null when the widget is not a scroll view, and the callers use the result at once, so
    // the id must be that of a slider.
    ScrollView* Slider(std::uint16_t id) const { return dynamic_cast<ScrollView*>(Child(id)); }
    bool Shown(std::uint16_t id) const { return Child(id)->IsVisible() != 0; }
    // The level Monk the edit view's inspection hands the page.
    Monk* EditLevelMonk() {
        Monk* monk = AddMonk(kMonkCell, 7);
        EXPECT_NE(monk, nullptr);
        GetLevelEditPanelHooks().characterPageShow(*monk);
        GetLevelEditPanelHooks().monkPageShow(*monk);
        return monk;
    }

    MonkPanel* page_ = nullptr;
};

TEST_F(MonkPanelTest, ControlsShowAMonksSettingsAndPutThemBackOnAnother) {
    struct Row {
        std::uint16_t view, bounded, canBreak;
        std::uint32_t viewVisual, moveVisual;
    };
    // The move button packs two settings into three states: not bounded, bounded, and bounded with
    // breaking. In the last row breaking is set on a Monk that is not bounded, and the button
    // shows the same third state as in the first row.
    const Row rows[] = {
        {kMonkSeesNothing, 0, 0, kUiVisualDown, kUiVisualThird},
        {kMonkSeesInRange, 1, 0, kUiVisualUp, kUiVisualDown},
        {kMonkSeesAll, 1, 1, kUiVisualThird, kUiVisualUp},
        {kMonkSeesInRange, 0, 1, kUiVisualUp, kUiVisualThird},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "view " << row.view << " bounded " << row.bounded << " break "
                                        << row.canBreak);
        Monk* from = NewMonk();
        Monk* to = NewMonk();
        MonkSetViewMode(*from, row.view);
        MonkSetMoveBounded(*from, row.bounded);
        MonkSetCanBreak(*from, row.canBreak);
        for (int axis = 0; axis < 3; ++axis) {
            // Each axis gets its own value, 20 to 22 and 30 to 32, so that swapped axes would be
            // noticed.
            MonkSetViewRangeAxis(*from, axis, std::uint16_t(20 + axis));
            MonkSetMoveRangeAxis(*from, axis, std::uint16_t(30 + axis));
        }
        MonkSetRespawnDelay(*from, 250);
        page_->LoadControls(*from);
        EXPECT_EQ(Child(kMonkViewModeButtonId)->GetVisualState(), row.viewVisual);
        EXPECT_EQ(Child(kMonkMoveButtonId)->GetVisualState(), row.moveVisual);
        EXPECT_EQ(SliderPos(*Slider(kMonkRespawnSliderId)), 250);
        for (int axis = 0; axis < 3; ++axis) {
            // Range sliders are shown only while their mode makes use of a range.
            EXPECT_EQ(Shown(std::uint16_t(kMonkViewRangeFirstId + axis)), row.view == kMonkSeesInRange);
            EXPECT_EQ(Shown(std::uint16_t(kMonkMoveRangeFirstId + axis)), row.bounded != 0);
        }
        EXPECT_TRUE(Shown(kMonkRespawnSliderId));
        EXPECT_TRUE(Shown(kMonkSettingsWidgetId));

        // Cleared first, so that the raised flag can only come from applying the controls.
        EditorMarkLevelChanged(false);
        page_->ApplyControls(*to);
        EXPECT_TRUE(EditorLevelChanged());
        EXPECT_EQ(MonkGetViewMode(*to), row.view);
        EXPECT_EQ(MonkGetMoveBounded(*to), row.bounded);
        EXPECT_EQ(MonkGetRespawnDelay(*to), 250);
        if (row.view == kMonkSeesInRange) {
            EXPECT_EQ(MonkGetViewRange(*to), (Axes3{20, 21, 22}));
        }
        // An unbounded Monk's break setting is lost in the button's third state, so it is compared
        // only when the movement is bounded. The ranges of an unused mode are left out in the same
        // way.
        if (row.bounded != 0) {
            EXPECT_EQ(MonkGetCanBreak(*to), row.canBreak);
            EXPECT_EQ(MonkGetMoveRange(*to), (Axes3{30, 31, 32}));
        }
        // Neither Monk was put into the world, so the test has to free both itself.
        Character* a = from;
        Character* b = to;
        DeleteCharacterRef(a);
        DeleteCharacterRef(b);
    }
}

TEST_F(MonkPanelTest, AButtonOrSliderChangesTheEditedMonkAndNothingWithoutOne) {
    // With no Monk being edited, a press must leave the level unmarked.
    page_->HideControls();
    Child(kMonkViewModeButtonId)->SetVisualState(kUiVisualThird);
    Press(*Child(kMonkViewModeButtonId), kUiClicked, *page_);
    EXPECT_FALSE(EditorLevelChanged());

    Monk* monk = EditLevelMonk();
    ASSERT_NE(monk, nullptr);
    EXPECT_TRUE(Shown(kMonkViewModeButtonId));
    EXPECT_TRUE(Shown(kMonkViewRangeFirstId));
    // The button has already stepped on when it tells its page.
    Child(kMonkViewModeButtonId)->SetVisualState(kUiVisualThird);
    Press(*Child(kMonkViewModeButtonId), kUiClicked, *page_);
    EXPECT_EQ(MonkGetViewMode(*monk), kMonkSeesAll);
    EXPECT_FALSE(Shown(kMonkViewRangeFirstId));
    EXPECT_TRUE(EditorLevelChanged());

    SliderMoveTo(*Slider(kMonkRespawnSliderId), 400); // beyond the range: held at 300
    // The slider is moved before the page is told, since the page reads its position when the
    // message arrives.
    Press(*Slider(kMonkRespawnSliderId), kUiScrolled, *page_);
    EXPECT_EQ(MonkGetRespawnDelay(*monk), 300);
}

TEST_F(MonkPanelTest, ALookChangesOnlyTheEditedMonksStartAnimationOrElseBecomesThePaletteMonk) {
    SetMode(kEditModeInspect);
    Monk* monk = EditLevelMonk();
    ASSERT_NE(monk, nullptr);
    // The delay of 42 and the wider view differ from the palette Monk's 5 and in-range view, so a
    // look that replaced the whole Monk would be caught.
    MonkSetRespawnDelay(*monk, 42);
    MonkSetViewMode(*monk, kMonkSeesAll);
    objects_->SetDisplayMode(kPanelMonks);
    ASSERT_EQ(objects_->EntryCount(), 4);
    EditorMarkLevelChanged(false);
    objects_->SelectEntry(2, 0, 0);
    EXPECT_EQ(CharacterGetStartAnimation(*monk), 1002u);
    EXPECT_EQ(MonkGetRespawnDelay(*monk), 42);
    EXPECT_EQ(MonkGetViewMode(*monk), kMonkSeesAll);
    EXPECT_EQ(CharacterGetStartAnimation(*page_->GetCharacter()), 1002u);
    EXPECT_EQ(page_->GetMonk(), monk);
    EXPECT_TRUE(EditorLevelChanged());

    SetMode(kEditModeNormal); // forgets the Monk
    EXPECT_FALSE(page_->HasMonk());
    objects_->SelectEntry(3, 0, 0);
    // The level's Monk keeps the look from entry 2, although entry 3 has been chosen since; the
    // choice now reaches only the palette's Monk.
    EXPECT_EQ(CharacterGetStartAnimation(*monk), 1002u);
    Character* palette = page_->GetCharacter();
    ASSERT_NE(palette, nullptr);
    EXPECT_NE(palette, monk);
    EXPECT_EQ(CharacterGetStartAnimation(*palette), 1003u);
    EXPECT_EQ(MonkGetRespawnDelay(*MonkOf(*palette)), 5);
    EXPECT_EQ(MonkGetViewMode(*MonkOf(*palette)), kMonkSeesInRange);
    EXPECT_FALSE(Shown(kMonkViewModeButtonId));
    EXPECT_FALSE(Shown(kMonkRespawnSliderId));
}

TEST_F(MonkPanelTest, TheModeButtonsToggleTheirModes) {
    SetMode(kEditModeInspect);
    Press(*Child(kMonkWaypointButtonId), kUiClicked, *page_);
    EXPECT_EQ(Mode(), kEditModeWaypoints);
    Press(*Child(kMonkWaypointButtonId), kUiClicked, *page_);
    EXPECT_EQ(Mode(), kEditModeInspect);
    Press(*Child(kMonkPathButtonId), kUiClicked, *page_);
    EXPECT_EQ(Mode(), kEditModePathDraw);
    // Erasing is entered straight from drawing, and leaving it goes back to inspection and not to
    // drawing.
    Press(*Child(kMonkPathEraseButtonId), kUiClicked, *page_);
    EXPECT_EQ(Mode(), kEditModePathErase);
    Press(*Child(kMonkPathEraseButtonId), kUiClicked, *page_);
    EXPECT_EQ(Mode(), kEditModeInspect);
}

TEST_F(MonkPanelTest, DrawingAPathListsThePathPiecesWithTheFirstChosenAndLeavingBringsBackTheLooks) {
    SetMode(kEditModeInspect);
    page_->Show(kPageCharacter);
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelMonks);
    // There is no path piece to lay until a path mode has filled the list.
    EXPECT_EQ(page_->GetPathPiece(), nullptr);
    SetMode(kEditModePathDraw);
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelPathPieces);
    EXPECT_EQ(objects_->EntryCount(), 14);
    const auto* piece = dynamic_cast<const PathMarkItem*>(page_->GetPathPiece());
    ASSERT_NE(piece, nullptr);
    // Entering the mode picks the first piece by itself, so a path can be drawn without choosing
    // one.
    EXPECT_EQ(piece->directions, 1);
    EXPECT_FALSE(Shown(kMonkLooksWidgetId));
    EXPECT_TRUE(Shown(kMonkPathEraseButtonId));
    objects_->SelectEntry(6, 0, 0);
    EXPECT_EQ(dynamic_cast<const PathMarkItem*>(page_->GetPathPiece())->directions, 9);
    SetMode(kEditModePathErase); // the pieces stay
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelPathPieces);
    SetMode(kEditModeInspect);
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelMonks);
    EXPECT_FALSE(Shown(kMonkPathEraseButtonId));
    EXPECT_TRUE(Shown(kMonkLooksWidgetId));
}

TEST_F(MonkPanelTest, HidingThePageLeavesAMonkModeAndTheEditedMonkGoesWithItsLevelOrItsErasure) {
    SetMode(kEditModeWaypoints);
    page_->Hide();
    EXPECT_EQ(Mode(), kEditModeInspect);

    Monk* monk = EditLevelMonk();
    ASSERT_EQ(page_->GetMonk(), monk);
    // An edit state of the test's own is enough for the erasure, so the page must learn of it
    // without relying on the view's edit state.
    LevelEdit edit;
    EXPECT_EQ(LevelEditEraseCharacter(edit, *world_, kMonkCell), 1);
    EXPECT_FALSE(page_->HasMonk());
    EXPECT_FALSE(Shown(kMonkViewModeButtonId));

    ASSERT_NE(EditLevelMonk(), nullptr);
    // Frees the Monk along with the lists, so a pointer kept by the page would dangle.
    WorldFreeObjectLists(*world_);
    EXPECT_FALSE(page_->HasMonk());
    // Gives the world its lists back, so that it is complete again when the fixture takes it down.
    ASSERT_EQ(WorldCreateObjectLists(*world_), 1);
}

TEST_F(MonkPanelTest, ClearingThePathEmptiesTheEditedMonksPath) {
    Monk* monk = EditLevelMonk();
    ASSERT_NE(monk, nullptr);
    // One path cell is laid first, because clearing an empty path would prove nothing.
    ASSERT_EQ(MonkSetPathCell(*monk, {61, 60, 100}, 1), 1);
    Press(*Child(kMonkPathClearButtonId), kUiClicked, *page_);
    EXPECT_EQ(MonkPathCount(*monk), 0);
    EXPECT_TRUE(EditorLevelChanged());
}

} // namespace

namespace {

TEST_F(MonkPanelTest, APathPieceLaidInPathModeGivesTheEditedMonksPathCellItsDirections) {
    Monk* monk = EditLevelMonk();
    ASSERT_NE(monk, nullptr);
    SetMode(kEditModeInspect);
    SetMode(kEditModePathDraw);
    objects_->SelectEntry(8, 0, 0); // directions 48
    ASSERT_NE(page_->GetPathPiece(), nullptr);
    // Copies the current hooks and replaces just the tool, so the others go on working when the
    // set is put back.
    LevelEditPanelHooks hooks = GetLevelEditPanelHooks();
    hooks.tool = [] { return kActionInspect; };
    SetLevelEditPanelHooks(hooks);
    LevelEdit edit;
    // This edit state is separate from the view's, so the mode and the edited Monk set through the
    // page do not reach it and have to be filled in by hand.
    edit.mode = kEditModePathDraw;
    edit.currentMonk = monk;
    const CellPoint cell{62, 60, 100};
    LevelEditClick(edit, *world_, cell, PressKeys{}, true, LevelPixel{});
    // Looks the cell up on the Monk itself: the click found no path cell there, so it had to add
    // one and give it the chosen piece's directions.
    PathCell* laid = MonkFindPathCell(*monk, cell);
    ASSERT_NE(laid, nullptr);
    EXPECT_EQ(laid->directions, 48);
}

} // namespace
