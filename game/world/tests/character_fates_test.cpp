/*
 * Tests what becomes of characters: meetings, pickups, lives, bombs, self-destruction, burial and
 * removal. Each test places players and Monks on a small floored level, calls one rule or a whole
 * CharacterStep, and reads the result from the returned state and from what the test characters
 * recorded. A rule often returns the next state for the character it is asked about and changes
 * other characters directly, so the two have to be checked separately. Tests that run several
 * cases empty the actor list between them, because leftovers would take part in the next case.
 */
#include "game/world/character_fates.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/character_states.h"
#include "game/world/tests/rules_fixture.h"

namespace {

class CharacterFatesTest : public RuleTest {
protected:
    void SetUp() override {
        RuleTest::SetUp();
        // Greater z is lower, so this floor in layer 3 carries characters standing in layer 2. A
        // cell in layer 1 has nothing right below it, which the bomb cases use.
        grid_.Floor(3, 0, 7, 0, 7);
    }
};

// The answer is the new state of the character that stepped, whose own animationId stays as it
// was. The one it met is changed directly. In the first case the Monk stepped: 1104 is returned
// for it, while the player already shows 745.
struct MeetCase {
    const char* what;
    std::uint32_t monk;
    std::uint32_t player;
    std::uint8_t playerStatus;
    std::uint16_t mode;
    std::uint32_t answer;
    std::uint32_t monkAfter;
    std::uint32_t playerAfter;
    std::uint8_t playerOrder; // 0: unchanged
    std::uint8_t monkOrder;
};

TEST_F(CharacterFatesTest, AMonkMeetingAPlayerCatchesByTheirClassesAndSetsTheDrawOrder) {
    const MeetCase cases[] = {
        {"ground catches ground", 1000, 1001, 0, kMeetMonkStepped, 1104, 1000, 745, 200, 202},
        {"ground catches a faller", 1001, 300, 0, kMeetPlayerStepped, 740, 1101, 300, 202, 200},
        {"a ladder catches a ladder", 400, 402, 0, kMeetMonkStepped, 0, 400, 730, 200, 202},
        {"a bar catches the ground", 501, 1000, 0, kMeetPlayerStepped, 721, 501, 1000, 202, 200},
        {"two fallers pass", 300, 300, 0, kMeetMonkStepped, 0, 300, 300, 0, 0},
        {"a ladder misses the ground", 400, 1000, 0, kMeetMonkStepped, 0, 400, 1000, 0, 0},
        {"the effect kills the stepped Monk", 1002, 1000, kStatusItem19, kMeetMonkStepped, 706, 1002, 1000, 0, 0},
        {"the effect kills the met Monk", 1002, 1000, kStatusItem19, kMeetPlayerStepped, 0, 706, 1000, 0, 0},
    };
    for (const MeetCase& c : cases) {
        TestMonk& monk = Monk({2, 2, 2}, c.monk);
        TestPlayer& player = Player({2, 2, 2}, c.player);
        player.statusFlags = c.playerStatus;
        // Zero marks a draw order as untouched. A catch gives 200 to the character that was met
        // and 202 to the one that stepped...
        monk.drawOrder = player.drawOrder = 0;
        EXPECT_EQ(MonkMeetsPlayer(monk, player, c.mode), c.answer) << c.what;
        EXPECT_EQ(monk.animationId, c.monkAfter) << c.what;
        EXPECT_EQ(player.animationId, c.playerAfter) << c.what;
        EXPECT_EQ(player.drawOrder, c.playerOrder) << c.what;
        EXPECT_EQ(monk.drawOrder, c.monkOrder) << c.what;
        // The player's fate is in its animationId if the Monk stepped, and in the answer if the
        // player did. States 700 to 799 count as deaths, so 745 expects one recorded death and
        // 1000 none.
        const std::uint32_t died = c.mode == kMeetMonkStepped ? c.playerAfter : c.answer;
        EXPECT_EQ(player.deaths.size(), died >= 700 && died < 800 ? 1u : 0u) << c.what;
        // The next pair stands in the same cell, so this one has to go first.
        world_->actors->RemoveAll();
    }
}

TEST_F(CharacterFatesTest, TheSecondMonkIntoACellIsPutBackAndASwapWithAPlayerIsAMeeting) {
    TestMonk& a = Monk({3, 2, 2}, 100);
    TestMonk& b = Monk({3, 2, 2}, 103);
    // The two came into the cell from opposite sides, so whichever goes back has a free cell of
    // its own to return to.
    a.previousPosition = {2, 2, 2};
    b.previousPosition = {4, 2, 2};
    a.meetingChecked = b.meetingChecked = 0;
    ResolveMeetings(*world_->actors);
    // Which of the two keeps the cell is left open. The checks below only need one to stay and the
    // other to be back where it came from, turned to the 200 state of its facing and marked as
    // stuck.
    const bool aStayed = a.position == CellPoint{3, 2, 2};
    TestMonk& back = aStayed ? b : a;
    EXPECT_NE(a.position, b.position);
    EXPECT_EQ(back.position, back.previousPosition);
    EXPECT_EQ(back.animationId, 200u + CharacterGetFacing(back, 0));
    EXPECT_EQ(back.stuck, 1);
    EXPECT_EQ(a.meetingChecked + b.meetingChecked, 2);
    // Outside its own update nothing else tells the others' copies that it went back and stopped.
    EXPECT_EQ(back.netStates, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{3, 0}}));

    world_->actors->RemoveAll();
    TestPlayer& p = Player({6, 5, 2}, 100);
    TestMonk& m = Monk({5, 5, 2}, 103);
    // Each now stands where the other was, so they never shared a cell after moving. Comparing the
    // previous positions finds the meeting, and both end up in one cell.
    p.previousPosition = {5, 5, 2};
    m.previousPosition = {6, 5, 2};
    p.meetingChecked = m.meetingChecked = 0;
    ResolveMeetings(*world_->actors);
    EXPECT_EQ(m.position, p.position);
    EXPECT_EQ(m.animationId, 203u);
}

