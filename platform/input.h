#pragma once

// DirectInput as the input layer uses it: one interface, the system keyboard (a 256-byte snapshot by
// DirectInput key code), the system mouse (relative motion and four buttons) and the attached joysticks
// (absolute axes with a range and a dead zone, four hats, 32 buttons). Devices are polled. A device is
// acquired only while the window it was set up with is the active one; after that window loses the
// focus, its next read answers DIERR_INPUTLOST once, and later reads DIERR_NOTACQUIRED until it is
// acquired again.
//
// The keyboard follows SDL's key state when a real window system is open, else the keys the message
// queue has seen (so scripted keys arrive). Joysticks are SDL's (none when its joystick subsystem
// cannot start), or in tests a list the test sets.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/window.h"

namespace platform {

inline constexpr HRESULT DI_OK = 0;
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT DIERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);

inline constexpr std::uint32_t DISCL_EXCLUSIVE = 1;
inline constexpr std::uint32_t DISCL_NONEXCLUSIVE = 2;
inline constexpr std::uint32_t DISCL_FOREGROUND = 4;

// Axis offsets in DIJOYSTATE for the range and dead-zone properties.
inline constexpr std::uint32_t DIJOFS_X = 0;
inline constexpr std::uint32_t DIJOFS_Y = 4;

inline constexpr std::size_t kKeyboardStateSize = 256;
inline constexpr int kMaxJoystickButtons = 32;

struct DIMOUSESTATE {
    std::int32_t lX = 0;
    std::int32_t lY = 0;
    std::int32_t lZ = 0;
    std::array<std::uint8_t, 4> rgbButtons{};
};

struct DIJOYSTATE {
    std::int32_t lX = 0;
    std::int32_t lY = 0;
    std::int32_t lZ = 0;
    std::int32_t lRx = 0;
    std::int32_t lRy = 0;
    std::int32_t lRz = 0;
    std::array<std::int32_t, 2> rglSlider{};
    std::array<std::uint32_t, 4> rgdwPOV{}; // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    std::array<std::uint8_t, kMaxJoystickButtons> rgbButtons{};
};

enum class InputDeviceKind : std::uint8_t { kKeyboard, kMouse, kJoystick };
using InputDevice = std::uint32_t; // 0 is none

HRESULT DirectInputCreate();
void DirectInputRelease();
// Attached joysticks, in enumeration order.
int InputJoystickCount();
// A device of the kind (a joystick by its enumeration index); 0 when it cannot be made.
InputDevice InputCreateDevice(InputDeviceKind kind, int joystick = 0);
void InputReleaseDevice(InputDevice device);
HRESULT InputSetCooperativeLevel(InputDevice device, HWND window, std::uint32_t flags);
bool InputDeviceHasHat(InputDevice device);
std::string InputDeviceName(InputDevice device);
HRESULT InputAcquire(InputDevice device);
HRESULT InputUnacquire(InputDevice device);
// Reads the device's state into the buffer (256 bytes, a DIMOUSESTATE or a DIJOYSTATE); a joystick is
// polled first.
HRESULT InputGetKeyboardState(InputDevice device, std::array<std::uint8_t, kKeyboardStateSize>& out);
HRESULT InputGetMouseState(InputDevice device, DIMOUSESTATE& out);
HRESULT InputGetJoystickState(InputDevice device, DIJOYSTATE& out);
HRESULT InputSetAxisRange(InputDevice device, std::uint32_t axisOffset, std::int32_t minimum, std::int32_t maximum);
// Hundredths of a per cent of the range around the centre.
HRESULT InputSetAxisDeadZone(InputDevice device, std::uint32_t axisOffset, std::uint32_t value);

// The key snapshot from SDL's key state (indexed by scancode, which is the HID usage id).
void KeyboardSnapshotFromScancodes(const std::uint8_t* scancodes, int count,
                                   std::array<std::uint8_t, kKeyboardStateSize>& out);
// The key snapshot from the queue's key state (per virtual key, 0x80 down).
void KeyboardSnapshotFromVirtualKeys(const std::array<std::uint8_t, 256>& keys,
                                     std::array<std::uint8_t, kKeyboardStateSize>& out);

namespace testing {

// A joystick a test attaches: raw axes as SDL gives them (-32768 .. 32767), the first hat as SDL's hat
// bits (0 centred, 1 up, 2 right, 4 down, 8 left), and buttons; fail* makes that property refused.
struct TestJoystick {
    std::string name = "test joystick";
    bool hasHat = false;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t hat = 0;
    std::uint32_t buttons = 0;
    bool failRange = false;
    bool failDeadZone = false;
    bool failCreate = false;
};
// Replaces the attached joysticks (the headless list); takes effect at the next DirectInputCreate, except
// that a joystick in use that the new list no longer holds reads as pulled out (DIERR_INPUTLOST) at once.
void SetJoysticks(const std::vector<TestJoystick>& joysticks);
// Changes an attached joystick's state at once.
void SetJoystickState(int index, std::int16_t x, std::int16_t y, std::uint8_t hat, std::uint32_t buttons);
// Joysticks come from SDL (its virtual joysticks in tests) instead of the list.
void UseSdlJoysticks(bool on);
// The next DirectInputCreate, or the next device of the kind, fails.
void FailNextInputCreate();
void FailNextDevice(InputDeviceKind kind);
void InputTestReset();

} // namespace testing

} // namespace platform
