/*
 * Tests how sound changes are queued, ordered, packed into bytes and dropped again. The list tests
 * queue records out of order and read them back through Records, which copies what matters into
 * plain values for comparison. The event-list tests then follow the list that the game keeps
 * globally: it is absent until NetEventListsStart runs on a simulating side, and it goes away with
 * DeleteNetEventLists. The global lists and the hooks outlive a test, so the fixture clears both
 * afterwards.
 */
#include "game/world/change_record.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/world/net_event_lists.h"
#include "game/world/volume.h"
#include "game/world/world_hooks.h"

namespace {

// Leaves out objectClass and objectWord, so the comparisons below say nothing about those two.
struct Seen {
    CellPoint cell;
    std::uint16_t value;
    std::uint8_t mode;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> Records(const ChangeRecordList& list) {
    std::vector<Seen> out;
    for (int i = 0; i < list.count; ++i) {
        const ChangeRecord& r = *list.Get(i);
        out.push_back({r.cell, r.value, r.mode});
    }
    return out;
}

TEST(ChangeRecordTest, ANewRecordHoldsTheEmptyValues) {
    // No list takes this record over, so the test has to delete it.
    ChangeRecord* r = NewChangeRecord();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->objectClass, 0);
    EXPECT_EQ(r->cell, (CellPoint{-1, -1, -1}));
    EXPECT_EQ(r->value, 0);
    EXPECT_EQ(r->mode, 0);
    EXPECT_EQ(r->objectWord, 0);
    delete r;
}

// The 14 bytes are the class and a zero byte, three 16-bit coordinates, the sound, the mode and a
// zero byte, then the object word. For example y = -2 becomes FE FF, and 7170, which is 0x1C02,
// becomes 02 1C.
TEST(ChangeRecordTest, TheWireFormHasZeroReservedBytesAndLittleEndianWords) {
    ChangeRecord r;
    r.objectClass = kChangeOwnerSkin;
    r.cell = {1, -2, 0x0304};
    r.value = 7170;
    r.mode = kChangePlayKeep;
    r.objectWord = 0x0C01; // slot 1, key 12
    const auto bytes = ChangeRecordBytes(r);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, kChangeRecordSize>{3, 0, 1, 0, 0xFE, 0xFF, 4, 3, 0x02, 0x1C, 3, 0, 0x01,
                                                                  0x0C}));
    const ChangeRecord back = ChangeRecordFromBytes(bytes);
    EXPECT_EQ(back.cell, r.cell);
    EXPECT_EQ(back.value, r.value);
    EXPECT_EQ(back.objectWord, r.objectWord);
    EXPECT_EQ(back.objectClass, r.objectClass);
    EXPECT_EQ(back.mode, r.mode);
}

// Greater z comes first, then smaller y: layer 4 leads, and within layer 3 the record with y = 0
// precedes the one with y = 2, whatever the order of queueing.
TEST(ChangeRecordTest, RecordsRunInTheViewOrderThenBySound) {
    ChangeRecordList* list = CreateChangeRecordList(1, 2, 10);
    ASSERT_NE(list, nullptr);
    QueueChangeRecord(list, 2, {1, 2, 3}, 5, kChangePlay, 0);
    QueueChangeRecord(list, 2, {5, 0, 3}, 5, kChangePlay, 0);
    QueueChangeRecord(list, 2, {0, 0, 4}, 5, kChangePlay, 0);
    EXPECT_EQ(Records(*list), (std::vector<Seen>{{{0, 0, 4}, 5, 2}, {{5, 0, 3}, 5, 2}, {{1, 2, 3}, 5, 2}}));
    DeleteChangeRecordList(list);
    // Deleting also clears the caller's pointer.
    EXPECT_EQ(list, nullptr);
}

