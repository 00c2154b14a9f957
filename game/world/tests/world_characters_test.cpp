/*
 * Exercises the World's character calls on a level built in memory: creation, lookup by id, cell
 * and kind, removal, box walks, touches and movement probes. Layers count downward here, so a
 * larger z lies below a smaller one. Most tests take a fresh World from the fixture, where
 * characters go to the simulating side's list. The last one sets its hook first and makes its own
 * World, which then holds synced characters instead.
 */
#include "game/world/world_characters.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/world/character_move.h"
#include "game/world/item.h"
#include "game/world/tests/world_character_fixture.h"

namespace {

TEST_F(WorldCharacterTest, APlayerIsMadeWithItsMarkerAndFoundByIdCellAndKind) {
    Character* player = WorldCreateCharacter(*world_, {2, 3, 4}, 1001, kCharacterPlayerA, 0x0102);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->position, (CellPoint{2, 3, 4}));
    EXPECT_EQ(player->id, 0x0102);
    EXPECT_EQ(player->animationId, 1001u);
    // The expected 0x02 is the low byte of the id 0x0102.
    EXPECT_EQ(player->drawOrder, 0x02);
    EXPECT_EQ(player->placed, 1);
    Item* marker = CharacterGetMarker(*player);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->kind, 0);
    // The marker sits one layer above the player, z 4 - 1 = 3, and carries the player's id as its
    // tag.
    EXPECT_EQ(marker->cell, (CellPoint{2, 3, 3}));
    EXPECT_EQ(marker->tag, 0x0102);
    EXPECT_EQ(WorldFindItem(*world_, {2, 3, 3}, 0, kFindAnyValue), marker);

    // Static, so the lambda can count without a capture. The rules go in after the player is made,
    // so the one look counted belongs to the monk.
    static int looks = 0;
    CharacterRules rules;
    rules.monkLook = [](Character&) { ++looks; };
    SetCharacterRules(rules);
    Character* monk = WorldCreateCharacter(*world_, {2, 3, 4}, 808, kCharacterMonk, kCharacterNoId);
    ASSERT_NE(monk, nullptr);
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(CharacterGetMarker(*monk), nullptr);
    EXPECT_EQ(WorldCreateCharacter(*world_, {1, 1, 1}, 1001, 4, 9), nullptr);

    EXPECT_EQ(WorldFindCharacter(*world_, 0x0102), player);
    EXPECT_EQ(WorldFindCharacterOfKindAt(*world_, {2, 3, 4}, kCharacterMonk), monk);
    // Player and monk share this cell, so without a kind the test accepts either of them.
    EXPECT_NE(WorldFindCharacterAt(*world_, {2, 3, 4}), nullptr);
    EXPECT_EQ(WorldFindCharacterAt(*world_, {2, 3, 5}), nullptr);
    // Kind 0 counts across kinds: one player and one monk give 2, and the refused kind 4 adds
    // nothing.
    EXPECT_EQ(WorldCountCharactersOfKind(*world_, 0), 2);
    EXPECT_EQ(WorldCountCharactersOfKind(*world_, kCharacterPlayerA), 1);
    EXPECT_EQ(WorldFindSyncedCharacter(*world_, 0x0102), nullptr);
}

// Both monks share a cell and a kind, so the id alone decides which one goes.
TEST_F(WorldCharacterTest, RemovingTakesTheCharacterOutOnce) {
    ASSERT_NE(WorldCreateCharacter(*world_, {1, 1, 1}, 1001, kCharacterMonk, 5), nullptr);
    ASSERT_NE(WorldCreateCharacter(*world_, {1, 1, 1}, 1001, kCharacterMonk, 6), nullptr);
    EXPECT_TRUE(WorldRemoveCharacter(*world_, 5));
    EXPECT_FALSE(WorldRemoveCharacter(*world_, 5));
    EXPECT_EQ(WorldFindCharacter(*world_, 5), nullptr);
    EXPECT_NE(WorldFindCharacter(*world_, 6), nullptr);
    EXPECT_EQ(WorldCountCharactersOfKind(*world_, 0), 1);
}

