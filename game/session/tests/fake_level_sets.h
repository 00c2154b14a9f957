#pragma once

// Level sets as the roster and the saved games see them: opaque objects the test makes, with a kind per
// set id in the built-in order, counted while alive.
#include <cstdint>
#include <map>
#include <string>

#include "game/session/session_roster.h"

class LevelSet {
public:
    std::uint32_t id = 0;
    std::string entry;
    std::uint16_t count = 3;
    std::uint16_t current = 0;
};

namespace fakesets {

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
        return new LevelSet{id, "Entry " + std::to_string(id)};
    };
    h.destroy = [](LevelSet* s) {
        --Live();
        delete s;
    };
    h.setId = [](const LevelSet* s) { return s->id; };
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
    h.currentEntryName = [](const LevelSet* s) { return s->entry.c_str(); };
    return h;
}

} // namespace fakesets
