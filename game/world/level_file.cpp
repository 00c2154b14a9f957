/*
 * Reads and writes the stored form of a map: tag, header, characters, items, then the layer
 * records. ReadMapHeader has to run before ReadMapBody, because it settles the version, the layer
 * count, the table of empty layer slots and the grid that the body fills. The body readers stop at
 * the first bad value and leave in the map what was already attached. Writing goes through
 * WriteMap, whose code tells which part failed, and SaveLevelFile wraps that in a file
 * replacement.
 */
#include "game/world/level_file.h"

#include "engine/core/byte_stream.h"
#include "engine/core/file_layer.h"
#include "engine/core/program.h"
#include "game/world/character_list.h"
#include "game/world/item_list.h"
#include "game/world/object_factory.h"
#include "game/world/volume_map.h"

namespace {

constexpr std::uint16_t kMaxListCount = kPtrArrayMaxSlots;

void ReadBox(ByteStream& stream, CellPoint& a, CellPoint& b) {
    a.x = ByteStreamReadI16(stream);
    a.y = ByteStreamReadI16(stream);
    a.z = ByteStreamReadI16(stream);
    b.x = ByteStreamReadI16(stream);
    b.y = ByteStreamReadI16(stream);
    b.z = ByteStreamReadI16(stream);
}

void WriteBox(ByteStream& stream, const CellPoint& a, const CellPoint& b) {
    for (std::int16_t v : {a.x, a.y, a.z, b.x, b.y, b.z}) {
        ByteStreamWriteU16(stream, static_cast<std::uint16_t>(v));
    }
}

// A stored growth of 0 would never make room.
std::uint16_t UsableGrowth(std::uint16_t growth) {
    return growth == 0 ? 1 : growth;
}

// The count word of a layer record. Old writers may put zero words between the growth and the real count:
// a count of 0 is followed by words up to the first that is not 0, which is the count, and the growth
// after it.
bool ReadLayerHead(ByteStream& stream, std::uint16_t first, std::uint16_t& count, std::uint16_t& growth) {
    // With first 0 and the words 4, 0, 0, 3, 5 following, growth is first taken as 4, the two
    // zeros are skipped, and the result is count 3 with growth 5. The failure test in the loop
    // ends it when the stream runs out before a count appears.
    count = first;
    growth = ByteStreamReadU16(stream);
    while (count == 0 && !ByteStreamFailed(stream)) {
        count = ByteStreamReadU16(stream);
        if (count != 0) {
            growth = ByteStreamReadU16(stream);
        }
    }
    return !ByteStreamFailed(stream);
}

// The volumes of one row; each must lie in the row and layer and come in strictly descending x, so that
// no cell is held twice and the grid bit matches the lists.
bool ReadRowVolumes(ByteStream& stream, std::uint8_t version, VolumeMap& map, VolumeRow& row, std::int16_t z,
                    std::uint16_t count) {
    for (std::uint16_t i = 0; i < count; ++i) {
        Volume* volume = ReadVolumeRecord(stream, version);
        if (volume == nullptr) {
            return false;
        }
        // A row that holds x 9 and 7 accepts 5 next but refuses 7 or 8. The count test comes first
        // because an empty row has no last volume to compare with.
        const bool inPlace = volume->cell.y == row.y && volume->cell.z == z &&
                             (row.count == 0 || volume->cell.x < row.Get(row.count - 1)->cell.x);
        if (!inPlace || row.Insert(volume) == 0) {
            delete volume;
            return false;
        }
        // The row already holds the volume here, so unlike the branch above this one must not
        // delete it.
        if (OccupancySet(map.grid, volume->cell) == 0) {
            return false;
        }
    }
    row.Refresh();
    return true;
}

bool ReadLayer(ByteStream& stream, std::uint8_t version, VolumeMap& map, std::uint16_t first, int& previousZ) {
    std::uint16_t rows = 0;
    std::uint16_t growth = 0;
    if (!ReadLayerHead(stream, first, rows, growth)) {
        return false;
    }
    const std::int16_t z = ByteStreamReadI16(stream);
    // Strictly rising z means a table slot is filled at most once; a repeated z would overwrite
    // the pointer to a layer already read. The range test must come before the index below is
    // formed.
    if (ByteStreamFailed(stream) || rows > kMaxListCount || z <= previousZ || z < map.lowestZ || z > map.highestZ ||
        map.layers.empty()) {
        return false;
    }
    previousZ = z;
    // The slot is a reference into the table, so the new layer belongs to the map at once and a
    // later failure needs no cleanup here. With lowestZ 10, layer 12 goes into slot 2.
    VolumeLayer*& slot = map.layers[static_cast<std::size_t>(z - map.lowestZ)];
    slot = new (std::nothrow) VolumeLayer(z, 0, UsableGrowth(growth));
    if (slot == nullptr) {
        return false;
    }
    // This lies below every 16-bit value, so even a first row at y -32768 passes the ascending
    // test.
    int previousY = -0x10000;
    for (std::uint16_t r = 0; r < rows; ++r) {
        const std::uint16_t count = ByteStreamReadU16(stream);
        if (ByteStreamFailed(stream)) {
            return false;
        }
        // An empty row is this single word with no growth or y after it, yet it uses up one of the
        // counted rows.
        if (count == kEmptyRecord) {
            continue;
        }
        const std::uint16_t rowGrowth = ByteStreamReadU16(stream);
        const std::int16_t y = ByteStreamReadI16(stream);
        if (ByteStreamFailed(stream) || count > kMaxListCount || y <= previousY) {
            return false;
        }
        previousY = y;
        auto* row = new (std::nothrow) VolumeRow(y, 0, UsableGrowth(rowGrowth));
        // The row is deleted only when the layer did not take it. Once inserted it stays there,
        // even if reading its volumes fails below.
        if (row == nullptr || slot->Insert(row) == 0) {
            delete row;
            return false;
        }
        if (!ReadRowVolumes(stream, version, map, *row, z, count)) {
            return false;
        }
    }
    slot->Refresh();
    return true;
}

bool WriteLayer(ByteStream& stream, std::uint8_t version, const VolumeLayer* layer) {
    // A null slot still writes its one word, because the header stores the size of the whole table
    // and ReadMapBody expects that many records.
    if (layer == nullptr) {
        ByteStreamWriteU16(stream, kEmptyRecord);
        return !ByteStreamFailed(stream);
    }
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(layer->count));
    ByteStreamWriteU16(stream, layer->growth);
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(layer->z));
    for (int r = 0; r < layer->count; ++r) {
        const VolumeRow* row = layer->Get(r);
        ByteStreamWriteU16(stream, static_cast<std::uint16_t>(row->count));
        ByteStreamWriteU16(stream, row->growth);
        ByteStreamWriteU16(stream, static_cast<std::uint16_t>(row->y));
        for (int i = 0; i < row->count; ++i) {
            if (row->Get(i)->Write(stream, version) == 0) {
                return false;
            }
        }
    }
    return !ByteStreamFailed(stream);
}

} // namespace

