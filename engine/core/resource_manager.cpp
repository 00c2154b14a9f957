/*
 * Finds resources by type and id across the open resource files and loose-file folders and hands
 * them out as memory handles. A table holds the open files and a chain orders them; a search
 * yields a Found, whose methods hide which kind of file holds the entry. A request loads or
 * allocates the entry's block and registers a handle for it; a release unregisters the handle and
 * finds the entry again by its block. All of this shares one global state, which
 * ResourceManagerInit sets up together with the memory handles' hooks. Mask lists, at the end,
 * build on tagged requests.
 */
#include "engine/core/resource_manager.h"

#include "engine/core/error_handler.h"
#include "engine/core/file_tag.h"
#include "engine/core/paths.h"
#include "engine/core/resource_folder.h"
#include "platform/request_log.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// One row of the table. The kind decides whether slot or folder applies. A copy of a row shares
// the folder pointer, so just one of the copies may be closed through CloseRecord.
struct OpenFile {
    std::uint32_t kind = 0; // 0 free, kResourceBackEndFile or kResourceBackEndFolder
    ResourceFileRef ref = 0;
    int slot = 0;                     // resource file
    ResourceFolder* folder = nullptr; // loose-file folder
    FileId located = 0;               // the one located stream
    // Needed to rebuild the entry's handle when the located stream is closed.
    std::uint16_t locatedIndex = 0;
    std::string path;
};

// Rows of the table stay in place for as long as their file is open, while the chain holds refs
// and is free to be reordered.
struct State {
    std::array<OpenFile, kResourceManagerFiles> table;
    std::array<ResourceFileRef, kResourceManagerFiles> chain{};
    // Refs 0 to chainCount - 1 of the chain count, with the most recent file last; what lies
    // beyond is stale.
    int chainCount = 0;
    // The upper half of the next ref. It starts at 1 and steps by 2, so its low 16 bits stay odd
    // and no ref is 0, not even in row 0.
    std::uint32_t serial = 1;
    // When set, a request for a resource without a block gets a zero-filled one marked as not
    // read.
    int deferred = 0;
    int throttle = 1;
    std::vector<std::string> searchList;
    // Run before unread data is handed out and before a file with a located stream is closed; null
    // when there is nothing to wait for.
    ResourcePreloadFinishFn finish = nullptr;
    // Converters of tagged resources, by (file ref, entry index), for as long as their data lives: a load
    // after a discard reads the file's byte order again and must convert it before anyone sees it.
    std::map<std::uint64_t, ResourceByteOrderFn> converters;
};
State g;

// The low half of a ref picks the row and the whole ref must match it. After 0x00010002 is closed,
// a file opened next into row 2 gets another serial, such as 0x00030002, so the old ref finds
// nothing.
OpenFile* RecordOf(ResourceFileRef ref) {
    const std::uint32_t slot = ref & 0xFFFF;
    if (ref == 0 || slot >= kResourceManagerFiles || g.table[slot].kind == 0 || g.table[slot].ref != ref) {
        return nullptr;
    }
    return &g.table[slot];
}

int TableSlot(const OpenFile& f) {
    return static_cast<int>(&f - g.table.data());
}

// A resource as one open file holds it: an entry of a resource file or of a folder.
struct Found {
    // Must be set before a method is called, since they all ask it for the kind, directly or
    // through one another.
    OpenFile* file = nullptr;
    ResourceHandle handle = 0; // resource file
    int index = -1;            // folder

    bool IsFolder() const { return file->kind == kResourceBackEndFolder; }
    MemBlock Block() const {
        return IsFolder() ? FolderEntryDataBlock(*file->folder, index) : ResourceEntryDataBlock(handle);
    }
    std::uint16_t Flags() const {
        return IsFolder() ? FolderEntryFlags(*file->folder, index) : ResourceEntryFlags(handle);
    }
    std::uint16_t SetFlags(std::uint16_t bits, int on) const {
        return IsFolder() ? FolderEntrySetFlags(*file->folder, index, bits, on)
                          : ResourceEntrySetFlags(handle, bits, on);
    }
    // The size in the directory or on disk, known before the data is loaded; the block may be
    // larger, as it is for an empty resource.
    std::uint32_t Size() const {
        return IsFolder() ? FolderEntryFileSize(*file->folder, index) : ResourceEntrySize(handle);
    }
    // The two kinds keep the same states in different bits, so flag tests must go through these
    // three methods.
    std::uint16_t KeepBit() const { return IsFolder() ? kFolderKeep : kResourceKeep; }
    std::uint16_t MarkBit() const { return IsFolder() ? kFolderMark : kResourceMark; }
    std::uint16_t NotReadBit() const { return IsFolder() ? kFolderNotRead : kResourceNotRead; }
    std::uint16_t EntryIndex() const {
        return static_cast<std::uint16_t>(IsFolder() ? index : static_cast<int>(handle & 0xFFFF));
    }
    // Ref 0x00030002 and entry 5 give 0x000300020005. Shifting right by 16 gives the ref back,
    // which ForgetConverters relies on.
    std::uint64_t ConverterKey() const { return static_cast<std::uint64_t>(file->ref) << 16 | EntryIndex(); }
};

