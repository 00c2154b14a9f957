#pragma once

// The program's one top-level window, which fills the screen: creating, showing and destroying it,
// the window canvas through which everything reaches the screen, fades of the whole screen, the
// message boxes, the current canvas's clip, full-screen fills and outlines, and a small text caret.
#include <cstdint>

#include "engine/display/geometry.h"
#include "engine/ui/app_layers.h"
#include "platform/window.h"

// Window placement: the mode, option flags and the rectangle (x, y, width, height).
inline constexpr std::int32_t kPlacementDefault = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::uint8_t kPlacementFullScreen = 1;
inline constexpr std::uint8_t kPlacementWindowed = 2;
inline constexpr std::uint32_t kPlacementOverlapped = 0x400;
inline constexpr std::uint32_t kPlacementCaption = 0x200;
inline constexpr std::uint32_t kPlacementAppMenu = 0x100;

struct WindowPlacement {
    std::uint8_t mode = 0;
    std::uint32_t options = 0;
    std::int32_t x = kPlacementDefault;
    std::int32_t y = kPlacementDefault;
    std::int32_t width = kPlacementDefault;
    std::int32_t height = kPlacementDefault;
};

WindowPlacement& GetWindowPlacement();
// The window style a placement asks for.
std::uint32_t MainWindowStyle(const WindowPlacement& placement);

// ---- Window ----
// Hidden; 0 on failure.
platform::HWND CreateMainWindow();
// 0 on success; creates the window (hidden) when there is none, else shows it or restores it.
std::uint16_t ShowMainWindow();
// 0, or 1 when there was no window.
std::uint16_t DestroyMainWindow();
platform::HWND GetMainWindow();
void SetMainWindow(platform::HWND window);
bool MainWindowExists();
Rect16 GetClientRect16();

// ---- Window canvas ----
// 0 when the canvas could not be made.
std::uint16_t WindowCanvasCreate(platform::HWND window);
void WindowCanvasFree();
AppCanvas GetWindowCanvas();

// ---- Display palette ----
std::uint16_t DisplayIsPaletteBased();
void ReleaseDisplayPalette();
// Makes a palette from the colour table of the 'DIB' resource current (with the remap table when the
// switch is above 0); 0, with the current palette kept, when the table cannot be read or the palette
// not built.
std::uint16_t SetDisplayPalette(std::uint16_t dibId);

// ---- Fades (120 steps over 1000 ms) ----
inline constexpr int kFadeSteps = 120;
inline constexpr std::uint32_t kFadeMs = 1000;
// Called at every fade step: keeps the background services running; 1 to go on.
int FadeStepService();
void PresentWithFadeIn();
void FadeOutToBlack();

// ---- Message boxes ----
// Owned by the main window, task-modal, titled with the application title unless a title is given;
// answers the system's answer unchanged. Null text is an empty text.
int AppMessageBox(const char* text, const char* title, std::uint32_t flags);
int ShowMessage(const char* text);
int AppShowMessage(const char* text);
// 1 when the answer is OK.
std::uint16_t AskOkCancel(const char* text);

// ---- Clip and full-screen drawing on the current canvas ----
Rect16 GetCurrentClip();
// 0 and no change for an empty rectangle.
std::uint16_t SetCurrentClip(const Rect16& rect);
// 1 when the cut clip is not empty.
std::uint16_t IntersectCurrentClip(const Rect16& rect);
// Null is the whole screen rect.
void FillScreenRect(const Rect16* rect, std::uint32_t colour);
void FrameScreenRect(const Rect16* rect, std::uint32_t colour);
void DrawScreenLine(Point16 from, Point16 to, std::uint16_t unused, std::uint32_t colour);

// ---- Text caret: a black bar 12 by 2 ----
void CaretEnable(bool on);
bool CaretEnabled();
void CaretShow();
void CaretHide();
int CaretVisible();
void CaretSetPos(std::uint16_t x, std::uint16_t y);
void CaretSetX(std::uint16_t x);
void CaretMoveBy(std::int16_t dx);
// Draws the caret when it is shown, in its drawn phase, and overlaps the rectangle (null: always).
void CaretDraw(const Rect16* rect);
void CaretErase();
void CaretBlink();
Rect16 CaretRect();
int CaretPhase();

// ---- Further services ----
std::uint16_t RestyleMainWindow();
void MainWindowSetTimer();
void MainWindowTick();
void MainWindowTimerAdd();
void MainWindowTimerRemove();
Point16 ScreenToCanvasPoint(Point16 point);
std::int16_t ScreenRectLeft();
std::int16_t ScreenRectTop();
void SetUseRemapTable(std::uint16_t value);
std::uint16_t GetUseRemapTable();

// Test reset: no window, no canvas, caret off, placement at the system default.
void MainWindowReset();