TEST_F(CharacterFatesTest, GoldSignalsTheLastPieceAndBombsAreNotTakenPastTen) {
    TestPlayer& p = Player({3, 3, 2}, 100);
    Item* first = PutItem({4, 3, 2}, kItemKindGold);
    Item* last = PutItem({5, 3, 2}, kItemKindGold);
    // The count has to match the two pieces placed above, since each pickup lowers it and the
    // level's last piece is the one that brings it to 0.
    LevelSetGold(*world_->level, 2, 2);
    CharacterTouchItems(p, {4, 3, 2});
    CharacterTouchItems(p, {5, 3, 2});
    EXPECT_EQ(world_->level->remainingGold, 0);
    EXPECT_EQ(p.gold, 2);
    EXPECT_TRUE(ItemTestFlags(*first, kItemRemove) && ItemTestFlags(*last, kItemRemove));
    EXPECT_EQ(p.events, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{8, 25300}, {18, 25100}}));

    TestMonk& m = Monk({1, 1, 2}, 100);
    Item* monkGold = PutItem({1, 2, 2}, kItemKindGold);
    // A Monk passing over gold leaves the piece in place.
    CharacterTouchItems(m, {1, 2, 2});
    EXPECT_FALSE(ItemTestFlags(*monkGold, kItemRemove));

    Item* full = PutItem({6, 6, 2}, kItemKindBomb, 2);
    // The item's value 2 is kept in counts[1], one index lower. At 10 the bomb stays where it is
    // and no refill is noted; at 9 the same item is taken and the count becomes 10.
    p.counts[1] = 10;
    CharacterTouchItems(p, {6, 6, 2});
    EXPECT_FALSE(ItemTestFlags(*full, kItemRemove));
    EXPECT_EQ(p.refill, 0);
    p.counts[1] = 9;
    CharacterTouchItems(p, {6, 6, 2});
    EXPECT_TRUE(ItemTestFlags(*full, kItemRemove));
    EXPECT_EQ(p.counts[1], 10);
    EXPECT_EQ(p.refill, 1);
}

TEST_F(CharacterFatesTest, AnExtraLifeGoesToEveryPlayerTogetherAndOnlyToTheTakerInVersus) {
    for (const bool versus : {false, true}) {
        WorldRosterHooks roster;
        // The plus signs turn both lambdas into plain function pointers. Without them the two
        // branches would have different types and the conditional would not compile.
        roster.versusGame = versus ? +[] { return true; } : +[] { return false; };
        SetWorldRosterHooks(roster);
        TestPlayer& taker = Player({3, 3, 2}, 100);
        TestPlayer& other = Player({1, 1, 2}, 1000);
        PutItem({4, 3, 2}, 11);
        CharacterTouchItems(taker, {4, 3, 2});
        // Players start with 5 lives. Playing together both reach 6, for a total of 12; in versus
        // only the taker does, for a total of 11.
        EXPECT_EQ(taker.lives, 6) << versus;
        EXPECT_EQ(other.lives, versus ? 5 : 6) << versus;
        EXPECT_EQ(TotalPlayerLives(), versus ? 11 : 12);
        world_->actors->RemoveAll();
    }
}

