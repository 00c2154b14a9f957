// The real window backend under SDL's dummy video driver: SDL events pushed into SDL's own queue
// come out of PeekMessage as the window messages the program expects.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/backend.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace platform {
namespace {

// Leaves everything to the default handling, because the tests look at the queue and not at what a
// window procedure received.
LRESULT QuietProc(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// One message to compare. An empty wParam or lParam means that the value is not checked.
struct Expected {
    std::uint32_t message;
    std::optional<WPARAM> wParam;
    std::optional<LPARAM> lParam;
};

constexpr std::uint32_t kKeyDownBits = 1;
// A release carries the previous-state and up bits besides the repeat count of 1.
constexpr std::uint32_t kKeyUpBits = 1 | KF_PREVIOUS_BIT | KF_UP_BIT;

// Puts the scan code at bit 16: base 1 with scan 0x1E gives 0x001E0001. The cast through int32_t
// makes a word with its top bit set, as for a release, negative in a wider LPARAM too.
LPARAM KeyBits(std::uint32_t base, std::uint32_t scan, std::uint32_t extra = 0) {
    return static_cast<LPARAM>(static_cast<std::int32_t>(base | (scan << 16) | extra));
}

// Each test gets a real SDL window. The builders below make events addressed to it, Deliver pushes
// them, and Collect returns the messages they turned into.
class SdlEventsTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override {
        testing::ResetAll();
        // Later tests in the same program get the headless setting back.
        ForceHeadless(true);
    }

    // A fresh layer with one hidden real window, nothing queued.
    void Open() {
        testing::ResetAll();
        // SDL reads the driver name when its video part starts, so this has to come before the
        // window is made.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ForceHeadless(false);
        WNDCLASS cls;
        // Double clicks are reported only to window classes with this style. Without it the second
        // press would be a plain WM_LBUTTONDOWN.
        cls.style = CS_DBLCLKS;
        cls.lpfnWndProc = QuietProc;
        cls.lpszClassName = "Glimmerpit2";
        ASSERT_TRUE(RegisterClass(cls));
        hwnd = CreateWindowEx(0, "Glimmerpit2", "Glimmerpit2", WS_POPUP, 0, 0, 640, 480);
        ASSERT_NE(hwnd, 0u);
        auto* native = static_cast<SDL_Window*>(NativeWindow(hwnd));
        ASSERT_NE(native, nullptr) << "the real backend makes an SDL window";
        id = SDL_GetWindowID(native);
        Drain();
    }

    // Whatever SDL or the window made of its own so far is not part of a case.
    void Drain() {
        // The order matters: pumping brings pending driver events into SDL's queue, flushing
        // discards them, and Collect then empties the messages already made from earlier ones.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Collect();
    }

    // Takes messages off the queue without dispatching them, so the window procedure does not see
    // them from here.
    std::vector<MSG> Collect() {
        std::vector<MSG> out;
        MSG msg;
        while (PeekMessage(msg, 0, 0, 0, PM_REMOVE)) {
            out.push_back(msg);
            // A paint message keeps coming while part of the window is invalid, so without
            // validating it this loop would not end.
            if (msg.message == WM_PAINT) {
                ValidateRect(msg.hwnd, nullptr);
            }
        }
        return out;
    }

    // All events are queued before the first peek, so the backend can look ahead, as it must to
    // tell focus by a click from plain focus. SDL_PushEvent answers 1 when the event was queued
    // and 0 when it was filtered out.
    std::vector<MSG> Deliver(std::vector<SDL_Event> events) {
        for (SDL_Event& e : events) {
            EXPECT_EQ(SDL_PushEvent(&e), 1);
        }
        return Collect();
    }

    SDL_Event Window(SDL_WindowEventID what) const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = static_cast<Uint8>(what);
        return e;
    }
    // Only the scan code is filled in and the key symbol stays zero, so the translation has to
    // work from the scan code.
    SDL_Event Key(bool down, SDL_Scancode scancode, bool repeat = false) const {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = id;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        return e;
    }
    SDL_Event Motion(int x, int y) const {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = id;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // A click count of 2 marks the second press of a double click.
    SDL_Event Button(bool down, Uint8 button, int x, int y, Uint8 clicks = 1) const {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = id;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event Wheel(int y, bool flipped) const {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = id;
        e.wheel.y = y;
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        return e;
    }

    // Open replaces both values, so an event built earlier still carries the old window's id.
    HWND hwnd = 0;
    Uint32 id = 0;
};

// Readdresses an event to another window. SDL_Event is a union with the window id in a different
// member for each type, so the member is picked by type, and types not listed are left unchanged.
void Retarget(SDL_Event& e, Uint32 windowId) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        e.window.windowID = windowId;
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        e.key.windowID = windowId;
        break;
    case SDL_MOUSEMOTION:
        e.motion.windowID = windowId;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        e.button.windowID = windowId;
        break;
    case SDL_MOUSEWHEEL:
        e.wheel.windowID = windowId;
        break;
    default:
        break;
    }
}

