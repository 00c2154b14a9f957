// The real window backend: SDL windows and SDL events, turned into neutral desktop events.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/display_internal.h"
#include "platform/internal.h"

namespace platform::detail {
namespace {
// kFailed is kept apart from kUntried so that a failed start is reported once: later VideoOpen
// calls answer false without trying again, until VideoClose sets the state back to kUntried.
enum class VideoState { kUntried, kOpen, kFailed };
VideoState g_video = VideoState::kUntried;

SDL_Window* Sdl(void* native) {
    return static_cast<SDL_Window*>(native);
}

// Fills in only the kind and, where there is one, the size; Convert has already set the time and
// the window id. Window news without a case here, such as a move, answers false and is dropped.
bool WindowEvent(const SDL_WindowEvent& e, HostEvent& out) {
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.kind = HostEventKind::kFocusGained;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.kind = HostEventKind::kFocusLost;
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        out.kind = HostEventKind::kMinimized;
        return true;
    // These two events bring no size of their own, so it is asked from the window and passed in x
    // and y, as for kResized. The window may be gone by the time its event is read; x and y then
    // keep their initial values.
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: {
        out.kind = e.event == SDL_WINDOWEVENT_RESTORED ? HostEventKind::kRestored : HostEventKind::kMaximized;
        SDL_Window* window = SDL_GetWindowFromID(e.windowID);
        if (window != nullptr) {
            SDL_GetWindowSize(window, &out.x, &out.y);
        }
        return true;
    }
    // SDL sends this for every change of size, whether the program or the user made it, while
    // SDL_WINDOWEVENT_RESIZED follows it only for changes from outside. Taking just this one gives
    // a single kResized per change, with the width in data1 and the height in data2.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.kind = HostEventKind::kResized;
        out.x = e.data1;
        out.y = e.data2;
        return true;
    case SDL_WINDOWEVENT_EXPOSED:
        out.kind = HostEventKind::kExposed;
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        out.kind = HostEventKind::kCloseRequested;
        return true;
    default:
        return false;
    }
}

// Left is the fallback for every other number, so callers must sort out unwanted buttons first, as
// Convert does.
MouseButton Button(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_RIGHT:
        return MouseButton::kRight;
    case SDL_BUTTON_MIDDLE:
        return MouseButton::kMiddle;
    default:
        return MouseButton::kLeft;
    }
}

// Motion and button events arrive in the renderer's logical coordinates; wheel events carry no position,
// so they take the last one seen rather than the window-pixel position SDL would report.
int g_lastMouseX = 0;
int g_lastMouseY = 0;

// One SDL event as a desktop event; false for events the program has no message for.
bool Convert(const SDL_Event& e, NativeEvent& out) {
    HostEvent& h = out.event;
    // The timestamp sits at the same place in every SDL event, so it can be read before the type
    // is known. It counts milliseconds, which MarkClickActivations relies on when it compares a
    // press with a focus.
    h.time = e.common.timestamp;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        out.nativeId = e.window.windowID;
        return WindowEvent(e.window, h);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out.nativeId = e.key.windowID;
        h.kind = e.type == SDL_KEYDOWN ? HostEventKind::kKeyDown : HostEventKind::kKeyUp;
        // SDL numbers its scancodes after the USB HID keyboard usages, so the value passes through
        // without a table: SDL_SCANCODE_A is 4, the HID usage of that key. It names the place of
        // the key, not the letter of the current layout.
        h.hid = static_cast<std::uint16_t>(e.key.keysym.scancode);
        h.repeat = e.key.repeat != 0;
        return true;
    case SDL_MOUSEMOTION:
        // Motion that SDL makes up from a touch is dropped before the last position is stored, so
        // it cannot shift where the next wheel event is placed.
        if (e.motion.which == SDL_TOUCH_MOUSEID) {
            return false;
        }
        out.nativeId = e.motion.windowID;
        h.kind = HostEventKind::kMouseMove;
        h.x = g_lastMouseX = e.motion.x;
        h.y = g_lastMouseY = e.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Side buttons must stop here, since Button would turn them into left clicks.
        if (e.button.button != SDL_BUTTON_LEFT && e.button.button != SDL_BUTTON_RIGHT &&
            e.button.button != SDL_BUTTON_MIDDLE) {
            return false;
        }
        out.nativeId = e.button.windowID;
        h.kind = e.type == SDL_MOUSEBUTTONDOWN ? HostEventKind::kButtonDown : HostEventKind::kButtonUp;
        h.button = Button(e.button.button);
        h.clicks = e.button.clicks;
        h.x = g_lastMouseX = e.button.x;
        h.y = g_lastMouseY = e.button.y;
        return true;
    case SDL_MOUSEWHEEL: {
        out.nativeId = e.wheel.windowID;
        h.kind = HostEventKind::kWheel;
        int y = e.wheel.y;
        // With a flipped wheel SDL reports the opposite sign, so -1 becomes 1 here and a positive
        // value means the same direction for both settings.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            y = -y;
        }
        h.wheel = y;
        h.x = g_lastMouseX;
        h.y = g_lastMouseY;
        return true;
    }
    default:
        return false;
    }
}
// The desktop tells a program whether a click activated it; SDL only reports the focus, with the
// press that caused it as one of the next events. A press on the same window soon after the focus,
// with nothing but pointer motion and window news between, counts as that click. When the press has
// not been read yet, a button still held at the focus is the click.
constexpr std::uint32_t kClickActivationMs = 500;

