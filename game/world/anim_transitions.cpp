/*
 * Loads 'Tsd' tables of animation transitions, searches them and keeps loaded ones in one shared
 * cache. AnimTransitionsSwapBytes and ParseAnimTransitions do the loading steps, and
 * AnimTransitionsFind searches the result by binary search, so the stored entries must already be
 * in the order ComparePair defines. TransitionCacheGet loads a table on a miss; until
 * NewTransitionCache has succeeded it answers null.
 */
#include "game/world/anim_transitions.h"

#include <new>

#include "engine/core/byte_stream.h"
#include "game/world/tagged_table.h"

namespace {

constexpr ResourceType kTsdType = ResourceTypeTag("Tsd");

TransitionCache* gCache = nullptr;

std::uint64_t TransitionsSize(std::uint32_t count) {
    return kAnimTransitionsHeaderSize + std::uint64_t(kAnimTransitionSize) * count;
}

// The table's order: (from animation, from label) and (to animation, to label), animations ascending and
// labels descending. Negative: a sorts before b.
int ComparePair(std::uint32_t animationA, std::uint16_t labelA, std::uint32_t animationB, std::uint16_t labelB) {
    if (animationA != animationB) {
        return animationA < animationB ? -1 : 1;
    }
    if (labelA != labelB) {
        return labelA > labelB ? -1 : 1;
    }
    return 0;
}

// The highest label that still lies below the given one: 5 gives 4. A 0 stays 0 and does not wrap
// to 65535.
std::uint16_t LabelKey(std::uint16_t label) {
    return label == 0 ? 0 : static_cast<std::uint16_t>(label - 1);
}

// Label 0 accepts every entry; otherwise the entry must lie strictly below, so for 5 an entry with
// 4 passes and one with 5 does not.
bool LabelBelow(std::uint16_t entryLabel, std::uint16_t label) {
    return label == 0 || entryLabel < label;
}

} // namespace

AnimTransitions::~AnimTransitions() {
    ReleaseResource(&resource);
}

int AnimTransitionsSwapBytes(void* data, std::uint32_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    if (p == nullptr || size < kAnimTransitionsHeaderSize) {
        return 0;
    }
    // Only a reversed copy of the count is used until the size check has passed, so refused data
    // is not modified.
    const std::uint16_t count = Reverse16(ResourceGetU16(p + 4));
    if (TransitionsSize(count) > size) {
        return 0;
    }
    CopyReversed32(p, p);
    CopyReversed16(p + 4, p + 4);
    std::uint8_t* at = p + kAnimTransitionsHeaderSize;
    for (std::uint32_t i = 0; i < count; ++i, at += kAnimTransitionSize) {
        // An entry is three pairs of 6 bytes, a 32-bit animation and a 16-bit label each: from at
        // 0, to at 6 and via at 12.
        for (int pair = 0; pair < 3; ++pair) {
            CopyReversed32(at + 6 * pair, at + 6 * pair);
            CopyReversed16(at + 6 * pair + 4, at + 6 * pair + 4);
        }
    }
    return 1;
}

AnimTransitions* ParseAnimTransitions(const std::uint8_t* data, std::uint32_t size) {
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(data), size);
    FileTag tag = 0;
    if (data == nullptr || ByteStreamReadTag(s, kFileTagAnyKind, tag) != FileTagStatus::kOk) {
        return nullptr;
    }
    const std::uint16_t count = ByteStreamReadU16(s);
    // Checked before the allocation, so the count cannot ask for more entries than the data holds.
    if (ByteStreamFailed(s) || TransitionsSize(count) > size) {
        return nullptr;
    }
    auto table = std::unique_ptr<AnimTransitions>(new (std::nothrow) AnimTransitions);
    if (!table) {
        return nullptr;
    }
    table->tag = tag;
    table->count = count;
    if (count != 0) {
        table->entries.reset(new (std::nothrow) AnimTransition[count]);
        if (!table->entries) {
            return nullptr;
        }
        for (std::uint16_t i = 0; i < count; ++i) {
            AnimTransition& e = table->entries[i];
            e.fromAnimation = ByteStreamReadU32(s);
            e.fromLabel = ByteStreamReadU16(s);
            e.toAnimation = ByteStreamReadU32(s);
            e.toLabel = ByteStreamReadU16(s);
            e.viaAnimation = ByteStreamReadU32(s);
            e.viaLabel = ByteStreamReadU16(s);
        }
    }
    return ByteStreamFailed(s) ? nullptr : table.release();
}

AnimTransitions* LoadAnimTransitions(std::uint32_t id) { return LoadTaggedTable(kTsdType, id, AnimTransitionsSwapBytes, ParseAnimTransitions); }

void ReleaseAnimTransitions(AnimTransitions*& table) {
    delete table;
    table = nullptr;
}

