/*
 * Feeds keys, sticks and mouse motion into a simulated platform and reads them back through the
 * input queries. InputStart opens the devices, an InputUse call marks one as wanted, InputPollAll
 * reads the devices, and the queries answer from that last read, so a change shows only after the
 * next poll. The keyboard also needs an active window, which the fixture creates. Two tables check
 * the direction numbers alone, without devices, and further tests cover the cursor, the mouse
 * speed and joysticks supplied by SDL.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/ui/cursor.h"
#include "engine/ui/input_devices.h"
#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "platform/input.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace {

// The window needs a procedure to exist, but the tests want nothing from it beyond the default
// handling.
platform::LRESULT QuietProc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM w, platform::LPARAM l) {
    return platform::DefWindowProc(hwnd, message, w, l);
}

class InputStateTest : public ::testing::Test {
protected:
    // The platform, main window and cursor keep state between tests, so they are reset before the
    // window is made. Activating the window matters: without the focus the keyboard cannot be
    // acquired.
    void SetUp() override {
        platform::testing::ResetAll();
        MainWindowReset();
        CursorReset();
        platform::WNDCLASS cls;
        cls.lpfnWndProc = QuietProc;
        cls.lpszClassName = "InputStateTest";
        platform::RegisterClass(cls);
        window_ = platform::CreateWindowEx(0, "InputStateTest", "input", 0, 0, 0, 640, 480);
        SetMainWindow(window_);
        platform::SetActiveWindow(window_);
    }
    // Input stops first, while the window and the devices it uses still exist.
    void TearDown() override {
        InputStop();
        MainWindowReset();
        platform::testing::ResetAll();
    }

    // The joysticks are put in place before InputStart, which counts them. They are not switched
    // on here: a test that reads one calls InputUseJoystick itself. A failed ASSERT leaves only
    // this helper, and the test body carries on.
    void Start(const std::vector<platform::testing::TestJoystick>& joysticks = {}) {
        platform::testing::SetJoysticks(joysticks);
        ASSERT_EQ(InputStart(), 1);
        InputUseKeyboard(1);
        InputUseMouse(0);
    }
    // Posts the change only; InputKeyDown does not see it until the next InputPollAll.
    void Key(std::uint32_t vk, bool down) { platform::testing::PostKey(window_, vk, down); }

    platform::HWND window_ = 0;
};

// Directions run clockwise from 1 for up to 8 for up-left, with 0 for centred, and a negative y is
// up. The threshold is not symmetric: 333 already counts as right or down, while left and up begin
// at -334.
TEST(InputDirections, StickEdges) {
    struct Case {
        std::int16_t x, y;
        std::uint16_t direction;
    };
    const Case cases[] = {{0, 0, 0},     {333, 0, 3},    {-333, 0, 0}, {-334, 0, 7},    {332, 0, 0},
                          {0, -334, 1},  {0, -333, 0},   {0, 333, 5},  {-334, -334, 8}, {333, -334, 2},
                          {333, 333, 4}, {-334, 333, 6}, {1000, 0, 3}, {0, -1000, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(StickDirectionOf(c.x, c.y), c.direction) << c.x << "," << c.y;
    }
}

// The angle is in hundredths of a degree, and each direction covers 4500 around its centre. Up
// therefore reaches from 33750 through 0 to 2249, and 2250 is already up-right. 36000 and 0xFFFF
// lie outside the circle and read as centred.
TEST(InputDirections, PovEdges) {
    struct Case {
        std::uint16_t pov;
        std::uint16_t direction;
    };
    const Case cases[] = {{0, 1},     {2249, 1},  {2250, 2},  {9000, 3},  {13500, 4}, {18000, 5}, {22500, 6},
                          {27000, 7}, {33749, 8}, {33750, 1}, {35999, 1}, {36000, 0}, {0xFFFF, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(PovDirectionOf(c.pov), c.direction) << c.pov;
    }
}

TEST_F(InputStateTest, EveryQueryIsZeroBeforeStartAndAfterStop) {
    // The answers are added up, so a single query that still reports something shows in the sum.
    auto all = [] {
        Point16 p{7, 7};
        std::int16_t x = 5, y = 5;
        return InputKeyDown(27) + InputAltDown() + MenuKeyPressed() + InputMouseButton(0) + InputMousePosition(p) +
               InputJoystickButton(0, 0) + InputJoystickAxes(0, x, y) + StickDirection(0) + PovDirection(0) +
               InputJoystickPresent(0) + InputKeyboardWanted() + InputKeyboardActive() + InputReady() +
               InputAcquireKeyboard(1);
    };
    // A key is held and polled before InputStart, to show that nothing gets through without
    // devices.
    Key(platform::VK_ESCAPE, true);
    InputPollAll();
    EXPECT_EQ(all(), 0);
    platform::testing::TestJoystick j;
    j.x = 32767;
    Start({j});
    InputUseJoystick(0, 1);
    InputPollAll();
    EXPECT_EQ(InputKeyDown(27), 1);
    EXPECT_EQ(StickDirection(0), 3);
    InputStop();
    // No poll follows the stop, and the key and stick are still held, so InputStop itself must
    // have cleared the stored state.
    EXPECT_EQ(all(), 0);
}

TEST_F(InputStateTest, VirtualKeysByTheirDirectInputCode) {
    Start();
    struct Case {
        std::uint32_t pressed;
        std::uint32_t asked;
        std::uint16_t down;
    };
    // The general codes 16, 17 and 18 answer for the left or the right Shift, Control and Alt, but
    // the sided codes stay apart: 0xA3 held does not answer for 0xA2. 0x141 has the low byte 0x41,
    // which is 'A', so cutting the code down to a byte would wrongly answer 1.
    const Case cases[] = {
        {'A', 'A', 1},   {'Q', 'Q', 1},   {'0', '0', 1},   {'9', '9', 1},   {platform::VK_ESCAPE, 27, 1},
        {0x25, 0x25, 1}, {0x2E, 0x2E, 1}, {0x60, 0x60, 1}, {0x6F, 0x6F, 1}, {0x70, 0x70, 1},
        {0x7B, 0x7B, 1}, {0xBA, 0xBA, 1}, {0xDE, 0xDE, 1}, {0xA0, 16, 1},   {0xA1, 16, 1},
        {0xA2, 17, 1},   {0xA3, 17, 1},   {0xA3, 0xA2, 0}, {0xA5, 0xA5, 1}, {0xA4, 18, 1},
        {0xA5, 18, 1},   {'A', 'B', 0},   {0xA0, 17, 0},   {'A', 224, 0},   {'A', 255, 0},
        {'A', 0x141, 0},
    };
    for (const Case& c : cases) {
        Key(c.pressed, true);
        InputPollAll();
        EXPECT_EQ(InputKeyDown(c.asked), c.down) << c.pressed << " asked " << c.asked;
        // Released within the row, so that no key stays down for the next one.
        Key(c.pressed, false);
        InputPollAll();
        EXPECT_EQ(InputKeyDown(c.asked), 0) << c.pressed << " released";
    }
    EXPECT_EQ(VirtualKeyToDik(0x41), 30);
    EXPECT_EQ(VirtualKeyToDik(0x05), 5);
    // A code without a DirectInput counterpart maps to 0.
    EXPECT_EQ(VirtualKeyToDik(224), 0);
}

TEST_F(InputStateTest, MenuKeyCountsEscapeOncePerPressAndAltF4EveryPass) {
    Start();
    Key(platform::VK_ESCAPE, true);
    std::vector<std::uint16_t> answers;
    for (int pass = 0; pass < 3; ++pass) {
        InputPollAll();
        answers.push_back(MenuKeyPressed());
    }
    Key(platform::VK_ESCAPE, false);
    InputPollAll();
    answers.push_back(MenuKeyPressed());
    // The latch set while Escape is down swallows that press.
    Key(platform::VK_ESCAPE, true);
    InputSetEscapeLatch(1);
    InputPollAll();
    answers.push_back(MenuKeyPressed());
    Key(platform::VK_ESCAPE, false);
    Key(platform::VK_LMENU, true);
    Key(0x73, true); // F4
    for (int pass = 0; pass < 2; ++pass) {
        InputPollAll();
        answers.push_back(MenuKeyPressed());
    }
    // Escape held for three passes gives 1, 0, 0, and its release gives 0. The latched press gives
    // 0. Alt+F4 held for two passes gives 1, 1, since it is not limited to once per press.
    EXPECT_EQ(answers, (std::vector<std::uint16_t>{1, 0, 0, 0, 0, 1, 1}));
}

TEST_F(InputStateTest, FocusLossClearsTheKeysAndActivationAcquiresAgain) {
    Start();
    Key('W', true);
    InputPollAll();
    ASSERT_EQ(InputKeyDown('W'), 1);
    platform::SetActiveWindow(0);
    InputPollAll(); // input lost: the device is acquired again (refused without the focus)
    EXPECT_EQ(InputKeyDown('W'), 0);
    // Losing the focus does not end the active state, which keeps the keyboard due to be acquired
    // again. Only the explicit release below sets it to 0, and even then the keyboard stays
    // wanted.
    EXPECT_EQ(InputKeyboardActive(), 1);
    InputPollAll();
    EXPECT_EQ(InputKeyDown('W'), 0);
    // Deactivation releases, activation acquires every wanted device.
    InputAcquireAll(0);
    EXPECT_EQ(InputKeyboardActive(), 0);
    EXPECT_EQ(InputKeyboardWanted(), 1);
    // The window has to be active before the acquire, which is refused without the focus.
    platform::SetActiveWindow(window_);
    InputAcquireAll(1);
    InputPollAll();
    // The key was never released, so it reads as down again as soon as the device is back.
    EXPECT_EQ(InputKeyDown('W'), 1);
}

// Wanted is what was asked for and active is whether the device is held. Repeating a request must
// leave both alone, and switching off clears both.
TEST_F(InputStateTest, UseTwiceOrOffWhileOffChangesNothing) {
    Start();
    EXPECT_EQ(InputKeyboardWanted(), 1);
    InputUseKeyboard(1);
    EXPECT_EQ(InputKeyboardActive(), 1);
    EXPECT_EQ(InputMouseWanted(), 0);
    InputUseMouse(0);
    EXPECT_EQ(InputMouseWanted(), 0);
    EXPECT_EQ(InputAcquireMouse(1), 0); // not wanted
    InputUseKeyboard(0);
    EXPECT_EQ(InputKeyboardWanted(), 0);
    EXPECT_EQ(InputKeyboardActive(), 0);
}

TEST_F(InputStateTest, SixteenJoysticksOfSeventeenAndARefusedRangeEmptiesItsSlot) {
    std::vector<platform::testing::TestJoystick> list(17);
    // Devices 3 and 5 fail while being set up. Their slots stay empty, but the later sticks keep
    // their numbers.
    list[3].failRange = true;
    list[5].failDeadZone = true;
    list[16].name = "the seventeenth";
    list[1].hasHat = true;
    list[1].hat = 8; // left
    list[2].y = -32768;
    // The top bit of the 32-bit mask is button 31, the last one there is; button 32 must read 0.
    list[2].buttons = 1u << 31;
    Start(list);
    // The count covers the slots taken, the two failed ones included; the seventeenth device is
    // left out.
    EXPECT_EQ(InputDevicesJoystickCount(), 16);
    for (int n = 0; n < 16; ++n) {
        InputUseJoystick(n, 1);
    }
    InputPollAll();
    for (int n = 0; n < 16; ++n) {
        EXPECT_EQ(InputJoystickPresent(n), n == 3 || n == 5 ? 0 : 1) << n;
    }
    EXPECT_EQ(InputJoystickPresent(16), 0);
    EXPECT_EQ(InputJoystickWanted(3), 0);
    EXPECT_EQ(PovDirection(1), 7);
    EXPECT_EQ(PovDirection(0), 0); // no hat: centred
    EXPECT_EQ(StickDirection(2), 1);
    std::int16_t x = 9, y = 9;
    EXPECT_EQ(InputJoystickAxes(2, x, y), 1);
    EXPECT_EQ(x, 0);
    // The raw range is scaled to -1000 to 1000, so -32768 becomes -1000.
    EXPECT_EQ(y, -1000);
    EXPECT_EQ(InputJoystickButton(2, 31), 1);
    EXPECT_EQ(InputJoystickButton(2, 32), 0);
    EXPECT_EQ(InputJoystickButton(16, 0), 0);
    x = y = 9;
    EXPECT_EQ(InputJoystickAxes(3, x, y), 0);
    // A refused read leaves the caller's values as they were, so the answer must be checked before
    // x and y are used.
    EXPECT_EQ(x, 9);
    // A stick let go reads centred at the next pass.
    platform::testing::SetJoystickState(2, 0, 0, 0, 0);
    InputPollAll();
    EXPECT_EQ(StickDirection(2), 0);
}

TEST_F(InputStateTest, AJoystickPulledOutDuringPlayReadsCentredAndTheKeyboardGoesOn) {
    platform::testing::TestJoystick held;
    held.x = 32767;
    held.buttons = 1;
    Start({held});
    InputUseJoystick(0, 1);
    Key(platform::VK_LEFT, true);
    InputPollAll();
    ASSERT_EQ(StickDirection(0), 3);
    ASSERT_EQ(InputJoystickButton(0, 0), 1);
    // The stick disappears while it is pushed right with a button down, and no release is ever
    // sent for either.
    platform::testing::SetJoysticks({});
    // Several passes, because a read that keeps failing must not bring the old state back.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        InputPollAll();
        EXPECT_EQ(StickDirection(0), 0) << "nothing the stick held stays down";
        EXPECT_EQ(InputJoystickButton(0, 0), 0);
        EXPECT_EQ(InputKeyDown(platform::VK_LEFT), 1);
    }
    Key(platform::VK_LEFT, false);
    InputPollAll();
    EXPECT_EQ(InputKeyDown(platform::VK_LEFT), 0);
}

// Each failure is armed for one call. The first start fails at the interface and the second at the
// keyboard; after InputStop a third one succeeds, so a failed start does not block a later one.
TEST_F(InputStateTest, StartFailsWithoutKeyboardOrInterface) {
    platform::testing::FailNextInputCreate();
    EXPECT_EQ(InputStart(), 0);
    platform::testing::FailNextDevice(platform::InputDeviceKind::kKeyboard);
    EXPECT_EQ(InputStart(), 0);
    InputStop();
    EXPECT_EQ(InputStart(), 1);
}

// A poll stores the motion since the poll before it, and each query adds that motion to the
// caller's point. Moving to 10, 20 gives 10, 20 at the first query and 20, 40 at the second. The
// next poll finds no movement, so the point stays where it is.
TEST_F(InputStateTest, MousePositionAddsTheMotionOfEachRead) {
    Start();
    InputUseMouse(1);
    platform::SetCursorPos(10, 20);
    InputPollAll();
    Point16 p;
    ASSERT_EQ(InputMousePosition(p), 1);
    EXPECT_EQ(p, (Point16{10, 20}));
    ASSERT_EQ(InputMousePosition(p), 1);
    EXPECT_EQ(p, (Point16{20, 40})); // the same motion again
    InputPollAll();
    ASSERT_EQ(InputMousePosition(p), 1);
    EXPECT_EQ(p, (Point16{20, 40}));
}

// The platform counts shows and hides, so a second hide must not be passed on, or a single show
// would no longer bring the cursor back.
TEST_F(InputStateTest, CursorShowCounterMovesOneStepAtATime) {
    const int start = platform::CursorTestShowCount();
    CursorHide();
    CursorHide();
    EXPECT_EQ(platform::CursorTestShowCount(), start - 1);
    CursorShow();
    EXPECT_EQ(platform::CursorTestShowCount(), start);
    EXPECT_EQ(CursorVisible(), 1);

    const Cursor arrow = CursorLoad(112);
    ASSERT_NE(arrow, 0u);
    EXPECT_EQ(CursorLoad(114), 0u);
    CursorSet(arrow);
    // Setting the cursor that is already set must not reach the platform, so the call count stays
    // the same.
    const std::uint32_t calls = platform::CursorTestSetCalls();
    CursorSet(arrow);
    EXPECT_EQ(platform::CursorTestSetCalls(), calls);
    CursorSet(CursorLoad(113));
    platform::SetCursor(arrow); // someone else changed it
    // Restoring goes by the last cursor given to CursorSet, not by what the platform shows at the
    // moment.
    CursorRestore();
    EXPECT_EQ(platform::GetCursor(), CursorLoad(113));
    platform::SetCursorPos(33, 44);
    EXPECT_EQ(CursorGetPos(), (Point16{33, 44}));

    // The system speed is saved before it is changed, as the restore puts back what was saved
    // here.
    MouseSpeedSaveSystem();
    MouseSpeedSet(1, 2, 3);
    EXPECT_EQ(platform::GetMouseSpeed().acceleration, 3u);
    MouseSpeedRestoreSystem();
    EXPECT_EQ(platform::GetMouseSpeed().acceleration, platform::MouseSpeed{}.acceleration);
}

TEST_F(InputStateTest, SeventeenSdlVirtualJoysticksKeepSixteen) {
    // Chosen before Start, so that the sticks come from SDL and not from the simulated list.
    platform::testing::UseSdlJoysticks(true);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    std::vector<int> attached;
    for (int i = 0; i < 17; ++i) {
        // Each stick has two axes and two buttons, and only the fifth, index 4, has a hat.
        attached.push_back(SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, i == 4 ? 1 : 0));
        ASSERT_GE(attached.back(), 0) << SDL_GetError();
    }
    // The test opens the stick itself because SDL sets virtual axes and hats through an open
    // joystick.
    SDL_Joystick* fifth = SDL_JoystickOpen(attached[4]);
    ASSERT_NE(fifth, nullptr);
    SDL_JoystickSetVirtualAxis(fifth, 0, -32768);
    SDL_JoystickSetVirtualAxis(fifth, 1, 32767);
    SDL_JoystickSetVirtualHat(fifth, 0, SDL_HAT_DOWN);
    Start();
    EXPECT_EQ(InputDevicesJoystickCount(), 16);
    InputUseJoystick(4, 1);
    InputPollAll();
    EXPECT_EQ(InputJoystickPresent(15), 1);
    EXPECT_EQ(StickDirection(4), 6); // down-left
    EXPECT_EQ(PovDirection(4), 5);
    // Input lets go of its devices before the sticks are closed and detached.
    InputStop();
    SDL_JoystickClose(fifth);
    // Detached from the last to the first: SDL numbers devices by position, so removing an early
    // one would shift the numbers still to be used.
    for (auto it = attached.rbegin(); it != attached.rend(); ++it) {
        SDL_JoystickDetachVirtual(*it);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace
