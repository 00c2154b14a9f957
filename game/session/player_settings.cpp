/*
 * Keeps the player's settings and turns key and joystick state into a mask of actions. One shared
 * PlayerSettings sits behind the PlayerSettings functions, and Read and Write move it through a
 * byte stream. ControlBindingsFromSettings makes a working copy of the bindings with latches of
 * its own, and ReadControls scans that copy against a ControlInput. After a binding or the control
 * scheme changes, the copy must be made again before the change has effect.
 */
#include "game/session/player_settings.h"

#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "engine/sound/sound_mixer.h"
#include "engine/ui/input_state.h"

namespace {

// With repeats set, an action fires on each read while held; otherwise it fires once per press.
struct DefaultBinding {
    InputCode key;
    InputCode joystick;
    bool repeats;
};

// The -1 means no button, so the direction alone is enough to match.
constexpr InputCode Stick(int d) {
    return JoystickCode(-1, d, 0);
}
constexpr InputCode Button(int b) {
    return JoystickCode(b, 0, 0);
}

// The index is the action number and also its bit in the mask, so entries cannot be reordered
// freely. Q serves both action 6 and action 14; ControlBindingsFromSettings leaves just one of
// them bound.
constexpr std::array<DefaultBinding, kActionCount> kDefaults = {{
    {105, Stick(2), true},             // 0 Pad 9
    {103, Stick(8), true},             // 1 Pad 7
    {99, Stick(4), true},              // 2 Pad 3
    {97, Stick(6), true},              // 3 Pad 1
    {101, kNoJoystick, false},         // 4 Pad 5
    {16, kNoJoystick, true},           // 5 Shift
    {81, Button(0), true},             // 6 Q
    {17, Button(3), false},            // 7 Control
    {96, Button(1), false},            // 8 Pad 0
    {kNoKey, kNoJoystick, false},      // 9
    {32, Button(2), false},            // 10 Space
    {88, kNoJoystick, false},          // 11 X
    {13, kNoJoystick, false},          // 12 Enter
    {87, JoystickCode(0, 2, 0), true}, // 13 W
    {81, JoystickCode(0, 8, 0), true}, // 14 Q
    {83, JoystickCode(0, 4, 0), true}, // 15 S
    {65, JoystickCode(0, 6, 0), true}, // 16 A
    {54, kNoJoystick, false},          // 17 6
    {49, kNoJoystick, false},          // 18 1
    {50, kNoJoystick, false},          // 19 2
    {51, kNoJoystick, false},          // 20 3
    {52, kNoJoystick, false},          // 21 4
    {53, kNoJoystick, false},          // 22 5
    {9, kNoJoystick, false},           // 23 Tab
    {120, kNoJoystick, false},         // 24 F9
}};

constexpr const char* kDefaultName = "VIDOD";
constexpr int kMaxDirection = 8;

// Empty until SetMusicVolumeHook is called; volume changes before that are only stored.
std::function<void(int)> gMusicVolumeHook;

bool ValidAction(int action) {
    return action >= 0 && action < kActionCount;
}

// Takes an int so that a negative request becomes 0 instead of wrapping to a large unsigned value.
std::uint16_t Clamp(int value) {
    return static_cast<std::uint16_t>(value < 0 ? 0 : (value > kVolumeMax ? kVolumeMax : value));
}

bool KeyCodeValid(InputCode code) {
    return code == kNoKey || code <= 0xFF;
}

// A part of 0 means the code does not use that stick or hat. The button part is not limited here.
bool JoystickCodeValid(InputCode code) {
    return JoystickStickPart(code) <= kMaxDirection && JoystickHatPart(code) <= kMaxDirection;
}

} // namespace

// Answers null when out of memory instead of throwing; a holder goes back through InputCodeDelete.
InputCodeHolder* InputCodeCreate(InputCode code) {
    InputCodeHolder* holder = new (std::nothrow) InputCodeHolder;
    if (holder != nullptr) {
        holder->code = code;
    }
    return holder;
}

