#pragma once

// Sound sets ('Ssa'): lists of sound ids a game object picks its next noise from. The ids come out in a
// shuffled order, reshuffled whenever the list is used up, so no id repeats before all were heard. A game
// keeps the sets it has used in one cache, made at the game's start and deleted at its end; the editor
// has none, and GetSoundSet then answers none.
//
// 'Ssa' layout: FileTag (kind 4, version 1), u16 count, count x u32 sound ids. A resource may be stored
// in the other byte order; its loader converts tag, count and ids in place once.
#include <cstdint>
#include <memory>

#include "engine/core/file_layer.h"
#include "engine/core/file_tag.h"
#include "engine/core/memory_handles.h"
#include "engine/core/ptr_array.h"
#include "engine/core/resource_file.h"

inline constexpr ResourceType kSsaResourceType = ResourceTypeTag("Ssa");
inline constexpr std::uint32_t kSsaHeaderSize = 6;

struct SoundSet {
    SoundSet() = default;
    SoundSet(const SoundSet&) = delete;
    SoundSet& operator=(const SoundSet&) = delete;
    // Gives back the 'Ssa' resource a loaded set holds.
    ~SoundSet();

    FileTag tag = FileTagMake(kTagKindSoundSet, kTagVersionSoundSet);
    std::uint32_t setId = 0;
    std::uint16_t count = 0;
    std::unique_ptr<std::uint32_t[]> ids;
    // Starts at the count, so that the first request shuffles.
    std::uint16_t index = 0;
    MemHandle resource = 0;
};

SoundSet* NewSoundSet();
void DeleteSoundSet(SoundSet*& set);

// The byte-order callback: converts tag, count and ids in place; 0 (nothing changed) when the count
// does not fit the data.
int SsaConvertByteOrder(void* data, std::uint32_t size);

// Replace the set's tag and ids by the stored ones (the index then restarts); 0 on a bad or short record,
// the set then unchanged. A record in the other byte order is read swapped.
int ReadSoundSetFromMemory(SoundSet& set, const std::uint8_t* data, std::uint32_t size);
int ReadSoundSet(SoundSet& set, FileId file);
// Our byte order; 0 when the file took less than all of it.
int WriteSoundSet(const SoundSet& set, FileId file);

// The set of the 'Ssa' resource of that id, holding the resource; null when it is missing or malformed.
SoundSet* LoadSoundSet(std::uint32_t setId);

// The next id in the set's shuffled order; 0 for a null set or one without ids.
std::uint32_t NextSoundInSet(SoundSet* set);
void ShuffleSoundSet(SoundSet* set);

// The cache of a game's sets, by set id.
class SoundSetCache : public SortedPtrList<SoundSet, std::uint32_t> {
public:
    using SortedPtrList::SortedPtrList;

protected:
    std::uint32_t KeyOf(const SoundSet& set) const override { return set.setId; }
    bool Precedes(const std::uint32_t& a, const std::uint32_t& b) const override { return a < b; }
    bool Same(const std::uint32_t& a, const std::uint32_t& b) const override { return a == b; }
};

inline constexpr std::uint16_t kSoundSetCacheCapacity = 20;
inline constexpr std::uint16_t kSoundSetCacheGrowth = 10;

// 1 when the cache exists afterwards (one made before stays); 0 when memory runs out, and always in the
// editor.
int CreateSoundSetCache(std::uint16_t capacity, std::uint16_t growth);
// Deletes every cached set (releasing its resource) and the cache.
void DestroySoundSetCache();
SoundSetCache* GetSoundSetCache();
// The cached set of that id, loaded and cached on first use; null without a cache or such a set.
SoundSet* GetSoundSet(std::uint32_t setId);
