// Arbitrary bytes as a batch of sound records, played on the silent device against a small fake World: a
// listener cell from the first six bytes, a count from the seventh (now and then more records than the
// bytes hold, which must be refused whole), then the records. Whatever they say, the list stays in its
// order, and every sound with an owner is registered in that owner's emitter under its current handle.
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/sound/positional_sounds.h"
#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_effect_def.h"
#include "engine/sound/sound_effects.h"
#include "engine/sound/sound_fader.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_sources.h"
#include "platform/testing.h"
#include "tools/fixtures/fuzz_pack.h"
#include "tools/fixtures/sound_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Stands in for a world object's emitter: the handles of the effects registered with it at
// present. Being a set, it holds a handle once however often it is added.
struct Owner {
    std::set<std::uint32_t> effects;
};
Owner gOwners[4];

// The fake World is 16 by 16 cells on 4 levels. Inside it an even word finds the owner of the kind
// and an odd one finds none, so word 6 at cell (3, 3, 1) has an owner and word 7 there has not.
// That lets the input reach both the owned and the ownerless paths.
void* Find(std::uint8_t kind, const SoundCell& cell, std::uint16_t word) {
    if (cell.x < 0 || cell.x > 15 || cell.y < 0 || cell.y > 15 || cell.z < 0 || cell.z > 3) {
        return nullptr;
    }
    return (word & 1) == 0 ? &gOwners[kind - 1] : nullptr;
}
std::uint16_t Add(void* owner, std::uint32_t effect, std::uint32_t, std::uint16_t) {
    static_cast<Owner*>(owner)->effects.insert(effect);
    return 1;
}
void Remove(void* owner, std::uint32_t effect) {
    static_cast<Owner*>(owner)->effects.erase(effect);
}
const SoundOwnerHooks kHooks{Find, Add, Remove};

// Sounds 1-4: a one-shot, a looping one, one on channel 0 only, an ambient-priority one.
bool Start() {
    setenv("GP2_HEADLESS", "1", 1);
    // With a stepped clock, time moves through StepClock and not with the machine's speed, so an
    // input that fails can be run again with the same timing.
    platform::testing::SetSteppedClock(1000);
    FileInit();
    if (MemHandleInit(1000, 200) != 1) {
        return false;
    }
    fixtures::AiffSpec a;
    a.rate = 22050;
    a.data = fixtures::BigEndianPcm16(std::vector<std::int16_t>(4410, 1000));
    std::vector<fixtures::PackedResource> list = {fixtures::MakeResource("AIF", 9, fixtures::BuildAiff(a))};
    const std::uint16_t flags[] = {0, kSidLooping, 0, 0};
    const std::uint32_t masks[] = {0xFF, 0xFF, 0x1, 0x3};
    for (std::uint16_t id = 1; id <= 4; ++id) {
        fixtures::SidSpec s;
        s.sampleId = 9;
        s.flags = flags[id - 1];
        s.channelMask = masks[id - 1];
        s.priority = static_cast<std::int16_t>(10 * id);
        s.params = {2, 6, id == 4 ? 0x18000u : 0u, 1};
        list.push_back(fixtures::MakeResource("SID", id, fixtures::BuildSid(s, id % 2 == 0)));
    }
    // The mixer is only started once the pack has opened; a failure of either makes every later
    // input return early.
    if (!fixtures::FuzzOpenPack(fixtures::FuzzPackPath("records", "R.KVX"), list) ||
        InitSoundMixer(1, 4, 2, 16, 22050) != 0) {
        return false;
    }
    ResetSoundChannels();
    ResetSoundSources();
    InstallSoundSources();
    SetSoundOwnerHooks(&kHooks);
    return true;
}

// Sounds without an owner or without an effect handle are passed over. For the rest the current
// handle must be in the owner's set, which fails if a sound gets a new handle and the owner is not
// told. It runs after each operation that may change handles or order.
void Check() {
    const PositionalSoundList& list = *GetPositionalSounds()->list;
    if (!list.InOrder()) {
        __builtin_trap();
    }
    for (int i = 0; i < list.count; ++i) {
        const PositionalSound& s = *list.Get(i);
        if (s.owner != nullptr && s.effect != 0 && static_cast<Owner*>(s.owner)->effects.count(s.effect) == 0) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x4000) {
        return 0;
    }
    // Start runs before the size test, so even a first input too short to use sets the engine up.
    static const bool started = Start();
    if (!started || size < 7) {
        return 0;
    }
    if (CreatePositionalSoundList() == 0) {
        __builtin_trap();
    }
    // x and y are little-endian 16-bit values and may lie outside the fake World: bytes FF FF give
    // -1. The level is masked to 0..3.
    const SoundCell listener{static_cast<std::int16_t>(data[0] | (data[1] << 8)),
                             static_cast<std::int16_t>(data[2] | (data[3] << 8)),
                             static_cast<std::int16_t>(data[4] & 3)};
    SetListener(listener);
    const std::span<const std::uint8_t> records(data + 7, size - 7);
    // Division drops a partial record at the end. With three whole records and an odd seventh byte
    // the count is 4 and nothing may be played; with an even one it is 3 and the answer must be
    // non-zero, which holds for a count of 0 too.
    const std::uint32_t fit = static_cast<std::uint32_t>(records.size() / kSoundRecordSize);
    const std::uint32_t count = fit + (data[6] & 1);
    const int played = PlaySoundRecordBytes(records, count);
    if ((count > fit) != (played == 0)) {
        __builtin_trap();
    }
    Check();
    for (int step = 0; step < 3; ++step) {
        // The sixth byte sets the pace, 66 to 321 a step, and its low three bits also set how far
        // the listener walks.
        platform::testing::StepClock(66 + data[5]);
        RunSoundChannelService();
        ServiceSoundEffects();
        StepSoundFades();
        ServicePositionalSounds();
        // Step 0 leaves the listener in place; by step 2 it is up to 14 cells away, so sounds can
        // pass in and out of hearing.
        SetListener({static_cast<std::int16_t>(listener.x + step * (data[5] & 7)), listener.y, listener.z});
        Check();
    }
    const PositionalSoundList& list = *GetPositionalSounds()->list;
    if (list.count > 0) {
        const PositionalSound& s = *list.Get(0);
        MovePositionalSound(s.effect, static_cast<std::int16_t>(s.cell.x + 1), s.cell.y, s.cell.z, s.owner);
        Check();
    }
    DestroyPositionalSounds();
    StopAllChannels();
    ResetSoundEffects();
    ResetSoundFader();
    // Cleared after the teardown, which may still call Remove. A handle left here could satisfy
    // Check for an unrelated sound of the next input.
    for (Owner& o : gOwners) {
        o.effects.clear();
    }
    return 0;
}
