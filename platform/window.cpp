/*
 * A small version of the Windows window and message system, working over a native backend or with
 * none at all. Windows, classes, timers, the posted-message queue and the input state live in
 * globals of this unit, which take no locks. Host events are translated into deliveries, which
 * update window state at once and queue their messages for later. PeekMessage pumps the host and
 * then looks for a posted message, a pending quit, a paint and a due timer, in that order;
 * DispatchMessage carries the result to the window procedure. Procedures may destroy windows while
 * they run, so code looks a handle up again after sending.
 */
#include "platform/window.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <deque>
#include <map>

#include <signal.h>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/system.h"

namespace platform {
namespace {

// Everything known about one window. Class name, procedure and class style are copied in at
// creation. The visible flag is the only record of visibility, as WS_VISIBLE is stripped from
// style. The update rectangle counts only while hasUpdate is set. A null native pointer means the
// window exists in this table alone.
struct WindowRecord {
    std::string className;
    WNDPROC proc = nullptr;
    std::uint32_t classStyle = 0;
    std::string title;
    std::uint32_t style = 0;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    bool iconic = false;
    bool destroying = false;
    bool hasUpdate = false;
    RECT update;
    std::vector<std::int32_t> extra;
    void* native = nullptr;
    std::uint32_t nativeId = 0;
};

// Identified by window and id together, so two windows may use the same id. Whether it is due is
// worked out on each peek; nothing runs in the background.
struct Timer {
    HWND hwnd = 0;
    std::uintptr_t id = 0;
    std::uint32_t period = 0;
    std::uint32_t last = 0; // when it was set or last retrieved
};

std::map<std::string, WNDCLASS> g_classes; // by lower-case name: Windows' class names ignore case
// A map keeps a record's address valid while other windows come and go; only erasing that window
// ends it. Iteration runs in handle order, which is creation order.
std::map<HWND, WindowRecord> g_windows;
// Starts at 1 because 0 stands for no window.
HWND g_nextWindow = 1;
// Posted messages and translated input only. Quit, paint and timer messages are made when they are
// retrieved.
std::deque<MSG> g_queue;
// A flag instead of a queued message, so a quit waits behind everything posted, including what is
// posted after it.
bool g_quit = false;
int g_quitCode = 0;
std::vector<Timer> g_timers;
// Holds the key states, the last cursor position and the activation and focus that input
// translation works from. It must be kept in step with the globals below.
EventTranslator g_translator;
HWND g_active = 0;
HWND g_focus = 0;
int g_cursorCount = 0;
HCURSOR g_cursor = 0;
std::uint32_t g_cursorSets = 0;
MouseSpeed g_mouseSpeed;
MSG g_lastMessage;
WindowToLogicalFn g_hook = nullptr;

std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which plain char can hold for non-ASCII bytes.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The returned pointer dangles once the window is erased, so look it up again after any call that
// can reach a window procedure.
WindowRecord* Find(HWND hwnd) {
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : &it->second;
}

bool RealBackend() {
    return !IsHeadless() && detail::VideoOpen();
}

// Time and cursor position are those of this moment: the posting time for queued messages, the
// retrieval time for quit, paint and timer messages.
MSG Stamp(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = TimeMs();
    msg.pt.x = g_translator.lastX;
    msg.pt.y = g_translator.lastY;
    return msg;
}

// A window filter shuts out thread messages, whose handle is 0. Two zero bounds mean no range;
// otherwise both ends are included.
bool PassesFilter(const MSG& msg, HWND hwnd, std::uint32_t minFilter, std::uint32_t maxFilter) {
    if (hwnd != 0 && msg.hwnd != hwnd) {
        return false;
    }
    if (minFilter == 0 && maxFilter == 0) {
        return true;
    }
    return msg.message >= minFilter && msg.message <= maxFilter;
}

// The same range test for messages that do not exist yet, so PeekMessage can skip a source before
// building anything from it.
bool RangeHas(std::uint32_t message, std::uint32_t minFilter, std::uint32_t maxFilter) {
    return (minFilter == 0 && maxFilter == 0) || (message >= minFilter && message <= maxFilter);
}

// The new focus is stored before either message goes out, so a procedure that asks for the focus
// sees the new state and a repeated call for the same window does nothing. A previous holder that
// no longer exists is not notified.
void SetFocusTo(HWND hwnd) {
    HWND previous = g_focus;
    if (previous == hwnd) {
        return;
    }
    g_focus = hwnd;
    g_translator.focusWindow = hwnd;
    if (previous != 0 && Find(previous) != nullptr) {
        SendMessage(previous, WM_KILLFOCUS, hwnd, 0);
    }
    if (hwnd != 0) {
        SendMessage(hwnd, WM_SETFOCUS, previous, 0);
    }
}

// Low word the activation state, high word 1 when the window is minimised, so activating a
// minimised window gives 0x10001.
WPARAM ActivateParam(std::uint32_t state, HWND hwnd) {
    const WindowRecord* w = Find(hwnd);
    WPARAM wParam = state;
    if (w != nullptr && w->iconic) {
        wParam |= static_cast<WPARAM>(1) << 16;
    }
    return wParam;
}

// Does nothing unless the window is the active one, so callers need not check first. State is
// cleared before any message, then come WM_KILLFOCUS if a window had focus, WM_ACTIVATE and
// WM_ACTIVATEAPP.
void Deactivate(HWND hwnd) {
    if (g_active != hwnd || hwnd == 0) {
        return;
    }
    g_active = 0;
    g_translator.active = false;
    SetFocusTo(0);
    SendMessage(hwnd, WM_ACTIVATE, ActivateParam(WA_INACTIVE, hwnd), 0);
    SendMessage(hwnd, WM_ACTIVATEAPP, 0, 0);
}

// Activation as the desktop does it for a window being shown: sent, so it has happened when
// ShowWindow returns.
void Activate(HWND hwnd) {
    if (g_active == hwnd) {
        return;
    }
    HWND previous = g_active;
    if (previous != 0) {
        // While the old window handles its deactivation no window counts as active.
        g_active = 0;
        SendMessage(previous, WM_ACTIVATE, ActivateParam(WA_INACTIVE, previous), static_cast<LPARAM>(hwnd));
    }
    g_active = hwnd;
    g_translator.active = true;
    // WM_ACTIVATEAPP marks the program as a whole coming forward, so it is left out when
    // activation only moves between its own windows.
    if (previous == 0) {
        SendMessage(hwnd, WM_ACTIVATEAPP, 1, 0);
    }
    SendMessage(hwnd, WM_ACTIVATE, ActivateParam(WA_ACTIVE, hwnd), static_cast<LPARAM>(previous));
    // The messages above may have made the procedure destroy the window, and a dead handle must
    // not receive the focus.
    if (Find(hwnd) != nullptr) {
        SetFocusTo(hwnd);
    }
}

// The desktop can move or resize a native window by itself, so the record is brought up to date
// before it is read. Headless windows keep their stored values.
void RefreshRect(HWND hwnd) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr || w->native == nullptr) {
        return;
    }
    detail::NativeRect r = detail::NativeGetRect(w->native);
    w->x = r.x;
    w->y = r.y;
    // An empty size is not taken over, so the record keeps the last usable one.
    if (r.w > 0 && r.h > 0) {
        w->width = r.w;
        w->height = r.h;
    }
}

