#pragma once

// Resource files: one file holds many resources, each named by a 4-character type and a 16-bit id. Three
// kinds belong to one resource file, told apart by the third letter of the extension: the sequential file
// (KVF) that is the resource file proper, its directory cache (KVD) written beside it so that it need not
// be scanned again, and the packed file (KVX) that carries its directory in front of the data. Up to 20
// are open at a time, each with its directory in memory; data is loaded into blocks on demand.
#include "engine/core/file_layer.h"
#include "engine/core/memory_blocks.h"

#include <cstdint>

// (slot << 16) | entry index.
using ResourceHandle = std::uint32_t;
// Four characters in text order, read as a little-endian u32 ("XPK" is 'X' | 'P' << 8 | 'K' << 16).
using ResourceType = std::uint32_t;

constexpr ResourceType ResourceTypeTag(const char* text) {
    ResourceType tag = 0;
    for (int i = 0; i < 4 && text[i] != '\0'; ++i) {
        tag |= static_cast<ResourceType>(static_cast<unsigned char>(text[i])) << (8 * i);
    }
    return tag;
}

// The first three characters upper-cased, a fourth letter upper-cased and a fourth blank made 0, so that
// "xui " and "XUI" name the same type.
constexpr ResourceType NormaliseResourceType(ResourceType type) {
    ResourceType out = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned c = (type >> (8 * i)) & 0xFFu;
        if (c >= 'a' && c <= 'z') {
            c -= 'a' - 'A';
        }
        if (i == 3 && c == ' ') {
            c = 0;
        }
        out |= static_cast<ResourceType>(c) << (8 * i);
    }
    return out;
}

// Little-endian fields of the stored layouts (the directory is kept in the byte order of the machines the
// program runs on) and of resources in our own byte order.
inline std::uint16_t ResourceGetU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t ResourceGetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(ResourceGetU16(p)) | static_cast<std::uint32_t>(ResourceGetU16(p + 2)) << 16;
}
inline void ResourcePutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void ResourcePutU32(std::uint8_t* p, std::uint32_t v) {
    ResourcePutU16(p, static_cast<std::uint16_t>(v));
    ResourcePutU16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

inline constexpr int kResourceFileSlots = 20;

// Open flags.
inline constexpr std::uint16_t kResourceKeepOpen = 0x0002; // the file stays open between loads

// Entry flags.
inline constexpr std::uint16_t kResourceNotRead = 0x08;   // block allocated, bytes not read yet
inline constexpr std::uint16_t kResourceMarkLoads = 0x10; // every load sets kResourceLoadedSince
inline constexpr std::uint16_t kResourceLoadedSince = 0x20;
inline constexpr std::uint16_t kResourceKeep = 0x40; // the last release does not unload
inline constexpr std::uint16_t kResourceMark = 0x80; // for the resource manager's users

// Last error.
inline constexpr std::uint16_t kResourceErrNone = 0;
inline constexpr std::uint16_t kResourceErrHeader = 2; // the header or the directory failed the check
inline constexpr std::uint16_t kResourceErrRecord = 3; // a record could not be read during a scan
inline constexpr std::uint16_t kResourceErrNoSlot = 4; // no free slot, or no memory for more entries
inline constexpr std::uint16_t kResourceErrNotFound = 8;
inline constexpr std::uint16_t kResourceErrIo = 0xFFFE; // a read, open or seek failed

// Stored layout sizes.
inline constexpr std::uint32_t kResourceFileHeaderSize = 48;
inline constexpr std::uint32_t kResourceRecordHeaderSize = 28;
inline constexpr std::uint32_t kResourceDirHeaderSize = 144;
inline constexpr std::uint32_t kResourceDirEntrySize = 24;

// Test and start-up reset: every slot closed, last error 0, the cache switch on.
void ResourceFileInit();
void ResourceFileCloseAll();
std::uint16_t ResourceFileLastError();

// The slot (1-20) or 0. A null signature asks only for the 0x1A byte of the header; otherwise the text
// at offset 32 must equal it.
int OpenResourceFile(const char* path, std::uint16_t flags, const char* signature);
// Data of entries still locked stays with its handles (the resource manager frees it on the last
// release); everything else goes with the slot. 0 for a slot not in use.
int CloseResourceFile(int slot);
int ResourceFileInUse(int slot);
std::uint16_t ResourceFileFlags(int slot);
// The u32 at offset 44 of the file header.
std::uint32_t ResourceFileHeaderWord(int slot);

ResourceHandle FindResourceEntry(int slot, ResourceType type, std::uint16_t id);
ResourceHandle FindResourceEntryByData(int slot, MemBlock block);
MemBlock LoadResourceData(ResourceHandle handle);
void UnloadResourceData(ResourceHandle handle);
// The file opened with `mode` when the slot does not keep it open, positioned at the entry's data;
// 0 when that fails.
FileId OpenResourceEntryFile(ResourceHandle handle, std::uint16_t mode);
// Closes a file of OpenResourceEntryFile unless it is the slot's own open file.
void CloseResourceEntryFile(ResourceHandle handle, FileId file);

// Entries in use, and the n-th in chain order (ascending type and id).
int ResourceFileEntryCount(int slot);
ResourceHandle ResourceFileEntryAt(int slot, int n);

// Entry accessors; 0 for an unknown handle.
std::uint16_t ResourceEntryLockCount(ResourceHandle handle);
void ResourceEntrySetLockCount(ResourceHandle handle, std::uint16_t count);
// The new count, or -1 when it would pass 65534 (increment) or is already 0 (decrement).
int ResourceEntryIncrementLock(ResourceHandle handle);
int ResourceEntryDecrementLock(ResourceHandle handle);
std::uint16_t ResourceEntryFlags(ResourceHandle handle);
// Sets (on != 0) or clears the bits; answers the old flags.
std::uint16_t ResourceEntrySetFlags(ResourceHandle handle, std::uint16_t bits, int on);
MemBlock ResourceEntryDataBlock(ResourceHandle handle);
void ResourceEntrySetDataBlock(ResourceHandle handle, MemBlock block);
ResourceType ResourceEntryType(ResourceHandle handle);
std::uint16_t ResourceEntryId(ResourceHandle handle);
std::uint32_t ResourceEntrySize(ResourceHandle handle);
std::uint32_t ResourceEntryPosition(ResourceHandle handle);
std::uint32_t ResourceDataSize(int slot, ResourceType type, std::uint16_t id);

// Answers the previous value.
int SetWriteDirectoryCache(int on);
