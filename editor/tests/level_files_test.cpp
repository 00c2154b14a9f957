/*
 * Opens, saves and replaces levels through real files in the test's folder and checks what is left
 * in memory, on disk and in the control panel. Dialogs and boxes are answered from the test, so an
 * answer has to be queued before the call that asks for it. Shown boxes pile up until they are
 * cleared and are looked up by their text. A saved file is judged by comparing its bytes with a
 * fresh encoding of the world, which covers the level, its characters and its items together.
 */
#include "editor/level_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/control_panel.h"
#include "editor/editor_boxes.h"
#include "editor/editor_level.h"
#include "editor/level_edit.h"
#include "editor/level_edit_hooks.h"
#include "editor/level_view_scroller.h"
#include "editor/object_group.h"
#include "editor/palette_cells.h"
#include "editor/tests/editor_fixture.h"
#include "game/world/character_list.h"
#include "game/world/level_file.h"
#include "game/world/monk_think.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/level_file.h"
#include "tools/fixtures/xui_control_panel.h"

namespace {

using namespace edtest;

// A file that cannot be opened gives an empty vector, so a comparison with real level bytes fails
// instead of stopping the test. Binary mode keeps line-end bytes as they are.
std::vector<std::uint8_t> Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks for the exact text among the boxes gathered since the last clearing, so an older box with
// the same text would count too.
bool BoxShown(const std::string& text) {
    for (const auto& box : platform::testing::ShownBoxes()) {
        if (box.text == text) {
            return true;
        }
    }
    return false;
}

class LevelFilesTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        InstallControlPanel();
        InstallLevelEditHooks();
        OpenEditorUi({.controlPanelCode = fixtures::kXuiControlPanelCode});
        screen_ = PushEditorScreen();
        ASSERT_NE(screen_, nullptr);
        ASSERT_NE(GetControlPanel(), nullptr);
        // Cleared last, so that a box shown while the editor was being set up is not taken for one
        // of the test's own.
        platform::testing::ClearShownBoxes();
    }
    void TearDown() override {
        // The base goes first, so the hooks are still in place while it takes the editor down;
        // they are reset afterwards so that the next test does not inherit them.
        EditorTest::TearDown();
        ResetLevelEditPanelHooks();
        ResetWorldPartHooks();
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (dir_ / name).string();
        // The stream is a temporary that closes at the end of this statement, so the bytes are
        // written out before the path is handed to a dialog.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // A missing label and a label without text both give an empty string, so a comparison with a
    // file name fails without touching a null pointer.
    std::string Label() const {
        auto* label = dynamic_cast<TextItem*>(GetControlPanel()->FindItem(kLabelFileName));
        return label != nullptr && label->GetText() != nullptr ? label->GetText() : "";
    }
    // The demo level opened from a file of the test's folder.
    void OpenDemo(const std::string& name = "First.lvl") {
        const std::string path = Write(name, fixtures::LevelFileBytes(fixtures::DemoLevel(0)));
        platform::testing::AnswerNextFileDialog(path);
        ASSERT_EQ(OpenLevel(), 1);
        ASSERT_NE(world_->level, nullptr);
        ASSERT_EQ(Label(), name);
        platform::testing::ClearShownBoxes();
    }
    // Encodes the world as it is at the moment of the call, including any changed look of hidden
    // objects, so the time at which a test calls it matters.
    std::vector<std::uint8_t> Encoded() {
        std::vector<std::uint8_t> bytes;
        EXPECT_EQ(EncodeLevelFile(*world_->level, world_->actors, world_->items, bytes), 0);
        return bytes;
    }

    EditorScreen* screen_ = nullptr;
};

