/*
 * Checks that placing an item in the editor sets its cell and starts its base animation at once,
 * 200 for kind 2, without recording an item state.
 */
#include <gtest/gtest.h>

#include "game/world/item_kinds.h"
#include "game/world/tests/item_records.h"
#include "game/world/tests/world_resources.h"

namespace {

using ItemEditorTest = WorldResourceTest;

TEST_F(ItemEditorTest, TheEditorStartsAPlacedItemAtOnceAndTellsNoOne) {
    RecordedItemStates states;
    PlainItem plain;
    plain.kind = 2;
    ItemPlace(plain, {1, 2, 3}, 0, 0);
    EXPECT_EQ(plain.animationId, 200u);
    EXPECT_EQ(plain.cell, (CellPoint{1, 2, 3}));
    EXPECT_TRUE(RecordedItemStates::Records().empty());
}

} // namespace
