/*
 * Serves a directory of loose files as a set of resources. Opening lists the directory once,
 * parses file names into type, id and keep mark, stores the accepted ones as entries and links
 * them into a search tree by index. Callers find an index by type and id or by data block, then
 * pass it to the load, unload, open and accessor functions, which treat an index outside the
 * folder as absent. No function here adds or removes entries after opening, so indices and tree
 * links hold until the folder is closed.
 */
#include "engine/core/resource_folder.h"

#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The largest id a file name may carry, in step with the 16-bit ids the resource manager asks for.
constexpr std::uint32_t kMaxId = 0xFFFF;
// Load-state bits an unload clears; the keep bit stays.
constexpr std::uint16_t kUnloadClears = kFolderNotRead | 0x1000 | 0x2000 | kFolderLoaded | kFolderMark;

// Null for a negative index or one not below the count, which is how the accessors below come to
// answer 0 instead of reading outside the vector.
const FolderEntry* EntryAt(const ResourceFolder& folder, int index) {
    return (index >= 0 && index < folder.count) ? &folder.entries[static_cast<std::size_t>(index)] : nullptr;
}
FolderEntry* EntryAt(ResourceFolder& folder, int index) {
    return (index >= 0 && index < folder.count) ? &folder.entries[static_cast<std::size_t>(index)] : nullptr;
}

// Type decides first, then id. The sort that builds the tree and the search that walks it must
// share this order, or entries that exist would not be found.
bool KeyLess(const FolderEntry& a, const FolderEntry& b) {
    return a.type != b.type ? a.type < b.type : a.id < b.id;
}

// The middle of each range becomes the node, the middles of its halves its children, so the tree is
// balanced; an explicit stack of ranges stands in for the recursion.
void BuildTree(ResourceFolder& folder) {
    // Indices are sorted, not the entries, so the entries stay in file-name order while the tree
    // supplies the key order.
    std::vector<std::uint16_t> sorted(folder.count);
    for (std::uint16_t i = 0; i < folder.count; ++i) {
        sorted[i] = i;
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](std::uint16_t a, std::uint16_t b) { return KeyLess(folder.entries[a], folder.entries[b]); });
    folder.root = -1;
    if (sorted.empty()) {
        return;
    }
    struct Range {
        int low;
        int high;
        int parent; // index into sorted, -1 for the root
        bool left;
    };
    std::vector<Range> stack{{0, static_cast<int>(sorted.size()) - 1, -1, false}};
    while (!stack.empty()) {
        const Range r = stack.back();
        stack.pop_back();
        // An empty range adds nothing, so the parent's link stays at kFolderNoChild.
        if (r.low > r.high) {
            continue;
        }
        // With five entries the first range is 0 to 4 and its middle, 2, becomes the root. Range 0
        // to 1 gives 0 as the left child with 1 to its right, and range 3 to 4 gives 3 as the
        // right child with 4 to its right.
        const int mid = (r.low + r.high) / 2;
        const std::uint16_t node = sorted[static_cast<std::size_t>(mid)];
        if (r.parent < 0) {
            folder.root = static_cast<std::int16_t>(node);
        } else {
            FolderEntry& parent = folder.entries[sorted[static_cast<std::size_t>(r.parent)]];
            (r.left ? parent.left : parent.right) = node;
        }
        stack.push_back({r.low, mid - 1, mid, true});
        stack.push_back({mid + 1, r.high, mid, false});
    }
}

// A file that cannot be opened counts as size 0, the same as an empty one, so it still gets an
// entry.
std::uint32_t FileSizeOf(const char* path) {
    const FileId file = FileOpen(path, kFileRead);
    if (file == 0) {
        return 0;
    }
    const std::uint32_t size = FileSize(file);
    FileClose(file);
    return size;
}

} // namespace

