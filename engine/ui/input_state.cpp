/*
 * Keeps one snapshot of the keyboard, mouse and joysticks in gInput and answers the program's
 * questions from it. After InputStart, an InputUse call marks a device as wanted and acquires it;
 * InputPollAll then copies the state of the acquired devices, and the queries read that copy until
 * the next poll. The wanted flags outlive a release through InputAcquireAll, so a later acquire
 * brings back the same devices. MenuKeyPressed and InputMousePosition change the record as they
 * answer, so each is meant for one call per poll.
 */
#include "engine/ui/input_state.h"

#include <array>

#include "engine/ui/input_devices.h"
#include "platform/window.h"

namespace {

constexpr std::uint32_t kVirtualKeys = 224;

// Windows virtual-key code -> DirectInput key code of the same key on a US keyboard; every code not
// listed maps to itself.
constexpr std::array<std::uint16_t, kVirtualKeys> MakeVirtualKeyTable() {
    std::array<std::uint16_t, kVirtualKeys> t{};
    for (std::uint32_t i = 0; i < kVirtualKeys; ++i) {
        t[i] = std::uint16_t(i);
    }
    auto set = [&t](std::uint32_t vk, std::uint16_t dik) { t[vk] = dik; };
    set(8, 14);
    set(9, 15);
    set(13, 28);
    set(27, 1);
    set(32, 57);
    set(33, 201);
    set(34, 209);
    set(35, 207);
    set(36, 199);
    set(37, 203);
    set(38, 200);
    set(39, 205);
    set(40, 208);
    set(45, 210);
    set(46, 211);
    set(48, 11);
    // Digits 1 to 9 run in step in both codes: 49 becomes 2 and 57 becomes 10. Digit 0 is set
    // apart above because its key code, 11, follows that of 9.
    for (std::uint32_t d = 1; d <= 9; ++d) {
        set(48 + d, std::uint16_t(1 + d));
    }
    // Key codes follow the rows of the keyboard, not the alphabet, so each letter needs its own
    // entry: A is 30, B is 48, Z is 44.
    constexpr std::uint16_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                           49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (std::uint32_t l = 0; l < 26; ++l) {
        set(65 + l, letters[l]);
    }
    // The number pad digits 0 to 9, virtual keys 96 to 105.
    constexpr std::uint16_t pad[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    for (std::uint32_t p = 0; p < 10; ++p) {
        set(96 + p, pad[p]);
    }
    set(106, 55);
    set(107, 78);
    set(109, 74);
    set(110, 83);
    set(111, 181);
    // F1 to F10 are consecutive, 112 to 121 becoming 59 to 68; F11 and F12 break the run and are
    // set singly.
    for (std::uint32_t f = 0; f < 10; ++f) {
        set(112 + f, std::uint16_t(59 + f));
    }
    set(122, 87);
    set(123, 88);
    set(160, 42);
    set(161, 54);
    set(162, 29);
    set(163, 157);
    set(164, 56);
    set(165, 184);
    set(186, 39);
    set(187, 13);
    set(188, 51);
    set(189, 12);
    set(190, 52);
    set(191, 53);
    set(192, 41);
    set(219, 26);
    set(220, 43);
    set(221, 27);
    set(222, 40);
    return t;
}
constexpr std::array<std::uint16_t, kVirtualKeys> kVirtualKeyToDik = MakeVirtualKeyTable();

// Wanted is what the program asked for and acquired is what holds now; losing the focus clears the
// second and keeps the first. Each snapshot means something only while its acquired flag is set,
// which the queries check first.
struct InputRecord {
    std::uint16_t ready = 0;
    std::uint16_t keyboardWanted = 0;
    std::uint16_t keyboardAcquired = 0;
    std::uint16_t mouseWanted = 0;
    std::uint16_t mouseAcquired = 0;
    std::array<std::uint16_t, kMaxJoysticks> joystickWanted{};
    std::array<std::uint16_t, kMaxJoysticks> joystickAcquired{};
    std::array<std::uint8_t, platform::kKeyboardStateSize> keys{};
    platform::DIMOUSESTATE mouse;
    std::array<platform::DIJOYSTATE, kMaxJoysticks> joysticks{};
    std::uint16_t mouseX = 0;
    std::uint16_t mouseY = 0;
    std::uint16_t escapeLatch = 0;
};
InputRecord gInput;

bool JoystickIndex(int n) {
    return n >= 0 && n < kMaxJoysticks;
}

bool JoystickReadable(int n) {
    return gInput.ready != 0 && JoystickIndex(n) && gInput.joystickAcquired[std::size_t(n)] != 0;
}

// DirectInput sets the high bit of a key's byte while the key is down. The mask keeps the index
// within 0 to 255.
bool Down(std::uint16_t dik) {
    return (gInput.keys[dik & 0xFF] & 0x80) != 0;
}

// The use pattern shared by every device: wanted stays on only when it was asked on and the acquire
// answered non-zero.
template <typename Acquire> void Use(std::uint16_t& wanted, std::uint16_t on, Acquire acquire) {
    if (gInput.ready == 0 || on == wanted) {
        return;
    }
    // Raised before the call because the acquire functions refuse a device that is not wanted. The
    // line after the call drops it again when the acquire failed or the device was being turned
    // off.
    wanted = 1;
    const std::uint16_t result = acquire(on);
    wanted = on != 0 && result != 0 ? 1 : 0;
}

// Turning a device off can succeed and answer 1, yet acquired must become 0, so the flag depends
// on both the request and the result.
std::uint16_t NoteAcquired(std::uint16_t& acquired, std::uint16_t on, std::uint16_t result) {
    acquired = on != 0 && result != 0 ? 1 : 0;
    return result;
}

} // namespace

std::uint16_t InputStart() {
    if (gInput.ready != 0) {
        return 1;
    }
    gInput = InputRecord{};
    gInput.ready = InputDevicesStart();
    if (gInput.ready != 0) {
        // Runs before any device is acquired, since DirectInput refuses to change the range of an
        // acquired device.
        InputSetupJoysticks();
        InputAcquireAll(1);
        InputFlushKeys();
    }
    return gInput.ready;
}

void InputStop() {
    // A failed InputStart can leave the interface and some devices open, so the device layer is
    // stopped even when this one never became ready.
    if (gInput.ready == 0) {
        InputDevicesStop();
        return;
    }
    // Has to come before the record is cleared: without the ready and wanted flags the acquire
    // functions would return at once.
    InputAcquireAll(0);
    InputDevicesStop();
    gInput = InputRecord{};
}

std::uint16_t InputReady() {
    return gInput.ready;
}

void InputUseKeyboard(std::uint16_t on) {
    Use(gInput.keyboardWanted, on, InputAcquireKeyboard);
}

void InputUseMouse(std::uint16_t on) {
    Use(gInput.mouseWanted, on, InputAcquireMouse);
}

void InputUseJoystick(int n, std::uint16_t on) {
    if (JoystickIndex(n)) {
        Use(gInput.joystickWanted[std::size_t(n)], on, [n](std::uint16_t v) { return InputAcquireJoystick(n, v); });
    }
}

std::uint16_t InputAcquireKeyboard(std::uint16_t on) {
    if (gInput.ready == 0 || gInput.keyboardWanted == 0) {
        return 0;
    }
    return NoteAcquired(gInput.keyboardAcquired, on, InputDevicesAcquireKeyboard(on));
}

std::uint16_t InputAcquireMouse(std::uint16_t on) {
    if (gInput.ready == 0 || gInput.mouseWanted == 0) {
        return 0;
    }
    return NoteAcquired(gInput.mouseAcquired, on, InputDevicesAcquireMouse(on));
}

std::uint16_t InputAcquireJoystick(int n, std::uint16_t on) {
    if (gInput.ready == 0 || !JoystickIndex(n) || gInput.joystickWanted[std::size_t(n)] == 0) {
        return 0;
    }
    return NoteAcquired(gInput.joystickAcquired[std::size_t(n)], on, InputDevicesAcquireJoystick(n, on));
}

void InputAcquireAll(std::uint16_t on) {
    InputAcquireKeyboard(on);
    InputAcquireMouse(on);
    for (int n = 0; n < kMaxJoysticks; ++n) {
        InputAcquireJoystick(n, on);
    }
}

std::uint16_t InputKeyboardWanted() {
    return gInput.ready != 0 ? gInput.keyboardWanted : 0;
}

std::uint16_t InputMouseWanted() {
    return gInput.ready != 0 ? gInput.mouseWanted : 0;
}

std::uint16_t InputJoystickWanted(int n) {
    return gInput.ready != 0 && JoystickIndex(n) ? gInput.joystickWanted[std::size_t(n)] : 0;
}

std::uint16_t InputKeyboardActive() {
    return gInput.keyboardWanted != 0 && gInput.keyboardAcquired != 0 ? 1 : 0;
}

std::uint16_t InputJoystickActive(int n) {
    return JoystickIndex(n) && gInput.joystickWanted[std::size_t(n)] != 0 &&
                   gInput.joystickAcquired[std::size_t(n)] != 0
               ? 1
               : 0;
}

void InputPollAll() {
    InputReadKeyboard();
    InputReadMouse();
    for (int n = 0; n < kMaxJoysticks; ++n) {
        InputReadJoystick(n);
    }
}

void InputReadKeyboard() {
    // The read is tried only for an acquired keyboard; a failed one empties the snapshot,
    // otherwise a key held at that moment would stay down.
    if (gInput.ready != 0 && gInput.keyboardAcquired != 0 && InputDevicesReadKeyboard(gInput.keys) == 0) {
        gInput.keys.fill(0);
    }
}

void InputReadMouse() {
    if (gInput.ready != 0 && gInput.mouseAcquired != 0 && InputDevicesReadMouse(gInput.mouse) == 0) {
        gInput.mouse = platform::DIMOUSESTATE{};
    }
}

void InputReadJoystick(int n) {
    if (JoystickReadable(n) && InputDevicesReadJoystick(n, gInput.joysticks[std::size_t(n)]) == 0) {
        platform::DIJOYSTATE centred;
        // The hat must be set by hand, because PovDirectionOf takes 0 as up and 0xFFFF as centred.
        centred.rgdwPOV.fill(0xFFFF);
        gInput.joysticks[std::size_t(n)] = centred;
    }
}

std::uint16_t VirtualKeyToDik(std::uint32_t virtualKey) {
    return virtualKey < kVirtualKeys ? kVirtualKeyToDik[virtualKey] : 0;
}

std::uint16_t InputKeyDown(std::uint32_t virtualKey) {
    if (gInput.ready == 0 || gInput.keyboardAcquired == 0 || virtualKey >= kVirtualKeys) {
        return 0;
    }
    // The three generic modifiers are absent from the table and map to themselves there, which
    // would test the wrong keys: 16 is the key code of Q, 17 of W and 18 of E. Each is answered
    // from its left and right key instead.
    if (virtualKey == platform::VK_SHIFT) {
        return Down(42) || Down(54) ? 1 : 0;
    }
    if (virtualKey == platform::VK_CONTROL) {
        return Down(29) || Down(157) ? 1 : 0;
    }
    // The generic Alt, like Shift and Control, is either side's.
    if (virtualKey == platform::VK_MENU) {
        return Down(56) || Down(184) ? 1 : 0;
    }
    return Down(kVirtualKeyToDik[virtualKey]) ? 1 : 0;
}

std::uint16_t InputAltDown() {
    return InputKeyDown(164) != 0 || InputKeyDown(165) != 0 ? 1 : 0;
}

std::uint16_t InputControlDown() {
    return InputKeyDown(162) != 0 || InputKeyDown(163) != 0 ? 1 : 0;
}

std::uint16_t InputAltTabDown() {
    return InputKeyDown(9) != 0 && InputAltDown() != 0 ? 1 : 0;
}

// Escape counts on the change from up to down: while it is held, the first call answers 1 and the
// following ones 0 until a call sees it released. Alt+F4 (virtual key 115) bypasses the latch.
std::uint16_t MenuKeyPressed() {
    const std::uint16_t escape = InputKeyDown(27);
    std::uint16_t result = gInput.escapeLatch == 0 && escape != 0 ? 1 : 0;
    gInput.escapeLatch = escape;
    if (InputAltDown() != 0 && InputKeyDown(115) != 0) {
        result = 1;
    }
    return result;
}

// Setting 1 while Escape is held keeps that same press from being reported by the next
// MenuKeyPressed.
void InputSetEscapeLatch(std::uint16_t value) {
    gInput.escapeLatch = value;
}

// GetAsyncKeyState also notes presses since the previous call; asking once for each key discards
// those left from before the start.
void InputFlushKeys() {
    for (std::uint32_t vk = 0; vk < 256; ++vk) {
        platform::GetAsyncKeyState(vk);
    }
}

std::uint16_t InputMouseButton(int button) {
    if (gInput.ready == 0 || gInput.mouseAcquired == 0 || button < 0 || button > 3) {
        return 0;
    }
    return (gInput.mouse.rgbButtons[std::size_t(button)] & 0x80) != 0 ? 1 : 0;
}

std::uint16_t InputMousePosition(Point16& out) {
    if (gInput.ready == 0 || gInput.mouseAcquired == 0) {
        return 0;
    }
    // The mouse reports relative motion, so a second call without a new poll would add it twice.
    // Negative motion works through the wrap-around: at 10 with a motion of -3, 10 + 65533 is
    // 65543, which is stored as 7.
    gInput.mouseX = std::uint16_t(gInput.mouseX + std::uint16_t(gInput.mouse.lX));
    gInput.mouseY = std::uint16_t(gInput.mouseY + std::uint16_t(gInput.mouse.lY));
    out = Point16{std::int16_t(gInput.mouseX), std::int16_t(gInput.mouseY)};
    return 1;
}

std::uint16_t InputJoystickButton(int n, int button) {
    if (!JoystickReadable(n) || button < 0 || button >= platform::kMaxJoystickButtons) {
        return 0;
    }
    return (gInput.joysticks[std::size_t(n)].rgbButtons[std::size_t(button)] & 0x80) != 0 ? 1 : 0;
}

// x and y are left untouched when the answer is 0.
std::uint16_t InputJoystickAxes(int n, std::int16_t& x, std::int16_t& y) {
    if (!JoystickReadable(n)) {
        return 0;
    }
    x = std::int16_t(gInput.joysticks[std::size_t(n)].lX);
    y = std::int16_t(gInput.joysticks[std::size_t(n)].lY);
    return 1;
}

// Splits the range of -1000 to 1000 near its thirds, with y growing downwards. The edges differ:
// 333 already counts as right or down, while -333 is still centre. For x 400 and y -400, up and
// right both hold, giving 2.
std::uint16_t StickDirectionOf(std::int16_t x, std::int16_t y) {
    const bool up = y < -333;
    const bool down = y >= 333;
    const bool left = x < -333;
    const bool right = x >= 333;
    if (up) {
        return right ? 2 : left ? 8 : 1;
    }
    if (down) {
        return right ? 4 : left ? 6 : 5;
    }
    return right ? 3 : left ? 7 : 0;
}

std::uint16_t PovDirectionOf(std::uint16_t v) {
    // Upper bounds of 45-degree sectors in hundredths of a degree, each centred on its direction:
    // 9000 is first below 11250, at index 2, giving 3 for right. Up lies across zero and needs two
    // sectors, so 35000 stops at index 8 and gives 1 as well. The centred value 65535 passes every
    // bound and gives 0.
    constexpr std::uint16_t limits[] = {2250, 6750, 11250, 15750, 20250, 24750, 29250, 33750, 36000};
    for (std::uint16_t i = 0; i < 9; ++i) {
        if (v < limits[i]) {
            return i < 8 ? std::uint16_t(i + 1) : 1;
        }
    }
    return 0;
}

std::uint16_t StickDirection(int n) {
    if (!JoystickReadable(n)) {
        return 0;
    }
    const platform::DIJOYSTATE& j = gInput.joysticks[std::size_t(n)];
    return StickDirectionOf(std::int16_t(j.lX), std::int16_t(j.lY));
}

std::uint16_t PovDirection(int n) {
    if (!JoystickReadable(n)) {
        return 0;
    }
    // Keeping the low 16 bits turns a centred hat reported as 0xFFFFFFFF into 0xFFFF, which reads
    // as centred too.
    return PovDirectionOf(std::uint16_t(gInput.joysticks[std::size_t(n)].rgdwPOV[0]));
}

std::uint16_t InputJoystickPresent(int n) {
    return JoystickIndex(n) && n < InputDevicesJoystickCount() && InputDevicesJoystickValid(n) != 0 ? 1 : 0;
}

std::uint16_t InputSetJoystickRange(int n, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin, std::int32_t yMax) {
    return InputDevicesSetJoystickRange(n, xMin, xMax, yMin, yMax);
}

std::uint16_t InputSetJoystickDeadZone(int n, std::uint16_t xPercent, std::uint16_t yPercent) {
    return InputDevicesSetJoystickDeadZone(n, xPercent, yPercent);
}

void InputSetupJoysticks() {
    for (int n = 0; n < kMaxJoysticks; ++n) {
        // A failed range call has released the joystick, so the dead zone is set only after a
        // success. The range gives StickDirectionOf the scale its limits assume.
        if (InputJoystickPresent(n) != 0 && InputSetJoystickRange(n, -1000, 1000, -1000, 1000) != 0) {
            InputSetJoystickDeadZone(n, 10, 10);
        }
    }
}
