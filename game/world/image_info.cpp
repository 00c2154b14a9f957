/*
 * Loads tables that map animation ids to pictures and answers lookups across all the tables held.
 * A resource's bytes are reversed in place by ImageInfoTableSwapBytes, and ParseImageInfoTable
 * copies the values into records of their own. The tables live in a single global registry that
 * must be made before a file can be added; without it, adding, removing and looking up simply
 * answer 0 or null. WalkTables is the one search behind both lookups, so they settle on the same
 * record.
 */
#include "game/world/image_info.h"

#include <new>

#include "engine/core/byte_stream.h"
#include "game/world/tagged_table.h"

namespace {

constexpr ResourceType kRdtType = ResourceTypeTag("Rdt");

ImageInfoRegistry* gRegistry = nullptr;

// The walk both lookups share: the first table of that id, in registry order, whose record of the
// animation names a picture. Every table visited resets the image kind to clock-timed first.
const ImageInfoRecord* WalkTables(std::uint32_t animationId, std::uint16_t tableId, std::uint8_t* imageKind) {
    if (gRegistry == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < gRegistry->count; ++i) {
        if (imageKind != nullptr) {
            *imageKind = 2;
        }
        const ImageInfoTable* table = gRegistry->Get(i);
        if (table == nullptr || table->tableId != tableId) {
            continue;
        }
        const ImageInfoRecord* record = ImageInfoTableFind(table, animationId);
        // A record without a picture counts as none: a later table of the same id may have one.
        if (record != nullptr && record->pictureId != 0) {
            return record;
        }
    }
    return nullptr;
}

} // namespace

ImageInfoTable::~ImageInfoTable() {
    ReleaseResource(&resource);
}

// Works in two passes: the first only measures, the second reverses. When the data is refused with
// 0, not a byte of it has been altered.
int ImageInfoTableSwapBytes(void* data, std::uint32_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    if (p == nullptr || size < kImageInfoHeaderSize) {
        return 0;
    }
    // The count is still in the stored byte order here, so the value is reversed for the walk
    // while the data stays as it is: a raw 0x0300 means 3 records.
    const std::uint16_t count = Reverse16(ResourceGetU16(p + 6));
    // Records vary in length: walk them once to see that every one fits before anything is changed.
    std::uint32_t at = kImageInfoHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Written as a subtraction because at never passes size: each step was checked before it
        // was taken, so the difference cannot wrap.
        if (size - at < kImageInfoRecordFixedSize) {
            return 0;
        }
        // Byte 16 holds the number of extra values. A record with 3 of them takes 17 + 6 = 23
        // bytes, so if it is the first, the next one starts at 8 + 23 = 31.
        const std::uint32_t extras = p[at + 16];
        if (size - at - kImageInfoRecordFixedSize < 2 * extras) {
            return 0;
        }
        at += kImageInfoRecordFixedSize + 2 * extras;
    }
    CopyReversed32(p, p);
    CopyReversed16(p + 4, p + 4);
    CopyReversed16(p + 6, p + 6);
    std::uint8_t* r = p + kImageInfoHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The three 32-bit fields are the animation id, the picture id and the move; the flags and
        // the image kind follow at 12 and 14.
        for (int field = 0; field < 3; ++field) {
            CopyReversed32(r + 4 * field, r + 4 * field);
        }
        CopyReversed16(r + 12, r + 12);
        CopyReversed16(r + 14, r + 14);
        // A single byte reads the same in either order, so the count can be used without reversing
        // it.
        const std::uint32_t extras = r[16];
        for (std::uint32_t e = 0; e < extras; ++e) {
            CopyReversed16(r + kImageInfoRecordFixedSize + 2 * e, r + kImageInfoRecordFixedSize + 2 * e);
        }
        r += kImageInfoRecordFixedSize + 2 * extras;
    }
    return 1;
}

