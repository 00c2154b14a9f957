/*
 * Builds a world before each test and deletes it afterwards, so no test sees another's objects.
 * SetUp clears the global hooks and the preloader, makes the registries, writes the theme's
 * resource files to the test folder and only then asks for a level. Tests then fill the world with
 * the Add helpers and look at the result by cell with the At helpers.
 */
#pragma once

// A World with a new, empty editor level for the edit tests, with the helpers that put volumes, items
// and characters into it.
#include <gtest/gtest.h>

#include "editor/monk_edit.h"
#include "engine/core/chunk_stream.h"
#include "engine/core/paths.h"
#include "engine/core/resource_preloader.h"
#include "game/world/anim_transitions.h"
#include "game/world/character.h"
#include "game/world/image_info.h"
#include "game/world/item_kinds.h"
#include "game/world/tests/world_resources.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"
#include "game/world/world_hooks.h"
#include "game/world/world_resources.h"
#include "tools/fixtures/anim_tables.h"

class EditWorldTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        PathsInit();
        ASSERT_TRUE(InitStreams());
        PreloaderReset();
        ResetWorldHooks();
        ResetWorldPartHooks();
        ResetMonkEditHooks();
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(NewTransitionCache(20, 10), 1);
        WorldSlotsInit();
        // The files of theme 5, which a new level loads.
        searchDir_ = dir_.Path() + "/";
        const char* list[] = {searchDir_.c_str()};
        // The search list has to name the test folder before WorldNewLevel runs, because the level
        // loads its packs through it.
        SetResourceSearchList(1, list);
        Pack("BuildWG.KVX", {fixtures::MakeResource("Rdt", 1000, fixtures::WriteRdt(0, {{1001, 0, 0, 0, 4, {}}}))});
        Pack("BuildWA.KVX", {fixtures::MakeResource("DAT", 1, {1, 2, 3})});
        world = NewWorld();
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(WorldNewLevel(*world), 1);
    }
    // The world is deleted first, while the hooks, preloader and streams are still as it knew
    // them.
    void TearDown() override {
        DeleteWorld(world);
        ResetMonkEditHooks();
        ResetWorldPartHooks();
        ResetWorldHooks();
        PreloaderReset();
        ShutdownStreams();
        WorldResourceTest::TearDown();
    }

    void Pack(const std::string& name, const std::vector<fixtures::PackedResource>& resources) {
        const auto bytes = fixtures::BuildKvx(resources);
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete when Pack returns. Binary mode keeps the bytes from being changed as line ends.
        std::ofstream(dir_.File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Flags and position are set before the volume joins the world, so it is added in its final
    // state.
    Volume* AddVolume(const CellPoint& cell, std::uint32_t flags = 0, std::uint16_t kind = 1) {
        Volume* volume = CreateVolume(0, kind, 0);
        volume->volumeFlags = flags;
        VolumeSetPosition(*volume, cell);
        EXPECT_EQ(WorldAddVolume(*world, volume), 1);
        return volume;
    }
    // Unlike the other two Add helpers this one checks nothing itself, so a test should look at
    // the returned item.
    Item* AddItem(const CellPoint& cell, std::uint16_t kind) {
        return WorldCreateItem(*world, cell, kind, kItemNoArgument, 0, 0, 0);
    }
    Character* AddCharacter(const CellPoint& cell, std::uint8_t kind, std::uint16_t id) {
        Character* character = NewCharacter();
        character->kind = kind;
        character->id = id;
        CharacterSetPosition(*character, cell);
        EXPECT_EQ(WorldAddCharacter(*world, character), 1);
        return character;
    }
    Volume* VolumeAt(const CellPoint& cell) { return FindVolumeAt(*world->level, cell); }
    // Leaves markers out and accepts any other item; where a cell holds several, the first one
    // found is returned.
    Item* ItemAt(const CellPoint& cell) {
        return ItemListFindFirst(*world->items, &cell, kFindAnyButMarkers, kFindAnyValue, kFindAnyValue);
    }
    Character* CharacterAt(const CellPoint& cell) { return WorldFindCharacterAt(*world, cell); }

    // Kept as a member so that the characters passed to SetResourceSearchList last as long as the
    // test.
    std::string searchDir_;
    World* world = nullptr;
};