void ExpectMessages(const std::vector<MSG>& got, const std::vector<Expected>& expected, const char* name) {
    // Stops here on a length mismatch, so the loop never indexes past the shorter list. ASSERT
    // leaves only this function, so a caller's remaining cases still run.
    ASSERT_EQ(got.size(), expected.size()) << name;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].message) << name << " #" << i;
        if (expected[i].wParam) {
            EXPECT_EQ(got[i].wParam, *expected[i].wParam) << name << " #" << i;
        }
        if (expected[i].lParam) {
            EXPECT_EQ(got[i].lParam, *expected[i].lParam) << name << " #" << i;
        }
    }
}

TEST_F(SdlEventsTest, DesktopEventsBecomeWindowMessages) {
    // Gaining focus sends WM_ACTIVATEAPP, WM_ACTIVATE and WM_SETFOCUS, and losing it sends their
    // counterparts in reverse. Activation counts as a click when a press follows with at most
    // motion between, not when a key comes first. A button held as focus goes is released at its
    // last position, (30, 40), and the real release at (35, 45) then produces nothing.
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<Expected> expected;
    };
    // Button messages carry the buttons down after the event. With right held, pressing middle
    // gives both flags, releasing right leaves MK_MBUTTON, and the last release gives 0.
    const WPARAM lbutton = MK_LBUTTON;
    // The two Shift keys share VK_SHIFT and differ by scan code, 0x36 and 0x2A, while right Ctrl
    // is told by the extended bit. A repeated press adds the previous-state bit. One wheel notch
    // is 120 in the high word, and a flipped wheel gives -120, which is 0xFF88 in 16 bits. Wheel
    // messages reuse the position of the last motion.
    const std::vector<Case> cases = {
        {"focus",
         {Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {{WM_ACTIVATEAPP, 1, {}}, {WM_ACTIVATE, WA_ACTIVE, {}}, {WM_SETFOCUS, {}, {}}}},
        {"focus by a click",
         {Window(SDL_WINDOWEVENT_FOCUS_GAINED), Motion(30, 40), Button(true, SDL_BUTTON_LEFT, 30, 40)},
         {{WM_ACTIVATEAPP, 1, {}},
          {WM_ACTIVATE, WA_CLICKACTIVE, {}},
          {WM_SETFOCUS, {}, {}},
          {WM_MOUSEMOVE, 0, MAKELPARAM(30, 40)},
          {WM_LBUTTONDOWN, lbutton, MAKELPARAM(30, 40)}}},
        {"a key before the click",
         {Window(SDL_WINDOWEVENT_FOCUS_GAINED), Key(true, SDL_SCANCODE_A), Button(true, SDL_BUTTON_LEFT, 1, 2)},
         {{WM_ACTIVATEAPP, 1, {}},
          {WM_ACTIVATE, WA_ACTIVE, {}},
          {WM_SETFOCUS, {}, {}},
          {WM_KEYDOWN, 'A', KeyBits(kKeyDownBits, 0x1E)},
          {WM_LBUTTONDOWN, lbutton, MAKELPARAM(1, 2)}}},
        {"focus lost with the button held",
         {Window(SDL_WINDOWEVENT_FOCUS_GAINED), Button(true, SDL_BUTTON_LEFT, 30, 40),
          Window(SDL_WINDOWEVENT_FOCUS_LOST), Button(false, SDL_BUTTON_LEFT, 35, 45)},
         {{WM_ACTIVATEAPP, 1, {}},
          {WM_ACTIVATE, WA_CLICKACTIVE, {}},
          {WM_SETFOCUS, {}, {}},
          {WM_LBUTTONDOWN, lbutton, MAKELPARAM(30, 40)},
          {WM_LBUTTONUP, 0, MAKELPARAM(30, 40)},
          {WM_KILLFOCUS, {}, {}},
          {WM_ACTIVATE, WA_INACTIVE, {}},
          {WM_ACTIVATEAPP, 0, {}}}},
        {"minimise", {Window(SDL_WINDOWEVENT_MINIMIZED)}, {{WM_SIZE, SIZE_MINIMIZED, {}}}},
        {"close", {Window(SDL_WINDOWEVENT_CLOSE)}, {{WM_CLOSE, 0, 0}}},
        {"keys with their sides",
         {Key(true, SDL_SCANCODE_RSHIFT), Key(true, SDL_SCANCODE_LSHIFT), Key(true, SDL_SCANCODE_RCTRL),
          Key(false, SDL_SCANCODE_RCTRL), Key(false, SDL_SCANCODE_LSHIFT), Key(false, SDL_SCANCODE_RSHIFT)},
         {{WM_KEYDOWN, VK_SHIFT, KeyBits(kKeyDownBits, 0x36)},
          {WM_KEYDOWN, VK_SHIFT, KeyBits(kKeyDownBits, 0x2A)},
          {WM_KEYDOWN, VK_CONTROL, KeyBits(kKeyDownBits, 0x1D, KF_EXTENDED_BIT)},
          {WM_KEYUP, VK_CONTROL, KeyBits(kKeyUpBits, 0x1D, KF_EXTENDED_BIT)},
          {WM_KEYUP, VK_SHIFT, KeyBits(kKeyUpBits, 0x2A)},
          {WM_KEYUP, VK_SHIFT, KeyBits(kKeyUpBits, 0x36)}}},
        {"auto-repeat",
         {Key(true, SDL_SCANCODE_UP), Key(true, SDL_SCANCODE_UP, true), Key(false, SDL_SCANCODE_UP)},
         {{WM_KEYDOWN, VK_UP, KeyBits(kKeyDownBits, 0x48, KF_EXTENDED_BIT)},
          {WM_KEYDOWN, VK_UP, KeyBits(kKeyDownBits, 0x48, KF_EXTENDED_BIT | KF_PREVIOUS_BIT)},
          {WM_KEYUP, VK_UP, KeyBits(kKeyUpBits, 0x48, KF_EXTENDED_BIT)}}},
        {"right Alt with F4",
         {Key(true, SDL_SCANCODE_RALT), Key(true, SDL_SCANCODE_F4)},
         {{WM_SYSKEYDOWN, VK_MENU, KeyBits(kKeyDownBits, 0x38, KF_EXTENDED_BIT | KF_ALTDOWN_BIT)},
          {WM_SYSKEYDOWN, VK_F4, KeyBits(kKeyDownBits, 0x3E, KF_ALTDOWN_BIT)}}},
        {"buttons",
         {Motion(100, 50), Button(true, SDL_BUTTON_RIGHT, 101, 51), Button(true, SDL_BUTTON_MIDDLE, 101, 51),
          Button(false, SDL_BUTTON_RIGHT, 102, 52), Button(false, SDL_BUTTON_MIDDLE, 102, 52)},
         {{WM_MOUSEMOVE, 0, MAKELPARAM(100, 50)},
          {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(101, 51)},
          {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, MAKELPARAM(101, 51)},
          {WM_RBUTTONUP, MK_MBUTTON, MAKELPARAM(102, 52)},
          {WM_MBUTTONUP, 0, MAKELPARAM(102, 52)}}},
        {"double click",
         {Button(true, SDL_BUTTON_LEFT, 5, 6), Button(false, SDL_BUTTON_LEFT, 5, 6),
          Button(true, SDL_BUTTON_LEFT, 5, 6, 2)},
         {{WM_LBUTTONDOWN, lbutton, MAKELPARAM(5, 6)},
          {WM_LBUTTONUP, 0, MAKELPARAM(5, 6)},
          {WM_LBUTTONDBLCLK, lbutton, MAKELPARAM(5, 6)}}},
        {"wheel at the last position",
         {Motion(10, 20), Wheel(1, false), Wheel(1, true)},
         {{WM_MOUSEMOVE, 0, MAKELPARAM(10, 20)},
          {WM_MOUSEWHEEL, static_cast<WPARAM>(120) << 16, MAKELPARAM(10, 20)},
          {WM_MOUSEWHEEL, static_cast<WPARAM>(0xFF88) << 16, MAKELPARAM(10, 20)}}},
    };
    for (const Case& c : cases) {
        Open(); // each case starts inactive with nothing held, in a window of a new id
        // The table was built with the id of the window from SetUp, which Open has just replaced.
        // The events are copied because the table is const, then pointed at the new window.
        std::vector<SDL_Event> events = c.events;
        for (SDL_Event& e : events) {
            Retarget(e, id);
        }
        ExpectMessages(Deliver(events), c.expected, c.name);
    }
}

