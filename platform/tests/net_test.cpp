/*
 * Tests the DirectPlay-style session layer at three depths: the encoding of frames, the choice of
 * provider, and whole sessions of one host and several clients. Session tests run on an in-process
 * loopback network, where sends travel when the network is serviced and arrivals wait in each
 * side's queue until drained. Tests drain the queues after joining so that old notices do not mix
 * with the messages under test. The last test leaves the loopback off and binds a port.
 */
#include "platform/net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/net_node.h"
#include "platform/net_testing.h"
#include "platform/net_wire.h"
#include "platform/testing.h"

using namespace platform;
using detail::Frame;
using detail::FrameKind;

namespace {

// One fixed id shared by the host and the clients, so that their queries look for the same
// application.
Guid App() {
    return MakeGuid(0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8});
}

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

struct Message {
    DPID from = 0;
    DPID to = 0;
    std::vector<std::uint8_t> bytes;
};

// Everything waiting for a side, in order.
std::vector<Message> Drain(DirectPlay& side) {
    std::vector<Message> out;
    for (;;) {
        Message m;
        m.bytes.resize(kNetMaxMessage);
        // Size is the buffer's capacity going in and the message's length coming out. The buffer
        // takes the largest message allowed, so none is left behind for want of room. Any result
        // other than DP_OK ends the loop.
        std::uint32_t size = std::uint32_t(m.bytes.size());
        if (side.Receive(m.from, m.to, DPRECEIVE_ALL, m.bytes.data(), size) != DP_OK) {
            return out;
        }
        m.bytes.resize(size);
        out.push_back(std::move(m));
    }
}

// Reads four bytes, lowest first: 7, 1, 0, 0 gives 7 + 256 = 263. The caller must make sure that
// four bytes exist from the given position, as nothing is checked here.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        v |= std::uint32_t(b[at + std::size_t(i)]) << (8 * i);
    }
    return v;
}

// Connects a side through TCP/IP by handing the provider's own data back to it. Returning false
// from the callback stops the listing once the provider is found. If it is not listed, or refuses,
// the result is false.
bool Ready(DirectPlay& side) {
    bool ready = false;
    side.EnumConnections(DPCONNECTION_DIRECTPLAY, [&](const Guid& provider, const std::vector<std::uint8_t>& data) {
        if (provider == ProviderTcpIp()) {
            ready = side.InitializeConnection(data) == DP_OK;
            return false;
        }
        return true;
    });
    return ready;
}

// Gives each test a host with an open session named Room and its server player already made.
// Clients are added by Join and live in the test body, so they are gone before the host is.
class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        // Must come after the reset, which clears such settings, and before the first object is
        // created, so that it uses the loopback.
        platform::testing::UseLoopbackNet(true);
        host_ = CreateDirectPlay();
        ASSERT_TRUE(host_ && Ready(*host_));
        SessionDesc desc;
        desc.application = App();
        // The host's own player counts, so three clients fill the session.
        desc.maxPlayers = 4;
        desc.name = "Room";
        ASSERT_EQ(host_->Open(desc, DPOPEN_CREATE), DP_OK);
        ASSERT_EQ(host_->CreatePlayer(hostId_, "Host", DPPLAYER_SERVERPLAYER), DP_OK);
    }
    void TearDown() override { platform::testing::ResetAll(); }

    // A client that found the session by enumeration and joined it.
    std::unique_ptr<DirectPlay> Join(const std::string& name, DPID& id) {
        auto client = CreateDirectPlay();
        EXPECT_TRUE(Ready(*client));
        std::vector<SessionDesc> seen;
        SessionDesc query;
        query.application = App();
        EXPECT_EQ(client->EnumSessions(
                      query, 100,
                      [&](const SessionDesc* d, std::uint32_t) {
                          // The callback can be called without a session, so the pointer is
                          // checked before it is copied.
                          if (d != nullptr) {
                              seen.push_back(*d);
                          }
                          return true;
                      },
                      DPENUMSESSIONS_AVAILABLE),
                  DP_OK);
        // A fatal assertion cannot be used in a function that returns a value. The failure is
        // recorded and the unjoined client returned, which also keeps seen[0] from being read when
        // nothing was found.
        if (seen.size() != 1) {
            ADD_FAILURE() << "sessions seen: " << seen.size();
            return client;
        }
        EXPECT_EQ(seen[0].name, "Room");
        EXPECT_EQ(seen[0].maxPlayers, 4u);
        SessionDesc join;
        // The instance id picks out the session to join; the name is not needed.
        join.instance = seen[0].instance;
        join.application = App();
        EXPECT_EQ(client->Open(join, DPOPEN_JOIN), DP_OK);
        EXPECT_EQ(client->CreatePlayer(id, name, 0), DP_OK);
        return client;
    }

    std::unique_ptr<DirectPlay> host_;
    DPID hostId_ = 0;
};

} // namespace