// Searches hold the most recent file first.
template <class Match> bool SearchChain(Found& found, Match match) {
    for (int i = g.chainCount - 1; i >= 0; --i) {
        OpenFile* f = RecordOf(g.chain[static_cast<std::size_t>(i)]);
        if (f == nullptr) {
            continue;
        }
        // Starts afresh for each file, so no index or handle of one file is used with another.
        // After a failed search this holds the last candidate, so the result counts only when the
        // answer is true.
        found = Found{f, 0, -1};
        if (match(found)) {
            return true;
        }
    }
    return false;
}

// An entry in a more recent file hides one with the same type and id in an older file.
bool FindInChain(ResourceType type, std::uint16_t id, Found& found) {
    return SearchChain(found, [&](Found& c) {
        if (c.IsFolder()) {
            c.index = FolderFind(*c.file->folder, type, id);
            return c.index >= 0;
        }
        c.handle = FindResourceEntry(c.file->slot, type, id);
        return c.handle != 0;
    });
}

// Reaches the entry that owns the data even when a newer file now hides its type and id. Block 0
// is refused because entries without data hold it.
bool FindByBlock(MemBlock block, Found& found) {
    if (block == 0) {
        return false;
    }
    return SearchChain(found, [&](Found& c) {
        if (c.IsFolder()) {
            c.index = FolderFindByData(*c.file->folder, block);
            return c.index >= 0;
        }
        c.handle = FindResourceEntryByData(c.file->slot, block);
        return c.handle != 0;
    });
}

// A three-letter type has 0 as its fourth byte, so the text ends after three characters.
void TypeText(ResourceType type, char (&out)[5]) {
    const ResourceType t = NormaliseResourceType(type);
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<char>((t >> (8 * i)) & 0xFF);
    }
    out[4] = '\0';
}

void LogFile(const char* name, bool found) {
    if (platform::RequestLogOn()) {
        platform::RequestLogAdd("file", name, found);
    }
}

// Writes lines such as "XPK 1000", with the padding of short types trimmed.
void LogRequest(ResourceType type, std::uint16_t id, bool found) {
    if (!platform::RequestLogOn()) {
        return;
    }
    char name[5];
    TypeText(type, name);
    std::string text(name);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    platform::RequestLogAdd("resource", text + " " + std::to_string(id), found);
}

void ReportUnreadable(const Found& found, ResourceType type, std::uint16_t id) {
    char name[5];
    TypeText(type, name);
    const std::string text =
        "Resource " + std::string(name) + " " + std::to_string(id) + " cannot be read from " + found.file->path;
    ReportErrorCode(kErrorResource, kErrorWarning, ResourceFileLastError(), text.c_str());
}

// Tagged data must start with a valid FileTag; data in the other byte order is converted in place and
// must come out in machine order.
bool ConvertTagged(std::uint8_t* p, std::uint32_t size, ResourceByteOrderFn convert) {
    // The size test comes before the tag is read, because the tag takes four bytes.
    if (p == nullptr || size < 4 || !FileTagValid(ResourceGetU32(p))) {
        return false;
    }
    // Data already in machine order passes unchanged, even without a converter. This is also what
    // makes a second request for converted data harmless.
    if (!FileTagNeedsSwap(ResourceGetU32(p))) {
        return true;
    }
    // The order matters: the tag is looked at again after the converter has run, so a converter
    // that reports success but leaves the tag unswapped is refused.
    return convert != nullptr && convert(p, size) != 0 && FileTagValid(ResourceGetU32(p)) &&
           !FileTagNeedsSwap(ResourceGetU32(p));
}

