/*
 * Checks a live level: its gold and the portals that show once the gold is gone, the marks that
 * tell which kinds must be loaded, start positions, the background and the state record it queues.
 * The fixture makes a fresh level for each test and deletes it afterwards. Lambdas put in as hooks
 * steer or record what the level asks of its surroundings; having no captures, they keep their
 * results in static variables. Hooks and set progress live outside the level, so they are reset
 * between tests.
 */
#include "game/world/level.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "game/world/character_list.h"
#include "game/world/item_list.h"
#include "game/world/net_event_lists.h"
#include "game/world/tests/level_data.h"

namespace {

class LevelTest : public LevelTestBase {
protected:
    void SetUp() override {
        LevelTestBase::SetUp();
        ResetLevelSetProgress();
        level_ = CreateLevel(1, {30, 0, 30}, {0, 30, 0}, 0, 30, 10, 3);
        ASSERT_NE(level_, nullptr);
    }
    // Undoes SetUp in reverse, so the level goes before the base class closes the resources. A
    // test may put another level in level_, and that one is then deleted here.
    void TearDown() override {
        DeleteLevel(level_);
        ResetLevelSetProgress();
        LevelTestBase::TearDown();
    }

    // A portal whose hub word names a target, with the base skin its reveal moves.
    Volume* Portal(CellPoint cell, std::uint16_t word) {
        // The target is the word less 2, so word 2 names target 0 and word 8 names target 6.
        Volume* hub = CreateVolume(word, 5, 0);
        VolumeSkin* skin = CreateSkin(0, 1000, kSkinKeyBase, 0x80);
        skin->animationId = 1000;
        VolumeAddSkin(*hub, skin);
        VolumeSetPosition(*hub, cell);
        EXPECT_EQ(VolumeMapAddVolume(*level_, hub), 1);
        return hub;
    }
    // A reveal queues animation 12011 on the base skin, so that value tells a revealed portal from
    // a hidden one.
    static bool Revealed(const Volume& hub) { return VolumeFindSkin(hub, 0, kSkinKeyBase)->queuedAnimation == 12011; }

