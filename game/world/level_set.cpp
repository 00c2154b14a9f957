/*
 * Keeps level sets, which are ordered lists of level ids and names with a current position, and a
 * global table of progress per set. LoadLevelSet builds a set from a resource, the accessors and
 * step functions then work on its entries and current index, and LevelSetOpenFile opens the
 * resource file the set names until it is closed or the set is destroyed. The progress functions
 * share gProgress, look records up by set id or kind, and save or restore the whole table through
 * a stream.
 */
#include "game/world/level_set.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/core/byte_stream.h"
#include "engine/core/file_tag.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"

namespace {

constexpr std::array<LevelSetProgress, kLevelSetProgressCount> kBuiltInProgress = {{
    {18008, 4, 0, 0},
    {18010, 6, 0, 0},
    {18000, 1, 0, 0},
    {18001, 1, 0, 0},
    {18003, 1, 0, 0},
    {18004, 1, 0, 0},
    {18002, 1, 0, 0},
    {18005, 2, 0, 0},
    {18006, 3, 0, 0},
}};
constexpr std::array<std::uint32_t, 5> kWorldSets = {18000, 18001, 18002, 18003, 18004};

// The working copy that play changes; the built-in table only gives its starting values.
std::array<LevelSetProgress, kLevelSetProgressCount> gProgress = kBuiltInProgress;

// Every entry takes at least its level id and an empty name's length word.
constexpr std::uint32_t kEntryMinBytes = 4 + 2;

template <std::size_t N> void CopyCut(std::array<char, N>& field, const char* text) {
    // Clearing first and copying at most N - 1 characters keeps the last byte zero, so long text
    // is cut but still terminated. The text must not point into the same field, as it would be
    // wiped before the copy.
    field.fill(0);
    if (text != nullptr) {
        std::strncpy(field.data(), text, N - 1);
    }
}

// The file name reduced to what may be opened: no folder part, and not a name of a folder.
bool BareName(const char* name) {
    const std::string_view text(name);
    return !text.empty() && text.find_first_of("/\\:") == std::string_view::npos && text != "." && text != "..";
}

const LevelSetEntry* EntryAt(const LevelSet& set, int index) {
    // The sign is tested before the cast, which would turn -1 into a huge index. The pointer holds
    // only until entries is resized or reassigned.
    return index >= 0 && static_cast<std::size_t>(index) < set.entries.size()
               ? &set.entries[static_cast<std::size_t>(index)]
               : nullptr;
}

} // namespace

// The open file reference is not copied; with it, both destructors would close the same file. A
// copy opens its own through LevelSetOpenFile.
LevelSet::LevelSet(const LevelSet& other)
    : id(other.id), fileName(other.fileName), title(other.title), current(other.current), flags(other.flags),
      entries(other.entries) {}

LevelSet::~LevelSet() {
    LevelSetCloseFile(*this);
}

int LevelSet::Read(ByteStream& stream) {
    FileTag tag = 0;
    if (ByteStreamReadTag(stream, kTagKindLevelSet, tag) != FileTagStatus::kOk) {
        return 0;
    }
    ByteStreamReadString(stream, fileName);
    ByteStreamReadString(stream, title);
    flags = ByteStreamReadU8(stream);
    const std::uint16_t count = ByteStreamReadU16(stream);
    // The count is checked against the bytes left before any entry is allocated: 1000 entries need
    // at least 6000 bytes, so 5999 remaining is refused.
    if (ByteStreamFailed(stream) || std::uint64_t{count} * kEntryMinBytes > ByteStreamRemaining(stream)) {
        return 0;
    }
    entries.assign(count, LevelSetEntry{});
    for (LevelSetEntry& entry : entries) {
        entry.levelId = ByteStreamReadU32(stream);
        ByteStreamReadString(stream, entry.name);
    }
    // The current position is not part of the stored form, so a set that has been read starts at
    // its first entry.
    current = 0;
    return ByteStreamFailed(stream) ? 0 : 1;
}

