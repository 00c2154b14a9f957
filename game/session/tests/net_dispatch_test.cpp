/*
 * Checks what the game handler does with each kind of message: controls, level file chunks, play
 * commands, text, the host leaving and standings. Most tests act as one side and pass built
 * messages to NetDispatchGame through Deliver; the two that need a real exchange host a session
 * and let a peer join and send. Results show in the World, the roster, the pending game event, the
 * message boxes and a temporary user folder. A level download needs its path and size in the
 * roster before it begins, and its chunks count only after that.
 */
#include "game/session/net_dispatch.h"

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/file_layer.h"
#include "engine/core/paths.h"
#include "game/session/downloaded_levels.h"
#include "game/session/main_loop.h"
#include "game/session/net_queue.h"
#include "game/session/player_table.h"
#include "game/session/session_roster.h"
#include "game/session/tests/net_fixture.h"
#include "game/world/world.h"
#include "tools/fixtures/net_messages.h"
#include "tools/fixtures/temp_dir.h"

namespace {

using fixtures::NetBytes;

constexpr std::uint32_t kHostId = 1;
constexpr std::uint32_t kClientId = 2;

NetBytes Payload(std::uint32_t n, std::uint8_t seed) {
    NetBytes bytes(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Starts at the seed and rises by 7, wrapping at 256: seed 3 gives 3, 10, 17 and so on.
        // The pattern repeats after 256 bytes.
        bytes[i] = std::uint8_t(seed + i * 7);
    }
    return bytes;
}

void Deliver(NetBytes bytes) {
    // The message points into the by-value copy, which lives until the dispatch has returned.
    NetMessage m{bytes.data(), std::uint32_t(bytes.size())};
    NetDispatchGame(&m);
}

NetBytes ReadHostFile(const std::string& path) {
    // Reads with the standard library, past the game's own file layer, so the result does not
    // depend on the code under test. A missing file reads as empty.
    std::ifstream in(path, std::ios::binary);
    return NetBytes(std::istreambuf_iterator<char>(in), {});
}

class NetDispatchTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        FileInit();
        PathsInit();
        // Downloads are written below the user folder, so it is moved into this test's own
        // directory.
        ASSERT_EQ(SetUserDataDir(dir_.Path().c_str()), 0);
        SessionRosterReset(GetSessionRoster());
        ClearPendingGameEvent();
        NetInstallGameHandler();
    }
    void TearDown() override {
        NetInstallLobbyHandler();
        // A test may leave its World behind, even when an ASSERT ends it early; it is deleted here
        // so that the next test starts without one.
        if (World* world = GetWorld()) {
            DeleteWorld(world);
        }
        SessionRosterReset(GetSessionRoster());
        ClearPendingGameEvent();
        PathsInit();
        FileInit();
        NetTest::TearDown();
    }

    // The client's side of a transfer of `size` bytes into "Downloaded Levels\name".
    std::string StartDownload(std::uint32_t size, const char* name = "a.lvl") {
        NetSetIds(kClientId, kHostId);
        std::array<char, kPathMax> path{};
        EXPECT_EQ(DownloadedLevelPath(name, path), 1);
        SessionRoster& roster = GetSessionRoster();
        // Path and size go into the roster first, because NetBeginLevelDownload takes no such
        // arguments and works from what the roster holds.
        SessionRosterSetLevelPath(roster, path.data());
        SessionRosterSetExpectedSize(roster, size);
        EXPECT_EQ(NetBeginLevelDownload(0), 1);
        return path.data();
    }
    static void Chunk(const NetBytes& bytes, std::uint32_t sequence) {
        Deliver(fixtures::NetMessageBytes(kNetMsgFileChunk, kHostId, kNetToOthers, sequence, bytes));
    }
    static bool Exists(const std::string& path) { return FileExists(path.c_str()) != 0; }
    static std::vector<std::string> Boxes() {
        std::vector<std::string> texts;
        for (const auto& b : platform::testing::ShownBoxes()) {
            texts.push_back(b.text);
        }
        return texts;
    }

    fixtures::TempDir dir_;
};

