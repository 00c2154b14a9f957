/*
 * Turns resource files into in-memory directories and loads single resources from them on demand.
 * OpenResourceFile gets the directory from a packed file, from a directory cache or by scanning
 * the sequential file, and puts it into a slot of the global state only once all checks have
 * passed. Callers then work with handles made of slot number and entry index, which Lookup checks
 * before an entry is touched. Data is read by LoadResourceData, and blocks with a lock count are
 * not freed here. Failures leave a code in the shared last error.
 */
#include "engine/core/resource_file.h"

#include "engine/core/error_handler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kNeverUsed = 0xFFFFFFFF;
constexpr std::uint16_t kDirGrowth = 16;
// Capacity stays a whole number of growth steps that a u16 can count.
constexpr std::uint32_t kMaxCapacity = 0xFFF0;
constexpr std::uint16_t kOpenMode = kFileRead | kFileNoReadShare | kFileNoWriteShare;
// Counts the closing NUL, so the longest path taken has 259 characters.
constexpr std::uint32_t kPathMax = 260;
// Our caches record the size of the sequential file they describe here; a cache from elsewhere has 0 and
// is simply rebuilt.
constexpr std::uint32_t kCacheSourceSizeOffset = 4;
// These offsets are the stored layout shared by ParseDirectory, ReadDirectory and StoredDirectory.
// Changing one makes directories already on disk unreadable.
constexpr std::uint32_t kHeaderWordOffset = 134;
constexpr std::uint32_t kCapacityOffset = 138;
constexpr std::uint32_t kUsedOffset = 140;
constexpr std::uint32_t kFirstFreeOffset = 142;
constexpr std::uint32_t kDirStartSize = kResourceDirHeaderSize + kResourceDirEntrySize; // header and entry 0

// An entry is on either the used or the free chain, so one next field serves both, and 0 ends a
// chain. Once the file is open, position counts from the start of the data file.
struct DirEntry {
    std::uint16_t next = 0;
    MemBlock data = 0;
    std::uint16_t lockCount = 0;
    std::uint32_t position = kNeverUsed;
    ResourceType type = 0;
    std::uint16_t id = 0;
    std::uint16_t flags = 0;
    std::uint32_t size = 0;
    // Not stored on disk: ValidateDirectory or LinkEntry sets it, and Lookup relies on it to
    // refuse free entries.
    bool used = false;
};

// The entries vector has capacity + 1 elements, because index 0 is the chain head and real entries
// start at 1. firstFree is 0 when no entry is free.
struct Slot {
    bool inUse = false;
    std::uint16_t openFlags = 0;
    std::uint32_t headerWord = 0;
    std::uint16_t capacity = 0;
    std::uint16_t usedCount = 0;
    std::uint16_t firstFree = 0;
    std::vector<DirEntry> entries{1}; // entry 0 heads the chain of used entries
    // The used entries sorted by key, equal keys in chain order, so a search is a binary search that
    // answers what a walk along the chain would.
    std::vector<std::uint16_t> order;
    std::string path;
    std::string dataPath; // the file that holds the data: the packed or the sequential file
    FileId file = 0;      // kept open between loads
};

struct State {
    // One element more than there are slots, since slot numbers start at 1 and 0 tells callers
    // that opening failed.
    std::array<Slot, kResourceFileSlots + 1> slots;
    std::uint16_t lastError = 0;
    int writeCache = 1;
};
State g;

// Hands the code back so that a caller can record and return it in one statement.
std::uint16_t Fail(std::uint16_t code) {
    g.lastError = code;
    return code;
}

// Damaged files are refused quietly for the caller (the last error says why) but still reported, so the
// fault can be seen in a log.
std::uint16_t Refuse(const std::string& path, std::uint16_t code, const char* what) {
    Fail(code);
    const std::string text = "Resource file " + path + ": " + what;
    ReportErrorCode(kErrorResource, kErrorWarning, code, text.c_str());
    return code;
}

// The 7 extra entry sizes make room for the header and entry 0. Capacity 0 must not give less than
// kDirStartSize, which ReadDirectory subtracts from the result.
std::uint32_t DirSize(std::uint32_t capacity) {
    return (capacity + 7) * kResourceDirEntrySize;
}

// Type decides first, then id. Sorting, linking and searching all use this one rule, and a binary
// search would miss entries if they differed.
bool KeyLess(const DirEntry& a, ResourceType type, std::uint16_t id) {
    return a.type != type ? a.type < type : a.id < id;
}

