/*
 * Checks that the checksum of a World agrees between host and client once the same records have
 * arrived, and that it differs after each change in a table of them. Some tests build a World
 * straight from records with Build; others record a host's bundles step by step, tear the host
 * down and replay the bytes into a client in the same process. Host and client therefore take
 * turns with world_, the net mode and the message handler, and StartHost must run before
 * StartClient. The last two tests check the trace lines, which pair a step number with the
 * checksum.
 */
#include "game/session/world_checksum.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/session/net_bundles.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_queue.h"
#include "game/session/net_send.h"
#include "game/session/sync_records.h"
#include "game/session/tests/client_world.h"
#include "game/world/area_effects.h"
#include "game/world/character.h"
#include "game/world/image_info.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/net_event_lists.h"
#include "game/world/player.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"
#include "game/world/world_step.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/sync_record_writer.h"

namespace {

using fixtures::NetBytes;

// A client's World made from the host's records: a volume with a skin, two items, the level's gold and
// one player character.
class WorldChecksumTest : public ClientWorldTest {
protected:
    static constexpr std::uint16_t kNetModeHost = 4;

    // The sum is padded to 16 hex digits, so the text compares byte for byte with the trace. The
    // longest line is 6 + 10 + 1 + 16 + 1 characters and the closing null, 35 in all, well within
    // the buffer.
    static std::string Line(unsigned step, std::uint64_t sum) {
        char text[64];
        std::snprintf(text, sizeof text, "world %u %016llx\n", step, static_cast<unsigned long long>(sum));
        return text;
    }
    // Hides the base class's Apply to insist that exactly one record was read. A failed ASSERT
    // here leaves only this helper; the calling test goes on, marked as failed.
    static void Apply(std::uint32_t type, const NetBytes& bytes) { ASSERT_EQ(ClientWorldTest::Apply(type, bytes), 1); }
    static fixtures::ItemSyncSpec Item(fixtures::CellSpec cell, std::uint8_t kind) {
        fixtures::ItemSyncSpec s;
        s.cell = cell;
        s.kind = kind;
        s.argument = 1;
        return s;
    }
    static fixtures::CharacterSyncSpec Player() {
        fixtures::CharacterSyncSpec s;
        s.cell = s.drawCell = {100, 100, 100};
        s.imageId = 1001;
        s.id = 1;
        s.kindOrStatus = kCharacterPlayerA;
        return s;
    }
    // The host's side in this process: its World and a fresh level, every bundle it sends kept.
    void StartHost() {
        // The recording outlives a test, so it is emptied first. The mode is set before NewWorld
        // so the World is made as a host's, and the event lists exist before the level and are
        // started once it is there.
        Sent().clear();
        WorldChecksumTraceReset();
        DeleteWorld(world_);
        NetSetMode(kNetModeHost);
        // The bytes are copied out, so the recording does not depend on the message's buffer after
        // the handler returns.
        NetSetHandler([](NetMessage* m) { Sent().emplace_back(m->bytes, m->bytes + m->length); });
        InstallSyncRecordSets();
        NewNetEventLists();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        NewLevel();
        NetEventListsStart(GetNetEventLists());
    }
    // A static inside a function, so that the handler, a lambda that captures nothing, can reach
    // it.
    static std::vector<NetBytes>& Sent() {
        static std::vector<NetBytes> sent;
        return sent;
    }
    // The bundles of one step.
    static std::vector<NetBytes> SendStep() {
        // The recording only grows, so what lies past the old size is what this call sent. The
        // result is empty if nothing went out.
        const std::size_t before = Sent().size();
        NetSendBundles();
        return std::vector<NetBytes>(Sent().begin() + std::ptrdiff_t(before), Sent().end());
    }
    // The client, another process: a World of its own that has seen nothing yet.
    void StartClient() {
        // Takes down what StartHost put up before the client's World is made, so the client's own
        // steps are not recorded as the host's. Pointers into the host's World end here. The
        // queues made last are needed by ApplyStep, and the test deletes them itself.
        NetSetHandler(nullptr);
        DeleteNetEventLists();
        SetSyncRecordSetHooks(nullptr, nullptr);
        WorldChecksumTraceReset();
        DeleteWorld(world_);
        NetSetMode(kNetModeClient);
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        NewLevel();
        NetCreateQueues();
    }
    static void ApplyStep(const std::vector<NetBytes>& messages) {
        // Each message is taken by value: the recording is const, while the message needs bytes it
        // may write to.
        for (NetBytes bytes : messages) {
            NetSplitBundle(NetMessage{bytes.data(), std::uint32_t(bytes.size())});
        }
        // The order matters. Removing first keeps a removal from taking away something added in
        // the same step, and states come last so that they find what the adds have just made.
        NetApplyWorldMessages(kNetMsgWorldRemove);
        NetApplyWorldMessages(kNetMsgWorldAdd);
        NetApplyWorldMessages(kNetMsgWorldState);
    }
    // The blast's pieces by their offset from the bomb and their argument, in order.
    std::string Pieces(const CellPoint& bomb) const {
        // Sorting by x, y, z and then argument makes the text independent of the order in the item
        // list, which may differ between the sides. A piece at 99,99,99 with argument 34, for a
        // bomb at 100,100,100, reads "-1,-1,-1:34".
        std::vector<std::array<int, 4>> seen;
        for (int i = 0; i < world_->items->count; ++i) {
            const ::Item* item = world_->items->Get(i);
            if (item->kind == kItemKindLinked) {
                seen.push_back({item->cell.x - bomb.x, item->cell.y - bomb.y, item->cell.z - bomb.z, item->argument});
            }
        }
        std::sort(seen.begin(), seen.end());
        std::string out;
        for (const auto& [x, y, z, a] : seen) {
            out += (out.empty() ? "" : " ") + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) +
                   ":" + std::to_string(a);
        }
        return out;
    }
    // The base level, its items in the order asked.
    void Build(bool itemsReversed) {
        // Starts from an empty level, so calling Build twice does not double the items.
        NewLevel();
        fixtures::VolumeSyncSpec volume;
        volume.cell = {90, 90, 90};
        // The volume goes in before its skin, because a skin record for a cell without a volume
        // makes nothing.
        Apply(600, fixtures::VolumeSyncBytes(volume));
        fixtures::SkinSyncSpec skin;
        skin.cell = {90, 90, 90};
        Apply(600, fixtures::SkinSyncBytes(skin));
        const NetBytes a = fixtures::ItemSyncBytes(Item({95, 95, 95}, 1));
        const NetBytes b = fixtures::ItemSyncBytes(Item({96, 95, 95}, 2));
        Apply(600, itemsReversed ? b : a);
        Apply(600, itemsReversed ? a : b);
        // A total of 10 with 8 left.
        Apply(602, fixtures::GoldSyncBytes(0, 10, 8));
        Apply(600, fixtures::CharacterSyncBytes(Player()));
        // The add makes the character; its lives and gold then come from a state record, where
        // kindOrStatus is the status and no longer the kind.
        fixtures::CharacterSyncSpec state = Player();
        state.kindOrStatus = 0;
        state.lives = 5;
        state.gold = 2;
        Apply(602, fixtures::CharacterSyncBytes(state));
    }
};

