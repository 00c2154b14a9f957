#include "game/world/occupancy_grid.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

// The array spans the box widened by one cell in each maximum; the box itself, which is what the level
// file stores, keeps its size, so loading and saving never grows it.
bool Addressable(const OccupancyGrid& grid, const CellPoint& cell) {
    return !grid.bits.empty() && grid.b.x <= cell.x && cell.x <= grid.a.x + 1 && grid.a.y <= cell.y &&
           cell.y <= grid.b.y + 1 && grid.b.z <= cell.z && cell.z <= grid.a.z + 1;
}

std::size_t ByteOf(const OccupancyGrid& grid, const CellPoint& cell) {
    return static_cast<std::size_t>(cell.z - grid.b.z) * grid.bytesPerLayer +
           static_cast<std::size_t>(cell.y - grid.a.y) * grid.bytesPerRow +
           static_cast<std::size_t>(cell.x - grid.b.x) / 8;
}

std::uint8_t BitOf(const OccupancyGrid& grid, const CellPoint& cell) {
    return static_cast<std::uint8_t>(1u << ((cell.x - grid.b.x) % 8));
}

// Sizes and allocates a zero-filled array for the grid's box; false when it is too large or memory runs out.
bool Allocate(OccupancyGrid& grid) {
    const std::uint64_t bytes = OccupancyBytesFor(grid.a, grid.b);
    if (bytes == 0 || bytes > kOccupancyMaxBytes) {
        return false;
    }
    grid.bytesPerRow = (static_cast<std::uint32_t>(grid.a.x - grid.b.x) + 2 + 7) / 8;
    grid.bytesPerLayer = (static_cast<std::uint32_t>(grid.b.y - grid.a.y) + 2) * grid.bytesPerRow;
    try {
        grid.bits.assign(static_cast<std::size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        grid.bits.clear();
        return false;
    }
    return true;
}

std::int16_t Saturated(int value) {
    return static_cast<std::int16_t>(std::clamp(value, int{std::numeric_limits<std::int16_t>::min()},
                                                int{std::numeric_limits<std::int16_t>::max()}));
}

bool Grow(OccupancyGrid& grid, const CellPoint& cell) {
    OccupancyGrid grown = grid;
    grown.bits.clear();
    const bool unset = CellBoxIsUnset(grid.a, grid.b) || grid.bits.empty();
    auto lower = [&](std::int16_t& minimum, std::int16_t coordinate) {
        if (unset || minimum > coordinate) {
            // Never below 0, and never above a minimum a stored box already had.
            const std::int16_t wanted = std::max<std::int16_t>(0, Saturated(coordinate - kOccupancyGrowthMargin));
            minimum = unset ? wanted : std::min(minimum, wanted);
        }
    };
    auto raise = [&](std::int16_t& maximum, std::int16_t coordinate) {
        if (unset || maximum < coordinate) {
            maximum = Saturated(coordinate + kOccupancyGrowthMargin);
        }
    };
    lower(grown.b.x, cell.x);
    lower(grown.a.y, cell.y);
    lower(grown.b.z, cell.z);
    raise(grown.a.x, cell.x);
    raise(grown.b.y, cell.y);
    raise(grown.a.z, cell.z);
    if (!CellBoxIsOrdered(grown.a, grown.b) || !Allocate(grown)) {
        return false;
    }
    if (!unset) {
        // Only the set bits move, found a byte at a time: most of a level's box is empty, and a cell at a
        // time made every growth cost eight tests per byte of the whole array.
        for (std::size_t i = 0; i < grid.bits.size(); ++i) {
            const std::uint8_t byte = grid.bits[i];
            if (byte == 0) {
                continue;
            }
            const std::size_t layer = i / grid.bytesPerLayer;
            const std::size_t row = i % grid.bytesPerLayer / grid.bytesPerRow;
            const std::size_t column = i % grid.bytesPerRow * 8;
            for (int bit = 0; bit < 8; ++bit) {
                if ((byte >> bit & 1) == 0) {
                    continue;
                }
                const CellPoint c{static_cast<std::int16_t>(grid.b.x + static_cast<int>(column) + bit),
                                  static_cast<std::int16_t>(grid.a.y + static_cast<int>(row)),
                                  static_cast<std::int16_t>(grid.b.z + static_cast<int>(layer))};
                if (Addressable(grid, c) && Addressable(grown, c)) {
                    grown.bits[ByteOf(grown, c)] |= BitOf(grown, c);
                }
            }
        }
    }
    grid = std::move(grown);
    return true;
}

} // namespace