TEST_F(LevelFilesTest, ACancelledDialogChangesNothing) {
    const Level* before = world_->level;
    // An empty answer stands for a cancelled dialog.
    platform::testing::AnswerNextFileDialog("");
    EXPECT_EQ(OpenLevel(), 0);
    EXPECT_EQ(world_->level, before);
    EXPECT_STREQ(EditorGetLevelPath(), "unknown");
    // A plain save also needs an answer here, because a level named "unknown" has no file yet and
    // so asks for one.
    platform::testing::AnswerNextFileDialog("");
    EXPECT_EQ(SaveLevel(0), 0);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

TEST_F(LevelFilesTest, AnOpenedLevelReplacesTheOldOneAndTheViewStartsAfresh) {
    const std::string path = Write("First.lvl", fixtures::LevelFileBytes(fixtures::DemoLevel(0)));
    LevelViewScroller* scroller = screen_->GetScroller();
    // A bookmark is stored only with the mouse over the view. Without this the slot would stay at
    // (-1, -1), and finding it empty after the opening would prove nothing.
    Mouse() = Point16{300, 200};
    scroller->StoreBookmark(1);
    ASSERT_NE(scroller->GetBookmark(1).x, -1);
    // Mode, page and tool are all moved off their starting values, so that the return to mode 0,
    // page 531 and tool 1 can be seen.
    screen_->SetMode(3);
    GetControlPanel()->SelectPageButton(534);
    GetControlPanel()->SetTool(3);
    platform::testing::AnswerNextFileDialog(path);
    EXPECT_EQ(OpenLevel(), 1);
    ASSERT_NE(world_->level, nullptr);
    EXPECT_NE(std::string(EditorGetLevelPath()).find("First.lvl"), std::string::npos);
    EXPECT_EQ(Label(), "First.lvl");
    EXPECT_EQ(scroller->GetBookmark(1), (Point16{-1, -1}));
    EXPECT_EQ(screen_->GetMode(), 0);
    EXPECT_EQ(GetControlPanel()->GetPageId(), 531);
    EXPECT_EQ(GetControlPanel()->GetTool(), 1);
    EXPECT_FALSE(EditorLevelChanged());
}

TEST_F(LevelFilesTest, ANewOrOpenedLevelLeavesNoPaletteCellMirroringTheOldOne) {
    const std::string path = Write("First.lvl", fixtures::LevelFileBytes(fixtures::DemoLevel(0)));
    auto* cell = new VolumeCell(nullptr);
    // One volume serves all three rounds and is freed by the test at the end, so clearing a cell's
    // mirror must only drop the pointer and not delete the volume.
    Volume* mirror = NewVolume(1, 0, {0, 0, 0}, {0, 0, 0});
    cell->SetMirror(mirror);
    platform::testing::AnswerNextFileDialog(path);
    EXPECT_EQ(OpenLevel(), 1);
    EXPECT_EQ(cell->GetMirror(), nullptr);
    cell->SetMirror(mirror);
    EditorStartNewLevel();
    EXPECT_EQ(cell->GetMirror(), nullptr);
    cell->SetMirror(mirror);
    EXPECT_EQ(NewLevel(), 1);
    EXPECT_EQ(cell->GetMirror(), nullptr);
    DeleteVolumeRef(mirror);
    cell->Release();
}

TEST_F(LevelFilesTest, ALevelThatDoesNotReadLeavesAUsableNewLevelNamedUnknown) {
    auto bytes = fixtures::LevelFileBytes(fixtures::DemoLevel(0));
    // Half a file begins like a proper level and then runs out, so reading fails partway.
    bytes.resize(bytes.size() / 2);
    const std::string path = Write("Broken.lvl", bytes);
    // An old name is set first; otherwise "unknown" could simply be the value from the start.
    EditorSetLevelPath("C:\\levels\\Old.lvl");
    GetControlPanel()->UpdateFileNameLabel();
    platform::testing::AnswerNextFileDialog(path);
    // The answer is 1 although the file did not read: the old level has been replaced all the
    // same. The failure is told by the box alone, so a caller cannot take 1 to mean that the file
    // was loaded.
    EXPECT_EQ(OpenLevel(), 1);
    ASSERT_NE(world_->level, nullptr);
    EXPECT_STREQ(EditorGetLevelPath(), "unknown");
    EXPECT_EQ(Label(), "unknown");
    EXPECT_TRUE(BoxShown(kEditorLoadFailed));
    // Keys that use the level go on working.
    EXPECT_EQ(screen_->GetScroller()->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, {}, platform::VK_HOME, 0)), 0);
    screen_->GetScroller()->ResetView();
    // A later Ctrl+S asks for a name instead of writing over the file that did not read.
    platform::testing::AnswerNextFileDialog("");
    EXPECT_EQ(SaveLevel(0), 0);
    EXPECT_EQ(platform::testing::FileDialogRequests().back().save, true);
    EXPECT_EQ(Slurp(path), bytes);
}

