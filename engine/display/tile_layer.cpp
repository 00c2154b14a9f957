/*
 * Draws rectangular grids of sprite frames as layers, and repeats the layer in slot 0 across a
 * view as a backdrop. Opening measures the grid from frame 0, then either paints it all into an
 * offscreen canvas or stores a table of cells to be drawn on demand. The finished slot goes into
 * the global state only once it is complete, and drawing picks its path from the slot's flags.
 * Positions inside a layer include its x and y offset, and a nonzero cells handle is what marks a
 * slot as taken.
 */
#include "engine/display/tile_layer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/memory_handles.h"
#include "engine/display/canvas.h"
#include "engine/display/sprite_pack.h"

namespace {

constexpr std::uint32_t kCellEntrySize = 10; // u16 frame, then the cell's Rect16

// A grid slot keeps its pack and has no canvas; a prerendered slot keeps its canvas and has no
// pack. Copying a slot copies only the handles, so just one of the copies may go on to be closed.
struct TileSlot {
    MemHandle cells = 0; // free while 0
    SpritePackHandle pack = 0;
    std::uint16_t count = 0;
    std::uint16_t columns = 0;
    std::uint16_t rows = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t cellWidth = 0;
    std::uint16_t cellHeight = 0;
    std::uint16_t flags = 0;
    Canvas canvas = 0;
};

struct TileState {
    std::array<TileSlot, kTileLayerSlots> slots;
    // Read only while a layer is being opened; layers already open keep their form.
    std::uint16_t prerender = 0;
    std::uint16_t backdropEnabled = 0;
    // The repeat step of the backdrop, set by TileBackdropOpen and not taken from the picture's
    // own size.
    std::uint16_t tileWidth = 320;
    std::uint16_t tileHeight = 200;
    // While null, view coordinates are used as level coordinates.
    TileViewToLevelFn viewToLevel = nullptr;
};
TileState gTiles;

struct Cell {
    std::uint16_t frame = 0;
    Rect16 rect;
};

// The entry is copied field by field with memcpy, so p needs no particular alignment. GetCell must
// read the same layout: the frame at byte 0, the four edges from byte 2.
void PutCell(std::uint8_t* p, const Cell& c) {
    const std::int16_t fields[4] = {c.rect.left, c.rect.top, c.rect.right, c.rect.bottom};
    std::memcpy(p, &c.frame, 2);
    std::memcpy(p + 2, fields, 8);
}

Cell GetCell(const std::uint8_t* p) {
    Cell c;
    std::int16_t fields[4];
    std::memcpy(&c.frame, p, 2);
    std::memcpy(fields, p + 2, 8);
    c.rect = Rect16{fields[0], fields[1], fields[2], fields[3]};
    return c;
}

// The layer's geometry from its pack: false when the grid cannot be held (a division by a cell of no
// size, a cell count past 16 bits, or coordinates past 16 bits).
bool Measure(TileSlot& s, SpritePackHandle pack, std::uint16_t columns, std::uint16_t rows, std::int16_t x,
             std::int16_t y) {
    // Frame 0 sets the cell size for the whole grid; the sizes of the other frames are not looked
    // at.
    Rect16 frame0;
    SpritePackPixelRect(frame0, pack, 0, 0, 0, 0);
    const int w = Rect16Width(frame0);
    const int h = Rect16Height(frame0);
    const long cells = long(columns) * rows;
    // The far edges must fit a signed 16-bit coordinate. With cells 320 wide from x 0, 102 columns
    // end at 32640 and fit, while 103 end at 32960 and are refused.
    if (w <= 0 || h <= 0 || cells == 0 || cells > 0xFFFF || x + long(columns) * w > 0x7FFF ||
        y + long(rows) * h > 0x7FFF) {
        return false;
    }
    s.columns = columns;
    s.rows = rows;
    s.x = x;
    s.y = y;
    s.cellWidth = std::uint16_t(w);
    s.cellHeight = std::uint16_t(h);
    return true;
}

Rect16 LayerRect(const TileSlot& s) {
    return MakeRect16(s.x, s.y, s.x + s.columns * s.cellWidth, s.y + s.rows * s.cellHeight);
}

// Right and bottom are exclusive, so neighbours share an edge without overlapping. With x 2, y 1
// and 4 by 3 cells, row 1 column 1 gives (6, 4, 10, 7).
Rect16 CellRect(const TileSlot& s, int r, int c) {
    const int left = s.x + c * s.cellWidth;
    const int top = s.y + r * s.cellHeight;
    return MakeRect16(left, top, left + s.cellWidth, top + s.cellHeight);
}

// Cells are stored row by row and the index doubles as the frame number, so in a grid of three
// columns row 1 column 1 shows frame 4. DrawGrid depends on this order to find a cell.
bool BuildGrid(TileSlot& s) {
    s.count = std::uint16_t(s.columns * s.rows);
    s.cells = MemHandleAlloc(std::uint32_t(s.count) * kCellEntrySize);
    if (s.cells == 0) {
        return false;
    }
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(s.cells));
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.columns; ++c) {
            const int i = r * s.columns + c;
            PutCell(p + std::size_t(i) * kCellEntrySize, Cell{std::uint16_t(i), CellRect(s, r, c)});
        }
    }
    MemHandleUnlock(s.cells);
    return true;
}

