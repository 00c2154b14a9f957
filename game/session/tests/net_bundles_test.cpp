/*
 * Checks how the lists of world changes become network bundles and how a received bundle is taken
 * apart again. Tests put records into the lists, call NetSendBundles, and look either at the raw
 * bytes that Record kept or at the queues that NetSplitBundle filled. Bundle 620 carries creations
 * and removals, which arrive as messages 600 and 601; bundle 621 carries state records, which
 * arrive as 602, and change records. Single play sends the parts raw and mode 3 sends them packed,
 * so several tests run in both.
 */
#include "game/session/net_bundles.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/memory_handles.h"
#include "game/session/net_directplay.h"
#include "game/session/net_mode.h"
#include "game/session/net_queue.h"
#include "game/session/net_send.h"
#include "game/session/sync_records.h"
#include "game/session/zero_run.h"
#include "game/world/net_event_lists.h"
#include "game/world/tests/world_resources.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/sync_record_writer.h"

namespace {

using fixtures::NetBytes;

constexpr std::uint32_t kHost = 7;

std::vector<NetBytes>& Sent() {
    static std::vector<NetBytes> sent;
    return sent;
}

void Record(NetMessage* m) {
    // Keeps a copy of the whole message, head included, for comparison after the handler has
    // returned.
    Sent().emplace_back(m->bytes, m->bytes + m->length);
}

// Delivered bundles go straight into the queues, as the game handler does.
void Split(NetMessage* m) {
    Record(m);
    NetSplitBundle(*m);
}

class NetBundlesTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetWorldHooks();
        NetSendReset();
        // Local and host id are the same, so this side acts as the host, and kHost is the sender
        // in the expected bundles.
        NetSetIds(kHost, kHost);
        NetSetMode(kNetModeSingle);
        // Installed before the lists are made and, in TearDown, removed only after they are
        // deleted, so the hooks are there for the whole life of the sets.
        InstallSyncRecordSets();
        NewNetEventLists();
        NetEventListsStart(GetNetEventLists());
        NetCreateQueues();
        Sent().clear();
        NetSetHandler(Record);
    }
    void TearDown() override {
        NetDeleteQueues();
        DeleteNetEventLists();
        SetSyncRecordSetHooks(nullptr, nullptr);
        NetSetMode(kNetModeSingle);
        NetSetIds(kNetNoPlayer, kNetNoPlayer);
        NetSendReset();
        ResetWorldHooks();
        WorldResourceTest::TearDown();
    }

    static NetEventLists& Lists() { return *GetNetEventLists(); }

    static void Put(SyncRecordSet* set, const NetBytes& bytes) {
        // Takes a record from the set, fills it and inserts it. The bytes must fit the record's
        // array, as std::copy does not check. A failed ASSERT here leaves only this helper, and
        // the test goes on.
        SyncRecord* r = SyncRecordTake(set, 0);
        ASSERT_NE(r, nullptr);
        std::copy(bytes.begin(), bytes.end(), r->bytes.begin());
        ASSERT_EQ(SyncRecordInsert(set, r), 1);
    }
    static void PutChange(std::int16_t x, std::uint16_t sound) {
        // The fields must stay the same as in ChangeBytes, which builds the bytes expected on the
        // wire for a change made here with the same arguments.
        ChangeRecord* c = NewChangeRecord();
        c->objectClass = kChangeOwnerItem;
        c->cell = {x, 2, 3};
        c->value = sound;
        c->mode = kChangePlay;
        c->objectWord = 5;
        ASSERT_EQ(Lists().changes->Insert(c), 1);
    }
    static NetBytes ChangeBytes(std::int16_t x, std::uint16_t sound) {
        ChangeRecord c;
        c.objectClass = kChangeOwnerItem;
        c.cell = {x, 2, 3};
        c.value = sound;
        c.mode = kChangePlay;
        c.objectWord = 5;
        const auto b = ChangeRecordBytes(c);
        return NetBytes(b.begin(), b.end());
    }
    static NetBytes Volume(std::int16_t x, std::uint8_t repeat = 0) {
        // One volume record of 20 bytes. Different x values give records that can be told apart,
        // and repeat is the record's first byte.
        return fixtures::VolumeSyncBytes({repeat, {x, 1, 1}, 1, 0x10, 0, 0, 0, 0});
    }
    static NetBytes Payload(ReceivedMessage* m) {
        const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(m->payload));
        // Copied while the handle is locked, since the pointer is not to be used after the unlock.
        NetBytes bytes(p, p + m->header.size);
        MemHandleUnlock(m->payload);
        return bytes;
    }
    // Every queued payload of a type, in queue order, joined.
    static NetBytes Drain(std::uint32_t type) {
        NetBytes all;
        // Popping ends at null, so a type with nothing queued gives empty bytes. Each popped
        // message is the caller's to delete. Joining the payloads makes the result independent of
        // how many messages the records were spread over.
        while (ReceivedMessage* m = NetPopMessage(type)) {
            for (std::uint8_t b : Payload(m)) {
                all.push_back(b);
            }
            DeleteReceivedMessage(&m);
        }
        return all;
    }
};