// After a fresh read of data a tagged request converted before; false when the converter refuses it (the
// block is then discarded so that nobody reads the unconverted bytes).
bool ConvertAgain(const Found& found) {
    const auto at = g.converters.find(found.ConverterKey());
    // No converter on record means the data was never asked for as tagged data, and the bytes are
    // good as read.
    if (at == g.converters.end()) {
        return true;
    }
    const MemBlock block = found.Block();
    auto* p = static_cast<std::uint8_t*>(MemBlockLock(block));
    // The smaller of the two sizes keeps the converter inside the block as well as inside the
    // resource. A failed lock gives null, which ConvertTagged refuses.
    const bool good = ConvertTagged(p, std::min(found.Size(), MemBlockSize(block)), at->second);
    if (p != nullptr) {
        MemBlockUnlock(block);
    }
    if (!good) {
        MemBlockDiscard(block);
    }
    return good;
}

void ForgetConverters(ResourceFileRef ref) {
    for (auto at = g.converters.begin(); at != g.converters.end();) {
        // Erasing answers the next position, so the loop never steps from an erased element.
        at = (at->first >> 16) == ref ? g.converters.erase(at) : std::next(at);
    }
}

void CloseLocated(OpenFile& f) {
    if (f.located == 0) {
        return;
    }
    // A folder's stream was opened for the locator alone and is closed directly. A resource file's
    // stream may be the slot's own open file, which CloseResourceEntryFile leaves open.
    if (f.kind == kResourceBackEndFolder) {
        FileClose(f.located);
    } else {
        // Slot 3 and entry 7 give the handle 0x00030007.
        CloseResourceEntryFile(static_cast<ResourceHandle>(f.slot) << 16 | f.locatedIndex, f.located);
    }
    f.located = 0;
    f.locatedIndex = 0;
}

// The located stream goes first, while the slot it belongs to is still open. The converters go
// before the row is cleared, because the ref that finds them is wiped with it.
void CloseRecord(OpenFile& f) {
    CloseLocated(f);
    ForgetConverters(f.ref);
    if (f.kind == kResourceBackEndFile) {
        CloseResourceFile(f.slot);
    } else {
        CloseResourceFolder(f.folder);
    }
    // Kind 0 marks the row free for the next open.
    f = OpenFile{};
}

int ReleaseHook(MemHandle* handle) {
    return ReleaseResource(handle);
}

std::uint16_t Get16Big(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
std::uint32_t Get32Big(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Get16Big(p)) << 16 | static_cast<std::uint32_t>(Get16Big(p + 2));
}

// The tag lies at offset 0 and the mask count at offset 6; the records follow.
constexpr std::uint32_t kMaskHeaderSize = 8;
// Width and height as 16-bit values, then the 32-bit offset of the mask's data from the start of
// the resource.
constexpr std::uint32_t kMaskRecordSize = 8;

// The count's records and every mask's offset must lie within the resource.
bool MaskListFits(const std::uint8_t* p, std::uint32_t size, bool bigEndian) {
    if (size < kMaskHeaderSize) {
        return false;
    }
    const std::uint32_t count = bigEndian ? Get16Big(p + 6) : ResourceGetU16(p + 6);
    // Dividing the space avoids an overflow that multiplying the count could bring. A size of 40
    // leaves (40 - 8) / 8 = 4 records, so a count of 5 is refused; the size test above keeps the
    // subtraction from wrapping.
    if (count > (size - kMaskHeaderSize) / kMaskRecordSize) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* r = p + kMaskHeaderSize + i * kMaskRecordSize;
        // An offset equal to the size passes, so a mask may start at the very end.
        if ((bigEndian ? Get32Big(r + 4) : ResourceGetU32(r + 4)) > size) {
            return false;
        }
    }
    return true;
}

// The records that lie within a locked list. The list was checked when it was first asked for, but its
// data may have been read again from a file that changed since, so every access checks again.
int MaskRecordCount(const std::uint8_t* p, std::uint32_t size) {
    if (p == nullptr || size < kMaskHeaderSize) {
        return 0;
    }
    // A stored count of 5 in a list of 32 bytes gives (32 - 8) / 8 = 3, so records 3 and 4 are
    // treated as absent.
    return static_cast<int>(std::min<std::uint32_t>(ResourceGetU16(p + 6), (size - kMaskHeaderSize) / kMaskRecordSize));
}

// The record of mask i of a locked list, or null.
const std::uint8_t* MaskRecord(const std::uint8_t* p, std::uint32_t size, int index) {
    if (index < 0 || index >= MaskRecordCount(p, size)) {
        return nullptr;
    }
    return p + kMaskHeaderSize + static_cast<std::uint32_t>(index) * kMaskRecordSize;
}

