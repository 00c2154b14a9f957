/*
 * Drives a whole session against simulated machines, as host and as client. Peers put raw bytes or
 * notices on the transport, NetPump takes them in and passes them to the current handler, and
 * lobby dispatch updates the player table, whose copies go back out to the peers. Tests clear
 * Seen() or drain a peer before a step, so that the counts after it belong to that step. The last
 * three tests need no transport and cover the session list, the session name and the mode flags.
 */
#include "game/session/net_session.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/core/memory_handles.h"
#include "engine/ui/app_layers.h"
#include "game/session/net_mode.h"
#include "game/session/player_table.h"
#include "game/session/session_name.h"
#include "game/session/tests/net_fixture.h"
#include "game/session/zero_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The sequence is written through the view, which shares the buffer's bytes, so the returned copy
// contains it. The default is nonzero because 0 matches any queued message of a sender and is
// dropped when a peer sends it with controls.
Bytes Msg(std::uint32_t type, std::uint32_t from, std::uint32_t to, std::uint32_t size, std::uint32_t sequence = 7) {
    NetMessageBuffer b = NetMakeMessage(type, from, to, size);
    NetMessage m = b.View();
    NetPutU32(m, kNetSequenceOffset, sequence);
    return b.bytes;
}

// The lobby's handling, noted.
void RecordAndDispatch(NetMessage* m) {
    // The copy is taken before dispatch, so the record shows the message as it arrived even if
    // handling alters it.
    NetTest::Seen().emplace_back(m->bytes, m->bytes + m->length);
    NetDispatchLobby(m);
}

// This side joins a transport side that hosts (JoinHere).
using ClientSideTest = NetTest;

} // namespace

TEST_F(NetTest, StartAndStopSetIdsAndFlags) {
    EXPECT_EQ(NetPump(), 0); // inert in single play
    // Return values differ between calls: NetStop gives 1 when nothing was running and 0 after a
    // real stop, and NetStart gives 0 for success, while NetSelectProvider gives 1.
    EXPECT_EQ(NetStop(), 1);
    ASSERT_EQ(NetStart(), 0);
    EXPECT_EQ(NetIsActive(), 1);
    // Starting alone gives no local id, but the host id is already 1.
    EXPECT_EQ(NetGetLocalId(), kNetNoPlayer);
    EXPECT_EQ(NetGetHostId(), 1u);
    EXPECT_EQ(NetProviderAvailable(kProviderTcpIp), 1);
    EXPECT_EQ(NetProviderAvailable(kProviderIpx), 1);
    EXPECT_EQ(NetProviderAvailable(3), 0);
    // IPX is reported as available, yet selecting it does not succeed.
    EXPECT_EQ(NetSelectProvider(kProviderIpx), 0);
    EXPECT_EQ(NetStop(), 0);
    EXPECT_EQ(NetIsActive(), 0);
    EXPECT_EQ(NetGetHostId(), kNetNoPlayer);
}

TEST_F(NetTest, AStartOverARunningOneKeepsNothingOfTheFirst) {
    std::uint32_t before = 0;
    // The receive buffer lives in the handle heap, so a buffer left behind by the first start
    // would show as higher usage after the single stop.
    MemHandleUsage(&before, nullptr, nullptr);
    ASSERT_EQ(NetStart(), 0);
    ASSERT_EQ(NetStart(), 0); // the main menu's network buttons, pressed again after coming back
    EXPECT_EQ(NetStop(), 0);
    std::uint32_t after = 0;
    MemHandleUsage(&after, nullptr, nullptr);
    EXPECT_EQ(after, before) << "the first start's receive buffer outlived the stop";
}

TEST_F(NetTest, NoTransportLeavesSinglePlayRunning) {
    platform::testing::FailNetStart(true);
    EXPECT_NE(NetStart(), 0);
    EXPECT_EQ(NetIsActive(), 0);
    // Equal ids are what lets controls, addressed to the host, still reach the local handler
    // below.
    EXPECT_EQ(NetGetLocalId(), NetGetHostId()); // single play again: the host is this side
    EXPECT_EQ(NetHostSession("Room", 8), 0);
    EXPECT_EQ(NetPump(), 0);
    NetSetHandler(Record);
    EXPECT_EQ(NetSendControls(1), 1); // still delivered locally
    EXPECT_EQ(Seen().size(), 1u);
    EXPECT_EQ(NetStop(), 1);
}

