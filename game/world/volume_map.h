#pragma once

// The level grid: the volumes of a level stacked in layers, one VolumeLayer per z holding its rows in
// ascending y, each VolumeRow its volumes in descending x, so walking them in order draws back to front.
// An occupancy grid with one bit per cell and the bounding box of all volumes reject empty cells before
// any list is searched; rows and layers whose keys are contiguous are indexed directly. The map also holds
// the world theme, the background picture and the character and item lists read from the level file;
// Level (level.h) adds the state of a level in play. The level file's reading and writing are in
// level_file.cpp.
#include <cstdint>
#include <vector>

#include "engine/core/ptr_array.h"
#include "engine/display/geometry.h"
#include "game/world/cell_point.h"
#include "game/world/occupancy_grid.h"
#include "game/world/volume.h"
#include "game/world/volume_skin.h"

class CharacterList;

struct ByteStream;
class ItemList;

inline constexpr std::uint16_t kRowCapacity = 50;
inline constexpr std::uint16_t kRowGrowth = 10;
inline constexpr std::uint16_t kNewLayerCapacity = 10;
inline constexpr std::uint16_t kNewLayerGrowth = 3;
inline constexpr std::uint32_t kDefaultBackground = 11000;
// The cell a map without volumes gives as its box.
inline constexpr std::int16_t kEmptyMapCell = 20;
// The box reaches this many layers below the lowest volume.
inline constexpr std::int16_t kBoxDepthBelow = 2;
inline constexpr int kWorldThemeCount = 10;

// Runs before a volume of the map is destroyed (replaced, removed or deleted with its map), so that lists
// which do not own it can let it go. No-op until the World installs its own.
using VolumeLeavesFn = void (*)(Volume& volume);
void SetVolumeLeavesHook(VolumeLeavesFn hook);

// Volumes of one y in one layer, by x descending; owns them.
class VolumeRow : public SortedPtrList<Volume, std::int16_t> {
public:
    VolumeRow(std::int16_t rowY, std::uint16_t capacity, std::uint16_t growth);
    ~VolumeRow() override;

    // Recomputes the dense flag and the screen rectangle from the members.
    void Refresh();
    Volume* Find(std::int16_t x) const;

    std::int16_t y = 0;
    std::int16_t firstX = 0;
    bool dense = true;
    Rect16 rect{}; // level pixels of all members

protected:
    std::int16_t KeyOf(const Volume& volume) const override { return volume.cell.x; }
    bool Precedes(const std::int16_t& a, const std::int16_t& b) const override { return a > b; }
    bool Same(const std::int16_t& a, const std::int16_t& b) const override { return a == b; }
    void DeleteElement(void** slot) override;
};

// Rows of one z, by y ascending; owns them.
class VolumeLayer : public SortedPtrList<VolumeRow, std::int16_t> {
public:
    VolumeLayer(std::int16_t layerZ, std::uint16_t capacity, std::uint16_t growth);

    void Refresh();
    VolumeRow* Find(std::int16_t y) const;

    std::uint16_t rowCapacity = kRowCapacity;
    std::uint16_t rowGrowth = kRowGrowth;
    std::int16_t z = 0;
    std::int16_t firstY = 0;
    bool dense = true;
    Rect16 rect{};

protected:
    std::int16_t KeyOf(const VolumeRow& row) const override { return row.y; }
    bool Precedes(const std::int16_t& a, const std::int16_t& b) const override { return a < b; }
    bool Same(const std::int16_t& a, const std::int16_t& b) const override { return a == b; }
};

class VolumeMap {
public:
    VolumeMap();
    // The layer table for lowestZ..highestZ and an occupancy grid of the box.
    VolumeMap(const CellPoint& a, const CellPoint& b, std::int16_t lowestZ, std::int16_t highestZ,
              std::uint16_t capacity, std::uint16_t growth);
    VolumeMap(const VolumeMap&) = delete;
    VolumeMap& operator=(const VolumeMap&) = delete;

    // Slot order: destroy, ReadMapHeader, ReadMapBody, WriteMap, WriteMapHeader, WriteMapBody.
    virtual ~VolumeMap();
    // 1 when read; 0 for a foreign tag or bad data.
    virtual int ReadMapHeader(ByteStream& stream);
    virtual int ReadMapBody(ByteStream& stream);
    // 0 on success, 1 when the character list failed, 2 the item list, 3 a layer.
    virtual int WriteMap(ByteStream& stream, const CharacterList* characters, const ItemList* items);
    virtual int WriteMapHeader(ByteStream& stream);
    virtual int WriteMapBody(ByteStream& stream, const CharacterList* characters, const ItemList* items);

    std::uint8_t version = 0;
    std::vector<VolumeLayer*> layers; // one per z from lowestZ; null for an empty layer
    std::uint16_t layerCount = 0;     // the layer records of the file read
    OccupancyGrid* grid = nullptr;
    std::int16_t walkZ = 0;
    std::int16_t walkRow = 0;
    std::int16_t walkIndex = 0;
    std::uint16_t theme = 0;
    std::int16_t lowestZ = 0;
    std::int16_t highestZ = -1;
    std::uint32_t background = kDefaultBackground;
    std::uint32_t reserved = 0;
    CharacterList* characters = nullptr;
    ItemList* items = nullptr;
    CellPoint boxA = kUnsetCell;
    CellPoint boxB = kUnsetCell;
    std::uint16_t newLayerCapacity = kNewLayerCapacity;
    std::uint16_t newLayerGrowth = kNewLayerGrowth;
};

