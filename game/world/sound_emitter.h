#pragma once

// The sounds playing on behalf of one level object. The positional sound layer registers every effect it
// starts for an owner here and removes it when it stops the effect; the owner moves, pauses and stops its
// sounds through the emitter. Characters, volumes, the sounding skins and items carry one as a further base.
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "game/world/cell_point.h"

struct SoundEmitterEntry {
    std::uint32_t effect = 0;  // the playing instance's handle
    std::uint32_t soundId = 0; // the sound-effect definition's resource id
    std::uint16_t keep = 0;    // 1: survives the owner's animation changes
};

// Keyed by the effect handle, ascending as an unsigned number; an entry of a held effect replaces it.
class SoundEntrySet : public SortedPtrList<SoundEmitterEntry, std::uint32_t> {
public:
    using SortedPtrList::SortedPtrList;

protected:
    std::uint32_t KeyOf(const SoundEmitterEntry& entry) const override { return entry.effect; }
    bool Precedes(const std::uint32_t& a, const std::uint32_t& b) const override { return a < b; }
    bool Same(const std::uint32_t& a, const std::uint32_t& b) const override { return a == b; }
};

inline constexpr std::uint16_t kSoundEntrySetCapacity = 5;
inline constexpr std::uint16_t kSoundEntrySetGrowth = 3;

class SoundEmitter {
public:
    SoundEmitter() = default;
    SoundEmitter(const SoundEmitter&) = delete;
    SoundEmitter& operator=(const SoundEmitter&) = delete;
    // Stops the transient sounds; the kept ones are detached and play on without an owner.
    virtual ~SoundEmitter();

    SoundEntrySet* entries = nullptr;
};

// 1 when the entry is held; 0 when the set cannot be made or grow (the effect is then detached, so no
// sound is left naming an owner that does not know it).
std::uint16_t SoundEmitterAdd(SoundEmitter& emitter, std::uint32_t effect, std::uint32_t soundId, std::uint16_t keep);
void SoundEmitterRemove(SoundEmitter& emitter, std::uint32_t effect);
void SoundEmitterMoveTo(SoundEmitter& emitter, const CellPoint& cell);
// Stops and forgets every sound that is not kept, from the last entry to the first.
void SoundEmitterStopTransient(SoundEmitter& emitter);
// Pauses (non-zero) or resumes the channels of the looping sounds; each channel changes at most once.
void SoundEmitterPause(SoundEmitter& emitter, std::uint16_t pause);
std::uint16_t SoundEmitterCount(const SoundEmitter& emitter);

// The sound layer's operations the emitter uses; the owner is the emitter itself (silent placeholders of
// one sound id look alike across owners). Tests put a recording double in their place; null restores the
// sound layer's own.
struct SoundEmitterSoundOps {
    int (*move)(const void* owner, std::uint32_t effect, std::int16_t x, std::int16_t y, std::int16_t z);
    int (*remove)(const void* owner, std::uint32_t effect);
    void (*detach)(const void* owner, std::uint32_t effect);
    // The owner goes: no sound may name it any more, whether its emitter held the sound or not.
    void (*forget)(const void* owner);
    int (*isLooping)(std::uint32_t effect);
    int (*channelOf)(std::uint32_t effect);
    int (*pauseChannel)(int channel);
    int (*resumeChannel)(int channel);
    int (*isChannelPaused)(int channel);
};
void SoundEmitterSetSoundOps(const SoundEmitterSoundOps* ops);
