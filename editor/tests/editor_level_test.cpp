/*
 * Runs the editor's new, open and save commands with the file dialog's answer and the message
 * boxes under the test's control. The fixture pushes an editor screen over the empty level, and
 * Write puts level bytes into a file to open. The dialog's answer has to be queued before
 * OpenLevel is called. Afterwards the tests look at the World's level, the remembered path and
 * what the screen, scroller and palette cells still hold.
 */
#include "editor/editor_level.h"

#include <fstream>

#include "editor/editor_boxes.h"
#include "editor/level_view_scroller.h"
#include "editor/palette_cells.h"
#include "editor/tests/editor_fixture.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/level_file.h"

namespace {

using namespace edtest;

class PlainOpenTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        InstallEditorFileStandIns();
        OpenEditorUi();
        screen_ = PushEditorScreen();
        ASSERT_NE(screen_, nullptr);
    }
    std::string Write(const std::string& name, std::vector<std::uint8_t> bytes) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the path is handed out for reading.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    EditorScreen* screen_ = nullptr;
};

TEST_F(PlainOpenTest, NewAndSaveAnswerCancelledUntilTheControlPanelComes) {
    EXPECT_EQ(NewLevel(), 0);
    EXPECT_EQ(SaveLevel(0), 0);
    EXPECT_EQ(SaveLevel(1), 0);
}

TEST_F(PlainOpenTest, ACancelledDialogChangesNothing) {
    const Level* before = world_->level;
    platform::testing::AnswerNextFileDialog("");
    EXPECT_EQ(OpenLevel(), 0);
    EXPECT_EQ(world_->level, before);
    EXPECT_STREQ(EditorGetLevelPath(), "unknown");
}

TEST_F(PlainOpenTest, AnOpenedLevelReplacesTheOldOneAndTheViewStartsAfresh) {
    const std::string path = Write("First.lvl", fixtures::LevelFileBytes(fixtures::DemoLevel(0)));
    LevelViewScroller* scroller = screen_->GetScroller();
    Mouse() = Point16{300, 200};
    scroller->StoreBookmark(1);
    // The bookmark must really be set first, or the later comparison with (-1, -1), the unset
    // value, would pass without the open having cleared it.
    ASSERT_NE(scroller->GetBookmark(1).x, -1);
    screen_->SetMode(3);
    platform::testing::AnswerNextFileDialog(path);
    EXPECT_EQ(OpenLevel(), 1);
    ASSERT_NE(world_->level, nullptr);
    EXPECT_NE(std::string(EditorGetLevelPath()).find("First.lvl"), std::string::npos);
    EXPECT_EQ(scroller->GetBookmark(1), (Point16{-1, -1}));
    EXPECT_EQ(screen_->GetMode(), 0);
    EXPECT_FALSE(EditorLevelChanged());
}

TEST_F(PlainOpenTest, ANewOrOpenedLevelLeavesNoPaletteCellMirroringTheOldOne) {
    const std::string path = Write("First.lvl", fixtures::LevelFileBytes(fixtures::DemoLevel(0)));
    auto* cell = new VolumeCell(nullptr);
    Volume* mirror = NewVolume(1, 0, {0, 0, 0}, {0, 0, 0});
    cell->SetMirror(mirror);
    platform::testing::AnswerNextFileDialog(path);
    EXPECT_EQ(OpenLevel(), 1);
    EXPECT_EQ(cell->GetMirror(), nullptr);
    // Opening cleared the cell's pointer but the test still holds the volume, so the same mirror
    // can be set again to check EditorStartNewLevel on its own.
    cell->SetMirror(mirror);
    EditorStartNewLevel();
    EXPECT_EQ(cell->GetMirror(), nullptr);
    DeleteVolumeRef(mirror);
    cell->Release();
}

TEST_F(PlainOpenTest, ALevelThatDoesNotReadLeavesANewLevelAndSaysSo) {
    auto bytes = fixtures::LevelFileBytes(fixtures::DemoLevel(0));
    // Half of a valid file still gets through the dialog but fails while it is read.
    bytes.resize(bytes.size() / 2);
    const std::string path = Write("Broken.lvl", bytes);
    EditorSetLevelPath("C:\\levels\\Old.lvl");
    platform::testing::AnswerNextFileDialog(path);
    platform::testing::ClearShownBoxes();
    // The command answers 1 even though the read failed; 0 is kept for a cancelled dialog. The
    // failure shows in the message box and in the path, which is neither the old one nor that of
    // the broken file.
    EXPECT_EQ(OpenLevel(), 1);
    ASSERT_NE(world_->level, nullptr);
    EXPECT_STREQ(EditorGetLevelPath(), "unknown");
    bool told = false;
    for (const auto& box : platform::testing::ShownBoxes()) {
        told = told || (box.text == kEditorLoadFailed && box.title == kEditorBoxTitle);
    }
    EXPECT_TRUE(told);
    // Keys that use the level go on working.
    EXPECT_EQ(screen_->GetScroller()->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, {}, platform::VK_HOME, 0)), 0);
    screen_->GetScroller()->ResetView();
}

} // namespace