// "R1001.xpk" skips the R, reads 1001 and normalises the type to XPK; "12#.Sdt" gives id 12, keep
// set and type SDT. The keep output may be written before a later test fails, so the outputs count
// only when the answer is true.
bool ParseFolderEntryName(const char* name, ResourceType& type, std::uint32_t& id, bool& keep) {
    if (name == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    // A longer name would not fit, with its terminator, in the name field of an entry.
    if (length == 0 || length >= kFolderNameSize) {
        return false;
    }
    std::size_t i = (name[0] == 'r' || name[0] == 'R') ? 1 : 0;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    for (; i < length && name[i] >= '0' && name[i] <= '9'; ++i) {
        // The limit is tested after each digit, so the value stays at or below 655359 before a
        // refusal and cannot overflow however many digits follow.
        value = value * 10 + static_cast<std::uint32_t>(name[i] - '0');
        if (value > kMaxId) {
            return false;
        }
    }
    if (i == digits) {
        return false;
    }
    keep = i < length && name[i] == '#';
    if (keep) {
        ++i;
    }
    // The last dot decides, so "1000.old.XPK" has type XPK and the middle part is ignored. Without
    // a dot the type follows the id or the "#", as in "1000XPK".
    const char* dot = std::strrchr(name, '.');
    const char* typeText = dot != nullptr ? dot + 1 : name + i;
    const std::size_t typeLength = std::strlen(typeText);
    if (typeLength < 1 || typeLength > 4) {
        return false;
    }
    // The zero fill ends a short type early, and the tag then has zeros in its unused upper bytes.
    char padded[5] = {};
    std::memcpy(padded, typeText, typeLength);
    type = NormaliseResourceType(ResourceTypeTag(padded));
    id = value;
    return true;
}

// The caller owns the folder and gives it back through CloseResourceFolder.
ResourceFolder* OpenResourceFolder(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::size_t pathLength = std::strlen(path);
    // Every entry's path (folder + "\" + a name of up to 31 characters) must fit in a path.
    if (pathLength == 0 || pathLength + 1 + kFolderNameSize - 1 >= kPathMax) {
        return nullptr;
    }
    DirWalk walk;
    if (DirWalkStart(walk, path) != 0) {
        return nullptr;
    }
    // Names in sorted order, so which of two files naming one resource is taken does not depend on the
    // order the system lists them in.
    std::vector<std::string> files;
    char full[kPathMax + 1];
    while (DirWalkNext(walk, full) == 0) {
        files.emplace_back(full);
    }
    // Compares the file-name part byte by byte. Digits sort before letters, so "1001.XPK" comes
    // before "R1001.xpk" and is the one kept when both are present.
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        return a.compare(PathFileNameOffset(a), std::string::npos, b, PathFileNameOffset(b), std::string::npos) < 0;
    });

    auto* folder = new ResourceFolder;
    std::memcpy(folder->path, path, pathLength);
    for (const std::string& file : files) {
        const char* name = file.c_str() + PathFileNameOffset(file);
        FolderEntry e;
        bool keep = false;
        // The count stops at 65535, which leaves the highest index at 65534 and keeps it apart
        // from kFolderNoChild.
        if (!ParseFolderEntryName(name, e.type, e.id, keep) || folder->count == 0xFFFF) {
            continue;
        }
        // A linear scan, because the tree does not exist until all entries are in.
        const bool repeated = std::any_of(folder->entries.begin(), folder->entries.end(),
                                          [&](const FolderEntry& o) { return o.type == e.type && o.id == e.id; });
        if (repeated) {
            continue;
        }
        e.flags = keep ? kFolderKeep : 0;
        // Later loads read this many bytes, even when the file has grown since.
        e.fileSize = FileSizeOf(file.c_str());
        // The terminator is not copied; the parser limits names to 31 characters and the field
        // starts zeroed.
        std::memcpy(e.name, name, std::strlen(name));
        folder->entries.push_back(e);
        ++folder->count;
    }
    // Must follow the last insertion, since the links are indices into the finished vector.
    BuildTree(*folder);
    return folder;
}

