/*
 * Turns hand-built host events into window messages through TranslateHostEvent and checks their
 * kind, order and packed parameters. An EventTranslator carries what earlier events left behind,
 * such as held keys, held buttons, activation and the minimised flag, so the order of events
 * matters both within one Feed call and across several calls on the same translator. Each test
 * builds its own translator, which keeps the tests independent. The last two tests leave events
 * aside and check the character and key table lookups directly.
 */
#include <gtest/gtest.h>

#include "platform/host_events.h"

namespace platform {
namespace {

// HWND is an integer type here, so a bare number serves as the window; the translator gets along
// without a real one being created.
constexpr HWND kWindow = 7;

HostEvent Event(HostEventKind kind) {
    HostEvent e;
    e.kind = kind;
    e.hwnd = kWindow;
    return e;
}

// A repeat is still a key-down event; the flag only says that the host generated it while the key
// was already held.
HostEvent Key(std::uint16_t hid, bool down, bool repeat = false) {
    HostEvent e = Event(down ? HostEventKind::kKeyDown : HostEventKind::kKeyUp);
    e.hid = hid;
    e.repeat = repeat;
    return e;
}

HostEvent Mouse(HostEventKind kind, std::int32_t x, std::int32_t y, MouseButton button = MouseButton::kLeft) {
    HostEvent e = Event(kind);
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

// The result holds only what this call's events produced, while their effect on state stays for
// the next call. Tests use this to set up a situation with one Feed and check the outcome of
// another.
std::vector<Delivery> Feed(EventTranslator& state, const std::vector<HostEvent>& events) {
    std::vector<Delivery> out;
    for (const HostEvent& e : events) {
        TranslateHostEvent(e, state, out);
    }
    return out;
}

// An invalidation carries no message number, so it is shown as 0xFFFFFFFF. It keeps its place in
// the list, and a stray one makes a comparison fail instead of vanishing.
std::vector<std::uint32_t> Messages(const std::vector<Delivery>& out) {
    std::vector<std::uint32_t> m;
    for (const Delivery& d : out) {
        m.push_back(d.kind == Delivery::Kind::kInvalidate ? 0xFFFFFFFFu : d.msg.message);
    }
    return m;
}

// These are USB HID keyboard usage numbers, the numbering the events use for keys; virtual keys
// and scan codes come out of the translation.
constexpr std::uint16_t kHidA = 4;
constexpr std::uint16_t kHidF4 = 61;
constexpr std::uint16_t kHidUp = 82;
constexpr std::uint16_t kHidLeftShift = 225;
constexpr std::uint16_t kHidRightShift = 229;
constexpr std::uint16_t kHidLeftAlt = 226;
constexpr std::uint16_t kHidRightCtrl = 228;

// wParam is the side-neutral code the message carries: both Shift keys expect VK_SHIFT. Telling
// the sides apart is left to scan and extended.
struct KeyCase {
    std::uint16_t hid;
    std::uint32_t wParam;
    std::uint32_t scan;
    bool extended;
};

class KeyMessageTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyMessageTest, PressAndReleaseCarryCodeScanAndTransitionBits) {
    const KeyCase& c = GetParam();
    EventTranslator state;
    std::vector<Delivery> out = Feed(state, {Key(c.hid, true), Key(c.hid, false)});
    ASSERT_EQ(out.size(), 2u);
    const MSG& down = out[0].msg;
    const MSG& up = out[1].msg;
    EXPECT_EQ(down.message, WM_KEYDOWN);
    EXPECT_EQ(up.message, WM_KEYUP);
    EXPECT_EQ(down.wParam, c.wParam);
    // The key-up flag is the top bit of the 32-bit value, so the signed lParam is made unsigned
    // before masking. For A, the checked parts of the press make 0x001E0001: repeat count 1 in the
    // low word, scan code 0x1E in bits 16 to 23, and the extended, previous and up bits clear.
    auto downBits = static_cast<std::uint32_t>(down.lParam);
    auto upBits = static_cast<std::uint32_t>(up.lParam);
    EXPECT_EQ(downBits & 0xFFFF, 1u);
    EXPECT_EQ((downBits >> 16) & 0xFF, c.scan);
    EXPECT_EQ((downBits & KF_EXTENDED_BIT) != 0, c.extended);
    EXPECT_EQ(downBits & (KF_PREVIOUS_BIT | KF_UP_BIT), 0u);
    // A release reports the key as previously down and now going up, so both bits are set
    // together.
    EXPECT_EQ(upBits & (KF_PREVIOUS_BIT | KF_UP_BIT), KF_PREVIOUS_BIT | KF_UP_BIT);
    EXPECT_EQ((upBits >> 16) & 0xFF, c.scan);
}

// The rows pick keys that are easy to mix up. Usage 88 is the keypad Enter, which has the main
// Enter's code and scan 0x1C and differs by the extended bit. Right Control likewise is 0x1D plus
// that bit, but right Shift has a scan code of its own, 0x36, and is not extended.
INSTANTIATE_TEST_SUITE_P(Keys, KeyMessageTest,
                         ::testing::Values(KeyCase{kHidA, 'A', 0x1E, false}, KeyCase{kHidUp, VK_UP, 0x48, true},
                                           KeyCase{41, VK_ESCAPE, 0x01, false}, KeyCase{88, VK_RETURN, 0x1C, true},
                                           KeyCase{kHidLeftShift, VK_SHIFT, 0x2A, false},
                                           KeyCase{kHidRightShift, VK_SHIFT, 0x36, false},
                                           KeyCase{kHidRightCtrl, VK_CONTROL, 0x1D, true},
                                           KeyCase{98, VK_NUMPAD0, 0x52, false}));

TEST(HostEvents, LeftAndRightModifiersAreToldApartInTheKeyState) {
    EventTranslator state;
    Feed(state, {Key(kHidRightShift, true)});
    // Bit 0x80 of a key's entry means held. VK_SHIFT combines the two sides and is down while
    // either of them is.
    EXPECT_TRUE(state.keys[VK_RSHIFT] & 0x80);
    EXPECT_FALSE(state.keys[VK_LSHIFT] & 0x80);
    EXPECT_TRUE(state.keys[VK_SHIFT] & 0x80);
    // The left key goes down before the right one comes up, so one Shift is held throughout.
    // Clearing VK_SHIFT on any Shift release would fail here.
    Feed(state, {Key(kHidLeftShift, true), Key(kHidRightShift, false)});
    EXPECT_TRUE(state.keys[VK_SHIFT] & 0x80) << "the left one is still held";
    Feed(state, {Key(kHidLeftShift, false)});
    EXPECT_FALSE(state.keys[VK_SHIFT] & 0x80);
}

TEST(HostEvents, AutoRepeatSetsThePreviousStateBit) {
    EventTranslator state;
    std::vector<Delivery> out = Feed(state, {Key(kHidA, true), Key(kHidA, true, true)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].msg.message, WM_KEYDOWN);
    EXPECT_NE(static_cast<std::uint32_t>(out[1].msg.lParam) & KF_PREVIOUS_BIT, 0u);
}

TEST(HostEvents, AltMakesSystemKeysWithTheContextBit) {
    EventTranslator state;
    std::vector<Delivery> out =
        Feed(state, {Key(kHidLeftAlt, true), Key(kHidF4, true), Key(kHidF4, false), Key(kHidLeftAlt, false)});
    // Alt's release ends as WM_KEYUP because F4 was pressed during the hold. The same release
    // after Alt alone is WM_SYSKEYUP, so the outcome depends on what happened since Alt went down.
    std::vector<std::uint32_t> expected = {WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYUP};
    EXPECT_EQ(Messages(out), expected);
    EXPECT_EQ(out[1].msg.wParam, VK_F4);
    EXPECT_NE(static_cast<std::uint32_t>(out[1].msg.lParam) & KF_ALTDOWN_BIT, 0u);

    // Alt pressed and released alone keeps to system keys.
    out = Feed(state, {Key(kHidLeftAlt, true), Key(kHidLeftAlt, false)});
    EXPECT_EQ(Messages(out), (std::vector<std::uint32_t>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
}

TEST(HostEvents, AReleaseWithoutItsPressIsDropped) {
    EventTranslator state;
    // The translator starts with no key held, so this release has no press to match and yields no
    // message.
    EXPECT_TRUE(Feed(state, {Key(kHidA, false)}).empty());
}

TEST(HostEvents, MousePositionsArePackedInLogicalCoordinates) {
    EventTranslator state;
    // The hook changes the coordinates in place before they are packed. Here 1278 and 958 halve to
    // 639 and 479, and lParam takes y in the high word and x in the low word.
    state.toLogical = [](HWND, std::int32_t& x, std::int32_t& y) {
        x /= 2;
        y /= 2;
    };
    std::vector<Delivery> out = Feed(state, {Mouse(HostEventKind::kMouseMove, 1278, 958)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].msg.message, WM_MOUSEMOVE);
    EXPECT_EQ(out[0].msg.lParam, (479 << 16) | 639);
}

TEST(HostEvents, ButtonsUseTheirOwnMessagesAndFlags) {
    struct Case {
        MouseButton button;
        std::uint32_t down;
        std::uint32_t flag;
    };
    for (Case c :
         {Case{MouseButton::kLeft, WM_LBUTTONDOWN, MK_LBUTTON}, Case{MouseButton::kRight, WM_RBUTTONDOWN, MK_RBUTTON},
          Case{MouseButton::kMiddle, WM_MBUTTONDOWN, MK_MBUTTON}}) {
        // A new translator for each button keeps the flags of one case out of the next.
        EventTranslator state;
        std::vector<Delivery> out = Feed(state, {Mouse(HostEventKind::kButtonDown, 10, 20, c.button),
                                                 Mouse(HostEventKind::kButtonUp, 11, 21, c.button)});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].msg.message, c.down);
        EXPECT_EQ(out[0].msg.wParam, c.flag);
        EXPECT_EQ(out[0].msg.lParam, (20 << 16) | 10);
        // In the Win32 numbering each button's up message directly follows its down message. The
        // wParam flags describe the buttons after the event, so they are zero once the only held
        // button is released.
        EXPECT_EQ(out[1].msg.message, c.down + 1);
        EXPECT_EQ(out[1].msg.wParam, 0u);
        EXPECT_EQ(out[1].msg.lParam, (21 << 16) | 11);
    }
}

TEST(HostEvents, DoubleClicksOnlyForWindowsThatAskForThem) {
    EventTranslator state;
    HostEvent second = Mouse(HostEventKind::kButtonDown, 1, 1);
    second.clicks = 2;
    EXPECT_EQ(Feed(state, {second})[0].msg.message, WM_LBUTTONDOWN);
    // The button is let go so that the next press starts from a released button, as in a real
    // second click.
    Feed(state, {Mouse(HostEventKind::kButtonUp, 1, 1)});
    second.windowWantsDoubleClicks = true;
    EXPECT_EQ(Feed(state, {second})[0].msg.message, WM_LBUTTONDBLCLK);
}

TEST(HostEvents, LosingFocusWithAButtonHeldDeliversItsRelease) {
    EventTranslator state;
    // The move after the press makes the last known position, 50,60, differ from where the button
    // went down, 5,6. The focus event sets no position, so the release delivered for it has to use
    // the remembered one.
    Feed(state, {Event(HostEventKind::kFocusGained), Mouse(HostEventKind::kButtonDown, 5, 6),
                 Mouse(HostEventKind::kMouseMove, 50, 60)});
    std::vector<Delivery> out = Feed(state, {Event(HostEventKind::kFocusLost)});
    // The release comes first, while the window still has the focus; after it, the loss is
    // reported in the reverse order of a gain.
    std::vector<std::uint32_t> expected = {WM_LBUTTONUP, WM_KILLFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP};
    ASSERT_EQ(Messages(out), expected);
    EXPECT_EQ(out[0].msg.lParam, (60 << 16) | 50);
    EXPECT_EQ(LOWORD(out[2].msg.wParam), WA_INACTIVE);
    // The real release arriving later is not delivered twice.
    EXPECT_TRUE(Feed(state, {Mouse(HostEventKind::kButtonUp, 50, 60)}).empty());
}

TEST(HostEvents, ActivationIsReportedOnlyOnChange) {
    EventTranslator state;
    std::vector<Delivery> out = Feed(state, {Event(HostEventKind::kFocusGained)});
    EXPECT_EQ(Messages(out), (std::vector<std::uint32_t>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(out[0].msg.wParam, 1u);
    EXPECT_EQ(LOWORD(out[1].msg.wParam), WA_ACTIVE);
    // The window is already active, so a second gain changes nothing and yields no messages.
    EXPECT_TRUE(Feed(state, {Event(HostEventKind::kFocusGained)}).empty());

    // Without this loss the click would find the window active and be dropped as a repeat.
    Feed(state, {Event(HostEventKind::kFocusLost)});
    HostEvent click = Event(HostEventKind::kFocusGained);
    click.byClick = true;
    out = Feed(state, {click});
    EXPECT_EQ(LOWORD(out[1].msg.wParam), WA_CLICKACTIVE);
}

TEST(HostEvents, FocusLossForgetsHeldKeysButKeepsToggles) {
    EventTranslator state;
    // Usage 57 is Caps Lock, pressed and released so that only its toggle remains, while A is left
    // held.
    Feed(state, {Event(HostEventKind::kFocusGained), Key(57, true), Key(57, false), Key(kHidA, true)});
    EXPECT_TRUE(state.keys['A'] & 0x80);
    Feed(state, {Event(HostEventKind::kFocusLost)});
    EXPECT_FALSE(state.keys['A'] & 0x80);
    // Bit 1 is the toggle and bit 0x80 the held state. Focus loss clears only the latter, so Caps
    // Lock stays on.
    EXPECT_EQ(state.keys[VK_CAPITAL] & 1, 1);
}

TEST(HostEvents, MinimiseRestoreExposeAndClose) {
    EventTranslator state;
    HostEvent restored = Event(HostEventKind::kRestored);
    // For a restore, x and y carry the window's new size, which goes into lParam as height 480
    // over width 640.
    restored.x = 640;
    restored.y = 480;
    // Two minimise events give one WM_SIZE, since the second finds the window already iconic.
    std::vector<Delivery> out = Feed(state, {Event(HostEventKind::kMinimized), Event(HostEventKind::kMinimized)});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].msg.message, WM_SIZE);
    EXPECT_EQ(out[0].msg.wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(state.iconic);
    out = Feed(state, {restored});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].msg.wParam, SIZE_RESTORED);
    EXPECT_EQ(out[0].msg.lParam, (480 << 16) | 640);
    EXPECT_EQ(out[1].kind, Delivery::Kind::kInvalidate);
    EXPECT_FALSE(state.iconic);
    out = Feed(state, {Event(HostEventKind::kExposed), Event(HostEventKind::kCloseRequested)});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, Delivery::Kind::kInvalidate);
    EXPECT_EQ(out[1].msg.message, WM_CLOSE);
}