bool BuildPrerendered(TileSlot& s, SpritePackHandle pack) {
    const Rect16 layer = LayerRect(s);
    Canvas canvas = 0;
    // Height goes in the high 16 bits and width in the low: 320 by 200 becomes 0x00C80140.
    const auto size = (std::uintptr_t(Rect16Height(layer)) << 16) | std::uintptr_t(Rect16Width(layer));
    if (CanvasCreate(&canvas, size, kCanvasOffscreen) == 0) {
        return false;
    }
    // One entry is enough here. Drawing a prerendered layer does not read it, but without a cells
    // handle the slot would count as free.
    s.cells = MemHandleAlloc(kCellEntrySize);
    if (s.cells == 0) {
        CanvasDestroy(&canvas);
        return false;
    }
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(s.cells));
    PutCell(p, Cell{0, layer});
    MemHandleUnlock(s.cells);
    s.count = 1;
    // The cells below, and later the copy in TileLayerDraw, use layer coordinates, so the canvas
    // takes the layer's rectangle as its port and not one starting at zero.
    CanvasSetPort(canvas, &layer);
    const Canvas previous = CanvasSetCurrent(canvas);
    SpritePackBeginDraw(canvas);
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.columns; ++c) {
            const Rect16 cell = CellRect(s, r, c);
            SpritePackDraw(nullptr, pack, std::uint16_t(r * s.columns + c), cell.left, cell.top, 0, nullptr);
        }
    }
    SpritePackEndDraw();
    CanvasSetCurrent(previous);
    s.canvas = canvas;
    return true;
}

// Returns the slot number plus one, which leaves 0 to mean failure. Each failing path after the
// pack is fetched releases it and leaves the global slot untouched.
std::uint16_t OpenInto(std::uint16_t slot, std::uint16_t packId, std::uint16_t columns, std::uint16_t rows,
                       std::int16_t x, std::int16_t y) {
    SpritePackHandle pack = SpritePackGet(packId);
    if (pack == 0) {
        return 0;
    }
    TileSlot s;
    if (!Measure(s, pack, columns, rows, x, y)) {
        SpritePackRelease(&pack);
        return 0;
    }
    if (gTiles.prerender != 0) {
        // Prerendering works on a copy, so if it fails the measured slot is still clean and the
        // open falls back to a grid.
        TileSlot pre = s;
        if (BuildPrerendered(pre, pack)) {
            pre.flags = kTileLayerOwnsPack | kTileLayerPrerendered;
            // The pixels are now in the canvas, so the pack can go. The stored slot has pack 0,
            // which stops TileLayerClose from releasing it again although the owns-pack flag is
            // set.
            SpritePackRelease(&pack);
            gTiles.slots[slot] = pre;
            return std::uint16_t(slot + 1);
        }
    }
    if (!BuildGrid(s)) {
        SpritePackRelease(&pack);
        return 0;
    }
    s.pack = pack;
    s.flags = kTileLayerOwnsPack;
    gTiles.slots[slot] = s;
    return std::uint16_t(slot + 1);
}

