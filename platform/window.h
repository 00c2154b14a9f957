#pragma once

// Window, message queue and message boxes as the program expects them, with Windows' numbering.
// One thread: every call here is made from the main loop. Real windows are SDL windows; headless
// windows are records only. Either way the queue, the window procedures and the message numbers
// behave the same, so the program above cannot tell the backends apart.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Message parameters are pointer-sized, as the program packs pointers into them.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A window is a small id; 0 is no window. Ids are never reused within a run, so a stale handle
// after DestroyWindow is simply unknown and every call on it fails harmlessly.
using HWND = std::uint32_t;

using WNDPROC = LRESULT (*)(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct MSG {
    HWND hwnd = 0;
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::uint32_t time = 0; // TimeMs() when the message was queued
    POINT pt;               // cursor position (window coordinates of the active window) when queued
};

// Window messages.
inline constexpr std::uint32_t WM_NULL = 0x0000;
inline constexpr std::uint32_t WM_CREATE = 0x0001;
inline constexpr std::uint32_t WM_DESTROY = 0x0002;
inline constexpr std::uint32_t WM_MOVE = 0x0003;
inline constexpr std::uint32_t WM_SIZE = 0x0005;
inline constexpr std::uint32_t WM_ACTIVATE = 0x0006;
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr std::uint32_t WM_ENABLE = 0x000A;
inline constexpr std::uint32_t WM_SETTEXT = 0x000C;
inline constexpr std::uint32_t WM_GETTEXT = 0x000D;
inline constexpr std::uint32_t WM_PAINT = 0x000F;
inline constexpr std::uint32_t WM_CLOSE = 0x0010;
inline constexpr std::uint32_t WM_QUERYENDSESSION = 0x0011;
inline constexpr std::uint32_t WM_QUIT = 0x0012;
inline constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;
inline constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr std::uint32_t WM_SETCURSOR = 0x0020;
inline constexpr std::uint32_t WM_MOUSEACTIVATE = 0x0021;
inline constexpr std::uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr std::uint32_t WM_HELP = 0x0053;
inline constexpr std::uint32_t WM_NCDESTROY = 0x0082;
inline constexpr std::uint32_t WM_KEYFIRST = 0x0100;
inline constexpr std::uint32_t WM_KEYDOWN = 0x0100;
inline constexpr std::uint32_t WM_KEYUP = 0x0101;
inline constexpr std::uint32_t WM_CHAR = 0x0102;
inline constexpr std::uint32_t WM_DEADCHAR = 0x0103;
inline constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr std::uint32_t WM_SYSCHAR = 0x0106;
inline constexpr std::uint32_t WM_KEYLAST = 0x0108;
inline constexpr std::uint32_t WM_INITDIALOG = 0x0110;
inline constexpr std::uint32_t WM_COMMAND = 0x0111;
inline constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr std::uint32_t WM_TIMER = 0x0113;
inline constexpr std::uint32_t WM_MOUSEFIRST = 0x0200;
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
inline constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr std::uint32_t WM_MOUSELAST = 0x0209; // the last button message; the wheel lies beyond
inline constexpr std::uint32_t WM_QUERYNEWPALETTE = 0x030F;
inline constexpr std::uint32_t WM_PALETTEISCHANGING = 0x0310;
inline constexpr std::uint32_t WM_PALETTECHANGED = 0x0311;
inline constexpr std::uint32_t WM_USER = 0x0400;

// WM_ACTIVATE: low word of wParam.
inline constexpr std::uint32_t WA_INACTIVE = 0;
inline constexpr std::uint32_t WA_ACTIVE = 1;
inline constexpr std::uint32_t WA_CLICKACTIVE = 2;

// WM_SIZE: wParam.
inline constexpr std::uint32_t SIZE_RESTORED = 0;
inline constexpr std::uint32_t SIZE_MINIMIZED = 1;
inline constexpr std::uint32_t SIZE_MAXIMIZED = 2;

// WM_SYSCOMMAND: wParam (low four bits are the system's own).
inline constexpr std::uint32_t SC_MINIMIZE = 0xF020;
inline constexpr std::uint32_t SC_CLOSE = 0xF060;
inline constexpr std::uint32_t SC_RESTORE = 0xF120;

// Mouse-message wParam flags.
inline constexpr std::uint32_t MK_LBUTTON = 0x0001;
inline constexpr std::uint32_t MK_RBUTTON = 0x0002;
inline constexpr std::uint32_t MK_SHIFT = 0x0004;
inline constexpr std::uint32_t MK_CONTROL = 0x0008;
inline constexpr std::uint32_t MK_MBUTTON = 0x0010;

// Key-message lParam bits (bits 0-15 repeat count, 16-23 scan code).
inline constexpr std::uint32_t KF_EXTENDED_BIT = 1u << 24;
inline constexpr std::uint32_t KF_ALTDOWN_BIT = 1u << 29;
inline constexpr std::uint32_t KF_PREVIOUS_BIT = 1u << 30; // the key was down before this message
inline constexpr std::uint32_t KF_UP_BIT = 1u << 31;       // transition: 1 for a release

// Virtual-key codes (US keyboard).
inline constexpr std::uint32_t VK_LBUTTON = 0x01;
inline constexpr std::uint32_t VK_RBUTTON = 0x02;
inline constexpr std::uint32_t VK_CANCEL = 0x03;
inline constexpr std::uint32_t VK_MBUTTON = 0x04;
inline constexpr std::uint32_t VK_BACK = 0x08;
inline constexpr std::uint32_t VK_TAB = 0x09;
inline constexpr std::uint32_t VK_CLEAR = 0x0C;
inline constexpr std::uint32_t VK_RETURN = 0x0D;
inline constexpr std::uint32_t VK_SHIFT = 0x10;
inline constexpr std::uint32_t VK_CONTROL = 0x11;
inline constexpr std::uint32_t VK_MENU = 0x12;
inline constexpr std::uint32_t VK_PAUSE = 0x13;
inline constexpr std::uint32_t VK_CAPITAL = 0x14;
inline constexpr std::uint32_t VK_ESCAPE = 0x1B;
inline constexpr std::uint32_t VK_SPACE = 0x20;
inline constexpr std::uint32_t VK_PRIOR = 0x21;
inline constexpr std::uint32_t VK_NEXT = 0x22;
inline constexpr std::uint32_t VK_END = 0x23;
inline constexpr std::uint32_t VK_HOME = 0x24;
inline constexpr std::uint32_t VK_LEFT = 0x25;
inline constexpr std::uint32_t VK_UP = 0x26;
inline constexpr std::uint32_t VK_RIGHT = 0x27;
inline constexpr std::uint32_t VK_DOWN = 0x28;
inline constexpr std::uint32_t VK_SELECT = 0x29;
inline constexpr std::uint32_t VK_PRINT = 0x2A;
inline constexpr std::uint32_t VK_EXECUTE = 0x2B;
inline constexpr std::uint32_t VK_SNAPSHOT = 0x2C;
inline constexpr std::uint32_t VK_INSERT = 0x2D;
inline constexpr std::uint32_t VK_DELETE = 0x2E;
inline constexpr std::uint32_t VK_HELP = 0x2F;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A, as their characters.
inline constexpr std::uint32_t VK_LWIN = 0x5B;
inline constexpr std::uint32_t VK_RWIN = 0x5C;
inline constexpr std::uint32_t VK_APPS = 0x5D;
inline constexpr std::uint32_t VK_NUMPAD0 = 0x60;
inline constexpr std::uint32_t VK_NUMPAD1 = 0x61;
inline constexpr std::uint32_t VK_NUMPAD2 = 0x62;
inline constexpr std::uint32_t VK_NUMPAD3 = 0x63;
inline constexpr std::uint32_t VK_NUMPAD4 = 0x64;
inline constexpr std::uint32_t VK_NUMPAD5 = 0x65;
inline constexpr std::uint32_t VK_NUMPAD6 = 0x66;
inline constexpr std::uint32_t VK_NUMPAD7 = 0x67;
inline constexpr std::uint32_t VK_NUMPAD8 = 0x68;
inline constexpr std::uint32_t VK_NUMPAD9 = 0x69;
inline constexpr std::uint32_t VK_MULTIPLY = 0x6A;
inline constexpr std::uint32_t VK_ADD = 0x6B;
inline constexpr std::uint32_t VK_SEPARATOR = 0x6C;
inline constexpr std::uint32_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint32_t VK_DECIMAL = 0x6E;
inline constexpr std::uint32_t VK_DIVIDE = 0x6F;
inline constexpr std::uint32_t VK_F1 = 0x70;
inline constexpr std::uint32_t VK_F2 = 0x71;
inline constexpr std::uint32_t VK_F3 = 0x72;
inline constexpr std::uint32_t VK_F4 = 0x73;
inline constexpr std::uint32_t VK_F5 = 0x74;
inline constexpr std::uint32_t VK_F6 = 0x75;
inline constexpr std::uint32_t VK_F7 = 0x76;
inline constexpr std::uint32_t VK_F8 = 0x77;
inline constexpr std::uint32_t VK_F9 = 0x78;
inline constexpr std::uint32_t VK_F10 = 0x79;
inline constexpr std::uint32_t VK_F11 = 0x7A;
inline constexpr std::uint32_t VK_F12 = 0x7B;
inline constexpr std::uint32_t VK_NUMLOCK = 0x90;
inline constexpr std::uint32_t VK_SCROLL = 0x91;
inline constexpr std::uint32_t VK_LSHIFT = 0xA0;
inline constexpr std::uint32_t VK_RSHIFT = 0xA1;
inline constexpr std::uint32_t VK_LCONTROL = 0xA2;
inline constexpr std::uint32_t VK_RCONTROL = 0xA3;
inline constexpr std::uint32_t VK_LMENU = 0xA4;
inline constexpr std::uint32_t VK_RMENU = 0xA5;
inline constexpr std::uint32_t VK_OEM_1 = 0xBA;      // ;:
inline constexpr std::uint32_t VK_OEM_PLUS = 0xBB;   // =+
inline constexpr std::uint32_t VK_OEM_COMMA = 0xBC;  // ,<
inline constexpr std::uint32_t VK_OEM_MINUS = 0xBD;  // -_
inline constexpr std::uint32_t VK_OEM_PERIOD = 0xBE; // .>
inline constexpr std::uint32_t VK_OEM_2 = 0xBF;      // /?
inline constexpr std::uint32_t VK_OEM_3 = 0xC0;      // `~
inline constexpr std::uint32_t VK_OEM_4 = 0xDB;      // [{
inline constexpr std::uint32_t VK_OEM_5 = 0xDC;      // \|
inline constexpr std::uint32_t VK_OEM_6 = 0xDD;      // ]}
inline constexpr std::uint32_t VK_OEM_7 = 0xDE;      // '"
inline constexpr std::uint32_t VK_OEM_102 = 0xE2;    // the extra key of 102-key boards

// Window styles (kept for the caller's bookkeeping; a real window is borderless when WS_POPUP is set).
inline constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;

// Class styles.
inline constexpr std::uint32_t CS_VREDRAW = 0x0001;
inline constexpr std::uint32_t CS_HREDRAW = 0x0002;
inline constexpr std::uint32_t CS_DBLCLKS = 0x0008;
inline constexpr std::uint32_t CS_OWNDC = 0x0020;

// CreateWindowEx position and size "let the system choose".
inline constexpr std::int32_t CW_USEDEFAULT = static_cast<std::int32_t>(0x80000000u);

// ShowWindow commands.
inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMINIMIZED = 2;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_MINIMIZE = 6;
inline constexpr int SW_RESTORE = 9;

// PeekMessage flags.
inline constexpr std::uint32_t PM_NOREMOVE = 0x0000;
inline constexpr std::uint32_t PM_REMOVE = 0x0001;

// Packs and unpacks the word pairs of message parameters.
constexpr std::uint16_t LOWORD(std::uintptr_t v) {
    return static_cast<std::uint16_t>(v & 0xFFFF);
}
constexpr std::uint16_t HIWORD(std::uintptr_t v) {
    return static_cast<std::uint16_t>((v >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(std::uint32_t low, std::uint32_t high) {
    return static_cast<LPARAM>(static_cast<std::int32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
// Signed coordinates of mouse messages.
constexpr std::int16_t GET_X_LPARAM(LPARAM l) {
    return static_cast<std::int16_t>(l & 0xFFFF);
}
constexpr std::int16_t GET_Y_LPARAM(LPARAM l) {
    return static_cast<std::int16_t>((l >> 16) & 0xFFFF);
}

// ---- Classes and windows ----

struct WNDCLASS {
    std::uint32_t style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbWndExtra = 0; // extra window bytes, readable with Get/SetWindowLong (index 0, 4, ...)
    std::string lpszClassName;
};

// False when the class name is empty, the procedure missing or the class already registered.
bool RegisterClass(const WNDCLASS& windowClass);
bool UnregisterClass(const std::string& className);

// Creates a hidden window (unless WS_VISIBLE) and sends it WM_CREATE; a procedure answering -1 to
// WM_CREATE refuses it. CW_USEDEFAULT in x or width gives 0,0 and 640x480. Answers 0 on failure.
HWND CreateWindowEx(std::uint32_t exStyle, const std::string& className, const std::string& windowName,
                    std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

// Sends WM_DESTROY, drops the window's queued messages and forgets the handle.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);

// Showing a hidden window activates it (WM_ACTIVATEAPP 1, WM_ACTIVATE WA_ACTIVE, WM_SETFOCUS, sent)
// and invalidates it. SW_MINIMIZE / SW_SHOWMINIMIZED make it iconic (WM_SIZE SIZE_MINIMIZED).
// Answers whether the window was visible before, as Windows does.
bool ShowWindow(HWND hwnd, int command);
bool IsWindowVisible(HWND hwnd);
bool IsIconic(HWND hwnd);
bool OpenIcon(HWND hwnd); // restores an iconic window
bool BringWindowToTop(HWND hwnd);
bool MoveWindow(HWND hwnd, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint);

bool GetWindowRect(HWND hwnd, RECT& rect); // screen coordinates
bool GetClientRect(HWND hwnd, RECT& rect); // 0,0,width,height

bool SetWindowText(HWND hwnd, const std::string& text);
std::string GetWindowText(HWND hwnd);

// Window styles and the class's extra window bytes (offset in bytes, 4-byte values).
inline constexpr int GWL_STYLE = -16;
std::int32_t GetWindowLong(HWND hwnd, int index);
std::int32_t SetWindowLong(HWND hwnd, int index, std::int32_t value); // answers the previous value

// Update region: one rectangle per window, the union of what was invalidated. The queue hands out
// WM_PAINT while a visible window has one; DispatchMessage of WM_PAINT validates it after the
// window procedure returns, so a procedure that never paints cannot flood the queue.
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase); // null rect: the whole client area
bool ValidateRect(HWND hwnd, const RECT* rect);               // null rect: all of it
bool GetUpdateRect(HWND hwnd, RECT* rect, bool erase);        // answers whether a region exists
bool UpdateWindow(HWND hwnd);                                 // sends WM_PAINT now when there is an update region
void BeginPaint(HWND hwnd, RECT& paintRect);                  // the update rectangle; validates the window
void EndPaint(HWND hwnd);

// Activation and focus (one top-level application: the active window is ours or none).
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd); // answers the previous one
HWND GetForegroundWindow();
HWND GetFocus();
HWND SetFocus(HWND hwnd);   // answers the previous focus
bool IsApplicationActive(); // some window of ours has the input focus of the desktop

// ---- Messages ----

// Windows fixes the queue size at start-up; ours grows, so any size from 1 up is granted.
bool SetMessageQueue(int size);

// Queues a message; hwnd 0 posts a thread message (DispatchMessage ignores it). Fails for a
// stale window handle.
bool PostMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
bool PostThreadMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Calls the window procedure directly; 0 for an unknown window.
LRESULT SendMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Retrieval order, as Windows: posted and input messages first (oldest first among those that pass
// the filters), then WM_QUIT, then WM_PAINT, then due WM_TIMER. hwnd 0 takes any window's messages;
// minFilter = maxFilter = 0 takes every message. Without PM_REMOVE the message stays queued.
// The real backend turns pending SDL events into messages first; messages the system sends
// (activation, size, close) reach their window procedure during this call, as on Windows.
bool PeekMessage(MSG& msg, HWND hwnd, std::uint32_t minFilter, std::uint32_t maxFilter, std::uint32_t removeFlags);

// Waits for a message (the real backend sleeps on SDL events; headless, a script, timers or the stepped
// clock must supply one, else WM_QUIT is returned with wParam 0 so a test never hangs). Answers false
// for WM_QUIT.
bool GetMessage(MSG& msg, HWND hwnd, std::uint32_t minFilter, std::uint32_t maxFilter);

// Sets the quit request; WM_QUIT (wParam = exitCode) is retrieved once no posted message is left.
void PostQuitMessage(int exitCode);

// SIGTERM and SIGINT ask the program to close as a click on its window's close box would: the first of them
// becomes WM_CLOSE, posted to every window at the next look at the queue. A second signal ends the process
// at once, in case that close never comes (a question left open, a hang). A signal the program was started
// with ignored stays ignored.
void CloseWindowsOnStopSignals();

// Posts WM_CHAR (WM_SYSCHAR for WM_SYSKEYDOWN) for a key-down that makes a character on a US keyboard,
// from the key state at the time. Answers whether a character was posted.
bool TranslateMessage(const MSG& msg);

// Calls the procedure of msg.hwnd and answers its result; 0 for thread messages and stale windows.
LRESULT DispatchMessage(const MSG& msg);

// The system's default handling: WM_CLOSE destroys the window, WM_PAINT validates, WM_ERASEBKGND
// answers 1, Alt+F4 (WM_SYSKEYDOWN VK_F4) sends WM_CLOSE, WM_SYSCOMMAND SC_CLOSE sends WM_CLOSE,
// SC_MINIMIZE minimises, SC_RESTORE restores; every other message answers 0.
LRESULT DefWindowProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// The time and cursor position of the message retrieved last.
std::uint32_t GetMessageTime();
POINT GetMessagePos();

// Key state as of the input the queue has seen: bit 15 (0x8000 as a negative i16) down, bit 0 toggled.
// VK_SHIFT, VK_CONTROL and VK_MENU are down when either side is.
std::int16_t GetKeyState(std::uint32_t virtualKey);
std::int16_t GetAsyncKeyState(std::uint32_t virtualKey);

// ---- System timers ----

// Posts WM_TIMER (wParam = id, lParam 0) to the window each time period ms have passed, without catch-up.
// Setting an existing id of the window restarts it. Answers the id, 0 on failure (no window, id 0).
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t periodMs);
bool KillTimer(HWND hwnd, std::uintptr_t id);

// ---- Cursor ----

// Windows' show counter: the cursor is shown while it is 0 or more. Answers the new count.
int ShowCursor(bool show);
// Cursor position in screen coordinates (the active window's client coordinates, as the window
// sits at 0,0); SetCursorPos warps the real pointer.
bool GetCursorPos(POINT& point);
bool SetCursorPos(std::int32_t x, std::int32_t y);
// The program's cursor resources are the desktop's own cursors: 112 the arrow, 113 the busy cursor,
// 115 the hand. 0 for any other id.
using HCURSOR = std::uint32_t;
inline constexpr std::uint32_t kCursorArrow = 112;
inline constexpr std::uint32_t kCursorBusy = 113;
inline constexpr std::uint32_t kCursorHand = 115;
HCURSOR LoadCursor(std::uint32_t id);
// Answers the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The system's mouse speed (SPI_GETMOUSE / SPI_SETMOUSE): kept as values, nothing on the desktop changes.
struct MouseSpeed {
    std::uint32_t threshold1 = 6;
    std::uint32_t threshold2 = 10;
    std::uint32_t acceleration = 1;
};
MouseSpeed GetMouseSpeed();
void SetMouseSpeed(const MouseSpeed& speed);
// For tests: how often the shown cursor was changed, and the show counter.
std::uint32_t CursorTestSetCalls();
int CursorTestShowCount();
bool ScreenToClient(HWND hwnd, POINT& point);
bool ClientToScreen(HWND hwnd, POINT& point);

// ---- Host coordinates ----

// The display layer scales the back buffer into the real window; mouse positions reach the program
// in back-buffer (logical) coordinates through this hook. Identity when none is set.
using WindowToLogicalFn = void (*)(HWND hwnd, std::int32_t& x, std::int32_t& y);
void SetWindowToLogicalHook(WindowToLogicalFn hook);
WindowToLogicalFn GetWindowToLogicalHook();

// The SDL_Window* behind a real window, for the display layer's .cpp files; null when headless.
void* NativeWindow(HWND hwnd);

// ---- Message boxes and dialogs ----

// Message-box styles and answers, with Windows' values.
inline constexpr std::uint32_t MB_OK = 0x0000;
inline constexpr std::uint32_t MB_OKCANCEL = 0x0001;
inline constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x0003;
inline constexpr std::uint32_t MB_YESNO = 0x0004;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x0005;
inline constexpr std::uint32_t MB_TYPEMASK = 0x000F;
inline constexpr std::uint32_t MB_ICONHAND = 0x0010;
inline constexpr std::uint32_t MB_ICONSTOP = 0x0010;
inline constexpr std::uint32_t MB_ICONERROR = 0x0010;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x0020;
inline constexpr std::uint32_t MB_ICONEXCLAMATION = 0x0030;
inline constexpr std::uint32_t MB_ICONWARNING = 0x0030;
inline constexpr std::uint32_t MB_ICONASTERISK = 0x0040;
inline constexpr std::uint32_t MB_ICONINFORMATION = 0x0040;
inline constexpr std::uint32_t MB_ICONMASK = 0x00F0;
inline constexpr std::uint32_t MB_DEFBUTTON1 = 0x0000;
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x0100;
inline constexpr std::uint32_t MB_DEFBUTTON3 = 0x0200;
inline constexpr std::uint32_t MB_DEFMASK = 0x0F00;
inline constexpr std::uint32_t MB_APPLMODAL = 0x0000;
inline constexpr std::uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr std::uint32_t MB_TASKMODAL = 0x2000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal box and answers with an ID* code. Headless: the next scripted answer, else the
// default button; text, title and style are logged to stderr.
int MessageBox(const std::string& text, const std::string& title, std::uint32_t style);

// The buttons of a style's button set in order, and the answer of its default button.
std::vector<int> MessageBoxButtons(std::uint32_t style);
int MessageBoxDefaultAnswer(std::uint32_t style);

// Open and save file dialogs. filter is Windows' "Name\0*.ext\0..." list as a vector of pairs.
struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string initialDir; // host path
    std::string fileName;   // in: proposed name; out: chosen host path
    std::string defaultExt;
    std::string filterName;
    std::string filterPattern; // e.g. "*.lvl"
};

// Answers false when the user cancels.
bool FileDialog(FileDialogRequest& request);
// Whether FileDialog can ask anyone: a desktop chooser is installed, or the dialogs are headless
// (scripted answers, else a cancel).
bool FileChooserAvailable();

// ---- Module life ----

// Drops every window, class, queued message, timer and the quit request; tests start from here.
void WindowSystemReset();

} // namespace platform
