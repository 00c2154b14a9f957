/*
 * Follows typed letters through the code table without buffering them: the state keeps the entry
 * being tried and the count of matched letters, CheatCodeType moves it on and Advance tells when
 * the entry has ended.
 */
#include "game/frontend/cheat_codes.h"

namespace {

CheatStep Advance(const CheatCodeTable& table, CheatCodeState& state, int& completed) {
    const auto& text = table[static_cast<std::size_t>(state.entry)];
    if (state.position >= kCheatCodeSize || text[state.position] == '\0') {
        completed = state.entry;
        state = CheatCodeState{};
        return CheatStep::kComplete;
    }
    return CheatStep::kTaken;
}

} // namespace

CheatStep CheatCodeType(const CheatCodeTable& table, CheatCodeState& state, char c, bool isHotKey, int& completed) {
    completed = -1;
    if (state.entry >= 0 && state.entry < kCheatCodeEntries) {
        const auto& text = table[static_cast<std::size_t>(state.entry)];
        if (state.position < kCheatCodeSize && c != '\0' && text[state.position] == c) {
            ++state.position;
            return Advance(table, state, completed);
        }
    }
    state = CheatCodeState{};
    if (isHotKey || c == '\0') {
        return CheatStep::kNotTaken;
    }
    // The lowest entry with this first letter wins. Empty entries cannot match, as c is not zero
    // here, and a one-letter entry completes at once.
    for (int i = 0; i < kCheatCodeEntries; ++i) {
        if (table[static_cast<std::size_t>(i)][0] == c) {
            state.entry = static_cast<std::int16_t>(i);
            state.position = 1;
            return Advance(table, state, completed);
        }
    }
    return CheatStep::kNotTaken;
}