void InputCodeDelete(InputCodeHolder* holder) {
    delete holder;
}

InputCode DefaultKeyBinding(int action) {
    return ValidAction(action) ? kDefaults[static_cast<std::size_t>(action)].key : kNoKey;
}

InputCode DefaultJoystickBinding(int action) {
    return ValidAction(action) ? kDefaults[static_cast<std::size_t>(action)].joystick : kNoJoystick;
}

bool ActionRepeats(int action) {
    return ValidAction(action) && kDefaults[static_cast<std::size_t>(action)].repeats;
}

PlayerSettings::PlayerSettings() {
    ResetBindings();
    // The + 1 copies the terminator as well.
    std::memcpy(name.data(), kDefaultName, std::strlen(kDefaultName) + 1);
}

void PlayerSettings::ResetBindings() {
    for (int i = 0; i < kActionCount; ++i) {
        keys[static_cast<std::size_t>(i)] = DefaultKeyBinding(i);
        joystick[static_cast<std::size_t>(i)] = DefaultJoystickBinding(i);
    }
}

// Starts at the sound volume, while Write puts a tag in front of it, so the caller must already
// have consumed the tag.
bool PlayerSettings::Read(ByteStream& stream) {
    // Everything is read into a separate object, so a false answer leaves the current settings as
    // they were.
    PlayerSettings read;
    read.soundVolume = ByteStreamReadU16(stream);
    read.musicVolume = ByteStreamReadU16(stream);
    for (InputCode& code : read.keys) {
        code = ByteStreamReadU16(stream);
    }
    for (InputCode& code : read.joystick) {
        code = ByteStreamReadU16(stream);
    }
    read.joystickEnabled = ByteStreamReadU16(stream);
    read.controlScheme = ByteStreamReadU16(stream);
    // A name that does not fit its field is not a name this program wrote.
    std::array<char, kSettingsNameSize + 1> text{};
    const std::int16_t length = ByteStreamReadString(stream, text);
    read.character = ByteStreamReadU8(stream);
    read.colour = ByteStreamReadU8(stream);
    // Tested once, after the last field, and before any value read is put to use.
    if (ByteStreamFailed(stream) || length > static_cast<std::int16_t>(kSettingsNameSize)) {
        return false;
    }
    // An empty name keeps the default one set by the constructor.
    if (length >= 1) {
        read.name.fill(0);
        // One byte less than the field is copied over zeros, so the last byte stays 0 and the name
        // is terminated.
        std::memcpy(read.name.data(), text.data(), kSettingsNameSize - 1);
    }

    // From here on a bad value costs only itself: it is clamped or replaced by its default, and
    // the rest of the record is kept.
    const PlayerSettings defaults;
    read.soundVolume = Clamp(read.soundVolume);
    read.musicVolume = Clamp(read.musicVolume);
    for (std::size_t i = 0; i < kActionCount; ++i) {
        // Each binding is repaired alone, so one bad key code does not reset the player's other
        // choices.
        if (!KeyCodeValid(read.keys[i])) {
            read.keys[i] = defaults.keys[i];
        }
        if (!JoystickCodeValid(read.joystick[i])) {
            read.joystick[i] = defaults.joystick[i];
        }
    }
    if (read.character != 1 && read.character != 2) {
        read.character = defaults.character;
    }
    if (read.colour > 7) {
        read.colour = defaults.colour;
    }
    // This flag is not part of the stream, so the current value is carried over the assignment
    // below.
    read.optionsChanged = optionsChanged;
    *this = read;
    return true;
}