TEST_F(LevelFilesTest, SavingUnderANewNameAsksAndSaysNothingOnSuccess) {
    InstallMonkThinking();
    OpenDemo();
    const std::string before = LevelStatisticsText(*world_);
    EditorMarkLevelChanged(true);
    const std::string saved = (dir_ / "Copy.lvl").string();
    platform::testing::AnswerNextFileDialog(saved);
    EXPECT_EQ(SaveLevel(1), 1);
    EXPECT_EQ(platform::testing::FileDialogRequests().back().title, kSaveLevelTitle);
    // Compares against the world after the save, so it also shows that saving left the objects in
    // memory encoding the same as the file.
    EXPECT_EQ(Slurp(saved), Encoded());
    EXPECT_FALSE(EditorLevelChanged());
    EXPECT_EQ(Label(), "Copy.lvl");
    EXPECT_FALSE(BoxShown(kSaveCompleted));
    // Saved again under its name: no question, and the notice.
    const std::size_t dialogs = platform::testing::FileDialogRequests().size();
    EXPECT_EQ(SaveLevel(0), 1);
    EXPECT_EQ(platform::testing::FileDialogRequests().size(), dialogs);
    EXPECT_TRUE(BoxShown(kSaveCompleted));
    // The file holds the level's objects: the Monk and the items the World took over when it started.
    platform::testing::AnswerNextFileDialog(saved);
    ASSERT_EQ(OpenLevel(), 1);
    EXPECT_EQ(Label(), "Copy.lvl");
    EXPECT_EQ(LevelStatisticsText(*world_), before);
    // Two empty levels would also have equal statistics, so the text itself is checked for a Monk
    // and 3 gold.
    EXPECT_NE(before.find("1 bungling(s)\n3 gold"), std::string::npos);
}

TEST_F(LevelFilesTest, SavingOverAFileReplacesItWhole) {
    OpenDemo();
    // Bytes left over from a longer old file would make the comparison below fail, so the save has
    // to replace the contents and not just write over their beginning.
    const std::string path = Write("Old.lvl", std::vector<std::uint8_t>(100000, 0x5A));
    platform::testing::AnswerNextFileDialog(path);
    EXPECT_EQ(SaveLevel(1), 1);
    EXPECT_EQ(Slurp(path), Encoded());
    // The save goes through a neighbour file with "~" added to the name, which must be gone once
    // it has taken the target's place.
    EXPECT_FALSE(std::filesystem::exists(path + "~"));
}