TEST_F(NetDispatchTest, TheHighestSequenceOfASenderWinsAndUnknownSendersAreDropped) {
    World* world = NewWorld();
    ASSERT_NE(world, nullptr);
    // Sender ids 11 and 12 stand for characters 3 and 5, so a result filed under the sender's id
    // instead of the character number would be noticed.
    for (auto [index, dpid, number] : {std::tuple{0, 11u, 3}, std::tuple{1, 12u, 5}}) {
        world->players[index] = new WorldPlayer;
        world->players[index]->dpid = dpid;
        world->players[index]->number = std::uint16_t(number);
    }
    auto controls = [](std::uint32_t from, std::uint32_t sequence, std::uint32_t mask) {
        NetBytes payload(8, 0);
        for (int i = 0; i < 4; ++i) {
            // The mask goes into the first four payload bytes, lowest byte first; the other four
            // stay 0.
            payload[i] = std::uint8_t(mask >> (8 * i));
        }
        Deliver(fixtures::NetMessageBytes(kNetMsgControls, from, kHostId, sequence, payload));
    };
    // Sender 11 sends 5, 9 and 7 in that order, so neither the first nor the last to arrive is the
    // right one: number 9 with mask 0x2 wins. Sender 99 belongs to no player.
    controls(11, 5, 0x1);
    controls(11, 9, 0x2);
    controls(11, 7, 0x4);
    controls(12, 3, 0x8);
    controls(99, 4, 0x10);
    PlayerControlMap& map = GetPlayerControlMap();
    IdValueMapSet(map, 1, 0x99); // last step's mask for a character that sent nothing
    ApplyPlayerControls(map);
    EXPECT_EQ(IdValueMapGet(map, 3), 0x2u);
    EXPECT_EQ(IdValueMapGet(map, 5), 0x8u);
    // The map is rebuilt from this step's messages, so the old 0x99 is gone and only the two known
    // senders are counted.
    EXPECT_EQ(IdValueMapGet(map, 1), 0u);
    EXPECT_EQ(map.count, 2);
    EXPECT_EQ(NetQueuedCount(kNetMsgControls), 0u);
    // The first call used up the queue, so a second one leaves the map empty rather than repeating
    // the old masks.
    ApplyPlayerControls(map);
    EXPECT_EQ(map.count, 0);
}

TEST_F(NetDispatchTest, AFileArrivesInChunksAndAppearsOnlyWhenWhole) {
    const std::string path = StartDownload(5000);
    const NetBytes file = Payload(5000, 3);
    std::uint32_t at = 0;
    std::uint32_t sequence = 10;
    // 2048 + 2048 + 904 = 5000. The checks run before each chunk, so the file must still be absent
    // with 904 bytes to go.
    for (std::uint32_t n : {2048u, 2048u, 904u}) {
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(GetPendingGameEvent(), 0);
        Chunk(NetBytes(file.begin() + at, file.begin() + at + n), sequence++);
        at += n;
    }
    // Event 1 is raised by the chunk that completes the file.
    EXPECT_EQ(GetPendingGameEvent(), 1);
    ASSERT_TRUE(Exists(path));
    EXPECT_FALSE(NetLevelDownloadActive());
    EXPECT_EQ(ReadHostFile(dir_.File("Downloaded Levels/a.lvl")), file);
    EXPECT_TRUE(Boxes().empty());
}