// Locks the list, passes its base and the record to the reader and unlocks after the reader has
// its result. The record is null for a bad index or a failed lock, so the reader must test it
// before use.
template <class Read> auto WithMaskRecord(MemHandle list, int index, Read read) -> decltype(read(nullptr, nullptr)) {
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(list));
    const auto result = read(p, MaskRecord(p, MemHandleSize(list), index));
    if (p != nullptr) {
        MemHandleUnlock(list);
    }
    return result;
}

} // namespace

void ResourceManagerInit() {
    // Files of an earlier run are closed before the state is overwritten, or their folders and
    // slots could no longer be reached.
    ResourceManagerShutdown();
    g = State{};
    // Lets the memory handles release and reload resource data without knowing about files.
    MemHandleSetResourceHooks(ReleaseHook, ReloadResource);
}

// Closes the files and empties the chain; the search list and the switches stay until
// ResourceManagerInit replaces the state.
void ResourceManagerShutdown() {
    for (OpenFile& f : g.table) {
        if (f.kind != 0) {
            CloseRecord(f);
        }
    }
    g.chainCount = 0;
}

ResourceFileRef OpenResourceFileRef(const char* path, std::uint16_t flags) {
    if (path == nullptr) {
        return 0;
    }
    // The row is chosen first but filled at the end, so a failed open leaves table and chain as
    // they were.
    auto free = std::find_if(g.table.begin(), g.table.end(), [](const OpenFile& f) { return f.kind == 0; });
    if (free == g.table.end() || g.chainCount >= kResourceManagerFiles) {
        return 0;
    }
    const std::string p = path;
    const std::size_t dot = p.rfind('.');
    const std::size_t sep = p.find_last_of("\\/:");
    // A dot before the last separator belongs to a directory: "data.kvf\maps" has no extension and
    // is opened as a folder.
    std::string ext = (dot == std::string::npos || (sep != std::string::npos && sep > dot)) ? "" : p.substr(dot + 1);
    for (char& c : ext) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    OpenFile f;
    if (ext == "KVF" || ext == "KVX") {
        // The flags are compared as a whole value, not as a bit. Anything other than exactly
        // kResourceOpenClosed keeps the file open between loads.
        const std::uint16_t fileFlags = flags == kResourceOpenClosed ? flags : flags | kResourceKeepOpen;
        f.slot = OpenResourceFile(path, fileFlags, nullptr);
        if (f.slot == 0) {
            return 0;
        }
        f.kind = kResourceBackEndFile;
    } else {
        // Every other name is taken to be a directory, and opening fails when it cannot be listed.
        f.folder = OpenResourceFolder(path);
        if (f.folder == nullptr) {
            return 0;
        }
        f.kind = kResourceBackEndFolder;
    }
    const int slot = static_cast<int>(free - g.table.begin());
    // Serial 5 and row 2 give 0x00050002.
    f.ref = (g.serial & 0xFFFF) << 16 | static_cast<std::uint32_t>(slot);
    g.serial += 2;
    f.path = p;
    *free = f;
    // The new file goes on top of the chain and is searched first from now on.
    g.chain[static_cast<std::size_t>(g.chainCount++)] = f.ref;
    return f.ref;
}

int CloseResourceFileRef(ResourceFileRef ref) {
    OpenFile* f = RecordOf(ref);
    if (f == nullptr) {
        return 0;
    }
    // A located stream may be the preloader's: it reads the rest while the file is still open, or it would
    // go on reading from a closed file into data that is freed with the file.
    if (f->located != 0 && g.finish != nullptr) {
        g.finish();
    }
    auto end = g.chain.begin() + g.chainCount;
    // Closes the gap and keeps the order of the remaining refs, so search priority among them does
    // not change.
    if (std::remove(g.chain.begin(), end, ref) != end) {
        --g.chainCount;
    }
    CloseRecord(*f);
    return 1;
}

// Two passes, so a plain file in a later directory is preferred to a folder of that name in an
// earlier one. The first match decides: if it cannot be opened, the remaining directories are not
// tried.
ResourceFileRef OpenResourceFileOnPath(const char* name, std::uint16_t flags) {
    if (name == nullptr) {
        return 0;
    }
    for (const std::string& dir : g.searchList) {
        // Joined without a separator, so entries of the search list must end in their own.
        const std::string candidate = dir + name;
        if (FileExists(candidate.c_str())) {
            LogFile(name, true);
            return OpenResourceFileRef(candidate.c_str(), flags);
        }
    }
    for (const std::string& dir : g.searchList) {
        const std::string candidate = dir + name;
        // Being able to start a walk is the test for a directory.
        if (DirWalk walk; DirWalkStart(walk, candidate.c_str()) == 0) {
            LogFile(name, true);
            return OpenResourceFileRef(candidate.c_str(), flags);
        }
    }
    LogFile(name, false);
    return 0;
}