TEST(NetWire, FramesRoundTripAndRefuseWhatDoesNotFit) {
    Frame f;
    f.kind = FrameKind::kNoticeCreate;
    f.id = 7;
    f.name = std::string(100, 'n'); // cut to the field, NUL kept
    std::vector<std::uint8_t> bytes = detail::EncodeFrame(f);
    // One byte of kind, four of id and a fixed 64-byte name field. The name keeps at most 63
    // letters, as the last byte is its NUL.
    ASSERT_EQ(bytes.size(), 69u);
    Frame back;
    ASSERT_TRUE(detail::DecodeFrame(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.id, 7u);
    EXPECT_EQ(back.name, std::string(63, 'n'));

    // This kind of frame has one exact length, so a byte too few and a byte too many are both
    // refused.
    EXPECT_FALSE(detail::DecodeFrame(bytes.data(), bytes.size() - 1, back)); // short
    bytes.push_back(0);
    EXPECT_FALSE(detail::DecodeFrame(bytes.data(), bytes.size(), back)); // long
    bytes.pop_back();
    // Byte 5 is where the name field starts, after kind and id. Filling all 64 bytes leaves no
    // NUL, and decoding must not read on past the field to look for one.
    std::memset(bytes.data() + 5, 'x', 64);
    EXPECT_FALSE(detail::DecodeFrame(bytes.data(), bytes.size(), back)); // name without its end
    std::uint8_t unknown[] = {99, 0, 0, 0, 0};
    EXPECT_FALSE(detail::DecodeFrame(unknown, sizeof unknown, back));
    EXPECT_FALSE(detail::DecodeFrame(unknown, 0, back));

    std::vector<std::uint8_t> big(kNetMaxMessage + 1, 1);
    Frame data;
    data.kind = FrameKind::kData;
    data.payload = big.data();
    data.payloadSize = big.size();
    std::vector<std::uint8_t> tooBig = detail::EncodeFrame(data);
    // Encoding does not enforce the size limit; decoding does. The payload's length follows from
    // the frame's, so leaving off the last byte brings it down to exactly kNetMaxMessage and the
    // frame is accepted.
    EXPECT_FALSE(detail::DecodeFrame(tooBig.data(), tooBig.size(), back));
    EXPECT_TRUE(detail::DecodeFrame(tooBig.data(), tooBig.size() - 1, back));
    EXPECT_EQ(back.payloadSize, kNetMaxMessage);
}

TEST(NetWire, QueryAndAnswer) {
    std::vector<std::uint8_t> q = detail::EncodeQuery(App());
    ASSERT_EQ(q.size(), detail::kQuerySize);
    Guid app;
    ASSERT_TRUE(detail::DecodeQuery(q.data(), q.size(), app));
    EXPECT_EQ(app, App());
    EXPECT_FALSE(detail::DecodeQuery(q.data(), q.size() - 1, app));

    // In order: instance, name, maximum players, current players and port.
    detail::SessionAnswer a{RandomGuid(), "Room", 8, 3, 4000};
    std::vector<std::uint8_t> bytes = detail::EncodeAnswer(a);
    ASSERT_EQ(bytes.size(), detail::kAnswerSize);
    detail::SessionAnswer back;
    ASSERT_TRUE(detail::DecodeAnswer(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.instance, a.instance);
    EXPECT_EQ(back.name, "Room");
    EXPECT_EQ(back.currentPlayers, 3);
    EXPECT_EQ(back.port, 4000);
    // A query is not an answer, and an answer claiming more players than its maximum is refused.
    EXPECT_FALSE(detail::DecodeAnswer(q.data(), q.size(), back));
    // The maximum is still 8, so 9 players contradict it.
    a.currentPlayers = 9;
    bytes = detail::EncodeAnswer(a);
    EXPECT_FALSE(detail::DecodeAnswer(bytes.data(), bytes.size(), back));
}

TEST(NetProviders, TcpIpOpensAndIpxIsListedButCannotBeOpened) {
    platform::testing::ResetAll();
    platform::testing::UseLoopbackNet(true);
    auto play = CreateDirectPlay();
    std::vector<Guid> listed;
    std::vector<std::vector<std::uint8_t>> data;
    play->EnumConnections(DPCONNECTION_DIRECTPLAY, [&](const Guid& g, const std::vector<std::uint8_t>& d) {
        listed.push_back(g);
        data.push_back(d);
        return true;
    });
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0], ProviderTcpIp());
    EXPECT_EQ(listed[1], ProviderIpx());
    // Being listed is no promise that a provider works. The refusal must leave the object without
    // a connection but still usable, as the steps below show.
    EXPECT_EQ(play->InitializeConnection(data[1]), DPERR_UNAVAILABLE);
    SessionDesc desc;
    desc.maxPlayers = 8;
    EXPECT_NE(play->Open(desc, DPOPEN_CREATE), DP_OK); // no connection yet
    EXPECT_EQ(play->InitializeConnection(data[0]), DP_OK);
    EXPECT_EQ(play->Open(desc, DPOPEN_CREATE), DP_OK);
    platform::testing::ResetAll();
}