TEST_F(WorldChecksumTest, NoLevelGivesZeroAndTheSameWorldBuiltInAnotherOrderTheSameValue) {
    EXPECT_EQ(WorldChecksum(*world_), 0u);
    Build(false);
    const std::uint64_t base = WorldChecksum(*world_);
    EXPECT_NE(base, 0u);
    Build(true);
    EXPECT_EQ(WorldChecksum(*world_), base) << "a client makes its items in the order the records came";
    // Each side plays the frames of its items and characters itself; the players' markers are the host's.
    world_->items->Get(0)->imageFrame ^= 3;
    world_->syncedActors->Get(0)->imageFrame ^= 3;
    EXPECT_EQ(WorldChecksum(*world_), base);
    // The hidden item really is made, as the count of 3 shows, and still must not enter the
    // checksum.
    Apply(600, fixtures::ItemSyncBytes(Item({98, 95, 95}, kItemKindHidden)));
    ASSERT_EQ(world_->items->count, 3);
    EXPECT_EQ(WorldChecksum(*world_), base);
}

TEST_F(WorldChecksumTest, EveryChangeTheHostSendsChangesTheValue) {
    // Starts from the very state Build leaves, so a case differs from the base only in what its
    // change touches.
    const auto playerState = [](const std::function<void(fixtures::CharacterSyncSpec&)>& change) {
        fixtures::CharacterSyncSpec s = Player();
        s.kindOrStatus = 0;
        s.lives = 5;
        s.gold = 2;
        change(s);
        return fixtures::CharacterSyncBytes(s);
    };
    fixtures::VolumeSyncSpec volume;
    volume.cell = {90, 90, 90};
    volume.flags = 0x100;
    fixtures::SkinSyncSpec skin;
    skin.cell = {90, 90, 90};
    skin.frame = 1;
    // The cell, kind and argument are those of the first item in Build, so the 601 record below
    // finds that item and removes it.
    fixtures::ItemSyncSpec movedItem = Item({95, 95, 95}, 1);
    const struct {
        const char* what;
        std::uint32_t type;
        NetBytes records;
    } kCases[] = {
        {"a volume's flags", 602, fixtures::VolumeSyncBytes(volume)},
        {"a skin's frame", 602, fixtures::SkinSyncBytes(skin)},
        {"an item gone", 601, fixtures::ItemSyncBytes(movedItem)},
        {"an item more", 600, fixtures::ItemSyncBytes(Item({97, 95, 95}, 1))},
        {"the gold left", 602, fixtures::GoldSyncBytes(0, 10, 7)},
        {"a step", 602, playerState([](auto& s) {
             s.cell = s.drawCell = {101, 100, 100};
         })},
        {"the picture", 602, playerState([](auto& s) { s.imageId = 1002; })},
        {"the status", 602, playerState([](auto& s) { s.kindOrStatus = 0x10; })},
        {"a life lost", 602, playerState([](auto& s) { s.lives = 4; })},
        {"gold picked up", 602, playerState([](auto& s) { s.gold = 3; })},
        {"the character gone", 601, fixtures::CharacterSyncBytes(Player())},
    };
    Build(false);
    const std::uint64_t base = WorldChecksum(*world_);
    for (const auto& c : kCases) {
        // Each case starts from a fresh base, since two changes on top of each other could hide
        // one that the checksum misses.
        Build(false);
        Apply(c.type, c.records);
        EXPECT_NE(WorldChecksum(*world_), base) << c.what;
    }
}

