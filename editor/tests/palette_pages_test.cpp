/*
 * Drives the editor's palette pages and reads the results in the level, the edit view and the
 * panel hooks. A press on a list cell reaches the page in use, which keeps the choice, changes the
 * level or starts a brush. The first fixtures name that page through CurrentPage or send it the
 * event directly; the last one uses the real control panel, whose buttons show and hide the pages.
 * PagesTest clears the level's changed mark during set-up, so a mark seen later comes from the
 * test's own steps.
 */
#include "editor/palette_pages.h"

#include <vector>

#include <gtest/gtest.h>

#include "editor/object_group.h"
#include "editor/tests/pages_fixture.h"
#include "game/world/cell_marker_set.h"
#include "game/world/item.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/volume_map.h"
#include "tools/fixtures/object_group.h"
#include "tools/fixtures/resource_packer.h"

namespace {

using namespace edtest;

// The buildBackdrop hook captures nothing, so it records through this static list. The list
// outlives a test and has to be cleared before use.
std::vector<std::uint32_t>& BuiltBackdrops() {
    static std::vector<std::uint32_t> built;
    return built;
}

class PalettePagesTest : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        view_ = screen_->GetEditView();
        ASSERT_NE(view_, nullptr);
        edit_ = LevelEditOf(*view_);
        ASSERT_NE(edit_, nullptr);
    }
    // Besides finding the page, this makes it the target of the object panel's presses, unless the
    // real control panel is in use. A fatal assertion needs a void function, hence the EXPECT
    // before the return.
    template <class T> T* Page(std::uint16_t id) {
        T* page = dynamic_cast<T*>(screen_->GetControlPanel()->FindWidget(id));
        EXPECT_NE(page, nullptr);
        CurrentPage() = page;
        return page;
    }
    // A press on a cell of that id, as the object panel hands it to the page.
    static void Choose(Widget& page, std::uint16_t id) {
        Widget cell(id);
        page.HandleEvent(UiEvent(&cell, kUiSelected));
    }

    LevelEditView* view_ = nullptr;
    LevelEdit* edit_ = nullptr;
};

TEST_F(PalettePagesTest, TheItemPageChoosesTheFirstKindWhenItHasNoneAndTakesCopies) {
    auto* page = Page<ItemPanel>(571);
    ASSERT_EQ(page->GetItem(), nullptr);
    page->Show(kPageItem);
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelItems);
    ASSERT_NE(page->GetItem(), nullptr);
    EXPECT_EQ(page->GetItem()->kind, 1);
    // The page keeps its choice when shown again, and what it holds is its own copy.
    objects_->SelectEntry(1, 0, 0);
    const Item* chosen = page->GetItem();
    ASSERT_NE(chosen, nullptr);
    // Entries count from 0 and kinds from 1, so entry 1 is kind 2.
    EXPECT_EQ(chosen->kind, 2);
    page->Show(kPageItem);
    EXPECT_EQ(page->GetItem()->kind, 2);
    objects_->SetDisplayMode(kPanelItems); // the list's cells and their items go
    EXPECT_EQ(GetLevelEditPanelHooks().currentItem(), page->GetItem());
    EXPECT_EQ(page->GetItem()->kind, 2);
}

TEST_F(PalettePagesTest, ABackgroundPictureSetsTheLevelsBackgroundAndMarksItChanged) {
    LevelHooks hooks;
    hooks.backdropEnabled = [] { return true; };
    hooks.buildBackdrop = [](std::uint32_t id) {
        BuiltBackdrops().push_back(id);
        return true;
    };
    // The hooks stay set beyond this test unless they are reset at its end; a later test would
    // otherwise still build into this list.
    SetLevelHooks(hooks);
    BuiltBackdrops().clear();
    auto* page = Page<BackgroundPanel>(574);
    page->Show(0);
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelBackgrounds);
    // The choice is picture 3 of the thumbnail pack, so a PictureCell sends the press instead of a
    // bare widget. It becomes background 11003, and that id reaches the hook exactly once.
    PictureCell cell(kBackgroundThumbnailPack, 3);
    page->HandleEvent(UiEvent(&cell, kUiSelected));
    EXPECT_EQ(world_->level->background, 11003u);
    EXPECT_EQ(BuiltBackdrops(), (std::vector<std::uint32_t>{11003}));
    EXPECT_TRUE(EditorLevelChanged());
    ResetLevelHooks();
}