// The field order must match Read exactly, since the values carry no names; a change to one needs
// the same change in the other.
bool PlayerSettings::Write(ByteStream& stream) const {
    ByteStreamWriteTag(stream, kTagKindConfig, kTagVersionConfig);
    ByteStreamWriteU16(stream, soundVolume);
    ByteStreamWriteU16(stream, musicVolume);
    for (InputCode code : keys) {
        ByteStreamWriteU16(stream, code);
    }
    for (InputCode code : joystick) {
        ByteStreamWriteU16(stream, code);
    }
    ByteStreamWriteU16(stream, joystickEnabled);
    ByteStreamWriteU16(stream, controlScheme);
    // One byte longer than the field and zeroed, so the string ends even if the name fills the
    // whole field.
    std::array<char, kSettingsNameSize + 1> text{};
    std::memcpy(text.data(), name.data(), kSettingsNameSize);
    ByteStreamWriteString(stream, text.data());
    ByteStreamWriteU8(stream, character);
    ByteStreamWriteU8(stream, colour);
    return !ByteStreamFailed(stream);
}

// Built with the defaults on first use, so it works before any settings have been read.
PlayerSettings& GetPlayerSettings() {
    static PlayerSettings settings;
    return settings;
}

std::uint16_t PlayerSettingsGetSoundVolume() {
    return GetPlayerSettings().soundVolume;
}

void PlayerSettingsSetSoundVolume(int value) {
    GetPlayerSettings().soundVolume = Clamp(value);
    // The mixer gets the clamped value at once. Read only assigns the field, so a loaded volume
    // reaches the mixer through a call to this setter.
    SetSoundVolumeSetting(GetPlayerSettings().soundVolume);
}

std::uint16_t PlayerSettingsGetMusicVolume() {
    return GetPlayerSettings().musicVolume;
}

void PlayerSettingsSetMusicVolume(int value) {
    GetPlayerSettings().musicVolume = Clamp(value);
    if (gMusicVolumeHook) {
        gMusicVolumeHook(GetPlayerSettings().musicVolume);
    }
}

// Setting a hook does not call it; it first runs at the next change of the music volume.
void SetMusicVolumeHook(std::function<void(int)> hook) {
    gMusicVolumeHook = std::move(hook);
}

const char* PlayerSettingsGetName() {
    return GetPlayerSettings().name.data();
}

void PlayerSettingsSetName(const char* name) {
    // The name may be the field itself (a screen storing back what it shows): copied out before the clear.
    std::array<char, kSettingsNameSize> copy{};
    // A null name gives an empty one. A longer name is cut to leave room for the terminator, which
    // the zeroed copy supplies.
    if (name != nullptr) {
        std::memcpy(copy.data(), name, strnlen(name, kSettingsNameSize - 1));
    }
    GetPlayerSettings().name = copy;
}

std::uint8_t PlayerSettingsGetCharacter() {
    return GetPlayerSettings().character;
}
// The range rule is applied in Read, so callers pass 1 or 2 here.
void PlayerSettingsSetCharacter(std::uint8_t character) {
    GetPlayerSettings().character = character;
}
std::uint8_t PlayerSettingsGetColour() {
    return GetPlayerSettings().colour;
}
// Valid colours are 0 to 7, the range Read accepts.
void PlayerSettingsSetColour(std::uint8_t colour) {
    GetPlayerSettings().colour = colour;
}
std::uint16_t PlayerSettingsGetJoystickEnabled() {
    return GetPlayerSettings().joystickEnabled;
}
void PlayerSettingsSetJoystickEnabled(std::uint16_t on) {
    GetPlayerSettings().joystickEnabled = on;
}
std::uint16_t PlayerSettingsGetControlScheme() {
    return GetPlayerSettings().controlScheme;
}
void PlayerSettingsSetControlScheme(std::uint16_t scheme) {
    GetPlayerSettings().controlScheme = scheme;
}
std::uint16_t PlayerSettingsGetOptionsChanged() {
    return GetPlayerSettings().optionsChanged;
}
void PlayerSettingsSetOptionsChanged(std::uint16_t changed) {
    GetPlayerSettings().optionsChanged = changed;
}

