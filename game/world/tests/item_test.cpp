/*
 * Checks single items, without a list around them: how they answer hide, show, used-up, move and
 * sound events, and what they report to the network lists. Most tests set an item up, send it an
 * event or a placement, and read its fields or the records it produced. Record tests swap the real
 * sets for RecordedItemStates, whose sets share one vector, while the sound test uses real event
 * lists. Hooks are global, so the fixture resets them on both sides of a test.
 */
#include "game/world/item.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/world/change_record.h"
#include "game/world/item_kinds.h"
#include "game/world/sync_record_set.h"
#include "game/world/tests/item_records.h"
#include "game/world/tests/world_resources.h"
#include "game/world/volume_skin.h"
#include "game/world/world_hooks.h"

namespace {

class ItemTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetWorldHooks();
        ResetItemHooks();
    }
    void TearDown() override {
        ResetWorldHooks();
        ResetItemHooks();
        // Releases the lists a test made with NewNetEventLists. A RecordedItemStates in the test
        // body is destroyed before this runs and has already unset its own lists, so they are not
        // deleted here.
        DeleteNetEventLists();
        WorldResourceTest::TearDown();
    }
};

// The two flags work as a count of up to two. A new item starts with the first set, one hide adds
// the second and another changes nothing. Shows then take them off in reverse, so two are needed
// before no flag is left.
TEST_F(ItemTest, TwoHideRequestsAreCountedAndOneShowLeavesTheFirst) {
    PlainItem item;
    item.kind = 2;
    ASSERT_EQ(item.itemFlags, kItemHideFirst); // a new item
    item.HandleEvent(kEventCommand, kItemCommandHide);
    EXPECT_EQ(item.itemFlags, kItemHideFirst | kItemHideSecond);
    EXPECT_EQ(item.translucency, kTranslucencyInvisible);
    item.HandleEvent(kEventCommand, kItemCommandHide);
    EXPECT_EQ(item.itemFlags, kItemHideFirst | kItemHideSecond);
    item.HandleEvent(kEventCommand, kItemCommandShow);
    EXPECT_EQ(item.itemFlags, kItemHideFirst);
    item.HandleEvent(kEventCommand, kItemCommandShow);
    EXPECT_EQ(item.itemFlags, 0);
}

TEST_F(ItemTest, HideAndShowRunOnTheSimulatingSideOnly) {
    WorldHooks hooks;
    // With simulating at 0, a hide would have added the second flag, so unchanged flags show that
    // the command was ignored.
    hooks.simulating = [] { return std::uint16_t{0}; };
    SetWorldHooks(hooks);
    PlainItem item;
    item.HandleEvent(kEventCommand, kItemCommandHide);
    item.HandleEvent(kEventCommand, kItemCommandHide);
    EXPECT_EQ(item.itemFlags, kItemHideFirst);
    EXPECT_EQ(item.translucency, 0);
}

// Two ways lead to removal, the used-up command and ItemRemove. Both must set the flag and give
// the bomb back exactly once, so the shared counter goes from 1 to 2.
TEST_F(ItemTest, AUsedUpItemIsMarkedAndGivenBack) {
    static int givenBack = 0;
    ItemHooks hooks;
    hooks.giveBack = [](std::uint16_t, Item&) { ++givenBack; };
    SetItemHooks(hooks);
    Bomb bomb(1);
    BombSetOwner(bomb, 4);
    givenBack = 0;
    bomb.HandleEvent(kEventCommand, kItemCommandUsedUp);
    EXPECT_NE(bomb.itemFlags & kItemRemove, 0);
    EXPECT_EQ(givenBack, 1);

    Bomb other(1);
    BombSetOwner(other, 4);
    ItemRemove(other);
    EXPECT_NE(other.itemFlags & kItemRemove, 0);
    EXPECT_EQ(givenBack, 2);
}

TEST_F(ItemTest, AMovableItemMovesByItsEventsOffsetsAndAgainstThemBackward) {
    struct Case {
        std::int8_t frameStep;
        CellPoint offset;
        CellPoint expected;
    };
    // The start is {2,3,3}. A frame step of 1 adds the offset and -1 subtracts it: {0,-2,1} leads
    // to {2,1,4} forward and to {2,5,2} backward. Negative parts also show that packing keeps the
    // sign.
    const Case cases[] = {
        {1, {1, 0, 0}, {3, 3, 3}},   {-1, {1, 0, 0}, {1, 3, 3}},  {1, {0, -2, 1}, {2, 1, 4}},
        {-1, {0, -2, 1}, {2, 5, 2}}, {1, {-1, 1, -1}, {1, 4, 2}},
    };
    for (const Case& c : cases) {
        MarkerItem item;
        item.SetCell({2, 3, 3});
        item.frameStep = c.frameStep;
        EXPECT_EQ(item.HandleEvent(kEventMove, PackCellOffset(c.offset)), 0);
        EXPECT_EQ(item.cell, c.expected);
        // The pixel position is kept beside the cell, so a move has to bring both up to date.
        LevelPixel pixel;
        ProjectCell(c.expected, pixel);
        EXPECT_EQ(item.levelPixel, pixel);
    }
    // A plain item takes event 4 as any object does: it does not move.
    PlainItem still;
    still.SetCell({2, 3, 3});
    still.HandleEvent(kEventMove, PackCellOffset({1, 0, 0}));
    EXPECT_EQ(still.cell, (CellPoint{2, 3, 3}));
}