// A grid layer draws as the copy of a pre-rendered one would: the area, in layer coordinates, lands at
// (x, y), cut to the area.
void DrawGrid(const TileSlot& s, int x, int y, const Rect16& area) {
    Rect16 wanted;
    if (!Rect16Intersect(wanted, area, LayerRect(s))) {
        return;
    }
    // This offset takes layer coordinates to canvas coordinates. It is measured from the area as
    // requested, not as cut, so an area starting outside the layer still lands in the right place.
    const int dx = x - area.left;
    const int dy = y - area.top;
    const int rowFirst = std::max(0, (wanted.top - s.y) / s.cellHeight);
    // The edge is exclusive, hence the minus one. With the layer at 0 and cells 4 wide, a right
    // edge of 8 gives column 1; without it, column 2 would be drawn for nothing.
    const int rowLast = std::min(s.rows - 1, (wanted.bottom - s.y - 1) / s.cellHeight);
    const int colFirst = std::max(0, (wanted.left - s.x) / s.cellWidth);
    const int colLast = std::min(s.columns - 1, (wanted.right - s.x - 1) / s.cellWidth);
    const Canvas canvas = CanvasGetCurrent();
    Rect16 savedClip;
    CanvasGetClip(&savedClip, canvas);
    Rect16 target = wanted;
    Rect16Offset(target, dx, dy);
    Rect16 clip;
    // Cells are drawn whole, so the clip trims those that the area cuts through. Intersecting with
    // the caller's clip keeps that limit too, and the early return comes before the clip is
    // changed.
    if (!Rect16Intersect(clip, target, savedClip)) {
        return;
    }
    CanvasSetClip(canvas, &clip);
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(s.cells));
    if (p != nullptr) {
        SpritePackBeginDraw(canvas);
        for (int r = rowFirst; r <= rowLast; ++r) {
            for (int c = colFirst; c <= colLast; ++c) {
                const Cell cell = GetCell(p + std::size_t(r * s.columns + c) * kCellEntrySize);
                SpritePackDraw(nullptr, s.pack, cell.frame, std::int16_t(cell.rect.left + dx),
                               std::int16_t(cell.rect.top + dy), 0, nullptr);
            }
        }
        SpritePackEndDraw();
        MemHandleUnlock(s.cells);
    }
    CanvasSetClip(canvas, &savedClip);
}

// The % operator keeps the sign of v, so -10 % 320 is -10 and becomes 310 here. m must be
// positive.
int PositiveMod(int v, int m) {
    const int r = v % m;
    return r < 0 ? r + m : r;
}

} // namespace

// Closing comes first because the assignment would drop handles still in use. Settings return to
// their defaults too, including the view conversion.
void TileLayerReset() {
    for (std::uint16_t i = 0; i < kTileLayerSlots; ++i) {
        TileLayerClose(i);
    }
    gTiles = TileState{};
}

std::uint16_t TileLayerSetPrerender(std::uint16_t on) {
    const std::uint16_t previous = gTiles.prerender;
    gTiles.prerender = on;
    return previous;
}

// Takes the lowest free slot and returns its number plus one, while the draw, close and query
// calls take the number itself. If opening fails there, no other slot is tried.
std::uint16_t TileLayerOpen(std::uint16_t packId, std::uint16_t columns, std::uint16_t rows, std::int16_t x,
                            std::int16_t y) {
    for (std::uint16_t i = 0; i < kTileLayerSlots; ++i) {
        if (gTiles.slots[i].cells == 0) {
            return OpenInto(i, packId, columns, rows, x, y);
        }
    }
    return 0;
}

std::uint16_t TileLayerOpenFirst(std::uint16_t packId, std::uint16_t columns, std::uint16_t rows, std::int16_t x,
                                 std::int16_t y) {
    if (gTiles.slots[0].cells != 0) {
        return 0;
    }
    return OpenInto(0, packId, columns, rows, x, y) != 0 ? 1 : 0;
}

// Closing a free slot does no harm, since each handle is tested before it is given up and the slot
// is then cleared.
void TileLayerClose(std::uint16_t slot) {
    if (slot >= kTileLayerSlots) {
        return;
    }
    TileSlot& s = gTiles.slots[slot];
    if (s.cells != 0) {
        MemHandleFree(&s.cells);
    }
    if ((s.flags & kTileLayerOwnsPack) != 0 && s.pack != 0) {
        SpritePackRelease(&s.pack);
    }
    if (s.canvas != 0) {
        CanvasDestroy(&s.canvas);
    }
    s = TileSlot{};
}

