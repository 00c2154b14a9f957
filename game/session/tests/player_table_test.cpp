/*
 * Exercises the eight-slot player table: seating, changing and removing players, opening and
 * closing slots, and carrying the whole table through a network message. The table is shared
 * state, so the fixture empties it before and after a test, and slot numbers then follow from the
 * order of the calls. The message tests build a message from the table, reset the table and copy
 * the message back in. The last test reaches the same table through a hosted session with joining
 * peers.
 */
#include "game/session/player_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/session/tests/net_fixture.h"

namespace {

PlayerRecord Named(std::uint32_t id, const char* name) {
    PlayerRecord r;
    r.id = id;
    PlayerRecordSetName(r, name);
    r.character = 1;
    // The colour follows from the id, so a round trip can be checked without storing it: id 12
    // gives 12 % 8 = 4.
    r.colour = std::uint16_t(id % 8);
    return r;
}

class PlayerTableTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerTableReset(); }
    void TearDown() override { PlayerTableReset(); }
};

} // namespace

TEST_F(PlayerTableTest, AddTakesFirstOpenFreeSlotAndRefusesANinthOrASecondOfTheSameId) {
    ASSERT_EQ(NetSetSlotOpen(2, 0), 1);
    EXPECT_EQ(PlayerTableAdd(Named(10, "a")), 0);
    EXPECT_EQ(PlayerTableAdd(Named(11, "b")), 1);
    EXPECT_EQ(PlayerTableAdd(Named(12, "c")), 3); // the closed slot is skipped
    EXPECT_EQ(PlayerTableAdd(Named(11, "again")), -1);
    EXPECT_EQ(NetSetSlotOpen(1, 0), 0); // a taken slot cannot be closed
    // Slot numbers run from 0 to 7. Outside that range both closing and opening return 0, and the
    // slot does not count as open.
    EXPECT_EQ(NetSetSlotOpen(8, 0), 0);
    EXPECT_EQ(NetSetSlotOpen(-1, 1), 0);
    EXPECT_EQ(NetIsSlotOpen(8), 0);
    ASSERT_EQ(NetSetSlotOpen(2, 1), 1);
    // Ids 13 to 17 are five more players. With 10, 11 and 12 already seated they fill all eight
    // slots, which works only because slot 2 has just been opened again.
    for (std::uint32_t id = 13; id < 18; ++id) {
        EXPECT_GE(PlayerTableAdd(Named(id, "x")), 0);
    }
    EXPECT_EQ(NetCountPlayers(), 8);
    EXPECT_EQ(PlayerTableAdd(Named(99, "ninth")), -1);
    EXPECT_EQ(NetFindPlayerSlot(12), 3);
    EXPECT_STREQ(NetGetPlayerRecord(3)->name, "c");
}

TEST_F(PlayerTableTest, RemoveKeepsTheRecordAndUpdateOverwritesItWhole) {
    PlayerTableAdd(Named(10, "a"));
    PlayerTableAdd(Named(11, "b"));
    PlayerRecord changed = Named(11, "renamed");
    changed.ready = 1;
    // The record is found by its id, and both the name and the ready flag change in slot 1. An id
    // that is not seated gives 0 and adds nobody.
    EXPECT_EQ(PlayerTableUpdate(changed), 1);
    EXPECT_EQ(NetGetPlayerRecord(1)->ready, 1);
    EXPECT_STREQ(NetGetPlayerRecord(1)->name, "renamed");
    EXPECT_EQ(PlayerTableUpdate(Named(12, "nobody")), 0);
    EXPECT_EQ(PlayerTableRemove(10), 1);
    EXPECT_EQ(PlayerTableRemove(10), 0);
    EXPECT_EQ(NetGetPlayerRecord(0), nullptr);
    EXPECT_EQ(NetFindPlayerSlot(10), -1);
    EXPECT_EQ(NetCountPlayers(), 1);
    // The freed slot is the first free one again.
    EXPECT_EQ(PlayerTableAdd(Named(13, "c")), 0);
}

