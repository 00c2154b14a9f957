/*
 * Checks a map of ids to values whose room is set at creation: once it is full, Set answers 0 for
 * a new id but still updates a stored one.
 */
#include "engine/core/id_value_map.h"

#include <gtest/gtest.h>

namespace {

TEST(IdValueMapTest, FullMapRefusesNewIdsButUpdatesOld) {
    IdValueMap* map = IdValueMapCreate(1, 2);
    EXPECT_EQ(IdValueMapSet(*map, 5, 50), 1);
    EXPECT_EQ(IdValueMapSet(*map, 7, 70), 1);
    EXPECT_EQ(IdValueMapSet(*map, 9, 90), 0);
    EXPECT_EQ(IdValueMapSet(*map, 7, 71), 1);
    EXPECT_EQ(IdValueMapGet(*map, 7), 71u);
    // A missing id also reads as 0, so the Find below is what tells it from a stored 0.
    EXPECT_EQ(IdValueMapGet(*map, 9), 0u);
    EXPECT_EQ(IdValueMapFind(*map, 9), nullptr);
    // This overwrites stored values and adds no ids, so the count stays 2.
    IdValueMapSetAll(*map, 3);
    EXPECT_EQ(IdValueMapGet(*map, 5), 3u);
    EXPECT_EQ(map->count, 2);
    IdValueMapDestroy(map);
    EXPECT_EQ(map, nullptr);
}

TEST(IdValueMapTest, UnsizedMapHoldsNothing) {
    IdValueMap* map = IdValueMapCreate(0, 8);
    EXPECT_EQ(map->capacity, 0);
    EXPECT_EQ(IdValueMapSet(*map, 1, 1), 0);
    IdValueMapDestroy(map);
}

TEST(IdValueMapTest, IdZeroIsAnOrdinaryId) {
    IdValueMap* map = IdValueMapCreate(1, 3);
    EXPECT_EQ(IdValueMapFind(*map, 0), nullptr); // unused entries hold id 0 but are not in use
    EXPECT_EQ(IdValueMapSet(*map, 0, 4), 1);
    EXPECT_EQ(IdValueMapGet(*map, 0), 4u);
    IdValueMapDestroy(map);
}

} // namespace
