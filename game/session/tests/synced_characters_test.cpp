/*
 * Feeds encoded character records to a client's World and checks the copies they leave in its
 * display list. A record goes through Apply under type 600 to add, 602 to update or 601 to remove,
 * and the result is then looked up by id in syncedActors. Apply's return counts the records read,
 * so it is 1 even where the World stays as it was. The last test swaps in a World made under mode
 * 4, which has no display list at all.
 */
#include "game/session/synced_characters.h"

#include <gtest/gtest.h>

#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/tests/client_world.h"
#include "game/session/world_sync_decoder.h"
#include "game/world/character_list.h"
#include "game/world/player.h"
#include "game/world/tests/world_resources.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/player_animations.h"
#include "tools/fixtures/sync_record_writer.h"

namespace {

using fixtures::NetBytes;

// A client's World: its characters are the display list's copies, made from the host's records.
class SyncedCharactersTest : public ClientWorldTest {
protected:
    void SetUp() override {
        ClientWorldTest::SetUp();
        NewLevel();
    }

    // The draw cell starts equal to the cell, so a test that wants the two told apart must set
    // drawCell itself.
    static fixtures::CharacterSyncSpec Record(std::uint8_t id, fixtures::CellSpec cell) {
        fixtures::CharacterSyncSpec s;
        s.cell = cell;
        s.drawCell = cell;
        s.imageId = 1001;
        s.id = id;
        return s;
    }
    Character* Copy(std::uint16_t id) const { return CharacterListFindById(*world_->syncedActors, id); }
};

TEST_F(SyncedCharactersTest, TheHostsRecordsMakeMoveAndRemoveTheCopy) {
    fixtures::CharacterSyncSpec add = Record(1, {100, 100, 100});
    add.variant = 2;
    add.drawOrder = 5;
    add.kindOrStatus = kCharacterPlayerB;
    EXPECT_EQ(Apply(600, fixtures::CharacterSyncBytes(add)), 1);
    Character* copy = Copy(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, kCharacterPlayerB);
    EXPECT_EQ(copy->position, (CellPoint{100, 100, 100}));
    EXPECT_EQ(copy->GetSpriteVariant(), 2) << "the colour the host gave it";
    EXPECT_EQ(copy->drawOrder, 5);
    EXPECT_EQ(Apply(600, fixtures::CharacterSyncBytes(add)), 1);
    EXPECT_EQ(world_->syncedActors->count, 1) << "a second record finds the copy";

    fixtures::CharacterSyncSpec state = Record(1, {101, 100, 100});
    state.drawCell = {102, 100, 100};
    state.variant = 3;
    state.frame = 4;
    // The same field carries the kind in an add and the status in a state, so the copy stays a
    // player B although this is 0.
    state.kindOrStatus = 0;
    state.gold = 7;
    // The array starts at item kind 1: counts[2] is read back below as the count of kind 3.
    state.counts[2] = 3;
    state.lives = 4;
    state.carriedKind = 5;
    state.carriedCount = 2;
    EXPECT_EQ(Apply(602, fixtures::CharacterSyncBytes(state)), 1);
    auto* player = PlayerOf(copy);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(copy->position, (CellPoint{101, 100, 100}));
    EXPECT_EQ(copy->drawCell, (CellPoint{102, 100, 100}));
    EXPECT_EQ(copy->GetSpriteVariant(), 3);
    EXPECT_EQ(copy->imageFrame, 4);
    EXPECT_EQ(CharacterGetGold(*copy), 7);
    EXPECT_EQ(PlayerGetItemCount(*player, 3), 3);
    EXPECT_EQ(PlayerGetLives(*player), 4);
    EXPECT_EQ(PlayerGetCarriedKind(*player), 5);
    EXPECT_EQ(PlayerGetCarriedCount(*player), 2);

    // Removal is checked by asking the list for the id again; the earlier copy and player pointers
    // are not used past this point.
    EXPECT_EQ(Apply(601, fixtures::CharacterSyncBytes(state)), 1);
    EXPECT_EQ(Copy(1), nullptr);
    EXPECT_EQ(world_->syncedActors->count, 0);
}

TEST_F(SyncedCharactersTest, AMoveThatBreaksTheDrawOrderResortsTheList) {
    // With x descending, character 0 at x 100 comes before character 1 at x 90. Moving 0 to x 80
    // must swap them, since 90 is now the larger.
    Apply(600, fixtures::JoinRecords({fixtures::CharacterSyncBytes(Record(0, {100, 100, 100})),
                                      fixtures::CharacterSyncBytes(Record(1, {90, 100, 100}))}));
    ASSERT_EQ(world_->syncedActors->count, 2);
    EXPECT_EQ(CharacterListIndexOf(*world_->syncedActors, Copy(0)), 0);
    // Past the other along x: the list keeps x descending.
    Apply(602, fixtures::CharacterSyncBytes(Record(0, {80, 100, 100})));
    EXPECT_EQ(CharacterListIndexOf(*world_->syncedActors, Copy(1)), 0);
    EXPECT_EQ(CharacterListIndexOf(*world_->syncedActors, Copy(0)), 1);
}

TEST_F(SyncedCharactersTest, RecordsForNoCopyAndOnTheSimulatingSideChangeNothing) {
    EXPECT_EQ(Apply(602, fixtures::CharacterSyncBytes(Record(3, {100, 100, 100}))), 1);
    EXPECT_EQ(Apply(601, fixtures::CharacterSyncBytes(Record(3, {100, 100, 100}))), 1);
    EXPECT_EQ(world_->syncedActors->count, 0) << "a state for a character not yet made makes none";

    // The host draws its own characters and keeps no display list.
    DeleteWorld(world_);
    // The mode has to be set before NewWorld, because the World gets its display list, or none,
    // when it is made.
    NetSetMode(4);
    world_ = NewWorld();
    ASSERT_NE(world_, nullptr);
    world_->level = world_->ownedLevel =
        CreateLevel(1, CellPoint{150, 50, 130}, CellPoint{50, 150, 70}, 10, 210, 10, 3);
    EXPECT_EQ(world_->syncedActors, nullptr);
    EXPECT_EQ(Apply(600, fixtures::CharacterSyncBytes(Record(0, {100, 100, 100}))), 1);
    // The add was read and counted, yet it must not fall back to the simulated characters' list
    // either.
    EXPECT_EQ(world_->actors->count, 0);
}

} // namespace
