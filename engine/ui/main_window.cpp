/*
 * Keeps the window handle, its placement, the window canvas, the remap table and the caret in
 * variables that the functions here share. Placement flows from gPlacement through
 * MeasurePlacement and MainWindowStyle into creation or restyling, and ShowMainWindow reads the
 * real rectangle back into it. Drawing goes through the layers of GetAppLayers: code aimed at the
 * window canvas pushes it, fills and pops it, so pushes and pops must stay paired. The caret is
 * drawn by filling its bar and removed by presenting its rectangle with the drawn phase off. The
 * fades run their steps when WindowCanvasCreate has succeeded beforehand.
 */
#include "engine/ui/main_window.h"

#include <algorithm>
#include <array>

#include "engine/display/canvas.h"
#include "engine/display/palette.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/app_entry.h"
#include "engine/ui/app_startup.h"

namespace {

// Drawing needs both a positive visible and a phase of 1. The rect is derived from x and y by
// CaretPlace and must change together with them; its initial value is the 12 by 2 bar at the
// origin.
struct Caret {
    std::uint16_t enabled = 0;
    std::int16_t visible = 0;
    std::uint16_t phase = 0; // 1: drawn
    std::uint16_t ticks = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    Rect16 rect{0, 0, 12, 2};
};

constexpr std::int16_t kCaretWidth = 12;
constexpr std::int16_t kCaretHeight = 2;
constexpr std::uint16_t kCaretBlinkTicks = 5;
constexpr std::uintptr_t kMainTimerId = 1;
constexpr std::uint32_t kMainTimerMs = 66;
constexpr std::uint16_t kMainWindowTimerMs = 100;

platform::HWND gWindow = 0;
WindowPlacement gPlacement;
Rect16 gClient{};
AppCanvas gWindowCanvas = 0;
std::uint16_t gUseRemapTable = 0;
std::array<std::uint8_t, 236> gRemapTable{};
std::uintptr_t gSystemTimer = 0;
Caret gCaret;

// Full-screen placement is measured anew before the window is created or restyled, so a changed
// display size is picked up. When measuring fails, the old width and height stay, but the origin
// still goes to 0, 0. Other modes keep the placement they were given.
void MeasurePlacement() {
    if (gPlacement.mode != kPlacementFullScreen) {
        return;
    }
    std::uint16_t w = 0, h = 0, depth = 0;
    if (GetAppLayers().measureDisplay(w, h, depth)) {
        gPlacement.width = w;
        gPlacement.height = h;
    }
    gPlacement.x = 0;
    gPlacement.y = 0;
}

void CaretPlace(std::uint16_t x, std::uint16_t y) {
    gCaret.x = x;
    gCaret.y = y;
    gCaret.rect =
        Rect16{std::int16_t(x), std::int16_t(y), std::int16_t(x + kCaretWidth), std::int16_t(y + kCaretHeight)};
}

// The screen rect when none is given.
Rect16 ScreenOr(const Rect16* rect) {
    return rect != nullptr ? *rect : GetAppLayers().getScreenRect();
}

} // namespace

WindowPlacement& GetWindowPlacement() {
    return gPlacement;
}

// An overlapped option contributes its style in either mode. Full screen adds a popup, with a
// title bar and its buttons if a caption is asked for; windowed mode becomes a popup just when it
// has no caption. With mode 2 and the caption option alone, the answer is 0.
std::uint32_t MainWindowStyle(const WindowPlacement& placement) {
    std::uint32_t style = (placement.options & kPlacementOverlapped) != 0 ? platform::WS_OVERLAPPEDWINDOW : 0;
    bool caption = (placement.options & kPlacementCaption) != 0;
    if (placement.mode == kPlacementFullScreen) {
        style |= caption ? platform::WS_POPUP | platform::WS_CAPTION | platform::WS_MINIMIZEBOX |
                               platform::WS_MAXIMIZEBOX | platform::WS_SYSMENU
                         : platform::WS_POPUP;
    } else if (placement.mode == kPlacementWindowed && !caption) {
        style |= platform::WS_POPUP;
    }
    return style;
}

platform::HWND CreateMainWindow() {
    MeasurePlacement();
    const std::string title = AppTitle();
    return platform::CreateWindowEx(0, title, title, MainWindowStyle(gPlacement), gPlacement.x, gPlacement.y,
                                    gPlacement.width, gPlacement.height);
}

