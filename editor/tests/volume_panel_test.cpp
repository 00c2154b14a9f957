/*
 * Tests the volume page inside a whole editor screen, together with the control panel, the shared
 * object list and the hooks through which the edit view reaches the page. Input comes as mouse
 * messages on the preview and the erase button, as selection events given to the list, and as
 * direct hook calls. Two volumes matter for the results: the page's own copy, and the level volume
 * that is set as its mirror and takes the same skin edits. Both are compared as sets of slot and
 * key. The hook tables and the changed mark are shared state, so setup and teardown put them back
 * to a known start.
 */
#include "editor/volume_panel.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "editor/control_panel.h"
#include "editor/level_edit.h"
#include "editor/level_edit_hooks.h"
#include "editor/object_panel.h"
#include "editor/palette_cells.h"
#include "editor/path_skin_panel.h"
#include "editor/tests/editor_fixture.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "tools/fixtures/xui_control_panel.h"

namespace {

using namespace edtest;

using SlotKey = std::pair<int, int>;

// The first cell holds the volume that gets inspected. The second, its neighbour along x, serves
// as the path point.
constexpr CellPoint kLevelCell{100, 100, 100};
constexpr CellPoint kPathCell{101, 100, 100};
// The preview cell on the screen (the control panel at 0, 10, the page at 0, 214 in it, the cell at 2, 2
// in the page) and the erase button.
constexpr Point16 kPreviewAt{2, 10 + 214 + 2};
// Comes to x 22 and y 10 + 214 + 80 + 8 = 312, well below the preview, whose corner is at 2, 226.
constexpr Point16 kEraseAt{2 + 20, 10 + 214 + 80 + 8};

// Flattens a volume into slot and key pairs. The slot is the index of the list the skin lies in.
// Since the result is a set, order is lost and two skins with the same slot and key count as one.
std::set<SlotKey> SkinsOf(const Volume& volume) {
    std::set<SlotKey> out;
    for (int s = 0; s < kVolumeSlots; ++s) {
        for (const VolumeSkin* skin : volume.skins[std::size_t(s)]) {
            out.insert({s, skin->key});
        }
    }
    return out;
}

class VolumePanelTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        InstallControlPanel();
        OpenEditorUi({.controlPanelCode = fixtures::kXuiControlPanelCode, .volumePage = true});
        screen_ = PushEditorScreen();
        ASSERT_NE(screen_, nullptr);
        page_ = dynamic_cast<VolumePanel*>(screen_->FindWidget(kVolumePanelId));
        ASSERT_NE(page_, nullptr);
        // The hooks speak to the page that GetVolumePanel returns, so the tests need it to be the
        // very page found on this screen.
        ASSERT_EQ(GetVolumePanel(), page_);
        ASSERT_NE(page_->GetPreview(), nullptr);
        ASSERT_NE(page_->GetPathPanel(), nullptr);
        ASSERT_NE(page_->GetEraseButton(), nullptr);
        ASSERT_NE(page_->GetPassView(), nullptr);
        // The shared list; the control panel hands its presses to the page.
        list_ = GetObjectPanel();
        ASSERT_NE(list_, nullptr);
        InstallLevelEditHooks();
        EditorMarkLevelChanged(false);
    }
    // The list's hooks are emptied before the base teardown and the level edit panel hooks after
    // it. The page's destructor also writes to that second table, so its reset comes last.
    void TearDown() override {
        GetObjectPanelHooks() = ObjectPanelHooks{};
        EditorTest::TearDown();
        ResetLevelEditPanelHooks();
    }

    // The id is made from slot and key: slot 2 with key 8 gives 5208. With keys below 100, no two
    // pairs share an id.
    static VolumeSkin* Skin(int slot, int key, std::uint32_t flags = 0) {
        return CreateSkin(static_cast<std::int8_t>(slot), 5000u + std::uint32_t(slot * 100 + key),
                          static_cast<std::uint8_t>(key), flags);
    }
    // A skin with the path key also gets the path flag. The page goes by the flag when a skin is
    // chosen and by the key when one is removed, so a test skin needs both.
    static Volume* VolumeWith(std::initializer_list<SlotKey> skins) {
        Volume* volume = CreateVolume(0, 1, 0);
        for (const auto& [slot, key] : skins) {
            VolumeAddSkin(*volume, Skin(slot, key, key == kSkinKeyPath ? kSkinPath : 0));
        }
        return volume;
    }
    // Cell and flags are set before the volume enters the world. The pointer returned is the
    // level's own volume, which the tests compare with the page's copy.
    Volume* AddLevelVolume(const CellPoint& cell, std::initializer_list<SlotKey> skins) {
        Volume* volume = VolumeWith(skins);
        VolumeSetPosition(*volume, cell);
        DeriveVolumeFlags(*volume);
        EXPECT_EQ(WorldAddVolume(*world_, volume), 1);
        return volume;
    }
    // A list press on a skin cell made from a skin record.
    void ChooseSkin(std::uint8_t slot, std::uint8_t key, std::uint16_t group, std::uint32_t flags = 0) {
        PaletteSkinRecord record;
        record.recordId = 7000u + slot * 10u + key;
        record.slot = slot;
        record.key = key;
        // The group comes back as the skin's kind: a cell made with group 13 gives a skin of kind
        // 13, which lets a test tell two path skins apart.
        record.group = group;
        record.skinFlags = flags;
        auto* cell = new SkinCell(record);
        list_->AddChild(cell);
        // The event is given to the list and not to the page, so the path from the list to the
        // page is tested along with the edit.
        list_->HandleEvent(UiEvent(kUiSelected, cell, Point16{}, 0, 0));
    }
    void ClickAt(Point16 at) {
        Send(platform::WM_MOUSEMOVE, 0, uitest::MouseAt(at.x, at.y));
        Send(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, uitest::MouseAt(at.x, at.y));
        Send(platform::WM_LBUTTONUP, 0, uitest::MouseAt(at.x, at.y));
    }
    // The edit view inspects a level volume, as its inspect press does.
    void Inspect(Volume* volume) {
        // The mode comes first, because a mode change drops path points and can let go of a
        // mirror. Then the page takes its copy, and last the level volume becomes the mirror,
        // which also brings up the path panel if there is a path skin.
        screen_->SetMode(kEditModeInspect);
        GetLevelEditPanelHooks().volumePageTake(*volume);
        GetLevelEditPanelHooks().setVolumeMirror(volume);
    }
    // Needs a volume on the page. GetVolume derives the flags anew on each call, so what comes
    // back matches its skins.
    Volume& Current() { return *page_->GetVolume(); }

    EditorScreen* screen_ = nullptr;
    VolumePanel* page_ = nullptr;
    ObjectPanel* list_ = nullptr;
};