// Volumes outside the grid, in view order: the World's animated volumes, collections of cells, the
// editor's object group. Not owning unless read from a stream.
class StreamedObjectList : public VolumeList {
public:
    StreamedObjectList(std::uint16_t capacity, std::uint16_t growth) : VolumeList(capacity, growth) {}
    // Reads count volume records and inserts them; 0 when one does not read.
    virtual int ReadElement(ByteStream& stream, std::uint8_t version, std::int16_t count);
    virtual int WriteElement(ByteStream& stream, std::uint8_t version) const;
};
StreamedObjectList* NewStreamedObjectList(std::uint16_t notOwner, std::uint16_t capacity, std::uint16_t growth);
void DeleteStreamedObjectList(StreamedObjectList*& list);
// The collection header, then the records; the count -1 is "no list" (out null). 1 when read, 0 with
// nothing left behind.
int StreamedObjectListRead(ByteStream& stream, std::uint8_t version, StreamedObjectList*& out);
int StreamedObjectListWrite(const StreamedObjectList* list, ByteStream& stream, std::uint8_t version);
void StreamedObjectListUpdate(StreamedObjectList& list);

// Skins in view order of their cells, then slot and key: the World's active skins. Not owning.
class ObjectList : public SkinList {
public:
    using SkinList::SkinList;
};
void ObjectListUpdate(ObjectList& list);

// The layer of a z, or null (outside the table or empty).
VolumeLayer* VolumeMapLayerAt(const VolumeMap& map, std::int16_t z);
void VolumeMapRecomputeBounds(VolumeMap& map);
// Adds a volume at its own cell (one there is unlinked from the overlays and destroyed); 0 when it cannot.
int VolumeMapAddVolume(VolumeMap& map, Volume* volume);
int VolumeMapRemoveVolumeAt(VolumeMap& map, const CellPoint& cell);
Volume* FindVolumeAt(const VolumeMap& map, const CellPoint& cell);

using VolumeFilter = bool (*)(const Volume& volume, std::uintptr_t argument);
// From the box's highest z down, the accepted volumes inside it are appended to the list in the variable,
// made (not owning) on first need. 1 when anything was added.
int VolumeMapCollectInBox(const VolumeMap& map, const CellPoint& a, const CellPoint& b, StreamedObjectList*& list,
                          VolumeFilter filter, std::uintptr_t argument);
// Over the box (the whole bounding box when null); the list or null.
StreamedObjectList* CollectLevelVolumes(const VolumeMap& map, const CellPoint* boxCorners, VolumeFilter filter);
// The kind-5 volumes; the caller deletes the list.
StreamedObjectList* LevelHasKind5Volume(const VolumeMap& map);

inline constexpr int kSearchAlongCells = 14;
Volume* SearchVolumeAlong(const VolumeMap& map, const CellPoint& cell, std::uint8_t mask, std::uint32_t flagMask);
void PropagateOverlay(const VolumeMap& map, Volume& volume, std::uint16_t notify);
void UnlinkOverlay(const VolumeMap& map, Volume& volume, std::uint16_t notify);

void VolumeMapGetBounds(const VolumeMap& map, CellPoint& a, CellPoint& b);
std::uint16_t VolumeMapGetTheme(const VolumeMap& map);
void VolumeMapSetTheme(VolumeMap& map, std::uint16_t theme);
std::uint32_t VolumeMapGetBackground(const VolumeMap& map);
void VolumeMapSetBackground(VolumeMap& map, std::uint32_t background);
std::uint32_t VolumeMapCountVolumes(const VolumeMap& map);

// The map's own walk, layer by layer from the lowest z; null at the end.
Volume* VolumeMapFirstVolume(VolumeMap& map);
Volume* VolumeMapNextVolume(VolumeMap& map);
// The same walk as its own object, forward from the lowest z or backward from the highest.
class VolumeWalker {
public:
    VolumeWalker(const VolumeMap& map, bool forward);
    Volume* Next();

private:
    const VolumeMap& map_;
    bool forward_;
    int layer_;
    int row_ = -1;
    int index_ = -1;
};

// Draws from the highest z up, skipping layers and rows whose rectangles miss the clip (view pixels).
void VolumeMapDraw(const VolumeMap& map, const Rect16& rect);
void VolumeMapDrawWindow(const VolumeMap& map, const Rect16& rect, const CellPoint& a, const CellPoint& b);
// The front-most volume whose picture covers the view pixel; null when none.
Volume* VolumeMapHitTest(const VolumeMap& map, const Point16& viewPixel);
// Removes empty rows and layers; the first step of every write.
void VolumeMapCompact(VolumeMap& map);

// Every volume of the map and every item of the list lets go of its pictures, or takes them for the map's
// theme.
void VolumeMapReleaseGraphics(VolumeMap& map, ItemList* items);
void VolumeMapReloadGraphics(VolumeMap& map, ItemList* items);
// Restarts every skin at its base animation and passes the overlays again; see the game's rule for
// skins with flags 0x04 or 0x20 in the source.
void VolumeMapResetVolumes(VolumeMap& map, ObjectList* list);

// The first item and the first character at the cell (in their lists' order), then the volume, get the
// touch; the volume's answer (0 without one).
std::uint16_t TouchCell(const VolumeMap& map, ItemList* items, CharacterList* characters, const CellPoint& cell,
                        std::uint32_t argument);
std::uint16_t SignalCell(const VolumeMap& map, ItemList* items, const CellPoint& cell, std::uint32_t argument);
