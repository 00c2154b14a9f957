/*
 * Turns host window, keyboard and mouse events into the message sequence a Windows program
 * expects. TranslateHostEvent takes one event, updates the EventTranslator it is given and appends
 * zero or more deliveries to a vector, so events must be fed in the order they happened. The
 * translator carries held keys, toggles, mouse buttons, pointer position, focus and minimised
 * state from one event to the next, and these decide which events are dropped as duplicates or
 * strays. Key events pass through a static table from HID usage to virtual key and scan code, then
 * through MakeKeyMessage, which changes the key state as well as building the message.
 * CharacterOfKey reads the same kind of key array to find the character a key types.
 */
#include "platform/host_events.h"

namespace platform {
namespace {

// Marks the keys Windows calls extended. The flag is what separates keys sharing a scan code: main
// Enter and keypad Enter are both 0x1C, and the Up arrow and keypad 8 are both 0x48.
constexpr bool kExt = true;

// US board. Keypad digits are given as with Num Lock on, which is how the program reads them.
constexpr KeyInfo kKeys[] = {
    {4, 'A', 0x1E, false},
    {5, 'B', 0x30, false},
    {6, 'C', 0x2E, false},
    {7, 'D', 0x20, false},
    {8, 'E', 0x12, false},
    {9, 'F', 0x21, false},
    {10, 'G', 0x22, false},
    {11, 'H', 0x23, false},
    {12, 'I', 0x17, false},
    {13, 'J', 0x24, false},
    {14, 'K', 0x25, false},
    {15, 'L', 0x26, false},
    {16, 'M', 0x32, false},
    {17, 'N', 0x31, false},
    {18, 'O', 0x18, false},
    {19, 'P', 0x19, false},
    {20, 'Q', 0x10, false},
    {21, 'R', 0x13, false},
    {22, 'S', 0x1F, false},
    {23, 'T', 0x14, false},
    {24, 'U', 0x16, false},
    {25, 'V', 0x2F, false},
    {26, 'W', 0x11, false},
    {27, 'X', 0x2D, false},
    {28, 'Y', 0x15, false},
    {29, 'Z', 0x2C, false},
    {30, '1', 0x02, false},
    {31, '2', 0x03, false},
    {32, '3', 0x04, false},
    {33, '4', 0x05, false},
    {34, '5', 0x06, false},
    {35, '6', 0x07, false},
    {36, '7', 0x08, false},
    {37, '8', 0x09, false},
    {38, '9', 0x0A, false},
    {39, '0', 0x0B, false},
    {40, VK_RETURN, 0x1C, false},
    {41, VK_ESCAPE, 0x01, false},
    {42, VK_BACK, 0x0E, false},
    {43, VK_TAB, 0x0F, false},
    {44, VK_SPACE, 0x39, false},
    {45, VK_OEM_MINUS, 0x0C, false},
    {46, VK_OEM_PLUS, 0x0D, false},
    {47, VK_OEM_4, 0x1A, false},
    {48, VK_OEM_6, 0x1B, false},
    {49, VK_OEM_5, 0x2B, false},
    {50, VK_OEM_5, 0x2B, false}, // the non-US '#' key sits where '\' is
    {51, VK_OEM_1, 0x27, false},
    {52, VK_OEM_7, 0x28, false},
    {53, VK_OEM_3, 0x29, false},
    {54, VK_OEM_COMMA, 0x33, false},
    {55, VK_OEM_PERIOD, 0x34, false},
    {56, VK_OEM_2, 0x35, false},
    {57, VK_CAPITAL, 0x3A, false},
    {58, VK_F1, 0x3B, false},
    {59, VK_F2, 0x3C, false},
    {60, VK_F3, 0x3D, false},
    {61, VK_F4, 0x3E, false},
    {62, VK_F5, 0x3F, false},
    {63, VK_F6, 0x40, false},
    {64, VK_F7, 0x41, false},
    {65, VK_F8, 0x42, false},
    {66, VK_F9, 0x43, false},
    {67, VK_F10, 0x44, false},
    {68, VK_F11, 0x57, false},
    {69, VK_F12, 0x58, false},
    {70, VK_SNAPSHOT, 0x37, kExt},
    {71, VK_SCROLL, 0x46, false},
    {72, VK_PAUSE, 0x45, false},
    {73, VK_INSERT, 0x52, kExt},
    {74, VK_HOME, 0x47, kExt},
    {75, VK_PRIOR, 0x49, kExt},
    {76, VK_DELETE, 0x53, kExt},
    {77, VK_END, 0x4F, kExt},
    {78, VK_NEXT, 0x51, kExt},
    {79, VK_RIGHT, 0x4D, kExt},
    {80, VK_LEFT, 0x4B, kExt},
    {81, VK_DOWN, 0x50, kExt},
    {82, VK_UP, 0x48, kExt},
    {83, VK_NUMLOCK, 0x45, kExt},
    {84, VK_DIVIDE, 0x35, kExt},
    {85, VK_MULTIPLY, 0x37, false},
    {86, VK_SUBTRACT, 0x4A, false},
    {87, VK_ADD, 0x4E, false},
    {88, VK_RETURN, 0x1C, kExt},
    {89, VK_NUMPAD1, 0x4F, false},
    {90, VK_NUMPAD2, 0x50, false},
    {91, VK_NUMPAD3, 0x51, false},
    {92, VK_NUMPAD4, 0x4B, false},
    {93, VK_NUMPAD5, 0x4C, false},
    {94, VK_NUMPAD6, 0x4D, false},
    {95, VK_NUMPAD7, 0x47, false},
    {96, VK_NUMPAD8, 0x48, false},
    {97, VK_NUMPAD9, 0x49, false},
    {98, VK_NUMPAD0, 0x52, false},
    {99, VK_DECIMAL, 0x53, false},
    {100, VK_OEM_102, 0x56, false},
    {101, VK_APPS, 0x5D, kExt},
    {224, VK_LCONTROL, 0x1D, false},
    {225, VK_LSHIFT, 0x2A, false},
    {226, VK_LMENU, 0x38, false},
    {227, VK_LWIN, 0x5B, kExt},
    {228, VK_RCONTROL, 0x1D, kExt},
    {229, VK_RSHIFT, 0x36, false},
    {230, VK_RMENU, 0x38, kExt},
    {231, VK_RWIN, 0x5C, kExt},
};

// Bit 0x80 of an entry means held. The mask keeps the index inside the 256 entries whatever code
// is passed.
bool Down(const std::array<std::uint8_t, 256>& keys, std::uint32_t vk) {
    return (keys[vk & 0xFF] & 0x80) != 0;
}

void SetKey(std::array<std::uint8_t, 256>& keys, std::uint32_t vk, bool down) {
    // Bit 0x80 is the held state and bit 1 the toggle. From 0x00 a press gives 0x81, the release
    // 0x01, the next press 0x80 and its release 0x00. An auto-repeated press finds 0x80 already
    // set and leaves the toggle alone.
    std::uint8_t& k = keys[vk & 0xFF];
    if (down && (k & 0x80) == 0) {
        k ^= 1; // toggles flip on each press, as Caps Lock's light does
    }
    k = static_cast<std::uint8_t>(down ? (k | 0x80) : (k & ~0x80));
}

// Updates both the side-specific and the generic entry of a modifier.
void UpdateKeyState(std::array<std::uint8_t, 256>& keys, std::uint32_t vk, bool down) {
    // The side-specific entry has to change first, because the generic one is worked out from both
    // sides below.
    SetKey(keys, vk, down);
    std::uint32_t generic = GenericVirtualKey(vk);
    if (generic != vk) {
        // With both Shifts held, releasing the left one leaves VK_SHIFT down, since the right
        // still holds it. Copying the new state of one side would lose that.
        bool either = down;
        switch (generic) {
        case VK_SHIFT:
            either = Down(keys, VK_LSHIFT) || Down(keys, VK_RSHIFT);
            break;
        case VK_CONTROL:
            either = Down(keys, VK_LCONTROL) || Down(keys, VK_RCONTROL);
            break;
        default:
            either = Down(keys, VK_LMENU) || Down(keys, VK_RMENU);
            break;
        }
        SetKey(keys, generic, either);
    }
}

std::uint32_t ModifierFlags(const EventTranslator& state) {
    // The held buttons are kept as MK_ flags already, so they go into wParam without conversion.
    std::uint32_t flags = state.buttons;
    if (Down(state.keys, VK_SHIFT)) {
        flags |= MK_SHIFT;
    }
    if (Down(state.keys, VK_CONTROL)) {
        flags |= MK_CONTROL;
    }
    return flags;
}

std::uint32_t ButtonFlag(MouseButton button) {
    switch (button) {
    case MouseButton::kLeft:
        return MK_LBUTTON;
    case MouseButton::kRight:
        return MK_RBUTTON;
    default:
        return MK_MBUTTON;
    }
}

// WM_xBUTTONDOWN; up is +1 and double click +2.
std::uint32_t ButtonDownMessage(MouseButton button) {
    switch (button) {
    case MouseButton::kLeft:
        return WM_LBUTTONDOWN;
    case MouseButton::kRight:
        return WM_RBUTTONDOWN;
    default:
        return WM_MBUTTONDOWN;
    }
}

// The position comes from the translator and not from the event, so key and focus messages also
// carry the last known pointer position.
MSG Message(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam, std::uint32_t time,
            const EventTranslator& state) {
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = time;
    msg.pt.x = state.lastX;
    msg.pt.y = state.lastY;
    return msg;
}

void Post(std::vector<Delivery>& out, const MSG& msg) {
    out.push_back({Delivery::Kind::kPost, msg});
}

// Stores the position that Message and PointParam read, so it must run before either of them for
// the same event. Without a toLogical hook the host coordinates are used as they are.
void MovePointer(const HostEvent& event, EventTranslator& state) {
    std::int32_t x = event.x;
    std::int32_t y = event.y;
    if (state.toLogical != nullptr) {
        state.toLogical(event.hwnd, x, y);
    }
    state.lastX = x;
    state.lastY = y;
}

// Packs x into the low word and y into the high word: (10, 20) becomes 0x0014000A. A negative
// coordinate keeps its low 16 bits, so -1 is stored as 0xFFFF.
LPARAM PointParam(const EventTranslator& state) {
    return MAKELPARAM(static_cast<std::uint32_t>(state.lastX), static_cast<std::uint32_t>(state.lastY));
}

// A button held while focus goes elsewhere would never see its release: widgets waiting for it
// would stay pressed. The release is made up here, at the last known position.
void ReleaseHeldButtons(HWND hwnd, std::uint32_t time, EventTranslator& state, std::vector<Delivery>& out) {
    for (MouseButton button : {MouseButton::kLeft, MouseButton::kRight, MouseButton::kMiddle}) {
        std::uint32_t flag = ButtonFlag(button);
        if ((state.buttons & flag) != 0) {
            // Cleared before the message is built, so the flags show only what is still held. With
            // left and right down, the left release carries MK_RBUTTON and the right release that
            // follows carries no button. It also makes kButtonUp ignore the real release if that
            // arrives later.
            state.buttons &= ~flag;
            Post(out,
                 Message(hwnd, ButtonDownMessage(button) + 1, ModifierFlags(state), PointParam(state), time, state));
        }
    }
}

} // namespace

// Returns a pointer into the static table, which stays valid for the life of the program, or null
// for a usage not listed.
const KeyInfo* KeyByHid(std::uint16_t hid) {
    for (const KeyInfo& key : kKeys) {
        if (key.hid == hid) {
            return &key;
        }
    }
    return nullptr;
}

const KeyInfo* KeyByVirtualKey(std::uint32_t virtualKey) {
    // The table holds modifiers by side only, so a generic code is looked up as its left key.
    std::uint32_t wanted = virtualKey;
    switch (virtualKey) {
    case VK_SHIFT:
        wanted = VK_LSHIFT;
        break;
    case VK_CONTROL:
        wanted = VK_LCONTROL;
        break;
    case VK_MENU:
        wanted = VK_LMENU;
        break;
    default:
        break;
    }
    // The first match wins where a virtual key is listed twice: VK_RETURN finds the main Enter and
    // not the keypad's, so the answer is not extended.
    for (const KeyInfo& key : kKeys) {
        if (key.virtualKey == wanted) {
            return &key;
        }
    }
    return nullptr;
}

// A code without sides comes back unchanged, which UpdateKeyState takes to mean there is no second
// entry to update.
std::uint32_t GenericVirtualKey(std::uint32_t virtualKey) {
    switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return virtualKey;
    }
}