// Tells which kinds may stand between a focus and its press without ruling the click out. Any
// other kind for the same window, such as a key or a loss of focus, ends the search in
// MarkClickActivations.
bool PointerOrWindowNews(HostEventKind kind) {
    switch (kind) {
    case HostEventKind::kMouseMove:
    case HostEventKind::kExposed:
    case HostEventKind::kRestored:
    case HostEventKind::kMaximized:
    case HostEventKind::kResized:
        return true;
    default:
        return false;
    }
}

// Sets byClick on each focus event from index first on; earlier entries belong to the caller and
// are left alone. For example, a focus at 1000, a move at 1010 and a press at 1040 on one window:
// the move is skipped, 40 is within 500, and byClick is true. With a key press in place of the
// move, the search stops at the key and byClick is false.
void MarkClickActivations(std::vector<NativeEvent>& events, std::size_t first) {
    for (std::size_t i = first; i < events.size(); ++i) {
        HostEvent& focus = events[i].event;
        if (focus.kind != HostEventKind::kFocusGained) {
            continue;
        }
        std::size_t j = i + 1;
        // Events of other windows are skipped whatever their kind, so the window that loses the
        // focus does not end the search for the one that gains it.
        while (j < events.size() &&
               (events[j].nativeId != events[i].nativeId || PointerOrWindowNews(events[j].event.kind))) {
            ++j;
        }
        if (j < events.size()) {
            const HostEvent& next = events[j].event;
            // The limit itself still counts: after a focus at 1000, a press at 1500 is a click
            // activation and one at 1501 is not.
            focus.byClick = next.kind == HostEventKind::kButtonDown && next.time - focus.time <= kClickActivationMs;
        } else {
            // Only the button mask is wanted, hence the null positions. Any held button makes it
            // nonzero.
            focus.byClick = SDL_GetMouseState(nullptr, nullptr) != 0;
        }
    }
}
} // namespace

// Starts SDL video on first need and remembers the outcome, so it is cheap to call before each
// window is made.
bool VideoOpen() {
    if (g_video == VideoState::kUntried) {
        // The program closes its own window through WM_CLOSE; SDL must not turn signals or the
        // last window's close into a quit of its own.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // Without this hint SDL may swallow the click that focuses a window, and
        // MarkClickActivations would then find no press after the focus.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        // The hints come before this call because SDL reads the one about signal handlers while it
        // starts. Zero means success; VideoClose gives back this one start.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            g_video = VideoState::kOpen;
            Trace("video", std::string("SDL driver ") + SDL_GetCurrentVideoDriver());
        } else {
            std::fprintf(stderr, "video could not be opened: %s\n", SDL_GetError());
            g_video = VideoState::kFailed;
        }
    }
    return g_video == VideoState::kOpen;
}

// The name is empty unless video is open, so callers need no null check.
std::string VideoDriverName() {
    const char* driver = g_video == VideoState::kOpen ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver != nullptr ? driver : "";
}

// Only a successful start is undone, but the state is reset after a failure too, which lets the
// next VideoOpen try again.
void VideoClose() {
    if (g_video == VideoState::kOpen) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    g_video = VideoState::kUntried;
}