// The three names of a resource file: the third letter of a "KV?" extension becomes F, D or X in the case
// it was written in. A name without such an extension is only a sequential file.
struct FamilyNames {
    std::string sequential;
    std::string cache;
    std::string packed;
    bool recognised = false;
};

FamilyNames NamesFor(const std::string& path) {
    FamilyNames names;
    names.sequential = path;
    const std::size_t dot = path.rfind('.');
    const std::size_t sep = path.find_last_of("\\/:");
    // The last dot must lie in the file name, not in a folder name, and have exactly three
    // characters after it.
    if (dot == std::string::npos || (sep != std::string::npos && sep > dot) || path.size() - dot != 4) {
        return names;
    }
    // Clearing bit 0x20 turns a small letter into its capital, as 'k' 0x6B into 'K' 0x4B.
    const char a = static_cast<char>(path[dot + 1] & ~0x20);
    const char b = static_cast<char>(path[dot + 2] & ~0x20);
    const char third = path[dot + 3];
    const char c = static_cast<char>(third & ~0x20);
    if (a != 'K' || b != 'V' || (c != 'F' && c != 'D' && c != 'X')) {
        return names;
    }
    const bool lower = third >= 'a' && third <= 'z';
    auto with = [&](char letter) {
        std::string s = path;
        // Only the third letter changes, so "Snd.KVx" gives "Snd.KVf", "Snd.KVd" and "Snd.KVx".
        s[dot + 3] = lower ? static_cast<char>(letter | 0x20) : letter;
        return s;
    };
    names.sequential = with('F');
    names.cache = with('D');
    names.packed = with('X');
    names.recognised = true;
    return names;
}

bool ReadAt(FileId file, std::uint32_t position, void* buffer, std::uint32_t n) {
    if (FileSeek(file, static_cast<std::int32_t>(position), kFileSeekStart) != static_cast<std::int32_t>(position)) {
        return false;
    }
    return FileRead(file, buffer, n) == n;
}

// A stored directory block into a slot, field by field.
void ParseDirectory(const std::vector<std::uint8_t>& bytes, Slot& s) {
    s.headerWord = ResourceGetU32(&bytes[kHeaderWordOffset]);
    s.capacity = ResourceGetU16(&bytes[kCapacityOffset]);
    s.usedCount = ResourceGetU16(&bytes[kUsedOffset]);
    s.firstFree = ResourceGetU16(&bytes[kFirstFreeOffset]);
    s.entries.assign(static_cast<std::size_t>(s.capacity) + 1, DirEntry{});
    // The counter is wider than the capacity on purpose: with a stored capacity of 65535, a 16-bit
    // counter would wrap to 0 and the loop would not end.
    for (std::size_t i = 0; i <= s.capacity; ++i) {
        const std::uint8_t* p = &bytes[kResourceDirHeaderSize + i * kResourceDirEntrySize];
        DirEntry& e = s.entries[i];
        // Bytes 2 to 7 of the stored entry are skipped, so the data block and lock count keep
        // their default of 0.
        e.next = ResourceGetU16(p);
        e.position = ResourceGetU32(p + 8);
        e.type = ResourceGetU32(p + 12);
        e.id = ResourceGetU16(p + 16);
        e.flags = ResourceGetU16(p + 18);
        e.size = ResourceGetU32(p + 20);
    }
}

// Every link inside the directory, no entry reached twice along either chain, and every used entry's data
// inside the file: [base + position, base + position + size) within [minimum, limit).
bool ValidateDirectory(Slot& s, std::uint64_t base, std::uint64_t minimum, std::uint64_t limit) {
    std::vector<bool> seen(static_cast<std::size_t>(s.capacity) + 1, false);
    std::uint32_t used = 0;
    for (std::uint16_t i = s.entries[0].next; i != 0; i = s.entries[i].next) {
        // The range test has to come before the entry is used, here and in the loop's step. The
        // seen test ends a chain that runs in a circle.
        if (i > s.capacity || seen[i]) {
            return false;
        }
        seen[i] = true;
        ++used;
        const DirEntry& e = s.entries[i];
        // Added in 64 bits, because in 32 bits a position of 0xFFFFFFF0 and a size of 0x20 would
        // wrap to 0x10 and pass the limit.
        const std::uint64_t start = base + e.position;
        if (start < minimum || start + e.size > limit) {
            return false;
        }
    }
    if (s.firstFree > s.capacity) {
        return false;
    }
    // Shares the seen marks with the used chain, so an entry that is on both chains is refused.
    for (std::uint16_t i = s.firstFree; i != 0; i = s.entries[i].next) {
        if (i > s.capacity || seen[i]) {
            return false;
        }
        seen[i] = true;
    }
    for (std::size_t i = 1; i <= s.capacity; ++i) {
        s.entries[i].used = false;
    }
    for (std::uint16_t i = s.entries[0].next; i != 0; i = s.entries[i].next) {
        s.entries[i].used = true;
    }
    // The number counted along the chain replaces the stored one.
    s.usedCount = static_cast<std::uint16_t>(used);
    return true;
}

