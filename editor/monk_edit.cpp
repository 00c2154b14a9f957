/*
 * Connects the editor's Monk actions to the Monk class through one table of function pointers. The
 * table starts with defaults that refuse every change, and InstallMonkEditHooks replaces it with
 * functions that turn the given Character into a Monk through MonkOf and forward the call. A
 * character that gives no Monk gets the same answers as the defaults, so callers need no check of
 * their own. Setting, resetting and installing each replace the entire table at once.
 */
#include "editor/monk_edit.h"

#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/monk.h"
#include "game/world/point_set.h"
#include "game/world/world.h"

namespace {

MonkEditHooks gHooks;

// The path piece the edit view has just laid at the cell gives the cell its directions.
std::uint8_t LaidDirections(const CellPoint& cell) {
    // The piece must already be in the world when this runs: with no world, no item list or no
    // piece at the cell, the result is 0, which means no directions.
    World* world = GetWorld();
    if (world == nullptr || world->items == nullptr) {
        return 0;
    }
    // The search is given the address of a copy, so the caller's cell stays as it was.
    CellPoint at = cell;
    Item* laid = ItemListFindFirst(*world->items, &at, kItemKindPathMark, kFindAnyValue, kFindAnyValue);
    const auto* piece = dynamic_cast<const PathMarkItem*>(laid);
    return piece != nullptr ? piece->directions : 0;
}

MonkEditHooks MonkClassHooks() {
    MonkEditHooks hooks;
    hooks.hasWaypoints = [](Character& c) {
        const Monk* monk = MonkOf(c);
        const PointSet* points = monk != nullptr ? MonkGetWaypoints(*monk) : nullptr;
        return points != nullptr && points->count > 0;
    };
    hooks.pruneWaypoints = [](Character& c) {
        if (Monk* monk = MonkOf(c); monk != nullptr && GetWorld() != nullptr) {
            MonkPruneWaypoints(*monk, *GetWorld());
        }
    };
    hooks.waypointCount = [](Character& c) {
        const Monk* monk = MonkOf(c);
        const PointSet* points = monk != nullptr ? MonkGetWaypoints(*monk) : nullptr;
        return points != nullptr ? static_cast<int>(points->count) : 0;
    };
    hooks.waypointAt = [](Character& c, int index) {
        const Monk* monk = MonkOf(c);
        const PointSet* points = monk != nullptr ? MonkGetWaypoints(*monk) : nullptr;
        // An index outside the list gives kUnsetCell: with 3 waypoints, 0 to 2 give cells, while
        // -1 and 3 do not.
        return points != nullptr && index >= 0 && index < points->count ? *points->At(index) : kUnsetCell;
    };
    hooks.isWaypoint = [](Character& c, const CellPoint& cell) {
        const Monk* monk = MonkOf(c);
        return monk != nullptr && MonkHasWaypoint(*monk, cell);
    };
    hooks.addWaypoint = [](Character& c, const CellPoint& cell) {
        Monk* monk = MonkOf(c);
        return monk != nullptr && MonkAddWaypoint(*monk, cell) != 0;
    };
    hooks.removeWaypoint = [](Character& c, const CellPoint& cell) {
        Monk* monk = MonkOf(c);
        return monk != nullptr && MonkRemoveWaypoint(*monk, cell) != 0;
    };
    hooks.addPathCell = [](Character& c, const CellPoint& cell) {
        Monk* monk = MonkOf(c);
        return monk != nullptr && MonkSetPathCell(*monk, cell, LaidDirections(cell)) != 0;
    };
    hooks.removePathCell = [](Character& c, const CellPoint& cell) {
        Monk* monk = MonkOf(c);
        return monk != nullptr && MonkRemovePathCell(*monk, cell) != 0;
    };
    hooks.showPath = [](Character& c, std::uint16_t frame) {
        if (Monk* monk = MonkOf(c); monk != nullptr && GetWorld() != nullptr) {
            MonkShowPath(*monk, *GetWorld(), frame);
        }
    };
    hooks.hidePath = [](Character& c) {
        if (Monk* monk = MonkOf(c); monk != nullptr && GetWorld() != nullptr) {
            MonkHidePath(*monk, *GetWorld());
        }
    };
    hooks.movePathBy = [](Character& c, std::int16_t dx, std::int16_t dy, std::int16_t dz) {
        if (Monk* monk = MonkOf(c)) {
            MonkShiftRoute(*monk, dx, dy, dz);
        }
    };
    return hooks;
}

} // namespace

// The reference is to the live table, so a caller that holds on to it sees later installs and
// resets.
const MonkEditHooks& GetMonkEditHooks() {
    return gHooks;
}

void SetMonkEditHooks(const MonkEditHooks& hooks) {
    gHooks = hooks;
}

void ResetMonkEditHooks() {
    gHooks = MonkEditHooks{};
}

void InstallMonkEditHooks() {
    gHooks = MonkClassHooks();
}