// Works in two steps: a binary search picks a starting entry, then a forward scan answers the
// first entry with both animations equal and both labels low enough. The entry stays owned by the
// table.
const AnimTransition* AnimTransitionsFind(const AnimTransitions* table, std::uint32_t fromAnimation,
                                          std::uint16_t fromLabel, std::uint32_t toAnimation, std::uint16_t toLabel) {
    if (table == nullptr || table->count == 0 || !table->entries) {
        return nullptr;
    }
    const std::uint16_t fromKey = LabelKey(fromLabel);
    const std::uint16_t toKey = LabelKey(toLabel);
    // Signed bounds: an empty range ends the search instead of wrapping below entry 0.
    int lo = 0;
    int hi = table->count - 1;
    int mid = 0;
    while (hi >= lo) {
        // On a miss, mid ends where the key would go or one entry before. For label 5 the key is
        // 4; among entries 8, 3, 1 that differ only in the from label, mid goes 1, then 0, and the
        // scan steps over 8 to answer 3.
        mid = (lo + hi) / 2;
        const AnimTransition& e = table->entries[mid];
        const int from = ComparePair(fromAnimation, fromKey, e.fromAnimation, e.fromLabel);
        const int to = ComparePair(toAnimation, toKey, e.toAnimation, e.toLabel);
        if (from == 0 && to == 0) {
            break;
        }
        if (from > 0 || (from == 0 && to > 0)) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    for (int i = mid; i < table->count; ++i) {
        const AnimTransition& e = table->entries[i];
        // Animations ascend, so nothing after a larger one can match.
        if (e.fromAnimation > fromAnimation) {
            break;
        }
        if (e.fromAnimation == fromAnimation && LabelBelow(e.fromLabel, fromLabel) && e.toAnimation == toAnimation &&
            LabelBelow(e.toLabel, toLabel)) {
            return &e;
        }
    }
    return nullptr;
}

std::uint16_t AnimTransitionsLookup(const AnimTransitions* table, std::uint32_t fromAnimation, std::uint16_t fromLabel,
                                    std::uint32_t toAnimation, std::uint16_t toLabel, std::uint32_t* viaAnimation,
                                    std::uint16_t* viaLabel) {
    const AnimTransition* e = AnimTransitionsFind(table, fromAnimation, fromLabel, toAnimation, toLabel);
    if (e == nullptr) {
        // Neither output is written when nothing is found. On success either pointer may be null
        // if the caller does not want that value.
        return 0;
    }
    if (viaAnimation != nullptr) {
        *viaAnimation = e->viaAnimation;
    }
    if (viaLabel != nullptr) {
        *viaLabel = e->viaLabel;
    }
    return 1;
}

int NewTransitionCache(std::uint16_t capacity, std::uint16_t growth) {
    // An existing cache is kept as it is, and the new capacity and growth are ignored.
    if (gCache != nullptr) {
        return 1;
    }
    gCache = new (std::nothrow) TransitionCache(capacity, growth);
    // A cache whose slots cannot be made is deleted at once, so gCache is either null or ready for
    // use.
    if (gCache != nullptr && gCache->InitSlots(capacity, growth) == 0) {
        delete gCache;
        gCache = nullptr;
    }
    return gCache != nullptr ? 1 : 0;
}

void DeleteTransitionCache() {
    delete gCache;
    gCache = nullptr;
}

TransitionCache* GetTransitionCache() {
    return gCache;
}

AnimTransitions* TransitionCacheGet(std::uint32_t id) {
    // The cache key has 16 bits, so a larger id must be refused: 0x10001 would be cut to 1 and
    // find another table.
    if (gCache == nullptr || id == 0 || id > 0xFFFF) {
        return nullptr;
    }
    const auto key = static_cast<std::uint16_t>(id);
    void** slot = gCache->FindSlot(key);
    // A slot counts as a hit only when it holds a table with this very id.
    if (slot != nullptr && *slot != nullptr && static_cast<AnimTransitions*>(*slot)->resourceId == key) {
        return static_cast<AnimTransitions*>(*slot);
    }
    AnimTransitions* table = LoadAnimTransitions(id);
    if (table != nullptr && gCache->Insert(table) == 0) {
        // The release also sets table to null, so a table the cache did not take is freed and the
        // caller gets null.
        ReleaseAnimTransitions(table);
    }
    return table;
}

// Brings the table into the cache ahead of its use; the answer is 1 as well when it was already
// there.
int TransitionCacheAdd(std::uint32_t id) {
    return TransitionCacheGet(id) != nullptr ? 1 : 0;
}

int TransitionCacheRemove(std::uint32_t id) {
    if (gCache == nullptr || id == 0 || id > 0xFFFF) {
        return 0;
    }
    return gCache->Remove(static_cast<std::uint16_t>(id));
}