TEST_F(LevelFilesTest, AFailedSaveKeepsTheOldFileTheFlagAndStopsWhatAskedForIt) {
    enum class Fault { kTemporaryFile, kWrite, kCommit };
    struct Case {
        Fault fault;
        int code;
    };
    // Each round breaks a different stage of the save. Failing to create the temporary file and
    // failing to put it in place give the same code; a character that cannot be written has its
    // own.
    for (const Case c : {Case{Fault::kTemporaryFile, kLevelWriteFileFailed}, Case{Fault::kWrite, kLevelWriteCharacters},
                         Case{Fault::kCommit, kLevelWriteFileFailed}}) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // Every round writes First.lvl anew and opens it, so the path, the level and the old bytes
        // do not depend on the round before.
        OpenDemo();
        const std::vector<std::uint8_t> old = Slurp((dir_ / "First.lvl").string());
        std::string path = (dir_ / "First.lvl").string();
        switch (c.fault) {
        case Fault::kTemporaryFile:
            // Where the temporary file would go, something that is no file.
            std::filesystem::create_directories(path + "~/x");
            break;
        case Fault::kWrite: {
            // A character that fails halfway through its record.
            struct FailingCharacter : Character {
                std::uint16_t Write(ByteStream& stream, std::uint8_t) override {
                    // Two bytes go out before the failure is reported, so a partial record has
                    // already reached the stream when the save has to give up.
                    ByteStreamWriteU16(stream, 3);
                    return 0;
                }
            };
            ASSERT_NE(world_->actors, nullptr);
            ASSERT_EQ(world_->actors->Insert(new FailingCharacter), 1);
            break;
        }
        case Fault::kCommit:
            // The temporary file cannot take the place of a folder that holds files.
            path = (dir_ / "Folder.lvl").string();
            std::filesystem::create_directories(path + "/inside");
            // With the path set by hand, the plain save below goes straight to the folder's name
            // without asking.
            ASSERT_EQ(EditorSetLevelPath(path.c_str()), 1);
            break;
        }
        // The flag is raised before the save, so that finding it still raised shows that the
        // failure did not clear it.
        EditorMarkLevelChanged(true);
        EXPECT_EQ(SaveLevel(0), 0);
        EXPECT_TRUE(BoxShown("Save Failed " + std::to_string(c.code)));
        EXPECT_FALSE(BoxShown(kSaveCompleted));
        EXPECT_TRUE(EditorLevelChanged());
        if (c.fault == Fault::kCommit) {
            EXPECT_TRUE(std::filesystem::is_directory(path + "/inside"));
        } else {
            EXPECT_EQ(Slurp(path), old);
        }
        // Asks for a regular file and not for mere existence, because in the first round a folder
        // of that name is still there.
        EXPECT_FALSE(std::filesystem::is_regular_file(path + "~"));
        // Yes to "save changes?" saves, fails, and so the close (or New) stops with the level kept.
        const Level* level = world_->level;
        // One answer serves one question, so each of the two calls gets its own.
        platform::testing::AnswerNextBox(platform::IDYES);
        EXPECT_EQ(PromptSaveChanges(EditorGetLevelPath()), 0);
        platform::testing::AnswerNextBox(platform::IDYES);
        EXPECT_EQ(NewLevel(), 0);
        EXPECT_EQ(world_->level, level);
        if (c.fault == Fault::kWrite) {
            // The failing character goes with the level: a fresh one for the next case.
            platform::testing::AnswerNextBox(platform::IDNO);
            ASSERT_EQ(NewLevel(), 1);
        }
        // Removes the folder that blocked the first round, which would otherwise make the later
        // saves fail at the wrong stage. Where nothing is left, this does nothing.
        std::filesystem::remove_all(path + "~");
        platform::testing::ClearShownBoxes();
    }
}

TEST_F(LevelFilesTest, AChosenPathTooLongIsRefusedWithABox) {
    const std::string longPath = (dir_ / std::string(300, 'n')).string() + ".lvl";
    platform::testing::AnswerNextFileDialog(longPath);
    EXPECT_EQ(SaveLevel(1), 0);
    EXPECT_TRUE(BoxShown(kPathTooLong));
    // The refused path must not be stored, not even cut short, so the name stays as it was.
    EXPECT_STREQ(EditorGetLevelPath(), "unknown");
}