// Set by the signal handler, which may do nothing else safely; the queue reads it.
volatile std::sig_atomic_t g_stopSignal = 0;

// A flag and not a count: signals that arrive before the queue next looks lead to one round of
// closing.
void NoteStopSignal(int) {
    g_stopSignal = 1;
}

// The second half of signal handling, run from the message loop, where allocating and tracing are
// allowed. WM_CLOSE is posted and not sent, so each window closes through its own procedure when
// the program dispatches it.
void PostCloseOnStopSignal() {
    if (g_stopSignal == 0) {
        return;
    }
    g_stopSignal = 0;
    detail::Trace("window", "stop signal: closing the windows");
    for (const auto& [id, w] : g_windows) {
        // A window already being destroyed needs no second close.
        if (!w.destroying) {
            g_queue.push_back(Stamp(id, WM_CLOSE, 0, 0));
        }
    }
}

// Brings in all outside input. PeekMessage calls it first, so new input can satisfy that same
// peek.
void PumpHost() {
    PostCloseOnStopSignal();
    if (RealBackend()) {
        std::vector<detail::NativeEvent> events;
        detail::NativePoll(events);
        for (detail::NativeEvent& native : events) {
            HWND hwnd = 0;
            for (const auto& [id, w] : g_windows) {
                if (w.native != nullptr && w.nativeId == native.nativeId) {
                    hwnd = id;
                    break;
                }
            }
            // An event can still name a native window that has no record any more; it is dropped.
            if (hwnd == 0) {
                continue;
            }
            native.event.hwnd = hwnd;
            detail::DeliverHostEvent(native.event);
        }
    }
    detail::ScriptService();
}

// The next time something becomes due without outside input, as an offset from now.
std::optional<std::uint32_t> NextWake() {
    std::uint32_t now = TimeMs();
    std::optional<std::uint32_t> wake;
    for (const Timer& t : g_timers) {
        std::uint32_t elapsed = now - t.last;
        std::uint32_t left = elapsed >= t.period ? 0 : t.period - elapsed;
        wake = wake ? std::min(*wake, left) : left;
    }
    if (std::optional<std::uint32_t> script = detail::ScriptService()) {
        // The difference is read as signed so that a due time already past counts as 0 and the
        // comparison survives the clock wrapping. Due 900 at time 1000 is -100, hence 0.
        std::uint32_t left = static_cast<std::int32_t>(*script - now) > 0 ? *script - now : 0;
        wake = wake ? std::min(*wake, left) : left;
    }
    return wake;
}

} // namespace