TEST_F(VolumePanelTest, TheSlotPressedOnThePreviewChoosesWhatTheEraseButtonTakes) {
    // The control panel's start showed page 531.
    EXPECT_EQ(page_->GetPage(), kPageBaseSkins);
    EXPECT_NE(page_->IsPanelShown(), 0);
    EXPECT_EQ(page_->GetSelectedSlot(), 0) << "a skin sub-page takes the preview's slot";
    // The 1 hands the volume over to the page, so the test doesn't delete it.
    page_->SetVolume(VolumeWith({{0, 0}, {1, 8}, {1, 12}, {2, 8}}), 1);
    // Below the upper band, left half: slot 1.
    ClickAt(Point16{kPreviewAt.x + 20, kPreviewAt.y + 40});
    // The preview has its own slot, and the page copies it when the click arrives. The erase
    // button goes by the page's copy, so both are checked.
    EXPECT_EQ(page_->GetPreview()->GetSlot(), 1);
    EXPECT_EQ(page_->GetSelectedSlot(), 1);
    ClickAt(kEraseAt);
    // The first press takes the key-8 skin of slot 1 and leaves the path skin, key 12, for the
    // second press. Slots 0 and 2 stay as they were.
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 0}, {1, 12}, {2, 8}}));
    ClickAt(kEraseAt);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 0}, {2, 8}}));
    // Outside the slot box: all slots.
    ClickAt(Point16{kPreviewAt.x + 2, kPreviewAt.y + 2});
    EXPECT_EQ(page_->GetSelectedSlot(), kAllSlots);
    ClickAt(kEraseAt);
    EXPECT_TRUE(SkinsOf(Current()).empty());
    EXPECT_FALSE(EditorLevelChanged()) << "the palette volume is not the level's";
}

