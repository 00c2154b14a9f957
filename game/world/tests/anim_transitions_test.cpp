#include "game/world/anim_transitions.h"

#include <gtest/gtest.h>

#include "game/world/tests/world_resources.h"
#include "tools/fixtures/anim_tables.h"

namespace {

using fixtures::MakeResource;
using fixtures::TsdEntry;

// In the table's order: from animation up, from label down, to animation up, to label down.
std::vector<TsdEntry> Table() {
    return {
        {100, 0, 300, 0, 900, 1}, //
        {200, 9, 300, 4, 901, 2}, //
        {200, 4, 300, 6, 902, 3}, //
        {200, 4, 300, 2, 903, 4}, //
        {200, 0, 300, 0, 904, 5}, //
        {200, 0, 400, 0, 905, 6}, //
        {500, 3, 600, 3, 906, 7}, //
    };
}

class AnimTransitionsTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        OpenResources({MakeResource("Tsd", 40, fixtures::WriteTsd(Table())),
                       MakeResource("Tsd", 41, fixtures::WriteTsd(Table(), true)),
                       MakeResource("Tsd", 42, fixtures::WriteTsd({})),
                       MakeResource("Tsd", 43, fixtures::WriteTsd({{1, 1, 2, 2, 3, 3}})), MakeResource("Tsd", 44, [] {
                           auto b = fixtures::WriteTsd(Table(), true);
                           b[5] = 8; // one entry more than the data holds
                           return b;
                       }())});
    }
};

TEST_F(AnimTransitionsTest, LookupsInBothByteOrders) {
    struct Case {
        std::uint32_t a;
        std::uint16_t al;
        std::uint32_t b;
        std::uint16_t bl;
        std::uint32_t via; // 0: none
        std::uint16_t viaLabel;
    };
    const Case cases[] = {
        {200, 5, 300, 7, 902, 3},  // the exact (A, a - 1, B, b - 1) entry
        {200, 5, 300, 3, 903, 4},  // exact again, the entry just after it in the table
        {200, 0, 300, 0, 904, 5},  // label wildcards on both sides: the key (A, 0, B, 0)
        {200, 0, 400, 9, 905, 6},  // from label 0 takes any label; to label 9 needs one below 9
        {200, 10, 300, 5, 901, 2}, // exact on the first entry of A
        {200, 8, 300, 5, 903, 4},  // no exact entry: the scan finds the first entry below both labels
        {200, 3, 300, 5, 904, 5},  // labels below a and b: only the (0, 0) entry qualifies
        {100, 0, 300, 1, 900, 1},  {200, 5, 500, 0, 0, 0}, // no entry to that animation
        {300, 0, 300, 0, 0, 0},                            // no entry from that animation: the scan stops past it
        {500, 3, 600, 3, 0, 0},                            // labels must lie below: 3 is not below 3
        {500, 4, 600, 4, 906, 7},
    };
    for (std::uint32_t id : {40u, 41u}) {
        AnimTransitions* t = LoadAnimTransitions(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->count, 7);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << id << ": " << c.a << "," << c.al << " -> " << c.b << "," << c.bl);
            std::uint32_t via = 0xAAAA;
            std::uint16_t viaLabel = 0xBB;
            const std::uint16_t found = AnimTransitionsLookup(t, c.a, c.al, c.b, c.bl, &via, &viaLabel);
            EXPECT_EQ(found, c.via != 0 ? 1 : 0);
            EXPECT_EQ(via, c.via != 0 ? c.via : 0xAAAA);
            EXPECT_EQ(viaLabel, c.via != 0 ? c.viaLabel : 0xBB);
        }
        ReleaseAnimTransitions(t);
    }
}

TEST_F(AnimTransitionsTest, EmptyAndSmallTablesAndDamage) {
    AnimTransitions* empty = LoadAnimTransitions(42);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(empty->entries, nullptr);
    EXPECT_EQ(AnimTransitionsFind(empty, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(AnimTransitionsFind(empty, 1, 1, 2, 2), nullptr);
    ReleaseAnimTransitions(empty);
    // One entry whose key sorts after every probe: the search ends below entry 0 without wrapping.
    AnimTransitions* one = LoadAnimTransitions(43);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(AnimTransitionsFind(one, 0, 0, 0, 0), nullptr);
    ASSERT_NE(AnimTransitionsFind(one, 1, 2, 2, 3), nullptr);
    ReleaseAnimTransitions(one);
    EXPECT_EQ(LoadAnimTransitions(44), nullptr);
    EXPECT_FALSE(InMemory("Tsd", 44));
    EXPECT_EQ(AnimTransitionsFind(nullptr, 1, 1, 1, 1), nullptr);
}

TEST_F(AnimTransitionsTest, CacheLoadsOnceAndReleasesOnRemove) {
    EXPECT_EQ(TransitionCacheGet(40), nullptr) << "no cache";
    ASSERT_EQ(NewTransitionCache(4, 2), 1);
    AnimTransitions* first = TransitionCacheGet(40);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(TransitionCacheGet(40), first);
    EXPECT_EQ(GetTransitionCache()->count, 1);
    EXPECT_EQ(TransitionCacheAdd(41), 1);
    EXPECT_EQ(TransitionCacheGet(99), nullptr);
    EXPECT_EQ(GetTransitionCache()->count, 2);
    EXPECT_TRUE(InMemory("Tsd", 40));
    EXPECT_EQ(TransitionCacheRemove(40), 1);
    EXPECT_FALSE(InMemory("Tsd", 40));
    EXPECT_EQ(TransitionCacheRemove(40), 0);
    EXPECT_TRUE(InMemory("Tsd", 41));
    DeleteTransitionCache();
    EXPECT_FALSE(InMemory("Tsd", 41));
    EXPECT_EQ(GetTransitionCache(), nullptr);
}

} // namespace