namespace detail {

EventTranslator& Translator() {
    return g_translator;
}

// Takes the event by value because it fills in the window's double-click setting before
// translation. An event for an unknown window is dropped.
void DeliverHostEvent(HostEvent event) {
    const WindowRecord* w = Find(event.hwnd);
    if (w == nullptr) {
        return;
    }
    event.windowWantsDoubleClicks = (w->classStyle & CS_DBLCLKS) != 0;
    g_translator.toLogical = g_hook;
    std::vector<Delivery> deliveries;
    TranslateHostEvent(event, g_translator, deliveries);
    PostDeliveries(deliveries);
}

// Handles only count up, so the lowest is the oldest window still alive.
HWND FirstWindow() {
    return g_windows.empty() ? 0 : g_windows.begin()->first;
}

// Looks at the quit without consuming it. The code means something only when the result is true.
bool QuitPending(int& exitCode) {
    exitCode = g_quitCode;
    return g_quit;
}

void PostDeliveries(const std::vector<Delivery>& deliveries) {
    for (const Delivery& d : deliveries) {
        WindowRecord* w = Find(d.msg.hwnd);
        if (w == nullptr) {
            continue;
        }
        // Invalidations are merged into the window's update rectangle, so many exposures still
        // lead to one WM_PAINT.
        if (d.kind == Delivery::Kind::kInvalidate) {
            InvalidateRect(d.msg.hwnd, nullptr, true);
            continue;
        }
        // Window facts change when the desktop says so, not when the program gets round to the message.
        switch (d.msg.message) {
        case WM_ACTIVATE:
            if (LOWORD(d.msg.wParam) != WA_INACTIVE) {
                g_active = d.msg.hwnd;
                g_focus = d.msg.hwnd;
            } else if (g_active == d.msg.hwnd) {
                g_active = 0;
                g_focus = 0;
            }
            break;
        case WM_SIZE:
            w->iconic = d.msg.wParam == SIZE_MINIMIZED;
            // Minimising reports no usable size, and zero sizes are skipped, so the record keeps
            // the size to restore to.
            if (!w->iconic && LOWORD(d.msg.lParam) != 0 && HIWORD(d.msg.lParam) != 0) {
                w->width = LOWORD(d.msg.lParam);
                w->height = HIWORD(d.msg.lParam);
            }
            break;
        default:
            break;
        }
        MSG msg = d.msg;
        // Stamped with the time of queueing, in line with messages from PostMessage.
        msg.time = TimeMs();
        g_queue.push_back(msg);
    }
}

} // namespace detail

// A name already taken in any case is refused and the first registration stands. Refusing negative
// extra bytes matters because CreateWindowEx turns the count into an unsigned size.
bool RegisterClass(const WNDCLASS& windowClass) {
    if (windowClass.lpszClassName.empty() || windowClass.lpfnWndProc == nullptr || windowClass.cbWndExtra < 0) {
        return false;
    }
    std::string key = Lower(windowClass.lpszClassName);
    if (g_classes.count(key) != 0) {
        return false;
    }
    g_classes[key] = windowClass;
    return true;
}

bool UnregisterClass(const std::string& className) {
    std::string key = Lower(className);
    for (const auto& [id, w] : g_windows) {
        if (Lower(w.className) == key) {
            return false; // windows of the class still exist
        }
    }
    return g_classes.erase(key) != 0;
}