// Show parks the current volume under the page being left and then brings out what the new page
// has kept. If nothing was kept, the current volume stays.
TEST_F(VolumePanelTest, SubPagesKeepTheirVolumesAndPage540KeepsNone) {
    page_->Show(kPageBaseSkins);
    page_->SetVolume(VolumeWith({{0, 0}}), 1);
    page_->Show(kPageKind4Volumes);
    page_->SetVolume(VolumeWith({{1, 8}}), 1);
    page_->Show(kPageOverlaySkins); // shares the store of 531
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 0}}));
    // Taking a volume out empties its store, so nothing is held while the volume is on show.
    EXPECT_FALSE(page_->GetStores().Holds(kPageOverlaySkins)) << "the kept volume came back out";
    page_->Show(kPageKind4Volumes);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{1, 8}}));
    // 540 brings nothing back: coming back to it starts from whatever is current.
    page_->Show(kPageFlaggedSkins);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{1, 8}}));
    // This volume is lost on leaving 540, which parks nothing. The later return to 540 therefore
    // finds the key-12 volume of the page shown in between.
    page_->SetVolume(VolumeWith({{2, 10}}), 1);
    page_->Show(kPageKind5Volumes);
    page_->SetVolume(VolumeWith({{0, 12}}), 1);
    page_->Show(kPageFlaggedSkins);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 12}}));
    EXPECT_EQ(page_->GetPage(), kPageFlaggedSkins);
}

TEST_F(VolumePanelTest, EachSkinSubPageSetsTheListsFilter) {
    struct Case {
        std::uint16_t page;
        std::uint16_t key;
        std::uint32_t mask;
        std::uint16_t invert;
    };
    const Case cases[] = {
        {kPageBaseSkins, 0, kSkinFlag4, 1},
        {kPageFlaggedSkins, 0, kSkinFlag4, 0},
        {kPageOverlaySkins, kAnySkinKey, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        page_->Show(c.page);
        EXPECT_EQ(list_->GetDisplayMode(), kPanelSkins);
        EXPECT_EQ(list_->GetFilterKey(), c.key);
        EXPECT_EQ(list_->GetFilterMask(), c.mask);
        // With a mask of 0 no flag is tested, so the invert value has no effect and isn't
        // compared.
        if (c.mask != 0) {
            EXPECT_EQ(list_->GetFilterInvert(), c.invert);
        }
    }
    page_->Show(kPageKind4Volumes);
    EXPECT_EQ(list_->GetDisplayMode(), kPanelKind4Volumes);
    // A page that lists whole volumes sets the preview to all slots, as there is no single slot to
    // choose skins for.
    EXPECT_EQ(page_->GetPreview()->GetSlot(), kCellSlotAll);
    page_->Show(kPageKind5Volumes);
    EXPECT_EQ(list_->GetDisplayMode(), kPanelKind5Volumes);
}

TEST_F(VolumePanelTest, AVolumeChosenInTheListBecomesACopyWithoutItsPath) {
    Volume* listed = VolumeWith({{0, 0}, {1, 12}});
    // Gives the listed volume a real path, so the test can see that the copy loses it while the
    // original doesn't.
    PathSkinAddPoint(*VolumeFindPathSkin(*listed, 255), kPathCell);
    auto* cell = new VolumeCell(listed);
    list_->AddChild(cell);
    list_->HandleEvent(UiEvent(kUiSelected, cell, Point16{}, 0, 0));
    ASSERT_NE(page_->GetVolume(), nullptr);
    EXPECT_NE(page_->GetVolume(), listed);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 0}, {1, 12}}));
    EXPECT_EQ(VolumeFindPathSkin(Current(), 255)->path, nullptr);
    EXPECT_NE(VolumeFindPathSkin(*listed, 255)->path, nullptr) << "the list's own volume keeps its path";
    // The edit view places the page's volume.
    EXPECT_EQ(GetLevelEditPanelHooks().currentVolume(), page_->GetVolume());
}

// The new path skin is meant for another slot than the old one, so replacing within one slot would
// leave two. From slot 2 the path skin must go and slot 1 must get one.
TEST_F(VolumePanelTest, ASecondPathSkinReplacesTheFirstWhicheverSlotItWasIn) {
    page_->Show(kPageOverlaySkins);
    page_->SetVolume(VolumeWith({{0, 0}}), 1);
    ChooseSkin(2, kSkinKeyPath, 12, kSkinPath);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 0}, {2, 12}}));
    ChooseSkin(1, kSkinKeyPath, 13, kSkinPath);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 0}, {1, 12}}));
    // Both path skins have key 12, so the set alone can't tell which one is there. Kind 13 shows
    // that it is the new skin and not the old one moved.
    EXPECT_EQ(VolumeFindPathSkin(Current(), 255)->kind, 13);
    // Other skins join beside what is there.
    ChooseSkin(2, kSkinKey8, 2);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 0}, {1, 12}, {2, 8}}));
}