TEST(HostEvents, WheelNotchesAre120) {
    EventTranslator state;
    HostEvent wheel = Event(HostEventKind::kWheel);
    wheel.wheel = -1;
    std::vector<Delivery> out = Feed(state, {wheel});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].msg.message, WM_MOUSEWHEEL);
    // The high word reads as unsigned, 65416 for one notch towards the user; the cast brings back
    // -120.
    EXPECT_EQ(static_cast<std::int16_t>(HIWORD(out[0].msg.wParam)), -120);
}

TEST(HostEvents, CharactersOfAUsBoard) {
    // ch is the expected character, with 0 for keys that produce none, such as F1 and the arrows.
    // Shift and Caps Lock cancel out on letters, and Control with a letter gives its place in the
    // alphabet: C is 67 - 65 + 1 = 3.
    struct Case {
        std::uint32_t vk;
        bool shift;
        bool control;
        bool caps;
        std::uint32_t ch;
    };
    const Case cases[] = {
        {'A', false, false, false, 'a'},        {'A', true, false, false, 'A'},
        {'A', false, false, true, 'A'},         {'A', true, false, true, 'a'},
        {'C', false, true, false, 3},           {'1', true, false, false, '!'},
        {'0', false, false, false, '0'},        {VK_OEM_2, true, false, false, '?'},
        {VK_RETURN, false, false, false, '\r'}, {VK_ESCAPE, false, false, false, 27},
        {VK_F1, false, false, false, 0},        {VK_LEFT, false, false, false, 0},
        {VK_NUMPAD7, false, false, false, '7'},
    };
    for (const Case& c : cases) {
        // The key state is filled by hand, using bit 0x80 for held modifiers and bit 1 for the
        // Caps Lock toggle, so no translator is involved.
        std::array<std::uint8_t, 256> keys{};
        if (c.shift) {
            keys[VK_SHIFT] = 0x80;
        }
        if (c.control) {
            keys[VK_CONTROL] = 0x80;
        }
        if (c.caps) {
            keys[VK_CAPITAL] = 1;
        }
        EXPECT_EQ(CharacterOfKey(c.vk, keys), c.ch) << "vk " << c.vk;
    }
}

TEST(HostEvents, KeyTableLookups) {
    ASSERT_NE(KeyByVirtualKey(VK_CONTROL), nullptr);
    // The side-neutral code resolves to the left key's entry.
    EXPECT_EQ(KeyByVirtualKey(VK_CONTROL)->virtualKey, VK_LCONTROL);
    ASSERT_NE(KeyByHid(kHidRightCtrl), nullptr);
    // The right Control key is DirectInput's 157 (0x1D | 0x80).
    EXPECT_EQ(KeyByHid(kHidRightCtrl)->scanCode | (KeyByHid(kHidRightCtrl)->extended ? 0x80 : 0), 157);
    // Unknown usages, whether 0 or beyond the table, give a null pointer, so callers have to check
    // before reading the entry.
    EXPECT_EQ(KeyByHid(0), nullptr);
    EXPECT_EQ(KeyByHid(999), nullptr);
}

} // namespace
} // namespace platform
