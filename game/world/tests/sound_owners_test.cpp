/*
 * Checks how a sound record leads to the emitter that holds its sound, and what becomes of the
 * sound when that emitter moves or goes. Both fixtures install a level with at most one volume
 * together with the owner searches. The first asks FindSoundOwner directly, while the second plays
 * record bytes through the positional sound list. The level and the searches answer from gVolume
 * and gSkin, so a test changes what can be found by setting these pointers.
 */
#include "game/world/sound_owners.h"

#include <gtest/gtest.h>

#include "engine/sound/positional_sounds.h"
#include "engine/sound/sound_effect_def.h"
#include "engine/sound/sound_fader.h"
#include "engine/sound/tests/sound_player_fixture.h"
#include "game/world/sound_emitter.h"
#include "game/world/volume.h"
#include "game/world/volume_skin.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/sound_set_writer.h"
#include "tools/fixtures/sound_writer.h"

namespace {

// While this is null the level's one occupied cell reads as empty.
Volume* gVolume = nullptr;
EmitterSkin* gSkin = nullptr;

class OneVolumeLevel : public CellQuery {
public:
    void LevelBounds(CellPoint& a, CellPoint& b) const override {
        // Corner a holds the high x and z and the low y, and b the opposite ends, so the box is x
        // 0-9, y 0-9, z 0-3.
        a = {9, 0, 3};
        b = {0, 9, 0};
    }
    GameObject* VolumeAt(const CellPoint& c) const override { return c == CellPoint{2, 3, 1} ? gVolume : nullptr; }
    GameObject* CharacterAt(const CellPoint&) const override { return nullptr; }
    std::uint32_t VolumeFlags(const GameObject&) const override { return 0; }
    std::uint8_t VolumePassMask(const GameObject&) const override { return 0; }
    bool IsKind4(const GameObject&) const override { return false; }
    bool IsKind5(const GameObject&) const override { return false; }
    bool VolumeHasKey8Toward(const GameObject&, std::uint8_t) const override { return false; }
    bool VolumeHasKey8Skin(const GameObject&, int) const override { return false; }
};

class SoundOwnersTest : public ::testing::Test {
protected:
    void SetUp() override {
        gVolume = &volume_;
        gSkin = &skin_;
        SetCellQuery(&level_);
        SoundOwnerSearches searches;
        // Id 5 leads to the volume: the search returns a GameObject, so no real character is
        // needed to see its answer come through.
        searches.characterById = [](std::uint16_t id) -> GameObject* { return id == 5 ? gVolume : nullptr; };
        searches.skinAt = [](const CellPoint& c, std::uint8_t slot, std::uint8_t selector) -> EmitterSkin* {
            // Slot and selector come from the record's object word. 0x0102 gives slot 2 from the
            // low byte and selector 1 from the high byte.
            return c == CellPoint{4, 4, 0} && slot == 2 && selector == 1 ? gSkin : nullptr;
        };
        InstallSoundOwners(searches);
    }
    void TearDown() override {
        // The searches and the query are withdrawn here, before the members they point to are
        // destroyed.
        RemoveSoundOwners();
        SetCellQuery(nullptr);
    }

    static void* Owner(std::uint8_t kind, SoundCell cell, std::uint16_t word = 0) {
        SoundRecord r;
        r.ownerKind = kind;
        r.cell = cell;
        r.objectWord = word;
        return FindSoundOwner(r);
    }

