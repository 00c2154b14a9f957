#pragma once

// Texts a player may type in a menu to unlock something: five entries compared letter by letter as typed.
// An attempt starts at an entry's first letter, goes on while each next letter matches, and ends at the first
// letter that does not (that letter is then the menu's again) or when the entry is complete.
#include <array>
#include <cstdint>

inline constexpr int kCheatCodeEntries = 5;
inline constexpr std::size_t kCheatCodeSize = 16;

using CheatCodeTable = std::array<std::array<char, kCheatCodeSize>, kCheatCodeEntries>;

// The typing state of one table.
struct CheatCodeState {
    std::int16_t entry = -1; // being typed
    std::uint16_t position = 0;
};

enum class CheatStep {
    kNotTaken, // the character is the menu's
    kTaken,    // an attempt started or went on
    kComplete, // the entry in state.entry before the call is complete; see `completed`
};

// One typed character. A character that ends an attempt is tried again as a start unless isHotKey says it is
// one of the menu's keys. When the answer is kComplete, completed holds the entry.
CheatStep CheatCodeType(const CheatCodeTable& table, CheatCodeState& state, char c, bool isHotKey, int& completed);
