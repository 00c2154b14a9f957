#pragma once

// Level sets as the roster and the saved games see them: opaque objects the test makes, with a kind per
// set id in the built-in order, counted while alive.
#include <cstdint>
#include <map>
#include <string>

#include "game/session/session_roster.h"

// Its own type, not a second definition of the real level set: the hooks see it through LevelSet*.
struct FakeLevelSet {
    std::uint32_t id = 0;
    std::string entry;
    std::uint16_t count = 3;
    std::uint16_t current = 0;
};

namespace fakesets {

// The roster holds sets only by pointer, so the fake travels through it under the real type's name.
inline LevelSet* AsSet(FakeLevelSet* set) {
    return reinterpret_cast<LevelSet*>(set);
}
inline FakeLevelSet* Fake(LevelSet* set) {
    return reinterpret_cast<FakeLevelSet*>(set);
}
inline const FakeLevelSet* Fake(const LevelSet* set) {
    return reinterpret_cast<const FakeLevelSet*>(set);
}

inline int& Live() {
    static int live = 0;
    return live;
}

inline const std::map<std::uint32_t, int>& Kinds() {
    static const std::map<std::uint32_t, int> kinds = {{18008, 4}, {18010, 6}, {18000, 1},
                                                       {18001, 1}, {18005, 2}, {18006, 3}};
    return kinds;
}

inline RosterLevelSetHooks Hooks() {
    RosterLevelSetHooks h;
    // Id 0 is no set; any other loads, with or without a progress record.
    h.load = [](std::uint32_t id) -> LevelSet* {
        if (id == 0) {
            return nullptr;
        }
        ++Live();
        return AsSet(new FakeLevelSet{id, "Entry " + std::to_string(id)});
    };
    h.destroy = [](LevelSet* s) {
        --Live();
        delete Fake(s);
    };
    h.setId = [](const LevelSet* s) { return Fake(s)->id; };
    h.progressKind = [](std::uint32_t id) {
        auto it = Kinds().find(id);
        return it == Kinds().end() ? -1 : it->second;
    };
    h.firstSetOfKind = [](int kind) -> std::uint32_t {
        for (std::uint32_t id : {18008u, 18010u, 18000u, 18001u, 18005u, 18006u}) {
            if (Kinds().at(id) == kind) {
                return id;
            }
        }
        return 0;
    };
    h.currentEntryName = [](const LevelSet* s) { return Fake(s)->entry.c_str(); };
    return h;
}

} // namespace fakesets
