#pragma once

// Level sets made in memory for the lobby's tests and fuzz target: id 7 has three entries (the last
// named "Third", level 30003), every other id fails to load.
#include "game/session/session_roster.h"
#include "game/world/level_set.h"

inline LevelSet* LoadSmallLevelSet(std::uint32_t id) {
    if (id != 7) {
        return nullptr;
    }
    auto* set = new LevelSet();
    set->id = id;
    LevelSetSetCount(*set, 3);
    LevelSetSetEntry(*set, 2, 30003, "Third");
    return set;
}

inline void InstallSmallLevelSets() {
    RosterLevelSetHooks h;
    h.load = LoadSmallLevelSet;
    h.destroy = [](LevelSet* set) { DeleteLevelSet(set); };
    h.setId = [](const LevelSet* set) { return LevelSetGetId(*set); };
    h.currentEntryName = [](const LevelSet* set) { return LevelSetGetCurrentName(*set); };
    SetRosterLevelSetHooks(h);
}
