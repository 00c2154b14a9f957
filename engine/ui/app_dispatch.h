#pragma once

// The two functions every message of the main window passes through: WinProc, which the window
// system calls and which handles what must happen whether or not the program is in front, and
// MainDispatch, which the program also reaches directly for its own messages and which hands the
// rest to the current ModeHandler.
#include <cstdint>

#include "engine/ui/app_clock.h"
#include "platform/window.h"

// The main window's own messages.
inline constexpr std::uint32_t kMsgHandlerEnter = 10000; // lParam: the previous handler
inline constexpr std::uint32_t kMsgHandlerLeave = 10001; // lParam: the successor
inline constexpr std::uint32_t kMsgSuspend = 10002;
inline constexpr std::uint32_t kMsgResume = 10003;
inline constexpr std::uint32_t kMsgAppStart = 10004;
inline constexpr std::uint32_t kMsgAppStop = 10005;
inline constexpr std::uint32_t kMsgLoopPass = 10008; // wParam 1 when the pump step handled a message
// Arriving through the window system while inactive, these are answered 0 and reach no handler.
inline constexpr std::uint32_t kMsgFirstOwn = 10000;
inline constexpr std::uint32_t kMsgLastOwn = 10008;

// Menu command ids that the dispatcher keeps.
inline constexpr std::uint16_t kCommandRedirect = 0; // sent on as kCommandRedirected
inline constexpr std::uint16_t kCommandIgnored = 1;
inline constexpr std::uint16_t kMenuCommandClose = 4;
inline constexpr std::uint16_t kCommandIgnoredToo = 101;
inline constexpr std::uint16_t kCommandRedirected = 258;

platform::LRESULT WinProc(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                          platform::LPARAM lParam);
platform::LRESULT MainDispatch(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                               platform::LPARAM lParam);
platform::LRESULT DefaultModeHandler(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                     platform::LPARAM lParam);
platform::LRESULT ApplicationMenuProc(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                      platform::LPARAM lParam);
// The handler a program starts into while it has none of its own: everything goes to the default.
platform::LRESULT EmptyModeHandler(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                   platform::LPARAM lParam);

// Runs the UiManager's tick when there is one.
void TickUi();

// The handler MsgAppStart makes current; the program registers its own before start-up.
void SetProgramModeHandler(ModeHandler handler);
ModeHandler GetProgramModeHandler();

// 1 after the window was activated, 0 after it was deactivated.
int WindowIsActive();

// Test reset: inactive, focus not set, the empty handler registered.
void AppDispatchReset();
