#pragma once

// Animation transitions ('Tsd'): a table that maps (from animation, label, to animation, label) to the
// in-between animation a character plays on the way, and the cache that keeps the tables of a game
// loaded.
#include <cstdint>
#include <memory>

#include "engine/core/file_tag.h"
#include "engine/core/memory_handles.h"
#include "engine/core/ptr_array.h"

inline constexpr std::uint32_t kAnimTransitionsHeaderSize = 6;
inline constexpr std::uint32_t kAnimTransitionSize = 18;

// Entries are sorted by from animation ascending, from label descending, to animation ascending, to
// label descending.
struct AnimTransition {
    std::uint32_t fromAnimation = 0;
    std::uint16_t fromLabel = 0;
    std::uint32_t toAnimation = 0;
    std::uint16_t toLabel = 0;
    std::uint32_t viaAnimation = 0;
    std::uint16_t viaLabel = 0;
};

struct AnimTransitions {
    AnimTransitions() = default;
    AnimTransitions(const AnimTransitions&) = delete;
    AnimTransitions& operator=(const AnimTransitions&) = delete;
    // Gives the resource reference back.
    ~AnimTransitions();

    FileTag tag = FileTagMake(kTagKindAnimTransitions, kTagVersionAnimTransitions);
    std::uint16_t resourceId = 0;
    std::uint16_t count = 0;
    std::unique_ptr<AnimTransition[]> entries;
    MemHandle resource = 0;
};

int AnimTransitionsSwapBytes(void* data, std::uint32_t size);
AnimTransitions* LoadAnimTransitions(std::uint32_t id);
AnimTransitions* ParseAnimTransitions(const std::uint8_t* data, std::uint32_t size);
void ReleaseAnimTransitions(AnimTransitions*& table);

// The entry for a change from (A, a) to (B, b): a binary search for (A, a - 1, B, b - 1) (a label 0 stays
// 0), then a forward scan for the first entry of A whose labels are below a and b (a label 0 takes any).
const AnimTransition* AnimTransitionsFind(const AnimTransitions* table, std::uint32_t fromAnimation,
                                          std::uint16_t fromLabel, std::uint32_t toAnimation, std::uint16_t toLabel);
// 1 with the in-between animation and label, else 0 (the outputs untouched).
std::uint16_t AnimTransitionsLookup(const AnimTransitions* table, std::uint32_t fromAnimation, std::uint16_t fromLabel,
                                    std::uint32_t toAnimation, std::uint16_t toLabel, std::uint32_t* viaAnimation,
                                    std::uint16_t* viaLabel);

// The tables of a game by resource id; the cache owns them and releases their resources.
class TransitionCache : public SortedPtrList<AnimTransitions, std::uint16_t> {
public:
    using SortedPtrList::SortedPtrList;

protected:
    std::uint16_t KeyOf(const AnimTransitions& table) const override { return table.resourceId; }
    bool Precedes(const std::uint16_t& a, const std::uint16_t& b) const override { return a < b; }
    bool Same(const std::uint16_t& a, const std::uint16_t& b) const override { return a == b; }
};

// The one cache: made by the start of a game, deleted at its end. New answers 0 when memory runs out
// (or a cache is already made, which stays).
int NewTransitionCache(std::uint16_t capacity, std::uint16_t growth);
void DeleteTransitionCache();
TransitionCache* GetTransitionCache();
// The cached table, loading and caching it when it is not held; null without a cache or a table.
AnimTransitions* TransitionCacheGet(std::uint32_t id);
// Loads and caches a table ahead of use; 1 when it is cached.
int TransitionCacheAdd(std::uint32_t id);
// Releases and drops a cached table; 1 when one was held.
int TransitionCacheRemove(std::uint32_t id);
