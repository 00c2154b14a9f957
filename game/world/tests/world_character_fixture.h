#pragma once

// A World with a level built in code: volumes with chosen kinds, pass masks and flags placed through the
// World around the characters it makes, so the characters' probes read the World's level as in a game.
#include <gtest/gtest.h>

#include "game/world/level.h"
#include "game/world/tests/character_fixture.h"
#include "game/world/tests/world_resources.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"

class WorldCharacterTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetWorldHooks();
        ResetWorldPartHooks();
        ResetCharacterRules();
        RegisterTestCharacters();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        // Room for x and y 0-15 and layers 0-7.
        Level* level = CreateLevel(1, CellPoint{15, 0, 7}, CellPoint{0, 15, 0}, 0, 7, 10, 3);
        ASSERT_NE(level, nullptr);
        world_->level = world_->ownedLevel = level;
    }
    void TearDown() override {
        DeleteWorld(world_);
        ResetCharacterConstructors();
        ResetCharacterRules();
        ResetWorldPartHooks();
        ResetWorldHooks();
        WorldResourceTest::TearDown();
    }

    Volume& Add(const CellPoint& cell, const VolumeSpec& spec) {
        Volume* v = CreateVolume(spec.extra, spec.kind, spec.flags);
        VolumeSetPosition(*v, cell);
        EXPECT_EQ(WorldAddVolume(*world_, v), 1);
        v->kind = spec.kind;
        v->volumeFlags = spec.flags;
        v->passMask = spec.passMask;
        return *v;
    }
    void Floor(std::int16_t z, std::int16_t x0, std::int16_t x1, std::int16_t y0, std::int16_t y1) {
        for (std::int16_t x = x0; x <= x1; ++x) {
            for (std::int16_t y = y0; y <= y1; ++y) {
                Add({x, y, z}, {});
            }
        }
    }

    World* world_ = nullptr;
};