TEST_F(NetTest, HostingOnAPortAlreadyBoundFailsAndTheProgramGoesOn) {
    // Loopback is switched off so that hosting has to bind a real UDP port, which the socket below
    // takes first.
    platform::testing::UseLoopbackNet(false);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(28911);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    setenv("GP2_NET_PORT", "28911", 1);
    // Start and provider choice succeed, as the port conflict comes to light on hosting. The later
    // calls then report 0, and NetStop still finds networking active.
    ASSERT_EQ(NetStart(), 0);
    ASSERT_EQ(NetSelectProvider(kProviderTcpIp), 1);
    EXPECT_EQ(NetHostSession("Room", 8), 0);
    PlayerRecord own;
    EXPECT_EQ(NetCreatePlayer(own, 1), 0);
    EXPECT_EQ(NetPump(), 0);
    EXPECT_EQ(NetStop(), 0);
    unsetenv("GP2_NET_PORT");
    close(s);
}

TEST_F(NetTest, HostAnnouncesItselfOnceAndTurnsNoticesIntoJoinAndLeave) {
    HostHere();
    NetSetHandler(RecordAndDispatch);
    InstallNetSession();
    // Set again after the install, so that the recording handler is the one in force when the pump
    // runs.
    NetSetHandler(RecordAndDispatch);
    // The result reports messages received from the transport. The two handler calls here come
    // from the host announcing itself, which does not count.
    EXPECT_EQ(GetAppLayers().netPump(), 0); // nothing received, but the own record goes out
    ASSERT_EQ(SeenTypes(), (std::vector<std::uint32_t>{kNetMsgPlayerJoined, kNetMsgPlayerTable}));
    EXPECT_EQ(NetFindPlayerSlot(1), 0);
    NetPump();
    // A second pump adds nothing, because the own record is announced once per session.
    EXPECT_EQ(Seen().size(), 2u);

    Peer& ann = JoinPeer("Ann");
    Seen().clear();
    // The transport's join notice is turned into a message from the host to itself with sequence
    // 0. Handling it gives Ann slot 1 and sends out the table. Its 96 bytes are the 20-byte header
    // and a 76-byte record.
    EXPECT_EQ(NetPump(), 1);
    ASSERT_EQ(SeenTypes(), (std::vector<std::uint32_t>{kNetMsgPlayerJoined, kNetMsgPlayerTable}));
    NetMessage joined{Seen()[0].data(), std::uint32_t(Seen()[0].size())};
    EXPECT_EQ(NetGetHeader(joined).from, 1u);
    EXPECT_EQ(NetGetHeader(joined).to, 1u);
    EXPECT_EQ(NetGetHeader(joined).sequence, 0u);
    EXPECT_EQ(NetGetHeader(joined).size, 96u);
    PlayerRecord r = NetReadPlayerRecord(joined, kNetHeaderSize);
    EXPECT_EQ(r.id, ann.id);
    EXPECT_STREQ(r.name, "Ann");
    EXPECT_EQ(r.character, 0);
    EXPECT_EQ(NetFindPlayerSlot(ann.id), 1);
    auto got = PeerGot(ann);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(TypeOf(got[0]), kNetMsgPlayerTable);
    // Two records, host and Ann. The join message itself stays on the host, so the table is all
    // she gets.
    EXPECT_EQ(got[0].size(), kPlayerTableHeadSize + 2 * kPlayerRecordSize);

    Seen().clear();
    platform::testing::NetVanish(*ann.play);
    EXPECT_EQ(NetPump(), 1);
    ASSERT_EQ(SeenTypes(), (std::vector<std::uint32_t>{kNetMsgPlayerLeft, kNetMsgPlayerTable}));
    EXPECT_EQ(NetFindPlayerSlot(ann.id), -1);
    EXPECT_EQ(NetCountPlayers(), 1);
}

TEST_F(NetTest, EjectedPlayerIsRefusedAndLeavesTheTable) {
    HostHere();
    NetPump();
    Peer& ann = JoinPeer("Ann");
    NetPump();
    PeerGot(ann);
    // Slot 1 is Ann, who came after the host. The record is gone on return, with no pump needed,
    // and the refusal has to leave before the new table while she can still be reached.
    ASSERT_EQ(NetEjectPlayer(*NetGetPlayerRecord(1)), 1);
    EXPECT_EQ(NetFindPlayerSlot(ann.id), -1);
    auto got = PeerGot(ann);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(TypeOf(got[0]), kNetMsgRefused);
    EXPECT_EQ(TypeOf(got[1]), kNetMsgPlayerTable);
}