// Replaces the whole list with copies. Null entries are skipped, which moves later ones down, and
// a null array leaves the list empty.
void SetResourceSearchList(int count, const char* const* dirs) {
    g.searchList.clear();
    for (int i = 0; i < count && dirs != nullptr; ++i) {
        if (dirs[i] != nullptr) {
            g.searchList.emplace_back(dirs[i]);
        }
    }
}

int ResourceSearchListCount() {
    return static_cast<int>(g.searchList.size());
}

// The text stays valid until the list is set again.
const char* ResourceSearchListDir(int index) {
    return (index >= 0 && index < ResourceSearchListCount()) ? g.searchList[static_cast<std::size_t>(index)].c_str()
                                                             : nullptr;
}

// Hands out the entry from the most recent file that has it. On success a handle is registered for
// the entry's block, and the caller ends its use with ReleaseResource.
MemHandle GetResource(ResourceType type, std::uint16_t id) {
    Found found;
    const bool there = FindInChain(type, id, found);
    LogRequest(type, id, there);
    if (!there) {
        return 0;
    }
    // The bytes may still be on their way from the preloader, so the rest is read before the block
    // is handed out.
    if ((found.Flags() & found.NotReadBit()) != 0 && g.finish != nullptr) {
        g.finish();
    }
    const std::uint32_t size = found.Size();
    MemBlock block = found.Block();
    // Deferring applies to entries without a block; a discarded one is read at once even with the
    // switch on.
    if (g.deferred != 0 && block == 0) {
        block = MemBlockAlloc(std::max<std::uint32_t>(size, 1), kMemZeroFill);
        if (block == 0) {
            return 0;
        }
        if (found.IsFolder()) {
            FolderEntrySetDataBlock(*found.file->folder, found.index, block);
        } else {
            ResourceEntrySetDataBlock(found.handle, block);
        }
        // Tells later requests that the block holds zeros and not the resource, until
        // ClearResourceNotRead takes the mark away.
        found.SetFlags(found.NotReadBit(), 1);
    } else {
        // Noted before the load, which changes the very state being tested.
        const bool read = block == 0 || MemBlockIsDiscarded(block);
        // A folder entry is read only when it is not in memory: reading it again would undo a tagged
        // request's conversion in place.
        const bool loaded = found.IsFolder() ? !read || FolderLoad(*found.file->folder, found.index) == 0
                                             : LoadResourceData(found.handle) != 0;
        if (!loaded) {
            // The newer file is broken; handing out the older resource instead would hide that.
            ReportUnreadable(found, type, id);
            return 0;
        }
        // Asked for again, because the load may have just allocated it.
        block = found.Block();
        // Only freshly read bytes are in the file's byte order; data that was in memory already
        // has its conversion.
        if (read && !ConvertAgain(found)) {
            return 0;
        }
    }
    bool raised = false;
    // An entry that is handed out must count at least one user. The flag remembers whether this
    // call added it, so that a failed registration takes back no more than that.
    if (!found.IsFolder() && ResourceEntryLockCount(found.handle) == 0) {
        ResourceEntrySetLockCount(found.handle, 1);
        raised = true;
    }
    // The kMemResource flag is what ReleaseResource later checks before it accepts the handle.
    const MemHandle handle = MemHandleRegister(block, size, kMemResource);
    if (handle == 0) {
        if (raised) {
            ResourceEntrySetLockCount(found.handle, 0);
            UnloadResourceData(found.handle);
        }
        return 0;
    }
    char name[5];
    TypeText(type, name);
    MemHandleSetName(handle, name, id);
    return handle;
}

// Conversion happens in place, so the first request does the work and later ones find the tag in
// machine order.
MemHandle GetTaggedResource(ResourceType type, std::uint16_t id, ResourceByteOrderFn convert) {
    MemHandle handle = GetResource(type, id);
    if (handle == 0) {
        return 0;
    }
    auto* p = static_cast<std::uint8_t*>(MemHandleLock(handle));
    const bool good = ConvertTagged(p, MemHandleSize(handle), convert);
    if (p != nullptr) {
        MemHandleUnlock(handle);
    }
    if (!good) {
        // The request succeeded even though the data was refused, so the handle must be given back
        // here.
        ReleaseResource(&handle);
        return 0;
    }
    Found found;
    // Recorded after success, and looked up by block so that it is tied to the entry that supplied
    // the data. It is kept even when no swap was needed, for a later read of the same entry.
    if (convert != nullptr && FindByBlock(MemHandleBlock(handle), found)) {
        g.converters[found.ConverterKey()] = convert;
    }
    return handle;
}