// The stop of 9000 gives way to the later play of 9000, so one record with mode 2 is left for it.
// Sound 40 stays and sorts first, as the lower number.
TEST(ChangeRecordTest, TheSameSoundAtACellIsReplacedAndOtherSoundsKept) {
    ChangeRecordList* list = CreateChangeRecordList(1, 20, 10);
    QueueChangeRecord(list, 1, {2, 2, 2}, 9000, kChangeStop, 4);
    QueueChangeRecord(list, 1, {2, 2, 2}, 40, kChangePlay, 4);
    QueueChangeRecord(list, 1, {2, 2, 2}, 9000, kChangePlay, 4);
    EXPECT_EQ(Records(*list), (std::vector<Seen>{{{2, 2, 2}, 40, 2}, {{2, 2, 2}, 9000, 2}}));
    DeleteChangeRecordList(list);
}

TEST(ChangeRecordTest, ARefusedInsertFreesTheRecord) {
    ChangeRecordList* list = CreateChangeRecordList(1, kPtrArrayMaxSlots, 10);
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < kPtrArrayMaxSlots; ++i) {
        // Each record needs its own sound number, since a repeated one at the same cell would
        // replace the held record and the list would never fill.
        QueueChangeRecord(list, 2, {0, 0, 0}, static_cast<std::uint16_t>(i), kChangePlay, 0);
    }
    ASSERT_EQ(list->count, kPtrArrayMaxSlots);
    ChangeRecord* r = NewChangeRecord();
    EXPECT_EQ(list->Insert(r), 0); // ASan reports a leak if the record stays
    EXPECT_EQ(list->count, kPtrArrayMaxSlots);
    DeleteChangeRecordList(list);
}

class NetEventListsTest : public ::testing::Test {
protected:
    void TearDown() override {
        DeleteNetEventLists();
        ResetWorldHooks();
    }
};

int gStepResets = 0;
int gItemResets = 0;

TEST_F(NetEventListsTest, TheSimulatingSideMakesTheChangeListAndTheCountersReset) {
    WorldHooks hooks;
    hooks.resetCharacterStepCounter = [] { ++gStepResets; };
    hooks.resetItemPassCounter = [] { ++gItemResets; };
    // Both event-list tests count in these globals, so each starts them from zero.
    gStepResets = gItemResets = 0;
    SetWorldHooks(hooks);
    EXPECT_EQ(NetChangeList(), nullptr);
    NewNetEventLists();
    NetEventLists* lists = GetNetEventLists();
    ASSERT_NE(lists, nullptr);
    // A second call keeps the existing lists instead of making new ones.
    NewNetEventLists();
    EXPECT_EQ(GetNetEventLists(), lists);
    EXPECT_EQ(NetChangeList(), nullptr);
    NetEventListsStart(lists);
    ASSERT_NE(NetChangeList(), nullptr);
    EXPECT_EQ(NetChangeList()->capacity, 20);
    EXPECT_EQ(NetChangeList()->growth, 10);
    // The state-record sets come with the world synchronisation.
    EXPECT_EQ(NetSyncRecordSet(0), nullptr);
    EXPECT_EQ(gStepResets, 1);
    EXPECT_EQ(gItemResets, 1);
    // Leaves a record in the list, so the deletion below has something to free.
    QueueChangeRecord(NetChangeList(), 4, {0, 0, 0}, 1, 2, 15);
    DeleteNetEventLists(); // the records go with it
    EXPECT_EQ(GetNetEventLists(), nullptr);
    EXPECT_EQ(NetChangeList(), nullptr);
}

TEST_F(NetEventListsTest, ASideThatDoesNotSimulateMakesNoListsButResetsTheItemCounter) {
    WorldHooks hooks;
    hooks.simulating = [] { return std::uint16_t{0}; };
    hooks.resetCharacterStepCounter = [] { ++gStepResets; };
    hooks.resetItemPassCounter = [] { ++gItemResets; };
    gStepResets = gItemResets = 0;
    SetWorldHooks(hooks);
    NewNetEventLists();
    NetEventListsStart(GetNetEventLists());
    EXPECT_EQ(NetChangeList(), nullptr);
    Volume volume;
    // Without a change list the event is answered with 0, and handling it does not create one.
    EXPECT_EQ(volume.HandleEvent(kEventSoundPlay, 7130), 0); // nothing to queue into
    EXPECT_EQ(NetChangeList(), nullptr);
    EXPECT_EQ(gStepResets, 0);
    EXPECT_EQ(gItemResets, 1);
}

} // namespace
