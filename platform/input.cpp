/*
 * Serves polled keyboard, mouse and joystick reads from a table of devices keyed by handle, kept
 * in one shared state record. The expected order is DirectInputCreate, then creating a device,
 * giving it a window, acquiring it and reading it. A read goes through ReadCheck first, which
 * drops the acquisition once the window is no longer the active one. Joystick values come from SDL
 * or from the list a test sets, and are scaled and converted on the way out. Keyboard reads turn
 * scancodes or virtual keys into one table indexed by key code.
 */
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/backend.h"
#include "platform/host_events.h"
#include "platform/internal.h"

namespace platform {
namespace {

struct AxisSetting {
    std::int32_t minimum = -32768;
    std::int32_t maximum = 32767;
    std::uint32_t deadZone = 0; // hundredths of a per cent
};

// sdl is set only for a joystick opened through SDL; on a joystick, null means it reads the test
// list. The record has no destructor, so whoever drops one must close sdl first, as both release
// functions do.
struct Device {
    InputDeviceKind kind = InputDeviceKind::kKeyboard;
    int joystick = 0;
    HWND window = 0;
    bool acquired = false;
    SDL_Joystick* sdl = nullptr;
    std::array<AxisSetting, 2> axes{};
    POINT lastCursor{};
};

struct InputState {
    bool created = false;
    bool sdlJoysticks = true; // outside tests joysticks are SDL's
    bool sdlJoystickOpen = false;
    std::vector<testing::TestJoystick> testJoysticks;
    std::map<InputDevice, Device> devices;
    // Handles start at 1 because 0 means no device. DirectInputRelease does not rewind the
    // counter, so a stale handle does not match a device made later.
    InputDevice next = 1;
    bool failCreate = false;
    std::vector<InputDeviceKind> failDevices;
};

InputState& State() {
    static InputState state;
    return state;
}

// The pointer leads into the map and stays good until that device is erased; adding other devices
// does not move it.
Device* Find(InputDevice device) {
    auto it = State().devices.find(device);
    return it == State().devices.end() ? nullptr : &it->second;
}

// Both flags count: after InputTestReset the SDL subsystem may still be open while the test list
// is the one in use.
bool UsingSdl() {
    return State().sdlJoysticks && State().sdlJoystickOpen;
}

// Starts SDL's joysticks at most once, and not at all while the test list is in use.
// DirectInputCreate ignores the answer, so a failure here only leaves the joystick count at 0;
// keyboard and mouse still work.
bool OpenSdlJoysticks() {
    InputState& s = State();
    if (!s.sdlJoysticks || s.sdlJoystickOpen) {
        return s.sdlJoystickOpen;
    }
    // SDL goes on reporting joysticks while the window is in the background; the focus rule is
    // applied by ReadCheck instead.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        detail::Trace("input", std::string("no joysticks: ") + SDL_GetError());
        return false;
    }
    s.sdlJoystickOpen = true;
    return true;
}

// The window that owns a foreground device must be the active one.
bool HasFocus(const Device& d) {
    // A device that was given no window must not count as focused, even when GetActiveWindow
    // answers 0 too.
    return d.window != 0 && GetActiveWindow() == d.window;
}

// DirectInput's scaling: the raw axis about its centre, a dead zone about the centre, then into the
// range set for the axis.
std::int32_t ScaleAxis(std::int16_t raw, const AxisSetting& a) {
    // Each sign has its own divisor so that both ends are reached exactly: -32768 gives -1 and
    // 32767 gives 1.
    double v = raw < 0 ? raw / 32768.0 : raw / 32767.0;
    const double dead = std::min(a.deadZone, 10000u) / 10000.0;
    const double magnitude = v < 0 ? -v : v;
    if (magnitude <= dead) {
        v = 0;
    } else if (dead < 1) {
        // Stretches what lies outside the dead zone over the full 0 to 1, so the value grows from
        // 0 at the zone's edge instead of jumping. With deadZone 2000, a magnitude of 0.6 becomes
        // (0.6 - 0.2) / 0.8 = 0.5.
        v = (v < 0 ? -1 : 1) * (magnitude - dead) / (1 - dead);
    }
    // Worked out in double, since the sum or difference of two 32-bit limits can overflow. The
    // range -1000 to 1000 gives centre 0 and half 1000, so 0.5 becomes 500.
    const double centre = (double(a.minimum) + a.maximum) / 2;
    const double half = (double(a.maximum) - a.minimum) / 2;
    const double scaled = centre + v * half;
    // The cast cuts towards zero, so half a unit is added away from zero first to round to the
    // nearest: -333.6 becomes -334.1, then -334.
    return std::int32_t(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// The diagonals are their own cases because SDL reports them as two bits at once. Centred, and any
// other mix of bits, gives 0xFFFFFFFF.
std::uint32_t HatToPov(std::uint8_t hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return 0xFFFFFFFFu;
    }
}

// Every read first checks the focus: a device whose window lost it is lost once.
HRESULT ReadCheck(Device* d) {
    if (d == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    if (!d->acquired) {
        return DIERR_NOTACQUIRED;
    }
    if (!HasFocus(*d)) {
        // Clearing the flag makes the next read stop at the test above with DIERR_NOTACQUIRED,
        // even if the window is active again by then.
        d->acquired = false;
        return DIERR_INPUTLOST;
    }
    return DI_OK;
}

// The listed joystick a headless device reads; null once a test took it out of the list.
const testing::TestJoystick* TestStick(const Device& d) {
    const auto& list = State().testJoysticks;
    // The sign is tested before the cast, which would turn a negative index into a huge one. The
    // pointer is good only until SetJoysticks replaces the list.
    return d.joystick >= 0 && std::size_t(d.joystick) < list.size() ? &list[std::size_t(d.joystick)] : nullptr;
}

// Uses up one planned failure of that kind, so two FailNextDevice calls for the mouse make the
// next two mouse creations fail.
bool TakeFailure(InputDeviceKind kind) {
    auto& fails = State().failDevices;
    auto it = std::find(fails.begin(), fails.end(), kind);
    if (it == fails.end()) {
        return false;
    }
    fails.erase(it);
    return true;
}

const char* KindName(InputDeviceKind kind) {
    switch (kind) {
    case InputDeviceKind::kKeyboard:
        return "keyboard";
    case InputDeviceKind::kMouse:
        return "mouse";
    default:
        return "joystick";
    }
}

} // namespace

void KeyboardSnapshotFromScancodes(const std::uint8_t* scancodes, int count,
                                   std::array<std::uint8_t, kKeyboardStateSize>& out) {
    out.fill(0);
    // A null table leaves the snapshot all zero, and the 0xFFFF limit keeps the cast to 16 bits
    // from wrapping round to a low id.
    for (int hid = 0; scancodes != nullptr && hid < count && hid <= 0xFFFF; ++hid) {
        if (scancodes[hid] == 0) {
            continue;
        }
        if (const KeyInfo* key = KeyByHid(std::uint16_t(hid)); key != nullptr) {
            // Extended keys share make codes with ordinary ones and are told apart by the top bit:
            // code 0x1D lands at 0x1D, its extended twin at 0x9D.
            out[std::uint8_t(key->scanCode | (key->extended ? 0x80 : 0))] = 0x80;
        }
    }
}

void KeyboardSnapshotFromVirtualKeys(const std::array<std::uint8_t, 256>& keys,
                                     std::array<std::uint8_t, kKeyboardStateSize>& out) {
    out.fill(0);
    for (std::uint32_t vk = 0; vk < keys.size(); ++vk) {
        // The generic Shift, Control and Alt stand for whichever side is down; the sides say which.
        if ((keys[vk] & 0x80) == 0 || vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
            continue;
        }
        // A key without a scan code is left out, as it would otherwise mark an entry that belongs
        // to no key.
        if (const KeyInfo* key = KeyByVirtualKey(vk); key != nullptr && key->scanCode != 0) {
            out[std::uint8_t(key->scanCode | (key->extended ? 0x80 : 0))] = 0x80;
        }
    }
}

namespace {

// Rebuilds a per-virtual-key table from GetAsyncKeyState, whose bit 0x8000 means down now, and
// converts it like any other.
void QueueKeyboardSnapshot(std::array<std::uint8_t, kKeyboardStateSize>& out) {
    std::array<std::uint8_t, 256> keys{};
    for (std::uint32_t vk = 0; vk < keys.size(); ++vk) {
        keys[vk] = (GetAsyncKeyState(vk) & 0x8000) != 0 ? 0x80 : 0;
    }
    KeyboardSnapshotFromVirtualKeys(keys, out);
}

} // namespace

HRESULT DirectInputCreate() {
    InputState& s = State();
    if (s.failCreate) {
        s.failCreate = false;
        return E_FAIL;
    }
    // Has to be set before the trace below, because InputJoystickCount answers 0 until it is.
    s.created = true;
    OpenSdlJoysticks();
    detail::Trace("input", "keyboard, mouse and " + std::to_string(InputJoystickCount()) + " joystick(s)");
    return DI_OK;
}

// Closes the SDL joysticks and forgets the devices, but leaves the SDL subsystem open for the next
// DirectInputCreate.
void DirectInputRelease() {
    InputState& s = State();
    for (auto& [id, d] : s.devices) {
        if (d.sdl != nullptr) {
            SDL_JoystickClose(d.sdl);
        }
    }
    s.devices.clear();
    s.created = false;
}

int InputJoystickCount() {
    if (!State().created) {
        return 0;
    }
    if (UsingSdl()) {
        // SDL answers a negative number on error, which counts as no joysticks.
        return std::max(0, SDL_NumJoysticks());
    }
    return State().sdlJoysticks ? 0 : int(State().testJoysticks.size());
}

InputDevice InputCreateDevice(InputDeviceKind kind, int joystick) {
    InputState& s = State();
    // The created test comes first, so a call made too early does not use up a planned failure.
    if (!s.created || TakeFailure(kind)) {
        return 0;
    }
    Device d;
    d.kind = kind;
    d.joystick = joystick;
    if (kind == InputDeviceKind::kJoystick) {
        if (joystick < 0 || joystick >= InputJoystickCount()) {
            return 0;
        }
        if (UsingSdl()) {
            d.sdl = SDL_JoystickOpen(joystick);
            if (d.sdl == nullptr) {
                return 0;
            }
        } else if (s.testJoysticks[std::size_t(joystick)].failCreate) {
            return 0;
        }
    }
    GetCursorPos(d.lastCursor);
    const InputDevice id = s.next++;
    // The device must be in the table before the trace, which looks up its name and hat by handle.
    s.devices[id] = d;
    if (kind == InputDeviceKind::kJoystick) {
        detail::Trace("input", "joystick " + std::to_string(joystick) + ": " + InputDeviceName(id) +
                                   (InputDeviceHasHat(id) ? ", with a hat" : ""));
    } else {
        detail::Trace("input", std::string(KindName(kind)) + " ready");
    }
    return id;
}

void InputReleaseDevice(InputDevice device) {
    Device* d = Find(device);
    if (d == nullptr) {
        return;
    }
    if (d->sdl != nullptr) {
        SDL_JoystickClose(d->sdl);
    }
    State().devices.erase(device);
}

// The flags are ignored: each device follows the foreground rule of ReadCheck whatever is asked
// for. Setting a window does not acquire the device.
HRESULT InputSetCooperativeLevel(InputDevice device, HWND window, std::uint32_t) {
    Device* d = Find(device);
    if (d == nullptr || !IsWindow(window)) {
        return DIERR_INVALIDPARAM;
    }
    d->window = window;
    return DI_OK;
}

bool InputDeviceHasHat(InputDevice device) {
    const Device* d = Find(device);
    if (d == nullptr || d->kind != InputDeviceKind::kJoystick) {
        return false;
    }
    if (d->sdl != nullptr) {
        return SDL_JoystickNumHats(d->sdl) > 0;
    }
    return State().testJoysticks[std::size_t(d->joystick)].hasHat;
}

std::string InputDeviceName(InputDevice device) {
    const Device* d = Find(device);
    if (d == nullptr) {
        return "";
    }
    if (d->sdl != nullptr) {
        const char* name = SDL_JoystickName(d->sdl);
        return name != nullptr ? name : "joystick";
    }
    return d->kind == InputDeviceKind::kJoystick ? State().testJoysticks[std::size_t(d->joystick)].name
                                                 : KindName(d->kind);
}

HRESULT InputAcquire(InputDevice device) {
    Device* d = Find(device);
    if (d == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    if (!HasFocus(*d)) {
        return DIERR_OTHERAPPHASPRIO;
    }
    // Movement made while the mouse was not acquired is dropped by starting from the present
    // cursor. Acquiring again while already acquired keeps the movement not yet read.
    if (!d->acquired) {
        GetCursorPos(d->lastCursor);
    }
    d->acquired = true;
    return DI_OK;
}

HRESULT InputUnacquire(InputDevice device) {
    Device* d = Find(device);
    if (d == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    d->acquired = false;
    return DI_OK;
}

HRESULT InputGetKeyboardState(InputDevice device, std::array<std::uint8_t, kKeyboardStateSize>& out) {
    Device* d = Find(device);
    if (const HRESULT check = ReadCheck(d); check != DI_OK) {
        return check;
    }
    if (!IsHeadless() && detail::VideoOpen()) {
        int count = 0;
        const Uint8* keys = SDL_GetKeyboardState(&count);
        KeyboardSnapshotFromScancodes(keys, count, out);
        // A scripted key message moves the queue's key state, never SDL's: on a real display a scripted run's
        // held keys are read from there too, beside the desktop's own.
        if (detail::ScriptLoaded()) {
            std::array<std::uint8_t, kKeyboardStateSize> scripted{};
            QueueKeyboardSnapshot(scripted);
            for (std::size_t i = 0; i < out.size(); ++i) {
                // Both tables hold only 0 or 0x80, so a key down in either one reads as 0x80.
                out[i] |= scripted[i];
            }
        }
    } else {
        QueueKeyboardSnapshot(out);
    }
    return DI_OK;
}

HRESULT InputGetMouseState(InputDevice device, DIMOUSESTATE& out) {
    Device* d = Find(device);
    if (const HRESULT check = ReadCheck(d); check != DI_OK) {
        return check;
    }
    POINT now;
    GetCursorPos(now);
    out = DIMOUSESTATE{};
    // Movement is counted from the last read or acquisition: from (100, 50) to (103, 46) gives 3
    // and -4, and a second read without movement gives 0 and 0.
    out.lX = now.x - d->lastCursor.x;
    out.lY = now.y - d->lastCursor.y;
    d->lastCursor = now;
    const std::uint32_t buttons[4] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, 0};
    // Only left, right and middle are read, in that order; the fourth button keeps the 0 set
    // above.
    for (int i = 0; i < 3; ++i) {
        out.rgbButtons[std::size_t(i)] = (GetAsyncKeyState(buttons[i]) & 0x8000) != 0 ? 0x80 : 0;
    }
    return DI_OK;
}

HRESULT InputGetJoystickState(InputDevice device, DIJOYSTATE& out) {
    Device* d = Find(device);
    if (d == nullptr || d->kind != InputDeviceKind::kJoystick) {
        return DIERR_INVALIDPARAM;
    }
    if (const HRESULT check = ReadCheck(d); check != DI_OK) {
        return check;
    }
    // A joystick pulled out while in use reads as lost until it is set up again.
    if (d->sdl != nullptr ? SDL_JoystickGetAttached(d->sdl) == SDL_FALSE : TestStick(*d) == nullptr) {
        d->acquired = false;
        return DIERR_INPUTLOST;
    }
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t hat = SDL_HAT_CENTERED;
    std::uint32_t buttons = 0;
    if (d->sdl != nullptr) {
        // Without this the getters below would answer with the values of SDL's last update.
        SDL_JoystickUpdate();
        x = SDL_JoystickGetAxis(d->sdl, 0);
        y = SDL_JoystickGetAxis(d->sdl, 1);
        hat = SDL_JoystickNumHats(d->sdl) > 0 ? SDL_JoystickGetHat(d->sdl, 0) : SDL_HAT_CENTERED;
        // The cap of 32 also keeps the shift below within the 32-bit mask.
        const int n = std::min(SDL_JoystickNumButtons(d->sdl), kMaxJoystickButtons);
        for (int b = 0; b < n; ++b) {
            buttons |= SDL_JoystickGetButton(d->sdl, b) != 0 ? 1u << b : 0;
        }
    } else {
        const testing::TestJoystick& t = *TestStick(*d);
        x = t.x;
        y = t.y;
        hat = t.hasHat ? t.hat : SDL_HAT_CENTERED;
        buttons = t.buttons;
    }
    out = DIJOYSTATE{};
    out.lX = ScaleAxis(x, d->axes[0]);
    out.lY = ScaleAxis(y, d->axes[1]);
    // Only the first hat is served, so the other three entries stay centred.
    out.rgdwPOV.fill(0xFFFFFFFFu);
    out.rgdwPOV[0] = HatToPov(hat);
    for (int b = 0; b < kMaxJoystickButtons; ++b) {
        out.rgbButtons[std::size_t(b)] = (buttons >> b) & 1 ? 0x80 : 0;
    }
    return DI_OK;
}

HRESULT InputSetAxisRange(InputDevice device, std::uint32_t axisOffset, std::int32_t minimum, std::int32_t maximum) {
    Device* d = Find(device);
    if (d == nullptr || d->kind != InputDeviceKind::kJoystick || (axisOffset != DIJOFS_X && axisOffset != DIJOFS_Y) ||
        minimum >= maximum) {
        return DIERR_INVALIDPARAM;
    }
    if (d->sdl == nullptr && (TestStick(*d) == nullptr || TestStick(*d)->failRange)) {
        return E_FAIL;
    }
    // The accepted offsets are 0 and 4, so dividing by 4 gives index 0 for X and 1 for Y.
    AxisSetting& a = d->axes[axisOffset / 4];
    a.minimum = minimum;
    a.maximum = maximum;
    return DI_OK;
}

// Accepts 0 to 10000. At 10000 the zone covers the whole travel and ScaleAxis answers the centre
// for any raw value.
HRESULT InputSetAxisDeadZone(InputDevice device, std::uint32_t axisOffset, std::uint32_t value) {
    Device* d = Find(device);
    if (d == nullptr || d->kind != InputDeviceKind::kJoystick || (axisOffset != DIJOFS_X && axisOffset != DIJOFS_Y) ||
        value > 10000) {
        return DIERR_INVALIDPARAM;
    }
    if (d->sdl == nullptr && (TestStick(*d) == nullptr || TestStick(*d)->failDeadZone)) {
        return E_FAIL;
    }
    d->axes[axisOffset / 4].deadZone = value;
    return DI_OK;
}

namespace testing {

// Devices keep an index, not a copy, so one in use reads whatever the new list holds at that
// place.
void SetJoysticks(const std::vector<TestJoystick>& joysticks) {
    State().testJoysticks = joysticks;
}

void SetJoystickState(int index, std::int16_t x, std::int16_t y, std::uint8_t hat, std::uint32_t buttons) {
    auto& list = State().testJoysticks;
    if (index >= 0 && std::size_t(index) < list.size()) {
        list[std::size_t(index)].x = x;
        list[std::size_t(index)].y = y;
        list[std::size_t(index)].hat = hat;
        list[std::size_t(index)].buttons = buttons;
    }
}

// Only flips the choice; the subsystem itself is opened by the next DirectInputCreate.
void UseSdlJoysticks(bool on) {
    State().sdlJoysticks = on;
}

void FailNextInputCreate() {
    State().failCreate = true;
}

void FailNextDevice(InputDeviceKind kind) {
    State().failDevices.push_back(kind);
}

void InputTestReset() {
    // Must come before the record is replaced, or the open SDL handles would be lost without being
    // closed.
    DirectInputRelease();
    InputState& s = State();
    // SDL's subsystem outlives the reset, so the flag is carried over to keep it from being
    // started a second time.
    const bool sdlOpen = s.sdlJoystickOpen;
    s = InputState{};
    s.sdlJoystickOpen = sdlOpen;
    // Tests see the list they set, not whatever is plugged into the machine.
    s.sdlJoysticks = false;
}

} // namespace testing

} // namespace platform