TEST(NetProviders, TransportThatCannotStartGivesNoObject) {
    platform::testing::ResetAll();
    platform::testing::FailNetStart(true);
    EXPECT_EQ(CreateDirectPlay(), nullptr);
    // Lifts the forced failure, which would otherwise stop later tests from creating an object.
    platform::testing::ResetAll();
}

TEST_F(LoopbackTest, ClientsJoinAndSendsReachTheirPlayersOnceWithoutEcho) {
    DPID a = 0;
    DPID b = 0;
    auto clientA = Join("Ann", a);
    auto clientB = Join("Bob", b);
    ASSERT_NE(a, b);
    for (DPID id : {a, b}) {
        EXPECT_NE(id, 0u);
        EXPECT_NE(id, 20u);
        EXPECT_NE(id, DPID_SERVERPLAYER);
    }
    EXPECT_EQ(hostId_, DPID_SERVERPLAYER);

    // The host hears of both players, named.
    std::vector<Message> notices = Drain(*host_);
    // A notice starts with its type at byte 0, has the player's id at byte 8 and the name from
    // byte 12. They are queued in the order of joining, so Ann's is first.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].from, DPID_SYSMSG);
    EXPECT_EQ(U32(notices[0].bytes, 0), DPSYS_CREATEPLAYERORGROUP);
    EXPECT_EQ(U32(notices[0].bytes, 8), a);
    EXPECT_STREQ(reinterpret_cast<const char*>(notices[0].bytes.data() + 12), "Ann");
    Drain(*clientA); // Bob's arrival
    Drain(*clientB); // Ann, already there

    // Ann to all: the host and Bob each once, Ann never.
    ASSERT_EQ(clientA->Send(a, DPID_ALLPLAYERS, DPSEND_GUARANTEED, "hello", 5), DP_OK);
    // A send only starts the journey. Servicing carries it from Ann to the host and on from the
    // host to Bob.
    platform::testing::NetServiceAll();
    std::vector<Message> atHost = Drain(*host_);
    std::vector<Message> atBob = Drain(*clientB);
    ASSERT_EQ(atHost.size(), 1u);
    ASSERT_EQ(atBob.size(), 1u);
    EXPECT_EQ(atHost[0].from, a);
    EXPECT_EQ(atBob[0].from, a);
    EXPECT_EQ(atBob[0].bytes, Bytes("hello"));
    EXPECT_TRUE(Drain(*clientA).empty());

    // Plain sends to one player are relayed by the host; a sender that claims another id is refused.
    ASSERT_EQ(clientB->Send(b, a, 0, "psst", 4), DP_OK);
    platform::testing::NetServiceAll();
    // The host passes the message along but is not its addressee, so nothing may turn up in its
    // own queue.
    EXPECT_TRUE(Drain(*host_).empty());
    std::vector<Message> atAnn = Drain(*clientA);
    ASSERT_EQ(atAnn.size(), 1u);
    EXPECT_EQ(atAnn[0].bytes, Bytes("psst"));
    EXPECT_EQ(clientB->Send(a, hostId_, 0, "x", 1), DPERR_INVALIDPARAMS);
    // The size has to be refused before the data is touched: the literal holds just two bytes, far
    // fewer than the size claims.
    EXPECT_EQ(host_->Send(hostId_, DPID_ALLPLAYERS, 0, "x", kNetMaxMessage + 1), DPERR_INVALIDPARAMS);
}