void TileLayerCloseFirst() {
    TileLayerClose(0);
}

void TileLayerDraw(std::uint16_t slot, std::int16_t x, std::int16_t y, const Rect16& area) {
    if (slot >= kTileLayerSlots || gTiles.slots[slot].cells == 0) {
        return;
    }
    const TileSlot& s = gTiles.slots[slot];
    if ((s.flags & kTileLayerPrerendered) != 0) {
        CanvasCopyClipped(CanvasGetCurrent(), x, y, s.canvas, &area);
    } else {
        DrawGrid(s, x, y, area);
    }
}

void TileLayerDrawFirst(std::int16_t x, std::int16_t y, const Rect16& area) {
    TileLayerDraw(0, x, y, area);
}

std::uint16_t TileLayerFlags(std::uint16_t slot) {
    return slot < kTileLayerSlots ? gTiles.slots[slot].flags : 0;
}

Rect16 TileLayerRect(std::uint16_t slot) {
    return slot < kTileLayerSlots && gTiles.slots[slot].cells != 0 ? LayerRect(gTiles.slots[slot]) : Rect16{};
}

void TileBackdropSetViewToLevel(TileViewToLevelFn convert) {
    gTiles.viewToLevel = convert;
}

// Switching off leaves an open layer in its slot; fills just do nothing until it is switched on
// again.
std::uint16_t TileBackdropSetEnabled(std::uint16_t on) {
    const std::uint16_t previous = gTiles.backdropEnabled;
    gTiles.backdropEnabled = on;
    return previous;
}

std::uint16_t TileBackdropIsEnabled() {
    return gTiles.backdropEnabled;
}

std::uint16_t TileBackdropCount() {
    SpritePackHandle pack = SpritePackGet(kTileBackdropThumbnails);
    const std::uint16_t count = SpritePackFrameCount(pack);
    SpritePackRelease(&pack);
    return count;
}

std::uint16_t TileBackdropOpen(std::uint16_t packId, std::uint16_t tileWidth, std::uint16_t tileHeight) {
    // A tile of no size would make the fill's bands endless and its phase a division by zero.
    if (gTiles.backdropEnabled == 0 || tileWidth == 0 || tileHeight == 0) {
        return 0;
    }
    gTiles.tileWidth = tileWidth;
    gTiles.tileHeight = tileHeight;
    // Prerendering stays on for later TileLayerOpen calls as well, until TileLayerSetPrerender or
    // TileLayerReset changes it.
    gTiles.prerender = 1;
    return TileLayerOpenFirst(packId, 1, 1, 0, 0);
}

void TileBackdropClose() {
    TileLayerCloseFirst();
}

void TileBackdropFill(const Rect16& rect) {
    if (gTiles.backdropEnabled == 0 || gTiles.slots[0].cells == 0) {
        return;
    }
    const int tw = gTiles.tileWidth;
    const int th = gTiles.tileHeight;
    Point16 level{rect.left, rect.top};
    if (gTiles.viewToLevel != nullptr) {
        // Only the top-left corner is converted and the rest is counted on from it, so the
        // conversion has to be a plain shift without scaling.
        level = gTiles.viewToLevel(level);
    }
    const int phaseX = PositiveMod(level.x, tw);
    int sy = PositiveMod(level.y, th);
    // The step uses the old sy before clearing it, so only the first band is short. For 480 rows,
    // tiles 200 high and a phase of 5, bands start at 0, 195 and 395.
    for (int y = rect.top; y < rect.bottom; y += th - sy, sy = 0) {
        int sx = phaseX;
        for (int x = rect.left; x < rect.right; x += tw - sx, sx = 0) {
            // The source reaches as far as what is left of rect, which keeps the last piece from
            // drawing beyond it. It may run past the picture, and the draw then covers only the
            // part the layer has.
            const Rect16 source = MakeRect16(sx, sy, sx + (rect.right - x), sy + (rect.bottom - y));
            TileLayerDrawFirst(std::int16_t(x), std::int16_t(y), source);
        }
    }
}
