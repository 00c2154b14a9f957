#pragma once

// One bit per cell of a rectangular range of (x, y) cells: fast visited or blocked marks for the path
// search. The bit memory stays locked for the grid's life.
#include "engine/core/memory_handles.h"

#include <cstdint>

struct BitGrid {
    std::int16_t x0 = 0; // bounds are inclusive
    std::int16_t x1 = 0;
    std::int16_t y0 = 0;
    std::int16_t y1 = 0;
    std::uint16_t bytesPerRow = 0;
    MemHandle bitsHdl = 0;
    std::uint8_t* bitsPtr = nullptr;
};

// A grid with every bit clear; null when a bound is inverted or memory runs out.
BitGrid* BitGridCreate(std::int16_t x0, std::int16_t x1, std::int16_t y0, std::int16_t y1);
void BitGridDestroy(BitGrid*& grid);
// Cells outside the bounds are refused: setting and clearing do nothing, the test answers 0.
void BitGridSet(BitGrid& grid, int x, int y);
void BitGridClear(BitGrid& grid, int x, int y);
int BitGridTest(const BitGrid& grid, int x, int y);
void BitGridFill(BitGrid& grid, int on);