int LevelSet::Write(ByteStream& stream) const {
    ByteStreamWriteTag(stream, kTagKindLevelSet, kTagVersionLevelSet);
    ByteStreamWriteString(stream, fileName.data());
    ByteStreamWriteString(stream, title.data());
    ByteStreamWriteU8(stream, flags);
    ByteStreamWriteU16(stream, static_cast<std::uint16_t>(entries.size()));
    for (const LevelSetEntry& entry : entries) {
        ByteStreamWriteU32(stream, entry.levelId);
        ByteStreamWriteString(stream, entry.name.data());
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

LevelSet* LoadLevelSet(std::uint32_t id) {
    // Resource ids are 16 bits wide. Without this test 83536 would be cut to 18000 by the cast
    // below and load a different set.
    if (id > 0xFFFF) {
        return nullptr;
    }
    const ResourceFileRef file = OpenResourceFileOnPath(kLevelSetsFile, kLevelSetOpenFlags);
    if (file == 0) {
        return nullptr;
    }
    LevelSet* set = nullptr;
    MemHandle resource = GetResource(ResourceTypeTag(kLevelSetResourceType), static_cast<std::uint16_t>(id));
    if (resource != 0) {
        ByteStream stream;
        set = new (std::nothrow) LevelSet;
        // A failed open or read deletes the set and nulls the pointer, which the test further down
        // relies on and which makes the function return null.
        if (set != nullptr && (ByteStreamOpenHandle(stream, resource) == 0 || set->Read(stream) == 0)) {
            DeleteLevelSet(set);
        }
        // Release runs in reverse order: the stream over the resource, then the resource, then the
        // file it came from.
        ByteStreamClose(stream);
        if (set != nullptr) {
            // The id is not in the stored data; it comes from the resource number asked for.
            set->id = id;
        }
        ReleaseResource(&resource);
    }
    CloseResourceFileRef(file);
    return set;
}

LevelSet* LevelSetCopyCtor(const LevelSet& set) {
    return new (std::nothrow) LevelSet(set);
}

void DeleteLevelSet(LevelSet*& set) {
    delete set;
    set = nullptr;
}

int LevelSetOpenFile(LevelSet& set) {
    // An open file is kept without looking at the name again, so a changed file name takes effect
    // only after LevelSetCloseFile.
    if (set.fileRef != 0) {
        return 1;
    }
    // The setter and Read accept any text as a file name, so the check is made here, just before
    // the name is used.
    if (!BareName(set.fileName.data())) {
        return 0;
    }
    set.fileRef = OpenResourceFileOnPath(set.fileName.data(), kLevelSetOpenFlags);
    return set.fileRef != 0 ? 1 : 0;
}

void LevelSetCloseFile(LevelSet& set) {
    if (set.fileRef != 0) {
        CloseResourceFileRef(set.fileRef);
        // Zeroing the reference makes a second close do nothing and lets LevelSetOpenFile open
        // again.
        set.fileRef = 0;
    }
}

std::uint32_t LevelSetGetId(const LevelSet& set) {
    return set.id;
}

const char* LevelSetGetFileName(const LevelSet& set) {
    return set.fileName.data();
}

void LevelSetSetFileName(LevelSet& set, const char* name) {
    CopyCut(set.fileName, name);
}

const char* LevelSetGetTitle(const LevelSet& set) {
    return set.title.data();
}

void LevelSetSetTitle(LevelSet& set, const char* text) {
    CopyCut(set.title, text);
}

std::uint16_t LevelSetGetCount(const LevelSet& set) {
    return static_cast<std::uint16_t>(set.entries.size());
}

void LevelSetSetCount(LevelSet& set, std::uint16_t count) {
    set.entries.resize(count);
    // Shrinking pulls the position back to the last entry: at current 4, a count of 3 gives 2. An
    // empty set keeps 0, which the lookups through EntryAt answer with 0 or an empty name.
    if (set.current >= count) {
        set.current = count == 0 ? 0 : static_cast<std::uint16_t>(count - 1);
    }
}

std::uint16_t LevelSetGetCurrent(const LevelSet& set) {
    return set.current;
}

int LevelSetSetCurrent(LevelSet& set, std::uint16_t index) {
    if (index >= set.entries.size()) {
        return 0;
    }
    set.current = index;
    return 1;
}

std::uint32_t LevelSetGetCurrentLevelId(const LevelSet& set) {
    return LevelSetGetLevelId(set, set.current);
}

std::uint32_t LevelSetGetLevelId(const LevelSet& set, int index) {
    const LevelSetEntry* entry = EntryAt(set, index);
    return entry != nullptr ? entry->levelId : 0;
}

void LevelSetSetLevelId(LevelSet& set, int index, std::uint32_t levelId) {
    if (EntryAt(set, index) != nullptr) {
        set.entries[static_cast<std::size_t>(index)].levelId = levelId;
    }
}

const char* LevelSetGetEntryName(const LevelSet& set, int index) {
    const LevelSetEntry* entry = EntryAt(set, index);
    return entry != nullptr ? entry->name.data() : "";
}

const char* LevelSetGetCurrentName(const LevelSet& set) {
    return LevelSetGetEntryName(set, set.current);
}

bool LevelSetTestFlags(const LevelSet& set, std::uint8_t mask) {
    return (set.flags & mask) != 0;
}

std::uint8_t LevelSetGetFlags(const LevelSet& set) {
    return set.flags;
}

void LevelSetSetFlags(LevelSet& set, std::uint8_t flags) {
    set.flags = flags;
}

int LevelSetSetEntry(LevelSet& set, int index, std::uint32_t levelId, const char* name) {
    if (EntryAt(set, index) == nullptr) {
        return 0;
    }
    LevelSetEntry& entry = set.entries[static_cast<std::size_t>(index)];
    entry.levelId = levelId;
    CopyCut(entry.name, name);
    return 1;
}

bool LevelSetIsLast(const LevelSet& set) {
    // The empty test comes first because size() - 1 on an empty set wraps round to the largest
    // value.
    return !set.entries.empty() && set.current == set.entries.size() - 1;
}

void LevelSetStepClamped(LevelSet& set, int delta) {
    const int last = static_cast<int>(set.entries.size()) - 1;
    // With five entries and current 3, a step of +4 stops at 4. For an empty set last is -1, and
    // the max keeps the upper bound from falling below the lower one, which std::clamp requires.
    set.current = static_cast<std::uint16_t>(std::clamp(int{set.current} + delta, 0, std::max(last, 0)));
}

void LevelSetStepWrapped(LevelSet& set, int delta) {
    const int last = static_cast<int>(set.entries.size()) - 1;
    // Passing an end lands on the opposite end and drops the excess: with five entries, 3 plus 4
    // gives 0, and 1 minus 3 gives 4. On an empty set each branch ends at 0.
    int next = int{set.current} + delta;
    if (next < 0) {
        next = std::max(last, 0);
    } else if (next > last) {
        next = 0;
    }
    set.current = static_cast<std::uint16_t>(next);
}

// ---- progress ----

const LevelSetProgress* GetLevelSetProgressAt(int index) {
    return index >= 0 && index < kLevelSetProgressCount ? &gProgress[std::size_t(index)] : nullptr;
}

// The pointer leads into gProgress itself, so writing through it changes the table. It survives
// LevelSetProgressRead, but the record may then describe another set.
LevelSetProgress* FindLevelSetProgress(std::uint32_t id) {
    for (LevelSetProgress& record : gProgress) {
        if (record.setId == id) {
            return &record;
        }
    }
    return nullptr;
}

std::uint16_t LevelSetProgressIndex(std::uint32_t id) {
    const LevelSetProgress* record = FindLevelSetProgress(id);
    return record != nullptr ? static_cast<std::uint16_t>(record - gProgress.data()) : kNoProgressIndex;
}

LevelSetProgress* FindLevelSetProgressByKind(std::uint16_t kind) {
    // Records may share a kind and the first in table order wins; in the built-in table kind 1
    // finds 18000.
    for (LevelSetProgress& record : gProgress) {
        if (record.kind == kind) {
            return &record;
        }
    }
    return nullptr;
}

void LevelSetProgressSetEntered(std::uint32_t id, std::uint16_t value) {
    if (LevelSetProgress* record = FindLevelSetProgress(id); record != nullptr) {
        record->entered = value;
    }
}

std::uint16_t LevelSetProgressIsCompleted(std::uint32_t id) {
    const LevelSetProgress* record = FindLevelSetProgress(id);
    // An unknown id counts as not completed, just as the setters ignore one.
    return record != nullptr ? record->completed : 0;
}

void LevelSetProgressSetCompleted(std::uint32_t id, std::uint16_t value) {
    if (LevelSetProgress* record = FindLevelSetProgress(id); record != nullptr) {
        record->completed = value;
    }
}

void LevelSetProgressSetAllCompleted(std::uint16_t value) {
    for (LevelSetProgress& record : gProgress) {
        record.completed = value;
    }
}

bool LevelSetProgressAllWorldsCompleted() {
    // Only the five sets in kWorldSets matter; the other records have no influence. A world set
    // absent from the table makes the answer false.
    return std::all_of(kWorldSets.begin(), kWorldSets.end(),
                       [](std::uint32_t id) { return LevelSetProgressIsCompleted(id) != 0; });
}

void ResetLevelSetProgress() {
    // Only the two marks are cleared. Ids and kinds stay as they are, including those taken from a
    // stream, so this does not bring back the built-in table.
    for (LevelSetProgress& record : gProgress) {
        record.entered = 0;
        record.completed = 0;
    }
}

int LevelSetProgressRead(ByteStream& stream) {
    // Reading into a local array makes the load all or nothing: a stream that fails midway leaves
    // gProgress untouched. The ids and kinds are taken as stored.
    std::array<LevelSetProgress, kLevelSetProgressCount> read{};
    for (LevelSetProgress& record : read) {
        record.setId = ByteStreamReadU32(stream);
        record.kind = ByteStreamReadU16(stream);
        record.entered = ByteStreamReadU16(stream);
        record.completed = ByteStreamReadU16(stream);
    }
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    gProgress = read;
    return 1;
}

int LevelSetProgressWrite(ByteStream& stream) {
    // No count is written, so the field order, widths and number of records must match
    // LevelSetProgressRead exactly.
    for (const LevelSetProgress& record : gProgress) {
        ByteStreamWriteU32(stream, record.setId);
        ByteStreamWriteU16(stream, record.kind);
        ByteStreamWriteU16(stream, record.entered);
        ByteStreamWriteU16(stream, record.completed);
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}