// Reads a whole stored directory whose size follows from its capacity; `available` bytes may be read.
bool ReadDirectory(FileId file, std::uint32_t available, Slot& s) {
    std::vector<std::uint8_t> bytes(kDirStartSize);
    if (available < kDirStartSize || !ReadAt(file, 0, bytes.data(), kDirStartSize)) {
        return false;
    }
    // The first part holds the capacity, from which the size of the whole block follows.
    const std::uint32_t size = DirSize(ResourceGetU16(&bytes[kCapacityOffset]));
    if (size > available) {
        return false;
    }
    bytes.resize(size);
    // Needs no seek, as ReadAt left the file just behind the first part.
    if (FileRead(file, bytes.data() + kDirStartSize, size - kDirStartSize) != size - kDirStartSize) {
        return false;
    }
    // The slot is filled only after all reads have succeeded. The links are still unchecked, so
    // the caller must run ValidateDirectory before following them.
    ParseDirectory(bytes, s);
    return true;
}

void BuildOrder(Slot& s) {
    s.order.clear();
    for (std::uint16_t i = s.entries[0].next; i != 0; i = s.entries[i].next) {
        s.order.push_back(i);
    }
    // The sort is stable so that entries with equal keys keep their chain order and a search finds
    // the one that comes first in the chain. Types must already be normalised, since
    // FindResourceEntry searches for the normalised type.
    std::stable_sort(s.order.begin(), s.order.end(), [&](std::uint16_t a, std::uint16_t b) {
        return KeyLess(s.entries[a], s.entries[b].type, s.entries[b].id);
    });
}

// Adds 16 entries and puts them in front of the free chain. From capacity 0 it links 1 to 2 and so
// on up to 16, which points to the old first free entry. The resize can move the entries, so
// references taken before the call are no longer valid.
bool GrowDirectory(Slot& s) {
    // Added in 32 bits: at capacity 65520 the sum is 65536, which a u16 could not hold, so growth
    // stops there.
    if (static_cast<std::uint32_t>(s.capacity) + kDirGrowth > kMaxCapacity) {
        return false;
    }
    const std::uint16_t first = static_cast<std::uint16_t>(s.capacity + 1);
    const std::uint16_t last = static_cast<std::uint16_t>(s.capacity + kDirGrowth);
    s.entries.resize(static_cast<std::size_t>(last) + 1);
    for (std::uint16_t i = first; i <= last; ++i) {
        s.entries[i] = DirEntry{};
        s.entries[i].next = i < last ? static_cast<std::uint16_t>(i + 1) : s.firstFree;
    }
    s.firstFree = first;
    s.capacity = last;
    return true;
}

// Links a used entry into the chain in key order, before any entry with an equal key.
void LinkEntry(Slot& s, std::uint16_t index) {
    const DirEntry& e = s.entries[index];
    // Finds the first key that is not smaller, which puts the new entry in front of its equals.
    // When a file holds the same type and id twice, the later record is therefore found first.
    const auto at = std::lower_bound(s.order.begin(), s.order.end(), index, [&](std::uint16_t a, std::uint16_t) {
        return KeyLess(s.entries[a], e.type, e.id);
    });
    // The neighbour in order is also the neighbour in the chain, or entry 0 when the new key comes
    // first. It is read before the insert, which makes the iterator invalid.
    const std::uint16_t previous = at == s.order.begin() ? 0 : *(at - 1);
    s.entries[index].next = s.entries[previous].next;
    s.entries[previous].next = index;
    s.order.insert(at, index);
    s.entries[index].used = true;
    ++s.usedCount;
}