InputCode PlayerSettingsGetKey(int action) {
    return ValidAction(action) ? GetPlayerSettings().keys[static_cast<std::size_t>(action)] : kNoKey;
}
// An action outside the table is ignored, and the getter answers kNoKey for it.
void PlayerSettingsSetKey(int action, InputCode code) {
    if (ValidAction(action)) {
        GetPlayerSettings().keys[static_cast<std::size_t>(action)] = code;
    }
}
InputCode PlayerSettingsGetJoystick(int action) {
    return ValidAction(action) ? GetPlayerSettings().joystick[static_cast<std::size_t>(action)] : kNoJoystick;
}
void PlayerSettingsSetJoystick(int action, InputCode code) {
    if (ValidAction(action)) {
        GetPlayerSettings().joystick[static_cast<std::size_t>(action)] = code;
    }
}
void PlayerSettingsResetBindings() {
    GetPlayerSettings().ResetBindings();
}

void ControlBindingsFromSettings(ControlBindings& bindings, const PlayerSettings& settings) {
    // A fresh object also drops the old latches, so a key held during the change counts as a new
    // press.
    bindings = ControlBindings{};
    bindings.keys = settings.keys;
    bindings.joystick = settings.joystick;
    // The two schemes exclude each other: a non-zero one gives up action 6 and keeps 13 to 16, and
    // zero does the reverse. With the default keys this stops Q from firing both 6 and 14.
    if (settings.controlScheme != 0) {
        bindings.keys[6] = kNoKey;
        bindings.joystick[6] = kNoJoystick;
    } else {
        for (std::size_t i = 13; i <= 16; ++i) {
            bindings.keys[i] = kNoKey;
            bindings.joystick[i] = kNoJoystick;
        }
    }
}

namespace {

// A latched binding gives nothing until released; a fresh press fires, and latches unless it repeats.
void ApplyLatch(std::uint16_t& latch, bool down, int action, std::uint32_t& mask) {
    // For an action that does not repeat, held over three reads and then released: the first read
    // fires and latches, the next two give nothing, and the read that sees the release clears the
    // latch without firing. The press after that fires again.
    if (latch != 0) {
        if (!down) {
            latch = 0;
        }
        return;
    }
    if (down) {
        // The action number is the bit number: action 4 sets 0x10.
        mask |= 1u << action;
        if (!ActionRepeats(action)) {
            latch = 1;
        }
    }
}

// An empty function counts as false, so a ControlInput may leave out devices it does not have.
bool Call(const std::function<bool()>& f) {
    return f && f();
}

} // namespace

int ReadControls(ControlBindings& bindings, const ControlInput& input, std::uint32_t& mask) {
    mask = 0;
    // While Alt is down or the keyboard is unavailable the key latches are not touched, so a key
    // latched before stays latched until a later scan sees it up.
    if (Call(input.keyboardAvailable) && !Call(input.altDown) && input.keyDown) {
        for (int i = 0; i < kActionCount; ++i) {
            const std::uint16_t code = bindings.keys[static_cast<std::size_t>(i)];
            // Skips unbound actions, as kNoKey is not below itself.
            if (code < kNoKey) {
                ApplyLatch(bindings.keyLatches[static_cast<std::size_t>(i)], input.keyDown(code), i, mask);
            }
        }
    }
    if (Call(input.joystickPresent)) {
        const int hat = input.hatDirection ? input.hatDirection() : 0;
        const int stick = input.stickDirection ? input.stickDirection() : 0;
        for (int i = 0; i < kActionCount; ++i) {
            const InputCode code = bindings.joystick[static_cast<std::size_t>(i)];
            if (code == kNoJoystick) {
                continue;
            }
            const int button = JoystickButtonPart(code);
            // A part of 0 matches anything, and the others must all hold. Default action 13 needs
            // stick direction 2 and button 0 together; the button part is one higher than the
            // button number, hence the - 1. The same position also matches action 0, which asks
            // only for direction 2.
            const bool match = (JoystickHatPart(code) == 0 || JoystickHatPart(code) == hat) &&
                               (JoystickStickPart(code) == 0 || JoystickStickPart(code) == stick) &&
                               (button == 0 || (input.buttonDown && input.buttonDown(button - 1)));
            // The joystick has its own latches, so an action latched by a held key can still fire
            // from the stick.
            ApplyLatch(bindings.joystickLatches[static_cast<std::size_t>(i)], match, i, mask);
        }
    }
    // Bits 0 to 3 are the four direction actions. With none of them set the mask gets an explicit
    // bit saying so, which means it is not 0 even when nothing is pressed.
    if ((mask & 0x0Fu) == 0) {
        mask |= kActionNoDirection;
    }
    return 1;
}

