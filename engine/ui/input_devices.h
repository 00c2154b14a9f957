#pragma once

// The input device layer: the DirectInput interface and its devices (the system keyboard, the system
// mouse and up to 16 attached joysticks), acquired and released, each read into a caller's buffer; a
// device whose input was lost is acquired again. Only the polled input state calls it.
#include <array>
#include <cstdint>

#include "platform/input.h"

inline constexpr int kMaxJoysticks = 16;

// 1 when both the mouse and the keyboard were set up; joysticks never fail the start.
std::uint16_t InputDevicesStart();
void InputDevicesStop();
std::uint16_t InputDevicesReady();
std::uint16_t InputDevicesJoystickCount();
std::uint16_t InputDevicesJoystickValid(int n);
std::uint16_t InputDevicesJoystickHasHat(int n);
std::uint16_t InputDevicesKeyboardPresent();
std::uint16_t InputDevicesMousePresent();
std::uint16_t InputDevicesAcquireKeyboard(std::uint16_t on);
std::uint16_t InputDevicesAcquireMouse(std::uint16_t on);
std::uint16_t InputDevicesAcquireJoystick(int n, std::uint16_t on);
std::uint16_t InputDevicesKeyboardAcquired();
std::uint16_t InputDevicesMouseAcquired();
std::uint16_t InputDevicesJoystickAcquired(int n);
std::uint16_t InputDevicesReadKeyboard(std::array<std::uint8_t, platform::kKeyboardStateSize>& buffer);
std::uint16_t InputDevicesReadMouse(platform::DIMOUSESTATE& buffer);
std::uint16_t InputDevicesReadJoystick(int n, platform::DIJOYSTATE& buffer);
// A failing property releases the joystick and clears its slot; the count stays.
std::uint16_t InputDevicesSetJoystickRange(int n, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin,
                                           std::int32_t yMax);
std::uint16_t InputDevicesSetJoystickDeadZone(int n, std::uint16_t xPercent, std::uint16_t yPercent);
// Every failing call passes its status here; it shows and logs nothing.
void InputDevicesReportError(platform::HRESULT status);