int VolumeMap::ReadMapHeader(ByteStream& stream) {
    FileTag tag = 0;
    if (ByteStreamReadTag(stream, kTagKindLevelFile, tag) != FileTagStatus::kOk) {
        return 0;
    }
    version = FileTagVersion(tag);
    // A version above the newest known is refused, since the fields that follow could not be
    // interpreted.
    if (version > kLevelFileNewest) {
        return 0;
    }
    CellPoint a;
    CellPoint b;
    ReadBox(stream, a, b);
    layerCount = ByteStreamReadU16(stream);
    theme = ByteStreamReadU16(stream);
    // For older versions background and reserved are not in the stream and keep the values the map
    // already had.
    if (version >= kLevelFileBackgroundFrom) {
        background = ByteStreamReadU32(stream);
        reserved = ByteStreamReadU32(stream);
    }
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    // All 0xFFFF is the writer's "no grid"; any other box must be ordered and small enough to hold.
    const bool unset = CellBoxIsUnset(a, b);
    // The size is tested before the grid is made, so a damaged box cannot ask for a huge
    // allocation. The order test runs first, and only ordered corners reach the size calculation.
    if (!unset && (!CellBoxIsOrdered(a, b) || OccupancyBytesFor(a, b) > kOccupancyMaxBytes)) {
        return 0;
    }
    // Old layers and grid are dropped only from here on. A header refused earlier leaves them in
    // place, although version, layerCount and theme may already be overwritten.
    for (VolumeLayer*& layer : layers) {
        delete layer;
    }
    layers.clear();
    if (program::kEditor) {
        lowestZ = kEditorLowestZ;
        highestZ = kEditorHighestZ;
    } else if (unset) {
        lowestZ = 0;
        highestZ = -1;
    } else {
        // Corner a carries the highest z and b the lowest: a.z 14 and b.z 10 give five slots. The
        // unset box gives the range 0 to -1, hence no slots, and the editor's fixed range gives
        // 201.
        lowestZ = b.z;
        highestZ = a.z;
    }
    if (lowestZ <= highestZ) {
        layers.assign(static_cast<std::size_t>(highestZ - lowestZ + 1), nullptr);
    }
    DeleteOccupancyGrid(grid);
    grid = NewOccupancyGrid(a, b);
    newLayerCapacity = kNewLayerCapacity;
    newLayerGrowth = kNewLayerGrowth;
    VolumeMapRecomputeBounds(*this);
    return grid != nullptr ? 1 : 0;
}

