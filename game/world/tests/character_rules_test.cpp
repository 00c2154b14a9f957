/*
 * Checks how held keys and blocked or finished moves turn into a character's next state number.
 * CharacterBehaviourStep takes an action mask and returns the new state, or 0 when the current one
 * stays. The other functions answer for a single direction, for no input, or for a move about to
 * happen. The tests share a floor on layer 3, so a character on layer 2 stands and one on layer 1
 * has a gap beneath it. Some keys act once per press, so the order of calls within those tests
 * matters.
 */
#include "game/world/character_rules.h"

#include <gtest/gtest.h>

#include "game/world/tests/rules_fixture.h"

namespace {

class CharacterRulesTest : public RuleTest {
protected:
    void SetUp() override {
        RuleTest::SetUp();
        // Covers x 0-7 and y 0-7 on layer 3. The tests add walls, ladders and edges on top of it.
        grid_.Floor(3, 0, 7, 0, 7);
    }
};

// `answer` is the state returned for `mask`, with 0 meaning no change.
struct MaskCase {
    std::uint32_t state;
    std::uint32_t mask;
    std::uint32_t answer;
};

// The last digit of these states is the facing: 0 for +x, 1 for +y, 2 for -y, 3 for -x. The mask
// bits run in another order, with -y before +y, so -y and +y together give 1002 and not 1001. From
// 1000, +x runs at once because the character already faces that way.
TEST_F(CharacterRulesTest, TheLowerDirectionBitWinsAndATurnComesBeforeARun) {
    const MaskCase cases[] = {
        {1000, kActionPlusX | kActionMinusY, 100}, // bit 0 before bit 1
        {1000, kActionMinusY | kActionPlusY, 1002},
        {1000, kActionMinusY, 1002}, // a turn from standing
        {1002, kActionMinusY, 102},  // the same press again runs
        {1000, kActionPlusY, 1001},
        {1000, kActionMinusX, 1003},
        {101, kActionIdle, 1001}, // a run ends when nothing is held
    };
    for (const MaskCase& c : cases) {
        TestPlayer& p = Player({3, 3, 2}, c.state);
        EXPECT_EQ(CharacterBehaviourStep(p, c.mask), c.answer) << c.state << " mask " << c.mask;
        // Clears the cell for the next row, which places its own player at (3, 3, 2).
        world_->actors->RemoveAll();
    }
}

TEST_F(CharacterRulesTest, AHeldVolumeKeyActsOncePerCharacterWhateverOthersDoInBetween) {
    // The held state belongs to each character: the monk's empty pass does not release the
    // player's key, so the player's second press gives 0. It also covers the volume keys as a
    // group, since switching from ahead to -y without a release still does nothing.
    TestPlayer& p = Player({3, 3, 2}, 1000);
    TestMonk& m = Monk({5, 5, 2}, 1000);
    EXPECT_EQ(CharacterBehaviourStep(p, kActionVolumeAhead), 612u);
    EXPECT_EQ(CharacterBehaviourStep(m, 0), 0u);
    EXPECT_EQ(CharacterBehaviourStep(m, kActionVolumeAhead), 612u);
    EXPECT_EQ(CharacterBehaviourStep(p, kActionVolumeAhead), 0u);
    EXPECT_EQ(CharacterBehaviourStep(m, kActionIdle), 0u);
    EXPECT_EQ(CharacterBehaviourStep(p, kActionVolumeMinusY), 0u);
    // A pass without volume keys lets the next one act; a breakable block under the target is opened.
    EXPECT_EQ(CharacterBehaviourStep(p, kActionIdle), 0u);
    // Takes the place of the floor block below (4, 3, 2), the cell ahead of a player facing +x.
    // That turns the same key from 612 into 600.
    grid_.Add({4, 3, 3}, {1, 0, kVolumePlainBlock});
    EXPECT_EQ(CharacterBehaviourStep(p, kActionVolumeAhead), 600u);
    EXPECT_EQ(CharacterBehaviourStep(p, 0), 0u);
    EXPECT_EQ(CharacterBehaviourStep(p, kActionVolumeMinusY), 614u);
}

TEST_F(CharacterRulesTest, EnteringWaitsForADirectionAndTheFirstPressStartsTheLevelClock) {
    static int clockStarts = 0;
    // The hook captures nothing, so its counter has to be static, and a static keeps its value
    // when the test is repeated in one process.
    clockStarts = 0;
    CharacterRuleHooks hooks;
    hooks.startLevelClock = [] { ++clockStarts; };
    SetCharacterRuleHooks(hooks);
    grid_.Add({5, 5, 2}, {4, kPassAll, 0, 3});
    // The three characters differ in what lies under them: floor, empty space and a ladder. That
    // alone separates the answers 1001, 805 and 301. Neither an empty mask nor kActionIdle counts
    // as a press, and three presses start the clock once.
    TestPlayer& onFloor = Player({3, 3, 2}, 800);
    TestPlayer& overGap = Player({1, 1, 1}, 800);
    TestPlayer& overLadder = Player({5, 5, 1}, 800);
    EXPECT_EQ(CharacterBehaviourStep(onFloor, 0), 0u);
    EXPECT_EQ(CharacterBehaviourStep(onFloor, kActionIdle), 0u);
    EXPECT_EQ(world_->level->rulesFlag, 0);
    EXPECT_EQ(clockStarts, 0);
    EXPECT_EQ(CharacterBehaviourStep(onFloor, kActionMinusX), 1001u);
    EXPECT_EQ(world_->level->rulesFlag, 1);
    EXPECT_EQ(CharacterBehaviourStep(overGap, kActionPlusX), 805u);
    EXPECT_EQ(CharacterBehaviourStep(overLadder, kActionPlusY), 301u);
    EXPECT_EQ(clockStarts, 1);
}

TEST_F(CharacterRulesTest, NoLivesLeftBlocksBombsExchangeAndUseButNotSelfDestruct) {
    TestPlayer& p = Player({3, 3, 2}, 1000);
    p.counts[0] = 3;
    p.selected = 1;
    p.carried = 18;
    // The refused keys must also leave no trace: no bomb placed, no effect begun and the carried
    // item kept. The single entry in `deaths` comes from the self-destruct.
    p.statusFlags = kStatusNoLives;
    EXPECT_EQ(CharacterBehaviourStep(p, kActionBomb | kActionUse), 0u);
    EXPECT_EQ(CharacterBehaviourStep(p, kActionExchange), 0u);
    EXPECT_EQ(ItemsOfKind(kItemKindBomb), 0);
    EXPECT_FALSE(p.effect18);
    EXPECT_EQ(p.carried, 18);
    EXPECT_EQ(CharacterBehaviourStep(p, kActionSelfDestruct), 704u);
    EXPECT_EQ(p.deaths, (std::vector<Death>{{8005, nullptr}}));

    p.statusFlags = 0;
    EXPECT_EQ(CharacterBehaviourStep(p, kActionUse), 0u);
    EXPECT_TRUE(p.effect18);
    EXPECT_EQ(p.carried, kNoCarriedKind);
    // The bomb goes ahead onto the floor; the player, already standing that way, keeps its state.
    EXPECT_EQ(CharacterBehaviourStep(p, kActionBomb), 0u);
    Item* bomb = WorldFindItem(*world_, {4, 3, 2}, kItemKindBomb, kFindAnyValue);
    // Stops the test here if there is no bomb, because the lines below read through the pointer.
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->animationId, kBombResting);
    EXPECT_EQ(static_cast<Bomb*>(bomb)->owner, p.id);
    EXPECT_EQ(p.counts[0], 2);
    EXPECT_EQ(p.cooldown, 10);
}