// Each way a transfer can go wrong ends it: no file, nothing waiting, the old file as it was.
TEST_F(NetDispatchTest, BrokenTransfersLeaveNoFileAndNoWait) {
    enum class Fault { kPastSize, kFailedWrite, kStall, kUnrequested, kWorldExists };
    struct Case {
        const char* what;
        Fault fault;
        const char* box;
    };
    const std::vector<Case> cases = {
        {"past the size", Fault::kPastSize, "Failed to write file"},
        {"failed write", Fault::kFailedWrite, "Failed to write file"},
        {"stall", Fault::kStall, "Unable to Join Game."},
        {"unrequested", Fault::kUnrequested, nullptr},
        {"while a World exists", Fault::kWorldExists, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::testing::ClearShownBoxes();
        std::string path;
        if (c.fault == Fault::kFailedWrite) {
            // A folder where the file belongs: the finished download cannot take its place.
            std::array<char, kPathMax> p{};
            ASSERT_EQ(DownloadedLevelPath("b.lvl", p), 1);
            // Named b.lvl so that the folder does not stand in the way of the other cases, which
            // use a.lvl.
            ASSERT_EQ(DirCreate(p.data()), 0);
            path = StartDownload(100, "b.lvl");
            Chunk(Payload(100, 1), 20);
            EXPECT_EQ(DirExists(p.data()), 1);
        } else if (c.fault == Fault::kUnrequested) {
            std::array<char, kPathMax> p{};
            ASSERT_EQ(DownloadedLevelPath("a.lvl", p), 1);
            // The roster is filled as for a real download, but NetBeginLevelDownload is not
            // called, so the chunk has no transfer to belong to.
            SessionRosterSetLevelPath(GetSessionRoster(), p.data());
            SessionRosterSetExpectedSize(GetSessionRoster(), 100);
            path = p.data();
            Chunk(Payload(100, 1), 20);
        } else {
            // Two chunks of 2048 make 4096 bytes, which is past the 3000 announced; the first
            // alone would still fit.
            path = StartDownload(c.fault == Fault::kPastSize ? 3000 : 100);
            World* world = c.fault == Fault::kWorldExists ? NewWorld() : nullptr;
            if (c.fault == Fault::kStall) {
                Chunk(Payload(50, 1), 20);
                NetLevelDownloadTick(1000);
                // The first tick sets the start at 1000. One millisecond before the limit the
                // transfer still lives, and exactly at the limit it ends.
                NetLevelDownloadTick(1000 + kLevelTransferStallMs - 1);
                EXPECT_TRUE(NetLevelDownloadActive());
                NetLevelDownloadTick(1000 + kLevelTransferStallMs);
                Chunk(Payload(50, 2), 21); // too late
            } else {
                Chunk(Payload(2048, 1), 20);
                Chunk(Payload(2048, 2), 21);
            }
            if (world != nullptr) {
                DeleteWorld(world);
            }
        }
        // Something may exist at the path only if it is a folder, as in the failed write case,
        // where the test itself made one.
        EXPECT_FALSE(Exists(path) && DirExists(path.c_str()) == 0);
        EXPECT_EQ(GetPendingGameEvent(), 0);
        // With a World present the chunks are ignored rather than treated as an error, so the
        // transfer stays open and is ended below.
        if (c.fault != Fault::kWorldExists) {
            EXPECT_FALSE(NetLevelDownloadActive());
        }
        NetEndLevelDownload();
        // Counted after the transfer has been ended, so neither a late chunk nor the ending itself
        // may add a second box.
        ASSERT_EQ(Boxes().size(), c.box != nullptr ? 1u : 0u);
        if (c.box != nullptr) {
            EXPECT_NE(Boxes()[0].find(c.box), std::string::npos) << Boxes()[0];
        }
    }
}

TEST_F(NetDispatchTest, ARosterPathOutsideTheDownloadFolderIsRefused) {
    NetSetIds(kClientId, kHostId);
    const std::string outside = dir_.File("x.lvl");
    SessionRosterSetLevelPath(GetSessionRoster(), outside.c_str());
    SessionRosterSetExpectedSize(GetSessionRoster(), 10);
    // The refusal comes at the start, and the chunk that follows finds no transfer to write to.
    EXPECT_EQ(NetBeginLevelDownload(0), 0);
    Chunk(Payload(10, 1), 5);
    EXPECT_FALSE(Exists(outside));
    EXPECT_EQ(GetPendingGameEvent(), 0);
}

TEST_F(NetDispatchTest, LevelNamesFromAPeerMustBeBare) {
    struct Case {
        std::string name;
        int accepted;
    };
    const std::vector<Case> cases = {
        {"a.lvl", 1}, {"../x", 0}, {"/etc/x", 0}, {"..\\x", 0}, {"C:x", 0}, {"", 0}, {std::string(300, 'n'), 0},
    };
    for (const Case& c : cases) {
        std::array<char, kPathMax> path{};
        EXPECT_EQ(DownloadedLevelPath(c.name.c_str(), path), c.accepted) << c.name;
        if (c.accepted != 0) {
            EXPECT_EQ(IsDownloadedLevelPath(path.data()), 1);
        } else {
            // A refused name leaves an empty path, so a caller that overlooks the result has no
            // usable name in hand.
            EXPECT_EQ(path[0], '\0');
        }
    }
}

// The host answers requests once every counted player has the level or asks, and moves on only by what it sent.
TEST_F(NetDispatchTest, TheHostSendsTheFileChunkByChunkAsRequested) {
    HostHere();
    NetPump();
    Peer& ann = JoinPeer("Ann");
    NetPump();
    NetSetHandler(NetDispatchGame);
    ASSERT_EQ(NetCountPlayers(), 2);
    const std::string host = dir_.File("level.lvl");
    {
        std::ofstream out(host, std::ios::binary);
        const NetBytes file = Payload(5000, 9);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    SessionRoster& roster = GetSessionRoster();
    SessionRosterSetLevelPath(roster, host.c_str());
    EXPECT_EQ(NetHostChunkStep(), 0); // nobody asked
    // The host's own slot counts as a player too. Marked as loaded, it leaves Ann as the only one
    // whose request is waited for.
    SessionRosterMarkLoaded(roster, NetFindPlayerSlot(NetGetLocalId()));
    std::vector<std::size_t> sizes;
    // Each request brings one chunk, and the fourth comes when the 5000 bytes have been sent, so
    // no further chunk follows.
    for (int i = 0; i < 4; ++i) {
        PeerSends(ann, fixtures::NetMessageBytes(kNetMsgChunkAck, ann.id, NetGetHostId(), 30 + i));
        NetPump();
        if (NetHostChunkStep() == 1) {
            // PeerGot hands over what has arrived since its last call, so a chunk is not counted
            // twice.
            for (const auto& got : PeerGot(ann)) {
                if (TypeOf(got) == kNetMsgFileChunk) {
                    sizes.push_back(got.size() - kNetHeaderSize);
                }
            }
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2048, 2048, 904}));
    EXPECT_EQ(SessionRosterGetTransferOffset(roster), 5000u);
}

TEST_F(NetDispatchTest, PlayCommandsTextAndTheHostLeaving) {
    World* world = NewWorld();
    ASSERT_NE(world, nullptr);
    NetBytes command(4, 0);
    // The command is read from the start of the payload and its argument from byte 2.
    command[0] = 'F';
    command[2] = 3;
    Deliver(fixtures::NetMessageBytes(kNetMsgPlayCommand, kHostId, 0, 4, command));
    EXPECT_EQ(world->playCommand, 'F');
    EXPECT_EQ(world->commandArgument, 3);
    // The host leaving ends a running game only.
    Deliver(fixtures::NetMessageBytes(kNetMsgHostGone, kHostId, 0, 5));
    EXPECT_EQ(GetPendingGameEvent(), 0);
    // With 'F' still set the host's leaving raised nothing; a play command of '\n' is the state in
    // which it ends the game.
    world->playCommand = '\n';
    Deliver(fixtures::NetMessageBytes(kNetMsgHostGone, kHostId, 0, 6));
    EXPECT_EQ(GetPendingGameEvent(), 4);
    // One box for two messages: the first host-gone message showed none.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "The host has stopped the game!");
    // Text with a colour out of range is not shown.
    Deliver(fixtures::TextBytes(kClientId, kHostId, 7, kClientId, 9, "hello"));
    EXPECT_EQ(world->lines.text[0][0], '\0');
    Deliver(fixtures::TextBytes(kClientId, kHostId, 8, kClientId, 2, "hello"));
    EXPECT_STREQ(world->lines.text[0], "hello");
}

TEST_F(NetDispatchTest, TheHostRelaysTextWithTheRealSenderFirst) {
    HostHere();
    NetPump();
    Peer& ann = JoinPeer("Ann");
    NetPump();
    // Takes away what Ann received while joining, so that only later messages are looked at.
    PeerGot(ann);
    NetSetHandler(NetDispatchGame);
    // Ann claims the host wrote it.
    PeerSends(ann, fixtures::TextBytes(ann.id, NetGetHostId(), 12, NetGetHostId(), 3, "hi all"));
    NetPump();
    std::vector<NetBytes> texts;
    for (auto& got : PeerGot(ann)) {
        if (TypeOf(got) == kNetMsgText) {
            texts.push_back(got);
        }
    }
    ASSERT_EQ(texts.size(), 1u);
    NetMessage m{texts[0].data(), std::uint32_t(texts[0].size())};
    // The payload begins with the writer's id. The host has put in the id the message really came
    // from, over the one Ann claimed, while colour and text pass unchanged.
    EXPECT_EQ(NetGetU32(m, kNetHeaderSize), ann.id);
    EXPECT_EQ(m.bytes[24], 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(m.bytes + kTextOffset), "hi all");
}

// Character id and last table byte of each setKillTable call, kept outside the test because the
// hook captures nothing.
std::vector<std::pair<std::uint16_t, std::uint8_t>> gKillTables;

// A request answered by the host to itself comes back as 660: each slot's table to its character, then the
// standings screen.
TEST_F(NetDispatchTest, StandingsGoFromTheKillTablesToTheRequesterAndBack) {
    NetSetIds(kHostId, kHostId);
    gKillTables.clear();
    NetDispatchHooks hooks;
    hooks.getKillTable = [](std::uint16_t id, std::uint8_t* out) {
        if (id == 3) {
            return 0; // no such character: zeros go out
        }
        for (int i = 0; i < 16; ++i) {
            // Makes each byte tell its character and place: character 2 gets 32 to 47, so its last
            // byte is 47.
            out[i] = std::uint8_t(id * 16 + i);
        }
        return 1;
    };
    hooks.setKillTable = [](std::uint16_t id, const std::uint8_t* table) { gKillTables.emplace_back(id, table[15]); };
    SetNetDispatchHooks(hooks);
    Deliver(fixtures::NetMessageBytes(kNetMsgStandingsRequest, kHostId, kHostId, 3));
    // The request, the answer and the delivery to this side are finished when Deliver returns, so
    // the hooks can go before the checks.
    SetNetDispatchHooks({});
    ASSERT_EQ(gKillTables.size(), 8u);
    for (std::uint16_t slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(gKillTables[slot].first, slot);
        // The last byte shows that a table arrived in full length: slot 7 gives 7 * 16 + 15 = 127.
        // Slot 3 gives 0 where a filled table would give 63.
        EXPECT_EQ(gKillTables[slot].second, slot == 3 ? 0 : std::uint8_t(slot * 16 + 15));
    }
    EXPECT_EQ(GetPendingGameEvent(), 11);
}

} // namespace