// The host's records of a step carried to a client in one process: each side's World in turn.
TEST_F(WorldChecksumTest, AClientThatAppliedTheHostsBundlesHoldsTheHostsValueWhateverTheHostDidSince) {
    StartHost();
    LevelSetGold(*world_->level, 3, 3);
    // Queues the level's state so that its gold goes out in the first bundle.
    LevelQueueState(*world_->level, 2, 0);
    Character* player = WorldCreateCharacter(*world_, {100, 100, 100}, 1001, kCharacterPlayerA, 1);
    ASSERT_NE(player, nullptr);
    const std::vector<NetBytes> first = SendStep();
    // Taken right after sending, when the host's value stands for what the client has been told.
    const std::uint64_t created = WorldChecksum(*world_);
    // Between its records the host's player walks on and plays its own frames.
    CharacterSetPosition(*player, {101, 100, 100});
    ++player->imageFrame;
    // The player now stands at x 101, but no record has said so, so the value is still the one for
    // x 100.
    EXPECT_EQ(WorldChecksum(*world_), created);
    // Queuing the state is what lets x 101 into the next bundle and so into the checksum.
    player->QueueNetState(2, 0);
    const std::vector<NetBytes> second = SendStep();
    const std::uint64_t stepped = WorldChecksum(*world_);
    EXPECT_NE(stepped, created);
    // Both steps are already recorded, so this move to x 102 can reach neither the bytes nor the
    // two sums.
    CharacterSetPosition(*player, {102, 100, 100});
    StartClient();
    ApplyStep(first);
    ASSERT_NE(WorldFindSyncedCharacter(*world_, 1), nullptr);
    EXPECT_EQ(world_->level->remainingGold, 3) << "the level's gold travels in its record";
    // The client is compared after each step and not only at the end, so it must pass through the
    // host's values in turn.
    EXPECT_EQ(WorldChecksum(*world_), created);
    ApplyStep(second);
    EXPECT_EQ(WorldChecksum(*world_), stepped);
    NetDeleteQueues();
}

