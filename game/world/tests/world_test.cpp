/*
 * Drives a World through gtest, using levels, level sets and packs that fixture builders write
 * into a directory made for the test. The fixture resets the shared hooks, caches and progress,
 * routes the roster hooks to one global state, writes the packs and creates the World last. The
 * tests then call the World's free functions and compare its fields directly, so they pin the
 * stored state as well as the returned codes. Teardown runs the other way round: the World goes
 * while its hooks and level set still exist, then the set, the hooks and the streams.
 */
#include "game/world/world.h"

#include "game/world/character_list.h"

#include "engine/core/chunk_stream.h"
#include "engine/core/paths.h"
#include "engine/core/resource_cache.h"
#include "engine/core/resource_preloader.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/monk.h"
#include "game/world/object_factory.h"
#include "game/world/path_search.h"
#include "game/world/tests/world_resources.h"
#include "game/world/volume.h"
#include "game/world/world_hooks.h"
#include "game/world/world_step.h"
#include "platform/testing.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/demo_level.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using fixtures::MakeResource;

// Backs the roster hooks. The hook lambdas capture nothing, so what they answer has to live in a
// global that a test can change between calls.
struct RosterState {
    // -1 means that no saved count of lives is waiting; WorldCreatePlayers puts it back to -1 once
    // it has used a positive count.
    int pending = -1;
    bool network = false;
    bool versus = false;
    // Owned here: adoptLevelSet deletes the set it replaces and TearDown deletes the last one,
    // while the World only points at it.
    LevelSet* set = nullptr;
};
RosterState gRosterState;