// Walks from record to record, each a header followed by its data, and accepts only a file whose
// last record ends exactly at the file size. The caller must have checked that the file is at
// least as long as its file header; otherwise the first subtraction would wrap.
std::uint16_t ScanSequentialFile(FileId file, std::uint32_t fileSize, Slot& s) {
    std::uint32_t position = kResourceFileHeaderSize;
    while (position != fileSize) {
        if (fileSize - position < kResourceRecordHeaderSize) {
            return Fail(kResourceErrRecord);
        }
        std::uint8_t header[kResourceRecordHeaderSize];
        if (!ReadAt(file, position, header, sizeof header)) {
            return Fail(kResourceErrIo);
        }
        const std::uint32_t dataStart = position + kResourceRecordHeaderSize;
        const std::uint32_t size = ResourceGetU32(header + 24);
        // Compared by subtraction, because dataStart + size could wrap: 100 + 0xFFFFFFFF gives 99
        // in 32 bits.
        if (size > fileSize - dataStart) {
            return Fail(kResourceErrRecord);
        }
        if (s.firstFree == 0 && !GrowDirectory(s)) {
            return Fail(kResourceErrNoSlot);
        }
        const std::uint16_t index = s.firstFree;
        // Taken after GrowDirectory, which may move the entries.
        DirEntry& e = s.entries[index];
        // The entry leaves the free chain before it is reset, as the reset wipes its next link.
        s.firstFree = e.next;
        e = DirEntry{};
        e.position = dataStart;
        e.type = NormaliseResourceType(ResourceGetU32(header));
        e.id = ResourceGetU16(header + 4);
        e.flags = static_cast<std::uint16_t>(ResourceGetU16(header + 22) & ~kResourceMark);
        e.size = size;
        LinkEntry(s, index);
        position = dataStart + size;
    }
    return kResourceErrNone;
}

// Compares the six fields from first to last, which is right as long as they run from the largest
// unit to the smallest. Equal times do not count as older.
bool CacheIsOlder(const std::uint16_t* cache, const std::uint16_t* source) {
    return std::lexicographical_compare(cache, cache + 6, source, source + 6);
}

// A cache is used when it is not older than the sequential file, records that file's size and holds a sound
// directory; any other cache is deleted so that a scan can write a new one.
bool ReadCache(const FamilyNames& names, FileId sequential, std::uint32_t sequentialSize, Slot& s) {
    const FileId cache = FileOpen(names.cache.c_str(), kOpenMode);
    if (cache == 0) {
        return false;
    }
    std::uint16_t cacheTime[6] = {};
    std::uint16_t sourceTime[6] = {};
    bool good = FileGetTimes(cache, nullptr, cacheTime) == 1 && FileGetTimes(sequential, nullptr, sourceTime) == 1 &&
                !CacheIsOlder(cacheTime, sourceTime);
    std::uint8_t recorded[4] = {};
    const std::uint32_t cacheSize = FileSize(cache);
    good = good && ReadAt(cache, kCacheSourceSizeOffset, recorded, 4) && ResourceGetU32(recorded) == sequentialSize;
    // The size must match the capacity exactly, so a cache with bytes missing or left over is
    // refused. No data can start before the file header and one record header, hence the minimum.
    good = good && ReadDirectory(cache, cacheSize, s) && DirSize(s.capacity) == cacheSize &&
           ValidateDirectory(s, 0, kResourceFileHeaderSize + kResourceRecordHeaderSize, sequentialSize);
    FileClose(cache);
    if (!good) {
        ReportErrorCode(kErrorResource, kErrorInfo, 0, ("Rebuilding the directory cache " + names.cache).c_str());
        FileDelete(names.cache.c_str());
        // A failed check may leave the slot partly filled, and the scan that follows must start
        // from an empty directory.
        s = Slot{};
    }
    return good;
}

// Without a signature only the byte at 31 is tested. A signature of up to 16 characters is
// compared from offset 32, and a shorter one must be followed by 0, so "ABC" does not accept a
// file marked "ABCD".
bool HeaderPasses(const std::uint8_t* header, const char* signature) {
    if (signature == nullptr) {
        return header[31] == 0x1A;
    }
    const std::size_t n = std::strlen(signature);
    if (n > 16) {
        return false;
    }
    return std::memcmp(header + 32, signature, n) == 0 && (n == 16 || header[32 + n] == 0);
}

// The counterpart of ParseDirectory, using the same offsets. The buffer starts as zeros, so bytes
// that are not written go to disk as 0.
std::vector<std::uint8_t> StoredDirectory(const Slot& s, std::uint32_t sequentialSize) {
    std::vector<std::uint8_t> bytes(DirSize(s.capacity), 0);
    ResourcePutU16(&bytes[0], s.openFlags);
    ResourcePutU32(&bytes[kCacheSourceSizeOffset], sequentialSize);
    ResourcePutU32(&bytes[kHeaderWordOffset], s.headerWord);
    ResourcePutU16(&bytes[kCapacityOffset], s.capacity);
    ResourcePutU16(&bytes[kUsedOffset], s.usedCount);
    ResourcePutU16(&bytes[kFirstFreeOffset], s.firstFree);
    for (std::size_t i = 0; i <= s.capacity; ++i) {
        std::uint8_t* p = &bytes[kResourceDirHeaderSize + i * kResourceDirEntrySize];
        const DirEntry& e = s.entries[i];
        // Data blocks and lock counts live only in memory: 0 goes to disk. Entry 0 is only a chain head.
        ResourcePutU16(p, e.next);
        if (i == 0) {
            continue;
        }
        ResourcePutU32(p + 8, e.position);
        ResourcePutU32(p + 12, e.type);
        ResourcePutU16(p + 16, e.id);
        ResourcePutU16(p + 18, e.flags);
        ResourcePutU32(p + 20, e.size);
    }
    return bytes;
}