TEST_F(NetTest, LockedSessionIsNotFound) {
    HostHere();
    EXPECT_EQ(NetLockSession(1), 1);
    // This peer never joins and so has no player id; it just searches.
    peers_.push_back(Peer{platform::CreateDirectPlay(), 0});
    ASSERT_TRUE(Ready(*peers_.back().play));
    int found = 0;
    platform::SessionDesc query;
    query.application = NetApplicationGuid();
    peers_.back().play->EnumSessions(
        query, 20,
        [&](const platform::SessionDesc* d, std::uint32_t) {
            // A null description marks the end of the search and is no session, so it is not
            // counted.
            found += d != nullptr ? 1 : 0;
            return true;
        },
        0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(NetLockSession(0), 1);
    // Joining works again once the lock is lifted.
    JoinPeer("Ann");
}

TEST_F(NetTest, PumpStopsAfterAHandlerStopsNetworking) {
    HostHere();
    NetPump();
    Peer& ann = JoinPeer("Ann");
    NetPump();
    // Three messages wait, and the handler stops networking during the first. The pump has to
    // notice this after each handler call, as going on would use a transport and a buffer that are
    // already gone.
    for (int i = 0; i < 3; ++i) {
        PeerSends(ann, Msg(kNetMsgLevelLoaded, ann.id, 1, 20));
    }
    NetSetHandler([](NetMessage* m) {
        Record(m);
        NetStop();
    });
    EXPECT_EQ(NetPump(), 1);
    EXPECT_EQ(Seen().size(), 1u);
    EXPECT_EQ(NetIsActive(), 0);
    EXPECT_EQ(NetPump(), 0);
}

TEST_F(NetTest, PumpGivesUpAfterThreeSecondsOfHandling) {
    // The clock moves just when it is stepped, so the time limit can be reached exactly and
    // without waiting.
    platform::testing::SetSteppedClock(1000);
    HostHere();
    NetPump();
    Peer& ann = JoinPeer("Ann");
    NetPump();
    for (int i = 0; i < 5; ++i) {
        PeerSends(ann, Msg(kNetMsgLevelLoaded, ann.id, 1, 20));
    }
    NetSetHandler([](NetMessage* m) {
        Record(m);
        platform::testing::StepClock(1000);
    });
    EXPECT_EQ(NetPump(), 1);
    // Each handled message costs 1000 ms. After the third, 3000 ms have passed and the pump
    // returns; the two left over are kept for the next call rather than lost.
    EXPECT_EQ(Seen().size(), 3u);
    EXPECT_EQ(NetPump(), 1);
    EXPECT_EQ(Seen().size(), 5u);
}

TEST_F(NetTest, HostilePeerChangesNothingAndEveryDropIsCounted) {
    HostHere();
    NetPump();
    Peer& ann = JoinPeer("Ann");
    Peer& bob = JoinPeer("Bob");
    NetPump();
    PeerGot(ann);
    NetSetHandler(RecordAndDispatch);
    std::vector<Bytes> hostile;
    hostile.push_back(Bytes(12, 0));                            // truncated
    hostile.push_back(Msg(kNetMsgLevelLoaded, ann.id, 1, 24));  // size field past the bytes
    hostile.push_back(Msg(kNetMsgLevelLoaded, bob.id, 1, 20));  // forged sender
    hostile.push_back(Msg(4711, ann.id, 1, 20));                // unknown type
    hostile.push_back(Msg(kNetMsgRefused, ann.id, 1, 20));      // host only
    hostile.push_back(Msg(kNetMsgPlayerTable, ann.id, 0, 54));  // host only
    hostile.push_back(Msg(kNetMsgPlayerJoined, ann.id, 1, 96)); // made on the host only
    hostile.push_back(Msg(kNetMsgControls, ann.id, 1, 28, 0));  // wildcard sequence
    Bytes update = Msg(kNetMsgPlayerUpdate, ann.id, 1, 96);     // someone else's record
    NetMessage u{update.data(), 96};
    // Slot 2 is Bob. The header truthfully names Ann as sender, so the check has to compare the
    // record's id with the sender as well.
    NetPutPlayerRecord(u, kNetHeaderSize, *NetGetPlayerRecord(2));
    hostile.push_back(update);
    Bytes oversized = Msg(kNetMsgText, ann.id, 1, 2000);
    hostile.push_back(oversized);
    for (const Bytes& b : hostile) {
        PeerSends(ann, b);
    }
    // Drops are counted when the pump reads a message, not when it is sent, so the starting value
    // can be taken here.
    std::uint32_t before = NetDroppedMessages();
    int loaded = NetPump();
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(Seen().empty());
    // All ten are dropped, one count each. The pump reports 0 because none reached the handler,
    // and the table still holds the host, Ann and Bob.
    EXPECT_EQ(NetDroppedMessages() - before, hostile.size());
    EXPECT_EQ(NetCountPlayers(), 3);
    EXPECT_EQ(NetIsRefused(), 0);
    EXPECT_EQ(NetIsActive(), 1);
    EXPECT_STREQ(NetGetPlayerRecord(2)->name, "Bob");
}

TEST_F(ClientSideTest, LargeMessagesArriveWholeInAGrownBuffer) {
    JoinHere();
    NetSetMode(2);
    NetSetHandler(Record);
    // A bundle of exactly 5000 bytes: 4424 raw bytes, one of them zero, pack into 4976.
    Bytes raw(4424, 0x5A);
    raw[100] = 0;
    // Room for data that hardly shrinks: 4424 + 553 + 3 = 4980 bytes, enough for the 4976
    // produced.
    Bytes packed(raw.size() + raw.size() / 8 + 3);
    std::uint32_t p = ZeroRunPack(packed.data(), std::uint32_t(packed.size()), raw.data(), std::uint32_t(raw.size()));
    ASSERT_EQ(p, 4976u);
    Bytes bundle = Msg(kNetMsgWorldBundle, hostId_, 0, 5000);
    // The raw size goes in front of the packed data, low byte first: 4424 is 0x1148, so 0x48 and
    // then 0x11. The 24 bytes ahead of the packed data and its 4976 make 5000.
    bundle[kBundleHeadSize] = std::uint8_t(raw.size());
    bundle[kBundleHeadSize + 1] = std::uint8_t(raw.size() >> 8);
    std::memcpy(bundle.data() + kBundleHeadSize + 2, packed.data(), p);
    HostSends(bundle, platform::DPID_ALLPLAYERS);
    // Nothing grows on arrival. The pump finds the message too large, enlarges the buffer to
    // exactly its size and delivers it within the same call.
    EXPECT_EQ(NetReceiveBufferSize(), kReceiveBufferStart);
    EXPECT_EQ(NetPump(), 1);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0], bundle);
    EXPECT_EQ(NetReceiveBufferSize(), 5000u);
}