std::uint16_t ShowMainWindow() {
    if (gWindow != 0) {
        if (!platform::IsWindowVisible(gWindow)) {
            // Bit 0 of the mode is the full-screen value 1, so full screen opens maximized, while
            // windowed (2) and the default 0 open at normal size.
            platform::ShowWindow(gWindow,
                                 (gPlacement.mode & 1) != 0 ? platform::SW_SHOWMAXIMIZED : platform::SW_SHOWNORMAL);
        }
        if (platform::IsIconic(gWindow)) {
            // Restoring an icon ends the call here, before the rectangles are read, so gPlacement
            // and gClient keep their earlier values on this path.
            return platform::OpenIcon(gWindow) ? 0 : 1;
        }
        platform::BringWindowToTop(gWindow);
    } else {
        gWindow = CreateMainWindow();
    }
    platform::RECT r;
    // The system may place the window elsewhere than asked, for instance when x is the default
    // value, so the real rectangle replaces the requested one. A failed query leaves the placement
    // as it was.
    if (platform::GetWindowRect(gWindow, r)) {
        // The rectangle is kept in 16 bits, as the rest of the drawing code sees it.
        gPlacement.x = std::int16_t(r.left);
        gPlacement.y = std::int16_t(r.top);
        gPlacement.width = std::int16_t(r.right - r.left);
        gPlacement.height = std::int16_t(r.bottom - r.top);
    }
    platform::RECT client;
    if (platform::GetClientRect(gWindow, client)) {
        gClient = RectToRect16(client);
    }
    platform::UpdateWindow(gWindow);
    return gWindow == 0 ? 1 : 0;
}

std::uint16_t DestroyMainWindow() {
    if (gWindow == 0) {
        return 1;
    }
    platform::HWND window = gWindow;
    // The handle is cleared after this call returns, so code that runs while the window is being
    // destroyed can still get it from GetMainWindow.
    platform::DestroyWindow(window);
    gWindow = 0;
    return 0;
}

platform::HWND GetMainWindow() {
    return gWindow;
}

void SetMainWindow(platform::HWND window) {
    gWindow = window;
}

bool MainWindowExists() {
    return gWindow != 0;
}

Rect16 GetClientRect16() {
    return gClient;
}

std::uint16_t WindowCanvasCreate(platform::HWND window) {
    // The old canvas is freed first, so a failed creation leaves no canvas at all instead of the
    // previous one.
    WindowCanvasFree();
    AppLayers& layers = GetAppLayers();
    gWindowCanvas = layers.canvasCreateWindow(window);
    if (gWindowCanvas == 0) {
        return 0;
    }
    layers.canvasSetCurrent(gWindowCanvas);
    return 1;
}

void WindowCanvasFree() {
    if (gWindowCanvas != 0) {
        GetAppLayers().canvasDestroy(gWindowCanvas);
        gWindowCanvas = 0;
    }
}

AppCanvas GetWindowCanvas() {
    return gWindowCanvas;
}

std::uint16_t DisplayIsPaletteBased() {
    // Every display mode of the stand-in is 16-bit RGB.
    return 0;
}

void ReleaseDisplayPalette() {
    GetAppLayers().releaseDisplayPalette();
}

std::uint16_t SetDisplayPalette(std::uint16_t dibId) {
    MemHandle colours = DibColourTable(dibId);
    if (colours == 0) {
        return 0;
    }
    // The table has static storage, so the pointer handed to PaletteSetRemapTable below stays
    // valid after this function returns. With the switch at 0, null is passed in both places.
    std::uint8_t* remap = gUseRemapTable > 0 ? gRemapTable.data() : nullptr;
    Palette palette = 0;
    std::uint16_t result = 0;
    if (PaletteFromDibColours(colours, &palette, remap) != 0) {
        PaletteSetRemapTable(remap);
        Palette previous = PaletteSetCurrent(palette);
        // The old palette is deleted once the new one is current, so the current palette is never
        // a deleted one. The comparison protects the new palette if both handles are the same.
        if (previous != 0 && previous != palette) {
            PaletteDelete(&previous);
        }
        CanvasRealizeAll();
        result = 1;
    }
    // The colour table belongs to this function and is released whether or not the palette could
    // be built.
    MemHandleFree(&colours);
    return result;
}

int FadeStepService() {
    ServiceBackgroundTasks();
    return 1;
}