    Volume volume_;
    EmitterSkin skin_;
    OneVolumeLevel level_;
};

TEST_F(SoundOwnersTest, RecordsFindTheEmittersOfTheirOwnersInsideTheLevel) {
    // The cast to SoundEmitter comes first because a base class may lie at another address than
    // the whole object, and the result is compared as a bare void pointer.
    void* volume = static_cast<void*>(static_cast<SoundEmitter*>(&volume_));
    void* skin = static_cast<void*>(static_cast<SoundEmitter*>(&skin_));
    EXPECT_EQ(Owner(kSoundOwnerVolume, {2, 3, 1}), volume);
    EXPECT_EQ(Owner(kSoundOwnerVolume, {2, 3, 0}), nullptr);
    EXPECT_EQ(Owner(kSoundOwnerCharacter, {1, 1, 1}, 5), volume);
    EXPECT_EQ(Owner(kSoundOwnerCharacter, {1, 1, 1}, 6), nullptr);
    // Id 5 would be found, so it is x 10, one past the box, that rules this record out.
    EXPECT_EQ(Owner(kSoundOwnerCharacter, {10, 1, 1}, 5), nullptr) << "outside the level";
    EXPECT_EQ(Owner(kSoundOwnerSkin, {4, 4, 0}, 0x0102), skin);
    // The same slot with selector 0 matches no skin.
    EXPECT_EQ(Owner(kSoundOwnerSkin, {4, 4, 0}, 0x0002), nullptr);
    EXPECT_EQ(Owner(kSoundOwnerItem, {2, 3, 1}, 1), nullptr) << "no World: no items";
    SetCellQuery(nullptr);
    EXPECT_EQ(Owner(kSoundOwnerVolume, {2, 3, 1}), nullptr) << "no level";
    // With the level back in place but the searches removed, the cell that was found at the start
    // must give nothing.
    RemoveSoundOwners();
    SetCellQuery(&level_);
    EXPECT_EQ(Owner(kSoundOwnerVolume, {2, 3, 1}), nullptr);
}

// The whole way round: a record's sound registered in a real volume's emitter, moved with the volume out of
// its placeholder into hearing, and stopped when the volume goes.
class SoundOwnersPlayTest : public SoundPlayerTest {
protected:
    void SetUp() override {
        SoundPlayerTest::SetUp();
        // The test makes its own volume on the heap, so that it can delete it halfway through.
        gVolume = nullptr;
        ResetSoundFader();
        fixtures::AiffSpec a;
        a.rate = 22050;
        a.data = fixtures::BigEndianPcm16(std::vector<std::int16_t>(22050, 1000));
        fixtures::SidSpec loop;
        // Names the AIF resource 2 packed below. The record played in the test refers to the SID
        // resource, by its id 100.
        loop.sampleId = 2;
        // Looping keeps the effect playing, so the checks do not depend on how long the sample
        // lasts.
        loop.flags = kSidLooping;
        loop.params = {4, 12, 0, 1};
        ASSERT_NE(Pack("Owners.KVX", {fixtures::MakeResource("AIF", 2, fixtures::BuildAiff(a)),
                                      fixtures::MakeResource("SID", 100, fixtures::BuildSid(loop))}),
                  0u);
        SetCellQuery(&level_);
        InstallSoundOwners();
        ASSERT_EQ(CreatePositionalSoundList(), 1);
        SetListener({0, 0, 0});
    }
    void TearDown() override {
        // The positional sounds go before the owner searches, the level and the sound player they
        // were set up on.
        DestroyPositionalSounds();
        RemoveSoundOwners();
        SetCellQuery(nullptr);
        gVolume = nullptr;
        ResetSoundFader();
        SoundPlayerTest::TearDown();
    }
    OneVolumeLevel level_;
};

TEST_F(SoundOwnersPlayTest, TheVolumesEmitterFollowsItsSoundAndStopsItWhenItGoes) {
    auto* volume = new Volume;
    gVolume = volume;
    // The volume stands at (2, 3, 1) for the level; the listener is far enough for the placeholder.
    const std::vector<std::uint8_t> bytes =
        fixtures::BuildSoundRecords({{kSoundOwnerVolume, 2, 3, 1, 100, kSoundActionPlay, 0}});
    // The listener is 38 cells from the volume in x and 37 in y, so the sound starts as a
    // placeholder.
    SetListener({40, 40, 3});
    ASSERT_EQ(PlaySoundRecordBytes(bytes, 1), 1);
    // A reference into the list, so it shows the new effect after the move without another lookup.
    // It must not be used once the volume is deleted.
    PositionalSound& s = *GetPositionalSounds()->list->Get(0);
    ASSERT_EQ(s.effect, PlaceholderEffect(100));
    ASSERT_EQ(SoundEmitterCount(*volume), 1);
    EXPECT_EQ(volume->entries->Get(0)->effect, PlaceholderEffect(100));

    // Now 2 cells from the listener in x and y, near enough for a real effect to replace the
    // placeholder.
    SoundEmitterMoveTo(*volume, {38, 38, 3});
    ASSERT_FALSE(IsPlaceholderEffect(s.effect));
    // Copied out because the list entry is gone by the time the last check needs the number.
    const std::uint32_t effect = s.effect;
    ASSERT_EQ(SoundEmitterCount(*volume), 1);
    // The emitter's entry has to take the new number too, or the emitter could no longer stop the
    // sound.
    EXPECT_EQ(volume->entries->Get(0)->effect, effect);
    EXPECT_EQ(IsSoundEffectPlaying(effect), 1);

    // Cleared before the delete, so the level cannot hand out a destroyed volume.
    gVolume = nullptr;
    delete volume;
    EXPECT_EQ(GetPositionalSounds()->list->count, 0) << "an unkept sound goes with its owner";
    EXPECT_EQ(IsSoundEffectPlaying(effect), 0);
}

} // namespace
