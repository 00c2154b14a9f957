// The input stand-in: keys from SDL's key state (under the dummy video driver) and from the queue's key
// state, joysticks from SDL's virtual joysticks and from a test's list, and the focus rules of a
// foreground device.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/backend.h"
#include "platform/input.h"
#include "platform/message_script.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace platform {
namespace {

LRESULT QuietProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ResetAll(); }
    void TearDown() override {
        testing::ResetAll();
        ForceHeadless(true);
    }

    HWND Window() {
        WNDCLASS cls;
        cls.lpfnWndProc = QuietProc;
        cls.lpszClassName = "InputTest";
        RegisterClass(cls);
        HWND hwnd = CreateWindowEx(0, "InputTest", "input", WS_POPUP, 0, 0, 640, 480);
        SetActiveWindow(hwnd);
        return hwnd;
    }

    InputDevice Device(InputDeviceKind kind, HWND hwnd, int joystick = 0) {
        InputDevice d = InputCreateDevice(kind, joystick);
        EXPECT_NE(d, 0u);
        EXPECT_EQ(InputSetCooperativeLevel(d, hwnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        EXPECT_EQ(InputAcquire(d), DI_OK);
        return d;
    }

    // The real backend under SDL's dummy video driver, and a keyboard on a window of it.
    InputDevice DummyDriverKeyboard() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ForceHeadless(false);
        HWND hwnd = Window();
        if (hwnd == 0 || DirectInputCreate() != DI_OK) {
            return 0;
        }
        return Device(InputDeviceKind::kKeyboard, hwnd);
    }
};

TEST_F(InputTest, SdlKeyStateUnderTheDummyDriver) {
    const InputDevice keyboard = DummyDriverKeyboard();
    ASSERT_NE(keyboard, 0u);
    int count = 0;
    // SDL keeps its key state in this array; the dummy driver never writes it, so the test does.
    auto* keys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    ASSERT_GT(count, SDL_SCANCODE_RCTRL);
    keys[SDL_SCANCODE_A] = 1;
    keys[SDL_SCANCODE_RCTRL] = 1;
    std::array<std::uint8_t, kKeyboardStateSize> snapshot{};
    ASSERT_EQ(InputGetKeyboardState(keyboard, snapshot), DI_OK);
    keys[SDL_SCANCODE_A] = 0;
    keys[SDL_SCANCODE_RCTRL] = 0;
    EXPECT_EQ(snapshot[30], 0x80);  // A
    EXPECT_EQ(snapshot[157], 0x80); // right Control, an extended key
    EXPECT_EQ(std::count(snapshot.begin(), snapshot.end(), 0x80), 2);
    DirectInputRelease();
}

// A run on a real display driven by a message script: its keys never reach SDL's key state, so the
// keyboard must read them from the queue's key state as well, until their release.
TEST_F(InputTest, ScriptedKeysReachTheKeyboardUnderARealDriver) {
    const InputDevice keyboard = DummyDriverKeyboard();
    ASSERT_NE(keyboard, 0u);
    testing::SetSteppedClock(0);
    LoadMessageScript(ParseMessageScript("10 WM_KEYDOWN 105 0\n20 WM_KEYUP 105 0\n"));
    int count = 0;
    auto* sdlKeys = const_cast<Uint8*>(SDL_GetKeyboardState(&count));
    ASSERT_GT(count, SDL_SCANCODE_A);
    sdlKeys[SDL_SCANCODE_A] = 1; // a desktop key held beside the scripted one
    struct Stop {
        std::uint32_t at;
        std::uint8_t pad9;
    };
    for (const Stop& stop : {Stop{0, 0}, Stop{10, 0x80}, Stop{20, 0}}) {
        testing::StepClock(stop.at - TimeMs());
        testing::Pump();
        std::array<std::uint8_t, kKeyboardStateSize> snapshot{};
        ASSERT_EQ(InputGetKeyboardState(keyboard, snapshot), DI_OK);
        EXPECT_EQ(snapshot[73], stop.pad9) << stop.at; // Pad 9
        EXPECT_EQ(snapshot[30], 0x80) << stop.at;      // A
    }
    sdlKeys[SDL_SCANCODE_A] = 0;
    DirectInputRelease();
}