MSG MakeKeyMessage(HWND hwnd, const KeyInfo& key, bool down, bool repeat, std::uint32_t time, EventTranslator& state) {
    // Read before UpdateKeyState runs; afterwards a first press would look like a repeat.
    bool wasDown = Down(state.keys, key.virtualKey);
    std::uint32_t generic = GenericVirtualKey(key.virtualKey);
    bool isAlt = generic == VK_MENU;
    bool sys = false;
    if (down) {
        if (isAlt) {
            // Tracks whether Alt has been pressed with no other key since. A fresh press sets it,
            // while a repeat keeps the old value, so Alt, then F, then a repeat of Alt stays
            // false.
            state.altAlone = !wasDown || state.altAlone;
        } else {
            state.altAlone = false;
        }
        UpdateKeyState(state.keys, key.virtualKey, true);
        // Read after the update, so the press of Alt itself already counts as a system key. F10
        // without Alt counts too, as it opens the menu in Windows.
        bool alt = Down(state.keys, VK_MENU);
        // Alt with Control is AltGr on many boards, which types characters rather than commands.
        sys = (alt && !Down(state.keys, VK_CONTROL)) || (generic == VK_F10 && !alt);
    } else {
        bool altBefore = Down(state.keys, VK_MENU);
        UpdateKeyState(state.keys, key.virtualKey, false);
        if (isAlt) {
            // Alt released after nothing else gives WM_SYSKEYUP, the sign to enter the menu. After
            // Alt+F it gives a plain WM_KEYUP, so using a shortcut does not open the menu as well.
            sys = state.altAlone && !Down(state.keys, VK_CONTROL);
            state.altAlone = false;
        } else {
            sys = (altBefore && !Down(state.keys, VK_CONTROL)) || generic == VK_F10;
        }
    }
    std::uint32_t lParam = 1; // repeat count: one message per press, as the desktop gives them
    // The scan code goes in bits 16 to 23: a first press of A, scan code 0x1E, gives 0x001E0001.
    lParam |= static_cast<std::uint32_t>(key.scanCode) << 16;
    if (key.extended) {
        lParam |= KF_EXTENDED_BIT;
    }
    // Tests the state after the update, so releasing the only held Alt does not set the bit, and
    // neither does F10 on its own.
    if (Down(state.keys, VK_MENU) && sys) {
        lParam |= KF_ALTDOWN_BIT;
    }
    // A release was by definition down before. A press counts as a repeat if our state or the host
    // says so.
    if (!down || wasDown || repeat) {
        lParam |= KF_PREVIOUS_BIT;
    }
    if (!down) {
        lParam |= KF_UP_BIT;
    }
    std::uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // wParam gets the generic code, so left Shift arrives as VK_SHIFT and the side can be told
    // only from the scan code and extended bit. The cast through int32 keeps the up bit as the
    // sign if LPARAM is wider than 32 bits.
    return Message(hwnd, message, generic, static_cast<LPARAM>(static_cast<std::int32_t>(lParam)), time, state);
}

