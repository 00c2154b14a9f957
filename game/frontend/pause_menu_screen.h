#pragma once

// The menu over a paused level (Escape in play): load, save, options, resume and quit, hot keys for each,
// and the menu's own typed codes.
#include <cstdint>

#include "engine/ui/widget.h"
#include "game/frontend/cheat_codes.h"

inline constexpr std::uint16_t kPauseLoad = 1601;
inline constexpr std::uint16_t kPauseSave = 1602;
inline constexpr std::uint16_t kPauseOptions = 1603;
inline constexpr std::uint16_t kPauseResume = 1604;
inline constexpr std::uint16_t kPauseQuit = 1605;
inline constexpr std::uint16_t kPauseCodeSample = 8900;
inline constexpr std::uint32_t kPauseFirstBackground = 11069; // + entry 1-4

// Entry 0 turns the developer keys on; 1-4 change the level's background. None starts with a hot key.
const CheatCodeTable& PauseMenuCheatCodes();

class PauseMenuScreen : public UiScreen {
public:
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t Activate() override;

    std::uint16_t EscapeWasDown() const { return escapeWasDown_; }
    int LastCode() const { return lastCode_; }

private:
    void CodeCompleted(int entry);

    std::uint16_t escapeWasDown_ = 0;
    CheatCodeState code_;
    int lastCode_ = -1;
};

// What quitting from the pause menu does once the player said yes: the host of a network game ends it for
// everybody, anyone else leaves the game.
void PauseMenuQuit();