TEST_F(SdlEventsTest, EventsTheProgramHasNoMessageForAreDropped) {
    SDL_Event stranger = Window(SDL_WINDOWEVENT_CLOSE);
    // An id that belongs to no window here. If it were not checked, a WM_CLOSE would turn up.
    stranger.window.windowID = id + 1000;
    SDL_Event touch = Motion(3, 4);
    // SDL marks mouse events it makes from touches with this id.
    touch.motion.which = SDL_TOUCH_MOUSEID;
    SDL_Event extraButton = Button(true, SDL_BUTTON_X1, 3, 4);
    SDL_Event unknownKey = Key(true, SDL_SCANCODE_AUDIOPLAY);
    SDL_Event shown = Window(SDL_WINDOWEVENT_SHOWN);
    EXPECT_TRUE(Deliver({stranger, touch, extraButton, unknownKey, shown}).empty());
    EXPECT_TRUE(IsWindow(hwnd));
}

TEST_F(SdlEventsTest, MinimiseRestoreAndExposeChangeTheWindowAndPaintIt) {
    // The window starts hidden, and it has to be visible for the paint messages below. Draining
    // removes what showing it produced.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    Drain();
    std::vector<MSG> got = Deliver({Window(SDL_WINDOWEVENT_MINIMIZED)});
    // The state has changed although the message was only collected, so the backend updates the
    // window itself without waiting for a dispatch.
    EXPECT_TRUE(IsIconic(hwnd));
    ExpectMessages(got, {{WM_SIZE, SIZE_MINIMIZED, {}}}, "minimise");
    got = Deliver({Window(SDL_WINDOWEVENT_RESTORED)});
    EXPECT_FALSE(IsIconic(hwnd));
    ExpectMessages(got, {{WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)}, {WM_PAINT, {}, {}}}, "restore");
    // The earlier paint was validated in Collect, so this one can only come from the expose event.
    ExpectMessages(Deliver({Window(SDL_WINDOWEVENT_EXPOSED)}), {{WM_PAINT, {}, {}}}, "expose");
}

