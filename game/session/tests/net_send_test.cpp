/*
 * Follows outgoing messages from the send functions to where they land: the local handler, a peer,
 * or both. The handler copies what it is given into Seen(), and PeerGot() reads what reached the
 * other machine. Without a session both own ids equal kNetNoPlayer, so messages to the host come
 * back to this side.
 */
#include "game/session/net_send.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/session/tests/net_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The view points into the buffer's bytes, so b has to live until NetSend returns.
int Send(std::uint32_t to) {
    NetMessageBuffer b = NetMakeMessage(kNetMsgStartGame, NetGetLocalId(), to, kNetHeaderSize);
    NetMessage m = b.View();
    return NetSend(m, kNetGuaranteed);
}

} // namespace

TEST_F(NetTest, SendDeliversLocallyOrSendsAsAddressed) {
    NetSetHandler(Record);
    // Single play: both ids -1, nothing leaves the machine.
    struct Case {
        std::uint32_t to;
        int result;
        bool local;
    };
    // 0 addresses everyone, this side included, and 20 everyone else. Alone, 20 and the unknown id
    // 7 find no receiver and give 0.
    const Case single[] = {{0, 1, true}, {20, 0, false}, {kNetNoPlayer, 1, true}, {7, 0, false}};
    for (const Case& c : single) {
        Seen().clear();
        EXPECT_EQ(Send(c.to), c.result) << c.to;
        EXPECT_EQ(Seen().size(), c.local ? 1u : 0u) << c.to;
    }

    HostHere();
    Peer& peer = JoinPeer("Ann");
    NetSetHandler(Record);
    while (NetReceive(1) != nullptr) {
    }
    // The join has already put traffic on the wire. Both ends are drained first, so the counts
    // below cover just the message under test.
    PeerGot(peer);
    const Case session[] = {{0, 1, true}, {20, 1, false}, {1, 1, true}, {peer.id, 1, false}};
    for (const Case& c : session) {
        Seen().clear();
        EXPECT_EQ(Send(c.to), c.result) << c.to;
        EXPECT_EQ(Seen().size(), c.local ? 1u : 0u) << c.to;
        bool toPeer = c.to == 0 || c.to == 20 || c.to == peer.id;
        EXPECT_EQ(PeerGot(peer).size(), toPeer ? 1u : 0u) << c.to;
    }
}

TEST_F(NetTest, EverySentMessageTakesTheNextSequenceNumber) {
    NetSetHandler(Record);
    HostHere();
    // NetGetSequence gives the number the next message will take. The start message to 20 uses up
    // 1 unseen, so the two recorded ones carry 2 and 3.
    EXPECT_EQ(NetGetSequence(), 1u);
    NetSendStartGame(); // to 20: not seen here
    NetSendLevelLoaded();
    NetSendStandingsRequest();
    ASSERT_EQ(Seen().size(), 2u);
    NetMessage first{Seen()[0].data(), std::uint32_t(Seen()[0].size())};
    NetMessage second{Seen()[1].data(), std::uint32_t(Seen()[1].size())};
    EXPECT_EQ(NetGetHeader(first).sequence, 2u);
    EXPECT_EQ(NetGetHeader(second).sequence, 3u);
    EXPECT_EQ(NetGetHeader(second).type, kNetMsgStandingsRequest);
}

TEST_F(NetTest, TextMessagesCountTheirTextPlusTwentySeven) {
    NetSetHandler(Record);
    ASSERT_EQ(NetSendText(3, "hello"), 1); // single play: the host is this side
    ASSERT_EQ(Seen().size(), 1u);
    const Bytes& b = Seen()[0];
    // 5 letters plus 27. The sender id fills bytes 20 to 23 and the first argument is byte 24.
    ASSERT_EQ(b.size(), 32u);
    NetMessage m{const_cast<std::uint8_t*>(b.data()), 32};
    EXPECT_EQ(NetGetHeader(m).size, 32u);
    EXPECT_EQ(NetGetU32(m, kNetHeaderSize), kNetNoPlayer); // first sender: the local id
    EXPECT_EQ(b[24], 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + kTextOffset), "hello");

    // Empty text is turned down before anything is delivered, while text that is too long is cut
    // to kTextMaxLength and still sent.
    EXPECT_EQ(NetSendText(1, ""), 0);
    EXPECT_EQ(Seen().size(), 1u);
    ASSERT_EQ(NetSendText(1, std::string(300, 'a').c_str()), 1);
    EXPECT_EQ(Seen()[1].size(), kTextFixedSize + kTextMaxLength);
}

TEST_F(NetTest, SinglePlayControlsAndPlayCommandsReachTheLocalHandler) {
    NetSetHandler(Record);
    ASSERT_EQ(NetSendControls(0x12345678), 1);
    ASSERT_EQ(NetSendPlayCommand('F', 9), 0); // to 20: nobody else in single play
    ASSERT_EQ(Seen().size(), 1u);
    NetMessage m{Seen()[0].data(), std::uint32_t(Seen()[0].size())};
    EXPECT_EQ(NetGetHeader(m).type, kNetMsgControls);
    EXPECT_EQ(NetGetHeader(m).size, kControlsMessageSize);
    EXPECT_EQ(NetGetU32(m, kNetHeaderSize), 0x12345678u);
}
