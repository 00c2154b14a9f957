/*
 * Works the file menu and the information screen by keyboard over the editor screen. The file
 * commands are replaced by recorders, so a shortcut shows as an entry in FileCalls(), and quitting
 * shows as a WM_CLOSE in the message queue. A shortcut only simulates a press of its button, so
 * the clock has to be advanced before its effect can be checked.
 */
#include "editor/editor_screens.h"

#include <string>
#include <vector>

#include "editor/tests/editor_fixture.h"
#include "engine/ui/app_clock.h"

namespace {

using namespace edtest;

class FileMenuTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        RecordFileCommands();
        OpenEditorUi();
        ASSERT_NE(PushEditorScreen(), nullptr);
        // The UI's tick releases the menu's simulated presses.
        ASSERT_EQ(WindowTimerAdd(GetMainWindow(), kUiTickTimer, 66), 0);
    }
    void OpenMenu() {
        Key(platform::WM_KEYUP, platform::VK_ESCAPE);
        ASSERT_EQ(TopNumber(), 690u);
    }
    // Empties the whole queue instead of stopping at the first WM_CLOSE, so a call also discards
    // what an earlier case left behind.
    bool CloseRequested() {
        platform::MSG msg;
        bool found = false;
        while (platform::PeekMessage(msg, 0, 0, 0, platform::PM_REMOVE)) {
            found = found || msg.message == platform::WM_CLOSE;
        }
        return found;
    }
};

TEST_F(FileMenuTest, LetterShortcutsPressTheirButtonsAndCloseTheMenu) {
    struct Case {
        char letter;
        const char* call;
        bool close;
    };
    // The number after "save" is the argument the hook received, which is all that tells s from a.
    // The letter q reaches no file command and asks for the close instead.
    const Case cases[] = {
        {'n', "new", false}, {'l', "open", false}, {'s', "save 0", false}, {'a', "save 1", false}, {'q', "", true}};
    for (const Case& c : cases) {
        FileCalls().clear();
        CloseRequested();
        OpenMenu();
        Key(platform::WM_CHAR, std::uint32_t(c.letter));
        // Six periods of the 66 ms tick, 396 ms, give the press time to be released and the menu
        // time to close.
        Advance(66 * 6);
        EXPECT_EQ(FileCalls(),
                  std::string(c.call).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
            << c.letter;
        EXPECT_EQ(TopNumber(), 620u) << c.letter;
        EXPECT_EQ(CloseRequested(), c.close) << c.letter;
    }
}

TEST_F(FileMenuTest, CapitalLettersAreTakenButDoNothing) {
    OpenMenu();
    UiScreen* menu = manager_->GetTopScreen();
    for (char letter : {'S', 'N', 'Q', 'x'}) {
        // Calling Char directly shows its answer: 1 means the menu keeps the letter from going
        // further, even when no button belongs to it.
        EXPECT_EQ(menu->Char(UiEvent(platform::WM_CHAR, nullptr, {}, std::uint32_t(letter), 0)), 1) << letter;
    }
    Advance(66 * 6);
    EXPECT_TRUE(FileCalls().empty());
    EXPECT_EQ(TopNumber(), 690u);
}

TEST_F(FileMenuTest, TheInformationScreenClosesOnlyOnEscape) {
    Key(platform::WM_KEYUP, platform::VK_F1);
    ASSERT_EQ(TopNumber(), 680u);
    UiScreen* info = manager_->GetTopScreen();
    // An answer of 0 leaves the key untaken, while Escape below is taken with 1 and closes the
    // screen.
    EXPECT_EQ(info->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, {}, 'A', 0)), 0);
    EXPECT_EQ(TopNumber(), 680u);
    EXPECT_EQ(info->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, {}, platform::VK_ESCAPE, 0)), 1);
    EXPECT_EQ(TopNumber(), 620u);
}

} // namespace
