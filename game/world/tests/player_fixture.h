#pragma once

// Players in a World built in code, with the player animation set of the fixtures open: the image table,
// the transition table, the sequences and the packs. The rules and the player kinds are installed; a
// test steers the players through one action mask for all.
#include <cstdint>

#include "game/world/anim_transitions.h"
#include "game/world/character_fates.h"
#include "game/world/character_rules.h"
#include "game/world/image_info.h"
#include "game/world/item_kinds.h"
#include "game/world/player.h"
#include "game/world/tests/world_character_fixture.h"
#include "tools/fixtures/player_animations.h"

inline std::uint32_t gPlayerTestMask = 0;

class PlayerWorldTest : public WorldCharacterTest {
protected:
    void SetUp() override {
        WorldCharacterTest::SetUp();
        ResetCharacterRuleHooks();
        ResetPlayerHooks();
        InstallCharacterBehaviour();
        InstallPlayerCharacters();
        CharacterRuleHooks hooks;
        hooks.actionMask = [](const PlayerControlMap*, Character&) { return gPlayerTestMask; };
        SetCharacterRuleHooks(hooks);
        gPlayerTestMask = 0;
        OpenResources(fixtures::PlayerAnimationResources());
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(ImageInfoRegistryAddFile(20000), 1);
        ASSERT_EQ(NewTransitionCache(4, 2), 1);
        ASSERT_EQ(TransitionCacheAdd(kPlayerTransitions), 1);
    }
    void TearDown() override {
        ResetCharacterRuleHooks();
        ResetPlayerHooks();
        WorldCharacterTest::TearDown();
    }
    Player& Make(const CellPoint& cell, std::uint8_t kind = kCharacterPlayerA, std::uint32_t state = 800) {
        Character* c = WorldCreateCharacter(*world_, cell, state, kind, kCharacterNoId);
        EXPECT_NE(c, nullptr);
        Player* p = PlayerOf(c);
        EXPECT_NE(p, nullptr);
        return *p;
    }
    // Play steps with the mask held.
    void Steps(int count, std::uint32_t mask) {
        gPlayerTestMask = mask;
        for (int i = 0; i < count; ++i) {
            CharacterStep(nullptr);
        }
    }
};
