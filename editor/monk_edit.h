#pragma once

// What the editor asks of a Monk beyond the character: its waypoints and the path it walks. The editor
// installs the Monk class's own; until then no character has either, and every change is refused.
#include <cstdint>

#include "game/world/cell_point.h"

class Character;

struct MonkEditHooks {
    bool (*hasWaypoints)(Character& monk) = [](Character&) { return false; };
    // Drops the waypoints whose cell no longer holds a kind-2 item.
    void (*pruneWaypoints)(Character& monk) = [](Character&) {};
    int (*waypointCount)(Character& monk) = [](Character&) { return 0; };
    CellPoint (*waypointAt)(Character& monk, int index) = [](Character&, int) { return kUnsetCell; };
    bool (*isWaypoint)(Character& monk, const CellPoint& cell) = [](Character&, const CellPoint&) { return false; };
    bool (*addWaypoint)(Character& monk, const CellPoint& cell) = [](Character&, const CellPoint&) { return false; };
    bool (*removeWaypoint)(Character& monk, const CellPoint& cell) = [](Character&, const CellPoint&) { return false; };
    bool (*addPathCell)(Character& monk, const CellPoint& cell) = [](Character&, const CellPoint&) { return false; };
    bool (*removePathCell)(Character& monk, const CellPoint& cell) = [](Character&, const CellPoint&) { return false; };
    void (*showPath)(Character& monk, std::uint16_t frame) = [](Character&, std::uint16_t) {};
    void (*hidePath)(Character& monk) = [](Character&) {};
    // Moves the waypoints and the path with a copied Monk.
    void (*movePathBy)(Character& monk, std::int16_t dx, std::int16_t dy,
                       std::int16_t dz) = [](Character&, std::int16_t, std::int16_t, std::int16_t) {};
};
const MonkEditHooks& GetMonkEditHooks();
void SetMonkEditHooks(const MonkEditHooks& hooks);
void ResetMonkEditHooks();
// The Monk class's waypoints and path; a laid path cell takes the directions of the piece laid there.
void InstallMonkEditHooks();