TEST_F(LoopbackTest, ReceiveAsksForALargerBufferAndKeepsTheMessage) {
    DPID a = 0;
    auto client = Join("Ann", a);
    // Removes the notice of Ann's arrival. Otherwise the short receive below would meet that
    // notice first instead of the large message.
    Drain(*host_);
    std::vector<std::uint8_t> big(5000);
    for (std::size_t i = 0; i < big.size(); ++i) {
        // The pattern wraps at 256, so byte 40 is 280 - 256 = 24. Neighbouring bytes differ, which
        // exposes lost or shifted pieces when the whole is compared.
        big[i] = std::uint8_t(i * 7);
    }
    ASSERT_EQ(client->Send(a, hostId_, DPSEND_GUARANTEED, big.data(), std::uint32_t(big.size())), DP_OK);
    platform::testing::NetServiceAll();
    std::vector<std::uint8_t> small(1024);
    DPID from = 0;
    DPID to = 0;
    std::uint32_t size = 1024;
    EXPECT_EQ(host_->Receive(from, to, 0, small.data(), size), DPERR_BUFFERTOOSMALL);
    // The needed size comes back through the same variable that held the capacity, so a caller can
    // grow its buffer and receive again.
    EXPECT_EQ(size, 5000u);
    std::vector<Message> got = Drain(*host_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, big);
}

