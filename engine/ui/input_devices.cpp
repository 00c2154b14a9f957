/*
 * Owns the DirectInput interface and one slot for each device, all held in gDevices.
 * InputDevicesStart creates the interface, then the mouse, the keyboard and the joysticks, and
 * binds each to the main window, so that window has to exist first. A device must then be acquired
 * before it can be read: the reads go through ReadDevice, which answers 0 for a slot that is not
 * acquired. InputDevicesStop releases the devices, then the interface, and puts the record back to
 * its defaults.
 */
#include "engine/ui/input_devices.h"

#include "engine/ui/main_window.h"

namespace {

// Device 0 marks an empty slot. The acquired flag records what this layer asked for, not whether
// the system granted it.
struct DeviceSlot {
    platform::InputDevice device = 0;
    std::uint16_t acquired = 0;
};

struct DevicesState {
    // Starts as a failure so that InputDevicesReady answers 0 before the first start.
    platform::HRESULT status = platform::E_FAIL;
    bool interface = false;
    DeviceSlot keyboard;
    DeviceSlot mouse;
    std::uint16_t joystickCount = 0;
    std::array<DeviceSlot, kMaxJoysticks> joysticks{};
    std::array<std::uint16_t, kMaxJoysticks> hasHat{};
};
DevicesState gDevices;

bool ValidIndex(int n) {
    return n >= 0 && n < kMaxJoysticks;
}

// Creates a device and sets it up on the main window; 0 (released, reported) when a step fails.
platform::InputDevice SetUp(platform::InputDeviceKind kind, int joystick, std::uint32_t level) {
    const platform::InputDevice device = platform::InputCreateDevice(kind, joystick);
    if (device == 0) {
        InputDevicesReportError(platform::E_FAIL);
        return 0;
    }
    const platform::HRESULT status = platform::InputSetCooperativeLevel(device, GetMainWindow(), level);
    if (status != platform::DI_OK) {
        InputDevicesReportError(status);
        platform::InputReleaseDevice(device);
        return 0;
    }
    return device;
}

// Fills the slots from 0 without gaps and stops at the first joystick that cannot be set up: if
// the second of three fails, the count is 1 and the third is not tried.
void EnumerateJoysticks() {
    gDevices.joysticks = {};
    gDevices.hasHat = {};
    gDevices.joystickCount = 0;
    const int attached = platform::InputJoystickCount();
    for (int i = 0; i < attached; ++i) {
        const platform::InputDevice device =
            SetUp(platform::InputDeviceKind::kJoystick, i, platform::DISCL_NONEXCLUSIVE | platform::DISCL_FOREGROUND);
        if (device == 0) {
            return;
        }
        // Checked after the set-up, so with 17 joysticks attached the last one is created and has
        // to be released here because no slot can own it.
        if (gDevices.joystickCount >= kMaxJoysticks) {
            platform::InputReleaseDevice(device);
            return;
        }
        gDevices.joysticks[gDevices.joystickCount].device = device;
        gDevices.hasHat[gDevices.joystickCount] = platform::InputDeviceHasHat(device) ? 1 : 0;
        ++gDevices.joystickCount;
    }
}

// Answers whether the slot has a device, not whether the system let it be acquired. Releasing a
// device that is not acquired makes no system call and still answers 1.
std::uint16_t Acquire(DeviceSlot& slot, std::uint16_t on) {
    if (slot.device == 0) {
        return 0;
    }
    if (on != 0) {
        // A foreground device the system refuses still counts as acquired; its reads fail until the
        // next activation acquires it again.
        platform::InputAcquire(slot.device);
        slot.acquired = 1;
    } else if (slot.acquired != 0) {
        platform::InputUnacquire(slot.device);
        slot.acquired = 0;
    }
    return 1;
}

template <typename Read> std::uint16_t ReadDevice(DeviceSlot& slot, Read read) {
    if (slot.acquired == 0) {
        return 0;
    }
    const platform::HRESULT status = read(slot.device);
    // Lost input is expected when the focus moves, so it is not reported. The device is acquired
    // again at once, but this read still answers 0 because the buffer holds no new state; fresh
    // data comes with a later read.
    if (status == platform::DIERR_INPUTLOST) {
        slot.acquired = 0;
        Acquire(slot, 1);
        return 0;
    }
    // Other failures leave the slot acquired, so the next read tries the same device again.
    if (status != platform::DI_OK) {
        InputDevicesReportError(status);
        return 0;
    }
    return 1;
}

void Release(DeviceSlot& slot) {
    if (slot.device != 0) {
        platform::InputReleaseDevice(slot.device);
    }
    // Clearing the slot makes a second Release do nothing, which lets InputDevicesStop run over
    // slots that a failed property call has already emptied.
    slot = DeviceSlot{};
}

} // namespace

std::uint16_t InputDevicesStart() {
    gDevices.status = platform::E_FAIL;
    gDevices.status = platform::DirectInputCreate();
    gDevices.interface = gDevices.status == platform::DI_OK;
    if (!gDevices.interface) {
        InputDevicesReportError(gDevices.status);
        return 0;
    }
    gDevices.mouse.device =
        SetUp(platform::InputDeviceKind::kMouse, 0, platform::DISCL_EXCLUSIVE | platform::DISCL_FOREGROUND);
    gDevices.keyboard.device =
        SetUp(platform::InputDeviceKind::kKeyboard, 0, platform::DISCL_NONEXCLUSIVE | platform::DISCL_FOREGROUND);
    EnumerateJoysticks();
    // On a 0 answer the interface and any device that did come up are still held; InputDevicesStop
    // has to be called to release them.
    return gDevices.mouse.device != 0 && gDevices.keyboard.device != 0 ? 1 : 0;
}