int VolumeMap::ReadMapBody(ByteStream& stream) {
    if (ReadCharacterList(stream, version, characters) == 0 || ItemListRead(stream, version, items) == 0) {
        return 0;
    }
    int previousZ = -0x10000;
    for (std::uint16_t i = 0; i < layerCount; ++i) {
        // This word is either the empty-layer mark or the row count, which is why it is read here
        // and handed on to ReadLayer.
        const std::uint16_t first = ByteStreamReadU16(stream);
        if (ByteStreamFailed(stream)) {
            return 0;
        }
        if (first != kEmptyRecord && !ReadLayer(stream, version, *this, first, previousZ)) {
            return 0;
        }
    }
    VolumeMapRecomputeBounds(*this);
    return 1;
}

int VolumeMap::WriteMap(ByteStream& stream, const CharacterList* characterList, const ItemList* itemList) {
    // Compacting has to precede the header, which records the size of the layer table that the
    // body then walks.
    VolumeMapCompact(*this);
    ByteStreamWriteTag(stream, kTagKindLevelFile, kTagVersionLevelFile);
    // The call is virtual, so a Level writes its own header here.
    if (WriteMapHeader(stream) == 0 || ByteStreamFailed(stream)) {
        return kLevelWriteCharacters;
    }
    return WriteMapBody(stream, characterList, itemList);
}

int VolumeMap::WriteMapHeader(ByteStream& stream) {
    // Without a grid both corners are written as unset, which ReadMapHeader recognises as a map
    // with no grid.
    if (grid != nullptr && !grid->bits.empty()) {
        WriteBox(stream, grid->a, grid->b);
    } else {
        WriteBox(stream, kUnsetCell, kUnsetCell);
    }
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(layers.size()));
    ByteStreamWriteU16(stream, theme);
    ByteStreamWriteU32(stream, background);
    ByteStreamWriteU32(stream, reserved);
    return ByteStreamFailed(stream) ? 0 : 1;
}

int VolumeMap::WriteMapBody(ByteStream& stream, const CharacterList* characterList, const ItemList* itemList) {
    if (WriteCharacterList(characterList, stream, kLevelFileNewest) == 0 || ByteStreamFailed(stream)) {
        return kLevelWriteCharacters;
    }
    if (ItemListWrite(itemList, stream, kLevelFileNewest) == 0 || ByteStreamFailed(stream)) {
        return kLevelWriteItems;
    }
    for (const VolumeLayer* layer : layers) {
        if (!WriteLayer(stream, kLevelFileNewest, layer)) {
            return kLevelWriteLayers;
        }
    }
    return kLevelWriteOk;
}

int SaveLevelFile(VolumeMap& map, const CharacterList* characters, const ItemList* items, const char* path) {
    FileReplacement replacement;
    const FileId id = FileReplaceOpen(replacement, path);
    if (id == 0) {
        return kLevelWriteFileFailed;
    }
    ByteStream stream;
    ByteStreamOpenFile(stream, id);
    const int code = map.WriteMap(stream, characters, items);
    // Any failed part abandons the replacement before it reaches path. Even a complete write
    // counts as saved only once the commit below succeeds.
    if (code != kLevelWriteOk) {
        FileReplaceAbandon(replacement);
        return code;
    }
    return FileReplaceCommit(replacement) == kFileErrorNone ? kLevelWriteOk : kLevelWriteFileFailed;
}

bool IsLevelFile(const char* path) {
    const FileId id = FileOpen(path, kFileRead);
    if (id == 0) {
        return false;
    }
    ByteStream stream;
    ByteStreamOpenFile(stream, id);
    FileTag tag = 0;
    // Only the tag is examined; the version is not compared here, so ReadMapHeader may still
    // refuse a file that passes.
    const bool level = ByteStreamReadTag(stream, kTagKindLevelFile, tag) == FileTagStatus::kOk;
    FileClose(id);
    return level;
}