TEST_F(LevelFilesTest, NewLevelAsksAboutAChangedLevelAndStartsAfresh) {
    OpenDemo();
    EditorMarkLevelChanged(true);
    // Cancel keeps everything.
    const Level* level = world_->level;
    platform::testing::AnswerNextBox(platform::IDCANCEL);
    EXPECT_EQ(NewLevel(), 0);
    // The same pointer means that the level was kept, not replaced by an equal one.
    EXPECT_EQ(world_->level, level);
    // No: a new level, named unknown, with the first page and tool.
    GetControlPanel()->SetTool(4);
    platform::testing::AnswerNextBox(platform::IDNO);
    EXPECT_EQ(NewLevel(), 1);
    ASSERT_NE(world_->level, nullptr);
    EXPECT_EQ(VolumeMapCountVolumes(*world_->level), 0u);
    EXPECT_STREQ(EditorGetLevelPath(), "unknown");
    EXPECT_EQ(Label(), "unknown");
    EXPECT_EQ(GetControlPanel()->GetTool(), 1);
    EXPECT_EQ(screen_->GetMode(), 0);
    EXPECT_EQ(screen_->GetScroller()->IsScrollLocked(), 0);
}

TEST_F(LevelFilesTest, HiddenObjectsAreSavedWithTheirNormalLookAndStayHidden) {
    OpenDemo();
    const std::vector<std::uint8_t> plain = Encoded();
    LevelEditView* view = screen_->GetEditView();
    ASSERT_NE(view, nullptr);
    LevelEdit* edit = LevelEditOf(*view);
    ASSERT_NE(edit, nullptr);
    // Mark every volume's cell, then H hides them.
    for (Volume* v = VolumeMapFirstVolume(*world_->level); v != nullptr; v = VolumeMapNextVolume(*world_->level)) {
        CellMarkerSetAdd(edit->marks, v->cell, 0);
    }
    ASSERT_EQ(LevelEditChar(*edit, *world_, 'H'), 1);
    ASSERT_FALSE(ObjectGroupIsEmpty(*edit->hidden));
    // Guards the comparison below: if hiding did not change the encoding, a save that ignored
    // hidden objects would pass as well.
    ASSERT_NE(Encoded(), plain);
    const std::string path = (dir_ / "Hidden.lvl").string();
    platform::testing::AnswerNextFileDialog(path);
    EXPECT_EQ(SaveLevel(1), 1);
    EXPECT_EQ(Slurp(path), plain);
    // The normal look was only lent for the writing. Afterwards the objects in memory are hidden
    // again, so their encoding differs from the file once more.
    EXPECT_NE(Encoded(), plain);
}

TEST_F(LevelFilesTest, StatisticsOfTheDemoLevel) {
    // The level's Monk comes alive when the level starts, and only live Monks are counted.
    InstallMonkThinking();
    OpenDemo();
    const fixtures::LevelFileSpec spec = fixtures::DemoLevel(0);
    // Counted from the description of the level and not from the world, so that the expected
    // number does not come from the code under test.
    int volumes = 0;
    for (const auto& layer : spec.layers) {
        for (const auto& row : layer.rows) {
            volumes += int(row.volumes.size());
        }
    }
    // Both corners belong to the level, hence the 1. Corner a has the larger x and z but the
    // smaller y, so y is subtracted the other way round. Corners a (150, 50, 130) and b (50, 150,
    // 70) would give 101, 101 and 61, and a size of 622261.
    const int x = spec.a.x - spec.b.x + 1;
    const int y = spec.b.y - spec.a.y + 1;
    const int z = spec.a.z - spec.b.z + 1;
    const std::string expected =
        std::to_string(volumes) + " volume(s)\n1 bungling(s)\n" + std::to_string(fixtures::DemoLevelGold(0)) +
        " gold\nlevel dimensions:\n\tX = " + std::to_string(x) + "\n\tY = " + std::to_string(y) +
        "\n\tZ = " + std::to_string(z) + "\nlevel size = " + std::to_string(x * y * z) + "\nWorld: Builder\n";
    EXPECT_EQ(LevelStatisticsText(*world_), expected);
    ShowLevelStatistics();
    EXPECT_TRUE(BoxShown(expected));
    // A theme outside the table has no name.
    VolumeMapSetTheme(*world_->level, 12);
    EXPECT_EQ(GatherLevelStatistics(*world_).themeName, std::string());
}

} // namespace
