#pragma once

// Developer hot keys polled every frame of play and the object inspector's operations. The view nudge and the function
// keys always work; the world commands and the character group only after SetDevHotKeysEnabled.
#include <cstdint>

inline constexpr std::int16_t kNudgeStep = 20;
inline constexpr std::uint16_t kFirstMonkId = 100;
inline constexpr char kPlayNextLevel = '*';
inline constexpr char kPlayPreviousLevel = ',';
inline constexpr const char* kGameVersion = "1.00";

class Character;

inline constexpr std::uint32_t kStateTeleport = 1300;
inline constexpr std::uint16_t kGiftLives = 5;
inline constexpr std::uint32_t kInspectorAnimation = 704;

// What the inspector shows of a Monk.
struct InspectorMonkInfo {
    std::uint16_t viewMode = 2; // 2: it sees the whole level
    std::int16_t viewRange[3] = {};
    bool bounded = false; // its movement is held inside a range around its home cell
    std::int16_t moveRange[3] = {};
    bool canBreak = false;
    std::int16_t cell[3] = {};
    std::int16_t home[3] = {};
};

// What the keys reach beyond the view; each stand-in does nothing (no network, no single play level
// chooser) and the key state comes from the input layer.
struct DevKeyHooks {
    bool (*keyDown)(std::uint32_t virtualKey) = nullptr;
    void (*showMessage)(const char* text) = nullptr;
    bool (*networkGame)() = [] { return false; };
    void (*sendStandingsRequest)() = [] {};
    void (*chooseAndStartLevel)() = [] {};
    void (*stepLocalVariant)(int step) = [](int) {};
    void (*setPlayCommand)(char command) = nullptr;
    // Null: the Monks and characters of the World's display list.
    int (*monkCount)() = nullptr;
    bool (*characterExists)(std::uint16_t id) = nullptr;
    // The character group, on the local player's character (null: none, the World's stand-in).
    Character* (*localCharacter)() = nullptr;
    // Alt+B: the change into the other form when the character can start it (with its countdown of 300
    // ticks and the picture to return to); Alt+I and Alt+K: the timed effect of carried kind 18 or 19;
    // Alt+8: every player's six counts at 10 with the refill flag. The players install these.
    void (*changeForm)(Character& character) = [](Character&) {};
    void (*itemEffect)(Character& character, int kind) = [](Character&, int) {};
    void (*fillInventories)() = [] {};
    // The inspector: which character the local controls drive, a Monk's path markers, and what the
    // inspector shows of a Monk (false when there is no such character).
    void (*setControlledCharacter)(std::uint16_t id) = [](std::uint16_t) {};
    void (*showMonkPath)(std::uint16_t id, bool on) = [](std::uint16_t, bool) {};
    bool (*monkInfo)(std::uint16_t id, InspectorMonkInfo& info) = nullptr;
};
DevKeyHooks& GetDevKeyHooks();

void SetDevHotKeysEnabled(std::uint16_t on);
std::uint16_t DevHotKeysEnabled();
// Once a frame. F2 and F11 (the level's name; with GP2_TRACE=1 also "gp2: F11: "<name>" cell x,y,z" of the
// local player on stderr) work without the developer keys.
void PollDevHotKeys();

// The inspected Monk: steps by the step with wrap over the World's Monks (0 when none is found), and the
// view follows it.
void InspectorStepMonk(int step);
std::uint16_t InspectedCharacter();
void InspectorSetCharacter(std::uint16_t id);
// The inspected character is driven by the local controls; ReleaseControl gives them back to the local
// player's character and the view follows it again.
void InspectorControlMonk();
void InspectorReleaseControl();
void InspectorQueueMonkAnimation();
void InspectorShowMonkPath(bool on);
// The five lines the inspector shows of the inspected character; all empty without one.
void InspectorFormatLines(char lines[5][64]);

// Test reset: keys disabled, latches clear, stand-in hooks.
void DevKeysReset();
