/*
 * Checks that received messages are queued by type, popped in key order and unpacked on arrival.
 * The fixture starts the handle heap before it creates the queues and ends both in reverse, since
 * a payload lives in a handle that has to be locked to be read. Tests build a message, hand it to
 * the queue and use the pointer no more; a popped message is theirs to delete. The last test
 * leaves the queues out and looks at construction alone.
 */
#include "game/session/net_queue.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/session/net_mode.h"
#include "game/session/zero_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class NetQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MemHandleInit(256, 64), 1);
        NetSetMode(kNetModeSingle);
        NetCreateQueues();
    }
    void TearDown() override {
        NetDeleteQueues();
        NetSetMode(kNetModeSingle);
        MemHandleShutdown();
    }

    // The mark in the first payload byte tells apart messages whose headers are equal. The size 28
    // is the 20-byte header plus these 8 bytes.
    static ReceivedMessage* Make(std::uint32_t type, std::uint32_t from, std::uint32_t sequence, std::uint8_t mark) {
        const std::uint8_t payload[8] = {mark, 0, 0, 0, 0, 0, 0, 0};
        return NewReceivedMessage(NetHeader{type, from, 1, sequence, 28}, payload, sizeof payload);
    }
    // Relies on header.size being the stored payload's length, whatever size the header was built
    // with. The bytes are copied while the handle is locked, so the result stays valid after the
    // unlock.
    static Bytes Payload(const ReceivedMessage& m) {
        auto* p = static_cast<std::uint8_t*>(MemHandleLock(m.payload));
        Bytes b(p, p + m.header.size);
        MemHandleUnlock(m.payload);
        return b;
    }
    static std::uint8_t Mark(const ReceivedMessage& m) { return Payload(m)[0]; }
};

} // namespace

TEST_F(NetQueueTest, SameKeyReplacesAndPopsGoBySenderThenSequence) {
    ASSERT_EQ(NetQueueInsert(Make(604, 9, 5, 1)), 1);
    ASSERT_EQ(NetQueueInsert(Make(604, 3, 8, 2)), 1);
    ASSERT_EQ(NetQueueInsert(Make(604, 3, 2, 3)), 1);
    ASSERT_EQ(NetQueueInsert(Make(604, 9, 5, 4)), 1); // the later one stays
    EXPECT_EQ(NetQueuedCount(604), 3u);

    // Sender and sequence are folded into one number, so 302 is sender 3, sequence 2. Sender 9
    // shows up once, with mark 4 in place of mark 1.
    std::vector<std::pair<std::uint32_t, std::uint8_t>> order;
    while (ReceivedMessage* m = NetPopMessage(604)) {
        order.emplace_back(m->header.from * 100 + m->header.sequence, Mark(*m));
        DeleteReceivedMessage(&m);
        EXPECT_EQ(m, nullptr);
    }
    EXPECT_EQ(order, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{302, 3}, {308, 2}, {905, 4}}));
    EXPECT_EQ(NetPopMessage(604), nullptr);
}

TEST_F(NetQueueTest, SequenceZeroMatchesAnyQueuedMessageOfItsSender) {
    ASSERT_EQ(NetQueueInsert(Make(604, 3, 8, 1)), 1);
    ASSERT_EQ(NetQueueInsert(Make(604, 4, 8, 2)), 1);
    // Sequence 0 takes the place of sender 3's message 8, so the count stays at 2 and sender 4
    // keeps its own.
    ASSERT_EQ(NetQueueInsert(Make(604, 3, 0, 9)), 1);
    EXPECT_EQ(NetQueuedCount(604), 2u);
    ReceivedMessage* m = NetPopMessage(604);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->header.from, 3u);
    EXPECT_EQ(Mark(*m), 9);
    DeleteReceivedMessage(&m);
}

TEST_F(NetQueueTest, OtherTypesAndMissingQueuesTakeNothing) {
    EXPECT_EQ(NetPopMessage(599), nullptr);
    EXPECT_EQ(NetPopMessage(605), nullptr);
    EXPECT_EQ(NetQueueInsert(Make(605, 1, 1, 1)), 0);
    ASSERT_EQ(NetQueueInsert(Make(600, 1, 1, 1)), 1);
    ASSERT_EQ(NetQueueInsert(Make(603, 1, 1, 1)), 1);
    NetFlushQueues();
    EXPECT_EQ(NetPopMessage(600), nullptr);
    EXPECT_EQ(NetPopMessage(603), nullptr);
    NetDeleteQueues();
    // With the queues gone, insertion reports 0. TearDown then deletes them a second time, so
    // deletion has to bear being repeated.
    EXPECT_EQ(NetQueueInsert(Make(604, 1, 1, 1)), 0);
}

TEST_F(NetQueueTest, WorldPartsArePackedOnlyOutsideSinglePlay) {
    const Bytes raw = {0x05, 0, 0, 0x07, 0, 0, 0, 0, 0, 0x09, 0, 0};
    // A part opens with its raw size in two bytes, low byte first: here 12, 0. The packed bytes
    // follow.
    Bytes part = {std::uint8_t(raw.size()), 0};
    Bytes packed(raw.size() + 3);
    packed.resize(ZeroRunPack(packed.data(), std::uint32_t(packed.size()), raw.data(), std::uint32_t(raw.size())));
    part.insert(part.end(), packed.begin(), packed.end());

    // Single play: taken as it stands.
    ReceivedMessage* m = NewReceivedMessage(NetHeader{600, 1, 0, 3, 0}, part.data(), std::uint32_t(part.size()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Payload(*m), part);
    DeleteReceivedMessage(&m);

    NetSetMode(2);
    for (std::uint32_t type : {600u, 601u, 602u, 603u}) {
        m = NewReceivedMessage(NetHeader{type, 1, 0, 3, 0}, part.data(), std::uint32_t(part.size()));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->header.size, raw.size());
        EXPECT_EQ(Payload(*m), raw);
        DeleteReceivedMessage(&m);
    }
    // Controls are never packed; a part whose raw size is smaller than its bytes give is refused.
    m = NewReceivedMessage(NetHeader{604, 1, 0, 3, 0}, part.data(), std::uint32_t(part.size()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Payload(*m), part);
    DeleteReceivedMessage(&m);
    // The packed bytes still expand to 12, which no longer fits the stated 4. The call after it
    // passes one byte, too short even for the size field.
    Bytes lying = part;
    lying[0] = 4;
    EXPECT_EQ(NewReceivedMessage(NetHeader{600, 1, 0, 3, 0}, lying.data(), std::uint32_t(lying.size())), nullptr);
    EXPECT_EQ(NewReceivedMessage(NetHeader{600, 1, 0, 3, 0}, part.data(), 1), nullptr);
}