TEST_F(ItemTest, StateRecordsGoOutByListAndKindAndCarryTheItem) {
    RecordedItemStates states;
    std::vector<SyncRecord>& gRecords = RecordedItemStates::Records();
    struct Case {
        std::uint16_t kind;
        std::uint16_t list;
        bool goes;
    };
    // Whether a record goes depends on kind and list together. Kind 1 is held back on lists 2 and
    // 3 but goes on list 1, and kind 16 goes on list 0 but not on list 3.
    const Case cases[] = {{15, 2, true},  {1, 2, false}, {2, 3, true},  {1, 3, false},
                          {16, 3, false}, {1, 1, true},  {16, 0, true}, {15, 3, true}};
    for (const Case& c : cases) {
        gRecords.clear();
        Item* item = CreateItem(static_cast<std::int16_t>(c.kind), 0x0203);
        item->imageKind = kImageKindScript; // linked items send only animation scripts
        item->QueueNetState(c.list, 0);
        EXPECT_EQ(gRecords.size(), c.goes ? 1u : 0u) << c.kind << " " << c.list;
        DeleteItemRef(item);
    }

    gRecords.clear();
    Bomb bomb(3);
    // The values have unequal bytes, and one is negative, so a swapped, shortened or misplaced
    // field changes the record.
    bomb.cell = {0x0102, -2, 7};
    bomb.tag = 0x0A0B;
    bomb.animationId = 0x12345678;
    bomb.itemFlags = 0x31;
    bomb.imageFrame = 9;
    bomb.flags = 0x0405;
    bomb.spriteFrame = 6;
    bomb.index = 2;
    bomb.reach = 3;
    bomb.QueueNetState(1, 1);
    ASSERT_EQ(gRecords.size(), 1u);
    // Words are stored low byte first: x 0x0102 becomes 02 01 and y -2 becomes FE FF. Only the low
    // half of the animation id 0x12345678 is kept, as 78 56. The last byte packs two half bytes, 3
    // above the index 2.
    const std::uint8_t expected[20] = {1,    5,    0x02, 0x01, 0xFE, 0xFF, 7,    0,    15, 3,
                                       0x0B, 0x0A, 0x78, 0x56, 0x31, 9,    0x05, 0x04, 6,  0x32};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(gRecords[0].bytes[i], expected[i]) << i;
    }
}

TEST_F(ItemTest, SoundTriggersNameTheItemsKind) {
    // The lists must exist and be started before the event, as the sound trigger is recorded in
    // the change list they provide.
    NewNetEventLists();
    NetEventListsStart(GetNetEventLists());
    PickupItem gold(1);
    gold.SetCell({3, 4, 5});
    gold.HandleEvent(kEventSoundKeep, 7200);
    ChangeRecordList* changes = NetChangeList();
    ASSERT_EQ(changes->count, 1);
    const ChangeRecord& r = *changes->Get(0);
    EXPECT_EQ(r.objectClass, kChangeOwnerItem);
    EXPECT_EQ(r.cell, (CellPoint{3, 4, 5}));
    EXPECT_EQ(r.value, 7200);
    EXPECT_EQ(r.mode, kChangePlayKeep);
    EXPECT_EQ(r.objectWord, 1);
}

TEST_F(ItemTest, PlacingStartsTheBaseAnimationAtTheCellAndTellsTheOthersSidesOfIt) {
    RecordedItemStates states;
    PickupItem gold(1);
    // Animation 0 asks for the item's base animation, which is 100 for this gold. A nonzero id,
    // such as 101 below, is started as given.
    ItemPlace(gold, {1, 2, 3}, 0, 0);
    EXPECT_EQ(gold.cell, (CellPoint{1, 2, 3}));
    EXPECT_EQ(gold.animationId, 100u);
    PlainItem plain;
    plain.kind = 2;
    ItemPlace(plain, {1, 2, 3}, 0, 0);
    ASSERT_EQ(RecordedItemStates::Records().size(), 1u); // the start went through the update
    EXPECT_EQ(RecordedItemStates::Records()[0].bytes[0], 1);
    ItemPlace(gold, {1, 2, 4}, 101, 0);
    EXPECT_EQ(gold.animationId, 101u);
    // Zero here means the animation was started at once and not left waiting in the queue.
    EXPECT_EQ(gold.queuedAnimation, 0u);
    EXPECT_EQ(gold.SequenceId(101), 7001u);
    EXPECT_EQ(gold.ImageTable(), kImageTableItems);
}

} // namespace