class WorldTest : public WorldResourceTest {
protected:
    // The base class goes first because the steps below need its directory. A failed ASSERT here
    // ends SetUp and gtest skips the test body, but TearDown still runs.
    void SetUp() override {
        WorldResourceTest::SetUp();
        InstallMonks(); // the demo level has a Monk
        PathsInit();
        ASSERT_TRUE(InitStreams());
        PreloaderReset();
        ResourceCacheReset();
        ResetWorldHooks();
        ResetWorldPartHooks();
        ResetLevelSetProgress();
        // Drops the pending count, the modes and the set of the test before. TearDown has already
        // deleted that set, so overwriting the pointer leaks nothing.
        gRosterState = RosterState{};
        WorldRosterHooks roster;
        roster.pendingLives = [] { return gRosterState.pending; };
        roster.setPendingLives = [](int lives) { gRosterState.pending = lives; };
        roster.networkGame = [] { return gRosterState.network; };
        roster.versusGame = [] { return gRosterState.versus; };
        roster.adoptLevelSet = [](LevelSet* set) {
            // Adopting the set that is already held must change nothing; without this test the set
            // would be deleted and then kept.
            if (gRosterState.set != set) {
                DeleteLevelSet(gRosterState.set);
                gRosterState.set = set;
            }
        };
        // The chat tests count on this name: the prompt "Ann: " is five characters long, which is
        // the preset they expect.
        roster.playerName = [](int) { return "Ann"; };
        SetWorldRosterHooks(roster);
        // The search path is kept in a member, so the pointer handed over below stays valid for
        // the whole test.
        searchDir_ = dir_.Path() + "/";
        const char* list[] = {searchDir_.c_str()};
        SetResourceSearchList(1, list);
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(NewTransitionCache(20, 10), 1);
        WorldSlotsInit();
        platform::testing::ClearShownBoxes();
        // One pair of world packs per theme group used here: the demo level is expected to open
        // BuildWG.KVX and theme 8 to open IntroWG.KVX.
        for (const char* stem : {"BuildWG.KVX", "IntroWG.KVX"}) {
            Pack(stem, {MakeResource("Rdt", 1000, fixtures::WriteRdt(0, {{1001, 0, 0, 0, 4, {}}}))});
        }
        for (const char* stem : {"BuildWA.KVX", "IntroWA.KVX"}) {
            Pack(stem, {MakeResource("DAT", 1, {1, 2, 3})});
        }
        for (int variant = 0; variant < 2; ++variant) {
            levels_.push_back(fixtures::LevelFileBytes(fixtures::DemoLevel(variant)));
        }
        WriteFile("Demo.LVL", levels_[0]);
        // Variant 0 gets level id 1 and variant 1 gets id 2, so the expected gold of level id 2 is
        // DemoLevelGold(1).
        Pack("Demo.KVX", {MakeResource("lvl", 1, levels_[0]), MakeResource("lvl", 2, levels_[1])});
        // Three sets over the same two levels: 18000 has a way to the hub, 18001 carries the
        // no-hub flag, and 18008 is the hub itself. The hub lists level 2 before level 1, so
        // arriving at its first entry shows as level id 2.
        Pack("Levels.KVX",
             {MakeResource("lvs", 18000,
                           fixtures::LevelSetBytes({"Demo.KVX", "Demo", 0, {{1, "One"}, {2, "Two"}}, std::nullopt})),
              MakeResource("lvs", 18001,
                           fixtures::LevelSetBytes(
                               {"Demo.KVX", "Last", kLevelSetNoHub, {{1, "One"}, {2, "Two"}}, std::nullopt})),
              MakeResource("lvs", 18008,
                           fixtures::LevelSetBytes({"Demo.KVX", "Hub", 0, {{2, "Hub"}, {1, "Other"}}, std::nullopt}))});
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        ASSERT_EQ(GetWorld(), world_);
    }
    void TearDown() override {
        // The World goes before the roster's set because it holds a plain pointer to that set, and
        // before the hooks are reset because its volumes and lists use them while they are freed.
        DeleteWorld(world_);
        ResetCharacterConstructors();
        EXPECT_EQ(GetWorld(), nullptr);
        DeleteLevelSet(gRosterState.set);
        ResetWorldPartHooks();
        ResetWorldHooks();
        PreloaderReset();
        ShutdownStreams();
        SetPreloadThrottle(1);
        WorldResourceTest::TearDown();
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the caller goes on to load it. A file of the same name is overwritten.
    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(dir_.File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void Pack(const std::string& name, const std::vector<fixtures::PackedResource>& resources) {
        WriteFile(name, fixtures::BuildKvx(resources));
    }
    // Loads the set into the roster and the World at the entry.
    void UseSet(std::uint32_t id, std::uint16_t entry) {
        LevelSet* set = LoadLevelSet(id);
        // ASSERT only leaves this helper and the calling test runs on, so the id is printed to
        // show which set was absent.
        ASSERT_NE(set, nullptr) << id;
        // The entry has to be chosen before the level id is read from the set below: set 18000 at
        // entry 1 gives level id 2.
        LevelSetSetCurrent(*set, entry);
        GetWorldRosterHooks().adoptLevelSet(set);
        WorldSetLevelSet(*world_, set);
        WorldSetLevelId(*world_, LevelSetGetCurrentLevelId(*set));
    }

    std::string searchDir_;
    std::vector<std::vector<std::uint8_t>> levels_;
    World* world_ = nullptr;
};

// Loading and starting are two steps: the load fills the level, path, theme and world files, and
// the start numbers the start positions, counts the gold and moves the items into the World.
TEST_F(WorldTest, ALevelFileLoadsAndStartsWithNumberedStartsAndItsGold) {
    const std::string path = dir_.File("Demo.LVL");
    ASSERT_EQ(WorldLoadLevelFile(*world_, path.c_str()), 1);
    ASSERT_NE(world_->level, nullptr);
    // A level that comes from a plain file has id 0, and its display name is then the file name
    // without the directory.
    EXPECT_EQ(world_->levelId, 0u);
    EXPECT_STREQ(world_->path, path.c_str());
    EXPECT_EQ(world_->theme, fixtures::kDemoLevelTheme);
    EXPECT_STREQ(GetWorldSlot(kSlotWorldGraphics).name, "BuildWG.KVX");
    char name[16];
    WorldFormatLevelName(*world_, name, sizeof name);
    EXPECT_STREQ(name, "Demo.LVL");

    ASSERT_EQ(WorldStartLevel(*world_), 1);
    EXPECT_EQ(world_->playCommand, 'F');
    const Level& level = *world_->level;
    ASSERT_EQ(level.startsKind3.size(), 2u);
    EXPECT_EQ(level.startsKind3[0].number, 0);
    EXPECT_EQ(level.startsKind3[1].number, 1);
    EXPECT_EQ(level.startsKind3[0].cell, (CellPoint{0, 1, 11}));
    EXPECT_EQ(level.totalGold, fixtures::DemoLevelGold(0));
    EXPECT_EQ(level.remainingGold, fixtures::DemoLevelGold(0));
    EXPECT_EQ(WorldCountItemsOfKind(*world_, kFindAnyKind), fixtures::DemoLevelGold(0))
        << "start positions are not placed as items";
    EXPECT_EQ(level.items, nullptr) << "the placed copies live on in the World";

    // Player 2 has no start of its own: the one before it, a layer higher.
    EXPECT_EQ(WorldPlayerStartCell(*world_, 1), (CellPoint{0, 2, 11}));
    // The level has two starts, so index 2 falls back on index 1 and z goes from 11 to 10; a
    // smaller z lies higher.
    EXPECT_EQ(WorldPlayerStartCell(*world_, 2), (CellPoint{0, 2, 10}));
}

// Checks a level taken by id from the current set, then that a failed load also drops the level
// that was loaded before it.
TEST_F(WorldTest, ASetLevelLoadsByIdAndAFailedReadLeavesNoLevel) {
    UseSet(18000, 1);
    ASSERT_EQ(WorldReloadLevel(*world_), 1);
    EXPECT_EQ(world_->levelId, 2u);
    char name[16];
    WorldFormatLevelName(*world_, name, sizeof name);
    EXPECT_STREQ(name, "Two");
    ASSERT_EQ(WorldStartLevel(*world_), 1);
    EXPECT_EQ(world_->level->totalGold, fixtures::DemoLevelGold(1));

    // Half of a good level file begins validly and then runs out, so the failure comes in the
    // middle of reading and not at opening.
    std::vector<std::uint8_t> cut(levels_[0].begin(), levels_[0].begin() + levels_[0].size() / 2);
    WriteFile("Cut.LVL", cut);
    // A cut file may report any code but 1, while a file that can't be found must give exactly 0.
    EXPECT_NE(WorldLoadLevelFile(*world_, dir_.File("Cut.LVL").c_str()), 1);
    EXPECT_EQ(world_->level, nullptr);
    EXPECT_EQ(WorldLoadLevelFile(*world_, dir_.File("Missing.LVL").c_str()), 0);
    EXPECT_EQ(WorldLoadLevelFile(*world_, std::string(300, 'p').c_str()), 0);
    EXPECT_EQ(WorldSetLevelPath(*world_, std::string(260, 'p').c_str()), 0) << "the path field holds 259";
}

// Each row starts from a set and entry, steps by delta and names the set and level expected
// afterwards. The rows share one World and one roster, so a row sets up everything it depends on.
TEST_F(WorldTest, ChangingLevelFollowsTheSetsAndTheHub) {
    struct Row {
        const char* name;
        std::uint32_t set;
        std::uint16_t entry;
        int delta;
        bool network;
        int hubTarget;
        std::uint32_t wantSet;
        std::uint32_t wantLevel;
    };
    const Row rows[] = {
        {"back from the first level goes to the hub", 18000, 0, -1, false, -1, 18008, 2},
        {"a network game stays at the first level", 18000, 0, -1, true, -1, 18000, 1},
        {"forward from the last level of a set without the hub reloads it", 18001, 1, 1, false, -1, 18001, 2},
        {"forward in the hub with a target naming no set stays", 18008, 1, 1, false, 3, 18008, 1},
        {"forward in the hub with a target takes its set", 18008, 0, 1, false, 4, 18000, 1},
        {"forward inside a set steps", 18000, 0, 1, false, -1, 18000, 2},
        {"forward from the last level goes to the hub", 18000, 1, 1, false, -1, 18008, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        gRosterState.network = row.network;
        UseSet(row.set, row.entry);
        WorldSetHubTarget(*world_, row.hubTarget);
        // The answer is 1 in each row, even where the same level stays: staying put still counts
        // as a successful change.
        EXPECT_EQ(WorldChangeLevel(*world_, row.delta), 1);
        ASSERT_NE(world_->levelSet, nullptr);
        EXPECT_EQ(world_->levelSet->id, row.wantSet);
        EXPECT_EQ(world_->levelId, row.wantLevel);
        // A step taken in the hub uses up the target, even target 3, which names no set. Outside
        // the hub the target is left as it was.
        EXPECT_EQ(world_->hubTarget, row.set == 18008 ? -1 : row.hubTarget);
        EXPECT_EQ(gRosterState.set, world_->levelSet) << "the roster holds the set the World plays";
    }
    // This rests on the row with target 4, the only one that passes from the hub into set 18000.
    // UseSet picks sets directly and so doesn't stand for an entry from the hub.
    EXPECT_EQ(FindLevelSetProgress(18000)->entered, 1) << "entering a set from the hub marks it";
}

// The rows show what takes precedence. A positive saved count beats the set's flags and is used
// up, the one-life flag beats the ten-lives flag, a versus network game gives 1, and otherwise it
// is 5. A saved count of 0 gives the usual 5 and stays 0.
TEST_F(WorldTest, StartLivesBySetFlagsModeAndASavedGame) {
    struct Row {
        int pending;
        std::uint8_t flags;
        bool withSet;
        bool network;
        bool versus;
        int lives;
        int pendingAfter;
    };
    const Row rows[] = {
        {-1, 0, false, false, false, 5, -1},
        {-1, 0, false, true, true, 1, -1},
        {-1, kLevelSetTenLives, true, false, false, 10, -1},
        {-1, kLevelSetOneLife, true, false, false, 1, -1},
        {-1, kLevelSetOneLife | kLevelSetTenLives, true, false, false, 1, -1},
        {3, kLevelSetTenLives, true, false, false, 3, -1},
        {0, 0, true, false, false, 5, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pending << " " << int{row.flags});
        gRosterState.pending = row.pending;
        gRosterState.network = row.network;
        gRosterState.versus = row.versus;
        // The set lives on the stack of this pass and the World only borrows it, which is why the
        // pointer is taken back at the end of the pass.
        LevelSet set;
        set.flags = row.flags;
        WorldSetLevelSet(*world_, row.withSet ? &set : nullptr);
        WorldCreatePlayers(*world_);
        // Players are created once per row on the same World, so a count of 1 also shows that the
        // earlier player was replaced and not joined by another.
        ASSERT_EQ(WorldGetPlayerCount(*world_), 1);
        EXPECT_EQ(world_->players[0]->lives, row.lives);
        EXPECT_EQ(gRosterState.pending, row.pendingAfter);
        WorldSetLevelSet(*world_, nullptr);
    }
}

// There is room for three lines. The fourth message drops "one" and moves the others up, so the
// newest is at index 2.
TEST_F(WorldTest, MessageLinesPushOutTheOldestAndCloseUpWhenTheyExpire) {
    WorldAddMessageLine(*world_, 0, "one");
    WorldAddMessageLine(*world_, 0, "two");
    WorldAddMessageLine(*world_, 0, "three");
    WorldAddMessageLine(*world_, 0, "four");
    EXPECT_STREQ(world_->lines.text[0], "two");
    EXPECT_STREQ(world_->lines.text[2], "four");
    EXPECT_EQ(world_->lines.life[2], kMessageLineLife);

    // Two expired lines before a live one: the live one moves to the front, a new one appears below it.
    world_->lines.life = {1, 1, 50};
    WorldMessageLineTick(*world_);
    EXPECT_STREQ(world_->lines.text[0], "four");
    // The line that moved up keeps its own remaining life and loses one for this tick: 50 becomes
    // 49.
    EXPECT_EQ(world_->lines.life[0], 49);
    // A life of 0 marks a free line, so the next message lands at index 1, directly below the live
    // one.
    EXPECT_EQ(world_->lines.life[1], 0);
    WorldAddMessageLine(*world_, 0, std::string(100, 'x').c_str());
    // The 100 characters are cut to the field's size less one, which leaves room for the
    // terminating zero.
    EXPECT_EQ(std::strlen(world_->lines.text[1]), kWorldLineSize - 1);
    EXPECT_EQ(world_->lines.rect[0].left, 20);
    EXPECT_EQ(world_->lines.active, 1);
    // Both remaining lines expire in the same tick, which leaves nothing to close up and has to
    // switch the display off.
    world_->lines.life = {1, 1, 0};
    WorldMessageLineTick(*world_);
    EXPECT_EQ(world_->lines.active, 0);
}

// The trailing "|" is a cursor kept inside the text itself, so each expected string includes it
// and closing the entry has to remove it.
TEST_F(WorldTest, ChatEntryTypesPrintableBytesUpToTheCursorLimit) {
    WorldSetChatEntryOpen(*world_, 1);
    EXPECT_STREQ(world_->chat.text, "Ann: |");
    EXPECT_EQ(world_->chat.preset, 5);
    struct Row {
        int character;
        const char* text;
    };
    // The rows build on one another. 200, 127 and 9 are ignored, 8 erases one character, and the
    // second 8 changes nothing because erasing stops at the prompt.
    const Row rows[] = {{'h', "Ann: h|"}, {200, "Ann: h|"}, {127, "Ann: h|"}, {9, "Ann: h|"},
                        {8, "Ann: |"},    {8, "Ann: |"},    {'!', "Ann: !|"}};
    for (const Row& row : rows) {
        WorldChatEntryTypeChar(*world_, row.character);
        EXPECT_STREQ(world_->chat.text, row.text) << row.character;
    }
    // A hundred more characters than were typed before is more than the entry takes; the surplus
    // is dropped and the cursor stays at its limit.
    for (int i = 0; i < 100; ++i) {
        WorldChatEntryTypeChar(*world_, 'a');
    }
    EXPECT_EQ(world_->chat.cursor, kChatCursorLimit);
    WorldSetChatEntryOpen(*world_, 0);
    EXPECT_EQ(std::strlen(world_->chat.text), kChatCursorLimit) << "closing takes the cursor off";

    // Opened and closed with only the prompt in it, the entry ends up empty instead of keeping
    // "Ann: ".
    WorldSetChatEntryOpen(*world_, 1);
    WorldSetChatEntryOpen(*world_, 0);
    EXPECT_STREQ(world_->chat.text, "") << "nothing typed sends nothing";
}

// Six items are made: x 0 to 4 at z 5 and one at z 9. The box reaches x 3 and z 6, so four items
// are visited, two of them marked; 6 less 2 leaves 4.
TEST_F(WorldTest, TheItemBoxWalkVisitsTheBoxAndDeletesMarkedItemsOnTheWay) {
    for (std::int16_t x = 0; x < 5; ++x) {
        ASSERT_NE(WorldCreateItem(*world_, CellPoint{x, 0, 5}, 1, 0xFFFF, 0, 0, 0), nullptr);
    }
    ASSERT_NE(WorldCreateItem(*world_, CellPoint{2, 0, 9}, 1, 0xFFFF, 0, 0, 0), nullptr);
    // The present flags are joined in, so the item gains the removal mark and loses nothing else.
    ItemSetFlags(*WorldFindItem(*world_, CellPoint{1, 0, 5}, 1, 0xFFFF),
                 kItemRemove | WorldFindItem(*world_, CellPoint{1, 0, 5}, 1, 0xFFFF)->itemFlags);
    ItemSetFlags(*WorldFindItem(*world_, CellPoint{3, 0, 5}, 1, 0xFFFF),
                 kItemRemove | WorldFindItem(*world_, CellPoint{3, 0, 5}, 1, 0xFFFF)->itemFlags);
    std::vector<std::int16_t> seen;
    WorldForEachItemInBox(
        *world_, CellPoint{0, 0, 4}, CellPoint{3, 0, 6}, kFindAnyKind,
        [](Item& item, void* context) {
            static_cast<std::vector<std::int16_t>*>(context)->push_back(item.cell.x);
            return 1;
        },
        &seen);
    // Sorted because the test is about which items are visited, not in which order the walk meets
    // them.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::int16_t>{0, 1, 2, 3}));
    EXPECT_EQ(WorldCountItemsOfKind(*world_, kFindAnyKind), 4);
    EXPECT_EQ(WorldFindItem(*world_, CellPoint{1, 0, 5}, 1, 0xFFFF), nullptr);
    EXPECT_NE(WorldFindItem(*world_, CellPoint{4, 0, 5}, 1, 0xFFFF), nullptr);

    // A callback that answers 0 stops the walk after that item.
    int calls = 0;
    WorldForEachItemInBox(
        *world_, CellPoint{0, 0, 0}, CellPoint{9, 9, 9}, kFindAnyKind,
        [](Item&, void* context) {
            ++*static_cast<int*>(context);
            return 0;
        },
        &calls);
    EXPECT_EQ(calls, 1);
}

// Where the world runs, its step updates every item of the World; elsewhere the items play on, but a bomb
// waits for its records.
TEST_F(WorldTest, TheWorldsStepUpdatesItsItemsAndAShowingSideLeavesBombsToTheirRecords) {
    // Both passes use the same cells, so each one removes its two items at the end and the next
    // starts clean.
    for (const bool simulating : {true, false}) {
        SCOPED_TRACE(simulating ? "simulating" : "showing");
        WorldHooks hooks = GetWorldHooks();
        // Neither lambda captures anything, so both turn into the same function pointer type and
        // can stand in one conditional expression.
        hooks.simulating = simulating ? [] { return std::uint16_t{1}; } : [] { return std::uint16_t{0}; };
        SetWorldHooks(hooks);
        Item* plain = WorldCreateItem(*world_, CellPoint{1, 0, 5}, 2, 0xFFFF, 0, 0, 0);
        Item* bomb = WorldCreateItem(*world_, CellPoint{2, 0, 5}, kItemKindBomb, 1, 0, 0, 0);
        ASSERT_NE(plain, nullptr);
        ASSERT_NE(bomb, nullptr);
        // A queued animation serves as the probe: an update takes it up and sets queuedAnimation
        // to 0, so a value that remains means the item wasn't updated.
        plain->QueueAnimation(kAnimGoldIdle, 0);
        bomb->QueueAnimation(kBombResting, 0);
        StepWorld(nullptr);
        EXPECT_EQ(plain->queuedAnimation, 0u) << "the item was updated";
        EXPECT_EQ(bomb->queuedAnimation == 0, simulating);
        WorldRemoveItemFromWorld(*world_, plain);
        WorldRemoveItemFromWorld(*world_, bomb);
    }
}

// A level that goes takes the route search's nodes and grid with it, and the view hears of it after its
// chat entry closed: the next level starts with nothing of the last one's.
TEST_F(WorldTest, ALevelChangeEmptiesTheRouteSearchAndTellsTheViewAfterTheChatCloses) {
    // Static so that the captureless hooks can reach it, and cleared because it would otherwise
    // keep the entries of an earlier run in the same process.
    static std::vector<std::string> calls;
    calls.clear();
    WorldViewHooks view = GetWorldViewHooks();
    // Records whether the chat was still open when the hook ran, which makes the order of the two
    // steps visible in the list.
    view.closeChatTyping = [] { calls.push_back(GetWorld()->chat.open != 0 ? "chat still open" : "chat typing"); };
    view.clearPositionalSounds = [] { calls.push_back("sounds"); };
    SetWorldViewHooks(view);
    // Makes a first level so that the second call has something to tear down; what this call
    // records is cleared again before the one under test.
    ASSERT_EQ(WorldNewLevel(*world_), 1);
    WorldSetChatEntryOpen(*world_, 1);
    PathSearchGridCreate(CellPoint{9, 0, 3}, CellPoint{0, 9, 0});
    ASSERT_TRUE(PathNodePush(PathNode{}));
    calls.clear();
    ASSERT_EQ(WorldNewLevel(*world_), 1);
    EXPECT_EQ(GetPathNodePool().count, 0);
    EXPECT_EQ(GetPathSearchGrid(), nullptr);
    EXPECT_EQ(world_->chat.open, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"chat typing", "sounds", "sounds"}))
        << "the lists' sounds go as they are freed and again before the new ones are made";
}

TEST_F(WorldTest, AThemeChangeOpensTheNewWorldFilesAndRetagsTheLevel) {
    ASSERT_EQ(WorldNewLevel(*world_), 1);
    EXPECT_EQ(world_->theme, 5) << "a new level without a theme loads theme 5";
    // One call has to change three places together: the World's theme, the theme in the level's
    // volume map, and the open graphics file.
    ASSERT_EQ(WorldSetTheme(*world_, 8), 1);
    EXPECT_EQ(world_->theme, 8);
    EXPECT_EQ(VolumeMapGetTheme(*world_->level), 8);
    EXPECT_STREQ(GetWorldSlot(kSlotWorldGraphics).name, "IntroWG.KVX");
    EXPECT_NE(GetWorldSlot(kSlotWorldGraphics).file, 0u);
    EXPECT_EQ(WorldSetTheme(*world_, 12), 0) << "no theme outside the ten";
    EXPECT_EQ(world_->theme, 8);
    // SetUp cleared the recorded boxes, so an empty list means that neither the accepted nor the
    // refused theme put up a message.
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

// Both characters stand at the same position and the other one goes in first, so only the id can
// pick out the local one.
TEST_F(WorldTest, TheLocalCharacterIsFoundOnlyOnTheSimulatingSide) {
    ASSERT_NE(world_->actors, nullptr);
    Character* local = NewCharacter();
    local->id = GetWorldRosterHooks().localPlayerNumber();
    local->position = {1, 1, 1};
    Character* other = NewCharacter();
    other->id = 7;
    other->position = {1, 1, 1};
    ASSERT_EQ(world_->actors->Insert(other), 1);
    ASSERT_EQ(world_->actors->Insert(local), 1);
    WorldHooks hooks = GetWorldHooks();
    hooks.simulating = [] { return std::uint16_t{0}; };
    SetWorldHooks(hooks);
    EXPECT_EQ(GetLocalCharacter(), nullptr);
    hooks.simulating = [] { return std::uint16_t{1}; };
    SetWorldHooks(hooks);
    EXPECT_EQ(GetLocalCharacter(), local);
}

} // namespace

namespace {

// The volume is put on the list by hand, without an animation, so its entry can only go because
// deleting the volume takes it out.
TEST_F(WorldTest, AVolumeThatLeavesTheLevelLeavesTheAnimatedList) {
    ASSERT_EQ(WorldNewLevel(*world_), 1);
    Volume* volume = CreateVolume(0, 1, 0);
    ASSERT_NE(volume, nullptr);
    volume->cell = CellPoint{100, 100, 100};
    ASSERT_EQ(WorldAddVolume(*world_, volume), 1);
    ASSERT_EQ(world_->animatedVolumes->Insert(volume), 1);
    // The hook must answer the World's own list, since it is through this hook that a volume finds
    // the list to leave.
    EXPECT_EQ(GetWorldHooks().animatedVolumes(), world_->animatedVolumes);
    EXPECT_EQ(WorldRemoveVolume(*world_, CellPoint{100, 100, 100}), 1);
    EXPECT_EQ(world_->animatedVolumes->count, 0) << "no dangling pointer to the deleted volume";
    EXPECT_EQ(WorldRemoveVolume(*world_, CellPoint{100, 100, 100}), 0);
}

} // namespace