TEST_F(WorldCharacterTest, ABoxWalkInEitherCornerOrderDeletesMarkedCharactersAsItGoes) {
    for (std::uint16_t id = 1; id <= 4; ++id) {
        ASSERT_NE(WorldCreateCharacter(*world_, {static_cast<std::int16_t>(id), 1, 1}, 1001, kCharacterMonk, id),
                  nullptr);
    }
    // Setting the flag deletes nothing yet; the walk does that when it passes a character. Id 2
    // lies inside the box from x 1 to 3, id 4 outside it.
    CharacterSetFlags(*WorldFindCharacter(*world_, 2), kCharacterRemove);
    CharacterSetFlags(*WorldFindCharacter(*world_, 4), kCharacterRemove);
    std::vector<std::uint16_t> seen;
    WorldForEachCharacterInBox(
        *world_, {1, 1, 1}, {3, 1, 1},
        [](Character& c, void* context) {
            static_cast<std::vector<std::uint16_t>*>(context)->push_back(c.id);
            return 1;
        },
        &seen);
    // List order runs x downward.
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{3, 2, 1}));
    // Four were made and only id 2 was both marked and passed: 4 - 1 = 3.
    EXPECT_EQ(WorldCountCharactersOfKind(*world_, 0), 3);
    EXPECT_EQ(WorldFindCharacter(*world_, 2), nullptr);
    EXPECT_NE(WorldFindCharacter(*world_, 4), nullptr) << "outside the box: not passed";
}

// Keeps each value passed to Touch, so a test can see which character was reached and how often.
class Toucher : public TestCharacter {
public:
    std::uint16_t Touch(std::uint32_t value) override {
        touched.push_back(value);
        return 0;
    }
    std::vector<std::uint32_t> touched;
};

TEST_F(WorldCharacterTest, TouchingACellReachesItsFirstCharacter) {
    auto* first = new Toucher;
    auto* second = new Toucher;
    CharacterPlace(*first, {2, 2, 2}, 1001, 1);
    CharacterPlace(*second, {2, 2, 2}, 1001, 2);
    ASSERT_EQ(WorldAddCharacter(*world_, first), 1);
    ASSERT_EQ(WorldAddCharacter(*world_, second), 1);
    WorldTouchCell({2, 2, 2}, 31);
    EXPECT_EQ(first->touched, std::vector<std::uint32_t>{31});
    EXPECT_TRUE(second->touched.empty());
    // The layer above holds no character, so the first one's count stays at 1.
    WorldTouchCell({2, 2, 1}, 31);
    EXPECT_EQ(first->touched.size(), 1u);
}

TEST_F(WorldCharacterTest, TheProbesReadTheWorldsLevelAndActors) {
    Floor(5, 2, 4, 2, 4);
    Add({4, 3, 4}, {1, 0, 0}); // a wall
    TestCharacter c;
    CellPoint to;
    // Direction 0 leads to x + 1, into the wall at {4,3,4}. Direction 2 leads to y + 1, where the
    // floor in layer 5 supports layer 4.
    EXPECT_EQ(CharacterStepTarget(c, {3, 3, 4}, kMoveGround, 0, to), kStepBlocked);
    EXPECT_EQ(CharacterStepTarget(c, {3, 3, 4}, kMoveGround, 2, to), kStepSupported);
    EXPECT_EQ(to, (CellPoint{3, 4, 4}));
    // A character under the cell holds one up.
    ASSERT_NE(WorldCreateCharacter(*world_, {3, 3, 3}, 1001, kCharacterMonk, 7), nullptr);
    CellProbe probe;
    EXPECT_EQ(c.ProbeNeighbour({3, 3, 2}, &probe), 1);
    EXPECT_EQ(probe.kind, kProbeCharacter);
}

// Starts from the resource fixture, because WorldCharacterTest would already have made a World
// before the test could set its hook.
class DisplaySideTest : public WorldResourceTest {};

TEST_F(DisplaySideTest, ASideThatDoesNotSimulateBuildsSyncedCharactersOnly) {
    ResetWorldHooks();
    RegisterTestCharacters();
    WorldHooks hooks;
    hooks.simulating = [] { return std::uint16_t{0}; };
    SetWorldHooks(hooks);
    World* world = NewWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->actors, nullptr);
    ASSERT_NE(world->syncedActors, nullptr);
    EXPECT_EQ(WorldCreateCharacter(*world, {1, 1, 1}, 1001, kCharacterMonk, 3), nullptr);
    Character* synced = WorldCreateSyncedCharacter(*world, {1, 1, 1}, 1001, kCharacterPlayerB, 3);
    ASSERT_NE(synced, nullptr);
    EXPECT_EQ(GameObjectNoNetwork(*synced), 1);
    EXPECT_EQ(WorldFindSyncedCharacter(*world, 3), synced);
    // A synced player does not become the local character.
    EXPECT_EQ(GetLocalCharacter(), nullptr);
    DeleteWorld(world);
    ResetCharacterConstructors();
    ResetWorldHooks();
}

} // namespace