TEST_F(NetBundlesTest, GoldenBundlesInSingleAndNetworkPlay) {
    const NetBytes vol = Volume(3);
    const NetBytes gone = Volume(4);
    const NetBytes change = ChangeBytes(1, 77);
    // A case with creations or removals switched off expects that part to be empty in the bundle,
    // while the bundle itself is still sent.
    struct Case {
        std::uint16_t mode;
        bool creations;
        bool removals;
    };
    for (const Case& c :
         {Case{kNetModeSingle, true, true}, Case{kNetModeSingle, false, true}, Case{kNetModeSingle, true, false},
          Case{3, true, true}, Case{3, false, true}, Case{3, true, false}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.creations << c.removals);
        NetSetMode(c.mode);
        Sent().clear();
        if (c.creations) {
            Put(Lists().creations, vol);
        }
        if (c.removals) {
            Put(Lists().removals, gone);
        }
        PutChange(1, 77);
        // Read before sending, because the first bundle carries this number and the second the
        // next one.
        const std::uint32_t sequence = NetGetSequence();
        EXPECT_EQ(NetSendBundles(), 2);
        const bool packed = c.mode != kNetModeSingle;
        ASSERT_EQ(Sent().size(), 2u);
        EXPECT_EQ(Sent()[0], fixtures::BundleBytes(620, kHost, sequence, c.creations ? vol : NetBytes{},
                                                   c.removals ? gone : NetBytes{}, packed));
        // No state record was put in, so the first part is empty and the change record travels as
        // the second.
        EXPECT_EQ(Sent()[1], fixtures::BundleBytes(621, kHost, sequence + 1, {}, change, packed));
        // Sending empties these lists; what is left over would go out again in the next case.
        EXPECT_EQ(Lists().creations->count + Lists().removals->count + Lists().changes->count, 0);
    }
}

TEST_F(NetBundlesTest, EmptyListsSendNothing) {
    EXPECT_EQ(NetSendBundles(), 0);
    EXPECT_TRUE(Sent().empty());
    Put(Lists().stateChanges, Volume(1));
    EXPECT_EQ(NetSendBundles(), 1);
    ASSERT_EQ(Sent().size(), 1u);
    // The type is the first four bytes of a message, so a view of length 4 is enough to read it.
    EXPECT_EQ(NetGetU32(NetMessage{Sent()[0].data(), 4}, 0), 621u);
}

TEST_F(NetBundlesTest, StateRecordsAreRepeatedByTheirCount) {
    // A count of 2 goes out three times, with 2, 1 and 0 in the record. A count of 0 goes out
    // once, and so does 0xFF, which is not counted down.
    for (auto [repeat, bundles] : {std::pair{2, 3}, std::pair{0, 1}, std::pair{0xFF, 1}}) {
        SCOPED_TRACE(repeat);
        Sent().clear();
        Put(Lists().stateChanges, Volume(1, std::uint8_t(repeat)));
        int steps = 0;
        while (NetSendBundles() > 0) {
            ++steps;
            // Stops the test if a record never leaves the list, as the while loop would then not
            // end.
            ASSERT_LE(steps, 5);
        }
        EXPECT_EQ(steps, bundles);
        ASSERT_EQ(int(Sent().size()), bundles);
        // Each repeat carries the record with its count as it was when sent.
        for (int i = 0; i < bundles; ++i) {
            // The count is the first byte of the record, right behind the bundle's head. It can be
            // read directly because single play does not pack.
            EXPECT_EQ(Sent()[i][kBundleHeadSize], std::uint8_t(repeat - i));
        }
    }
}