TEST_F(VolumePanelTest, InMode2ThePreviewAndTheEraseButtonTakeNoPresses) {
    page_->Show(kPageBaseSkins);
    page_->SetVolume(VolumeWith({{1, 8}}), 1);
    ClickAt(Point16{kPreviewAt.x + 20, kPreviewAt.y + 40});
    // Slot 1 must really be selected before the mode changes, or the later checks that it stays
    // selected would prove nothing.
    ASSERT_EQ(page_->GetSelectedSlot(), 1);
    screen_->SetMode(kEditModeInspect);
    screen_->SetMode(kEditModeVolumePath);
    EXPECT_EQ(page_->GetEraseButton()->IsEnabled(), 0);
    EXPECT_EQ(page_->GetPreview()->IsEnabled(), 0);
    // Aims at another height of the preview than before; the selection must stay at slot 1 while
    // the preview is disabled.
    ClickAt(Point16{kPreviewAt.x + 20, kPreviewAt.y + 15});
    EXPECT_EQ(page_->GetSelectedSlot(), 1);
    ClickAt(kEraseAt);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{1, 8}}));
    screen_->SetMode(kEditModeInspect);
    EXPECT_EQ(page_->GetEraseButton()->IsEnabled(), 1);
    EXPECT_EQ(page_->GetPreview()->IsEnabled(), 1);
    // The selection outlived the path mode, so this press takes the key-8 skin of slot 1 without a
    // new click on the preview.
    ClickAt(kEraseAt);
    EXPECT_TRUE(SkinsOf(Current()).empty());
}

// Follows one inspected volume through an added skin, an erased skin and the loss of its path
// skin. The page's copy and the level volume must stay alike, and the path panel must show while
// the level volume has a path skin.
TEST_F(VolumePanelTest, InspectingAPathVolumeShowsThePathPanelAndTheMirrorTakesTheEdits) {
    Volume* level = AddLevelVolume(kLevelCell, {{0, 0}, {1, 12}});
    Inspect(level);
    EXPECT_EQ(page_->GetMirror(), level);
    EXPECT_NE(page_->GetVolume(), level) << "the page holds a copy";
    // The path panel works on the level volume itself, unlike the page, so path edits need no
    // copying back.
    EXPECT_EQ(page_->GetPathPanel()->GetVolume(), level);
    EXPECT_NE(page_->GetPathPanel()->IsShown(), 0);
    // A skin chosen in the list joins the level volume too, and the level is changed.
    ChooseSkin(2, kSkinKey8, 2);
    EXPECT_EQ(SkinsOf(*level), (std::set<SlotKey>{{0, 0}, {1, 12}, {2, 8}}));
    EXPECT_TRUE(EditorLevelChanged());
    // Cleared so that the mark checked after the erase can't be left over from the skin just
    // added.
    EditorMarkLevelChanged(false);
    // Erasing slot 2 takes its key-8 skin from both.
    ClickAt(Point16{kPreviewAt.x + 45, kPreviewAt.y + 40});
    ClickAt(kEraseAt);
    EXPECT_EQ(SkinsOf(*level), (std::set<SlotKey>{{0, 0}, {1, 12}}));
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 0}, {1, 12}}));
    EXPECT_TRUE(EditorLevelChanged());
    // Erasing slot 1 twice ends the path skin: the panel goes and the marks are cleared.
    ClickAt(Point16{kPreviewAt.x + 20, kPreviewAt.y + 40});
    ClickAt(kEraseAt);
    // The key-8 skin was in slot 2, so slot 1 held nothing but the path skin and this single press
    // takes it.
    EXPECT_EQ(VolumeFindPathSkin(*level, 255), nullptr);
    EXPECT_EQ(page_->GetPathPanel()->GetVolume(), nullptr);
    EXPECT_EQ(page_->GetPathPanel()->IsShown(), 0);
    // Losing the path skin ends the path panel's work but not the inspection, so later skin edits
    // still reach the level volume.
    EXPECT_EQ(page_->GetMirror(), level) << "still inspected";
}

TEST_F(VolumePanelTest, InMode2APressTogglesThePathPointAndMarksIt) {
    Volume* level = AddLevelVolume(kLevelCell, {{0, 0}, {1, 12}});
    // The neighbour needs a volume without a path skin, because neither an empty cell nor a volume
    // with its own path is taken as a point.
    AddLevelVolume(kPathCell, {{0, 0}});
    Inspect(level);
    screen_->SetMode(kEditModeVolumePath);
    EXPECT_TRUE(GetLevelEditPanelHooks().acceptsPathPoint(kPathCell));
    EXPECT_TRUE(VolumeFindPathSkin(*level, 255)->path->Contains(kPathCell));
    EXPECT_TRUE(EditorLevelChanged());
    // The hook answers true just for a point added. This second press removes the point, so it
    // gives false although the level did change.
    EXPECT_FALSE(GetLevelEditPanelHooks().acceptsPathPoint(kPathCell));
    EXPECT_FALSE(VolumeFindPathSkin(*level, 255)->path->Contains(kPathCell));
    EXPECT_EQ(GetLevelEditPanelHooks().volumeMirror(), level);
}

