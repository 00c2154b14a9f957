#pragma once

// Image-info tables ('Rdt'): for each animation id the picture an image element shows while it plays it
// (a sprite pack or an animation script), its image kind and flags, the cell offset the animation moves
// its object by, and a few extra values (volume skins keep flags, pass byte and overlay there). The
// registry holds the tables of the open resource files; lookups walk it in order.
#include <cstdint>
#include <memory>

#include "engine/core/file_tag.h"
#include "engine/core/memory_handles.h"
#include "engine/core/ptr_array.h"

inline constexpr std::uint32_t kImageInfoHeaderSize = 8;
// A record is 17 bytes plus two per extra value; records follow one another unaligned.
inline constexpr std::uint32_t kImageInfoRecordFixedSize = 17;

// Table ids that select a table (ImageTable of an element).
inline constexpr std::uint16_t kImageTablePlain = 0;
inline constexpr std::uint16_t kImageTableItems = 4;
inline constexpr std::uint16_t kImageTableSkins = 6;

struct ImageInfoRecord {
    std::uint32_t animationId = 0;
    std::uint32_t pictureId = 0;
    std::uint32_t move = 0; // packed cell offset
    std::uint16_t flags = 0;
    std::uint16_t imageKind = 0; // its low byte is the ImageKind
    std::uint8_t extraCount = 0;
    std::unique_ptr<std::uint16_t[]> extras;
};

struct ImageInfoTable {
    ImageInfoTable() = default;
    ImageInfoTable(const ImageInfoTable&) = delete;
    ImageInfoTable& operator=(const ImageInfoTable&) = delete;
    // Gives the resource reference back.
    ~ImageInfoTable();

    FileTag tag = FileTagMake(kTagKindAnimSequence, kTagVersionAnimSequence);
    std::uint16_t resourceId = 0;
    std::uint16_t tableId = 0;
    std::uint16_t count = 0;
    std::unique_ptr<ImageInfoRecord[]> records; // ascending animation ids
    MemHandle resource = 0;
};

int ImageInfoTableSwapBytes(void* data, std::uint32_t size);
ImageInfoTable* LoadImageInfoTable(std::uint32_t id);
ImageInfoTable* ParseImageInfoTable(const std::uint8_t* data, std::uint32_t size);
void ReleaseImageInfoTable(ImageInfoTable*& table);
// Binary search of one table; null when it has no record of that id.
const ImageInfoRecord* ImageInfoTableFind(const ImageInfoTable* table, std::uint32_t animationId);

// The tables of the open files, by resource id; it owns them.
class ImageInfoRegistry : public SortedPtrList<ImageInfoTable, std::uint16_t> {
public:
    using SortedPtrList::SortedPtrList;

protected:
    std::uint16_t KeyOf(const ImageInfoTable& table) const override { return table.resourceId; }
    bool Precedes(const std::uint16_t& a, const std::uint16_t& b) const override { return a < b; }
    bool Same(const std::uint16_t& a, const std::uint16_t& b) const override { return a == b; }
};

// The one registry: made by the start of a game (20, 10), deleted at its end; the editor reads it.
int NewImageInfoRegistry(std::uint16_t sorted, std::uint16_t capacity, std::uint16_t growth);
void DeleteImageInfoRegistry();
ImageInfoRegistry* GetImageInfoRegistry();
// Loads the table of that id into the registry; a table already held under the id is replaced (and its
// resource released). 1 when a table went in.
int ImageInfoRegistryAddFile(std::uint32_t id);
// 1 when a table was held and dropped.
int ImageInfoRegistryRemoveFile(std::uint32_t id);

// The picture id of the first table (in registry order) with that table id that holds the animation with
// a non-zero picture, else 0. Every table visited first sets *imageKind to 2 (clock-timed); a result also
// gives the record's move, flags and image kind. Outputs may be null.
std::uint32_t ImageInfoLookup(std::uint32_t animationId, std::uint16_t tableId, std::uint32_t* move,
                              std::uint16_t* flags, std::uint8_t* imageKind);
// The record the same walk settles on (null when none).
const ImageInfoRecord* ImageInfoFindRecord(std::uint32_t animationId, std::uint16_t tableId);

// Extra values of a record; a value or byte the record does not hold answers 0.
std::uint16_t ImageInfoExtraValue(const ImageInfoRecord* record, int index);
// Byte n of the list: the low byte of value n / 2 for even n, its high byte for odd n.
std::uint8_t ImageInfoExtraByte(const ImageInfoRecord* record, int byteIndex);
// What volume skins keep there: value 1 the low and value 2 the high half of the skin flags, bytes 8 and 9
// the overlay's low and high, byte 10 the overlay value, byte 12 the pass byte.
std::uint32_t ImageInfoSkinFlags(const ImageInfoRecord* record);
std::uint8_t ImageInfoSkinOverlayLow(const ImageInfoRecord* record);
std::uint8_t ImageInfoSkinOverlayHigh(const ImageInfoRecord* record);
std::uint8_t ImageInfoSkinOverlayValue(const ImageInfoRecord* record);
std::uint8_t ImageInfoSkinPassByte(const ImageInfoRecord* record);