// Reports no result, since without a cache the next open only has to scan again. ReadCache has
// already tried to delete a cache that failed its checks; a file still there is left alone.
void WriteCache(const std::string& name, const Slot& s, std::uint32_t sequentialSize) {
    if (FileExists(name.c_str())) {
        return;
    }
    const std::vector<std::uint8_t> bytes = StoredDirectory(s, sequentialSize);
    FileReplacement replacement;
    if (FileReplaceOpen(replacement, name.c_str()) == 0) {
        return;
    }
    const auto size = static_cast<std::uint32_t>(bytes.size());
    if (FileWrite(replacement.id, bytes.data(), size) != size) {
        FileReplaceAbandon(replacement);
        return;
    }
    FileReplaceCommit(replacement);
}

// Splits a handle into slot and entry: 0x00020005 is entry 5 of slot 2. Null means a slot out of
// range or not open, or an entry that is out of range or free. The pointer holds only until the
// slot is released.
DirEntry* Lookup(ResourceHandle handle, Slot** slotOut = nullptr) {
    const std::uint32_t slot = handle >> 16;
    const std::uint32_t index = handle & 0xFFFF;
    if (slot < 1 || slot > kResourceFileSlots || !g.slots[slot].inUse) {
        return nullptr;
    }
    Slot& s = g.slots[slot];
    if (index < 1 || index > s.capacity || !s.entries[index].used) {
        return nullptr;
    }
    if (slotOut != nullptr) {
        *slotOut = &s;
    }
    return &s.entries[index];
}

Slot* SlotAt(int slot) {
    return (slot >= 1 && slot <= kResourceFileSlots && g.slots[slot].inUse) ? &g.slots[slot] : nullptr;
}

void ReleaseSlot(Slot& s) {
    if (s.file != 0) {
        FileClose(s.file);
    }
    for (std::size_t i = 1; i < s.entries.size(); ++i) {
        DirEntry& e = s.entries[i];
        // Data still locked belongs to its handles now; the resource manager frees it on the last release.
        if (e.used && e.data != 0 && e.lockCount == 0) {
            MemBlockFree(&e.data);
        }
    }
    // Also clears inUse, so Lookup refuses the file's handles from here on.
    s = Slot{};
}

} // namespace

void ResourceFileInit() {
    // Open slots are released first, so files and unlocked data of an earlier run are not lost.
    ResourceFileCloseAll();
    g.lastError = 0;
    g.writeCache = 1;
}

void ResourceFileCloseAll() {
    for (int slot = 1; slot <= kResourceFileSlots; ++slot) {
        if (g.slots[slot].inUse) {
            ReleaseSlot(g.slots[slot]);
        }
    }
}

std::uint16_t ResourceFileLastError() {
    return g.lastError;
}

