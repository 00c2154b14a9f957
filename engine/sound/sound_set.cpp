/*
 * Turns 'Ssa' records into sets of sound ids and keeps them in a cache sorted by set id. A lookup
 * searches the cache first; a miss fetches the resource, parses it with the same reader that
 * serves files, and inserts the new set. A loaded set holds its resource until its destructor
 * releases it. Pointers handed out by the cache stay its property and are valid until it is
 * destroyed, so callers must not delete them.
 */
#include "engine/sound/sound_set.h"

#include <new>

#include "engine/core/byte_stream.h"
#include "engine/core/program.h"
#include "engine/core/random.h"
#include "engine/core/resource_manager.h"

namespace {

SoundSetCache* gCache = nullptr;

// Bytes of a whole record: a count of 3 gives 6 + 4 * 3 = 18.
std::uint64_t SetSize(std::uint32_t count) {
    return kSsaHeaderSize + 4ull * count;
}

// Reads a whole record before it changes the set, so a short one leaves the set as it was.
int ReadSetFrom(SoundSet& set, ByteStream& s, std::uint64_t available) {
    FileTag tag = 0;
    if (ByteStreamReadTag(s, kTagKindSoundSet, tag) != FileTagStatus::kOk) {
        return 0;
    }
    const std::uint16_t count = ByteStreamReadU16(s);
    // Testing the count against the bytes at hand before allocating keeps a damaged count from
    // asking for an array the record cannot fill.
    if (ByteStreamFailed(s) || SetSize(count) > available) {
        return 0;
    }
    std::unique_ptr<std::uint32_t[]> ids;
    if (count != 0) {
        ids.reset(new (std::nothrow) std::uint32_t[count]);
        if (!ids) {
            return 0;
        }
        for (std::uint16_t i = 0; i < count; ++i) {
            ids[i] = ByteStreamReadU32(s);
        }
    }
    if (ByteStreamFailed(s)) {
        return 0;
    }
    set.tag = tag;
    set.count = count;
    set.ids = std::move(ids);
    set.index = count;
    return 1;
}

// Binary search, which relies on the cache keeping its sets in ascending id order. The cache must
// exist; an empty one starts with hi at -1 and answers null.
SoundSet* CachedSet(std::uint32_t setId) {
    for (int lo = 0, hi = gCache->count - 1; lo <= hi;) {
        const int mid = (lo + hi) / 2;
        SoundSet* set = gCache->Get(mid);
        if (set->setId == setId) {
            return set;
        }
        if (set->setId < setId) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return nullptr;
}

} // namespace

SoundSet::~SoundSet() {
    if (resource != 0) {
        ReleaseResource(&resource);
    }
}

SoundSet* NewSoundSet() {
    return new (std::nothrow) SoundSet;
}

void DeleteSoundSet(SoundSet*& set) {
    delete set;
    set = nullptr;
}

int SsaConvertByteOrder(void* data, std::uint32_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    if (p == nullptr || size < kSsaHeaderSize) {
        return 0;
    }
    // The count is still in the stored order, so it is reversed into a local for the size check;
    // nothing is written until the whole record is known to fit.
    const std::uint16_t count = Reverse16(ResourceGetU16(p + 4));
    if (SetSize(count) > size) {
        return 0;
    }
    CopyReversed32(p, p);
    CopyReversed16(p + 4, p + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        CopyReversed32(p + kSsaHeaderSize + 4 * i, p + kSsaHeaderSize + 4 * i);
    }
    return 1;
}

int ReadSoundSetFromMemory(SoundSet& set, const std::uint8_t* data, std::uint32_t size) {
    if (data == nullptr) {
        return 0;
    }
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(data), size);
    const int read = ReadSetFrom(set, s, size);
    ByteStreamClose(s);
    return read;
}

int ReadSoundSet(SoundSet& set, FileId file) {
    ByteStream s;
    ByteStreamOpenFile(s, file);
    const std::int32_t at = FileTell(file);
    const std::uint32_t size = FileSize(file);
    // The record has to fit between the current file position and the end. A failed tell or a
    // position past the end leaves 0 bytes, which is less than the header alone and so makes the
    // read fail.
    const std::uint64_t available = at >= 0 && static_cast<std::uint32_t>(at) <= size ? size - at : 0;
    const int read = ReadSetFrom(set, s, available);
    ByteStreamClose(s);
    return read;
}

int WriteSoundSet(const SoundSet& set, FileId file) {
    ByteStream s;
    ByteStreamOpenFile(s, file);
    ByteStreamWriteU32(s, set.tag);
    ByteStreamWriteU16(s, set.count);
    for (std::uint16_t i = 0; i < set.count && set.ids; ++i) {
        ByteStreamWriteU32(s, set.ids[i]);
    }
    // A count without an id array has written only the header, which must not pass for a complete
    // record.
    const bool failed = ByteStreamFailed(s) || (set.count != 0 && !set.ids);
    ByteStreamClose(s);
    return failed ? 0 : 1;
}

SoundSet* LoadSoundSet(std::uint32_t setId) {
    // Resource ids have 16 bits; without this test 0x10005 would be narrowed to 5 and load a
    // different set.
    if (setId > 0xFFFFu) {
        return nullptr;
    }
    const auto id = static_cast<std::uint16_t>(setId);
    MemHandle resource = GetTaggedResource(kSsaResourceType, id, SsaConvertByteOrder);
    if (resource == 0) {
        return nullptr;
    }
    SoundSet* set = NewSoundSet();
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(resource));
    const int read = set != nullptr && p != nullptr ? ReadSoundSetFromMemory(*set, p, MemHandleSize(resource)) : 0;
    if (p != nullptr) {
        MemHandleUnlock(resource);
    }
    // The set does not hold the resource yet, so its deletion would not release it and the handle
    // is given back separately. Once the handle is stored below, the destructor does that.
    if (read == 0) {
        DeleteSoundSet(set);
        ReleaseResource(&resource);
        return nullptr;
    }
    set->setId = setId;
    set->resource = resource;
    return set;
}

std::uint32_t NextSoundInSet(SoundSet* set) {
    return set == nullptr ? 0 : NextShuffledValue(set->ids.get(), set->count, set->index);
}

// The index is left alone, so a pass under way goes on from the same place in the new order.
void ShuffleSoundSet(SoundSet* set) {
    if (set != nullptr) {
        ShuffleValues(set->ids.get(), set->count);
    }
}

int CreateSoundSetCache(std::uint16_t capacity, std::uint16_t growth) {
    if constexpr (program::kEditor) {
        return 0;
    }
    if (gCache != nullptr) {
        return 1;
    }
    auto* cache = new (std::nothrow) SoundSetCache(capacity, growth);
    // The slots are set up before the pointer is published, so gCache is either null or ready for
    // use.
    if (cache == nullptr || cache->InitSlots(capacity, growth) == 0) {
        delete cache;
        return 0;
    }
    gCache = cache;
    return 1;
}

void DestroySoundSetCache() {
    delete gCache;
    gCache = nullptr;
}

SoundSetCache* GetSoundSetCache() {
    return gCache;
}

SoundSet* GetSoundSet(std::uint32_t setId) {
    if (gCache == nullptr) {
        return nullptr;
    }
    if (SoundSet* cached = CachedSet(setId)) {
        return cached;
    }
    SoundSet* set = LoadSoundSet(setId);
    if (set == nullptr) {
        return nullptr;
    }
    // A set that was not inserted has no owner, so it is deleted here, which also releases its
    // resource.
    if (gCache->Insert(set) == 0) {
        DeleteSoundSet(set);
        return nullptr;
    }
    return set;
}