bool CellBoxIsUnset(const CellPoint& a, const CellPoint& b) {
    return a == kUnsetCell && b == kUnsetCell;
}

bool CellBoxIsOrdered(const CellPoint& a, const CellPoint& b) {
    return a.x >= b.x && a.y <= b.y && a.z >= b.z;
}

bool CellInBox(const CellPoint& cell, const CellPoint& a, const CellPoint& b) {
    return b.x <= cell.x && cell.x <= a.x && a.y <= cell.y && cell.y <= b.y && b.z <= cell.z && cell.z <= a.z;
}

std::uint64_t OccupancyBytesFor(const CellPoint& a, const CellPoint& b) {
    if (CellBoxIsUnset(a, b) || !CellBoxIsOrdered(a, b)) {
        return 0;
    }
    // Sizes in 32 bits and up: a wide box overflows 16-bit byte counts.
    const std::uint64_t perRow = (static_cast<std::uint64_t>(a.x - b.x) + 2 + 7) / 8;
    const std::uint64_t rows = static_cast<std::uint64_t>(b.y - a.y) + 2;
    const std::uint64_t layers = static_cast<std::uint64_t>(a.z - b.z) + 2;
    return perRow * rows * layers;
}

OccupancyGrid* NewOccupancyGrid(const CellPoint& a, const CellPoint& b) {
    const bool unset = CellBoxIsUnset(a, b);
    if (!unset && (!CellBoxIsOrdered(a, b) || OccupancyBytesFor(a, b) > kOccupancyMaxBytes)) {
        return nullptr;
    }
    auto* grid = new (std::nothrow) OccupancyGrid;
    if (grid == nullptr) {
        return nullptr;
    }
    grid->a = a;
    grid->b = b;
    if (!unset && !Allocate(*grid)) {
        delete grid;
        return nullptr;
    }
    return grid;
}

void DeleteOccupancyGrid(OccupancyGrid*& grid) {
    delete grid;
    grid = nullptr;
}

int OccupancySet(OccupancyGrid* grid, const CellPoint& cell) {
    if (grid == nullptr) {
        return 0;
    }
    // Minima are never grown below 0, so a cell below 0 and below the box stays outside: growing for it
    // would copy the whole array again for nothing, once per such cell in a file.
    const bool unreachable = (cell.x < 0 && (grid->bits.empty() || cell.x < grid->b.x)) ||
                             (cell.y < 0 && (grid->bits.empty() || cell.y < grid->a.y)) ||
                             (cell.z < 0 && (grid->bits.empty() || cell.z < grid->b.z));
    if (unreachable || (!Addressable(*grid, cell) && !Grow(*grid, cell))) {
        return 0;
    }
    if (!Addressable(*grid, cell)) {
        return 0;
    }
    grid->bits[ByteOf(*grid, cell)] |= BitOf(*grid, cell);
    return 1;
}

void OccupancyClear(OccupancyGrid* grid, const CellPoint& cell) {
    if (grid != nullptr && Addressable(*grid, cell)) {
        grid->bits[ByteOf(*grid, cell)] &= static_cast<std::uint8_t>(~BitOf(*grid, cell));
    }
}

bool OccupancyTest(const OccupancyGrid* grid, const CellPoint& cell) {
    return grid != nullptr && Addressable(*grid, cell) && (grid->bits[ByteOf(*grid, cell)] & BitOf(*grid, cell)) != 0;
}
