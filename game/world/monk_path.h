#pragma once

// The Monk's route finding: a breadth-first walk over the moves the Monk can make from its search cell,
// on the shared node ring and visited grid. The layer search finds the shortest walk to a seen player on
// the same layer; the level-change search the cheapest climb or drop toward players on other layers.
// Both leave their answer in the Monk's chosen action, best cost and best target cell.
#include <cstdint>

#include "game/world/cell_point.h"

class Monk;

// Lower (greater z): the layers + 1500; higher: the layers + 3000; the same layer: the walk's length.
std::uint16_t MonkRouteCost(const CellPoint& from, const CellPoint& to, std::uint16_t length);
void MonkLayerSearch(Monk& monk);
void MonkLevelChangeSearch(Monk& monk);
// Costs the target record nearest in height on the preferred side of the walk cell (at or below for a
// climb, at or above for a drop; ties to the later record), else with fallback the nearest on the other
// side. True while any record lies further on in the walk's direction.
bool MonkCostNearest(Monk& monk, const CellPoint& walkCell, bool climbing, bool fallback);