TEST_F(ClientSideTest, RefusalStopsNetworkingAfterThePump) {
    JoinHere();
    HostSends(Msg(kNetMsgRefused, hostId_, NetGetLocalId(), 20), NetGetLocalId());
    // The refusal itself counts as a received message, so the result is 1 although networking is
    // already down when the call returns.
    EXPECT_EQ(NetPump(), 1);
    EXPECT_EQ(NetIsActive(), 0);
    EXPECT_EQ(NetGetLocalId(), kNetNoPlayer);
}

TEST_F(ClientSideTest, TableCopyAndHostGone) {
    JoinHere();
    NetSetHandler(RecordAndDispatch);
    // Layout of the table: the slot count at 20, eight open flags from 22, eight taken flags from
    // 38, then the records. Flags take two bytes each.
    NetMessageBuffer table = NetMakeMessage(kNetMsgPlayerTable, hostId_, 0, kPlayerTableHeadSize + kPlayerRecordSize);
    NetMessage t = table.View();
    NetPutU32(t, kNetSequenceOffset, 3);
    NetPutU16(t, kNetHeaderSize, 8);
    NetPutU16(t, 22 + 2 * 4, 1); // slot 4 open
    for (int slot = 0; slot < 8; ++slot) {
        NetPutU16(t, 22 + 2 * std::uint32_t(slot), slot == 5 ? 0 : 1);
    }
    NetPutU16(t, 38 + 2 * 4, 1); // slot 4 taken
    PlayerRecord them;
    them.id = hostId_;
    PlayerRecordSetName(them, "Them");
    // Records are stored for taken slots alone, without gaps. With slot 4 the single one taken,
    // the first record belongs to slot 4.
    NetPutPlayerRecord(t, kPlayerTableHeadSize, them);
    HostSends(table.bytes, platform::DPID_ALLPLAYERS);
    NetPump();
    EXPECT_EQ(NetIsSlotOpen(5), 0);
    ASSERT_NE(NetGetPlayerRecord(4), nullptr);
    EXPECT_STREQ(NetGetPlayerRecord(4)->name, "Them");

    Seen().clear();
    // When the host disappears, the client makes a header-only message for itself, from the host's
    // id to its own, so the handler learns of it like of any other message.
    platform::testing::NetVanish(*host_);
    EXPECT_EQ(NetPump(), 1);
    ASSERT_EQ(SeenTypes(), (std::vector<std::uint32_t>{kNetMsgHostGone}));
    NetMessage gone{Seen()[0].data(), std::uint32_t(Seen()[0].size())};
    EXPECT_EQ(NetGetHeader(gone).from, hostId_);
    EXPECT_EQ(NetGetHeader(gone).to, NetGetLocalId());
    EXPECT_EQ(NetGetHeader(gone).size, 20u);
}

