/*
 * Checks sound sets: drawing ids in shuffled rounds, loading them through a cache from resources
 * in either byte order, refusing bad counts, and a round trip through a file. A set holds a count,
 * its ids and an index into the current round, and an index equal to the count makes the next
 * request shuffle. The cache keeps its resources in use until it is destroyed.
 */
#include "engine/sound/sound_set.h"

#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/file_layer.h"
#include "engine/core/random.h"
#include "engine/sound/tests/sound_resources.h"
#include "tools/fixtures/sound_set_writer.h"

namespace {

class SoundSetTest : public SoundResourceTest {
protected:
    void TearDown() override {
        // The cached sets hold resources, so they are given back before the base tear-down shuts
        // the resource manager.
        DestroySoundSetCache();
        SoundResourceTest::TearDown();
    }

    static void Fill(SoundSet& set, const std::vector<std::uint32_t>& ids) {
        const std::vector<std::uint8_t> bytes = fixtures::BuildSsa(ids);
        EXPECT_EQ(ReadSoundSetFromMemory(set, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 1);
    }
};

TEST_F(SoundSetTest, EachIdComesOnceARoundInANewOrderEachRound) {
    // A fixed seed makes the shuffles, and so the check for different orders at the end,
    // repeatable.
    SeedRandomWith(7);
    SoundSet set;
    Fill(set, {11, 12, 13});
    EXPECT_EQ(set.index, 3) << "the first request shuffles";
    std::vector<std::vector<std::uint32_t>> rounds;
    for (int round = 0; round < 6; ++round) {
        std::vector<std::uint32_t> got;
        for (int i = 0; i < 3; ++i) {
            got.push_back(NextSoundInSet(&set));
        }
        // Stored before sorting, as the order drawn is what the last check compares; the sorted
        // copy shows that no id was missed or repeated.
        rounds.push_back(got);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, (std::vector<std::uint32_t>{11, 12, 13})) << round;
    }
    // A set of the six rounds collapses equal orders, so more than one entry proves at least one
    // reshuffle.
    EXPECT_GT(std::set<std::vector<std::uint32_t>>(rounds.begin(), rounds.end()).size(), 1u) << "reshuffled";
}

TEST_F(SoundSetTest, OneIdAlwaysAndNoneGiveNoSound) {
    SoundSet one;
    Fill(one, {42});
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(NextSoundInSet(&one), 42u);
    }
    SoundSet empty;
    // A record without ids is valid and reads as an empty set. Both it and a null set answer id 0,
    // meaning no sound.
    Fill(empty, {});
    EXPECT_EQ(NextSoundInSet(&empty), 0u);
    EXPECT_EQ(NextSoundInSet(nullptr), 0u);
    ShuffleSoundSet(nullptr);
}

TEST_F(SoundSetTest, TheCacheLoadsEitherByteOrderOnceAndGivesItBackAtTheEnd) {
    // 70000 and 80000 do not fit in 16 bits, so an id cut short shows up, as does one read in the
    // wrong byte order.
    ASSERT_NE(Pack("Sets.KVX", {fixtures::MakeResource("Ssa", 5, fixtures::BuildSsa({1, 2, 70000}, false)),
                                fixtures::MakeResource("Ssa", 6, fixtures::BuildSsa({3, 4, 80000}, true))}),
              0u);
    EXPECT_EQ(GetSoundSet(5), nullptr) << "no cache: no sets";
    ASSERT_EQ(CreateSoundSetCache(kSoundSetCacheCapacity, kSoundSetCacheGrowth), 1);
    for (std::uint32_t id : {5u, 6u}) {
        SoundSet* set = GetSoundSet(id);
        ASSERT_NE(set, nullptr) << id;
        EXPECT_EQ(set->setId, id);
        ASSERT_EQ(set->count, 3);
        const std::vector<std::uint32_t> ids(set->ids.get(), set->ids.get() + 3);
        EXPECT_EQ(ids, id == 5 ? (std::vector<std::uint32_t>{1, 2, 70000}) : (std::vector<std::uint32_t>{3, 4, 80000}));
        EXPECT_EQ(FileTagType(set->tag), kTagKindSoundSet);
        // The same pointer comes back, so the second request did not load the set again.
        EXPECT_EQ(GetSoundSet(id), set) << "cached";
        EXPECT_EQ(IsResourceInUse(kSsaResourceType, static_cast<std::uint16_t>(id)), 1);
    }
    EXPECT_EQ(GetSoundSet(7), nullptr);
    // The low 16 bits of 0x10005 are 5, so cutting the id down to a resource id would wrongly find
    // set 5.
    EXPECT_EQ(GetSoundSet(0x10005), nullptr) << "no resource id is that large";
    // The failed lookups of 7 and 0x10005 must not have taken a place in the cache.
    EXPECT_EQ(GetSoundSetCache()->count, 2);
    DestroySoundSetCache();
    EXPECT_EQ(IsResourceInUse(kSsaResourceType, 5), 0);
    EXPECT_EQ(IsResourceInUse(kSsaResourceType, 6), 0);
    EXPECT_EQ(GetSoundSet(5), nullptr);
}

