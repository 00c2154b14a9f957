#pragma once

// The polled input state: the latest snapshot of every device, filled once per frame pass by
// InputPollAll, the per-device wanted and acquired flags, and the queries the rest of the program asks
// (keys by Windows virtual-key code, the quit and menu keys, mouse buttons and position, joystick
// buttons, axes, stick and hat directions). Every query answers 0 before InputStart and after InputStop.
#include <cstdint>

#include "engine/display/geometry.h"

std::uint16_t InputStart();
void InputStop();
std::uint16_t InputReady();

// Nothing happens when on equals the wanted flag or the layer is not ready.
void InputUseKeyboard(std::uint16_t on);
void InputUseMouse(std::uint16_t on);
void InputUseJoystick(int n, std::uint16_t on);
// 0 when not ready or not wanted.
std::uint16_t InputAcquireKeyboard(std::uint16_t on);
std::uint16_t InputAcquireMouse(std::uint16_t on);
std::uint16_t InputAcquireJoystick(int n, std::uint16_t on);
void InputAcquireAll(std::uint16_t on);
std::uint16_t InputKeyboardWanted();
std::uint16_t InputMouseWanted();
std::uint16_t InputJoystickWanted(int n);
std::uint16_t InputKeyboardActive();
std::uint16_t InputJoystickActive(int n);

void InputPollAll();
// A read that fails clears the device's snapshot, so nothing held when the focus went stays down.
void InputReadKeyboard();
void InputReadMouse();
void InputReadJoystick(int n);

// Virtual keys 16 and 17 answer from both keys of the pair; 224 and above answer 0.
std::uint16_t InputKeyDown(std::uint32_t virtualKey);
std::uint16_t InputAltDown();
std::uint16_t InputControlDown();
std::uint16_t InputAltTabDown();
// Escape newly pressed (once per press), or Alt+F4 (every pass it is held).
std::uint16_t MenuKeyPressed();
void InputSetEscapeLatch(std::uint16_t value);
void InputFlushKeys();
// The DirectInput key code a virtual key (0-223) is tested by.
std::uint16_t VirtualKeyToDik(std::uint32_t virtualKey);

std::uint16_t InputMouseButton(int button);
// Adds the last motion to the position (16-bit wrap-around) and gives it.
std::uint16_t InputMousePosition(Point16& out);

std::uint16_t InputJoystickButton(int n, int button);
std::uint16_t InputJoystickAxes(int n, std::int16_t& x, std::int16_t& y);
// 0 centre, 1 up, 2 up-right, 3 right, ... 8 up-left.
std::uint16_t StickDirection(int n);
std::uint16_t PovDirection(int n);
std::uint16_t InputJoystickPresent(int n);
void InputSetupJoysticks();
std::uint16_t InputSetJoystickRange(int n, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax);
std::uint16_t InputSetJoystickDeadZone(int n, std::uint16_t xPercent, std::uint16_t yPercent);

// The pure direction rules, for the queries above and their tests.
std::uint16_t StickDirectionOf(std::int16_t x, std::int16_t y);
std::uint16_t PovDirectionOf(std::uint16_t pov);
