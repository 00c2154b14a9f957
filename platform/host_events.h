#pragma once

// What the desktop tells us (focus, minimise, expose, close, keys, mouse), as neutral records, and
// their translation into the window messages the program expects. The real backend fills these
// records from SDL events; tests fill them by hand. The translation is a pure function over a
// small state record, so every rule here can be checked without a display.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace platform {

// Keys are named by their USB HID usage id (the numbering SDL scancodes use too): a key's place on
// the board, not the character it makes.
struct KeyInfo {
    std::uint16_t hid = 0;
    std::uint8_t virtualKey = 0; // the side-specific code for Shift, Control and Alt (VK_LSHIFT ...)
    std::uint8_t scanCode = 0;   // PC set-1 make code
    bool extended = false;       // the E0-prefixed keys; DirectInput numbers them scanCode | 0x80
};

// Null for keys the program has no code for.
const KeyInfo* KeyByHid(std::uint16_t hid);
// The first key with that code; VK_SHIFT, VK_CONTROL and VK_MENU find the left-hand key.
const KeyInfo* KeyByVirtualKey(std::uint32_t virtualKey);
// VK_LSHIFT/VK_RSHIFT -> VK_SHIFT and so on; every other code as it is.
std::uint32_t GenericVirtualKey(std::uint32_t virtualKey);

enum class HostEventKind {
    kFocusGained,
    kFocusLost,
    kMinimized,
    kRestored,
    kMaximized,
    kExposed,
    kCloseRequested,
    kResized,
    kKeyDown,
    kKeyUp,
    kMouseMove,
    kButtonDown,
    kButtonUp,
    kWheel,
};

enum class MouseButton : std::uint8_t { kLeft = 1, kMiddle = 2, kRight = 3 };

struct HostEvent {
    HostEventKind kind = HostEventKind::kExposed;
    HWND hwnd = 0;
    std::uint32_t time = 0;
    std::uint16_t hid = 0; // keys
    bool repeat = false;   // keys: auto-repeat of a held key
    std::int32_t x = 0;    // mouse: window coordinates; resize: new width
    std::int32_t y = 0;    // mouse: window coordinates; resize: new height
    MouseButton button = MouseButton::kLeft;
    int clicks = 1;                       // button down: 2 for the second press of a double click
    bool windowWantsDoubleClicks = false; // the window's class has CS_DBLCLKS
    std::int32_t wheel = 0;               // wheel notches, positive away from the user
    bool byClick = false;                 // focus gained: the activation came from a mouse click
};

// What the translation does to the queue.
struct Delivery {
    enum class Kind { kPost, kInvalidate } kind = Kind::kPost;
    MSG msg;
};

// The desktop facts the translation keeps between events.
struct EventTranslator {
    bool active = false;
    bool iconic = false;
    HWND focusWindow = 0;
    std::uint32_t buttons = 0; // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON held
    std::int32_t lastX = 0;    // logical coordinates of the last mouse position
    std::int32_t lastY = 0;
    std::array<std::uint8_t, 256> keys{}; // per side-specific and generic virtual key: 0x80 down, 1 toggled
    bool altAlone = false;                // Alt went down and no other key since: its release is WM_SYSKEYUP
    WindowToLogicalFn toLogical = nullptr;
};

// Appends the messages one desktop event makes. Keys update the key state as they pass.
void TranslateHostEvent(const HostEvent& event, EventTranslator& state, std::vector<Delivery>& out);

// The key message one press or release makes, without touching any state beyond the key state.
MSG MakeKeyMessage(HWND hwnd, const KeyInfo& key, bool down, bool repeat, std::uint32_t time, EventTranslator& state);

// The character a key makes on a US keyboard with the given key state; 0 for none.
std::uint32_t CharacterOfKey(std::uint32_t virtualKey, const std::array<std::uint8_t, 256>& keys);

} // namespace platform
