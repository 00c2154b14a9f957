#pragma once

// Developer hot keys polled every frame of play and the object inspector's operations. The view nudge and the function
// keys always work; the world commands and the character group only after SetDevHotKeysEnabled.
#include <cstdint>

inline constexpr std::int16_t kNudgeStep = 20;
inline constexpr std::uint16_t kFirstMonkId = 100;
inline constexpr char kPlayNextLevel = '*';
inline constexpr char kPlayPreviousLevel = ',';
inline constexpr const char* kGameVersion = "1.00";

// What the keys reach beyond the view; each stand-in does nothing (no network, no single play level
// chooser, no Monks) and the key state comes from the input layer.
struct DevKeyHooks {
    bool (*keyDown)(std::uint32_t virtualKey) = nullptr;
    void (*showMessage)(const char* text) = nullptr;
    bool (*networkGame)() = [] { return false; };
    void (*sendStandingsRequest)() = [] {};
    void (*chooseAndStartLevel)() = [] {};
    void (*stepLocalVariant)(int step) = [](int) {};
    void (*setPlayCommand)(char command) = nullptr;
    int (*monkCount)() = [] { return 0; };
    bool (*characterExists)(std::uint16_t id) = [](std::uint16_t) { return false; };
};
DevKeyHooks& GetDevKeyHooks();

void SetDevHotKeysEnabled(std::uint16_t on);
std::uint16_t DevHotKeysEnabled();
void PollDevHotKeys();

// The inspected Monk: steps by the step with wrap over the World's Monks (0 when none is found), and the
// view follows it.
void InspectorStepMonk(int step);
std::uint16_t InspectedCharacter();
void InspectorSetCharacter(std::uint16_t id);

// Test reset: keys disabled, latches clear, stand-in hooks.
void DevKeysReset();