// The record goes into the table before WM_CREATE is sent, so the procedure can already use its
// handle. Returns 0 for an unknown class, when WM_CREATE answers -1, or when the window was
// destroyed before this returns.
HWND CreateWindowEx(std::uint32_t /*exStyle*/, const std::string& className, const std::string& windowName,
                    std::uint32_t style, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    auto cls = g_classes.find(Lower(className));
    if (cls == g_classes.end()) {
        return 0;
    }
    WindowRecord w;
    w.className = cls->second.lpszClassName;
    w.proc = cls->second.lpfnWndProc;
    w.classStyle = cls->second.style;
    w.title = windowName;
    w.style = style & ~WS_VISIBLE;
    w.x = x == CW_USEDEFAULT ? 0 : x;
    // A default x also decides y, whose own value is then ignored.
    w.y = x == CW_USEDEFAULT ? 0 : y;
    // A default width brings the default height with it, giving 640 by 480. Otherwise each is
    // replaced only if it is not positive: 800 by 0 becomes 800 by 480.
    w.width = width == CW_USEDEFAULT || width <= 0 ? 640 : width;
    w.height = width == CW_USEDEFAULT || height <= 0 ? 480 : height;
    // Rounds the byte count up to whole 32-bit slots: 4 bytes give (4 + 3) / 4 = 1 slot, 5 give 2
    // and 0 gives none.
    w.extra.assign(static_cast<std::size_t>(cls->second.cbWndExtra + 3) / 4, 0);
    if (RealBackend()) {
        // The last argument is true when neither caption bit is set, as for a plain WS_POPUP
        // window.
        w.native = detail::NativeCreate(windowName, {w.x, w.y, w.width, w.height}, (style & WS_CAPTION) == 0);
        w.nativeId = w.native != nullptr ? detail::NativeId(w.native) : 0;
    }
    if (w.native == nullptr) {
        detail::Trace("window", "headless window \"" + windowName + "\"");
    }
    HWND hwnd = g_nextWindow++;
    g_windows[hwnd] = std::move(w);
    if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
        // Looked up again because the procedure may have destroyed the window itself. A refused
        // window goes without WM_DESTROY.
        WindowRecord* created = Find(hwnd);
        if (created != nullptr) {
            detail::NativeDestroy(created->native);
            g_windows.erase(hwnd);
        }
        return 0;
    }
    if ((style & WS_VISIBLE) != 0 && IsWindow(hwnd)) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return IsWindow(hwnd) ? hwnd : 0;
}

// The record outlives WM_DESTROY and WM_NCDESTROY, so the procedure can still query its window
// while handling them. Only then are its messages, its timers and the record removed.
bool DestroyWindow(HWND hwnd) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr || w->destroying) {
        return false;
    }
    // Set before any message, so a nested DestroyWindow from inside the procedure returns false
    // instead of starting over.
    w->destroying = true;
    if (w->visible && w->native != nullptr) {
        detail::NativeShow(w->native, SW_HIDE);
    }
    Find(hwnd)->visible = false;
    Deactivate(hwnd);
    // Covers a window that held the focus without being active, for which Deactivate returns
    // early.
    if (g_focus == hwnd) {
        g_focus = 0;
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    // Done after the two messages so that anything the procedure posted to its window while
    // handling them goes too. A quit requested there survives, being a flag and not a queue entry.
    g_queue.erase(std::remove_if(g_queue.begin(), g_queue.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                  g_queue.end());
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }),
                   g_timers.end());
    if (WindowRecord* gone = Find(hwnd)) {
        detail::NativeDestroy(gone->native);
        g_windows.erase(hwnd);
    }
    return true;
}

bool IsWindow(HWND hwnd) {
    return Find(hwnd) != nullptr;
}

// Returns whether the window was visible before, not whether the call worked; an unknown handle
// also gives false.
bool ShowWindow(HWND hwnd, int command) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    bool wasVisible = w->visible;
    bool wasIconic = w->iconic;
    if (w->native != nullptr) {
        detail::NativeShow(w->native, command);
    }
    switch (command) {
    case SW_HIDE:
        w->visible = false;
        Deactivate(hwnd);
        return wasVisible;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        w->visible = true;
        w->iconic = true;
        g_translator.iconic = true;
        // A window that is already minimised gets no second WM_SIZE.
        if (!wasIconic) {
            SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        if (command == SW_MINIMIZE) {
            Deactivate(hwnd); // a minimised window hands activation on
        } else {
            Activate(hwnd);
        }
        return wasVisible;
    default:
        break;
    }
    // Every remaining command lands here and leaves the window visible and not minimised.
    w->visible = true;
    w->iconic = false;
    g_translator.iconic = false;
    // The native window may have taken another size when shown, and WM_SIZE below should report
    // the real one.
    RefreshRect(hwnd);
    w = Find(hwnd);
    // Showing a window that is already up in normal state sends no size and repaints nothing; it
    // is only activated.
    if (!wasVisible || wasIconic) {
        WPARAM kind = command == SW_SHOWMAXIMIZED ? SIZE_MAXIMIZED : SIZE_RESTORED;
        SendMessage(hwnd, WM_SIZE, kind,
                    MAKELPARAM(static_cast<std::uint32_t>(w->width), static_cast<std::uint32_t>(w->height)));
        InvalidateRect(hwnd, nullptr, true);
    }
    // The WM_SIZE handler may have destroyed the window.
    if (IsWindow(hwnd)) {
        Activate(hwnd);
    }
    return wasVisible;
}

bool IsWindowVisible(HWND hwnd) {
    const WindowRecord* w = Find(hwnd);
    return w != nullptr && w->visible;
}

bool IsIconic(HWND hwnd) {
    const WindowRecord* w = Find(hwnd);
    return w != nullptr && w->iconic;
}

