/*
 * Keeps the set of effects playing for each emitter and passes moves, stops, pauses and ownership
 * changes to the sound layer through a replaceable table of operations. The set is made when the
 * first sound is added and then stays, even when emptied, until the emitter is destroyed. The
 * walks in move, stop and pause keep their position inside the set itself, so each one is opened
 * with PtrArraySelfFirst and must be closed with PtrArraySelfEnd.
 */
#include "game/world/sound_emitter.h"

#include <new>

#include "engine/sound/positional_sounds.h"
#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_effects.h"

namespace {

constexpr SoundEmitterSoundOps kSoundLayerOps{
    [](const void* owner, std::uint32_t effect, std::int16_t x, std::int16_t y, std::int16_t z) {
        return MovePositionalSound(effect, x, y, z, owner);
    },
    [](const void* owner, std::uint32_t effect) { return RemovePositionalSound(effect, owner); },
    [](const void* owner, std::uint32_t effect) { DetachPositionalSound(effect, owner); },
    ForgetPositionalSoundOwner,
    IsSoundEffectLooping,
    GetSoundEffectChannel,
    PauseChannel,
    ResumeChannel,
    IsChannelPaused,
};

const SoundEmitterSoundOps* gOps = &kSoundLayerOps;

const SoundEmitterEntry& EntryOf(const void* element) {
    return *static_cast<const SoundEmitterEntry*>(element);
}

} // namespace

void SoundEmitterSetSoundOps(const SoundEmitterSoundOps* ops) {
    // Null selects the built-in table, so gOps always points at a table and the callers need no
    // test.
    gOps = ops != nullptr ? ops : &kSoundLayerOps;
}

// The order matters: stopping the transient sounds needs the set, and what remains in it
// afterwards is detached by handle before the set goes. The entries pointer is cleared before the
// final forget, so a SoundEmitterRemove on this emitter from there would find no set and do
// nothing.
SoundEmitter::~SoundEmitter() {
    SoundEmitterStopTransient(*this);
    if (entries != nullptr) {
        for (int i = 0; i < entries->count; ++i) {
            gOps->detach(this, entries->Get(i)->effect);
        }
        delete entries;
        entries = nullptr;
    }
    gOps->forget(this);
}

std::uint16_t SoundEmitterAdd(SoundEmitter& emitter, std::uint32_t effect, std::uint32_t soundId, std::uint16_t keep) {
    if (emitter.entries == nullptr) {
        auto* set = new (std::nothrow) SoundEntrySet(kSoundEntrySetCapacity, kSoundEntrySetGrowth);
        if (set == nullptr || set->InitSlots(kSoundEntrySetCapacity, kSoundEntrySetGrowth) == 0) {
            // Reached with a null set or with one whose slots could not be made; deleting null
            // does nothing, so one path serves both.
            delete set;
            gOps->detach(&emitter, effect);
            return 0;
        }
        emitter.entries = set;
    }
    auto* entry = new (std::nothrow) SoundEmitterEntry{effect, soundId, keep};
    // Ownership passes to the set only when Insert succeeds, so a refused entry is deleted here.
    if (entry == nullptr || emitter.entries->Insert(entry) == 0) {
        delete entry;
        gOps->detach(&emitter, effect);
        return 0;
    }
    return 1;
}

void SoundEmitterRemove(SoundEmitter& emitter, std::uint32_t effect) {
    if (effect != 0 && emitter.entries != nullptr) {
        emitter.entries->Remove(effect);
    }
}

void SoundEmitterMoveTo(SoundEmitter& emitter, const CellPoint& cell) {
    SoundEntrySet* set = emitter.entries;
    if (set == nullptr) {
        return;
    }
    for (void* e = PtrArraySelfFirst(*set, kPtrArrayForward); e != nullptr; e = PtrArraySelfNext(*set)) {
        gOps->move(&emitter, EntryOf(e).effect, cell.x, cell.y, cell.z);
    }
    PtrArraySelfEnd(*set);
}

void SoundEmitterStopTransient(SoundEmitter& emitter) {
    SoundEntrySet* set = emitter.entries;
    if (set == nullptr) {
        return;
    }
    // Walking from the last entry lets the current one be removed on the way, since closing its
    // gap shifts only entries already visited.
    for (void* e = PtrArraySelfFirst(*set, kPtrArrayBackward); e != nullptr; e = PtrArraySelfNext(*set)) {
        const SoundEmitterEntry& entry = EntryOf(e);
        if (entry.keep == 0) {
            // The handle is copied out first because the remove call may delete the entry, leaving
            // the reference dangling before the second removal uses it.
            const std::uint32_t effect = entry.effect;
            gOps->remove(&emitter, effect);
            // The sound layer may already have dropped the entry through SoundEmitterRemove.
            set->Remove(effect);
        }
    }
    PtrArraySelfEnd(*set);
}

void SoundEmitterPause(SoundEmitter& emitter, std::uint16_t pause) {
    SoundEntrySet* set = emitter.entries;
    if (set == nullptr) {
        return;
    }
    for (void* e = PtrArraySelfFirst(*set, kPtrArrayBackward); e != nullptr; e = PtrArraySelfNext(*set)) {
        const std::uint32_t effect = EntryOf(e).effect;
        // Sounds that do not loop are left alone, so they play on through a pause.
        if (gOps->isLooping(effect) == 0) {
            continue;
        }
        const int channel = gOps->channelOf(effect);
        if (channel < 0) {
            continue;
        }
        // The channel's present state is asked first, so repeating the same request does not pause
        // or resume it again.
        const bool paused = gOps->isChannelPaused(channel) != 0;
        if (pause != 0 && !paused) {
            gOps->pauseChannel(channel);
        } else if (pause == 0 && paused) {
            gOps->resumeChannel(channel);
        }
    }
    PtrArraySelfEnd(*set);
}

std::uint16_t SoundEmitterCount(const SoundEmitter& emitter) {
    return emitter.entries == nullptr ? 0 : static_cast<std::uint16_t>(emitter.entries->count);
}