// Answers 1 when the data has left memory and 0 when it stays or the handle is not a resource's.
// The handle is unregistered before the entry is looked up, and the block is the one link between
// them.
int ReleaseResource(MemHandle* handle) {
    if (handle == nullptr || *handle == 0 || (MemHandleFlags(*handle) & kMemResource) == 0 ||
        MemHandleBlock(*handle) == 0) {
        return 0;
    }
    MemBlock released = 0;
    // Without a block given back there is nothing to unload, and the entry is left as it is.
    if (MemHandleUnregister(handle, &released) == 0 || released == 0) {
        return 0;
    }
    Found found;
    if (!FindByBlock(released, found)) {
        // Its file was closed while the handle lived; the data was left to the handle.
        MemBlockFree(&released);
        return 1;
    }
    int unloaded = 0;
    if (found.IsFolder()) {
        // Folder entries have no lock count. FolderUnload asks whether a handle still names the
        // block, which is why unregistering had to come first.
        unloaded = FolderUnload(*found.file->folder, found.index);
    } else if (ResourceEntryDecrementLock(found.handle) <= 0) {
        // The decrement answers 0 for the last user and -1 when the count was already 0; both lead
        // here.
        UnloadResourceData(found.handle);
        // A kept entry holds on to its data, so the block is asked for instead of assuming that it
        // went.
        unloaded = ResourceEntryDataBlock(found.handle) == 0 ? 1 : 0;
    }
    if (unloaded != 0) {
        // The converter is dropped once the data is gone; data that stays may be discarded and
        // read again, and then needs it.
        g.converters.erase(found.ConverterKey());
    }
    return unloaded;
}

int ReleaseResourceById(ResourceType type, std::uint16_t id) {
    Found found;
    if (!FindInChain(type, id, found)) {
        return 0;
    }
    // The entry is the one the search finds first, so a handle to a hidden entry in an older file
    // is not affected.
    MemHandle handle = MemHandleFindByBlock(found.Block());
    return handle != 0 ? ReleaseResource(&handle) : 0;
}

// Loads nothing. An empty resource and a missing one both give 0.
std::uint32_t GetResourceSize(ResourceType type, std::uint16_t id) {
    Found found;
    return FindInChain(type, id, found) ? found.Size() : 0;
}

int IsResourceInMemory(ResourceType type, std::uint16_t id) {
    Found found;
    if (!FindInChain(type, id, found)) {
        return 0;
    }
    const MemBlock block = found.Block();
    // A discarded block does not count, while one allocated by deferred loading counts before its
    // bytes have been read.
    return block != 0 && !MemBlockIsDiscarded(block) ? 1 : 0;
}

int IsResourceInUse(ResourceType type, std::uint16_t id) {
    Found found;
    if (!FindInChain(type, id, found)) {
        return 0;
    }
    if (found.IsFolder()) {
        // With no lock count in folders, a registered handle stands for use.
        return found.Block() != 0 && MemHandleFindByBlock(found.Block()) != 0 ? 1 : 0;
    }
    return ResourceEntryLockCount(found.handle) != 0 ? 1 : 0;
}

int ReloadResource(MemHandle handle) {
    const MemBlock block = MemHandleBlock(handle);
    Found found;
    if (!FindByBlock(block, found)) {
        return 0;
    }
    const bool loaded =
        found.IsFolder() ? FolderLoad(*found.file->folder, found.index) == 0 : LoadResourceData(found.handle) != 0;
    // The handle names its block, so a load that ended in a different one is a failure. Conversion
    // comes last because it needs the freshly read bytes.
    return loaded && found.Block() == block && ConvertAgain(found) ? 1 : 0;
}

namespace {

// Answers the state before the change: turning a clear bit on gives 0, and doing it again gives 1.
int SetBit(const Found& found, bool keep, int on) {
    const std::uint16_t bit = keep ? found.KeepBit() : found.MarkBit();
    return (found.SetFlags(bit, on) & bit) != 0 ? 1 : 0;
}

int GetBit(const Found& found, bool keep) {
    const std::uint16_t bit = keep ? found.KeepBit() : found.MarkBit();
    return (found.Flags() & bit) != 0 ? 1 : 0;
}

bool FindByHandle(MemHandle handle, Found& found) {
    return FindByBlock(MemHandleBlock(handle), found);
}

} // namespace