TEST_F(SdlEventsTest, KeyStateTellsTheSidesAndTranslateMakesTheCharacter) {
    std::vector<MSG> got = Deliver({Key(true, SDL_SCANCODE_RSHIFT), Key(true, SDL_SCANCODE_Q)});
    ASSERT_EQ(got.size(), 2u);
    // A negative state means that the key is down. Only the right side reads as held, while plain
    // VK_SHIFT answers for either side.
    EXPECT_LT(GetKeyState(VK_RSHIFT), 0);
    EXPECT_GE(GetKeyState(VK_LSHIFT), 0);
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    // The second message is the Q press. Translating it queues a WM_CHAR, which the next peek
    // picks up.
    EXPECT_TRUE(TranslateMessage(got[1]));
    MSG msg;
    ASSERT_TRUE(PeekMessage(msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CHAR);
    // Upper case because Shift is still held.
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Q'));
}

TEST_F(SdlEventsTest, MousePositionsReachTheProgramInBackBufferCoordinates) {
    // Stands in for a renderer that shows the picture at twice its size: (1278, 958) becomes (639,
    // 479) and (640, 480) becomes (320, 240).
    SetWindowToLogicalHook([](HWND, std::int32_t& x, std::int32_t& y) {
        x /= 2;
        y /= 2;
    });
    std::vector<MSG> got = Deliver({Motion(1278, 958), Button(true, SDL_BUTTON_LEFT, 640, 480)});
    ExpectMessages(got, {{WM_MOUSEMOVE, 0, MAKELPARAM(639, 479)}, {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(320, 240)}},
                   "scaled");
}

// Works without the fixture, because the variable has to be set before the window exists. Both
// values run, so a window that ignored the setting would fail one of them.
TEST(SdlWindow, FullScreenSettingIsReadBeforeTheWindowIsPlaced) {
    for (bool full : {true, false}) {
        testing::ResetAll();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("GP2_FULLSCREEN", full ? "1" : "0", 1);
        ForceHeadless(false);
        WNDCLASS cls;
        cls.lpfnWndProc = QuietProc;
        cls.lpszClassName = "FullScreenTest";
        RegisterClass(cls);
        HWND hwnd = CreateWindowEx(0, "FullScreenTest", "full", WS_POPUP, 0, 0, 640, 480);
        auto* native = static_cast<SDL_Window*>(NativeWindow(hwnd));
        // The flags can only be read from a real window. The desktop full-screen value spans
        // several bits, one of them shared with ordinary full-screen, so the check below compares
        // the whole mask and not just a non-zero result.
        ASSERT_NE(native, nullptr);
        // Made full-screen at creation, before anything is presented.
        EXPECT_EQ((SDL_GetWindowFlags(native) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, full);
        // Cleared so that windows made by later tests are not affected.
        unsetenv("GP2_FULLSCREEN");
        testing::ResetAll();
        ForceHeadless(true);
    }
}

} // namespace
} // namespace platform