TEST_F(CharacterFatesTest, LivesStayWithinNoneAndNinetyNine) {
    TestPlayer& a = Player({3, 3, 2}, 1000);
    TestPlayer& b = Player({1, 1, 2}, 1000);
    // From 5 lives, 200 more stops at 99, and taking 9 away stops at 0 rather than wrapping round.
    GiveLives(a, 200);
    GiveLives(b, -9);
    EXPECT_EQ(a.lives, 99);
    EXPECT_EQ(b.lives, 0);
    // Starts at a value that is not the expected id, so the check below shows that the call filled
    // it in.
    std::uint16_t first = 0xFFFF;
    EXPECT_EQ(CountLivingPlayers(&first), 1);
    EXPECT_EQ(first, a.id);
    // The player with no lives gets 3 as well, which makes 6.
    SetAllPlayersLives(3);
    EXPECT_EQ(TotalPlayerLives(), 6);
}

// Where placed is false, the bomb state is not looked at, but the cell is still searched and must
// hold no bomb.
struct BombCase {
    const char* what;
    std::uint32_t state;
    CellPoint at;
    std::uint8_t carried;
    bool placed;
    CellPoint cell;
    std::uint32_t bombState;
    std::uint32_t answer;
};

TEST_F(CharacterFatesTest, BombsGoAheadFromTheGroundIntoTheCellOnALadderAndDisarmedWithKind17) {
    const BombCase cases[] = {
        {"ahead onto the floor", 1000, {3, 3, 2}, kNoCarriedKind, true, {4, 3, 2}, kBombResting, 1000},
        {"ahead over a gap falls", 1000, {3, 3, 1}, kNoCarriedKind, true, {4, 3, 1}, kBombFalling, 1000},
        {"on a ladder into the own cell", 401, {3, 3, 2}, kNoCarriedKind, true, {3, 3, 2}, kBombResting, 0},
        {"kind 17 lays it disarmed", 1000, {3, 3, 2}, 17, true, {4, 3, 2}, kBombDisarmed, 1000},
        {"kind 17 lays none that would fall", 401, {3, 3, 1}, 17, false, {}, 0, 0},
        {"running lays none", 100, {3, 3, 2}, kNoCarriedKind, false, {}, 0, 0},
    };
    for (const BombCase& c : cases) {
        TestPlayer& p = Player(c.at, c.state);
        p.counts[0] = 1;
        // Selections count from 1, so this one draws on counts[0].
        p.selected = 1;
        p.carried = c.carried;
        EXPECT_EQ(PlayerPlaceBomb(p), c.answer) << c.what;
        Item* bomb = WorldFindItem(*world_, c.cell, kItemKindBomb, kFindAnyValue);
        EXPECT_EQ(bomb != nullptr, c.placed) << c.what;
        // A refused placement must not cost the player a bomb.
        EXPECT_EQ(p.counts[0], c.placed ? 0 : 1) << c.what;
        if (bomb != nullptr) {
            EXPECT_EQ(bomb->animationId, c.bombState) << c.what;
            // Some cases lay their bomb in the same cell, such as the first and the fourth in {4,
            // 3, 2}. A bomb left behind would be found by the later one.
            ItemListRemoveItem(*world_->items, bomb);
        }
        world_->actors->RemoveAll();
    }
    // A selection outside the six slots uses the first; an empty slot places nothing.
    TestPlayer& p = Player({3, 3, 2}, 1000);
    // 9 falls back to the first slot. That slot is still empty for this new player, so nothing is
    // laid until it is given one bomb.
    p.selected = 9;
    EXPECT_EQ(PlayerPlaceBomb(p), 0u);
    p.counts[0] = 1;
    EXPECT_EQ(PlayerPlaceBomb(p), 1000u);
    EXPECT_EQ(p.counts[0], 0);
}

// The state decides the outcome: 502 gives 710 and 1001 gives 705 with a recorded death. In the
// alternate form nobody dies: the player gets 1408, keeps 1000 in saved, and the remaining
// countdown of 40 is dropped.
TEST_F(CharacterFatesTest, SelfDestructBlowsUpHangsOrChangesBackInTheAlternateForm) {
    TestPlayer& hanging = Player({3, 3, 2}, 502);
    EXPECT_EQ(PlayerSelfDestruct(hanging), 710u);
    TestPlayer& ground = Player({1, 3, 2}, 1001);
    EXPECT_EQ(PlayerSelfDestruct(ground), 705u);
    EXPECT_EQ(ground.deaths, (std::vector<Death>{{8005, nullptr}}));
    TestPlayer& changed = Player({5, 3, 2}, 1000);
    changed.statusFlags = kStatusAlternateForm;
    changed.effectCountdown = 40;
    EXPECT_EQ(PlayerSelfDestruct(changed), 1408u);
    EXPECT_TRUE(changed.deaths.empty());
    EXPECT_EQ(changed.saved, 1000u);
    EXPECT_EQ(changed.effectCountdown, 0);
}

