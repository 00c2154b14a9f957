#include "game/world/player.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/world/character_states.h"

#include "game/world/tests/player_fixture.h"

namespace {

using PlayerTest = PlayerWorldTest;

TEST_F(PlayerTest, TheFactoryBuildsBothKindsWithTheirAnimationSets) {
    struct Case {
        std::uint8_t kind;
        std::uint16_t typeId;
        std::uint32_t standing; // the sequence of state 1000
        std::uint32_t running;  // of state 100, which PlayerB lacks
    };
    for (const Case& c :
         {Case{kCharacterPlayerA, kTypePlayerA, 21000, 20100}, Case{kCharacterPlayerB, kTypePlayerB, 31000, 20100}}) {
        GameObject* object = CreateCharacter(c.kind);
        auto* p = dynamic_cast<Player*>(object);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, c.kind);
        EXPECT_EQ(p->TypeId(), c.typeId);
        EXPECT_EQ(p->SequenceId(1000), c.standing);
        EXPECT_EQ(p->SequenceId(100), c.running);
        EXPECT_EQ(p->TransitionTableId(), kPlayerTransitions);
        EXPECT_EQ(p->ImageTable(), kPlayerImageTable);
        EXPECT_EQ(p->SpriteVariantBaseId(), kPlayerSpriteBase);
        PlayerSetAlternateForm(*p, true);
        EXPECT_EQ(p->SequenceId(1000), 41000u);
        EXPECT_EQ(p->TransitionTableId(), kPlayerAltTransitions);
        EXPECT_EQ(p->ImageTable(), kPlayerAltImageTable);
        EXPECT_EQ(p->SpriteVariantBaseId(), kPlayerAltSpriteBase);
        delete object;
    }
}

TEST_F(PlayerTest, APlayerPlacedInTheAirFallsLandsWalksTakesGoldAndStopsAtTheEdge) {
    Floor(3, 0, 3, 0, 0);
    world_->level->remainingGold = 1;
    ASSERT_NE(WorldCreateItem(*world_, {2, 0, 2}, kItemKindGold, kItemNoArgument, 0, 0, 0), nullptr);
    Player& p = Make({0, 0, 0});
    EXPECT_EQ(p.animationId, 800u);
    // It waits in the entry until the first press, then drops two layers onto the floor.
    Steps(10, 0);
    EXPECT_EQ(p.position, (CellPoint{0, 0, 0}));
    Steps(1, kActionPlusX);
    EXPECT_EQ(p.animationId, 805u);
    Steps(12, 0);
    EXPECT_EQ(p.position, (CellPoint{0, 0, 2}));
    EXPECT_EQ(p.StateClass(0), kStateClassGround);
    // Turned to +x, it runs over the gold and is held at the edge of the floor.
    Steps(40, kActionPlusX);
    EXPECT_EQ(p.gold, 1);
    EXPECT_EQ(world_->level->remainingGold, 0);
    EXPECT_EQ(p.position, (CellPoint{3, 0, 2}));
    Steps(20, kActionIdle);
    EXPECT_EQ(p.StateClass(0), kStateClassGround);
    EXPECT_EQ(CharacterGetFacing(p, 0), 0);
}

TEST_F(PlayerTest, APlayerClimbsALadderAndStepsOffAtTheTop) {
    // Ground under x 0-2, a ladder at x 2 against the upper ground, which is one layer higher.
    Floor(3, 0, 2, 0, 0);
    Add({2, 0, 2}, {4, kPassAll, 0, 3});
    Floor(1, 2, 4, 0, 0);
    Player& p = Make({0, 0, 2});
    std::vector<CellPoint> cells{p.position};
    bool climbed = false;
    for (int i = 0; i < 60 && p.position != CellPoint{2, 0, 0}; ++i) {
        Steps(1, kActionPlusX);
        climbed = climbed || CharacterStateIn400To403(p);
        if (p.position != cells.back()) {
            cells.push_back(p.position);
        }
    }
    EXPECT_TRUE(climbed);
    // Up beside the ladder, then over onto the upper ground.
    EXPECT_EQ(cells, (std::vector<CellPoint>{{0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {1, 0, 0}, {2, 0, 0}}));
    Steps(10, kActionIdle);
    EXPECT_EQ(p.position, (CellPoint{2, 0, 0}));
    EXPECT_EQ(p.StateClass(0), kStateClassGround);
}

} // namespace
