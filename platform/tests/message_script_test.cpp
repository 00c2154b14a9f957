/*
 * Checks the text scripts that drive a run: parsing turns lines into timed messages, pictures,
 * waits and heap reports plus answers for dialogs, and loading one starts it against the clock.
 * Most runs step a fake clock and then peek, since peeking is what carries out the lines that have
 * come due. Script, clock and windows are global state, so tests reset the platform around their
 * work.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/memory.h"
#include "platform/message_script.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace platform {
namespace {

TEST(MessageScript, ParsesNumbersNamesAndComments) {
    // The lines are out of time order on purpose. Sorting is stable, so the two lines at 100 come
    // first in file order, then 500, then 2000.
    MessageScript s = ParseMessageScript("# start\n"
                                         "500 WM_KEYDOWN VK_ESCAPE 0x00010001\n"
                                         "  100 512 0 0x001E0014   # mouse at 20,30\n"
                                         "\n"
                                         "100 WM_ACTIVATE WA_INACTIVE -1\n"
                                         "2000 16 0 0\n");
    EXPECT_TRUE(s.errors.empty());
    ASSERT_EQ(s.messages.size(), 4u);
    EXPECT_EQ(s.messages[0].timeMs, 100u);
    EXPECT_EQ(s.messages[0].message, WM_MOUSEMOVE);
    // 0x001E0014 holds y in the high half and x in the low half: 0x1E is 30 and 0x14 is 20.
    EXPECT_EQ(s.messages[0].lParam, MAKELPARAM(20, 30));
    EXPECT_EQ(s.messages[1].message, WM_ACTIVATE) << "equal times keep file order";
    EXPECT_EQ(s.messages[1].lParam, -1);
    EXPECT_EQ(s.messages[2].message, WM_KEYDOWN);
    EXPECT_EQ(s.messages[2].wParam, VK_ESCAPE);
    // The line number is the one in the text, counted from 1 with comments included, and it
    // survives the sort: the key line is third in time but second in the text.
    EXPECT_EQ(s.messages[2].line, 2);
    EXPECT_EQ(s.messages[3].message, WM_CLOSE);
}

TEST(MessageScript, BadLinesAreReportedAndSkipped) {
    // Each entry breaks one rule: a missing or extra field, an unknown name, a negative or
    // non-numeric time, a value wider than 32 bits, trailing letters on a number, or a picture
    // area that is incomplete, has no width (5 to 5) or has a zero divisor.
    const char* bad[] = {
        "100 WM_CLOSE 0",
        "x WM_CLOSE 0 0",
        "100 WM_NOSUCH 0 0",
        "-5 WM_CLOSE 0 0",
        "100 WM_CLOSE 0 0 extra",
        "100 WM_CLOSE 0x1FFFFFFFF 0",
        "100 WM_CLOSE 0 12abc",
        "BOX",
        "BOX IDNOPE",
        "BOX 0",
        "BOX IDOK IDOK",
        "100 SHOT",
        "x SHOT menu",
        "100 SHOT menu 0,0,10",
        "100 SHOT menu 5,0,5,10,1",
        "100 SHOT menu 0,0,10,10,0",
        "100 WAIT",
        "x WAIT /tmp/go",
        "x HEAP",
        "100 HEAP more",
    };
    for (const char* line : bad) {
        MessageScript s = ParseMessageScript(std::string("10 WM_USER 0 0\n") + line + "\n");
        EXPECT_EQ(s.messages.size(), 1u) << line;
        ASSERT_EQ(s.errors.size(), 1u) << line;
        EXPECT_EQ(s.errors[0].rfind("line 2:", 0), 0u) << s.errors[0];
    }
}

int g_closes = 0;
// Counts closes, then lets the default handler act on them. That destroys the window, WM_DESTROY
// posts the quit message, and the quit message ends a GetMessage loop.
LRESULT ScriptProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        ++g_closes;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A shown window of the class name, made with the clock stepped from the given time.
HWND ScriptWindow(const char* name, std::uint32_t clock) {
    // The reset comes before the clock is set and the class registered, as it would otherwise undo
    // them. Callers must therefore load their script after this function returns.
    testing::ResetAll();
    testing::SetSteppedClock(clock);
    WNDCLASS cls;
    cls.lpfnWndProc = ScriptProc;
    cls.lpszClassName = name;
    if (!RegisterClass(cls)) {
        return 0;
    }
    HWND hwnd = CreateWindowEx(0, name, name, WS_POPUP, 0, 0, 64, 48);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // Uses up the messages that creating and showing the window produced, so that a later peek
    // finds only scripted ones.
    testing::Pump();
    return hwnd;
}

TEST(MessageScript, ARunPostsEachMessageAtItsTime) {
    HWND hwnd = ScriptWindow("Scripted", 5000);
    ASSERT_NE(hwnd, 0u);
    // Script times count from the load, not from clock zero: with the clock at 5000 these lines
    // fall due at 5100 and 5250.
    LoadMessageScript(ParseMessageScript("100 WM_USER 1 2\n250 WM_CLOSE 0 0\n"));
    MSG msg;
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    testing::StepClock(100);
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(msg.hwnd, hwnd);
    // GetMessage waits (steps the stepped clock) for the next scripted message.
    g_closes = 0;
    while (GetMessage(msg, 0, 0, 0)) {
        DispatchMessage(msg);
    }
    EXPECT_EQ(g_closes, 1);
    // The loop began at 5100 and the clock was moved on by the wait itself, to 5000 + 250.
    EXPECT_EQ(TimeMs(), 5250u);
    EXPECT_FALSE(IsWindow(hwnd));
    testing::ResetAll();
}

// A WAIT line holds the run until its path exists; the lines after it keep their distance from it.
TEST(MessageScript, AWaitLineHoldsTheRunUntilItsPathExists) {
    HWND hwnd = ScriptWindow("Waiting", 0);
    ASSERT_NE(hwnd, 0u);
    char path[] = "/tmp/gp2-script-wait-XXXXXX";
    // Creating the file reserves a unique name. It is then closed and removed, because the test
    // needs a path that does not exist yet.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::remove(path);
    LoadMessageScript(
        ParseMessageScript("50 WM_USER 1 0\n100 WAIT " + std::string(path) + "\n150 WM_USER 2 0\n150 WM_USER 3 0\n"));
    std::vector<std::uintptr_t> got;
    // Moves the clock to an absolute time and collects what has come due. The subtraction is
    // unsigned, so the target must not lie before the present time. Messages are not dispatched,
    // only the WM_USER ones are recorded, by their wParam.
    const auto stepTo = [&](std::uint32_t at) {
        testing::StepClock(at - TimeMs());
        MSG msg;
        while (PeekMessage(msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_USER) {
                got.push_back(static_cast<std::uintptr_t>(msg.wParam));
            }
        }
    };
    stepTo(5000);
    EXPECT_EQ(got, std::vector<std::uintptr_t>{1}) << "nothing after the wait while the path is missing";
    std::fclose(std::fopen(path, "w"));
    // This is the first peek after the file appeared, so the wait ends at 5001. The lines at 150
    // stand 50 ms after the wait at 100 and so come due at 5051, not before.
    stepTo(5001);
    stepTo(5050);
    EXPECT_EQ(got, std::vector<std::uintptr_t>{1}) << "the next line is 50 ms after the wait ended";
    stepTo(5051);
    EXPECT_EQ(got, (std::vector<std::uintptr_t>{1, 2, 3}));
    std::remove(path);
    DestroyWindow(hwnd);
    testing::ResetAll();
}

// A scripted key is held as a desktop key would be, so the polled keyboard sees it; the generic Shift
// holds the left one too.
TEST(MessageScript, ScriptedKeysAreHeldUntilTheirRelease) {
    HWND hwnd = ScriptWindow("Keys", 0);
    ASSERT_NE(hwnd, 0u);
    LoadMessageScript(ParseMessageScript("100 WM_KEYDOWN 105 0\n100 WM_KEYDOWN VK_SHIFT 0\n"
                                         "200 WM_KEYUP 105 0\n300 WM_KEYUP VK_SHIFT 0\n"));
    MSG msg;
    struct Stop {
        std::uint32_t at;
        bool pad9, shift, leftShift;
    };
    // Each stop is a time and the key states expected once its messages have been handled. At 200
    // only key 105 has been released, so both Shift states must still be down.
    for (const Stop& stop : {Stop{0, false, false, false}, Stop{100, true, true, true}, Stop{200, false, true, true},
                             Stop{300, false, false, false}}) {
        testing::StepClock(stop.at - TimeMs());
        while (PeekMessage(msg, 0, 0, 0, PM_REMOVE)) {
            DispatchMessage(msg);
        }
        // The top bit of GetAsyncKeyState means the key is down now; the other bits are masked
        // off. 0x10 is the generic Shift and 0xA0 the left one.
        EXPECT_EQ((GetAsyncKeyState(105) & 0x8000) != 0, stop.pad9) << stop.at;
        EXPECT_EQ((GetAsyncKeyState(0x10) & 0x8000) != 0, stop.shift) << stop.at;
        EXPECT_EQ((GetAsyncKeyState(0xA0) & 0x8000) != 0, stop.leftShift) << stop.at;
    }
    DestroyWindow(hwnd);
    testing::ResetAll();
}

TEST(MessageScript, FileLinesAnswerTheNextFileDialogs) {
    testing::ResetAll();
    // The path is the rest of the line, so inner spaces stay and trailing ones are cut. FILE lines
    // have no time and are kept apart from the messages.
    MessageScript s = ParseMessageScript("FILE /tmp/some dir/A.lvl  \nFILE\n10 WM_USER 0 0\n");
    EXPECT_TRUE(s.errors.empty());
    ASSERT_EQ(s.fileAnswers.size(), 2u);
    EXPECT_EQ(s.fileAnswers[0], "/tmp/some dir/A.lvl");
    EXPECT_EQ(s.fileAnswers[1], "");
    LoadMessageScript(s);
    FileDialogRequest first;
    EXPECT_TRUE(FileDialog(first));
    EXPECT_EQ(first.fileName, "/tmp/some dir/A.lvl");
    FileDialogRequest second;
    // The second answer came from a bare FILE line and carries no path, which the dialog reports
    // as a cancel.
    EXPECT_FALSE(FileDialog(second));
    testing::ResetAll();
}

TEST(MessageScript, ShotLinesReportTheScreenAndWriteItsPicture) {
    testing::ResetAll();
    testing::SetSteppedClock(0);
    const std::string png = ::testing::TempDir() + "gp2_script_shot.png";
    std::remove(png.c_str());
    MessageScript s = ParseMessageScript("300 SHOT " + png + " 0,0,40,30,4\n200 SHOT menu\n");
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.messages.size(), 2u);
    EXPECT_EQ(s.messages[0].shot, "menu");
    EXPECT_EQ(s.messages[1].timeMs, 300u);
    // The five numbers are left, top, right, bottom and a divisor that shrinks the picture.
    EXPECT_EQ(s.messages[1].crop, (std::array<int, 5>{0, 0, 40, 30, 4}));
    WNDCLASS cls;
    cls.lpfnWndProc = ScriptProc;
    cls.lpszClassName = "Shots";
    ASSERT_TRUE(RegisterClass(cls));
    HWND hwnd = CreateWindowEx(0, "Shots", "Shots", WS_POPUP, 0, 0, 64, 48);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    testing::Pump();
    LoadMessageScript(s);
    ::testing::internal::CaptureStdout();
    // One step makes both pictures due, and the single peek below has to produce both. Output is
    // captured before that, since the report lines are printed during the peek.
    testing::StepClock(300);
    MSG msg;
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE)) << "a shot posts nothing";
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("script: shot menu "), std::string::npos) << out;
    EXPECT_NE(out.find("script: shot " + png + " "), std::string::npos) << out;
    std::FILE* f = std::fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The part is 10 x 8 pixels: the PNG's header says so.
    unsigned char header[24] = {};
    EXPECT_EQ(std::fread(header, 1, sizeof header, f), sizeof header);
    std::fclose(f);
    // A PNG stores width in bytes 16 to 19 and height in bytes 20 to 23, high byte first, so small
    // sizes show in the last byte of each. 40 / 4 is 10, and 30 / 4 is 7.5, rounded up to 8.
    EXPECT_EQ(header[19], 10);
    EXPECT_EQ(header[23], 8);
    std::remove(png.c_str());
    testing::ResetAll();
}

TEST(MessageScript, HeapLinesReportTheBytesHeldAndPostNothing) {
    MessageScript s = ParseMessageScript("100 HEAP\n");
    ASSERT_TRUE(s.errors.empty());
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_TRUE(s.messages[0].heap);
    ASSERT_NE(ScriptWindow("Heap", 0), 0u);
    LoadMessageScript(s);
    MovableBlock block = MovableAlloc(4096, true);
    ::testing::internal::CaptureStdout();
    testing::StepClock(100);
    MSG msg;
    EXPECT_FALSE(PeekMessage(msg, 0, 0, 0, PM_REMOVE)) << "a heap line posts nothing";
    const std::string out = ::testing::internal::GetCapturedStdout();
    unsigned long long held = 0;
    unsigned long long movable = 0;
    // Both figures must parse. The first covers the whole heap and can only be bounded from below,
    // while the second counts movable blocks alone and must be exactly the 4096 bytes allocated
    // here.
    ASSERT_EQ(std::sscanf(out.c_str(), "script: heap %llu movable %llu", &held, &movable), 2) << out;
    EXPECT_GE(held, 4096u) << "the movable block is on the heap too";
    EXPECT_EQ(movable, 4096u);
    MovableFree(block);
    testing::ResetAll();
}

TEST(MessageScript, BoxLinesAnswerTheNextBoxesEvenBeforeAnyWindow) {
    testing::ResetAll();
    const char* path = "box_script.txt";
    {
        FILE* f = std::fopen(path, "w");
        ASSERT_NE(f, nullptr);
        std::fputs("BOX IDNO\n# then\nBOX 2\n900 WM_CLOSE 0 0\n", f);
        std::fclose(f);
    }
    // The variable has to be set before the first box opens, because that box is what causes the
    // script to be read.
    setenv("GP2_SCRIPT", path, 1);
    // No window and no pump yet: the box reads the script itself.
    EXPECT_EQ(MessageBox("Another copy is running. Start this one?", "GP2", MB_YESNO), IDNO);
    // The 2 in the script is the number of IDCANCEL, so names and numbers are both accepted.
    // Answers are used up in order.
    EXPECT_EQ(MessageBox("again", "GP2", MB_OKCANCEL), IDCANCEL);
    // No answers are left, so the box falls back to its default button.
    EXPECT_EQ(MessageBox("default", "GP2", MB_OKCANCEL), IDOK);
    unsetenv("GP2_SCRIPT");
    std::remove(path);
    testing::ResetAll();
}

} // namespace
} // namespace platform