// Expects data already in the order ByteStream reads. resourceId and resource keep their defaults
// here, as neither is part of the data.
ImageInfoTable* ParseImageInfoTable(const std::uint8_t* data, std::uint32_t size) {
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(data), size);
    FileTag tag = 0;
    if (data == nullptr || ByteStreamReadTag(s, kFileTagAnyKind, tag) != FileTagStatus::kOk) {
        return nullptr;
    }
    const std::uint16_t tableId = ByteStreamReadU16(s);
    const std::uint16_t count = ByteStreamReadU16(s);
    // Every record takes at least its fixed part.
    if (ByteStreamFailed(s) || std::uint64_t(count) * kImageInfoRecordFixedSize > ByteStreamRemaining(s)) {
        return nullptr;
    }
    // Held by a unique_ptr so that each early return below frees the table along with the records
    // read so far.
    auto table = std::unique_ptr<ImageInfoTable>(new (std::nothrow) ImageInfoTable);
    if (!table) {
        return nullptr;
    }
    table->tag = tag;
    table->tableId = tableId;
    table->count = count;
    // A table without records is valid; its records pointer stays null and ImageInfoTableFind
    // finds nothing in it.
    if (count == 0) {
        return table.release();
    }
    table->records.reset(new (std::nothrow) ImageInfoRecord[count]);
    if (!table->records) {
        return nullptr;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        ImageInfoRecord& r = table->records[i];
        r.animationId = ByteStreamReadU32(s);
        r.pictureId = ByteStreamReadU32(s);
        r.move = ByteStreamReadU32(s);
        r.flags = ByteStreamReadU16(s);
        r.imageKind = ByteStreamReadU16(s);
        r.extraCount = ByteStreamReadU8(s);
        // Checked before the extras are allocated: 3 extra values need 6 more bytes in the stream.
        if (ByteStreamFailed(s) || 2u * r.extraCount > ByteStreamRemaining(s)) {
            return nullptr;
        }
        if (r.extraCount != 0) {
            r.extras.reset(new (std::nothrow) std::uint16_t[r.extraCount]);
            if (!r.extras) {
                return nullptr;
            }
            for (std::uint8_t e = 0; e < r.extraCount; ++e) {
                r.extras[e] = ByteStreamReadU16(s);
            }
        }
    }
    return ByteStreamFailed(s) ? nullptr : table.release();
}

ImageInfoTable* LoadImageInfoTable(std::uint32_t id) { return LoadTaggedTable(kRdtType, id, ImageInfoTableSwapBytes, ParseImageInfoTable); }

void ReleaseImageInfoTable(ImageInfoTable*& table) {
    delete table;
    table = nullptr;
}

// Relies on ascending ids, which the parser takes over as stored without sorting or checking.
// Among ids 10, 20, 30 and 40, a search for 30 tries index 1, then index 2. With duplicate ids,
// whichever is met first is returned.
const ImageInfoRecord* ImageInfoTableFind(const ImageInfoTable* table, std::uint32_t animationId) {
    if (table == nullptr || !table->records) {
        return nullptr;
    }
    int lo = 0;
    int hi = table->count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const ImageInfoRecord& r = table->records[mid];
        if (r.animationId == animationId) {
            return &r;
        }
        if (r.animationId < animationId) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return nullptr;
}

int NewImageInfoRegistry(std::uint16_t sorted, std::uint16_t capacity, std::uint16_t growth) {
    // An existing registry is kept with its tables and the arguments are ignored, yet the call
    // still answers 1.
    if (gRegistry != nullptr) {
        return 1;
    }
    gRegistry = new (std::nothrow) ImageInfoRegistry(capacity, growth);
    if (gRegistry == nullptr) {
        return 0;
    }
    gRegistry->sorted = sorted;
    // If the slots cannot be made, the registry is deleted again, so gRegistry is either null or
    // ready and a later call can retry.
    if (gRegistry->InitSlots(capacity, growth) == 0) {
        DeleteImageInfoRegistry();
        return 0;
    }
    return 1;
}