bool OpenIcon(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return false;
    }
    ShowWindow(hwnd, SW_RESTORE);
    return true;
}

// Changes only the native stacking order; activation and focus stay as they are.
bool BringWindowToTop(HWND hwnd) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (w->native != nullptr) {
        detail::NativeRaise(w->native);
    }
    return true;
}

// Refuses negative sizes but accepts zero. The record is updated first, so the procedure sees the
// new position and size while handling WM_MOVE and WM_SIZE.
bool MoveWindow(HWND hwnd, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr || width < 0 || height < 0) {
        return false;
    }
    bool resized = w->width != width || w->height != height;
    bool moved = w->x != x || w->y != y;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    if (w->native != nullptr) {
        detail::NativeMove(w->native, {x, y, width, height});
    }
    if (moved) {
        // Each coordinate is cut to 16 bits: an x of -5 travels as 0xFFFB, and the receiver must
        // read it as signed.
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)));
    }
    if (resized && IsWindow(hwnd)) {
        SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)));
    }
    if (repaint && IsWindow(hwnd)) {
        InvalidateRect(hwnd, nullptr, true);
    }
    return true;
}

bool GetWindowRect(HWND hwnd, RECT& rect) {
    RefreshRect(hwnd);
    const WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    // Right and bottom lie just outside the window: x 10 with width 640 gives 650.
    rect = {w->x, w->y, w->x + w->width, w->y + w->height};
    return true;
}

bool GetClientRect(HWND hwnd, RECT& rect) {
    RefreshRect(hwnd);
    const WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    // No frame is taken off, so the client area has the window's full stored size.
    rect = {0, 0, w->width, w->height};
    return true;
}

bool SetWindowText(HWND hwnd, const std::string& text) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    w->title = text;
    if (w->native != nullptr) {
        detail::NativeSetTitle(w->native, text);
    }
    return true;
}

std::string GetWindowText(HWND hwnd) {
    const WindowRecord* w = Find(hwnd);
    return w == nullptr ? std::string() : w->title;
}

// The index is a byte offset into the extra bytes and must be a multiple of 4. A bad offset reads
// as 0, which cannot be told from a stored 0.
std::int32_t GetWindowLong(HWND hwnd, int index) {
    const WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    if (index == GWL_STYLE) {
        return static_cast<std::int32_t>(w->style | (w->visible ? WS_VISIBLE : 0));
    }
    if (index < 0 || index % 4 != 0 || static_cast<std::size_t>(index / 4) >= w->extra.size()) {
        return 0;
    }
    return w->extra[static_cast<std::size_t>(index / 4)];
}

// Returns the old value; a bad offset changes nothing. Writing the style never shows or hides the
// window, because WS_VISIBLE is masked out.
std::int32_t SetWindowLong(HWND hwnd, int index, std::int32_t value) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return 0;
    }
    std::int32_t previous = GetWindowLong(hwnd, index);
    if (index == GWL_STYLE) {
        w->style = static_cast<std::uint32_t>(value) & ~WS_VISIBLE;
    } else if (index >= 0 && index % 4 == 0 && static_cast<std::size_t>(index / 4) < w->extra.size()) {
        w->extra[static_cast<std::size_t>(index / 4)] = value;
    }
    return previous;
}

// Clips the rectangle to the window and merges it into the single pending one. WM_PAINT follows
// later from PeekMessage or UpdateWindow.
bool InvalidateRect(HWND hwnd, const RECT* rect, bool /*erase*/) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    RECT r = rect != nullptr ? *rect : RECT{0, 0, w->width, w->height};
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w->width);
    r.bottom = std::min(r.bottom, w->height);
    // Nothing of the rectangle lies inside the window. That is no error, and any update already
    // pending is left alone.
    if (r.left >= r.right || r.top >= r.bottom) {
        return true;
    }
    if (!w->hasUpdate) {
        w->update = r;
        w->hasUpdate = true;
    } else {
        // The union is one bounding box: 0,0 to 10,10 joined with 50,50 to 60,60 becomes 0,0 to
        // 60,60, including the untouched area between.
        w->update.left = std::min(w->update.left, r.left);
        w->update.top = std::min(w->update.top, r.top);
        w->update.right = std::max(w->update.right, r.right);
        w->update.bottom = std::max(w->update.bottom, r.bottom);
    }
    return true;
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
    WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    // One rectangle per window: only a rectangle covering all of it clears it.
    if (rect == nullptr || (rect->left <= w->update.left && rect->top <= w->update.top &&
                            rect->right >= w->update.right && rect->bottom >= w->update.bottom)) {
        w->hasUpdate = false;
        w->update = RECT{};
    }
    return true;
}