void InputDevicesStop() {
    Release(gDevices.keyboard);
    Release(gDevices.mouse);
    for (DeviceSlot& j : gDevices.joysticks) {
        Release(j);
    }
    if (gDevices.interface) {
        platform::DirectInputRelease();
    }
    gDevices = DevicesState{};
}

// Speaks for the interface alone: it can answer 1 when InputDevicesStart answered 0 for want of a
// mouse or keyboard.
std::uint16_t InputDevicesReady() {
    return gDevices.status == platform::DI_OK && gDevices.interface ? 1 : 0;
}

std::uint16_t InputDevicesJoystickCount() {
    return gDevices.joystickCount;
}

// The count is not enough by itself, since a joystick released after a failed property call leaves
// an empty slot below the count.
std::uint16_t InputDevicesJoystickValid(int n) {
    return ValidIndex(n) && n < gDevices.joystickCount && gDevices.joysticks[std::size_t(n)].device != 0 ? 1 : 0;
}

std::uint16_t InputDevicesJoystickHasHat(int n) {
    return InputDevicesJoystickValid(n) != 0 ? gDevices.hasHat[std::size_t(n)] : 0;
}

std::uint16_t InputDevicesKeyboardPresent() {
    return gDevices.keyboard.device != 0 ? 1 : 0;
}

std::uint16_t InputDevicesMousePresent() {
    return gDevices.mouse.device != 0 ? 1 : 0;
}

std::uint16_t InputDevicesAcquireKeyboard(std::uint16_t on) {
    return Acquire(gDevices.keyboard, on);
}

std::uint16_t InputDevicesAcquireMouse(std::uint16_t on) {
    return Acquire(gDevices.mouse, on);
}

std::uint16_t InputDevicesAcquireJoystick(int n, std::uint16_t on) {
    return InputDevicesJoystickValid(n) != 0 ? Acquire(gDevices.joysticks[std::size_t(n)], on) : 0;
}

std::uint16_t InputDevicesKeyboardAcquired() {
    return gDevices.keyboard.acquired;
}

std::uint16_t InputDevicesMouseAcquired() {
    return gDevices.mouse.acquired;
}

std::uint16_t InputDevicesJoystickAcquired(int n) {
    return InputDevicesJoystickValid(n) != 0 ? gDevices.joysticks[std::size_t(n)].acquired : 0;
}

std::uint16_t InputDevicesReadKeyboard(std::array<std::uint8_t, platform::kKeyboardStateSize>& buffer) {
    return ReadDevice(gDevices.keyboard,
                      [&](platform::InputDevice d) { return platform::InputGetKeyboardState(d, buffer); });
}

std::uint16_t InputDevicesReadMouse(platform::DIMOUSESTATE& buffer) {
    return ReadDevice(gDevices.mouse, [&](platform::InputDevice d) { return platform::InputGetMouseState(d, buffer); });
}

std::uint16_t InputDevicesReadJoystick(int n, platform::DIJOYSTATE& buffer) {
    if (InputDevicesJoystickValid(n) == 0) {
        return 0;
    }
    const std::uint16_t read = ReadDevice(gDevices.joysticks[std::size_t(n)], [&](platform::InputDevice d) {
        return platform::InputGetJoystickState(d, buffer);
    });
    // A stick without a hat gets the centred value in every hat entry. A plain 0 would be taken
    // for a hat pushed up, as 0 is the angle of that direction.
    if (read != 0 && gDevices.hasHat[std::size_t(n)] == 0) {
        buffer.rgdwPOV.fill(0xFFFF);
    }
    return read;
}

std::uint16_t InputDevicesSetJoystickRange(int n, std::int32_t xMin, std::int32_t xMax, std::int32_t yMin,
                                           std::int32_t yMax) {
    if (InputDevicesJoystickValid(n) == 0) {
        return 0;
    }
    DeviceSlot& slot = gDevices.joysticks[std::size_t(n)];
    platform::HRESULT status = platform::InputSetAxisRange(slot.device, platform::DIJOFS_X, xMin, xMax);
    // The second axis is tried only when the first succeeded; either failure gives up the whole
    // joystick, so none stays in use with a range on one axis alone.
    if (status == platform::DI_OK) {
        status = platform::InputSetAxisRange(slot.device, platform::DIJOFS_Y, yMin, yMax);
    }
    if (status != platform::DI_OK) {
        InputDevicesReportError(status);
        Release(slot);
        return 0;
    }
    return 1;
}

std::uint16_t InputDevicesSetJoystickDeadZone(int n, std::uint16_t xPercent, std::uint16_t yPercent) {
    if (InputDevicesJoystickValid(n) == 0) {
        return 0;
    }
    DeviceSlot& slot = gDevices.joysticks[std::size_t(n)];
    // DirectInput measures the dead zone in hundredths of a percent, from 0 to 10000, so 10
    // percent is passed as 1000.
    platform::HRESULT status = platform::InputSetAxisDeadZone(slot.device, platform::DIJOFS_X, xPercent * 100u);
    if (status == platform::DI_OK) {
        status = platform::InputSetAxisDeadZone(slot.device, platform::DIJOFS_Y, yPercent * 100u);
    }
    if (status != platform::DI_OK) {
        InputDevicesReportError(status);
        Release(slot);
        return 0;
    }
    return 1;
}

void InputDevicesReportError(platform::HRESULT) {}