    Level* level_ = nullptr;
};

TEST_F(LevelTest, TakingTheLastGoldRevealsThePortals) {
    Volume* a = Portal({1, 1, 5}, 2);
    Volume* b = Portal({2, 1, 5}, 8);
    LevelSetGold(*level_, 3, 3);
    // Gold is taken by a negative change: 3 - 2 = 1 leaves the portals hidden, while 1 - 5 further
    // down would be -4 and stops at 0.
    LevelTakeGold(*level_, -2);
    EXPECT_EQ(level_->remainingGold, 1);
    EXPECT_FALSE(Revealed(*a));
    // More than remains stops at 0 and still reveals.
    LevelTakeGold(*level_, -5);
    EXPECT_EQ(level_->remainingGold, 0);
    EXPECT_TRUE(Revealed(*a));
    EXPECT_TRUE(Revealed(*b));
}

TEST_F(LevelTest, InTheHubWorldPortalsToCompletedSetsStayHidden) {
    level_->theme = kHubTheme;
    Volume* toCompleted = Portal({1, 1, 5}, 2 + 1); // target 1: set 18001
    Volume* toOpen = Portal({2, 1, 5}, 2 + 0);      // target 0: set 18004
    Volume* toNone = Portal({3, 1, 5}, 2 + 3);      // target 3 names no set
    Volume* outside = Portal({4, 1, 5}, 2 + 40);    // past the table
    LevelSetProgressSetCompleted(18001, 1);
    // Answers 1 although one portal stays hidden: the result tells that the reveal ran, not that
    // all portals showed. A target without a set has nothing that could be completed, so its
    // portal is revealed.
    EXPECT_EQ(LevelRevealHidden(*level_), 1);
    EXPECT_FALSE(Revealed(*toCompleted));
    EXPECT_TRUE(Revealed(*toOpen));
    EXPECT_TRUE(Revealed(*toNone));
    EXPECT_TRUE(Revealed(*outside));
}

TEST_F(LevelTest, NoRevealWhileGoldRemainsOrOnASideThatDoesNotSimulate) {
    Volume* hub = Portal({1, 1, 5}, 2);
    LevelSetGold(*level_, 1, 1);
    EXPECT_EQ(LevelRevealHidden(*level_), 0);
    WorldHooks hooks;
    // 0 means that this side does not simulate, so the gold falls to 0 below without a reveal.
    hooks.simulating = [] { return std::uint16_t{0}; };
    SetWorldHooks(hooks);
    LevelTakeGold(*level_, -1);
    EXPECT_FALSE(Revealed(*hub));
    ResetWorldHooks();
    // The gold is already 0, so with the side simulating again, releasing the lists makes up for
    // the reveal missed above.
    LevelReleaseObjectLists(*level_);
    EXPECT_TRUE(Revealed(*hub));
}

TEST_F(LevelTest, GoldChangesInvalidateTheStatusBar) {
    static int invalidated;
    invalidated = 0;
    LevelHooks hooks;
    hooks.invalidateGold = [] { ++invalidated; };
    SetLevelHooks(hooks);
    LevelSetGold(*level_, 5, 5);
    LevelSetGold(*level_, 5, 5);
    EXPECT_EQ(invalidated, 1);
    LevelTakeGold(*level_, -1);
    EXPECT_EQ(invalidated, 2);
    LevelAddGold(*level_, 2);
    // 5 + 2 = 7: the piece taken before has not lowered the total.
    EXPECT_EQ(level_->totalGold, 7);
}

TEST_F(LevelTest, KindMarksInTheGame) {
    level_->items = NewItemList(4, 4, 1);
    for (std::int16_t kind : {1, 1, 4, 20}) {
        Item* item = CreateItem(kind, kItemNoArgument);
        item->cell = {static_cast<std::int16_t>(kind), 1, 1};
        level_->items->Insert(item);
    }
    struct Case {
        int kind;
        std::uint8_t before;
        std::uint8_t after;
    };
    // Kinds 1, 4 and 20 are in the level; 0, 2 and 3 are not. A loaded kind without an item
    // becomes unneeded and a loaded one with items becomes needed, while kind 3 keeps its mark of
    // needed but not loaded even without an item. Kind 1 occurs twice, and its second item must
    // not change the mark again.
    const std::vector<Case> cases = {
        {0, kMarkNotNeeded, kMarkNotNeeded},
        {2, kMarkNeededLoaded, kMarkLoadedUnneeded},
        {3, kMarkNeeded, kMarkNeeded},
        {1, kMarkLoadedUnneeded, kMarkNeededLoaded},
        {4, kMarkNeededLoaded, kMarkNeededLoaded}, // loaded, needed again: stays 1 for every object
        {20, kMarkNotNeeded, kMarkNeeded},
    };
    std::uint8_t marks[kItemKindMarks] = {};
    for (const Case& c : cases) {
        marks[c.kind] = c.before;
    }
    LevelMarkItemKinds(*level_, marks, kItemKindMarks);
    for (const Case& c : cases) {
        EXPECT_EQ(marks[c.kind], c.after) << c.kind;
    }
    // Characters by kind - 1; other kinds are passed over.
    DeleteCharacterList(level_->characters);
    level_->characters = NewCharacterList(1, 0, 4, 4);
    ASSERT_NE(level_->characters, nullptr);
    std::int16_t x = 0;
    // Kinds 1 and 3 go to marks 0 and 2. Kind 0 would give index -1 and kind 7 index 6, so neither
    // may be used as an index unchecked.
    for (const std::uint8_t kind : {1, 3, 0, 7}) {
        Character* character = NewCharacter();
        character->kind = kind;
        character->position = {x++, 0, 0};
        ASSERT_EQ(level_->characters->Insert(character), 1);
    }
    std::uint8_t characterMarks[kCharacterKindMarks] = {kMarkLoadedUnneeded, kMarkNeededLoaded, kMarkNotNeeded};
    LevelMarkCharacterKinds(*level_, characterMarks, kCharacterKindMarks);
    EXPECT_EQ(characterMarks[0], kMarkNeededLoaded);
    EXPECT_EQ(characterMarks[1], kMarkLoadedUnneeded);
    EXPECT_EQ(characterMarks[2], kMarkNeeded);
}

TEST_F(LevelTest, StartPositionsByNumberIndexAndChance) {
    LevelAddStartPosition(*level_, kStartPositionKind3, {{1, 1, 1}, 4});
    LevelAddStartPosition(*level_, kStartPositionKind3, {{2, 2, 2}, 9});
    LevelAddStartPosition(*level_, 7, {{3, 3, 3}, 0}); // any other kind is kind 2
    struct Case {
        std::uint16_t kind;
        std::uint16_t mode;
        std::uint16_t argument;
        std::int16_t x; // -1: left all 0xFF
    };
    for (const Case& c : std::vector<Case>{{3, kStartByNumber, 9, 2},
                                           {3, kStartByNumber, 5, -1},
                                           {3, kStartByIndex, 0, 1},
                                           {3, kStartByIndex, 2, -1},
                                           {2, kStartByIndex, 0, 3},
                                           {3, 9, 0, -1}}) {
        // Filled with 7 beforehand, to show that a failed lookup overwrites the caller's entry
        // with 0xFF bytes: -1 as the signed x, 0xFFFF as the number.
        StartPosition entry{{7, 7, 7}, 7};
        LevelGetStartPosition(*level_, c.kind, c.mode, c.argument, entry);
        EXPECT_EQ(entry.cell.x, c.x) << c.kind << " " << c.mode << " " << c.argument;
        if (c.x < 0) {
            EXPECT_EQ(entry.number, 0xFFFF);
        }
    }
    // A fixed seed makes the 50 draws repeatable, so the result does not change from run to run.
    SeedRandomWith(1);
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 50; ++i) {
        StartPosition entry;
        LevelGetStartPosition(*level_, kStartPositionKind3, kStartRandom, 0, entry);
        ++seen[static_cast<std::size_t>(entry.cell.x)];
    }
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
    StartPosition entry;
    DeleteLevel(level_);
    // This level has been given no start positions, so the lookup finds nothing.
    level_ = CreateLevel(0, kUnsetCell, kUnsetCell, 0, -1, 10, 3);
    LevelGetStartPositionByNumber(*level_, kStartPositionKind2, 0, entry);
    EXPECT_EQ(entry.cell, kUnsetCell);
}