// Record pointers handed out by the lookups point into the registry's tables and must not be used
// after this.
void DeleteImageInfoRegistry() {
    delete gRegistry;
    gRegistry = nullptr;
}

ImageInfoRegistry* GetImageInfoRegistry() {
    return gRegistry;
}

int ImageInfoRegistryAddFile(std::uint32_t id) {
    if (gRegistry == nullptr) {
        return 0;
    }
    ImageInfoTable* table = LoadImageInfoTable(id);
    if (table == nullptr) {
        return 0;
    }
    // A table already held under the id is deleted by the insert, which gives its resource back.
    if (gRegistry->Insert(table) == 0) {
        // A refused table still belongs to this function, so it has to be freed here.
        ReleaseImageInfoTable(table);
        return 0;
    }
    return 1;
}

int ImageInfoRegistryRemoveFile(std::uint32_t id) {
    // Wider ids are refused before the cast, which would otherwise make 0x10003 remove table 3.
    if (gRegistry == nullptr || id > 0xFFFF) {
        return 0;
    }
    return gRegistry->Remove(static_cast<std::uint16_t>(id));
}

std::uint32_t ImageInfoLookup(std::uint32_t animationId, std::uint16_t tableId, std::uint32_t* move,
                              std::uint16_t* flags, std::uint8_t* imageKind) {
    const ImageInfoRecord* record = WalkTables(animationId, tableId, imageKind);
    // On a miss, move and flags keep what the caller put there, so callers should set them
    // beforehand, as LookUpImage does with 0.
    if (record == nullptr) {
        return 0;
    }
    if (move != nullptr) {
        *move = record->move;
    }
    if (flags != nullptr) {
        *flags = record->flags;
    }
    // Only the low byte is handed out: a stored 0x0104 gives 4.
    if (imageKind != nullptr) {
        *imageKind = static_cast<std::uint8_t>(record->imageKind);
    }
    return record->pictureId;
}

// The record stays owned by its table, so the pointer lasts only until that table is removed or
// replaced.
const ImageInfoRecord* ImageInfoFindRecord(std::uint32_t animationId, std::uint16_t tableId) {
    return WalkTables(animationId, tableId, nullptr);
}

std::uint16_t ImageInfoExtraValue(const ImageInfoRecord* record, int index) {
    if (record == nullptr || index < 0 || index >= record->extraCount || !record->extras) {
        return 0;
    }
    return record->extras[index];
}

std::uint8_t ImageInfoExtraByte(const ImageInfoRecord* record, int byteIndex) {
    // Tested before the division, because -1 / 2 is 0 and would pick the first value.
    if (byteIndex < 0) {
        return 0;
    }
    const std::uint16_t value = ImageInfoExtraValue(record, byteIndex / 2);
    // If value 4 is 0x1234, byte 8 is 0x34 and byte 9 is 0x12.
    return static_cast<std::uint8_t>(byteIndex % 2 == 0 ? value : value >> 8);
}

// With value 1 as 0x5678 and value 2 as 0x1234 the result is 0x12345678. If the record ends after
// value 1, the high half is 0.
std::uint32_t ImageInfoSkinFlags(const ImageInfoRecord* record) {
    return std::uint32_t(ImageInfoExtraValue(record, 1)) | std::uint32_t(ImageInfoExtraValue(record, 2)) << 16;
}

std::uint8_t ImageInfoSkinOverlayLow(const ImageInfoRecord* record) {
    return ImageInfoExtraByte(record, 8);
}

std::uint8_t ImageInfoSkinOverlayHigh(const ImageInfoRecord* record) {
    return ImageInfoExtraByte(record, 9);
}

std::uint8_t ImageInfoSkinOverlayValue(const ImageInfoRecord* record) {
    return ImageInfoExtraByte(record, 10);
}

// Byte 12 is the low byte of value 6, so a record with fewer than seven extra values answers 0.
std::uint8_t ImageInfoSkinPassByte(const ImageInfoRecord* record) {
    return ImageInfoExtraByte(record, 12);
}