// Returns a slot number from 1 up, or 0 with the reason in the last error. Free slots are taken
// from the highest number down.
int OpenResourceFile(const char* path, std::uint16_t flags, const char* signature) {
    g.lastError = 0;
    if (path == nullptr || path[0] == '\0' || std::strlen(path) >= kPathMax) {
        Fail(kResourceErrIo);
        return 0;
    }
    int slotNumber = 0;
    for (int i = kResourceFileSlots; i >= 1; --i) {
        if (!g.slots[i].inUse) {
            slotNumber = i;
            break;
        }
    }
    if (slotNumber == 0) {
        Fail(kResourceErrNoSlot);
        return 0;
    }

    const FamilyNames names = NamesFor(path);
    // Built locally and moved into the table at the end, so the early returns leave no half-open
    // slot behind.
    Slot s;
    FileId file = 0;
    std::uint32_t fileSize = 0;
    bool scan = false;
    std::uint8_t header[kResourceFileHeaderSize] = {};
    // A packed file goes before the sequential one. If it is there but damaged, opening fails and
    // does not fall back to the sequential file.
    if (names.recognised && FileExists(names.packed.c_str())) {
        file = FileOpen(names.packed.c_str(), kOpenMode);
        if (file == 0) {
            Fail(kResourceErrIo);
            return 0;
        }
        fileSize = FileSize(file);
        if (!ReadDirectory(file, fileSize, s) ||
            !ValidateDirectory(s, DirSize(s.capacity), DirSize(s.capacity), fileSize)) {
            FileClose(file);
            Refuse(names.packed, kResourceErrHeader, "damaged directory");
            return 0;
        }
        const std::uint32_t dirSize = DirSize(s.capacity);
        for (std::size_t i = 1; i <= s.capacity; ++i) {
            if (s.entries[i].used) {
                // Stored positions in a packed file count from the end of its directory. Behind a
                // directory of 2400 bytes, position 100 becomes 2500, and later code can treat
                // both kinds of file alike. The sum fits 32 bits because ValidateDirectory has
                // held it within the file size.
                s.entries[i].position += dirSize;
            }
        }
        s.dataPath = names.packed;
    } else {
        file = FileOpen(names.sequential.c_str(), kOpenMode);
        if (file == 0) {
            Fail(kResourceErrIo);
            return 0;
        }
        fileSize = FileSize(file);
        scan = !(names.recognised && FileExists(names.cache.c_str()) && ReadCache(names, file, fileSize, s));
        s.dataPath = names.sequential;
    }
    // The length test also guards ScanSequentialFile, which subtracts the header size from the
    // file size.
    if (fileSize < kResourceFileHeaderSize || !ReadAt(file, 0, header, sizeof header) ||
        !HeaderPasses(header, signature)) {
        FileClose(file);
        Refuse(s.dataPath, kResourceErrHeader, "not a resource file");
        return 0;
    }
    // Set only now, because ReadCache replaces the whole slot when it rejects a cache.
    s.path = path;
    s.openFlags = flags;
    if (scan && ScanSequentialFile(file, fileSize, s) != kResourceErrNone) {
        FileClose(file);
        // Passes on the code that ScanSequentialFile has just recorded.
        Refuse(s.dataPath, g.lastError, "a record cannot be read");
        return 0;
    }
    for (std::size_t i = 1; i <= s.capacity; ++i) {
        DirEntry& e = s.entries[i];
        if (e.used) {
            // Load state and lock counts never survive in a stored directory.
            e.type = NormaliseResourceType(e.type);
            e.flags = static_cast<std::uint16_t>(e.flags & ~(kResourceNotRead | kResourceLoadedSince));
            e.data = 0;
            e.lockCount = 0;
        }
    }
    // Comes after the loop above, since the order depends on the normalised types.
    BuildOrder(s);
    // The file's own header decides, whatever a stored directory held, and the word must be set
    // before WriteCache stores it.
    s.headerWord = ResourceGetU32(header + 44);
    // With the flag set, the slot owns the file until ReleaseSlot closes it. Without it, a load
    // opens dataPath again.
    if ((flags & kResourceKeepOpen) != 0) {
        s.file = file;
    } else {
        FileClose(file);
    }
    // Only a fresh scan is worth storing; a packed file or an accepted cache already has its
    // directory on disk.
    if (scan && names.recognised && g.writeCache != 0) {
        WriteCache(names.cache, s, fileSize);
    }
    s.inUse = true;
    g.slots[slotNumber] = std::move(s);
    return slotNumber;
}

int CloseResourceFile(int slot) {
    Slot* s = SlotAt(slot);
    if (s == nullptr) {
        return 0;
    }
    ReleaseSlot(*s);
    return 1;
}

int ResourceFileInUse(int slot) {
    return SlotAt(slot) != nullptr ? 1 : 0;
}

std::uint16_t ResourceFileFlags(int slot) {
    const Slot* s = SlotAt(slot);
    return s != nullptr ? s->openFlags : 0;
}

std::uint32_t ResourceFileHeaderWord(int slot) {
    const Slot* s = SlotAt(slot);
    return s != nullptr ? s->headerWord : 0;
}

ResourceHandle FindResourceEntry(int slot, ResourceType type, std::uint16_t id) {
    g.lastError = 0;
    const Slot* s = SlotAt(slot);
    if (s != nullptr) {
        // Normalised in the same way as the stored types, or equal types could compare as
        // different.
        const ResourceType key = NormaliseResourceType(type);
        const auto at = std::lower_bound(s->order.begin(), s->order.end(), key, [&](std::uint16_t a, ResourceType) {
            return KeyLess(s->entries[a], key, id);
        });
        // The search gives the first key not smaller than the one wanted, which may be a different
        // one, so equality has to be tested. Entry 18 of slot 3 is returned as 0x00030012.
        if (at != s->order.end() && s->entries[*at].type == key && s->entries[*at].id == id) {
            return static_cast<ResourceHandle>(slot) << 16 | *at;
        }
    }
    Fail(kResourceErrNotFound);
    return 0;
}