TEST_F(PalettePagesTest, OpeningTheThemePageChangesNothingWhileChoosingAThemeMarksAndClearsTheMarks) {
    auto* page = Page<ThemePanel>(575);
    // One mark is placed beforehand so that both outcomes can be seen: it survives showing the
    // page and is gone after a choice.
    CellMarkerSetAdd(edit_->marks, {40, 40, 100}, 0);
    const std::uint16_t theme = VolumeMapGetTheme(*world_->level);
    page->Show(0);
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelThemes);
    EXPECT_FALSE(EditorLevelChanged());
    EXPECT_EQ(CellMarkerSetCount(edit_->marks), 1);
    EXPECT_EQ(VolumeMapGetTheme(*world_->level), theme);
    // The user choosing the level's own theme still counts as a change.
    Choose(*page, std::uint16_t(kThemeCellFirstId + theme));
    EXPECT_TRUE(EditorLevelChanged());
    EXPECT_EQ(CellMarkerSetCount(edit_->marks), 0);
}

// The items stand side by side from x 30 at y 31, z 100, so the third one is at {32, 31, 100}, the
// cell looked for after loading.
fixtures::ObjectGroupSpec Piece(int version, int items) {
    fixtures::ObjectGroupSpec spec;
    spec.version = version;
    std::vector<fixtures::ItemRecordSpec> records;
    for (int i = 0; i < items; ++i) {
        records.push_back({171, 4, 0xFFFF, {std::int16_t(30 + i), 31, 100}, 1});
    }
    spec.items = records;
    return spec;
}

class MaterialPanelTest : public PalettePagesTest {
protected:
    // PagesTest calls this before it opens the UI, so page_ is not set yet. Piece 1000 has two
    // items in version 23, 1001 has three in version 18, and 1002 loses its last three bytes. The
    // four items of 1002 differ from the three loaded before it, so a partial load would be
    // noticed. No piece 1003 is added.
    void AddResources() override {
        layouts_.push_back(fixtures::MakeResource("mlt", 1000, fixtures::ObjectGroupBytes(Piece(23, 2))));
        layouts_.push_back(fixtures::MakeResource("mlt", 1001, fixtures::ObjectGroupBytes(Piece(18, 3), true)));
        std::vector<std::uint8_t> cut = fixtures::ObjectGroupBytes(Piece(23, 4));
        cut.resize(cut.size() - 3);
        layouts_.push_back(fixtures::MakeResource("mlt", 1002, cut));
    }
    void SetUp() override {
        PalettePagesTest::SetUp();
        page_ = Page<MaterialPanel>(576);
    }
    int PieceItems() const { return page_->GetPiece()->items->count; }
    int BrushItems() const { return edit_->brush != nullptr ? edit_->brush->items->count : -1; }

    MaterialPanel* page_ = nullptr;
};

TEST_F(MaterialPanelTest, PiecesOfBothRecordVersionsLoadAndAMissingOrCutOneKeepsThePieceBefore) {
    EXPECT_EQ(page_->LoadPiece(1000), 1);
    EXPECT_EQ(PieceItems(), 2);
    EXPECT_EQ(page_->LoadPiece(1001), 1);
    EXPECT_EQ(PieceItems(), 3);
    EXPECT_TRUE(ObjectGroupHasAt(*page_->GetPiece(), {32, 31, 100}));
    EXPECT_EQ(page_->LoadPiece(1002), 0);
    EXPECT_EQ(PieceItems(), 3);
    EXPECT_EQ(page_->LoadPiece(1003), 0);
    EXPECT_EQ(PieceItems(), 3);
    // GetGroup builds a separate group with its own items, and the caller has to delete it.
    ObjectGroup* copy = page_->GetGroup();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->items->count, 3);
    EXPECT_NE(copy->items->Get(0), page_->GetPiece()->items->Get(0));
    DeleteObjectGroup(copy);
}

TEST_F(MaterialPanelTest, AChosenPieceStartsABrushAgainInBrushModeAndHidingThePageEndsIt) {
    page_->Show(0);
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelBrushPieces);
    Choose(*page_, 1000);
    EXPECT_EQ(Mode(), kEditModeBrush);
    EXPECT_EQ(BrushItems(), 2);
    EXPECT_EQ(CellMarkerSetCount(edit_->brushPreview), 2);
    // With brush mode already on, the choice brings no new mode, so the page has to start the
    // brush again itself; the count going from 2 to 3 shows that it did.
    Choose(*page_, 1001); // in mode 9 already
    EXPECT_EQ(BrushItems(), 3);
    for (std::uint16_t bad : {1002, 1003}) {
        Choose(*page_, bad);
        EXPECT_EQ(Mode(), kEditModeBrush);
        EXPECT_EQ(BrushItems(), 3) << bad << " keeps the piece before and stamps it";
    }
    // Hiding empties the brush but does not remove it: BrushItems gives 0 here, while -1 would
    // mean that there is no brush.
    page_->Hide();
    EXPECT_EQ(BrushItems(), 0);
    EXPECT_EQ(CellMarkerSetCount(edit_->brushPreview), 0);
}

} // namespace

