/*
 * Drives the editor's path skin panel with mouse messages and direct calls, and reads the results
 * back from the path skin of a level volume. The fixture writes a layout that holds just the
 * volume page, pushes the editor screen, finds the panel in it and puts two neighbouring volumes
 * into the world, one of them with a path skin. A test hands a volume to the panel with SetVolume,
 * works a button, the slider or a cell, and then checks the skin and the level's changed mark.
 * That mark outlives a single step, so it is cleared wherever the next check must speak for one
 * action alone.
 */
#include "editor/path_skin_panel.h"

#include <gtest/gtest.h>

#include "editor/level_edit.h"
#include "editor/tests/editor_fixture.h"
#include "engine/ui/ui_scrolling.h"
#include "game/world/volume.h"
#include "tools/fixtures/xui_volume_page.h"

namespace {

using namespace edtest;

// The same two numbers place the page in the layout and the click points below, so moving the page
// moves the clicks with it.
constexpr std::int16_t kPageX = 300;
constexpr std::int16_t kPageY = 20;
// Where the panel's buttons lie on the screen: the page, the panel in it, the button in the panel.
constexpr Point16 kCommandAt{kPageX + 2 + 20, kPageY + 100 + 20 + 8};
// Comes to x 300 + 58 + 20 = 378 and y 20 + 100 + 20 + 8 = 148, the same row as the command
// button, whose x is 322.
constexpr Point16 kCountdownAt{kPageX + 58 + 20, kPageY + 100 + 20 + 8};
constexpr Point16 kModeAt{kPageX + 2 + 20, kPageY + 100 + 2 + 8};

// The two volumes are neighbours along x. The third cell never gets a volume, which makes it the
// case of a cell that can take no path point.
constexpr CellPoint kPathVolumeCell{100, 100, 100};
constexpr CellPoint kFreeVolumeCell{101, 100, 100};
constexpr CellPoint kEmptyCell{103, 100, 100};

class PathSkinPanelTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The editor screen with only the volume page in it, read as plain widgets but for the panel.
        fixtures::XuiWriter w;
        w.Screen(kScreenTypeEditor, {.id = 620, .w = 640, .h = 480}).EndRun().EndProperties();
        fixtures::XuiVolumePage(w, {.x = kPageX, .y = kPageY, .pageCode = 20, .cellCode = 20});
        w.EndRun();
        AddLayoutBytes(620, w.Data());
        OpenLayouts();
        editorFactory_ = new UiFactory;
        manager_ = new UiManager;
        screen_ = PushEditorScreen();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // screen, the panel and the slider without checking them again.
        ASSERT_NE(screen_, nullptr);
        panel_ = dynamic_cast<PathSkinPanel*>(screen_->FindWidget(kPathSkinPanelId));
        ASSERT_NE(panel_, nullptr);
        ASSERT_NE(panel_->GetDurationSlider(), nullptr);
        panel_->Show(0);
        pathVolume_ = AddVolume(kPathVolumeCell, true);
        AddVolume(kFreeVolumeCell, false);
        // Cleared as the last step, so that a mark seen later can't come from the setup's own
        // work.
        EditorMarkLevelChanged(false);
    }

    // Builds a volume with a base skin in slot 0 and, when asked, a path skin in slot 1. The flags
    // are derived after the skins are in, because they follow from them.
    Volume* AddVolume(const CellPoint& cell, bool withPath) {
        Volume* volume = CreateVolume(0, 1, 0);
        VolumeAddSkin(*volume, CreateSkin(0, 5000, 0, 0));
        if (withPath) {
            VolumeAddSkin(*volume, CreateSkin(1, 5100, kSkinKeyPath, kSkinPath));
        }
        VolumeSetPosition(*volume, cell);
        DeriveVolumeFlags(*volume);
        EXPECT_EQ(WorldAddVolume(*world_, volume), 1);
        return volume;
    }
    // Dereferences the find without a check, so it may be called only while the volume still has
    // its path skin.
    PathSkin& Skin() { return *VolumeFindPathSkin(*pathVolume_, 255); }
    // Sends a whole click: the pointer arrives first, then the button goes down and up at the same
    // point.
    void ClickAt(Point16 at) {
        Send(platform::WM_MOUSEMOVE, 0, uitest::MouseAt(at.x, at.y));
        Send(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, uitest::MouseAt(at.x, at.y));
        Send(platform::WM_LBUTTONUP, 0, uitest::MouseAt(at.x, at.y));
    }
    std::int16_t SliderPosition() const { return panel_->GetDurationSlider()->GetScrollOffset().x; }

    EditorScreen* screen_ = nullptr;
    PathSkinPanel* panel_ = nullptr;
    Volume* pathVolume_ = nullptr;
};

TEST(PathSkinLooksTest, CountdownUpMeansOnceAndDownUnlimitedCommandUpMeansTheFirst) {
    EXPECT_EQ(PathCountdownOfLook(kPathButtonUp), 1);
    EXPECT_EQ(PathCountdownOfLook(kPathButtonDown), 255);
    EXPECT_EQ(PathLookOfCountdown(1), kPathButtonUp);
    EXPECT_EQ(PathLookOfCountdown(255), kPathButtonDown);
    EXPECT_EQ(PathCommandOfLook(kPathButtonUp), 1);
    EXPECT_EQ(PathCommandOfLook(kPathButtonDown), 2);
    EXPECT_EQ(PathLookOfCommand(1), kPathButtonUp);
    EXPECT_EQ(PathLookOfCommand(2), kPathButtonDown);
}