TEST_F(LoopbackTest, VanishedClientBecomesDestroyNoticeAndVanishedHostLeavesClientsAlone) {
    DPID a = 0;
    DPID b = 0;
    auto clientA = Join("Ann", a);
    auto clientB = Join("Bob", b);
    Drain(*host_);
    Drain(*clientA);
    Drain(*clientB);

    // The client drops off without destroying its player. The host has to notice, make the destroy
    // notice itself and pass it on to Bob.
    platform::testing::NetVanish(*clientA);
    platform::testing::NetServiceAll();
    std::vector<Message> atHost = Drain(*host_);
    ASSERT_EQ(atHost.size(), 1u);
    EXPECT_EQ(U32(atHost[0].bytes, 0), DPSYS_DESTROYPLAYERORGROUP);
    EXPECT_EQ(U32(atHost[0].bytes, 8), a);
    std::vector<Message> atBob = Drain(*clientB);
    ASSERT_EQ(atBob.size(), 1u);
    EXPECT_EQ(U32(atBob[0].bytes, 8), a);

    platform::testing::NetVanish(*host_);
    atBob = Drain(*clientB);
    ASSERT_EQ(atBob.size(), 1u);
    // With the host gone nobody can send this notice, so Bob's own side must make it from the lost
    // connection, naming the server player.
    EXPECT_EQ(U32(atBob[0].bytes, 0), DPSYS_DESTROYPLAYERORGROUP);
    EXPECT_EQ(U32(atBob[0].bytes, 8), DPID_SERVERPLAYER);
    EXPECT_NE(clientB->Send(b, DPID_SERVERPLAYER, 0, "x", 1), DP_OK);
}

TEST_F(LoopbackTest, LockedOrFullSessionsAreNotListedAndRefuseJoins) {
    SessionDesc desc;
    ASSERT_EQ(host_->GetSessionDesc(desc), DP_OK);
    // Works on a copy, because the untouched description is needed later to open the session
    // again.
    SessionDesc locked = desc;
    locked.flags |= DPSESSION_JOINDISABLED | DPSESSION_NEWPLAYERSDISABLED;
    ASSERT_EQ(host_->SetSessionDesc(locked), DP_OK);

    auto client = CreateDirectPlay();
    ASSERT_TRUE(Ready(*client));
    int seen = 0;
    SessionDesc query;
    query.application = App();
    client->EnumSessions(
        query, 50,
        [&](const SessionDesc* d, std::uint32_t) {
            seen += d != nullptr ? 1 : 0;
            return true;
        },
        0);
    EXPECT_EQ(seen, 0);
    SessionDesc join;
    join.instance = desc.instance;
    join.application = App();
    // Hiding the session is not enough: a client that already knows the instance id can still ask,
    // so the join itself must be refused as well.
    EXPECT_NE(client->Open(join, DPOPEN_JOIN), DP_OK);

    // Open again, fill it: the fourth player (with the host) is the last one taken.
    ASSERT_EQ(host_->SetSessionDesc(desc), DP_OK);
    DPID ids[3];
    // The clients are held in variables to the end of the test, so their places stay taken during
    // the last search. With the host they make 4 of 4.
    auto c1 = Join("c1", ids[0]);
    auto c2 = Join("c2", ids[1]);
    auto c3 = Join("c3", ids[2]);
    auto late = CreateDirectPlay();
    ASSERT_TRUE(Ready(*late));
    seen = 0;
    late->EnumSessions(
        query, 50,
        [&](const SessionDesc* d, std::uint32_t) {
            seen += d != nullptr ? 1 : 0;
            return true;
        },
        0);
    EXPECT_EQ(seen, 0);
}