TEST_F(VolumePanelTest, LeavingTheInspectModesLetsGoOfTheMirror) {
    Volume* level = AddLevelVolume(kLevelCell, {{0, 0}, {1, 12}});
    Inspect(level);
    screen_->SetMode(kEditModeVolumePath);
    EXPECT_EQ(page_->GetMirror(), level) << "1 and 2 both inspect";
    screen_->SetMode(kEditModeNormal);
    EXPECT_EQ(page_->GetMirror(), nullptr);
    EXPECT_EQ(page_->GetPathPanel()->GetVolume(), nullptr);
    EXPECT_EQ(page_->GetPathPanel()->IsShown(), 0);
    // Chosen after the mirror is gone, so the skin goes to the page's volume and must leave the
    // level volume and the changed mark alone.
    ChooseSkin(2, kSkinKey8, 2);
    EXPECT_EQ(SkinsOf(*level), (std::set<SlotKey>{{0, 0}, {1, 12}}));
    EXPECT_FALSE(EditorLevelChanged());
}

TEST_F(VolumePanelTest, ErasingTheMirroredLevelVolumeClearsTheMirrorAndThePathPanel) {
    Volume* level = AddLevelVolume(kLevelCell, {{0, 0}, {1, 12}});
    Inspect(level);
    ASSERT_EQ(page_->GetPathPanel()->GetVolume(), level);
    LevelEdit* edit = LevelEditOf(*screen_->GetEditView());
    ASSERT_NE(edit, nullptr);
    // The test never reads the level volume after this call. What follows looks at the page, which
    // must not hold on to the erased volume.
    EXPECT_EQ(LevelEditEraseVolume(*edit, *world_, kLevelCell), 1);
    EXPECT_EQ(page_->GetMirror(), nullptr);
    EXPECT_EQ(page_->GetPathPanel()->GetVolume(), nullptr);
    EXPECT_EQ(page_->GetPathPanel()->IsShown(), 0);
    // Later edits reach only the palette volume.
    ChooseSkin(2, kSkinKey8, 2);
    EXPECT_EQ(SkinsOf(Current()), (std::set<SlotKey>{{0, 0}, {1, 12}, {2, 8}}));
}

TEST_F(VolumePanelTest, ALevelThatGoesTakesTheMirrorAndThePathPanelsVolumeWithIt) {
    Volume* level = AddLevelVolume(kLevelCell, {{0, 0}, {1, 12}});
    Inspect(level);
    // Fires the world view's hook rather than one of the page's own, so the link between the two
    // is tested as well.
    GetWorldViewHooks().objectListsFreed();
    EXPECT_EQ(page_->GetMirror(), nullptr);
    EXPECT_EQ(page_->GetPathPanel()->GetVolume(), nullptr);
}

TEST_F(VolumePanelTest, ThePassViewFollowsTheCurrentVolume) {
    Widget* view = page_->GetPassView();
    Volume* open = VolumeWith({});
    // Opens the volume on its sides, so the six side items, 1 to 6, must hide while item 0 stays
    // shown.
    VolumeSetOpen(*open, 1);
    page_->SetVolume(open, 1);
    for (std::uint16_t id = 1; id <= 6; ++id) {
        EXPECT_EQ(view->FindItem(id)->IsShown(), 0) << id;
    }
    EXPECT_NE(view->FindItem(0)->IsShown(), 0);
}

TEST_F(VolumePanelTest, ChoosingFromTheLevelTakesACopyWithoutThePath) {
    Volume* level = AddLevelVolume(kLevelCell, {{0, 0}, {1, 12}});
    PathSkinAddPoint(*VolumeFindPathSkin(*level, 255), kPathCell);
    // The take hook alone is choosing, not inspecting: without the mirror hook after it, the level
    // volume gets no later edits.
    GetLevelEditPanelHooks().volumePageTake(*level);
    EXPECT_NE(page_->GetVolume(), level);
    EXPECT_EQ(VolumeFindPathSkin(Current(), 255)->path, nullptr);
    EXPECT_NE(VolumeFindPathSkin(*level, 255)->path, nullptr);
    EXPECT_EQ(page_->GetMirror(), nullptr);
}

} // namespace