// Fills the window canvas with colour 0, then presents the whole screen. Without a window canvas
// the picture appears in one step after the palettes are realized; with one, the fade is begun
// before the present, and the steps run between fadeBegin and fadeEnd.
void PresentWithFadeIn() {
    AppLayers& layers = GetAppLayers();
    AppCanvas previous = layers.canvasPush(gWindowCanvas);
    FillScreenRect(nullptr, 0);
    (void)previous;
    layers.canvasPop();
    if (gWindowCanvas == 0) {
        layers.canvasRealizeAll();
        layers.screenPresent(nullptr);
        return;
    }
    layers.fadeBegin(gWindowCanvas, true);
    layers.screenPresent(nullptr);
    layers.paletteFadeRun(kFadeSteps, kFadeMs, FadeStepService);
    layers.fadeEnd(true);
}

void FadeOutToBlack() {
    AppLayers& layers = GetAppLayers();
    if (gWindowCanvas != 0) {
        layers.fadeBegin(gWindowCanvas, false);
        layers.paletteFadeRun(kFadeSteps, kFadeMs, FadeStepService);
        layers.fadeEnd(false);
    }
    layers.canvasPush(gWindowCanvas);
    // The fill comes after the fade steps, so the picture is still there to be faded; filling
    // first would leave nothing but black to fade.
    FillScreenRect(nullptr, 0);
    layers.canvasPop();
}

int AppMessageBox(const char* text, const char* title, std::uint32_t flags) {
    return platform::MessageBox(text != nullptr ? text : "", title != nullptr ? title : AppTitle(),
                                flags | platform::MB_TASKMODAL);
}

int ShowMessage(const char* text) {
    return AppMessageBox(text, AppTitle(), platform::MB_TASKMODAL | platform::MB_OK);
}

int AppShowMessage(const char* text) {
    return ShowMessage(text);
}

std::uint16_t AskOkCancel(const char* text) {
    return AppMessageBox(text, AppTitle(), platform::MB_TASKMODAL | platform::MB_OKCANCEL) == platform::IDOK ? 1 : 0;
}

Rect16 GetCurrentClip() {
    AppLayers& layers = GetAppLayers();
    return layers.canvasGetClip(layers.canvasGetCurrent());
}

std::uint16_t SetCurrentClip(const Rect16& rect) {
    if (Rect16IsEmpty(rect)) {
        return 0;
    }
    AppLayers& layers = GetAppLayers();
    layers.canvasSetClip(layers.canvasGetCurrent(), rect);
    return 1;
}

// Takes the larger left and top and the smaller right and bottom. A clip from 0 to 100 cut by a
// rectangle from 80 to 150 becomes 80 to 100. Unlike SetCurrentClip, an empty result is still
// installed, so a caller that gets 0 has to restore the clip itself.
std::uint16_t IntersectCurrentClip(const Rect16& rect) {
    Rect16 clip = GetCurrentClip();
    Rect16 cut{std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
               std::min(clip.bottom, rect.bottom)};
    AppLayers& layers = GetAppLayers();
    layers.canvasSetClip(layers.canvasGetCurrent(), cut);
    return Rect16IsEmpty(cut) ? 0 : 1;
}

void FillScreenRect(const Rect16* rect, std::uint32_t colour) {
    GetAppLayers().fillRectColour(ScreenOr(rect), colour);
}

void FrameScreenRect(const Rect16* rect, std::uint32_t colour) {
    GetAppLayers().frameRectColour(ScreenOr(rect), colour);
}

void DrawScreenLine(Point16 from, Point16 to, std::uint16_t, std::uint32_t colour) {
    GetAppLayers().drawLineColour(from.x, from.y, to.x, to.y, colour);
}

void CaretEnable(bool on) {
    gCaret.enabled = on ? 1 : 0;
}

bool CaretEnabled() {
    return gCaret.enabled != 0;
}

// Showing does not touch the phase. After a reset the phase is 0, so the bar first appears when
// CaretBlink turns the phase to 1. Repeated calls leave visible at 1, so a single CaretHide undoes
// them.
void CaretShow() {
    if (gCaret.enabled == 0) {
        return;
    }
    if (gCaret.visible < 1) {
        gCaret.visible = 1;
    }
    CaretDraw(nullptr);
}

void CaretHide() {
    CaretErase();
    if (gCaret.visible >= 1) {
        gCaret.visible = 0;
    }
}

int CaretVisible() {
    return gCaret.visible;
}

void CaretSetPos(std::uint16_t x, std::uint16_t y) {
    // The old bar must go before CaretPlace runs, because CaretErase presents whatever rectangle
    // is stored at that moment.
    CaretErase();
    CaretPlace(x, y);
    CaretDraw(nullptr);
}