TEST(SessionList, DropsDuplicatesAndHoldsAtMostThirtyOne) {
    // The list is shared by the whole program, so it is cleared on entry and again at the end.
    NetClearSessions();
    platform::SessionDesc d;
    d.maxPlayers = 8;
    d.currentPlayers = 2;
    // True asks the search to go on, even though nothing was added to the list.
    EXPECT_TRUE(NetSessionFound(&d, 0x20)); // a notice without a session to list
    EXPECT_EQ(NetGetSessionCount(), 0);
    for (int i = 0; i < 40; ++i) {
        // The instance id alone decides what is a duplicate. Its first byte is also the list index
        // here, which the lookups below use.
        d.instance.bytes[0] = std::uint8_t(i);
        d.name = "S" + std::to_string(i) + std::string(80, 'x');
        EXPECT_TRUE(NetSessionFound(&d, 0));
        EXPECT_TRUE(NetSessionFound(&d, 0)); // again: not listed twice
    }
    // Sessions 0 to 30 fill the list, and later ones are passed over without ending the search.
    // That is why id 35 is not found.
    EXPECT_EQ(NetGetSessionCount(), 31);
    EXPECT_EQ(NetGetSessionInfo(31), nullptr);
    EXPECT_EQ(NetGetSessionInfo(-1), nullptr);
    ASSERT_NE(NetGetSessionInfo(30), nullptr);
    // The name built for entry 30 has 83 characters and is cut to 63.
    EXPECT_EQ(std::strlen(NetGetSessionInfo(30)->name), 63u);
    EXPECT_EQ(NetGetSessionInfo(3)->currentPlayers, 2);
    platform::Guid g;
    g.bytes[0] = 17;
    EXPECT_EQ(NetFindSessionInfo(g), NetGetSessionInfo(17));
    g.bytes[0] = 35;
    EXPECT_EQ(NetFindSessionInfo(g), nullptr);
    EXPECT_FALSE(NetSessionFound(nullptr, platform::DPESC_TIMEDOUT));
    NetClearSessions();
}

TEST(SessionName, DefaultsAndBoundedName) {
    SessionName s;
    EXPECT_STREQ(s.Name(), "GP GAME");
    EXPECT_EQ(s.GetMaxPlayers(), 8);
    EXPECT_EQ(s.GetPlayerCount(), 0);
    std::uint8_t guid[16];
    s.GetGuid(guid);
    EXPECT_EQ(guid[0], 0);
    // The four words are stored low byte first, so 0x04030201 gives the bytes 1, 2, 3, 4, and the
    // top byte of the last word lands at index 15.
    s.SetGuid(0x04030201, 0, 0, 0xFF000000);
    s.GetGuid(guid);
    EXPECT_EQ(guid[0], 1);
    EXPECT_EQ(guid[3], 4);
    EXPECT_EQ(guid[15], 0xFF);
    s.SetName(std::string(50, 'n').c_str());
    EXPECT_EQ(std::strlen(s.Name()), 32u);
}

TEST(NetModeFlags, RolesFollowTheMode) {
    // Indexed by mode, with the simulating flag first and the display flag second. Mode 2 just
    // displays, mode 3 just simulates, 1 and 4 do both, 0 and 5 neither.
    const std::uint16_t expected[][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {1, 1}, {0, 0}};
    for (std::uint16_t mode = 0; mode < 6; ++mode) {
        NetSetMode(mode);
        EXPECT_EQ(SimulatingFlag(), expected[mode][0]) << mode;
        EXPECT_EQ(DisplayFlag(), expected[mode][1]) << mode;
    }
    NetSetMode(kNetModeSingle);
}