ResourceHandle FindResourceEntryByData(int slot, MemBlock block) {
    g.lastError = 0;
    const Slot* s = SlotAt(slot);
    // Block 0 is refused because entries that are not loaded hold 0 and would match.
    if (s != nullptr && block != 0) {
        for (std::uint16_t i : s->order) {
            if (s->entries[i].data == block) {
                return static_cast<ResourceHandle>(slot) << 16 | i;
            }
        }
    }
    Fail(kResourceErrNotFound);
    return 0;
}

// Leaves the file positioned at the resource's data. The result may be the slot's own open file,
// so it must be given back through CloseResourceEntryFile and not closed directly. The mode counts
// only when the file is opened here.
FileId OpenResourceEntryFile(ResourceHandle handle, std::uint16_t mode) {
    Slot* s = nullptr;
    const DirEntry* e = Lookup(handle, &s);
    if (e == nullptr) {
        Fail(kResourceErrNotFound);
        return 0;
    }
    const bool own = s->file != 0;
    const FileId file = own ? s->file : FileOpen(s->dataPath.c_str(), mode);
    if (file == 0) {
        Fail(kResourceErrIo);
        return 0;
    }
    if (FileSeek(file, static_cast<std::int32_t>(e->position), kFileSeekStart) !=
        static_cast<std::int32_t>(e->position)) {
        if (!own) {
            FileClose(file);
        }
        Fail(kResourceErrIo);
        return 0;
    }
    return file;
}

// Closes the file unless it belongs to the slot. Call it while the slot is still open, because
// only then can the two cases be told apart.
void CloseResourceEntryFile(ResourceHandle handle, FileId file) {
    Slot* s = nullptr;
    if (file == 0 || (Lookup(handle, &s) != nullptr && s->file == file)) {
        return;
    }
    FileClose(file);
}

// Returns the block already in memory, or reads the data when there is none or it has been
// discarded. On failure the result is 0 and the last error is set.
MemBlock LoadResourceData(ResourceHandle handle) {
    g.lastError = 0;
    DirEntry* e = Lookup(handle);
    if (e == nullptr) {
        Fail(kResourceErrNotFound);
        return 0;
    }
    if (e->data == 0 || MemBlockIsDiscarded(e->data)) {
        const FileId file = OpenResourceEntryFile(handle, kOpenMode);
        if (file == 0) {
            return 0;
        }
        // A zero-sized resource still gets a block of its own so it has a handle.
        const std::uint32_t blockSize = std::max<std::uint32_t>(e->size, 1);
        // An existing block is resized and not replaced, since handles may still name it.
        if (e->data != 0 && MemBlockSize(e->data) != blockSize && MemBlockRealloc(&e->data, blockSize) == 0) {
            // A block that a handle still names stays (discarded); the handle's lock then fails.
            if (e->lockCount == 0) {
                MemBlockFree(&e->data);
            }
            CloseResourceEntryFile(handle, file);
            Fail(kResourceErrNoSlot);
            return 0;
        }
        if (e->data == 0) {
            e->data = MemBlockAlloc(blockSize, kMemZeroFill);
        }
        void* address = e->data != 0 ? MemBlockLock(e->data) : nullptr;
        // Reads the entry's size, not the block's: a resource of size 0 has a 1-byte block, reads
        // 0 bytes and succeeds.
        const bool read = address != nullptr && FileRead(file, address, e->size) == e->size;
        if (address != nullptr) {
            MemBlockUnlock(e->data);
        }
        CloseResourceEntryFile(handle, file);
        if (!read) {
            // After a failed read an unlocked block is freed. A locked one is only discarded, so
            // its handles keep their block and the next load reads again.
            if (e->data != 0 && e->lockCount == 0) {
                MemBlockFree(&e->data);
            } else if (e->data != 0) {
                MemBlockDiscard(e->data);
            }
            // No address means that memory ran short; otherwise the read itself failed.
            Fail(address == nullptr ? kResourceErrNoSlot : kResourceErrIo);
            return 0;
        }
    }
    // Marked on any successful call, also when the data was in memory already. UnloadResourceData
    // clears it again.
    if ((e->flags & kResourceMarkLoads) != 0) {
        e->flags |= kResourceLoadedSince;
    }
    return e->data;
}