// Nulls the caller's pointer, so a second close through it does nothing.
void CloseResourceFolder(ResourceFolder*& folder) {
    if (folder == nullptr) {
        return;
    }
    for (FolderEntry& e : folder->entries) {
        // Data a handle still names is left to it; the resource manager frees it on the last release.
        if (e.data != 0 && MemHandleFindByBlock(e.data) == 0) {
            MemBlockFree(&e.data);
        }
    }
    delete folder;
    folder = nullptr;
}

int FolderEntryCount(const ResourceFolder& folder) {
    return folder.count;
}

// The wanted type is normalised as the parsed ones were, so "xpk" and "XPK " both find an XPK
// entry.
int FolderFind(const ResourceFolder& folder, ResourceType type, std::uint32_t id) {
    FolderEntry key;
    key.type = NormaliseResourceType(type);
    key.id = id;
    // A damaged tree can never loop: no path is longer than the entry count.
    int node = folder.root;
    for (int steps = 0; node >= 0 && node < folder.count && steps <= folder.count; ++steps) {
        const FolderEntry& e = folder.entries[static_cast<std::size_t>(node)];
        if (KeyLess(key, e)) {
            node = e.left == kFolderNoChild ? -1 : e.left;
        } else if (KeyLess(e, key)) {
            node = e.right == kFolderNoChild ? -1 : e.right;
        } else {
            return node;
        }
    }
    return -1;
}

// Blocks are not part of the tree order, so this walks the entries. Block 0 is refused because it
// would match the first entry without data.
int FolderFindByData(const ResourceFolder& folder, MemBlock block) {
    if (block == 0) {
        return -1;
    }
    for (int i = 0; i < folder.count; ++i) {
        if (folder.entries[static_cast<std::size_t>(i)].data == block) {
            return i;
        }
    }
    return -1;
}

int FolderLoad(ResourceFolder& folder, int index) {
    FolderEntry* e = EntryAt(folder, index);
    char path[kPathMax + 1];
    if (e == nullptr || FolderEntryPath(folder, index, path) < 0) {
        return 1;
    }
    // An empty file still gets one byte, since block 0 means that there is no data.
    const std::uint32_t blockSize = std::max<std::uint32_t>(e->fileSize, 1);
    // There are three cases: no block yet is allocated, a discarded one is allocated again at full
    // size, and a live one is reused if it can hold the file.
    if (e->data == 0) {
        e->data = MemBlockAlloc(blockSize, kMemZeroFill);
    } else if (MemBlockIsDiscarded(e->data) ? MemBlockRealloc(&e->data, blockSize) == 0
                                            : MemBlockSize(e->data) < e->fileSize) {
        return 1;
    }
    if (e->data == 0) {
        return 1;
    }
    e->dataSize = e->fileSize;
    const FileId file = FileOpen(path, kFileRead);
    void* address = MemBlockLock(e->data);
    // A short read is a failure, which catches a file that has shrunk since the folder was opened.
    const bool read = file != 0 && address != nullptr && FileRead(file, address, e->fileSize) == e->fileSize;
    // Unlock and close come before the result is tested, so a failed read leaves neither a lock
    // nor an open file behind.
    if (address != nullptr) {
        MemBlockUnlock(e->data);
    }
    if (file != 0) {
        FileClose(file);
    }
    if (!read) {
        return 1;
    }
    e->flags |= kFolderLoaded;
    return 0;
}

int FolderUnload(ResourceFolder& folder, int index) {
    FolderEntry* e = EntryAt(folder, index);
    if (e == nullptr || (e->flags & kFolderKeep) != 0) {
        return 0;
    }
    int freed = 0;
    // A block that a handle still names stays, so the caller must unregister its handle first for
    // the data to be freed.
    if (e->data != 0 && MemHandleFindByBlock(e->data) == 0 && MemBlockFree(&e->data) == 1) {
        freed = 1;
        e->dataSize = 0;
    }
    e->flags = static_cast<std::uint16_t>(e->flags & ~kUnloadClears);
    return freed;
}