// Reports without clearing. The result says whether an update is pending, so a null rectangle is
// enough for a plain question.
bool GetUpdateRect(HWND hwnd, RECT* rect, bool /*erase*/) {
    const WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (rect != nullptr) {
        *rect = w->hasUpdate ? w->update : RECT{};
    }
    return w->hasUpdate;
}

// Paints at once, bypassing the queue. A hidden window keeps its pending update until it is shown.
bool UpdateWindow(HWND hwnd) {
    const WindowRecord* w = Find(hwnd);
    if (w == nullptr) {
        return false;
    }
    if (w->hasUpdate && w->visible) {
        SendMessage(hwnd, WM_PAINT, 0, 0);
        ValidateRect(hwnd, nullptr);
    }
    return true;
}

// The rectangle is copied out before validation, which resets it.
void BeginPaint(HWND hwnd, RECT& paintRect) {
    const WindowRecord* w = Find(hwnd);
    paintRect = w != nullptr && w->hasUpdate ? w->update : RECT{};
    ValidateRect(hwnd, nullptr);
}

// BeginPaint has already validated the window, so nothing is left to finish.
void EndPaint(HWND /*hwnd*/) {}

HWND GetActiveWindow() {
    return g_active;
}

// Passing 0 deactivates the active window; an unknown handle changes nothing. The previous active
// window is returned in each case.
HWND SetActiveWindow(HWND hwnd) {
    HWND previous = g_active;
    if (hwnd == 0) {
        Deactivate(g_active);
    } else if (IsWindow(hwnd)) {
        Activate(hwnd);
    }
    return previous;
}

HWND GetForegroundWindow() {
    return g_active;
}

HWND GetFocus() {
    return g_focus;
}

// Passing 0 drops the focus but leaves the active window active. An unknown handle returns 0, the
// same answer as when nothing had the focus.
HWND SetFocus(HWND hwnd) {
    HWND previous = g_focus;
    if (hwnd != 0 && !IsWindow(hwnd)) {
        return 0;
    }
    if (hwnd != 0 && g_active != hwnd) {
        Activate(hwnd); // focus on a top-level window makes it the active one
    } else {
        SetFocusTo(hwnd);
    }
    return previous;
}

bool IsApplicationActive() {
    return g_active != 0;
}

// The queue is a deque that grows as needed, so the size is only checked and not used.
bool SetMessageQueue(int size) {
    return size >= 1;
}

// Handle 0 is accepted and makes a thread message, which DispatchMessage will not deliver. Any
// other handle must be alive.
bool PostMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (hwnd != 0 && !IsWindow(hwnd)) {
        return false;
    }
    g_queue.push_back(Stamp(hwnd, message, wParam, lParam));
    return true;
}

bool PostThreadMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    return PostMessage(0, message, wParam, lParam);
}

// Calls the procedure directly and returns its result, overtaking everything queued. It leaves the
// time and position of the last retrieved message alone. A dead handle gives 0.
LRESULT SendMessage(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    const WindowRecord* w = Find(hwnd);
    if (w == nullptr || w->proc == nullptr) {
        return 0;
    }
    WNDPROC proc = w->proc; // the record may go away during the call
    return proc(hwnd, message, wParam, lParam);
}

// The order of the blocks below is the priority order: a busy queue holds back quit, paints and
// timers alike. Even a peek that removes nothing updates what GetMessageTime and GetMessagePos
// report.
bool PeekMessage(MSG& msg, HWND hwnd, std::uint32_t minFilter, std::uint32_t maxFilter, std::uint32_t removeFlags) {
    PumpHost();
    bool remove = (removeFlags & PM_REMOVE) != 0;
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (PassesFilter(*it, hwnd, minFilter, maxFilter)) {
            msg = *it;
            if (remove) {
                g_queue.erase(it);
            }
            g_lastMessage = msg;
            return true;
        }
    }
    // Only the range can hold a quit back; the window filter does not apply, since a quit belongs
    // to no window.
    if (g_quit && RangeHas(WM_QUIT, minFilter, maxFilter)) {
        msg = Stamp(0, WM_QUIT, static_cast<WPARAM>(g_quitCode), 0);
        if (remove) {
            g_quit = false;
        }
        g_lastMessage = msg;
        return true;
    }
    if (RangeHas(WM_PAINT, minFilter, maxFilter)) {
        for (const auto& [id, w] : g_windows) {
            // Hidden windows are passed over and keep their update. Among several candidates the
            // oldest window comes first.
            if (w.hasUpdate && w.visible && (hwnd == 0 || hwnd == id)) {
                // Stays pending until the window is validated, as on Windows.
                msg = Stamp(id, WM_PAINT, 0, 0);
                g_lastMessage = msg;
                return true;
            }
        }
    }
    if (RangeHas(WM_TIMER, minFilter, maxFilter)) {
        std::uint32_t now = TimeMs();
        for (Timer& t : g_timers) {
            // Unsigned subtraction stays right when the clock wraps: last 0xFFFFFFF0 and now 0x10
            // give 32 ms elapsed. Without removal the timer stays due.
            if ((hwnd == 0 || hwnd == t.hwnd) && now - t.last >= t.period) {
                msg = Stamp(t.hwnd, WM_TIMER, t.id, 0);
                if (remove) {
                    t.last = now; // a late timer fires once, with no catch-up
                }
                g_lastMessage = msg;
                return true;
            }
        }
    }
    return false;
}