void UnloadResourceData(ResourceHandle handle) {
    DirEntry* e = Lookup(handle);
    if (e == nullptr) {
        return;
    }
    // Data stays while the keep flag or a lock holds it, but the two marks below are cleared in
    // either case.
    if ((e->flags & kResourceKeep) == 0 && e->lockCount == 0 && e->data != 0) {
        MemBlockFree(&e->data);
    }
    e->flags = static_cast<std::uint16_t>(e->flags & ~(kResourceLoadedSince | kResourceMark));
}

int ResourceFileEntryCount(int slot) {
    const Slot* s = SlotAt(slot);
    return s != nullptr ? static_cast<int>(s->order.size()) : 0;
}

// Counts in key order, not by entry index, so a walk from 0 up to ResourceFileEntryCount meets the
// resources sorted by type and id.
ResourceHandle ResourceFileEntryAt(int slot, int n) {
    const Slot* s = SlotAt(slot);
    if (s == nullptr || n < 0 || n >= static_cast<int>(s->order.size())) {
        return 0;
    }
    return static_cast<ResourceHandle>(slot) << 16 | s->order[static_cast<std::size_t>(n)];
}

std::uint16_t ResourceEntryLockCount(ResourceHandle handle) {
    const DirEntry* e = Lookup(handle);
    return e != nullptr ? e->lockCount : 0;
}

// Stores the count as given; setting it to 0 does not free the data.
void ResourceEntrySetLockCount(ResourceHandle handle, std::uint16_t count) {
    if (DirEntry* e = Lookup(handle)) {
        e->lockCount = count;
    }
}

int ResourceEntryIncrementLock(ResourceHandle handle) {
    DirEntry* e = Lookup(handle);
    // Counting stops at 65534, so it cannot wrap to 0 and make locked data look free.
    if (e == nullptr || e->lockCount >= 65534) {
        return -1;
    }
    return ++e->lockCount;
}

// Returns the locks that remain, or -1 for a bad handle or a count already at 0. Reaching 0 frees
// nothing here.
int ResourceEntryDecrementLock(ResourceHandle handle) {
    DirEntry* e = Lookup(handle);
    if (e == nullptr || e->lockCount == 0) {
        return -1;
    }
    return --e->lockCount;
}

std::uint16_t ResourceEntryFlags(ResourceHandle handle) {
    const DirEntry* e = Lookup(handle);
    return e != nullptr ? e->flags : 0;
}

// Sets or clears the given bits and returns the flags as they were: clearing 0x04 in 0x05 leaves
// 0x01 and returns 0x05. A bad handle also gives 0.
std::uint16_t ResourceEntrySetFlags(ResourceHandle handle, std::uint16_t bits, int on) {
    DirEntry* e = Lookup(handle);
    if (e == nullptr) {
        return 0;
    }
    const std::uint16_t old = e->flags;
    e->flags = static_cast<std::uint16_t>(on != 0 ? (old | bits) : (old & ~bits));
    return old;
}

MemBlock ResourceEntryDataBlock(ResourceHandle handle) {
    const DirEntry* e = Lookup(handle);
    return e != nullptr ? e->data : 0;
}

// The previous block is not freed, so the caller must have dealt with it first.
void ResourceEntrySetDataBlock(ResourceHandle handle, MemBlock block) {
    if (DirEntry* e = Lookup(handle)) {
        e->data = block;
    }
}

ResourceType ResourceEntryType(ResourceHandle handle) {
    const DirEntry* e = Lookup(handle);
    return e != nullptr ? e->type : 0;
}

std::uint16_t ResourceEntryId(ResourceHandle handle) {
    const DirEntry* e = Lookup(handle);
    return e != nullptr ? e->id : 0;
}

std::uint32_t ResourceEntrySize(ResourceHandle handle) {
    const DirEntry* e = Lookup(handle);
    return e != nullptr ? e->size : 0;
}

// Counts from the start of the data file, for packed files too, since OpenResourceFile has already
// added the directory size.
std::uint32_t ResourceEntryPosition(ResourceHandle handle) {
    const DirEntry* e = Lookup(handle);
    return e != nullptr ? e->position : 0;
}

std::uint32_t ResourceDataSize(int slot, ResourceType type, std::uint16_t id) {
    // A failed search gives handle 0, which Lookup refuses, so the size is 0. The last error tells
    // this apart from a resource that is really empty.
    return ResourceEntrySize(FindResourceEntry(slot, type, id));
}

// Affects only files opened afterwards. The old setting is returned so that a caller can restore
// it.
int SetWriteDirectoryCache(int on) {
    const int old = g.writeCache;
    g.writeCache = on != 0 ? 1 : 0;
    return old;
}
