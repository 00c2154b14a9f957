#pragma once

// The positional sounds over the whole sound stack on the silent device, with a small fake World: a level
// box, owners at cells (or by id for characters) and emitters that record what is registered in them.
// A network step runs in the game's order: the background pass, the new positional frame, the step's
// sound records, then the listener at the player's cell.
#include <map>
#include <tuple>
#include <vector>

#include "engine/sound/positional_sounds.h"
#include "engine/sound/sound_fader.h"
#include "engine/sound/tests/sound_player_fixture.h"
#include "tools/fixtures/sound_set_writer.h"

struct FakeEmitter {
    struct Entry {
        std::uint32_t soundId = 0;
        std::uint16_t keep = 0;
    };
    std::map<std::uint32_t, Entry> entries; // by effect
    bool full = false;                      // refuses every add, as an emitter out of memory would
};

class FakeSoundWorld {
public:
    FakeSoundWorld() {
        current_ = this;
        SetSoundOwnerHooks(&kHooks);
    }
    ~FakeSoundWorld() {
        SetSoundOwnerHooks(nullptr);
        current_ = nullptr;
    }
    FakeSoundWorld(const FakeSoundWorld&) = delete;
    FakeSoundWorld& operator=(const FakeSoundWorld&) = delete;

    // Characters are found by id alone; the other kinds by cell and object word (0 for volumes).
    void Place(FakeEmitter& owner, std::uint8_t kind, const SoundCell& cell, std::uint16_t word = 0) {
        owners_[Key(kind, cell, word)] = &owner;
    }

    SoundCell low{0, 0, 0};
    SoundCell high{31, 31, 7};

private:
    using OwnerKey = std::tuple<int, int, int, int, int>;
    static OwnerKey Key(std::uint8_t kind, const SoundCell& c, std::uint16_t word) {
        if (kind == kSoundOwnerCharacter) {
            return {kind, 0, 0, 0, word};
        }
        return {kind, c.x, c.y, c.z, kind == kSoundOwnerVolume ? 0 : word};
    }
    bool Inside(const SoundCell& c) const {
        return c.x >= low.x && c.x <= high.x && c.y >= low.y && c.y <= high.y && c.z >= low.z && c.z <= high.z;
    }

    static void* Find(std::uint8_t kind, const SoundCell& cell, std::uint16_t word) {
        if (current_ == nullptr || !current_->Inside(cell)) {
            return nullptr;
        }
        auto it = current_->owners_.find(Key(kind, cell, word));
        return it == current_->owners_.end() ? nullptr : it->second;
    }
    static std::uint16_t Add(void* owner, std::uint32_t effect, std::uint32_t soundId, std::uint16_t keep) {
        auto* e = static_cast<FakeEmitter*>(owner);
        if (e->full) {
            DetachPositionalSound(effect, owner);
            return 0;
        }
        e->entries[effect] = {soundId, keep};
        return 1;
    }
    static void Remove(void* owner, std::uint32_t effect) { static_cast<FakeEmitter*>(owner)->entries.erase(effect); }

    static inline FakeSoundWorld* current_ = nullptr;
    static inline const SoundOwnerHooks kHooks{Find, Add, Remove};
    std::map<OwnerKey, FakeEmitter*> owners_;
};

class PositionalTest : public SoundPlayerTest {
protected:
    void SetUp() override {
        SoundPlayerTest::SetUp();
        ResetSoundFader();
        ASSERT_EQ(CreatePositionalSoundList(), 1);
    }
    void TearDown() override {
        DestroyPositionalSounds();
        ResetSoundFader();
        SoundPlayerTest::TearDown();
    }

    static PositionalSoundList& Sounds() { return *GetPositionalSounds()->list; }
    static int Count() { return Sounds().count; }
    static PositionalSound& At(int i) { return *Sounds().Get(i); }
    // The sound of an id (the last when there are more).
    static PositionalSound* Find(std::uint32_t soundId) {
        for (int i = Count() - 1; i >= 0; --i) {
            if (At(i).soundId == soundId) {
                return &At(i);
            }
        }
        return nullptr;
    }

    static int Play(const std::vector<fixtures::SoundRecordSpec>& records) {
        const std::vector<std::uint8_t> bytes = fixtures::BuildSoundRecords(records);
        return PlaySoundRecordBytes(bytes, static_cast<std::uint32_t>(records.size()));
    }

    // One background pass after ms (the silent device plays on with the clock): channels, effects and
    // fades as the shell runs them.
    static void Background(std::uint32_t ms) {
        platform::testing::StepClock(ms);
        RunSoundChannelService();
        ServiceSoundEffects();
        StepSoundFades();
    }
    // One network step, 66 ms after the last.
    static void NetStep(const SoundCell& player, const std::vector<fixtures::SoundRecordSpec>& records = {}) {
        Background(66);
        ServicePositionalSounds();
        if (!records.empty()) {
            Play(records);
        }
        SetListener(player);
    }
};