TEST_F(CharacterRulesTest, SlotKeysSelectTheLowestAndTheResetIsSentOncePerPress) {
    static int texts = 0;
    texts = 0;
    CharacterRuleHooks hooks;
    hooks.netSendText = [](const char*, std::uint16_t) { ++texts; };
    SetCharacterRuleHooks(hooks);
    WorldRosterHooks roster;
    roster.networkGame = [] { return true; };
    roster.versusGame = [] { return false; };
    SetWorldRosterHooks(roster);
    TestPlayer& p = Player({3, 3, 2}, 1000);
    // Slots count from 1, so shifts of 2 and 4 are slots 3 and 5, and the lower one is chosen. The
    // next-slot key arrives in `selections` as 17.
    CharacterBehaviourStep(p, (kActionSlot1 << 2) | (kActionSlot1 << 4));
    CharacterBehaviourStep(p, kActionNextSlot);
    EXPECT_EQ(p.selections, (std::vector<std::uint16_t>{3, 17}));
    CharacterBehaviourStep(p, kActionResetLevel);
    // Still held from the call before, so no second text goes out. The idle pass further down
    // releases it.
    CharacterBehaviourStep(p, kActionResetLevel);
    EXPECT_EQ(texts, 1);
    EXPECT_EQ(world_->playCommand, '2');
    CharacterBehaviourStep(p, kActionIdle);
    CharacterBehaviourStep(p, kActionResetLevel);
    EXPECT_EQ(texts, 2);
}

struct RuleCase {
    const char* what;
    std::uint32_t state;
    std::uint16_t d;
    std::uint32_t answer;
};