// A bomb set on the host goes off; the client lays the blast from the bomb's last record, without the
// pieces only the side that runs the world needs.
TEST_F(WorldChecksumTest, ABombTheHostSetOffLeavesBothSidesTheSameValueAtEveryStep) {
    // The bomb's states with clock-only pictures, so its fuse runs.
    std::vector<fixtures::RdtRecord> records;
    std::vector<fixtures::PackedResource> resources;
    for (const std::uint32_t state : {kBombLying, kBombResting, kBombSupportOpened}) {
        // A record and its resource are tied by number: the state's picture is the Sdt numbered
        // 6900 plus the state. The Rdt that lists the records is written after the loop, once all
        // three are in.
        records.push_back({state, 1, 0, 0, kImageKindClock, {}});
        resources.push_back(fixtures::MakeResource("Sdt", std::uint16_t(6900 + state),
                                                   fixtures::WriteSdt({{}, {}, {{1, 0, 0, {}}, {2, 200, 0, {}}}})));
    }
    resources.push_back(fixtures::MakeResource("Rdt", 41, fixtures::WriteRdt(kImageTableItems, records)));
    OpenResources(resources, "BOMB.KVX");
    // The registry must exist, and the resources be open, before file 41 can be added. This setup
    // and the area effects stay in place for both sides, as the client lays the blast itself.
    ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
    ASSERT_EQ(ImageInfoRegistryAddFile(41), 1);
    InstallAreaEffects();
    StartHost();
    const CellPoint bombCell{100, 100, 100};
    ::Item* bomb = WorldCreateItem(*world_, bombCell, kItemKindBomb, 1, 0, 0, 0);
    ASSERT_NE(bomb, nullptr);
    // Called directly, so no player has to be in the World to set the bomb going.
    bomb->ItemOnTaken();
    std::vector<std::vector<NetBytes>> steps;
    std::vector<std::uint64_t> sums;
    // Each turn steps, sends and then sums, so sums[i] is the value once the bundles in steps[i]
    // are out. The 40 steps have to outlast the fuse, which the check after the loop confirms.
    for (int step = 0; step < 40; ++step) {
        StepWorld(nullptr);
        steps.push_back(SendStep());
        sums.push_back(WorldChecksum(*world_));
    }
    const std::string hostPieces = Pieces(bombCell);
    // Each piece writes one colon, so counting colons counts pieces: 27, as many as there are
    // cells in a 3 by 3 by 3 cube around the bomb.
    ASSERT_EQ(std::count(hostPieces.begin(), hostPieces.end(), ':'), 27) << "the bomb went off on the host";
    StartClient();
    for (std::size_t step = 0; step < steps.size(); ++step) {
        // The client takes in the host's step before running its own, and is compared only after
        // both.
        ApplyStep(steps[step]);
        StepWorld(nullptr);
        EXPECT_EQ(WorldChecksum(*world_), sums[step]) << "after the host's step " << step;
    }
    // These are 18 of the host's 27 pieces. The sums agreed at every step all the same, so the
    // other nine cannot count towards the checksum.
    EXPECT_EQ(Pieces(bombCell), "-1,-1,-1:34 -1,-1,0:26 -1,-1,1:18 -1,0,-1:36 -1,0,0:28 -1,0,1:20 -1,1,-1:39 "
                                "-1,1,0:31 -1,1,1:23 0,-1,-1:33 0,0,-1:42 0,1,-1:38 0,1,0:30 0,1,1:22 1,0,-1:35 "
                                "1,1,-1:37 1,1,0:29 1,1,1:21")
        << "the client's blast is the host's but for the simulating side's own pieces";
    NetDeleteQueues();
}

TEST_F(WorldChecksumTest, TheHostsTraceNamesEachStepByItsLastBundle) {
    setenv("GP2_WORLD_TRACE", "1", 1);
    // The reset comes after the variable is set, and again after it is unset below, so each part
    // of the test starts with the trace in step with the environment.
    WorldChecksumTraceReset();
    Build(false);
    const std::uint64_t base = WorldChecksum(*world_);
    testing::internal::CaptureStdout();
    TraceHostWorld(5);
    // The same step a second time adds no line: the expected text has step 5 once.
    TraceHostWorld(5);
    TraceHostWorld(7); // a bundle that changed nothing still names a step
    Apply(602, fixtures::GoldSyncBytes(0, 10, 7));
    TraceHostWorld(9);
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("GP2_WORLD_TRACE");
    // Steps 5 and 7 share the base value; only step 9 follows the change of the remaining gold
    // from 8 to 7.
    EXPECT_EQ(out, Line(5, base) + Line(7, base) + Line(9, WorldChecksum(*world_)));
    WorldChecksumTraceReset();
    testing::internal::CaptureStdout();
    TraceHostWorld(11);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "without the variable nothing is written";
}

TEST_F(WorldChecksumTest, AClientsLineWaitsAStepAndGoesWhenAnOlderPartCameLate) {
    setenv("GP2_WORLD_TRACE", "1", 1);
    WorldChecksumTraceReset();
    Build(false);
    const std::uint64_t base = WorldChecksum(*world_);
    testing::internal::CaptureStdout();
    TraceClientWorld(10, 9);
    // Capture ends here so that the text of the first call can be judged apart from what follows.
    const std::string held = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    TraceClientWorld(10, 0); // nothing new: the held line stands
    // Step 14's plain part came before step 13's guaranteed one: the state traced under 14 lacked 13.
    Apply(602, fixtures::GoldSyncBytes(0, 10, 7));
    TraceClientWorld(14, 14);
    Apply(600, fixtures::ItemSyncBytes(Item({97, 95, 95}, 1)));
    // A part of step 13 arrives while 14 is held. The sum first taken under 14 had the gold at 7
    // but not the new item; the expected text has a single line for 14, with both in it.
    TraceClientWorld(14, 13);
    // Nothing is applied after this, so steps 14 and 16 are both expected with this value.
    const std::uint64_t whole = WorldChecksum(*world_);
    TraceClientWorld(16, 15);
    // A call with no new part lets the line for 16 out, as no later step comes to follow it.
    TraceClientWorld(16, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    unsetenv("GP2_WORLD_TRACE");
    EXPECT_EQ(held, "");
    EXPECT_EQ(out, Line(10, base) + Line(14, whole) + Line(16, whole));
}

} // namespace
