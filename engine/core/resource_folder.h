#pragma once

// A resource "file" that is a directory whose files each hold one resource, the type and id written in the
// file's name ("1000.XPK", "R1001.xpk", "12#.Sdt": an optional R, the id, an optional "#" that keeps the
// data after its release, then the type after the last "." or straight after the id). The folder is read
// once when opened and searched through a balanced tree ordered by (type, id).
#include "engine/core/file_layer.h"
#include "engine/core/memory_blocks.h"
#include "engine/core/resource_file.h"

#include <cstdint>
#include <span>
#include <vector>

// Entry flags.
inline constexpr std::uint16_t kFolderKeep = 0x0400;
inline constexpr std::uint16_t kFolderNotRead = 0x0800;
inline constexpr std::uint16_t kFolderLoaded = 0x4000;
inline constexpr std::uint16_t kFolderMark = 0x8000;

inline constexpr std::size_t kFolderNameSize = 32;
inline constexpr std::uint16_t kFolderNoChild = 0xFFFF;

struct FolderEntry {
    ResourceType type = 0; // normalised
    std::uint32_t id = 0;
    std::uint16_t flags = 0;
    std::uint32_t position = 0; // the whole file is the resource
    std::uint32_t fileSize = 0; // when the folder was read
    std::uint32_t dataSize = 0;
    MemBlock data = 0;
    std::uint16_t left = kFolderNoChild;
    std::uint16_t right = kFolderNoChild;
    char name[kFolderNameSize] = {};
};

struct ResourceFolder {
    char path[261] = {};
    std::uint16_t count = 0;
    std::int16_t root = -1;
    std::vector<FolderEntry> entries;
};

// Null when the directory cannot be listed or its path is too long for its entries' paths.
ResourceFolder* OpenResourceFolder(const char* path);
// Frees every data block the folder holds that no handle names (see CloseResourceFile).
void CloseResourceFolder(ResourceFolder*& folder);

int FolderEntryCount(const ResourceFolder& folder);
int FolderFind(const ResourceFolder& folder, ResourceType type, std::uint32_t id);
int FolderFindByData(const ResourceFolder& folder, MemBlock block);
// 0 on success, 1 on failure (the entry keeps its block either way).
int FolderLoad(ResourceFolder& folder, int index);
// Unless kept: frees the data block (when no handle names it) and clears the load-state flags; 1 when freed.
int FolderUnload(ResourceFolder& folder, int index);
// The entry's file opened for reading and positioned at its data; 0 on failure.
FileId FolderOpenEntryFile(const ResourceFolder& folder, int index);
// folder path + "\" + the entry's file name; answers the length, or -1 (out empty) when it does not fit.
int FolderEntryPath(const ResourceFolder& folder, int index, std::span<char> out);

// Entry accessors; 0 (or null) for an index outside the folder.
ResourceType FolderEntryType(const ResourceFolder& folder, int index);
std::uint32_t FolderEntryId(const ResourceFolder& folder, int index);
std::uint16_t FolderEntryFlags(const ResourceFolder& folder, int index);
// Sets (on != 0) or clears the bits; answers the old flags.
std::uint16_t FolderEntrySetFlags(ResourceFolder& folder, int index, std::uint16_t bits, int on);
const char* FolderEntryName(const ResourceFolder& folder, int index);
std::uint32_t FolderEntryPosition(const ResourceFolder& folder, int index);
std::uint32_t FolderEntryFileSize(const ResourceFolder& folder, int index);
std::uint32_t FolderEntryDataSize(const ResourceFolder& folder, int index);
MemBlock FolderEntryDataBlock(const ResourceFolder& folder, int index);
// Also sets the data size to the block's size.
void FolderEntrySetDataBlock(ResourceFolder& folder, int index, MemBlock block);

// The parse of one file name; false for names the folder ignores.
bool ParseFolderEntryName(const char* name, ResourceType& type, std::uint32_t& id, bool& keep);
