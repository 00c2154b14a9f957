#pragma once

// Monks over a small grid: a World whose actor list holds the Monks and plain player characters made
// here, a probe grid of real volumes the movement tests read, and the search grid over its box.
#include <gtest/gtest.h>

#include "game/world/ai_settings.h"
#include "game/world/level.h"
#include "game/world/monk.h"
#include "game/world/monk_think.h"
#include "game/world/path_search.h"
#include "game/world/player.h"
#include "game/world/tests/character_fixture.h"
#include "game/world/tests/world_resources.h"
#include "game/world/world.h"

// The box: x 0-7, y 0-7, layers 0-4 (4 the lowest).
inline constexpr CellPoint kMonkBoxA{7, 0, 4};
inline constexpr CellPoint kMonkBoxB{0, 7, 0};

class MonkTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetCharacterRules();
        ResetWorldHooks();
        ResetWorldPartHooks();
        ResetCharacterConstructors();
        ResetMonkHooks();
        DestroyAiSettings();
        InstallMonkThinking();
        const CellQuery* grid = GetCellQuery();
        world_ = NewWorld();
        SetCellQuery(grid);
        ASSERT_NE(world_, nullptr);
        world_->level = world_->ownedLevel = CreateLevel(1, kMonkBoxA, kMonkBoxB, 0, 4, 10, 3);
        ASSERT_NE(world_->level, nullptr);
        DeleteCharacterList(world_->actors);
        world_->actors = NewCharacterList(0, 0, 4, 4);
        ASSERT_NE(world_->actors, nullptr);
        PathSearchGridCreate(kMonkBoxA, kMonkBoxB);
    }
    void TearDown() override {
        PathSearchGridDestroy();
        DeleteWorld(world_);
        DestroyAiSettings();
        ResetMonkHooks();
        ResetCharacterConstructors();
        ResetCharacterRules();
        ResetWorldHooks();
        ResetWorldPartHooks();
        WorldResourceTest::TearDown();
    }

    Monk& AddMonk(const CellPoint& cell, std::uint32_t state = 1000) {
        Monk* monk = NewMonk();
        monk->id = AllocCharacterId();
        monk->position = monk->previousPosition = cell;
        monk->SetAnimation(state, 0, kAnimForward, 0);
        EXPECT_EQ(world_->actors->Insert(monk), 1);
        return *monk;
    }
    PlayerA& AddPlayer(const CellPoint& cell, std::uint32_t state = 1000) {
        auto* player = new PlayerA;
        player->kind = kCharacterPlayerA;
        player->id = AllocCharacterId();
        player->position = player->previousPosition = cell;
        player->SetAnimation(state, 0, kAnimForward, 0);
        EXPECT_EQ(world_->actors->Insert(player), 1);
        return *player;
    }
    // A Monk that has thought once already, so home is set and the next think decides.
    void Ready(Monk& monk) {
        monk.firstThink = 0;
        monk.home = monk.position;
    }

    MoveGrid grid_{kMonkBoxA, kMonkBoxB};
    World* world_ = nullptr;
};
