/*
 * Packs one flag per cell into rows of whole bytes, held in a locked memory handle. Set, clear and
 * test go through CellBit, which turns a cell into a byte index and a mask, so callers may probe
 * past the edges without checking first. BitGridCreate takes the lock and BitGridDestroy gives it
 * back.
 */
#include "engine/core/bit_grid.h"

#include <cstring>

namespace {

std::uint32_t GridBytes(const BitGrid& grid) {
    return static_cast<std::uint32_t>(grid.y1 - grid.y0 + 1) * grid.bytesPerRow;
}

// The byte holding the cell and the cell's bit in it; false for a cell outside the grid.
bool CellBit(const BitGrid& grid, int x, int y, std::uint32_t& byte, std::uint8_t& mask) {
    if (grid.bitsPtr == nullptr || x < grid.x0 || x > grid.x1 || y < grid.y0 || y > grid.y1) {
        return false;
    }
    // With x0 = -2, x = 7 gives dx = 9: the second byte of the row, mask 2.
    const std::uint32_t dx = static_cast<std::uint32_t>(x - grid.x0);
    byte = static_cast<std::uint32_t>(y - grid.y0) * grid.bytesPerRow + dx / 8;
    mask = static_cast<std::uint8_t>(1u << (dx % 8));
    return true;
}

} // namespace

BitGrid* BitGridCreate(std::int16_t x0, std::int16_t x1, std::int16_t y0, std::int16_t y1) {
    if (x1 < x0 || y1 < y0) {
        return nullptr;
    }
    // Adding 7 rounds the width up to whole bytes: 8 cells take 1 byte, 9 cells take 2.
    auto* grid = new BitGrid{x0, x1, y0, y1, static_cast<std::uint16_t>((x1 - x0 + 1 + 7) / 8), 0, nullptr};
    grid->bitsHdl = MemHandleAllocFlags(GridBytes(*grid), kMemZeroFill);
    if (grid->bitsHdl != 0) {
        grid->bitsPtr = static_cast<std::uint8_t*>(MemHandleLock(grid->bitsHdl));
    }
    // Covers a failed allocation and a failed lock alike, since BitGridDestroy undoes only the
    // steps that succeeded.
    if (grid->bitsPtr == nullptr) {
        BitGridDestroy(grid);
        return nullptr;
    }
    std::memset(grid->bitsPtr, 0, GridBytes(*grid));
    return grid;
}

// Unlocks before it frees, and nulls the caller's pointer so that a second call does nothing.
void BitGridDestroy(BitGrid*& grid) {
    if (grid == nullptr) {
        return;
    }
    if (grid->bitsPtr != nullptr) {
        MemHandleUnlock(grid->bitsHdl);
    }
    if (grid->bitsHdl != 0) {
        MemHandleFree(&grid->bitsHdl);
    }
    delete grid;
    grid = nullptr;
}

void BitGridSet(BitGrid& grid, int x, int y) {
    std::uint32_t byte = 0;
    std::uint8_t mask = 0;
    if (CellBit(grid, x, y, byte, mask)) {
        grid.bitsPtr[byte] = static_cast<std::uint8_t>(grid.bitsPtr[byte] | mask);
    }
}

void BitGridClear(BitGrid& grid, int x, int y) {
    std::uint32_t byte = 0;
    std::uint8_t mask = 0;
    if (CellBit(grid, x, y, byte, mask)) {
        grid.bitsPtr[byte] = static_cast<std::uint8_t>(grid.bitsPtr[byte] & ~mask);
    }
}

int BitGridTest(const BitGrid& grid, int x, int y) {
    std::uint32_t byte = 0;
    std::uint8_t mask = 0;
    return CellBit(grid, x, y, byte, mask) && (grid.bitsPtr[byte] & mask) != 0 ? 1 : 0;
}

void BitGridFill(BitGrid& grid, int on) {
    if (grid.bitsPtr != nullptr) {
        // This also sets the spare bits at the end of a row, which CellBit never addresses.
        std::memset(grid.bitsPtr, on != 0 ? 0xFF : 0, GridBytes(grid));
    }
}