void CaretSetX(std::uint16_t x) {
    CaretSetPos(x, gCaret.y);
}

void CaretMoveBy(std::int16_t dx) {
    // The sum wraps in 16 bits and CaretPlace turns it back into a signed edge: x 2 moved by -5 is
    // stored as 65533, and the rectangle runs from -3 to 9.
    CaretSetPos(std::uint16_t(gCaret.x + dx), gCaret.y);
}

void CaretDraw(const Rect16* rect) {
    if (gCaret.visible <= 0 || gCaret.phase != 1) {
        return;
    }
    if (rect != nullptr) {
        Rect16 overlap;
        if (!Rect16Intersect(overlap, *rect, gCaret.rect)) {
            return;
        }
    }
    AppLayers& layers = GetAppLayers();
    layers.canvasPush(gWindowCanvas);
    FillScreenRect(&gCaret.rect, 0);
    layers.canvasPop();
}

// Presents the screen over the bar. The phase is held at 0 meanwhile, so a CaretDraw made during
// the present returns at once and cannot put the bar back; afterwards the blink continues from the
// saved phase.
void CaretErase() {
    std::uint16_t phase = gCaret.phase;
    gCaret.phase = 0;
    GetAppLayers().screenPresent(&gCaret.rect);
    gCaret.phase = phase;
}

void CaretBlink() {
    if (gCaret.visible <= 0) {
        return;
    }
    // The count must exceed 5, so the phase flips on every sixth call while the caret is visible.
    // A hidden caret keeps its count and phase.
    if (++gCaret.ticks > kCaretBlinkTicks) {
        gCaret.ticks = 0;
        gCaret.phase ^= 1;
        if (gCaret.phase == 0) {
            CaretErase();
        } else {
            CaretDraw(nullptr);
        }
    }
}

Rect16 CaretRect() {
    return gCaret.rect;
}

int CaretPhase() {
    return gCaret.phase;
}

// The window is hidden while its style and rectangle change, and ShowMainWindow then finds it
// invisible, shows it again and stores the resulting rectangle.
std::uint16_t RestyleMainWindow() {
    MeasurePlacement();
    platform::ShowWindow(gWindow, platform::SW_HIDE);
    platform::SetWindowLong(gWindow, platform::GWL_STYLE, std::int32_t(MainWindowStyle(gPlacement)));
    platform::MoveWindow(gWindow, gPlacement.x, gPlacement.y, gPlacement.width, gPlacement.height, false);
    ShowMainWindow();
    return 1;
}

void MainWindowSetTimer() {
    gSystemTimer = platform::SetTimer(gWindow, kMainTimerId, kMainTimerMs);
}

// Sends the timer message directly, without waiting for the queue, under the same id as the system
// timer. It does nothing until MainWindowSetTimer has obtained a timer.
void MainWindowTick() {
    if (gSystemTimer != 0 && gWindow != 0) {
        platform::SendMessage(gWindow, platform::WM_TIMER, kMainTimerId, 0);
    }
}

void MainWindowTimerAdd() {
    WindowTimerAdd(gWindow, kMainTimerId, kMainWindowTimerMs);
}

void MainWindowTimerRemove() {
    WindowTimerRemove(gWindow, kMainTimerId);
}

// Goes from screen to client coordinates, then through the window canvas if there is one; without
// a canvas the client point is the answer.
Point16 ScreenToCanvasPoint(Point16 point) {
    platform::POINT p = Point16ToPoint(point);
    platform::ScreenToClient(gWindow, p);
    Point16 result = PointToPoint16(p);
    if (gWindowCanvas != 0) {
        GetAppLayers().canvasLocalToGlobal(result, gWindowCanvas);
    }
    return result;
}

std::int16_t ScreenRectLeft() {
    return GetAppLayers().getScreenRect().left;
}

std::int16_t ScreenRectTop() {
    return GetAppLayers().getScreenRect().top;
}

void SetUseRemapTable(std::uint16_t value) {
    gUseRemapTable = value;
}

std::uint16_t GetUseRemapTable() {
    return gUseRemapTable;
}

// Forgets the handles without destroying the window, canvas or timer behind them, so whoever calls
// this must have dealt with those already.
void MainWindowReset() {
    gWindow = 0;
    gPlacement = WindowPlacement{};
    gClient = Rect16{};
    gWindowCanvas = 0;
    gUseRemapTable = 0;
    gRemapTable = {};
    gSystemTimer = 0;
    gCaret = Caret{};
}