int SetResourceKeep(MemHandle handle, int on) {
    Found found;
    return FindByHandle(handle, found) ? SetBit(found, true, on) : 0;
}

int GetResourceKeep(MemHandle handle) {
    Found found;
    return FindByHandle(handle, found) ? GetBit(found, true) : 0;
}

// Works on the entry the search finds first and needs no loaded data; the handle form needs a
// block but reaches its own entry even when that is hidden.
int SetResourceKeepById(ResourceType type, std::uint16_t id, int on) {
    Found found;
    return FindInChain(type, id, found) ? SetBit(found, true, on) : 0;
}

int GetResourceKeepById(ResourceType type, std::uint16_t id) {
    Found found;
    return FindInChain(type, id, found) ? GetBit(found, true) : 0;
}

// In a folder the mark is among the bits that an unload clears, so it does not outlive the data as
// the keep bit does.
int SetResourceMark(MemHandle handle, int on) {
    Found found;
    return FindByHandle(handle, found) ? SetBit(found, false, on) : 0;
}

int GetResourceMark(MemHandle handle) {
    Found found;
    return FindByHandle(handle, found) ? GetBit(found, false) : 0;
}

int SetResourceMarkById(ResourceType type, std::uint16_t id, int on) {
    Found found;
    return FindInChain(type, id, found) ? SetBit(found, false, on) : 0;
}

int GetResourceMarkById(ResourceType type, std::uint16_t id) {
    Found found;
    return FindInChain(type, id, found) ? GetBit(found, false) : 0;
}

ResourceLocator LocateResource(ResourceType type, std::uint16_t id, FileId& fileId, std::uint32_t& position,
                               std::uint32_t& size) {
    Found found;
    const bool there = FindInChain(type, id, found);
    LogRequest(type, id, there);
    // A file has one located stream at a time, so a second request fails until the first locator
    // is released. The output values are written on success alone.
    if (!there || found.file->located != 0) {
        return 0;
    }
    const FileId file = found.IsFolder() ? FolderOpenEntryFile(*found.file->folder, found.index)
                                         : OpenResourceEntryFile(found.handle, kFileRead);
    if (file == 0) {
        return 0;
    }
    // Kept in the row, so that closing the file also closes a stream whose locator was never
    // released.
    found.file->located = file;
    found.file->locatedIndex = found.EntryIndex();
    fileId = file;
    position =
        found.IsFolder() ? FolderEntryPosition(*found.file->folder, found.index) : ResourceEntryPosition(found.handle);
    size = found.Size();
    // The row is stored plus one, so row 0 with entry 7 gives 0x00010007 and no valid locator is
    // 0.
    return static_cast<ResourceLocator>(TableSlot(*found.file) + 1) << 16 | found.EntryIndex();
}

void ReleaseResourceLocator(ResourceLocator locator) {
    // Locator 0 wraps to a huge row here and is turned away by the test below.
    const std::uint32_t slot = (locator >> 16) - 1;
    if ((locator >> 16) == 0 || slot >= kResourceManagerFiles || g.table[slot].kind == 0) {
        return;
    }
    CloseLocated(g.table[slot]);
}

ResourceFileRef ResourceChainTop() {
    return g.chainCount > 0 ? g.chain[static_cast<std::size_t>(g.chainCount - 1)] : 0;
}

ResourceFileRef MoveResourceFileToTop(ResourceFileRef ref) {
    const ResourceFileRef top = ResourceChainTop();
    auto end = g.chain.begin() + g.chainCount;
    auto at = std::find(g.chain.begin(), end, ref);
    if (at != end) {
        // Moves the ref to the end and shifts those above it down: A B C with A moved becomes B C
        // A, and the answer is C. An unknown ref changes nothing.
        std::rotate(at, at + 1, end);
    }
    return top;
}

int ResourceFileResourceCount(ResourceFileRef ref) {
    const OpenFile* f = RecordOf(ref);
    if (f == nullptr) {
        return 0;
    }
    return f->kind == kResourceBackEndFolder ? FolderEntryCount(*f->folder) : ResourceFileEntryCount(f->slot);
}