// The window starts hidden and appears only through NativeShow. Null comes back when video or the
// window could not be opened; the other functions here that take a window accept that null.
void* NativeCreate(const std::string& title, const NativeRect& rect, bool popup) {
    if (!VideoOpen()) {
        return nullptr;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    if (popup) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    // The desktop kind of full screen covers the screen at its present resolution and does not
    // switch the display mode.
    if (SdlReadDisplaySettings()) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // A corner of exactly 0,0 stands for no chosen place and centres the window on both axes. One
    // zero alone is a real coordinate: 0,40 is used as it is.
    int x = rect.x == 0 && rect.y == 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : rect.x;
    int y = rect.x == 0 && rect.y == 0 ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : rect.y;
    SDL_Window* window = SDL_CreateWindow(title.c_str(), x, y, rect.w, rect.h, flags);
    if (window == nullptr) {
        std::fprintf(stderr, "window could not be created: %s\n", SDL_GetError());
    } else {
        Trace("window", "SDL window " + std::to_string(SDL_GetWindowID(window)) + " \"" + title + "\" " +
                            std::to_string(rect.w) + "x" + std::to_string(rect.h));
    }
    return window;
}

void NativeDestroy(void* native) {
    if (native != nullptr) {
        SDL_DestroyWindow(Sdl(native));
    }
}

// SDL never gives a window the id 0, so 0 can stand for no window. Other ids match the nativeId
// that Convert puts on events.
std::uint32_t NativeId(void* native) {
    return native == nullptr ? 0 : SDL_GetWindowID(Sdl(native));
}

void NativeShow(void* native, int command) {
    if (native == nullptr) {
        return;
    }
    SDL_Window* w = Sdl(native);
    if (command != SW_HIDE) {
        Trace("window", "SDL window " + std::to_string(SDL_GetWindowID(w)) + " shown");
    }
    // Commands without a case of their own show and raise the window. Minimising does not raise
    // it, since it should not come to the front.
    switch (command) {
    case SW_HIDE:
        SDL_HideWindow(w);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        // A new window is still hidden, so it is shown before it is minimised.
        SDL_ShowWindow(w);
        SDL_MinimizeWindow(w);
        break;
    case SW_SHOWMAXIMIZED:
        SDL_ShowWindow(w);
        SDL_MaximizeWindow(w);
        SDL_RaiseWindow(w);
        break;
    case SW_RESTORE:
        SDL_RestoreWindow(w);
        SDL_ShowWindow(w);
        SDL_RaiseWindow(w);
        break;
    default:
        SDL_ShowWindow(w);
        SDL_RaiseWindow(w);
        break;
    }
}

void NativeSetTitle(void* native, const std::string& title) {
    if (native != nullptr) {
        SDL_SetWindowTitle(Sdl(native), title.c_str());
    }
}

// Position and size are those of the area inside the border, in the units NativeMove takes, so a
// rectangle read here can be handed back there. For null the rectangle keeps its initial values.
NativeRect NativeGetRect(void* native) {
    NativeRect r;
    if (native != nullptr) {
        SDL_GetWindowPosition(Sdl(native), &r.x, &r.y);
        SDL_GetWindowSize(Sdl(native), &r.w, &r.h);
    }
    return r;
}

void NativeMove(void* native, const NativeRect& rect) {
    if (native != nullptr) {
        SDL_SetWindowPosition(Sdl(native), rect.x, rect.y);
        SDL_SetWindowSize(Sdl(native), rect.w, rect.h);
    }
}

void NativeRaise(void* native) {
    if (native != nullptr) {
        SDL_RaiseWindow(Sdl(native));
    }
}

void NativeShowCursor(bool show) {
    if (g_video == VideoState::kOpen) {
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
}

void NativeSetCursor(std::uint32_t cursor) {
    if (g_video != VideoState::kOpen) {
        return;
    }
    // The three system cursors are made once and kept for the run, as SDL expects of a set cursor.
    static SDL_Cursor* arrow = nullptr;
    static SDL_Cursor* busy = nullptr;
    static SDL_Cursor* hand = nullptr;
    // Points at the static pointer itself, so that a cursor created below is stored for the next
    // call. Values other than busy and hand get the arrow.
    SDL_Cursor** slot = cursor == kCursorBusy ? &busy : cursor == kCursorHand ? &hand : &arrow;
    if (*slot == nullptr) {
        *slot = SDL_CreateSystemCursor(cursor == kCursorBusy   ? SDL_SYSTEM_CURSOR_WAIT
                                       : cursor == kCursorHand ? SDL_SYSTEM_CURSOR_HAND
                                                               : SDL_SYSTEM_CURSOR_ARROW);
    }
    // If creation failed, the present cursor stays, and the empty slot makes the next call try
    // again.
    if (*slot != nullptr) {
        SDL_SetCursor(*slot);
    }
}

void NativeWarpCursor(void* native, std::int32_t x, std::int32_t y) {
    if (native != nullptr) {
        SDL_WarpMouseInWindow(Sdl(native), x, y);
    }
}

// Empties the SDL queue and appends to out without clearing it, so events the caller has not
// handled yet are kept in front.
void NativePoll(std::vector<NativeEvent>& out) {
    if (g_video != VideoState::kOpen) {
        return;
    }
    std::size_t first = out.size();
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        // Made anew for each event, so that fields Convert does not set hold their initial values
        // and not those of the event before.
        NativeEvent native;
        if (Convert(e, native)) {
            out.push_back(native);
        }
    }
    // Runs after the queue is drained, because the press that explains a focus comes later in the
    // queue than the focus.
    MarkClickActivations(out, first);
}

void NativeWait(std::uint32_t timeoutMs) {
    if (g_video != VideoState::kOpen) {
        return;
    }
    // With a null event SDL leaves what arrived in the queue, so the wait loses nothing and the
    // next NativePoll reads it.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
}

} // namespace platform::detail