// The skin is filled in before SetVolume, which must read it to set the three controls.
TEST_F(PathSkinPanelTest, AVolumeSetsTheControlsFromItsPathSkin) {
    Skin().command = 2;
    Skin().countdown = 1;
    Skin().duration = 120;
    panel_->SetVolume(pathVolume_);
    EXPECT_EQ(panel_->GetCommandButton()->GetVisualState(), kPathButtonDown);
    EXPECT_EQ(panel_->GetCountdownButton()->GetVisualState(), kPathButtonUp);
    EXPECT_EQ(SliderPosition(), 120);
    // The slider's range stops at 300 seconds.
    Skin().duration = 1000;
    // Rereads the skin of the volume already set, so a change made behind the panel's back needs
    // no second SetVolume.
    panel_->UpdateControls();
    EXPECT_EQ(SliderPosition(), kPathDurationMost);
    // Nothing edits a level that no control panel set.
    EXPECT_FALSE(EditorLevelChanged());
}

TEST_F(PathSkinPanelTest, PressingTheTogglesWritesCommandAndCountdownIntoTheSkinAndMarksTheLevelChanged) {
    Skin().command = 1;
    Skin().countdown = 255;
    Skin().duration = 45;
    panel_->SetVolume(pathVolume_);
    ClickAt(kCommandAt);
    EXPECT_EQ(Skin().command, 2);
    EXPECT_EQ(Skin().countdown, 255);
    EXPECT_EQ(Skin().duration, 45);
    EXPECT_TRUE(EditorLevelChanged());
    // Cleared between the presses, so the next check proves that the countdown press marks the
    // level by itself.
    EditorMarkLevelChanged(false);
    ClickAt(kCountdownAt);
    EXPECT_EQ(Skin().countdown, 1);
    EXPECT_TRUE(EditorLevelChanged());
    ClickAt(kCommandAt);
    EXPECT_EQ(Skin().command, 1);
}

// The scroll event goes to the slider and not to the panel, so the test also covers the way from
// the slider to the skin.
TEST_F(PathSkinPanelTest, TheSliderMovedSetsTheDuration) {
    panel_->SetVolume(pathVolume_);
    ScrollView* slider = panel_->GetDurationSlider();
    slider->GetBar(kUiAxisX)->SetPos(200);
    slider->HandleEvent(UiEvent(kUiScrolled, slider->GetBar(kUiAxisX), Point16{}, 0, 200));
    EXPECT_EQ(Skin().duration, 200);
    EXPECT_TRUE(EditorLevelChanged());
}

// Covers two ways of having nothing to edit: no volume set at all, then a volume whose one skin is
// a base skin.
TEST_F(PathSkinPanelTest, WithoutAVolumeOrPathSkinTheControlsEditNothing) {
    ClickAt(kCommandAt);
    EXPECT_FALSE(EditorLevelChanged());
    Volume* plain = FindVolumeAt(*world_->level, kFreeVolumeCell);
    panel_->SetVolume(plain);
    ClickAt(kCommandAt);
    EXPECT_FALSE(EditorLevelChanged());
    EXPECT_EQ(panel_->TogglePoint(kFreeVolumeCell), 0);
}

TEST_F(PathSkinPanelTest, ThePathModeButtonSwitchesBetweenModes2And1) {
    screen_->SetMode(kEditModeInspect);
    ClickAt(kModeAt);
    EXPECT_EQ(screen_->GetMode(), kEditModeVolumePath);
    ClickAt(kModeAt);
    EXPECT_EQ(screen_->GetMode(), kEditModeInspect);
    // Starting from normal mode, the press leads to the path mode as well.
    screen_->SetMode(kEditModeNormal);
    ClickAt(kModeAt);
    EXPECT_EQ(screen_->GetMode(), kEditModeVolumePath);
}

TEST_F(PathSkinPanelTest, HidingPutsThePathModeButtonUp) {
    // Put down by hand, so that the button's later up look must be the work of Hide.
    panel_->GetModeButton()->SetVisualState(kPathButtonDown);
    panel_->Hide();
    EXPECT_EQ(panel_->IsPanelShown(), 0);
    EXPECT_EQ(panel_->IsShown(), 0);
    EXPECT_EQ(panel_->GetModeButton()->GetVisualState(), kPathButtonUp);
    panel_->Show(0);
    EXPECT_NE(panel_->IsShown(), 0);
}

// TogglePoint gives 1 for a point added, but 0 both for one removed and for one refused. Contains
// and the changed mark tell those two apart.
TEST_F(PathSkinPanelTest, TogglePointAddsAUsableCellRemovesItAgainAndRefusesOthers) {
    panel_->SetVolume(pathVolume_);
    EXPECT_EQ(panel_->TogglePoint(kFreeVolumeCell), 1);
    ASSERT_NE(Skin().path, nullptr);
    EXPECT_TRUE(Skin().path->Contains(kFreeVolumeCell));
    EXPECT_TRUE(EditorLevelChanged());
    EditorMarkLevelChanged(false);
    EXPECT_EQ(panel_->TogglePoint(kFreeVolumeCell), 0);
    EXPECT_FALSE(Skin().path->Contains(kFreeVolumeCell));
    EXPECT_TRUE(EditorLevelChanged());
    // An empty cell, and a volume that has a path of its own, take no point.
    EditorMarkLevelChanged(false);
    EXPECT_EQ(panel_->TogglePoint(kEmptyCell), 0);
    EXPECT_EQ(panel_->TogglePoint(kPathVolumeCell), 0);
    // Removing the last point leaves the path object in place with a count of 0, and the two
    // refusals add nothing to it.
    EXPECT_EQ(Skin().path->count, 0);
    EXPECT_FALSE(EditorLevelChanged());
}

} // namespace