// Creations and removals, state records and triggers, in both modes: what arrives in the queues is what was
// queued, record for record.
TEST_F(NetBundlesTest, RoundTripThroughDeliverySplitAndQueues) {
    for (std::uint16_t mode : {kNetModeSingle, std::uint16_t(3)}) {
        SCOPED_TRACE(mode);
        NetSetMode(mode);
        NetSetHandler(Split);
        NetBytes adds;
        NetBytes removes;
        NetBytes states;
        for (std::int16_t x = 9; x >= 0; --x) { // the sets keep x descending
            Put(Lists().creations, Volume(x));
            Put(Lists().stateChanges, Volume(x));
            for (std::uint8_t b : Volume(x)) {
                adds.push_back(b);
                states.push_back(b);
            }
        }
        Put(Lists().removals, fixtures::GoldSyncBytes(0, 5, 4));
        removes = fixtures::GoldSyncBytes(0, 5, 4);
        EXPECT_EQ(NetSendBundles(), 2);
        EXPECT_EQ(Drain(600), adds);
        EXPECT_EQ(Drain(601), removes);
        EXPECT_EQ(Drain(602), states);
        // No change record was put in, so the queue for sounds has to stay empty.
        EXPECT_EQ(Drain(603), NetBytes{});
    }
}

TEST_F(NetBundlesTest, AListTooBigForOneBundleArrivesWholeInSeveral) {
    for (std::uint16_t mode : {kNetModeSingle, std::uint16_t(3)}) {
        SCOPED_TRACE(mode);
        NetSetMode(mode);
        Sent().clear();
        NetSetHandler(Split);
        NetBytes adds;
        const int n = 4000; // 80000 bytes of volume records
        for (int i = 0; i < n; ++i) {
            const NetBytes r = fixtures::VolumeSyncBytes({0,
                                                          {std::int16_t(-(i % 100)), std::int16_t(i / 100), 1},
                                                          std::uint8_t(1 + i % 7),
                                                          0xDEADBEEF,
                                                          0,
                                                          3,
                                                          4,
                                                          5});
            Put(Lists().creations, r);
        }
        for (int i = 0; i < n; ++i) {
            // The set keeps its own order, not the order of insertion, so the expected bytes are
            // read back from it. This has to happen before the send, which empties it.
            const SyncRecord& r = *Lists().creations->Get(i);
            for (std::uint32_t k = 0; k < 20; ++k) {
                adds.push_back(r.bytes[k]);
            }
        }
        Put(Lists().removals, Volume(1));
        EXPECT_EQ(NetSendBundles(), 2);
        ASSERT_EQ(Sent().size(), 2u);
        for (const NetBytes& bundle : Sent()) {
            EXPECT_LE(bundle.size(), kNetMaxMessageSize);
        }
        EXPECT_EQ(Drain(600), adds);
        // The single removal has to come out exactly once, although the creations fill more than
        // one bundle.
        EXPECT_EQ(Drain(601), Volume(1));
    }
}

TEST_F(NetBundlesTest, SplitDropsAFirstPartPastTheMessageAndKeepsTheOtherPart) {
    NetBytes bundle = fixtures::BundleBytes(620, kHost, 3, Volume(1), Volume(2), false);
    NetBytes bad = bundle;
    bad[20] = 0xFF; // a longer than the message
    // With a first length that runs past the end, the raw bundle gives nothing at all: neither
    // part is queued.
    EXPECT_EQ(NetSplitBundle(NetMessage{bad.data(), std::uint32_t(bad.size())}), 0);
    EXPECT_EQ(NetQueuedCount(600) + NetQueuedCount(601), 0u);
    // Packed: a first part whose raw size cannot come from its bytes is dropped, the second still queued.
    NetSetMode(3);
    NetBytes packed = fixtures::BundleBytes(620, kHost, 4, Volume(1), Volume(2), true);
    packed[22] = 0xF0; // raw size 240 for 20 bytes
    EXPECT_EQ(NetSplitBundle(NetMessage{packed.data(), std::uint32_t(packed.size())}), 1);
    EXPECT_EQ(NetQueuedCount(600), 0u);
    EXPECT_EQ(Drain(601), Volume(2));
}

} // namespace
