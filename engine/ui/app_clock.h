#pragma once

// The four small mechanisms the shell runs everything through: a millisecond clock that stops while
// the program is in the background, four software window timers that the menu pump counts down and
// fires one at a time, the current ModeHandler with its stack of covered handlers, and the pump step
// of the menu loop.
#include <cstdint>

#include "engine/display/geometry.h"
#include "platform/window.h"

// A mode handler takes every message of the main window that the dispatcher does not keep.
using ModeHandler = platform::LRESULT (*)(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                          platform::LPARAM lParam);

inline constexpr int kWindowTimerSlots = 4;
inline constexpr int kModeHandlerStackDepth = 3;

// The pump's answer for WM_QUIT: the message is never dispatched.
inline constexpr std::uint32_t kPumpQuit = 18;

// ---- Pausable clock ----
void ClockStart();
// Answers 1 when the clock had been paused before.
int ClockPause(bool pause);
// Milliseconds of running time since ClockStart.
std::uint32_t ClockNow();
// The system time of the update ClockNow would make.
std::uint32_t ClockRealNow();
void ClockStop();

// ---- Window timers ----
// 0, or 1 when all four slots are taken.
int WindowTimerAdd(platform::HWND window, std::uint16_t id, std::uint16_t periodMs);
// 0, or 1 when no slot has that window and id.
int WindowTimerRemove(platform::HWND window, std::uint16_t id);
void WindowTimerRemoveAll(platform::HWND window);
// Counts every slot down by the time since the last count-down.
void WindowTimerTick();
// Sends WM_TIMER for at most one due slot, going round from the one after the slot fired last;
// answers its window, 0 when none was due.
platform::HWND WindowTimerFire();
// The remaining milliseconds of a window's timer; -1 when there is none.
int WindowTimerRemaining(platform::HWND window, std::uint16_t id);

// ---- Mode handlers ----
ModeHandler GetModeHandler();
// Leaves the current handler and every covered one, then enters handler; answers the previous one.
ModeHandler SetModeHandler(platform::HWND window, ModeHandler handler, platform::WPARAM param);
// Covers the current handler; refused (answers null, sends nothing) when the stack is full.
ModeHandler PushModeHandler(platform::HWND window, ModeHandler handler, platform::WPARAM param);
// Uncovers the handler below; refused (null) when nothing is covered. Answers the handler that left.
ModeHandler PopModeHandler(platform::HWND window, platform::WPARAM param);
// As SetModeHandler, leaving the covered handlers where they are.
ModeHandler ReplaceModeHandler(platform::HWND window, ModeHandler handler, platform::WPARAM param);
int ModeHandlerDepth();
// 1 while the current handler handles its MsgHandlerEnter.
int ModeHandlerEntering();

// ---- Messages ----
// Hands the message straight to MainDispatch and answers its result.
platform::LRESULT SendAppMessage(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                 platform::LPARAM lParam);
// One queued message, mouse messages first: 0 when none, kPumpQuit for WM_QUIT, else its number.
std::uint32_t PumpMessage();
// The mouse position a message stands for, relative to the window canvas when there is one.
Point16 MessageMousePos(platform::HWND window, std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam);

// Start-up and test reset: clock stopped, no timers, no handlers.
void AppClockReset();

// A mode handler packed into a message parameter, and back.
platform::LPARAM HandlerParam(ModeHandler handler);
ModeHandler HandlerFromParam(platform::LPARAM lParam);