TEST_F(InputTest, QueueKeysAndTheFocusRules) {
    HWND hwnd = Window();
    ASSERT_EQ(DirectInputCreate(), DI_OK);
    InputDevice keyboard = Device(InputDeviceKind::kKeyboard, hwnd);
    testing::PostKey(hwnd, VK_ESCAPE, true);
    testing::PostKey(hwnd, VK_RSHIFT, true);
    std::array<std::uint8_t, kKeyboardStateSize> snapshot{};
    ASSERT_EQ(InputGetKeyboardState(keyboard, snapshot), DI_OK);
    EXPECT_EQ(snapshot[1], 0x80);
    EXPECT_EQ(snapshot[54], 0x80);
    EXPECT_EQ(snapshot[42], 0); // the left Shift stays up
    // Focus gone: lost once, then not acquired; acquiring again waits for the focus.
    SetActiveWindow(0);
    EXPECT_EQ(InputGetKeyboardState(keyboard, snapshot), DIERR_INPUTLOST);
    EXPECT_EQ(InputGetKeyboardState(keyboard, snapshot), DIERR_NOTACQUIRED);
    EXPECT_EQ(InputAcquire(keyboard), DIERR_OTHERAPPHASPRIO);
    SetActiveWindow(hwnd);
    EXPECT_EQ(InputAcquire(keyboard), DI_OK);
    EXPECT_EQ(InputGetKeyboardState(keyboard, snapshot), DI_OK);
    DirectInputRelease();
}

TEST_F(InputTest, SdlVirtualJoystickStickAndHat) {
    testing::UseSdlJoysticks(true);
    HWND hwnd = Window();
    ASSERT_EQ(DirectInputCreate(), DI_OK);
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* own = SDL_JoystickOpen(index);
    ASSERT_NE(own, nullptr);
    ASSERT_GE(InputJoystickCount(), index + 1);
    InputDevice stick = Device(InputDeviceKind::kJoystick, hwnd, index);
    EXPECT_TRUE(InputDeviceHasHat(stick));
    ASSERT_EQ(InputSetAxisRange(stick, DIJOFS_X, -1000, 1000), DI_OK);
    ASSERT_EQ(InputSetAxisRange(stick, DIJOFS_Y, -1000, 1000), DI_OK);
    ASSERT_EQ(InputSetAxisDeadZone(stick, DIJOFS_X, 1000), DI_OK);
    SDL_JoystickSetVirtualAxis(own, 0, 32767);
    SDL_JoystickSetVirtualAxis(own, 1, 1000); // inside the X axis's dead zone it would be 0; Y has none
    SDL_JoystickSetVirtualHat(own, 0, SDL_HAT_LEFTUP);
    SDL_JoystickSetVirtualButton(own, 2, 1);
    DIJOYSTATE state;
    ASSERT_EQ(InputGetJoystickState(stick, state), DI_OK);
    EXPECT_EQ(state.lX, 1000);
    EXPECT_NEAR(state.lY, 31, 1);
    EXPECT_EQ(state.rgdwPOV[0], 31500u);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    EXPECT_EQ(state.rgbButtons[1], 0);
    // Pulled out while in use: lost, not read from a closed device, and not taken back.
    SDL_JoystickClose(own);
    SDL_JoystickDetachVirtual(index);
    EXPECT_EQ(InputGetJoystickState(stick, state), DIERR_INPUTLOST);
    EXPECT_EQ(InputGetJoystickState(stick, state), DIERR_NOTACQUIRED);
    InputReleaseDevice(stick);
    DirectInputRelease();
}

TEST_F(InputTest, TestJoysticksScaleWithRangeAndDeadZone) {
    testing::TestJoystick j;
    j.x = -32768;
    j.y = 2000; // 6 % of the half range: inside a 10 % dead zone
    j.hasHat = true;
    j.hat = 2;
    testing::SetJoysticks({j});
    HWND hwnd = Window();
    ASSERT_EQ(DirectInputCreate(), DI_OK);
    ASSERT_EQ(InputJoystickCount(), 1);
    InputDevice stick = Device(InputDeviceKind::kJoystick, hwnd);
    InputSetAxisRange(stick, DIJOFS_X, -1000, 1000);
    InputSetAxisRange(stick, DIJOFS_Y, -1000, 1000);
    InputSetAxisDeadZone(stick, DIJOFS_Y, 1000);
    DIJOYSTATE state;
    ASSERT_EQ(InputGetJoystickState(stick, state), DI_OK);
    EXPECT_EQ(state.lX, -1000);
    EXPECT_EQ(state.lY, 0);
    EXPECT_EQ(state.rgdwPOV[0], 9000u);

    // The joystick pulled out: its reads say so, and its settings are refused, never read past the list.
    testing::SetJoysticks({});
    EXPECT_EQ(InputGetJoystickState(stick, state), DIERR_INPUTLOST);
    EXPECT_EQ(InputAcquire(stick), DI_OK);
    EXPECT_EQ(InputGetJoystickState(stick, state), DIERR_INPUTLOST);
    EXPECT_NE(InputSetAxisRange(stick, DIJOFS_X, -10, 10), DI_OK);
    EXPECT_NE(InputSetAxisDeadZone(stick, DIJOFS_X, 10), DI_OK);
    DirectInputRelease();
}

} // namespace
} // namespace platform