namespace {

// The pages in the editor's own control panel: its page buttons show them, and the list's presses reach them.
class ControlPanelPagesTest : public PalettePagesTest {
protected:
    // PagesTest::SetUp reads this and then leaves out its own press and mode hooks, so the real
    // control panel does both jobs.
    bool RealControlPanel() const override { return true; }
};

TEST_F(ControlPanelPagesTest, ThePageButtonsShowThePagesWhoseChoicesTheEditViewPlaces) {
    auto* panel = dynamic_cast<EditorControlPanel*>(screen_->GetControlPanel());
    ASSERT_NE(panel, nullptr);
    panel->SelectPageButton(kPageItem);
    EXPECT_EQ(panel->GetCurrentPage(), GetItemPanel());
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelItems);
    objects_->SelectEntry(2, 0, 0);
    ASSERT_NE(GetLevelEditPanelHooks().currentItem(), nullptr);
    EXPECT_EQ(GetLevelEditPanelHooks().currentItem()->kind, 3);

    panel->SelectPageButton(kPageCharacter);
    EXPECT_EQ(panel->GetCurrentPage(), GetMonkPanel());
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelMonks);
    objects_->SelectEntry(1, 0, 0);
    Character* palette = GetLevelEditPanelHooks().currentCharacter();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(CharacterGetStartAnimation(*palette), 1001u);
    // The control panel passes the mode on: drawing a path lists the pieces.
    screen_->SetMode(kEditModeInspect);
    screen_->SetMode(kEditModePathDraw);
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelPathPieces);
    EXPECT_NE(GetLevelEditPanelHooks().pathPiece(), nullptr);

    panel->SelectPageButton(539); // the brush page; leaving the Monk page left the Monk mode
    EXPECT_EQ(panel->GetCurrentPage(), GetMaterialPanel());
    EXPECT_NE(screen_->GetMode(), kEditModePathDraw);
    EXPECT_EQ(objects_->GetDisplayMode(), kPanelBrushPieces);
}

} // namespace

namespace {

// The pages share one place in the panel: read from the layout they start hidden, so a press there finds
// the controls of the page shown, never a page that has not been shown yet.
TEST_F(ControlPanelPagesTest, OnlyThePageShownTakesThePressesOnThePlaceThePagesShare) {
    auto* panel = dynamic_cast<EditorControlPanel*>(screen_->GetControlPanel());
    ASSERT_NE(panel, nullptr);
    const std::uint16_t pages[] = {571, 572, 574, 575, 576};
    // Lists the visible pages in the order of the array. The volume page is not among them, so an
    // empty list is right at the start.
    const auto shown = [&] {
        std::vector<std::uint16_t> ids;
        for (std::uint16_t id : pages) {
            if (const Widget* page = panel->FindWidget(id); page != nullptr && page->IsVisible() != 0) {
                ids.push_back(id);
            }
        }
        return ids;
    };
    EXPECT_EQ(shown(), std::vector<std::uint16_t>{}) << "the first page is the volume page";
    panel->SelectPageButton(kPageCharacter);
    EXPECT_EQ(shown(), std::vector<std::uint16_t>{572});
    Widget* waypoints = panel->FindWidget(649);
    ASSERT_NE(waypoints, nullptr);
    Rect16 rect;
    waypoints->GetAbsoluteRect(rect);
    // The hit test takes screen coordinates, hence the absolute rectangle, and the point lies two
    // pixels in from the corner. A page lying on top would be found instead of the control.
    EXPECT_EQ(screen_->FindWidgetAt(Point16{std::int16_t(rect.left + 2), std::int16_t(rect.top + 2)}), waypoints);
    // Showing the theme page must hide the Monk page again, so the list holds 575 alone.
    panel->SelectPageButton(538);
    EXPECT_EQ(shown(), std::vector<std::uint16_t>{575});
}

} // namespace
