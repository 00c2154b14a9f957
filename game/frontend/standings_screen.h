#pragma once

// The standings of a network game (F1 in play): every player's score, highest first, and the teams' scores
// by colour when the game counts teams.
#include <array>
#include <cstdint>

#include "engine/ui/widget.h"

inline constexpr int kStandingsPlayers = 8;
inline constexpr int kStandingsTeams = 4;
inline constexpr std::uint16_t kStandingsFirstPlayerRow = 1; // rows 1-8
inline constexpr std::uint16_t kStandingsFirstTeamRow = 9;   // rows 9-12
inline constexpr int kTeamColours = 8;

// What one player character brings: whether it exists, its kills summed, its colour.
struct StandingsEntry {
    bool valid = false;
    int score = 0;
    std::uint16_t colour = 0;
};

struct StandingsRow {
    std::uint16_t id = 0; // the character id, or the colour of a team row
    int score = 0;
};

struct Standings {
    std::array<StandingsRow, kStandingsPlayers> players{}; // sorted; the first playerRows are shown
    int playerRows = 0;
    std::array<StandingsRow, kStandingsTeams> teams{};
    int teamRows = 0;
};

// Players sorted by score, highest first, valid ids only moving up; team rows only when counted, a colour
// outside 0-7 counting for no team.
Standings ComputeStandings(const std::array<StandingsEntry, kStandingsPlayers>& entries, bool teams);

// Where the scores come from; each entry may be missing (nobody plays).
struct StandingsSource {
    StandingsEntry (*entry)(std::uint16_t id) = nullptr;
    // The player's name and the roster's character of the player character with the id.
    const char* (*name)(std::uint16_t id) = nullptr;
    std::uint16_t (*character)(std::uint16_t id) = nullptr;
};
StandingsSource& GetStandingsSource();
void StandingsSourceReset();

class StandingsScreen : public UiScreen {
public:
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t Activate() override;

    void Fill();

private:
    std::uint16_t f1WasDown_ = 0;
};
