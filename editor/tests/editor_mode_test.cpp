/*
 * Sends the editor mode's handler its enter, leave and close messages and checks what each leaves
 * behind: run flags, UI manager, editor screen, tick timer, and whether the window still exists.
 * Saving is replaced by a hook that counts its calls and gives a chosen answer. The close test
 * walks a table of cases over one shared World, while the entry tests let the handler build the UI
 * itself instead of calling OpenEditorUi.
 */
#include "editor/editor_mode.h"

#include "editor/editor_boxes.h"
#include "editor/level_view_scroller.h"
#include "editor/tests/editor_fixture.h"
#include "engine/ui/app_clock.h"
#include "game/session/game_core.h"
#include "game/session/main_loop.h"

namespace {

using namespace edtest;

// The shell's handler messages (app_dispatch.h cannot sit beside the World's headers in one file).
constexpr std::uint32_t kMsgHandlerEnter = 10000;
constexpr std::uint32_t kMsgHandlerLeave = 10001;

// The save hook is a lambda without captures, so its count and answer have to live at file level;
// SetUp puts both back for each test.
int gSaves = 0;
std::uint16_t gSaveAnswer = 1;

class EditorModeTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        GameCoreReset();
        MainLoopReset();
        gSaves = 0;
        gSaveAnswer = 1;
        GetEditorFileHooks().saveLevel = [](std::uint16_t) {
            ++gSaves;
            return gSaveAnswer;
        };
    }
    void TearDown() override {
        // A UI started by the handler is not held in manager_, so the base teardown would not
        // release it. It is stopped here, before the base deletes the World.
        EditorStopUi();
        GameCoreReset();
        MainLoopReset();
        EditorTest::TearDown();
    }
    // Closing may destroy the window, so each case gets its own and the fixture's window_ is left
    // alone.
    platform::HWND NewWindow() { return platform::CreateWindowEx(0, "UiTestWindow", "close", 0, 0, 0, 640, 480); }
};

TEST_F(EditorModeTest, ClosingAsksOnlyAboutAChangedLevel) {
    struct Case {
        const char* name;
        bool ui;
        bool level;
        bool changed;
        int answer; // the box's answer, 0 when no box is expected
        std::uint16_t saveAnswer;
        bool closes;
        int saves;
    };
    const Case cases[] = {
        {"unchanged", true, true, false, 0, 1, true, 0},
        {"changed, cancelled", true, true, true, platform::IDCANCEL, 1, false, 0},
        {"changed, not saved", true, true, true, platform::IDNO, 1, true, 0},
        {"changed, save fails", true, true, true, platform::IDYES, 0, false, 1},
        {"changed, saved", true, true, true, platform::IDYES, 1, true, 1},
        {"after a failed entry", false, false, false, 0, 1, true, 0},
    };
    OpenEditorUi();
    // The order of the cases matters: the last one releases the manager and deletes the level for
    // good, so a case that needs either cannot follow it.
    for (const Case& c : cases) {
        if (!c.ui) {
            manager_->Release();
            manager_ = nullptr;
        }
        if (!c.level) {
            DeleteLevel(world_->ownedLevel);
            world_->level = nullptr;
        }
        if (world_->level != nullptr) {
            // A level counts as changed while made is 0; with 1 the handler closes without asking.
            world_->level->made = c.changed ? 0 : 1;
        }
        gSaves = 0;
        gSaveAnswer = c.saveAnswer;
        platform::testing::ClearShownBoxes();
        if (c.answer != 0) {
            platform::testing::AnswerNextBox(c.answer);
        }
        const platform::HWND window = NewWindow();
        ASSERT_NE(window, 0u);
        EditorModeHandler(window, platform::WM_CLOSE, 0, 0);
        // The window's existence tells whether the close went through. With IDYES and a save
        // answer of 0 there is one box and one save, and the window stays.
        EXPECT_EQ(platform::IsWindow(window), !c.closes) << c.name;
        EXPECT_EQ(platform::testing::ShownBoxes().size(), c.answer != 0 ? 1u : 0u) << c.name;
        EXPECT_EQ(gSaves, c.saves) << c.name;
        // A refused close leaves the window standing, so it is removed here before the next case.
        if (platform::IsWindow(window)) {
            platform::DestroyWindow(window);
        }
    }
}

TEST_F(EditorModeTest, EnteringStartsTheEmptyLevelAndTheEditorScreenAndLeavingTakesThemDown) {
    AddLayoutBytes(620, fixtures::XuiEditorScreen({}));
    OpenLayouts();
    SetRunFlags(kRunFlagsMenus);
    EXPECT_EQ(EditorModeHandler(window_, kMsgHandlerEnter, 0, 0), 1);
    EXPECT_EQ(GetRunFlags(), kRunFlagsEditor);
    ASSERT_NE(GetUiManager(), nullptr);
    ASSERT_NE(GetEditorScreen(), nullptr);
    EXPECT_EQ(GetUiManager()->GetTopScreen(), GetEditorScreen());
    EXPECT_NE(GetLevelViewScroller(), nullptr);
    // A running timer reports the time it has left, zero or more; -1, expected after leaving,
    // means there is no such timer.
    EXPECT_GE(WindowTimerRemaining(window_, kUiTickTimer), 0);
    ASSERT_NE(GetWorld(), nullptr);
    EXPECT_NE(GetWorld()->level, nullptr);

    EXPECT_EQ(EditorModeHandler(window_, kMsgHandlerLeave, 0, 0), 1);
    EXPECT_EQ(GetUiManager(), nullptr);
    EXPECT_EQ(GetEditorScreen(), nullptr);
    EXPECT_EQ(WindowTimerRemaining(window_, kUiTickTimer), -1);
}

TEST_F(EditorModeTest, AFailedEntryMakesNoUiAndLeavesTheRunFlags) {
    GetGameCoreHooks().makeWorld = [](std::int16_t) { return false; };
    SetRunFlags(kRunFlagsMenus);
    // The message is answered with 1 although no World could be made, so the failure can only be
    // seen from the unchanged run flags and the absent manager.
    EXPECT_EQ(EditorModeHandler(window_, kMsgHandlerEnter, 0, 0), 1);
    EXPECT_EQ(GetRunFlags(), kRunFlagsMenus);
    EXPECT_EQ(GetUiManager(), nullptr);
}

} // namespace
