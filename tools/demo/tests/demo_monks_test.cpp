/*
 * Checks the demo's Monk in three settings: picture and colour lookups on a bare Monk, levels
 * built in memory and read back, and a hunt played in a World. The first two open DemoResources,
 * while the hunt builds the demo data and brings the engine up itself. In the hunt DriveMonks
 * decides an action mask, the storeMask hook keeps it in gMasks, and the actionMask hook hands it
 * back while StepWorld runs. The two hooks stand in for a player control map, so the steps are
 * driven with null in its place.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "engine/core/byte_stream.h"
#include "engine/core/chunk_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/resource_cache.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/core/resource_preloader.h"
#include "engine/display/blend_table.h"
#include "engine/display/canvas.h"
#include "engine/display/direct_draw.h"
#include "engine/display/palette.h"
#include "engine/display/screen.h"
#include "engine/display/sprite_pack.h"
#include "game/world/ai_settings.h"
#include "game/world/anim_transitions.h"
#include "game/world/character_list.h"
#include "game/world/character_roles.h"
#include "game/world/character_rules.h"
#include "game/world/image_info.h"
#include "game/world/level.h"
#include "game/world/monk.h"
#include "game/world/monk_think.h"
#include "game/world/object_factory.h"
#include "game/world/path_search.h"
#include "game/world/player.h"
#include "game/world/player_placing.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"
#include "game/world/world_resources.h"
#include "game/world/world_step.h"
#include "platform/display_testing.h"
#include "platform/testing.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_world.h"
#include "tools/demo/tests/demo_resources.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/monk_animations.h"
#include "tools/fixtures/temp_dir.h"

namespace {

// A Monk built on the stack is enough here: its sequences, pictures and colours come from the
// opened resources, with no World or level behind it.
TEST(DemoMonksTest, TheMonkFindsItsSequencesPictureAndAColouringForEveryViewMode) {
    DemoResources resources("Resource/GBG.KVX", 40000);
    ASSERT_TRUE(resources.Opened());
    Monk monk;
    // Each facing has its picture; the Monk's arrival faces +y.
    const std::pair<std::uint32_t, std::uint32_t> states[] = {{1000, 0}, {1003, 3}, {101, 1},
                                                              {302, 2},  {700, 0},  {808, 1}};
    // The second number of a pair is the offset of the expected picture from kMonkPicture. State
    // 1003 with facing 3 must give kMonkPicture + 3, and the two states with facing 0, 1000 and
    // 700, must share the first picture.
    for (const auto& [state, facing] : states) {
        ASSERT_EQ(monk.SetAnimation(state, 0, kAnimForward, 0), 1) << state;
        EXPECT_NE(monk.sequence, nullptr) << state;
        EXPECT_EQ(monk.LookUpImage(), fixtures::kMonkPicture + facing) << state;
        EXPECT_NE(monk.spritePack, 0u) << state;
    }
    // MonkUpdateLook picks the colouring from viewMode, so the mode is set first. An index below
    // zero or null colours would mean that the mode found no entry.
    for (std::uint16_t mode : {kMonkSeesInRange, kMonkSeesAll, kMonkSeesNothing}) {
        monk.viewMode = mode;
        MonkUpdateLook(monk);
        EXPECT_GE(monk.index, 0) << mode;
        EXPECT_NE(monk.colours, nullptr) << mode;
    }
}

// Counts the waypoints twice, once as items in the level description and once on the Monk after
// reading, so a waypoint lost in writing or reading the level shows up as a difference.
TEST(DemoMonksTest, TheDemoLevelsMonkHasTwoWaypointsOnWaypointItemsAndAPath) {
    DemoResources resources("Resource/GBG.KVX", 40000);
    ASSERT_TRUE(resources.Opened());
    // Must come before ReadLevel, so that the character in the level is made as a Monk and MonkOf
    // finds one. ResetCharacterConstructors at the end takes the registration back for later
    // tests.
    InstallMonks();
    for (int variant = 0; variant < 2; ++variant) {
        const fixtures::LevelFileSpec spec = fixtures::DemoLevel(variant);
        int waypointItems = 0;
        for (const auto& item : *spec.items) {
            waypointItems += item.kind == 2 ? 1 : 0;
        }
        EXPECT_EQ(waypointItems, 2);
        const std::vector<std::uint8_t> bytes = fixtures::LevelFileBytes(spec);
        ByteStream s;
        // The stream reads straight from the vector, which therefore has to stay alive and
        // unchanged until ReadLevel is done.
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        Level* level = ReadLevel(s);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->characters, nullptr);
        ASSERT_EQ(level->characters->count, 1);
        Monk* monk = MonkOf(*level->characters->Get(0));
        ASSERT_NE(monk, nullptr);
        EXPECT_EQ(monk->waypoints->count, 2);
        EXPECT_EQ(MonkPathCount(*monk), 2);
        DeleteLevel(level);
    }
    ResetCharacterConstructors();
}

} // namespace

namespace {

// The demo's level as the game plays it: the demo data built, the engine brought up over it, the World
// with the player's and the Monk's classes and the behaviour rules installed.
class DemoHuntTest : public ::testing::Test {
protected:
    // The order matters: the data is on disk before the search list names its folder, and the
    // hooks and rules are cleared before the Install calls fill them. The World comes last, so its
    // players are created with the installed classes and its base resources are found through the
    // search list.
    void SetUp() override {
        platform::testing::ResetAll();
        platform::DisplayTestReset();
        demo::DemoData data(dir_.Path());
        ASSERT_TRUE(data.MakeFolder("Resource"));
        ASSERT_TRUE(demo::BuildDemoData(data));
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
        DisplayReset();
        CanvasReset();
        PaletteReset();
        ScreenReset();
        CanvasSetDefaultDepth(16);
        SpritePackReset();
        ASSERT_EQ(BlendTableCreate(), 1);
        PathsInit();
        ASSERT_TRUE(InitStreams());
        PreloaderReset();
        ResourceCacheReset();
        ResetWorldHooks();
        ResetWorldPartHooks();
        ResetCharacterRules();
        ResetCharacterRuleHooks();
        ResetMonkHooks();
        resourceDir_ = dir_.Path() + "/Resource/";
        const char* list[] = {resourceDir_.c_str()};
        SetResourceSearchList(1, list);
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(NewTransitionCache(20, 10), 1);
        InstallCharacterBehaviour();
        InstallMonkThinking();
        InstallPlayerCharacters();
        InstallPlayerPlacing();
        WorldSlotsInit();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        WorldCreatePlayers(*world_);
        WorldLoadBaseResources(*world_);
    }
    // The World goes first, while the hooks, image registry, transition cache and memory handles
    // that its objects may still use are in place. The memory handles go near the end, after the
    // resource manager.
    void TearDown() override {
        DeleteWorld(world_);
        DestroyAiSettings();
        ResetMonkHooks();
        ResetCharacterRuleHooks();
        ResetCharacterRules();
        ResetCharacterConstructors();
        ResetWorldPartHooks();
        ResetWorldHooks();
        PreloaderReset();
        ShutdownStreams();
        SetPreloadThrottle(1);
        DeleteImageInfoRegistry();
        DeleteTransitionCache();
        SpritePackReset();
        BlendTableDestroy();
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
    }

    fixtures::TempDir dir_;
    std::string resourceDir_;
    // Owned by the fixture: made at the end of SetUp and deleted at the start of TearDown.
    World* world_ = nullptr;
};

// The last mask decided for each Monk, by character id. It is at namespace scope because the two
// hook lambdas capture nothing, and the test clears it before installing them.
std::map<std::uint16_t, std::uint32_t> gMasks;

TEST_F(DemoHuntTest, TheDemoLevelsMonkReachesAStillPlayer) {
    gMasks.clear();
    MonkHooks monks;
    monks.storeMask = [](PlayerControlMap*, Character& monk, std::uint32_t mask) { gMasks[monk.id] = mask; };
    SetMonkHooks(monks);
    // Starts from the rule hooks already installed and replaces one of them, so the others keep
    // working.
    CharacterRuleHooks rules = GetCharacterRuleHooks();
    rules.actionMask = [](const PlayerControlMap*, Character& c) {
        // A character without a stored mask gets 0, meaning no action. Only storeMask fills the
        // map, and it is called for Monks, so the player stays idle without any special case.
        auto it = gMasks.find(c.id);
        return it != gMasks.end() ? it->second : std::uint32_t{0};
    };
    SetCharacterRuleHooks(rules);

    const std::string path = dir_.Path() + "/" + demo::kDemoLevelFile;
    ASSERT_EQ(WorldLoadLevelFile(*world_, path.c_str()), 1);
    ASSERT_EQ(WorldStartLevel(*world_), 1);
    ASSERT_NE(GetPathSearchGrid(), nullptr);
    world_->level->rulesFlag = 1;
    Character* player = WorldFindCharacter(*world_, 0);
    Character* monkCharacter = WorldFindCharacter(*world_, 100);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(monkCharacter, nullptr);
    Monk* monk = MonkOf(*monkCharacter);
    ASSERT_NE(monk, nullptr);
    // The player has come in and stands; it takes no action from here on.
    player->SetAnimation(1000, 0, kAnimForward, 0);
    // A copy, since the Monk's own position changes during the loop and the failure message needs
    // the cell it left from.
    const CellPoint start = monk->position;
    int reachedAt = -1;
    for (int step = 0; step < 300 && reachedAt < 0; ++step) {
        // The Monks decide first and the World moves afterwards, so a step acts on the mask chosen
        // in that same step.
        DriveMonks(*GetAiSettings(), nullptr);
        StepWorld(nullptr);
        const int dx = std::abs(monk->position.x - player->position.x);
        const int dy = std::abs(monk->position.y - player->position.y);
        // Reached means the same or a directly adjoining cell at the same height, or any state
        // from 1100 to 1199. With the player at 0,1,11 a Monk at 1,1,11 has distance 1 and counts,
        // while one at 1,2,11 has distance 2 and does not.
        if ((dx + dy <= 1 && monk->position.z == player->position.z) || monk->animationId / 100 == 11) {
            reachedAt = step;
        }
    }
    EXPECT_GE(reachedAt, 0) << "the Monk went from " << start.x << "," << start.y << "," << start.z << " to "
                            << monk->position.x << "," << monk->position.y << "," << monk->position.z << " in state "
                            << monk->animationId << "; the player is at " << player->position.x << ","
                            << player->position.y << "," << player->position.z;
    EXPECT_EQ(monk->huntState, kMonkHunting);
    EXPECT_EQ(player->position, (CellPoint{0, 1, 11})) << "the player stayed where it came in";
}

} // namespace