// For a folder, n follows the sorted file names; for a resource file it follows type and id.
int ResourceFileResourceAt(ResourceFileRef ref, int n, ResourceInfo& info) {
    const OpenFile* f = RecordOf(ref);
    if (f == nullptr || n < 0 || n >= ResourceFileResourceCount(ref)) {
        return 0;
    }
    if (f->kind == kResourceBackEndFolder) {
        const ResourceFolder& folder = *f->folder;
        // Narrowing loses nothing, because the name parser refuses ids above 65535.
        info = {FolderEntryType(folder, n), static_cast<std::uint16_t>(FolderEntryId(folder, n)),
                FolderEntryFileSize(folder, n), FolderEntryFlags(folder, n), FolderEntryPosition(folder, n)};
    } else {
        const ResourceHandle h = ResourceFileEntryAt(f->slot, n);
        info = {ResourceEntryType(h), ResourceEntryId(h), ResourceEntrySize(h), ResourceEntryFlags(h),
                ResourceEntryPosition(h)};
    }
    return 1;
}

int SetResourceDeferredLoading(int on) {
    const int old = g.deferred;
    // Stored as 0 or 1, so the answer of the next call is one of the two.
    g.deferred = on != 0 ? 1 : 0;
    return old;
}

int SetResourcePreloadThrottle(int value) {
    const int old = g.throttle;
    // Kept as given for whoever asks ResourcePreloadThrottle; nothing here acts on it.
    g.throttle = value;
    return old;
}

int ResourcePreloadThrottle() {
    return g.throttle;
}

void SetResourcePreloadFinish(ResourcePreloadFinishFn finish) {
    g.finish = finish;
}

// Answers 1 just for the call that finds the bit set, so a repeated call for the same data gives
// 0.
int ClearResourceNotRead(MemHandle handle) {
    Found found;
    if (!FindByHandle(handle, found) || (found.Flags() & found.NotReadBit()) == 0) {
        return 0;
    }
    found.SetFlags(found.NotReadBit(), 0);
    return 1;
}

int MaskListConvert(void* data, std::uint32_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    // Everything is checked in the file's byte order before a byte is changed, so refused data is
    // left as it was.
    if (p == nullptr || !MaskListFits(p, size, true)) {
        return 0;
    }
    // Turns the tag round too, since ConvertTagged expects it in machine order afterwards.
    std::reverse(p, p + 4);
    // Read before it is overwritten, because the loop still needs the count.
    const std::uint16_t count = Get16Big(p + 6);
    ResourcePutU16(p + 6, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* r = p + kMaskHeaderSize + i * kMaskRecordSize;
        // Width bytes 00 10 become 10 00, which reads as 16 in machine order.
        ResourcePutU16(r, Get16Big(r));
        ResourcePutU16(r + 2, Get16Big(r + 2));
        ResourcePutU32(r + 4, Get32Big(r + 4));
    }
    return 1;
}

MemHandle GetMaskList(std::uint16_t id) {
    MemHandle list = GetTaggedResource(ResourceTypeTag("MSK"), id, MaskListConvert);
    if (list == 0) {
        return 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(list));
    // Data that was already in machine order never went through the converter, so its count and
    // offsets are checked here.
    const bool fits = p != nullptr && MaskListFits(p, MemHandleSize(list), false);
    if (p != nullptr) {
        MemHandleUnlock(list);
    }
    if (!fits) {
        ReleaseResource(&list);
        return 0;
    }
    return list;
}

int ReleaseMaskList(MemHandle* list) {
    return ReleaseResource(list);
}

// Counts the records that lie within the data, which may be fewer than the stored count.
int MaskListCount(MemHandle list) {
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(list));
    if (p == nullptr) {
        return 0;
    }
    const int count = MaskRecordCount(p, MemHandleSize(list));
    MemHandleUnlock(list);
    return count;
}

int MaskListWidth(MemHandle list, int index) {
    return WithMaskRecord(list, index,
                          [](const std::uint8_t*, const std::uint8_t* r) { return r ? ResourceGetU16(r) : 0; });
}

int MaskListHeight(MemHandle list, int index) {
    return WithMaskRecord(list, index,
                          [](const std::uint8_t*, const std::uint8_t* r) { return r ? ResourceGetU16(r + 2) : 0; });
}

const std::uint8_t* MaskListData(MemHandle list, int index) {
    // The address stays good after the unlock: a resource's block keeps its registration lock.
    return WithMaskRecord(list, index, [list](const std::uint8_t* p, const std::uint8_t* r) -> const std::uint8_t* {
        // Offsets run from the start of the resource. With two records, 8 + 2 * 8 = 24 is where
        // data placed straight after them begins. An offset past the end gives null.
        return r != nullptr && ResourceGetU32(r + 4) <= MemHandleSize(list) ? p + ResourceGetU32(r + 4) : nullptr;
    });
}