TEST_F(PlayerTableTest, TableMessageRoundTripsWithClosedAndFreeSlots) {
    PlayerTableAdd(Named(10, "a"));
    ASSERT_EQ(NetSetSlotOpen(1, 0), 1);
    PlayerTableAdd(Named(11, "b"));
    PlayerTableAdd(Named(12, "c"));
    PlayerTableRemove(11); // slot 2 free again
    NetMessageBuffer buffer = PlayerTableMessage(1);
    NetMessage m = buffer.View();
    // Slot 0 holds id 10, slot 1 is closed, slot 2 is free and slot 3 holds id 12. Only the two
    // taken slots contribute a record after the head.
    ASSERT_EQ(m.length, kPlayerTableHeadSize + 2 * kPlayerRecordSize);
    EXPECT_EQ(NetGetHeader(m).size, m.length);
    EXPECT_EQ(NetGetU16(m, kNetHeaderSize), 8);

    PlayerTableReset();
    NetCopyPlayerTable(m);
    EXPECT_EQ(NetIsSlotOpen(1), 0);
    EXPECT_EQ(NetIsSlotTaken(2), 0);
    ASSERT_NE(NetGetPlayerRecord(0), nullptr);
    EXPECT_STREQ(NetGetPlayerRecord(0)->name, "a");
    ASSERT_NE(NetGetPlayerRecord(3), nullptr);
    EXPECT_EQ(NetGetPlayerRecord(3)->id, 12u);
    EXPECT_EQ(NetGetPlayerRecord(3)->colour, 12 % 8);
    EXPECT_EQ(NetCountPlayers(), 2);
}

TEST_F(PlayerTableTest, CopyReadsOnlyTheRecordsTheMessageHolds) {
    PlayerTableAdd(Named(10, "a"));
    NetMessageBuffer buffer = PlayerTableMessage(1);
    NetMessage m = buffer.View();
    // The flags claim four players; the message holds one record.
    for (std::uint32_t slot = 1; slot < 4; ++slot) {
        // A slot's flag is a 16-bit word, so slots 1, 2 and 3 are written at offsets 40, 42 and
        // 44. The message length stays that of one record, and the copy has to stop there.
        NetPutU16(m, 38 + 2 * slot, 1);
    }
    PlayerTableReset();
    NetCopyPlayerTable(m);
    EXPECT_EQ(NetCountPlayers(), 1);
    EXPECT_EQ(NetGetPlayerRecord(0)->id, 10u);
    EXPECT_EQ(NetGetPlayerRecord(1), nullptr);
}

TEST_F(NetTest, LobbyRefusesAFullTableAndASecondAnnouncementWithMessage51) {
    HostHere();
    // Seven slots stay open. The host takes one of them, which leaves six for the seven peers
    // below.
    ASSERT_EQ(NetSetSlotOpen(7, 0), 1);
    NetPump(); // the host's own record
    std::vector<Peer*> peers;
    for (int i = 0; i < 7; ++i) {
        peers.push_back(&JoinPeer("p" + std::to_string(i)));
        NetPump();
    }
    EXPECT_EQ(NetCountPlayers(), 7);
    // Six took the open slots; the seventh found none.
    for (int i = 0; i < 7; ++i) {
        // The check further down expects one message or none, so this read also has to take away
        // everything the peers have received up to now.
        auto got = PeerGot(*peers[std::size_t(i)]);
        bool refused = false;
        for (auto& bytes : got) {
            refused = refused || TypeOf(bytes) == kNetMsgRefused;
        }
        EXPECT_EQ(refused, i == 6) << i;
    }
    // A record announced twice is refused the second time, to that player.
    NetMessageBuffer again = NetMakeMessage(kNetMsgPlayerJoined, 1, 1, kPlayerMessageSize);
    NetMessage m = again.View();
    NetPutPlayerRecord(m, kNetHeaderSize, *NetGetPlayerRecord(1));
    NetDeliver(&m);
    std::uint32_t twice = NetGetPlayerRecord(1)->id;
    for (Peer* p : peers) {
        auto got = PeerGot(*p);
        // Only the peer whose id is in the repeated record hears of it, with a single message. The
        // others get nothing, and the player keeps the seat.
        ASSERT_EQ(got.size(), p->id == twice ? 1u : 0u);
        if (!got.empty()) {
            EXPECT_EQ(TypeOf(got[0]), kNetMsgRefused);
        }
    }
    EXPECT_EQ(NetCountPlayers(), 7);
}