// False means WM_QUIT, with its exit code in wParam, so the usual while loop ends there. The
// message is filled in either way.
bool GetMessage(MSG& msg, HWND hwnd, std::uint32_t minFilter, std::uint32_t maxFilter) {
    for (;;) {
        if (PeekMessage(msg, hwnd, minFilter, maxFilter, PM_REMOVE)) {
            return msg.message != WM_QUIT;
        }
        std::optional<std::uint32_t> wake = NextWake();
        if (RealBackend()) {
            // Each wait is capped at 100, so the loop keeps returning to PeekMessage, which is
            // where a stop signal is noticed.
            detail::NativeWait(wake ? std::min<std::uint32_t>(*wake, 100) : 100);
            continue;
        }
        if (!wake) {
            // Headless with nothing that could ever arrive: waiting would hang the run.
            msg = Stamp(0, WM_QUIT, 0, 0);
            return false;
        }
        // Headless, the sleep goes straight to the next due moment; with 0 left the loop simply
        // peeks again.
        if (*wake > 0) {
            SleepMs(*wake);
        }
    }
}

// The default action returns only for the signal that arrived, so after SIGTERM the SIGINT handler
// is still installed. Handling the same signal again needs another call.
void CloseWindowsOnStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // The handler is used once; the next signal finds the default action again.
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGTERM, SIGINT}) {
        // A signal ignored from the start (a run in the background, under nohup) stays ignored.
        struct sigaction previous {};
        // The null action only reads the current setting, which is then replaced unless it is to
        // ignore.
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

// A second call before the quit is read replaces the exit code and still yields a single WM_QUIT.
void PostQuitMessage(int exitCode) {
    g_quit = true;
    g_quitCode = exitCode;
}

// Call it after retrieving a key message and before the next retrieval. The character depends on
// the key states held at this moment, and keys such as Shift produce none. The message passed in
// is not changed.
bool TranslateMessage(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) {
        return false;
    }
    std::uint32_t ch = CharacterOfKey(static_cast<std::uint32_t>(msg.wParam), g_translator.keys);
    if (ch == 0) {
        return false;
    }
    // The copy keeps the window, time, position and lParam of the key press.
    MSG charMsg = msg;
    charMsg.message = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    charMsg.wParam = ch;
    // The character is the very next message retrieved, ahead of anything queued since.
    g_queue.push_front(charMsg);
    return true;
}

LRESULT DispatchMessage(const MSG& msg) {
    if (msg.hwnd == 0 || !IsWindow(msg.hwnd)) {
        return 0;
    }
    LRESULT result = SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    if (msg.message == WM_PAINT) {
        // A procedure that does not paint would otherwise get WM_PAINT forever.
        ValidateRect(msg.hwnd, nullptr);
    }
    return result;
}

// Closing is a chain of sent messages: Alt+F4 leads to WM_SYSCOMMAND, then WM_CLOSE, then
// DestroyWindow. Each passes through the window's own procedure, so a program can stop the chain
// by handling one itself.
LRESULT DefWindowProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT:
        ValidateRect(hwnd, nullptr);
        return 0;
    case WM_ERASEBKGND:
        // Nonzero tells the sender that the background counts as erased.
        return 1;
    case WM_SYSKEYDOWN:
        // WM_SYSKEYDOWN alone is not enough; the bit in lParam must show that Alt was down.
        if (wParam == VK_F4 && (static_cast<std::uint32_t>(lParam) & KF_ALTDOWN_BIT) != 0) {
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are not part of it: 0xF063 is treated as 0xF060,
        // SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

std::uint32_t GetMessageTime() {
    return g_lastMessage.time;
}

POINT GetMessagePos() {
    return g_lastMessage.pt;
}

// The stored 0x80 bit becomes the sign bit, so a negative result means down, and bit 0 carries the
// toggle state: 0x81 gives 0x8001. The mask keeps the index below 256.
std::int16_t GetKeyState(std::uint32_t virtualKey) {
    std::uint8_t k = g_translator.keys[virtualKey & 0xFF];
    return static_cast<std::int16_t>(((k & 0x80) != 0 ? 0x8000 : 0) | (k & 1));
}

// Reads the same table but leaves out the toggle bit.
std::int16_t GetAsyncKeyState(std::uint32_t virtualKey) {
    std::uint8_t k = g_translator.keys[virtualKey & 0xFF];
    return static_cast<std::int16_t>((k & 0x80) != 0 ? 0x8000 : 0);
}

// Needs a live window and a nonzero id, because 0 is the failure result. Setting an existing timer
// again changes its period and restarts its count.
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, std::uint32_t periodMs) {
    if (!IsWindow(hwnd) || id == 0) {
        return 0;
    }
    // Windows treats periods below 10 ms as 10.
    std::uint32_t period = std::max<std::uint32_t>(periodMs, 10);
    for (Timer& t : g_timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.period = period;
            t.last = TimeMs();
            return id;
        }
    }
    g_timers.push_back({hwnd, id, period, TimeMs()});
    return id;
}