TEST_F(LevelTest, BackgroundFallsBackTo11000AndStaysWhenNeitherLoads) {
    static std::vector<std::uint32_t> tried;
    tried.clear();
    LevelHooks hooks;
    SetLevelHooks(hooks);
    EXPECT_EQ(LevelSetBackground(*level_, 11005), 0); // the backdrop is off
    hooks.backdropEnabled = [] { return true; };
    hooks.buildBackdrop = [](std::uint32_t id) {
        tried.push_back(id);
        return id == 11000 || id == 11003;
    };
    SetLevelHooks(hooks);
    EXPECT_EQ(LevelSetBackground(*level_, 11003), 1);
    EXPECT_EQ(level_->background, 11003u);
    EXPECT_EQ(LevelSetBackground(*level_, 11005), 1);
    EXPECT_EQ(level_->background, 11000u);
    hooks.buildBackdrop = [](std::uint32_t) { return false; };
    SetLevelHooks(hooks);
    EXPECT_EQ(LevelSetBackground(*level_, 11003), 0);
    EXPECT_EQ(level_->background, 11000u);
    // 11005 fails and brings on 11000, hence the last two ids. The call with the backdrop off
    // tried nothing, and the last lambda does not record its calls.
    EXPECT_EQ(tried, (std::vector<std::uint32_t>{11003, 11005, 11000}));
}

TEST_F(LevelTest, QueuedStateCarriesBothGoldCounters) {
    static SyncRecord record;
    static SyncRecord* inserted;
    record = SyncRecord{};
    inserted = nullptr;
    SetSyncRecordHooks(
        [](SyncRecordSet*, std::uint8_t value) {
            record.bytes.fill(0xFF); // a fresh record's unset cell, and bytes nobody should read
            record.bytes[0] = value;
            return &record;
        },
        [](SyncRecordSet*, SyncRecord* r) {
            inserted = r;
            return 1;
        });
    // The four bytes of the two counts differ, so swapped bytes or swapped counts would show: from
    // byte 8 on, 0x1234 becomes 0x34, 0x12 and 0x0102 becomes 0x02, 0x01.
    LevelSetGold(*level_, 0x1234, 0x0102);
    LevelQueueState(*level_, 2, 0); // no lists: nothing
    EXPECT_EQ(inserted, nullptr);
    NetEventLists lists;
    int stand = 0; // the set itself is the synchronisation's; the hooks above never look inside
    lists.stateChanges = reinterpret_cast<SyncRecordSet*>(&stand);
    SetNetEventLists(&lists);
    LevelQueueState(*level_, 2, 5);
    // The lists and what they point to are locals, so both pointers are taken back before the test
    // ends.
    lists.stateChanges = nullptr;
    SetNetEventLists(nullptr);
    ASSERT_EQ(inserted, &record);
    // The counts sit where a receiving side reads them, behind the unset cell.
    EXPECT_EQ(std::vector<std::uint8_t>(record.bytes.begin(), record.bytes.begin() + 12),
              (std::vector<std::uint8_t>{5, kSyncKindLevelState, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x34, 0x12, 0x02,
                                         0x01}));
}

TEST_F(LevelTest, HubTargetsNameTheirSets) {
    EXPECT_EQ(HubTargetSet(0), 18004u);
    // 8 is the highest target here with a set; 9 and 10, like -1, give 0, which stands for no set.
    EXPECT_EQ(HubTargetSet(8), 18008u);
    EXPECT_EQ(HubTargetSet(9), 0u);
    EXPECT_EQ(HubTargetSet(-1), 0u);
    EXPECT_EQ(HubTargetSet(10), 0u);
}

} // namespace
