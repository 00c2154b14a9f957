#pragma once

// A client's World for the tests of what the host's records make of it: the synced characters installed
// over the player animations, the client's network mode, and its characters as the display list's copies.
#include <gtest/gtest.h>

#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/synced_characters.h"
#include "game/session/world_sync_decoder.h"
#include "game/world/player.h"
#include "game/world/tests/world_resources.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/player_animations.h"
#include "tools/fixtures/sync_record_writer.h"

class ClientWorldTest : public WorldResourceTest {
protected:
    static constexpr std::uint16_t kNetModeClient = 2;

    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetWorldHooks();
        WorldHooks hooks = GetWorldHooks();
        hooks.simulating = [] { return SimulatingFlag(); };
        SetWorldHooks(hooks);
        OpenResources(fixtures::PlayerAnimationResources());
        InstallPlayerCharacters();
        InstallSyncedCharacters();
        NetSetMode(kNetModeClient);
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        ASSERT_NE(world_->syncedActors, nullptr) << "a client's World has the display list";
    }
    void TearDown() override {
        SetSyncedCharacterHooks({});
        DestroyWorldSyncDecoder();
        DeleteWorld(world_);
        NetSetMode(kNetModeSingle);
        ResetWorldHooks();
        WorldResourceTest::TearDown();
    }
    // A fresh level in place of the one there.
    void NewLevel() {
        DeleteLevel(world_->ownedLevel);
        world_->level = world_->ownedLevel =
            CreateLevel(1, CellPoint{150, 50, 130}, CellPoint{50, 150, 70}, 10, 210, 10, 3);
        ASSERT_NE(world_->level, nullptr);
    }
    // The records walked.
    static int Apply(std::uint32_t type, const fixtures::NetBytes& bytes) {
        WorldSyncDecoder* d = GetWorldSyncDecoder();
        const auto n = std::uint32_t(bytes.size());
        return type == 600   ? d->ApplyAdd(bytes.data(), n)
               : type == 601 ? d->ApplyRemove(bytes.data(), n)
                             : d->ApplyState(bytes.data(), n);
    }

    World* world_ = nullptr;
};
