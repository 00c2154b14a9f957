#pragma once

// The player's choices (volumes, the bindings of the 25 control actions, name, character, colour and two
// control options), kept in one record for the whole run and stored in "Config"; the per-game copy of the
// bindings with a latch each; the turning of polled input into the action mask sent every 66 ms; and the
// names the controls screen shows for virtual-key codes.
#include <array>
#include <cstdint>
#include <functional>

#include "engine/core/byte_stream.h"

// A key binding is a virtual-key code (0xFFFF = none). A joystick binding packs bits 0-7 button + 1
// (0 = no button), bits 8-11 stick direction 1-8 and bits 12-15 hat direction 1-8 (0 = any); directions
// run 1 up, 2 up-right, ... 8 up-left.
using InputCode = std::uint16_t;

inline constexpr int kActionCount = 25;
inline constexpr InputCode kNoKey = 0xFFFF;
inline constexpr InputCode kNoJoystick = 0;
inline constexpr std::uint16_t kVolumeMax = 256;
inline constexpr std::size_t kSettingsNameSize = 32;
inline constexpr std::uint32_t kConfigFileSize = 122; // with the default name

// The holder beside the plain value.
struct InputCodeHolder {
    InputCode code = 0;
};
InputCodeHolder* InputCodeCreate(InputCode code);
void InputCodeDelete(InputCodeHolder* holder);

constexpr InputCode JoystickCode(int button, int stick, int hat) {
    return static_cast<InputCode>((button < 0 ? 0 : button + 1) | (stick << 8) | (hat << 12));
}
constexpr int JoystickButtonPart(InputCode code) {
    return code & 0xFF;
}
constexpr int JoystickStickPart(InputCode code) {
    return (code >> 8) & 0x0F;
}
constexpr int JoystickHatPart(InputCode code) {
    return (code >> 12) & 0x0F;
}

class PlayerSettings {
public:
    PlayerSettings();
    virtual ~PlayerSettings() = default;
    // Reads the fields after the tag (the stream's swap flag set from it); false when the data is short or
    // its name does not fit, the record then unchanged. Out-of-range values take their defaults.
    virtual bool Read(ByteStream& stream);
    // The tag and every field; false when the stream failed.
    virtual bool Write(ByteStream& stream) const;

    void ResetBindings();

    std::uint16_t soundVolume = kVolumeMax;
    std::uint16_t musicVolume = 128;
    std::array<InputCode, kActionCount> keys{};
    std::array<InputCode, kActionCount> joystick{};
    std::array<char, kSettingsNameSize> name{};
    std::uint8_t character = 1;
    std::uint8_t colour = 3;
    std::uint16_t joystickEnabled = 0;
    std::uint16_t controlScheme = 0;
    std::uint16_t optionsChanged = 0; // not stored
};

// The default bindings and which actions repeat while held.
InputCode DefaultKeyBinding(int action);
InputCode DefaultJoystickBinding(int action);
bool ActionRepeats(int action);

// The run's one record.
PlayerSettings& GetPlayerSettings();

// Volumes are clamped to 0-256; the sound volume becomes every channel's level, the music volume goes to an
// open music player (through the music hook).
std::uint16_t PlayerSettingsGetSoundVolume();
void PlayerSettingsSetSoundVolume(int value);
std::uint16_t PlayerSettingsGetMusicVolume();
void PlayerSettingsSetMusicVolume(int value);
const char* PlayerSettingsGetName();
// Copied, cut to the field and always terminated.
void PlayerSettingsSetName(const char* name);
std::uint8_t PlayerSettingsGetCharacter();
void PlayerSettingsSetCharacter(std::uint8_t character);
std::uint8_t PlayerSettingsGetColour();
void PlayerSettingsSetColour(std::uint8_t colour);
std::uint16_t PlayerSettingsGetJoystickEnabled();
void PlayerSettingsSetJoystickEnabled(std::uint16_t on);
std::uint16_t PlayerSettingsGetControlScheme();
void PlayerSettingsSetControlScheme(std::uint16_t scheme);
std::uint16_t PlayerSettingsGetOptionsChanged();
void PlayerSettingsSetOptionsChanged(std::uint16_t changed);
// Outside 0-24: the getters answer none, the setters do nothing.
InputCode PlayerSettingsGetKey(int action);
void PlayerSettingsSetKey(int action, InputCode code);
InputCode PlayerSettingsGetJoystick(int action);
void PlayerSettingsSetJoystick(int action, InputCode code);
void PlayerSettingsResetBindings();

// Where the music volume goes once a music player exists; does nothing until then.
void SetMusicVolumeHook(std::function<void(int)> hook);

// A game's copy of the bindings, each with its latch.
struct ControlBindings {
    std::array<std::uint16_t, kActionCount> keys{};
    std::array<std::uint16_t, kActionCount> keyLatches{};
    std::array<std::uint16_t, kActionCount> joystick{};
    std::array<std::uint16_t, kActionCount> joystickLatches{};
};

// Latches cleared, the settings' codes copied; scheme 0 drops actions 13-16, any other scheme action 6.
void ControlBindingsFromSettings(ControlBindings& bindings, const PlayerSettings& settings);

// The polled input one ReadControls call looks at. Directions are 0 (centred) or 1-8.
struct ControlInput {
    std::function<bool()> keyboardAvailable;
    std::function<bool()> altDown;
    std::function<bool(std::uint16_t virtualKey)> keyDown;
    std::function<bool()> joystickPresent;
    std::function<int()> hatDirection;
    std::function<int()> stickDirection;
    std::function<bool(int button)> buttonDown;
};

// ActionMask bits: bit i = action i; bit 4 also stands for no direction.
inline constexpr std::uint32_t kActionNoDirection = 1u << 4;
int ReadControls(ControlBindings& bindings, const ControlInput& input, std::uint32_t& mask);
// The snapshot of this pass's polled devices: the keyboard and joystick 0.
const ControlInput& PolledControlInput();
int ReadControls(ControlBindings& bindings, std::uint32_t& mask);

// Empty for codes outside 8-222 and codes without a name.
const char* KeyName(int code);