TEST_F(SoundSetTest, ACountLargerThanTheDataIsRefusedInEitherOrder) {
    for (bool other : {false, true}) {
        // The record claims three ids but carries two, so trusting its count would read past the
        // data.
        std::vector<std::uint8_t> bytes = fixtures::BuildSsaWithCount({1, 2}, 3, other);
        std::vector<std::uint8_t> copy = bytes;
        if (other) {
            // The size has to be checked before any swapping, since a half-converted record could
            // no longer be read in either order.
            EXPECT_EQ(SsaConvertByteOrder(copy.data(), static_cast<std::uint32_t>(copy.size())), 0);
            EXPECT_EQ(copy, bytes) << "nothing swapped";
        }
        SoundSet set;
        EXPECT_EQ(ReadSoundSetFromMemory(set, bytes.data(), static_cast<std::uint32_t>(bytes.size())), 0) << other;
        EXPECT_EQ(set.count, 0);
    }
    ASSERT_NE(Pack("Bad.KVX", {fixtures::MakeResource("Ssa", 8, fixtures::BuildSsaWithCount({1, 2}, 3, true)),
                               fixtures::MakeResource("Ssa", 9, fixtures::BuildSsaWithCount({1, 2}, 3, false))}),
              0u);
    ASSERT_EQ(CreateSoundSetCache(4, 2), 1);
    EXPECT_EQ(GetSoundSet(8), nullptr);
    EXPECT_EQ(GetSoundSet(9), nullptr);
    // The resource has to be released when its contents are refused, or it would stay in use with
    // no set to give it back.
    EXPECT_EQ(IsResourceInUse(kSsaResourceType, 9), 0) << "a refused set holds nothing";
}

TEST_F(SoundSetTest, WrittenAndReadBackThroughAFile) {
    SoundSet set;
    Fill(set, {9, 8, 7, 6});
    const std::string path = WriteHostFile("set.ssa", {});
    FileId out = FileOpen(path.c_str(), kFileRead | kFileWrite);
    ASSERT_NE(out, 0u);
    ASSERT_EQ(WriteSoundSet(set, out), 1);
    FileClose(out);
    FileId in = FileOpen(path.c_str(), kFileRead);
    ASSERT_NE(in, 0u);
    SoundSet back;
    ASSERT_EQ(ReadSoundSet(back, in), 1);
    FileClose(in);
    EXPECT_EQ(back.tag, set.tag);
    ASSERT_EQ(back.count, 4);
    EXPECT_EQ(std::vector<std::uint32_t>(back.ids.get(), back.ids.get() + 4), (std::vector<std::uint32_t>{9, 8, 7, 6}));
    // The index comes back equal to the count, so the first request from a set that was read
    // shuffles it.
    EXPECT_EQ(back.index, 4);

    SoundSet kept;
    Fill(kept, {5});
    const std::vector<std::uint8_t> bytes = fixtures::BuildSsa({1, 2, 3});
    // One byte is missing from the last id. The reader has to find this before it touches the set,
    // so the old id 5 survives.
    EXPECT_EQ(ReadSoundSetFromMemory(kept, bytes.data(), static_cast<std::uint32_t>(bytes.size() - 1)), 0);
    ASSERT_EQ(kept.count, 1) << "a short record leaves the set as it was";
    EXPECT_EQ(kept.ids[0], 5u);
}

} // namespace