TEST_F(CharacterFatesTest, TheStepUpdatesOnlyPlayersUntilTheLevelStarts) {
    // Static, so that the lambda can use it without a capture. It therefore keeps its contents if
    // the test is repeated and has to be cleared first.
    static std::vector<std::uint8_t> asked;
    asked.clear();
    CharacterRuleHooks hooks;
    hooks.actionMask = [](const PlayerControlMap*, Character& c) {
        asked.push_back(c.kind);
        return kActionPlusY;
    };
    SetCharacterRuleHooks(hooks);
    Player({3, 3, 2}, 1000);
    Monk({1, 1, 2}, 1000);
    // With the level not yet started, the hook is asked for the player alone. Once rulesFlag is 1
    // it is asked for the Monk too.
    CharacterStep(nullptr);
    EXPECT_EQ(asked, std::vector<std::uint8_t>{kCharacterPlayerA});
    asked.clear();
    world_->level->rulesFlag = 1;
    CharacterStep(nullptr);
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(CharacterFatesTest, ARemovedOwnerLeavesItsBombsAndBlastsWithoutAnOwner) {
    TestPlayer& p = Player({3, 3, 2}, 1000);
    p.counts[0] = 1;
    p.selected = 1;
    PlayerPlaceBomb(p);
    auto* bomb = static_cast<Bomb*>(WorldFindItem(*world_, {4, 3, 2}, kItemKindBomb, kFindAnyValue));
    ASSERT_NE(bomb, nullptr);
    // Copied now because the step below drops the player from the list, and the id is needed
    // afterwards to show that it is gone.
    const std::uint16_t id = p.id;
    // While the owner lives, an exploded bomb goes back to it.
    Bomb* first = static_cast<Bomb*>(CreateItem(kItemKindBomb, 1));
    // This bomb is not laid by PlayerPlaceBomb, so its owner has to be set by hand.
    BombSetOwner(*first, id);
    ItemPlace(*first, {1, 1, 2}, kBombResting, 0);
    ASSERT_EQ(WorldAddItem(*world_, first), 1);
    BombExplode(*first);
    EXPECT_EQ(p.refills, 1);
    // The flag only marks the player. The next CharacterStep takes it out and clears the owner of
    // the bomb that is still lying there.
    CharacterSetFlags(p, kCharacterRemove);
    CharacterStep(nullptr);
    EXPECT_EQ(RuleCharacterById(id), nullptr);
    EXPECT_EQ(bomb->owner, kNoCharacter);
    // The bomb still explodes without an owner, and the blast it leaves takes over kNoCharacter in
    // place of an id that no longer finds anyone.
    BombExplode(*bomb);
    Item* blast = WorldFindItem(*world_, {4, 3, 2}, kItemKindLinked, kFindAnyValue);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(static_cast<LinkedItem*>(blast)->character, kNoCharacter);
}

TEST_F(CharacterFatesTest, TheEndOfADeathAndTheLevelsEndGoToTheirOwners) {
    TestPlayer& p = Player({3, 3, 2}, 705);
    TestMonk& m = Monk({1, 1, 2}, 705);
    // The same death state 705 leads on to 800 for a player and to 808 for a Monk. The player's
    // draw order also becomes the low byte of its id.
    EXPECT_EQ(CharacterDeathEnd(p), 800u);
    EXPECT_EQ(CharacterDeathEnd(m), 808u);
    EXPECT_EQ(p.drawOrder, p.id & 0xFF);
    CharacterLevelCompleted(p);
    EXPECT_EQ(world_->playCommand, '(');
    EXPECT_EQ(world_->commandArgument, 0);
}

TEST_F(CharacterFatesTest, BuriedInASolidVolumeUnlessItsMaskSparesTheCharacter) {
    Volume* solid = CreateVolume(1, 1, 0);
    solid->passMask = 0;
    VolumeSetPosition(*solid, {3, 3, 2});
    ASSERT_EQ(VolumeMapAddVolume(*world_->level, solid), 1);
    TestPlayer& p = Player({3, 3, 2}, 1002);
    EXPECT_EQ(CharacterBuriedRule(p), 702u);
    // The death is recorded with 700, although the state returned is 702.
    EXPECT_EQ(p.deaths, (std::vector<Death>{{700, nullptr}}));
    // Opening one direction is enough to spare this player in the same cell. The Monk in state
    // 1505 is answered with 701 even though the mask is still open.
    solid->passMask = kDirPlusX;
    EXPECT_EQ(CharacterBuriedRule(p), 0u);
    TestMonk& inHole = Monk({3, 3, 2}, 1505);
    EXPECT_EQ(CharacterBuriedRule(inHole), 701u);
}

} // namespace