bool KillTimer(HWND hwnd, std::uintptr_t id) {
    auto it =
        std::find_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == g_timers.end()) {
        return false;
    }
    g_timers.erase(it);
    // A WM_TIMER already retrieved is the caller's; none is queued, as timers are made on retrieval.
    return true;
}

// Hides and shows nest: the cursor is visible while the count is 0 or more, so two hides need two
// shows.
int ShowCursor(bool show) {
    g_cursorCount += show ? 1 : -1;
    if (RealBackend()) {
        detail::NativeShowCursor(g_cursorCount >= 0);
    }
    return g_cursorCount;
}

HCURSOR LoadCursor(std::uint32_t id) {
    return id == kCursorArrow || id == kCursorBusy || id == kCursorHand ? id : 0;
}

// The call count rises even when the cursor stays the same.
HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = g_cursor;
    g_cursor = cursor;
    ++g_cursorSets;
    if (RealBackend()) {
        detail::NativeSetCursor(cursor);
    }
    return previous;
}

HCURSOR GetCursor() {
    return g_cursor;
}

MouseSpeed GetMouseSpeed() {
    return g_mouseSpeed;
}

void SetMouseSpeed(const MouseSpeed& speed) {
    g_mouseSpeed = speed;
}

std::uint32_t CursorTestSetCalls() {
    return g_cursorSets;
}

int CursorTestShowCount() {
    return g_cursorCount;
}

bool GetCursorPos(POINT& point) {
    point.x = g_translator.lastX;
    point.y = g_translator.lastY;
    return true;
}

// The stored position changes at once, and no mouse message is queued here. The native cursor is
// moved only if the active window has a native counterpart.
bool SetCursorPos(std::int32_t x, std::int32_t y) {
    g_translator.lastX = x;
    g_translator.lastY = y;
    if (const WindowRecord* w = Find(g_active); w != nullptr && w->native != nullptr) {
        detail::NativeWarpCursor(w->native, x, y);
    }
    return true;
}

// The point stays as it is; the result says only whether the window exists.
bool ScreenToClient(HWND hwnd, POINT& /*point*/) {
    // Cursor positions are already given in the client's terms (see GetCursorPos).
    return IsWindow(hwnd);
}

bool ClientToScreen(HWND hwnd, POINT& /*point*/) {
    return IsWindow(hwnd);
}

// Kept in two places: the global restores the hook into the translator before each host event.
void SetWindowToLogicalHook(WindowToLogicalFn hook) {
    g_hook = hook;
    g_translator.toLogical = hook;
}

WindowToLogicalFn GetWindowToLogicalHook() {
    return g_hook;
}

void* NativeWindow(HWND hwnd) {
    const WindowRecord* w = Find(hwnd);
    return w == nullptr ? nullptr : w->native;
}

// Puts the module back to its starting state without sending any message, so procedures see no
// WM_DESTROY. Signal handlers already installed stay installed.
void WindowSystemReset() {
    for (auto& [id, w] : g_windows) {
        detail::NativeDestroy(w.native);
    }
    g_windows.clear();
    g_classes.clear();
    g_queue.clear();
    g_stopSignal = 0;
    g_quit = false;
    g_quitCode = 0;
    g_timers.clear();
    g_translator = EventTranslator{};
    g_active = 0;
    g_focus = 0;
    // Dropping the count to 0 would not by itself bring back a native cursor that is hidden, so it
    // is shown first.
    if (g_cursorCount < 0 && RealBackend()) {
        detail::NativeShowCursor(true);
    }
    g_cursorCount = 0;
    g_cursor = 0;
    g_cursorSets = 0;
    g_mouseSpeed = MouseSpeed{};
    g_lastMessage = MSG{};
    g_hook = nullptr;
    detail::ScriptReset();
    // Handles keep counting up, so a handle from before the reset stays stale.
}

} // namespace platform