// The caller closes the file it gets.
FileId FolderOpenEntryFile(const ResourceFolder& folder, int index) {
    const FolderEntry* e = EntryAt(folder, index);
    char path[kPathMax + 1];
    if (e == nullptr || FolderEntryPath(folder, index, path) < 0) {
        return 0;
    }
    const FileId file = FileOpen(path, kFileRead);
    if (file != 0 && FileSeek(file, static_cast<std::int32_t>(e->position), kFileSeekStart) !=
                         static_cast<std::int32_t>(e->position)) {
        FileClose(file);
        return 0;
    }
    return file;
}

// "C:\data" and "1000.XPK" give "C:\data\1000.XPK", 16 characters, which needs a buffer of 17.
int FolderEntryPath(const ResourceFolder& folder, int index, std::span<char> out) {
    const FolderEntry* e = EntryAt(folder, index);
    if (!out.empty()) {
        out[0] = '\0';
    }
    if (e == nullptr) {
        return -1;
    }
    std::string full = folder.path;
    if (!full.empty() && full.back() != '\\' && full.back() != '/') {
        full += '\\';
    }
    full.append(e->name, strnlen(e->name, kFolderNameSize));
    if (full.size() >= out.size()) {
        return -1;
    }
    std::memcpy(out.data(), full.c_str(), full.size() + 1);
    return static_cast<int>(full.size());
}

ResourceType FolderEntryType(const ResourceFolder& folder, int index) {
    const FolderEntry* e = EntryAt(folder, index);
    return e != nullptr ? e->type : 0;
}

std::uint32_t FolderEntryId(const ResourceFolder& folder, int index) {
    const FolderEntry* e = EntryAt(folder, index);
    return e != nullptr ? e->id : 0;
}

std::uint16_t FolderEntryFlags(const ResourceFolder& folder, int index) {
    const FolderEntry* e = EntryAt(folder, index);
    return e != nullptr ? e->flags : 0;
}

std::uint16_t FolderEntrySetFlags(ResourceFolder& folder, int index, std::uint16_t bits, int on) {
    FolderEntry* e = EntryAt(folder, index);
    if (e == nullptr) {
        return 0;
    }
    const std::uint16_t old = e->flags;
    e->flags = static_cast<std::uint16_t>(on != 0 ? (old | bits) : (old & ~bits));
    return old;
}

const char* FolderEntryName(const ResourceFolder& folder, int index) {
    const FolderEntry* e = EntryAt(folder, index);
    return e != nullptr ? e->name : nullptr;
}

std::uint32_t FolderEntryPosition(const ResourceFolder& folder, int index) {
    const FolderEntry* e = EntryAt(folder, index);
    return e != nullptr ? e->position : 0;
}

std::uint32_t FolderEntryFileSize(const ResourceFolder& folder, int index) {
    const FolderEntry* e = EntryAt(folder, index);
    return e != nullptr ? e->fileSize : 0;
}

std::uint32_t FolderEntryDataSize(const ResourceFolder& folder, int index) {
    const FolderEntry* e = EntryAt(folder, index);
    return e != nullptr ? e->dataSize : 0;
}

MemBlock FolderEntryDataBlock(const ResourceFolder& folder, int index) {
    const FolderEntry* e = EntryAt(folder, index);
    return e != nullptr ? e->data : 0;
}

// The folder may free this block later, on unload or close. Flags are left alone, so a caller that
// supplies an unread block must set the not-read flag itself.
void FolderEntrySetDataBlock(ResourceFolder& folder, int index, MemBlock block) {
    if (FolderEntry* e = EntryAt(folder, index)) {
        e->data = block;
        e->dataSize = block != 0 ? MemBlockSize(block) : 0;
    }
}