TEST_F(CharacterRulesTest, DirectionsOnBarsLaddersInHolesAndRunningGiveTheirStates) {
    // A bar edge one cell toward +x of (5, 6, 2).
    grid_.Add({6, 6, 2}, {1, kPassAll, 0});
    // Lies well away from (3, 3, 2), where the table's players stand, so it cannot affect their
    // rows. The player at (5, 6, 2) has it directly toward +x.
    grid_.Edge({6, 6, 2}, kDirPlusX);
    // `d` is a facing from 0 to 3. In a hole the states are 1504 plus the facing, so 1505 with 2
    // turns to 1506, while 1504 with 0 repeats its own facing and climbs out as 1000.
    const RuleCase cases[] = {
        {"a turn back from 508", 508, 2, 512},
        {"a turn back from 510", 510, 3, 514},
        {"a turn back from 512", 512, 1, 508},
        {"a turn back from 514", 514, 0, 510},
        {"another direction in a hole", 1505, 2, 1506},
        {"the facing in a hole climbs out", 1504, 0, 1000},
        {"a ladder left toward a floor", 400, 3, 5527},
        {"moving on a ladder turns", 404, 1, 405},
        {"running turns and runs", 100, 2, 102},
        {"hanging still at a bar's end", 500, 0, 516},
        {"hanging and moving on along the bar", 504, 0, 516},
        {"a bar drop onto the floor", 502, 1, 1001},
    };
    for (const RuleCase& c : cases) {
        TestPlayer& p = Player({3, 3, 2}, c.state);
        EXPECT_EQ(CharacterDirectionAction(p, c.d), c.answer) << c.what;
        world_->actors->RemoveAll();
    }
    TestPlayer& p = Player({5, 6, 2}, 1000);
    EXPECT_EQ(CharacterDirectionAction(p, 0), 500u) << "a bar edge in reach is caught";
}

// Idle keeps the facing and moves to the resting family: 102 becomes 1002, 501 becomes 517 and 402
// becomes 406. A state already at rest gives 0. The drop needs a ladder state and nothing
// underneath, so 402 drops from layer 1 but not from layer 2, where the floor holds it.
TEST_F(CharacterRulesTest, IdleAndLadderDropStates) {
    const struct {
        std::uint32_t state;
        CellPoint cell;
        std::uint32_t idle;
        std::uint32_t drop;
    } cases[] = {
        {102, {3, 3, 2}, 1002, 0}, {501, {3, 3, 2}, 517, 0},    {505, {3, 3, 2}, 521, 0},
        {402, {3, 3, 2}, 406, 0},  {402, {3, 3, 1}, 406, 5538}, {1000, {3, 3, 2}, 0, 0},
    };
    for (const auto& c : cases) {
        TestPlayer& p = Player(c.cell, c.state);
        EXPECT_EQ(CharacterIdleAction(p), c.idle) << c.state;
        EXPECT_EQ(CharacterLadderDropAction(p), c.drop) << c.state;
        world_->actors->RemoveAll();
    }
}

// The actors stay in the world together, so each has a cell of its own.
TEST_F(CharacterRulesTest, MovesRefusedAtWallsAndFallsThatLand) {
    grid_.Add({4, 3, 2}, {1, 0, 0});
    TestPlayer& runner = Player({3, 3, 2}, 100);
    EXPECT_EQ(CharacterStateForMove(runner, kDirPlusX), 200u);
    TestMonk& monk = Monk({3, 5, 2}, 100);
    monk.hunt = 3;
    grid_.Add({4, 5, 2}, {1, 0, 0});
    EXPECT_EQ(CharacterStateForMove(monk, kDirPlusX), 200u);
    // A refused move also uses up one of the monk's `hunt` count.
    EXPECT_EQ(monk.hunt, 2);
    TestPlayer& faller = Player({1, 1, 1}, 301);
    // The fall from layer 1 reaches layer 2, just above the floor, so facing 1 carries over from
    // 301 to 1001.
    EXPECT_EQ(CharacterStateForMove(faller, kDirDown), 1001u);
    // Running off a ledge with a bar edge beside the target catches the edge; without one the runner falls.
    grid_.Add({4, 5, 1}, {1, kPassAll, 0});
    grid_.Edge({4, 5, 1}, kDirMinusY);
    TestPlayer& ledge = Player({3, 6, 1}, 100);
    EXPECT_EQ(CharacterStateForMove(ledge, kDirPlusX), 5456u);
    TestPlayer& off = Player({3, 1, 1}, 100);
    EXPECT_EQ(CharacterStateForMove(off, kDirPlusX), 300u);
    // Standing with nothing below starts a fall.
    TestPlayer& onGap = Player({6, 1, 1}, 1002);
    EXPECT_EQ(CharacterStateWhenIdle(onGap), 302u);
}

} // namespace