// A started game closes its session: a client that found it while it was open is refused at the join, the
// host sees no newcomer, and the same client can join once the session opens again.
TEST_F(LoopbackTest, SessionFoundBeforeItClosedRefusesTheJoinAndLeavesTheClientFreeToTryAgain) {
    auto client = CreateDirectPlay();
    ASSERT_TRUE(Ready(*client));
    SessionDesc query;
    query.application = App();
    std::vector<SessionDesc> seen;
    client->EnumSessions(
        query, 50,
        [&](const SessionDesc* d, std::uint32_t) {
            if (d != nullptr) {
                seen.push_back(*d);
            }
            return true;
        },
        DPENUMSESSIONS_AVAILABLE);
    ASSERT_EQ(seen.size(), 1u);
    Drain(*host_);

    SessionDesc open;
    ASSERT_EQ(host_->GetSessionDesc(open), DP_OK);
    SessionDesc closed = open;
    closed.flags |= DPSESSION_JOINDISABLED | DPSESSION_NEWPLAYERSDISABLED;
    ASSERT_EQ(host_->SetSessionDesc(closed), DP_OK);
    SessionDesc join;
    join.instance = seen[0].instance;
    join.application = App();
    EXPECT_NE(client->Open(join, DPOPEN_JOIN), DP_OK);
    DPID id = 0;
    // The refused join must not leave the client half inside the session, so it cannot create a
    // player either.
    EXPECT_NE(client->CreatePlayer(id, "Late", 0), DP_OK);
    platform::testing::NetServiceAll();
    EXPECT_TRUE(Drain(*host_).empty());
    SessionDesc now;
    ASSERT_EQ(host_->GetSessionDesc(now), DP_OK);
    // Only the host's own player is counted; the refused attempt took no place.
    EXPECT_EQ(now.currentPlayers, 1u);

    ASSERT_EQ(host_->SetSessionDesc(open), DP_OK);
    // The same client object joins with the same description and no new search, which shows that
    // the refusal left nothing behind in it.
    ASSERT_EQ(client->Open(join, DPOPEN_JOIN), DP_OK);
    ASSERT_EQ(client->CreatePlayer(id, "Late", 0), DP_OK);
    std::vector<Message> notices = Drain(*host_);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(U32(notices[0].bytes, 0), DPSYS_CREATEPLAYERORGROUP);
    EXPECT_EQ(U32(notices[0].bytes, 8), id);
}

TEST_F(LoopbackTest, HostileFramesAreCountedAndChangeNothing) {
    DPID a = 0;
    auto client = Join("Ann", a);
    Drain(*host_);
    // The public Send refuses a sender id that is not the caller's own. Reaching the link beneath
    // it lets the test put such a frame on the network and try the host's own checks.
    auto* node = dynamic_cast<detail::SessionNode*>(client.get());
    ASSERT_NE(node, nullptr);
    // The counter belongs to the whole process, so the test compares the increase and not the
    // total.
    std::uint32_t before = NetDroppedFrames();
    // A data frame claiming the host's id, a second create, and bytes that are no frame at all.
    Frame forged;
    forged.kind = FrameKind::kData;
    forged.id = DPID_SERVERPLAYER;
    forged.to = DPID_SERVERPLAYER;
    // The frame is well formed apart from the id it claims, so it can only be dropped for its
    // sender. The junk below is dropped for its unknown kind.
    const std::uint8_t payload[] = {1, 2, 3};
    forged.payload = payload;
    forged.payloadSize = sizeof payload;
    node->GetLink().Send(1, detail::EncodeFrame(forged), true);
    std::vector<std::uint8_t> junk = {0xEE, 1, 2};
    node->GetLink().Send(1, junk, true);
    platform::testing::NetServiceAll();
    EXPECT_TRUE(Drain(*host_).empty());
    EXPECT_EQ(NetDroppedFrames(), before + 2);
}

TEST(NetEnet, HostingOnAPortAlreadyBoundFailsCleanly) {
    platform::testing::ResetAll();
    // Fixes the port for both objects, so that the second host is bound to collide with the first.
    setenv("GP2_NET_PORT", "28901", 1);
    auto first = CreateDirectPlay();
    auto second = CreateDirectPlay();
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(Ready(*first) && Ready(*second));
    SessionDesc desc;
    desc.application = App();
    desc.maxPlayers = 8;
    ASSERT_EQ(first->Open(desc, DPOPEN_CREATE), DP_OK);
    // Both objects connected without trouble; the port is taken only when a session is opened, so
    // the clash shows here.
    EXPECT_EQ(second->Open(desc, DPOPEN_CREATE), DPERR_UNAVAILABLE);
    DPID id = 0;
    // The failed open leaves no session behind, so there is nothing to create a player in.
    EXPECT_NE(second->CreatePlayer(id, "x", DPPLAYER_SERVERPLAYER), DP_OK);
    unsetenv("GP2_NET_PORT");
}