// Gives the character a key types under the given key state, or 0 if it types none. It changes
// nothing, so the key array must already include the press being asked about. Alt alone has no
// effect: Alt+A still gives the letter.
std::uint32_t CharacterOfKey(std::uint32_t vk, const std::array<std::uint8_t, 256>& keys) {
    bool shift = Down(keys, VK_SHIFT);
    bool control = Down(keys, VK_CONTROL);
    bool alt = Down(keys, VK_MENU);
    // Control with Alt is AltGr, and this US layout has no characters on it.
    if (control && alt) {
        return 0;
    }
    if (vk >= 'A' && vk <= 'Z') {
        if (control) {
            // Control codes follow the alphabet: Ctrl+A is 1 and Ctrl+Z is 26.
            return vk - 'A' + 1;
        }
        bool caps = (keys[VK_CAPITAL] & 1) != 0;
        // Shift and Caps Lock cancel each other, so only one of them gives a capital. Virtual key
        // codes of letters are the capitals themselves; adding 32 turns 'A' (65) into 'a' (97).
        return (shift != caps) ? vk : vk + ('a' - 'A');
    }
    if (control) {
        // Other keys with Control type only these few codes. Digits and the rest end here with 0
        // and do not fall through to the plain tables.
        switch (vk) {
        case VK_OEM_4:
            return 27;
        case VK_OEM_5:
            return 28;
        case VK_OEM_6:
            return 29;
        case VK_BACK:
            return 127;
        case VK_RETURN:
            return 10;
        default:
            return 0;
        }
    }
    if (vk >= '0' && vk <= '9') {
        // Indexed by digit starting at 0, so Shift+0 is ')' and Shift+2 is '@'.
        static constexpr char kShifted[] = ")!@#$%^&*(";
        return shift ? static_cast<std::uint8_t>(kShifted[vk - '0']) : vk;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        return '0' + (vk - VK_NUMPAD0);
    }
    struct Pair {
        std::uint32_t vk;
        char plain;
        char shifted;
    };
    // Keys that ignore Shift list the same character twice.
    static constexpr Pair kPairs[] = {
        {VK_SPACE, ' ', ' '},    {VK_RETURN, '\r', '\r'},  {VK_ESCAPE, 27, 27},       {VK_BACK, 8, 8},
        {VK_TAB, '\t', '\t'},    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PLUS, '=', '+'},   {VK_OEM_4, '[', '{'},
        {VK_OEM_6, ']', '}'},    {VK_OEM_5, '\\', '|'},    {VK_OEM_1, ';', ':'},      {VK_OEM_7, '\'', '"'},
        {VK_OEM_3, '`', '~'},    {VK_OEM_COMMA, ',', '<'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
        {VK_OEM_102, '\\', '|'}, {VK_MULTIPLY, '*', '*'},  {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'},
        {VK_DECIMAL, '.', '.'},  {VK_DIVIDE, '/', '/'},
    };
    for (const Pair& p : kPairs) {
        if (p.vk == vk) {
            return static_cast<std::uint8_t>(shift ? p.shifted : p.plain);
        }
    }
    return 0;
}

void TranslateHostEvent(const HostEvent& event, EventTranslator& state, std::vector<Delivery>& out) {
    HWND hwnd = event.hwnd;
    switch (event.kind) {
    case HostEventKind::kFocusGained:
        // A repeated focus gain posts nothing. The state changes before the messages are built,
        // and the application is told first, then the window, then the focus moves.
        if (!state.active) {
            state.active = true;
            state.focusWindow = hwnd;
            Post(out, Message(hwnd, WM_ACTIVATEAPP, 1, 0, event.time, state));
            WPARAM wParam = event.byClick ? WA_CLICKACTIVE : WA_ACTIVE;
            if (state.iconic) {
                wParam |= static_cast<WPARAM>(1) << 16; // high word: the window is minimised
            }
            Post(out, Message(hwnd, WM_ACTIVATE, wParam, 0, event.time, state));
            Post(out, Message(hwnd, WM_SETFOCUS, 0, 0, event.time, state));
        }
        break;
    case HostEventKind::kFocusLost:
        if (state.active) {
            // Has to come before the keys are cleared, since the made-up releases still report
            // Shift and Control, and before the focus messages, so that the window gets them while
            // it counts as active.
            ReleaseHeldButtons(hwnd, event.time, state, out);
            // The releases of keys held now go to whoever has the focus next; forget them so that
            // nothing reads as held when we come back.
            for (std::uint8_t& k : state.keys) {
                // Keeps only the toggle bit: a held Caps Lock at 0x81 becomes 0x01, so its light
                // state survives the switch.
                k &= 1;
            }
            state.active = false;
            state.focusWindow = 0;
            // The reverse of the order used on gaining focus.
            Post(out, Message(hwnd, WM_KILLFOCUS, 0, 0, event.time, state));
            WPARAM wParam = WA_INACTIVE;
            if (state.iconic) {
                wParam |= static_cast<WPARAM>(1) << 16;
            }
            Post(out, Message(hwnd, WM_ACTIVATE, wParam, 0, event.time, state));
            Post(out, Message(hwnd, WM_ACTIVATEAPP, 0, 0, event.time, state));
        }
        break;
    case HostEventKind::kMinimized:
        if (!state.iconic) {
            state.iconic = true;
            Post(out, Message(hwnd, WM_SIZE, SIZE_MINIMIZED, 0, event.time, state));
        }
        break;
    case HostEventKind::kRestored:
    case HostEventKind::kMaximized:
    case HostEventKind::kResized: {
        // Saved before the flag is cleared, because only a return from minimised needs the repaint
        // below.
        bool wasIconic = state.iconic;
        state.iconic = false;
        // A plain resize is reported as SIZE_RESTORED, as Windows does. The new size follows in
        // lParam: 800 by 600 is 0x02580320.
        WPARAM kind = event.kind == HostEventKind::kMaximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        Post(out, Message(hwnd, WM_SIZE, kind,
                          MAKELPARAM(static_cast<std::uint32_t>(event.x), static_cast<std::uint32_t>(event.y)),
                          event.time, state));
        if (wasIconic) {
            // Delivered as an invalidation and not as a posted message, so the receiver can tell a
            // repaint request from ordinary queue entries.
            out.push_back({Delivery::Kind::kInvalidate, Message(hwnd, WM_PAINT, 0, 0, event.time, state)});
        }
        break;
    }
    case HostEventKind::kExposed:
        out.push_back({Delivery::Kind::kInvalidate, Message(hwnd, WM_PAINT, 0, 0, event.time, state)});
        break;
    case HostEventKind::kCloseRequested:
        Post(out, Message(hwnd, WM_CLOSE, 0, 0, event.time, state));
        break;
    case HostEventKind::kKeyDown:
    case HostEventKind::kKeyUp: {
        // Keys outside the table are dropped without touching the key state.
        const KeyInfo* key = KeyByHid(event.hid);
        if (key == nullptr) {
            break;
        }
        bool down = event.kind == HostEventKind::kKeyDown;
        if (!down && !Down(state.keys, key->virtualKey)) {
            break; // a release whose press went to another program
        }
        Post(out, MakeKeyMessage(hwnd, *key, down, event.repeat, event.time, state));
        break;
    }
    case HostEventKind::kMouseMove:
        MovePointer(event, state);
        Post(out, Message(hwnd, WM_MOUSEMOVE, ModifierFlags(state), PointParam(state), event.time, state));
        break;
    case HostEventKind::kButtonDown: {
        MovePointer(event, state);
        // Set before the message is built, so a button-down message includes its own button, while
        // the matching release does not.
        state.buttons |= ButtonFlag(event.button);
        std::uint32_t message = ButtonDownMessage(event.button);
        // The second press replaces the ordinary down message and is not sent in addition to it.
        // Windows that did not ask for double clicks get a plain press each time.
        if (event.clicks >= 2 && event.windowWantsDoubleClicks) {
            message += 2;
        }
        Post(out, Message(hwnd, message, ModifierFlags(state), PointParam(state), event.time, state));
        break;
    }
    case HostEventKind::kButtonUp: {
        std::uint32_t flag = ButtonFlag(event.button);
        // The pointer position is taken even if the release itself is then dropped.
        MovePointer(event, state);
        if ((state.buttons & flag) == 0) {
            break; // its press was before our window had the pointer, or was already released for it
        }
        state.buttons &= ~flag;
        Post(out, Message(hwnd, ButtonDownMessage(event.button) + 1, ModifierFlags(state), PointParam(state),
                          event.time, state));
        break;
    }
    case HostEventKind::kWheel: {
        if (event.wheel == 0) {
            break;
        }
        // One notch is 120 in Windows' units. Going through 16 bits keeps a negative value within
        // the high word: -1 becomes -120, stored as 0xFF88, giving 0xFF880000 before the flags are
        // added. The product fits for -273 to 273 notches.
        auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(event.wheel * 120));
        WPARAM wParam = (static_cast<WPARAM>(delta) << 16) | ModifierFlags(state);
        // The position is the one left by the last pointer event, since this case does not call
        // MovePointer.
        Post(out, Message(hwnd, WM_MOUSEWHEEL, wParam, PointParam(state), event.time, state));
        break;
    }
    }
}

} // namespace platform