const ControlInput& PolledControlInput() {
    // Built once, but each function asks the input state when called, so the shared object holds
    // no readings. The joystick functions all use device 0.
    static const ControlInput input = [] {
        ControlInput in;
        in.keyboardAvailable = [] { return InputKeyboardActive() != 0; };
        in.altDown = [] { return InputAltDown() != 0; };
        in.keyDown = [](std::uint16_t vk) { return InputKeyDown(vk) != 0; };
        in.joystickPresent = [] { return InputJoystickPresent(0) != 0; };
        in.hatDirection = [] { return static_cast<int>(PovDirection(0)); };
        in.stickDirection = [] { return static_cast<int>(StickDirection(0)); };
        in.buttonDown = [](int button) { return InputJoystickButton(0, button) != 0; };
        return in;
    }();
    return input;
}

int ReadControls(ControlBindings& bindings, std::uint32_t& mask) {
    return ReadControls(bindings, PolledControlInput(), mask);
}

// Answers a string constant that the caller must not free, and an empty string, not null, for a
// code without a name.
const char* KeyName(int code) {
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                           "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
    static const char* const kPad[] = {"Pad 0", "Pad 1", "Pad 2", "Pad 3", "Pad 4",
                                       "Pad 5", "Pad 6", "Pad 7", "Pad 8", "Pad 9"};
    static const char* const kFunction[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
    static const std::pair<int, const char*> kNamed[] = {
        {8, "Backsp"},  {9, "Tab"},      {13, "Enter"},     {16, "Shift"},        {17, "Control"},
        {18, "Alt"},    {19, "Pause"},   {20, "Caps Lock"}, {27, "Escape"},       {32, "Space"},
        {33, "PgUp"},   {34, "PgDn"},    {35, "End"},       {36, "Home"},         {37, "Left"},
        {38, "Up"},     {39, "Right"},   {40, "Down"},      {44, "Print Screen"}, {45, "Insert"},
        {46, "Delete"}, {93, "App Key"}, {106, "Pad *"},    {107, "Pad +"},       {109, "Pad -"},
        {110, "Pad ."}, {111, "Pad /"},  {144, "Num Lock"}, {145, "Scroll Lock"}, {186, ";"},
        {187, "="},     {188, ","},      {189, "-"},        {190, "."},           {191, "/"},
        {192, "~"},     {219, "["},      {220, "\\"},       {221, "]"},           {222, "'"},
    };
    if (code >= '0' && code <= '9') {
        return kDigits[code - '0'];
    }
    if (code >= 'A' && code <= 'Z') {
        return kLetters[code - 'A'];
    }
    // Each run of codes is indexed from its first one: 105 - 96 gives 9, "Pad 9", and below 120 -
    // 112 gives 8, "F9". A longer run needs both its upper limit and its table changed.
    if (code >= 96 && code <= 105) {
        return kPad[code - 96];
    }
    if (code >= 112 && code <= 123) {
        return kFunction[code - 112];
    }
    // The remaining codes are scattered, so they are searched one by one.
    for (const auto& [key, text] : kNamed) {
        if (key == code) {
            return text;
        }
    }
    return "";
}
