/*
 * Walks players over floors and ladders, then checks their rules one at a time: inventory, lives,
 * timed effects, idle animations, collisions, deaths and returns, the network record and placing.
 * The movement tests play whole steps with one action mask held, while the rule tests mostly put a
 * player into a state and call the rule directly. What the rest of the game would answer or
 * receive goes through hooks that read and write gSession, which is reset for each test. Players
 * that die or are announced need a roster entry, so those tests create them with Joined.
 */
#include "game/world/player.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/display/sprite_pack.h"
#include "game/world/area_effects.h"
#include "game/world/change_record.h"
#include "game/world/character_states.h"
#include "game/world/net_event_lists.h"
#include "game/world/player_placing.h"
#include "game/world/sync_record_set.h"
#include "game/world/volume.h"
#include "game/world/world_characters.h"

#include "game/world/tests/player_fixture.h"

namespace {

using PlayerTest = PlayerWorldTest;

TEST_F(PlayerTest, TheFactoryBuildsBothKindsWithTheirAnimationSets) {
    struct Case {
        std::uint8_t kind;
        std::uint16_t typeId;
        std::uint32_t standing; // the sequence of state 1000
        std::uint32_t running;  // of state 100, which PlayerB lacks
    };
    for (const Case& c :
         {Case{kCharacterPlayerA, kTypePlayerA, 21000, 20100}, Case{kCharacterPlayerB, kTypePlayerB, 31000, 20100}}) {
        GameObject* object = CreateCharacter(c.kind);
        auto* p = dynamic_cast<Player*>(object);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, c.kind);
        EXPECT_EQ(p->TypeId(), c.typeId);
        // A sequence id is the base of the set plus the state: 20000 + 1000 for PlayerA, 30000 +
        // 1000 for PlayerB. State 100 is missing from PlayerB's set, so the lookup falls back to
        // PlayerA's 20100.
        EXPECT_EQ(p->SequenceId(1000), c.standing);
        EXPECT_EQ(p->SequenceId(100), c.running);
        EXPECT_EQ(p->TransitionTableId(), kPlayerTransitions);
        EXPECT_EQ(p->ImageTable(), kPlayerImageTable);
        EXPECT_EQ(p->SpriteVariantBaseId(), kPlayerSpriteBase);
        // Both kinds share one alternate set, so from here on the expected values no longer depend
        // on the case: 40000 + 1000 gives 41000.
        PlayerSetAlternateForm(*p, true);
        EXPECT_EQ(p->SequenceId(1000), 41000u);
        EXPECT_EQ(p->TransitionTableId(), kPlayerAltTransitions);
        EXPECT_EQ(p->ImageTable(), kPlayerAltImageTable);
        EXPECT_EQ(p->SpriteVariantBaseId(), kPlayerAltSpriteBase);
        delete object;
    }
}

TEST_F(PlayerTest, APlayerPlacedInTheAirFallsLandsWalksTakesGoldAndStopsAtTheEdge) {
    // A single row of floor in layer 3, x 0 to 3. The player comes to stand in layer 2, where the
    // gold lies as well, and x 3 is the last cell with ground.
    Floor(3, 0, 3, 0, 0);
    world_->level->remainingGold = 1;
    ASSERT_NE(WorldCreateItem(*world_, {2, 0, 2}, kItemKindGold, kItemNoArgument, 0, 0, 0), nullptr);
    Player& p = Make({0, 0, 0});
    EXPECT_EQ(p.animationId, 800u);
    // It waits in the entry until the first press, then drops two layers onto the floor.
    Steps(10, 0);
    EXPECT_EQ(p.position, (CellPoint{0, 0, 0}));
    Steps(1, kActionPlusX);
    EXPECT_EQ(p.animationId, 805u);
    Steps(12, 0);
    EXPECT_EQ(p.position, (CellPoint{0, 0, 2}));
    EXPECT_EQ(p.StateClass(0), kStateClassGround);
    // Turned to +x, it runs over the gold and is held at the edge of the floor.
    Steps(40, kActionPlusX);
    EXPECT_EQ(p.gold, 1);
    EXPECT_EQ(world_->level->remainingGold, 0);
    EXPECT_EQ(p.position, (CellPoint{3, 0, 2}));
    Steps(20, kActionIdle);
    EXPECT_EQ(p.StateClass(0), kStateClassGround);
    EXPECT_EQ(CharacterGetFacing(p, 0), 0);
}

TEST_F(PlayerTest, APlayerClimbsALadderAndStepsOffAtTheTop) {
    // Ground under x 0-2, a ladder at x 2 against the upper ground, which is one layer higher.
    Floor(3, 0, 2, 0, 0);
    Add({2, 0, 2}, {4, kPassAll, 0, 3});
    Floor(1, 2, 4, 0, 0);
    Player& p = Make({0, 0, 2});
    std::vector<CellPoint> cells{p.position};
    bool climbed = false;
    // Stepping one at a time lets each new cell be noted once, in order. The limit of 60 ends the
    // loop if the player gets stuck, and the checks after it then fail.
    for (int i = 0; i < 60 && p.position != CellPoint{2, 0, 0}; ++i) {
        Steps(1, kActionPlusX);
        climbed = climbed || CharacterStateIn400To403(p);
        if (p.position != cells.back()) {
            cells.push_back(p.position);
        }
    }
    EXPECT_TRUE(climbed);
    // Up beside the ladder, then over onto the upper ground.
    EXPECT_EQ(cells, (std::vector<CellPoint>{{0, 0, 2}, {1, 0, 2}, {1, 0, 1}, {1, 0, 0}, {2, 0, 0}}));
    Steps(10, kActionIdle);
    EXPECT_EQ(p.position, (CellPoint{2, 0, 0}));
    EXPECT_EQ(p.StateClass(0), kStateClassGround);
}

// The state the parts above report, set by each test.
struct Session {
    bool network = false;
    bool versus = false;
    std::array<int, 8> options{};
    std::vector<std::pair<PlayerField, std::uint16_t>> redraws;
    std::vector<std::uint32_t> sounds;
    std::vector<std::string> texts;
    std::uint16_t local = kCharacterNoId;
    bool present = true;
};
// Global because the hook lambdas capture nothing. They read it when they are called, so a test
// may change the session between two calls.
Session gSession;

class PlayerRulesTest : public PlayerWorldTest {
protected:
    void SetUp() override {
        PlayerWorldTest::SetUp();
        gSession = Session{};
        WorldRosterHooks roster;
        roster.networkGame = [] { return gSession.network; };
        roster.versusGame = [] { return gSession.versus; };
        roster.playerName = [](int slot) {
            // The third name consists of format directives, so a text built with the name as its
            // format would come out visibly wrong.
            static const char* const kNames[] = {"Ann", "Bob", "%s%n"};
            return slot < 3 ? kNames[slot] : "";
        };
        SetWorldRosterHooks(roster);
        PlayerHooks hooks;
        hooks.redraw = [](std::uint16_t id, PlayerField field) { gSession.redraws.emplace_back(field, id); };
        hooks.playSound = [](std::uint32_t sound, std::uint16_t) { gSession.sounds.push_back(sound); };
        hooks.gameOption = [](int option) { return gSession.options.at(static_cast<std::size_t>(option)); };
        hooks.localCharacterId = [] { return gSession.local; };
        SetPlayerHooks(hooks);
        // Fetched and extended, not built new: the base SetUp has already installed the action
        // mask hook, and a fresh struct would drop it.
        CharacterRuleHooks rules = GetCharacterRuleHooks();
        rules.netSendText = [](const char* text, std::uint16_t) { gSession.texts.emplace_back(text); };
        rules.playerPresent = [](std::uint16_t) { return gSession.present; };
        SetCharacterRuleHooks(rules);
    }
    // A player with its roster entry (slot = number = id).
    Player& Joined(const CellPoint& cell, std::uint8_t kind = kCharacterPlayerA, std::uint32_t state = 1000) {
        Player& p = Make(cell, kind, state);
        auto* entry = new WorldPlayer;
        entry->number = p.id;
        entry->slot = p.id;
        // The lives are copied once. A test that sets them on the player afterwards leaves the
        // roster behind until a rule writes it again.
        entry->lives = p.lives;
        // An earlier entry in this place is freed before the new one goes in; deleting a null
        // pointer does nothing.
        delete world_->players.at(p.id);
        world_->players.at(p.id) = entry;
        // The count has to reach past the highest id in use, or loops over the roster would miss
        // this player.
        world_->playerCount = static_cast<std::uint16_t>(std::max<int>(world_->playerCount, p.id + 1));
        return p;
    }
};

TEST_F(PlayerRulesTest, InventoryCountsClampAndDriveTheSelection) {
    Player& p = Make({1, 1, 1});
    PlayerSetItemCount(p, 3, 12, 1);
    EXPECT_EQ(PlayerGetItemCount(p, 3), 10); // clamped
    EXPECT_EQ(PlayerGetSelectedSlot(p), 3);  // the first bombs select their slot
    PlayerSetItemCount(p, 5, 2, 1);
    EXPECT_EQ(PlayerGetSelectedSlot(p), 3); // a selection is kept
    PlayerAddItemCount(p, 1, -1, 1);
    EXPECT_EQ(PlayerGetItemCount(p, 1), 0); // a lost bomb from an empty slot leaves it empty
    PlayerSetItemCount(p, 3, 0, 1);
    // Slot 5 is the only one still filled, so the selection goes from 3 to 5 and not to 0.
    EXPECT_EQ(PlayerGetSelectedSlot(p), 5); // an emptied slot moves the selection on
    PlayerAddItemCount(p, 5, 20, 1);
    EXPECT_EQ(PlayerGetItemCount(p, 5), 10);
    // Slots outside 1-6 read 0 and change nothing.
    PlayerSetItemCount(p, 0, 4, 1);
    PlayerSetItemCount(p, 7, 4, 1);
    EXPECT_EQ(PlayerGetItemCount(p, 0), 0);
    EXPECT_EQ(PlayerGetItemCount(p, 7), 0);
    // Five calls above name a slot from 1 to 6 and pass 1 as the last argument, and five Items
    // redraws come of them. The calls for slots 0 and 7 add none.
    EXPECT_EQ(std::count(gSession.redraws.begin(), gSession.redraws.end(), std::make_pair(PlayerField::Items, p.id)),
              5);
    PlayerSetAllItemCounts(p, 0);
    EXPECT_EQ(PlayerGetSelectedSlot(p), 0);
}

TEST_F(PlayerRulesTest, SelectionStepsWrapTriesASlotOnceAndIgnoresOtherModes) {
    struct Case {
        // Index 0 is slot 1. A filled slot other than the selected one is found by wrapping round;
        // if the selected slot is the only filled one it is kept, and with all six empty the
        // selection becomes 0.
        std::array<std::uint8_t, 6> counts;
        std::uint8_t selected;
        // Besides the two step modes, mode 3 names slot 3 and takes it only when it holds
        // something. The modes 0, 7 and 18 leave the selection as it is.
        std::uint16_t mode;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 1}, 1, kSelectForward, 6},
        {{1, 0, 0, 0, 0, 1}, 6, kSelectForward, 1},
        {{1, 0, 0, 0, 0, 1}, 1, kSelectBackward, 6},
        {{0, 0, 2, 0, 0, 0}, 3, kSelectForward, 3},
        {{0, 0, 0, 0, 0, 0}, 4, kSelectForward, 0},
        {{0, 0, 0, 0, 0, 0}, 4, kSelectBackward, 0},
        {{1, 0, 0, 0, 0, 0}, 1, 3, 1},
        {{1, 0, 4, 0, 0, 0}, 1, 3, 3},
        {{1, 0, 4, 0, 0, 0}, 1, 0, 1},
        {{1, 0, 4, 0, 0, 0}, 1, 7, 1},
        {{1, 0, 4, 0, 0, 0}, 1, 18, 1},
    };
    Player& p = Make({1, 1, 1});
    gSession.local = p.id;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << int{c.selected});
        // Counts and selection are written straight into the fields, because the setters would
        // move the selection themselves and spoil the starting point.
        p.itemCounts = c.counts;
        p.selectedSlot = c.selected;
        PlayerSelectNext(p, c.mode);
        EXPECT_EQ(PlayerGetSelectedSlot(p), c.expected);
    }
    // The local player hears the change of slot.
    EXPECT_FALSE(gSession.sounds.empty());
    EXPECT_EQ(gSession.sounds.front(), 28000u);
}

TEST_F(PlayerRulesTest, TheNextSlotKeySelectsNothingWhenEverySlotIsEmpty) {
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1000);
    // With all counts at 0 this selection could not come from the setters; it is planted to show
    // that the key clears it.
    p.selectedSlot = 2;
    EXPECT_EQ(CharacterBehaviourStep(p, kActionNextSlot), 0u);
    EXPECT_EQ(PlayerGetSelectedSlot(p), 0);
    // Index 3 is slot 4. The key for slot 3 therefore finds nothing and leaves the selection at 0,
    // while the next-slot key searches on from 0 and stops at 4.
    p.itemCounts[3] = 1;
    CharacterBehaviourStep(p, kActionSlot1 << 2); // slot 3 is empty
    EXPECT_EQ(PlayerGetSelectedSlot(p), 0);
    CharacterBehaviourStep(p, kActionNextSlot);
    EXPECT_EQ(PlayerGetSelectedSlot(p), 4);
}

TEST_F(PlayerRulesTest, LivesStayWithinZeroAndNinetyNine) {
    Player& p = Make({1, 1, 1});
    PlayerSetLives(p, 99, 0);
    PlayerAddLives(p, 1);
    EXPECT_EQ(PlayerGetLives(p), 99);
    PlayerSetLives(p, 0, 1);
    PlayerAddLives(p, -1);
    EXPECT_EQ(PlayerGetLives(p), 0);
    PlayerSetLives(p, 200, 0);
    EXPECT_EQ(PlayerGetLives(p), 99);
    // Of all the calls only SetLives with 1 as its last argument asks for a redraw. The two adds
    // run into the limits 99 and 0, change nothing and report nothing.
    EXPECT_EQ(gSession.redraws, (std::vector<std::pair<PlayerField, std::uint16_t>>{{PlayerField::Lives, p.id}}));
}

TEST_F(PlayerRulesTest, CarriedAndPickedItems) {
    struct Case {
        std::uint8_t carried;
        std::uint8_t carriedCount;
        std::uint8_t picked;
        std::uint8_t pickedCount;
        std::uint8_t kind;
        std::uint8_t count;
    };
    const Case cases[] = {
        {12, 2, 12, 0, 12, 3},                        // the accumulating kind adds one
        {kNoCarriedKind, 0, 14, 7, 14, 7},            // the counted kind takes its count
        {3, 5, 9, 4, 9, 0},                           // any other starts at 0
        {9, 1, kNoCarriedKind, 0, kNoCarriedKind, 0}, // nothing picked spends the carried item
    };
    Player& p = Make({1, 1, 1});
    for (const Case& c : cases) {
        p.carriedKind = c.carried;
        p.carriedCount = c.carriedCount;
        p.pickedKind = c.picked;
        p.pickedCount = c.pickedCount;
        PlayerTakePicked(p);
        EXPECT_EQ(PlayerGetCarriedKind(p), c.kind);
        EXPECT_EQ(PlayerGetCarriedCount(p), c.count);
        // The picked pair is cleared by each take. This matters because a second take with nothing
        // picked spends the carried item, as the last row shows.
        EXPECT_EQ(p.pickedKind, kNoCarriedKind);
        EXPECT_EQ(p.pickedCount, 0);
    }
    p.carriedKind = 17;
    EXPECT_TRUE(PlayerHasCarried(p));
    EXPECT_EQ(PlayerSpendCarried(p), 17);
    EXPECT_FALSE(PlayerHasCarried(p));
}

TEST_F(PlayerRulesTest, ATimedEffectWarnsAt24And16And8AndEndsAtZero) {
    NewNetEventLists();
    // The effect sounds are read from the net change list here, not from the sound hook, so the
    // lists must exist and be started before the effects are switched on.
    NetEventListsStart(GetNetEventLists());
    ChangeRecordList* sounds = NetChangeList();
    ASSERT_NE(sounds, nullptr);
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1004);
    for (const auto& [name, on, flag, start] : {std::tuple{"kind 18", &PlayerSetItem18Effect, kStatusItem18, 8720},
                                                std::tuple{"kind 19", &PlayerSetItem19Effect, kStatusItem19, 8800}}) {
        SCOPED_TRACE(name);
        // A colour other than 0 is set first, so that the check at the end can tell a restored
        // colour from a default one.
        SpriteVariantSet(p, 2);
        sounds->RemoveAll();
        on(p, true);
        ASSERT_EQ(sounds->count, 1);
        EXPECT_EQ(sounds->Get(0)->value, start);
        EXPECT_EQ(p.statusFlags & flag, flag);
        EXPECT_EQ(p.effectCountdown, kPlayerEffectTicks);
        std::vector<std::pair<std::uint16_t, std::uint16_t>> heard; // countdown, sound
        int steps = 0;
        for (; steps < 200 && (p.statusFlags & flag) != 0; ++steps) {
            // Emptied before each step, so a sound found afterwards belongs to the countdown value
            // it is stored with.
            sounds->RemoveAll();
            // The countdown falls by one for each pair of clock advance and after-step. The limit
            // of 200 only keeps the loop finite if the flag does not drop.
            p.AdvanceClock();
            p.AfterClockStep();
            for (int i = 0; i < sounds->count; ++i) {
                heard.emplace_back(p.effectCountdown, sounds->Get(i)->value);
            }
        }
        EXPECT_EQ(steps, kPlayerEffectTicks); // it ends in the step that brings the countdown to 0
        EXPECT_EQ(heard, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{24, 25020}, {16, 25020}, {8, 25020}}));
        EXPECT_EQ(p.statusFlags & flag, 0);
        EXPECT_EQ(p.index, 2); // the kind-19 colour cycling gives the colour back
    }
    DeleteNetEventLists();
}

TEST_F(PlayerRulesTest, IdleAnimationsFollowTheClockInEachForm) {
    OpenResources(fixtures::PlayerAlternateResources(), "ALT.KVX");
    ASSERT_EQ(ImageInfoRegistryAddFile(40000), 1);
    struct Case {
        const char* name;
        bool alternate;
        std::uint32_t state;
        std::uint16_t clock;
        // These states come in groups of four, one for each facing, so a change adds a multiple of
        // four and keeps the facing: 1001 goes to 1005, then to 1009 or 1013, and 1009 comes back
        // to 1001.
        std::uint32_t next; // 0: stays
        int clockAfter;     // -1: not reset here (the new animation sets its own time)
    };
    const Case cases[] = {
        {"standing starts idling", false, 1001, 3, 1005, 0},
        {"long idle", false, 1005, 540, 1009, 0},
        {"a glance", false, 1005, 360, 1013, -1},
        {"in between", false, 1005, 361, 0, 361},
        {"back from the long idle", false, 1009, 80, 1001, 0},
        {"not yet back", false, 1009, 79, 0, 79},
        {"held long enough", false, 1205, 150, 1001, 0},
        {"held", false, 1205, 149, 0, 149},
        {"alternate long idle", true, 1006, 540, 1014, 0},
        {"alternate glance", true, 1006, 180, 1010, -1},
        {"alternate stays in 1008-1011", true, 1010, 500, 0, 500},
    };
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The form is chosen before the animation is set, since the same state number means
        // another sequence in the alternate form.
        PlayerSetAlternateForm(p, c.alternate);
        // A countdown of 0 in the alternate form would start the ending of the form and hide the
        // idle change being tested.
        p.effectCountdown = c.alternate ? 100 : 0; // the form lasts
        ASSERT_EQ(p.SetAnimation(c.state, 0, kAnimForward, 0), 1);
        p.clock = c.clock;
        // The return value is 1 when the step has switched the animation, and 0 when it went on
        // with the old one.
        EXPECT_EQ(p.AfterClockStep(), c.next != 0 ? 1 : 0);
        EXPECT_EQ(p.animationId, c.next != 0 ? c.next : c.state);
        if (c.clockAfter >= 0) {
            EXPECT_EQ(p.clock, c.clockAfter);
        }
    }
}

TEST_F(PlayerRulesTest, TheAlternateFormOutOfTimeStartsItsOwnEnding) {
    OpenResources(fixtures::PlayerAlternateResources(), "ALT.KVX");
    ASSERT_EQ(ImageInfoRegistryAddFile(40000), 1);
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1002);
    PlayerSetAlternateForm(p, true);
    ASSERT_EQ(p.SetAnimation(1002, 0, kAnimForward, 0), 1);
    p.effectCountdown = 0;
    EXPECT_EQ(p.AfterClockStep(), 1);
    // The facing carries over: state 1002 faces 2, and 1404 + 2 gives 1406. The state left is
    // saved, so that it can be taken up again when the action ends.
    EXPECT_EQ(p.animationId, 1406u);
    EXPECT_EQ(p.savedState, 1002u);
    // The end of that action leaves the form and gives the colour back.
    p.savedVariant = 3;
    p.HandleEvent(kEventCharacterCommand, 7);
    EXPECT_EQ(p.statusFlags & kStatusAlternateForm, 0);
    EXPECT_EQ(p.savedState, 0u);
    EXPECT_EQ(p.savedDrawCell, kUnsetCell);
}

TEST_F(PlayerRulesTest, TheEndOfATimedActionSwitchesTheFormAndRestartsTheSavedState) {
    OpenResources(fixtures::PlayerAlternateResources(), "ALT.KVX");
    ASSERT_EQ(ImageInfoRegistryAddFile(40000), 1);
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1001);
    SpriteVariantSet(p, 2);
    // This must come before the timed action starts, since it keeps the state and draw cell to go
    // back to; called later it would save 1401 itself.
    p.SaveTimedAction();
    const CellPoint drawn = p.drawCell;
    p.SetAnimation(1401, 0, kAnimForward, 0);
    p.HandleEvent(kEventCharacterCommand, 7);
    EXPECT_NE(p.statusFlags & kStatusAlternateForm, 0);
    // Going into the form puts colour 2 aside and shows colour 0. State 1001 starts again under
    // its old number, but its sequence now comes from the alternate set, 40000 + 1001.
    EXPECT_EQ(p.savedVariant, 2);
    EXPECT_EQ(p.index, 0);
    EXPECT_EQ(p.animationId, 1001u);
    EXPECT_EQ(p.SequenceId(p.animationId), 41001u);
    EXPECT_EQ(p.drawCell, drawn);
    // And back.
    p.SaveTimedAction();
    // The same command leads out again. It switches the form both ways, so what it does depends on
    // the flag at the time, and on the way back colour 2 returns.
    p.HandleEvent(kEventCharacterCommand, 7);
    EXPECT_EQ(p.statusFlags & kStatusAlternateForm, 0);
    EXPECT_EQ(p.index, 2);
}

TEST_F(PlayerRulesTest, CollisionsHurtAndMonkTargets) {
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1000);
    Player& other = Make({2, 1, 1}, kCharacterPlayerB, 1000);
    struct Case {
        const char* name;
        std::uint8_t status;
        std::uint32_t state;
        // The three answers are independent. The kind-18 effect stops collisions but not hurts,
        // the kind-19 effect stops hurts but not collisions, and a Monk may ignore a player that
        // can still do both.
        bool collides;
        bool hurt;
        bool target;
    };
    const Case cases[] = {
        {"plain", 0, 1000, true, true, true},
        {"alternate form", kStatusAlternateForm, 1000, false, true, false},
        {"kind 18", kStatusItem18, 1000, false, true, false},
        {"kind 19", kStatusItem19, 1000, true, false, true},
        {"refuge", kStatusInKind9Volume, 1000, true, true, false},
        {"no lives", kStatusNoLives, 1000, false, false, false},
        {"dying", 0, 705, false, false, false},
        {"leaving", 0, 901, true, false, true},
        {"using an item", 0, 1301, true, true, false},
        {"entering", 0, 800, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.statusFlags = c.status;
        p.animationId = c.state;
        // Cleared for each row, since the state is written into animationId directly and not
        // through SetAnimation.
        p.resolvedState = 0;
        EXPECT_EQ(p.CanCollide(), c.collides);
        EXPECT_EQ(p.CanBeHurtBy(&other), c.hurt);
        EXPECT_EQ(PlayerIsMonkTarget(p), c.target);
    }
    // Just dead: the state left counts too.
    p.statusFlags = 0;
    // State 706 is a death, and 1000 follows at once. Although the player stands again, CanCollide
    // still says no because of the state it has just left.
    p.SetAnimation(706, 0, kAnimForward, 0);
    p.SetAnimation(1000, 0, kAnimForward, 0);
    EXPECT_EQ(p.animationId, 1000u);
    EXPECT_FALSE(p.CanCollide());
    // In network play one colour is one team, unless the option says otherwise.
    gSession.network = true;
    SpriteVariantSet(p, 1);
    SpriteVariantSet(other, 1);
    EXPECT_FALSE(p.CanBeHurtBy(&other));
    // Sharing a colour with oneself gives no protection, so a player's own bomb still hurts in a
    // team game.
    EXPECT_TRUE(p.CanBeHurtBy(&p));
    gSession.options[2] = 1;
    EXPECT_TRUE(p.CanBeHurtBy(&other));
    Character monk;
    monk.kind = kCharacterMonk;
    EXPECT_FALSE(PlayerIsMonkTarget(monk));
}

TEST_F(PlayerRulesTest, StandingInAKindNineVolumeHidesThePlayerFromMonksUntilItLeaves) {
    Floor(2, 0, 3, 0, 3);
    Add({1, 1, 1}, {9, kPassAll, 0, 1});
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1000);
    // The answer 0 asks for no new state. The flag is set as a side effect of this call, so after
    // the move the test calls it again before looking at the flag.
    EXPECT_EQ(p.StateWhenIdle(), 0u);
    EXPECT_NE(p.statusFlags & kStatusInKind9Volume, 0);
    EXPECT_FALSE(PlayerIsMonkTarget(p));
    CharacterSetPosition(p, {2, 1, 1});
    p.StateWhenIdle();
    EXPECT_EQ(p.statusFlags & kStatusInKind9Volume, 0);
    EXPECT_TRUE(PlayerIsMonkTarget(p));
}

TEST_F(PlayerRulesTest, UnderTheKindNineteenEffectTheColourCyclesAndHurtsAreCountedOnTheSavedOne) {
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1000);
    SpriteVariantSet(p, 1);
    PlayerSetItem19Effect(p, true);
    std::set<int> shown;
    std::set<int> colours;
    // Two full rounds of the colours. The shown index runs through all of them and wraps, while
    // GetSpriteVariant keeps answering 1, so code that asks for the player's colour is not misled
    // by the effect.
    for (int i = 0; i < 2 * fixtures::kPlayerColours; ++i) {
        p.Update(0);
        shown.insert(p.index);
        colours.insert(i % fixtures::kPlayerColours);
        EXPECT_EQ(p.GetSpriteVariant(), 1);
    }
    // Every colour has its pack; past the last the base pack is shown again.
    EXPECT_EQ(shown, colours);
    PlayerSetItem19Effect(p, false);
    EXPECT_EQ(p.index, 1);
}

TEST_F(PlayerRulesTest, DeathsAreAnnouncedToEveryPlayerWithTheKillTable) {
    gSession.network = true;
    Player& ann = Joined({1, 1, 1});
    Player& bob = Joined({2, 1, 1}, kCharacterPlayerB);
    Character monk;
    monk.kind = kCharacterMonk;
    struct Case {
        Player* victim;
        std::uint32_t cause;
        // Cause and killer choose the text together: 8000 without a killer is stepping in
        // something nasty, with Bob it is his shrapnel, and 705 reads differently for oneself and
        // for a Monk. The kind of the victim decides between his and her.
        Character* killer;
        const char* text;
    };
    const Case cases[] = {
        {&ann, 701, nullptr, "Ann became one with the world."},
        {&ann, 705, &ann, "Ann gave his bomb a hug."},
        {&bob, 705, &bob, "Bob gave her bomb a hug."},
        {&ann, 706, nullptr, "Ann go boom."},
        {&ann, 721, nullptr, "Ann didn't watch his rear."},
        {&bob, 721, nullptr, "Bob didn't watch her rear."},
        {&ann, 729, nullptr, "Ann was cleansed by a monk."},
        {&ann, 740, nullptr, "Ann has a splitting headache."},
        {&ann, 745, nullptr, "Ann was shredded for easier digestion."},
        {&ann, 8005, nullptr, "Ann danced the dance of doneness."},
        {&ann, 8000, nullptr, "Ann stepped in something nasty."},
        {&ann, 790, nullptr, "Ann died suddenly."},
        {&ann, 720, &monk, "Ann is feeling a little crispy."},
        {&ann, 730, &monk, "Ann hung around too long."},
        {&ann, 741, &monk, "Ann was sliced and diced."},
        {&ann, 744, &monk, "Ann became a Monk snack."},
        {&ann, 705, &monk, "Ann met a nasty Monk."},
        {&ann, 8010, &bob, "Ann freight trained by Bob."},
        {&ann, 8000, &bob, "Ann tasted the shrapnel from Bob."},
        {&bob, 704, &ann, "Bob blown to bits by Ann."},
    };
    for (const Case& c : cases) {
        gSession.texts.clear();
        // Raised before each death, so that the zero below shows that announcing a death takes the
        // refill flag away.
        c.victim->refillFlag = 1;
        c.victim->AnnounceDeath(c.cause, c.killer);
        EXPECT_EQ(gSession.texts, std::vector<std::string>{c.text});
        EXPECT_EQ(c.victim->refillFlag, 0);
    }
    // Bob killed Ann three times; every other death counted down on the victim's own slot, in 16 bits.
    EXPECT_EQ(PlayerGetKills(bob, ann.id), 2);
    EXPECT_EQ(PlayerGetKills(ann, bob.id), 1);
    EXPECT_EQ(PlayerGetKills(ann, ann.id), -15);
    // The table holds unsigned 16-bit values, so -15 is stored as 65536 - 15 = 65521 and
    // PlayerGetKills turns it back. The total adds the signed values: 1 - 15 = -14.
    EXPECT_EQ(ann.killTable[ann.id], 65521);
    EXPECT_EQ(PlayerGetKills(bob, bob.id), -2);
    EXPECT_EQ(PlayerTotalKills(ann), -14);
    // Slots outside 0-7 are never touched.
    PlayerAddKills(ann, 8, 1);
    PlayerAddKills(ann, -1, 1);
    EXPECT_EQ(PlayerGetKills(ann, 8), 0);
    EXPECT_EQ(PlayerTotalKills(ann), -14);
}

TEST_F(PlayerRulesTest, FallsIntoTheAbyssPickOneOfFourTextsAndNamesAreNeverFormats) {
    gSession.network = true;
    // Two players join first, so the third gets id 2 and with it the name made of format
    // directives.
    Joined({1, 1, 1});
    Joined({2, 1, 1});
    Player& odd = Joined({3, 1, 1}); // named "%s%n"
    const std::set<std::string> abyss = {"%s%n swallowed by the abyss.", "%s%n leaped before he looked.",
                                         "%s%n was vaporized.", "%s%n kissed the sky."};
    std::set<std::string> seen;
    // A fixed seed makes the draws repeat from run to run. Sixty-four of them have to bring up all
    // four texts, and the causes 712 to 715 must all draw from the same set.
    SeedRandomWith(7);
    for (int i = 0; i < 64; ++i) {
        gSession.texts.clear();
        odd.AnnounceDeath(712 + i % 4, nullptr);
        ASSERT_EQ(gSession.texts.size(), 1u);
        EXPECT_EQ(abyss.count(gSession.texts[0]), 1u) << gSession.texts[0];
        seen.insert(gSession.texts[0]);
    }
    EXPECT_EQ(seen, abyss);
    // Single play announces nothing.
    gSession.network = false;
    gSession.texts.clear();
    odd.AnnounceDeath(701, nullptr);
    EXPECT_TRUE(gSession.texts.empty());
}

TEST_F(PlayerRulesTest, TheEndOfADeathInSinglePlayRestartsOrEndsTheGame) {
    Player& p = Joined({1, 1, 1}, kCharacterPlayerA, 705);
    p.lives = 2;
    // Both deaths answer 790, since in single play the player is not sent back in by itself. What
    // happens next is in playCommand: '2' while a life is left, '>' when the last one is gone.
    EXPECT_EQ(p.EndOfDeath(), 790u);
    EXPECT_EQ(p.lives, 1);
    EXPECT_EQ(world_->players[0]->lives, 1);
    EXPECT_EQ(world_->playCommand, '2');
    EXPECT_EQ(p.EndOfDeath(), 790u);
    EXPECT_EQ(p.lives, 0);
    EXPECT_EQ(world_->playCommand, '>');
}

TEST_F(PlayerRulesTest, CoOperativePlayersShareTheirLivesAndComeBackCleared) {
    gSession.network = true;
    Floor(2, 0, 3, 0, 3);
    Player& a = Joined({1, 1, 1}, kCharacterPlayerA, 705);
    Player& b = Joined({2, 1, 1}, kCharacterPlayerB, 1000);
    CharacterSetStartPoint(a, {0, 0, 1});
    // The lives differ on purpose. The victim's count is the one that is used: 3 - 1 = 2 goes to
    // both players and both roster entries, and the other player's 5 is overwritten.
    a.lives = 3;
    b.lives = 5;
    a.itemCounts = {1, 2, 3, 0, 0, 0};
    a.selectedSlot = 2;
    a.carriedKind = 9;
    a.statusFlags = kStatusItem19;
    // Under the kind-19 effect the true colour is the saved one. Clearing the effect must bring it
    // back, which the index of 1 shows below.
    a.savedVariant = 1;
    EXPECT_EQ(a.EndOfDeath(), 800u);
    EXPECT_EQ(a.lives, 2);
    EXPECT_EQ(b.lives, 2);
    EXPECT_EQ(world_->players[0]->lives, 2);
    EXPECT_EQ(world_->players[1]->lives, 2);
    EXPECT_EQ(a.position, (CellPoint{0, 0, 1}));
    EXPECT_EQ(a.itemCounts, (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(a.selectedSlot, 0);
    EXPECT_EQ(a.carriedKind, kNoCarriedKind);
    EXPECT_EQ(a.statusFlags, 0);
    EXPECT_EQ(a.index, 1);
    // With lives left the game gets no command; the player simply enters again in state 800 at its
    // start point.
    EXPECT_EQ(world_->playCommand, 0);
    // The last shared life ends the game for all.
    a.lives = b.lives = 1;
    EXPECT_EQ(b.EndOfDeath(), 790u);
    EXPECT_EQ(a.lives, 0);
    EXPECT_EQ(world_->playCommand, '>');
}

TEST_F(PlayerRulesTest, InVersusPlayTheLastPlayerWithLivesWins) {
    gSession.network = gSession.versus = true;
    gSession.options[0] = 1;
    Floor(2, 0, 3, 0, 3);
    Player& a = Joined({1, 1, 1}, kCharacterPlayerA, 705);
    Player& b = Joined({2, 1, 1}, kCharacterPlayerB, 1000);
    Player& c = Joined({3, 1, 1}, kCharacterPlayerA, 1000);
    // In versus play lives are not shared: this death takes one from the first player and leaves
    // the second one's alone.
    a.lives = 2;
    b.lives = 1;
    c.lives = 0;
    // Without a start point, the level's start position of its number.
    LevelAddStartPosition(*world_->level, kStartPositionKind3, {{3, 3, 1}, a.id});
    EXPECT_EQ(a.EndOfDeath(), 800u);
    EXPECT_EQ(a.lives, 1);
    EXPECT_EQ(b.lives, 1);
    EXPECT_EQ(a.position, (CellPoint{3, 3, 1}));
    // The second player loses its last life and the third has none, so the first is the only one
    // left. The '@' command carries the winner's id in commandArgument.
    EXPECT_EQ(b.EndOfDeath(), 790u);
    EXPECT_EQ(world_->playCommand, '@');
    EXPECT_EQ(world_->commandArgument, a.id);
    // With option 1 nobody loses lives, and the game goes on.
    world_->playCommand = 0;
    gSession.options[1] = 1;
    EXPECT_EQ(a.EndOfDeath(), 800u);
    EXPECT_EQ(a.lives, 1);
    EXPECT_EQ(world_->playCommand, 0);
    // A player out of lives comes back as a ghost.
    c.statusFlags = kStatusItem18;
    EXPECT_EQ(c.EndOfDeath(), 790u); // no start point, no start position
    // Lives count again from here. The second player gets some back, so that two players have
    // lives and the third can return without the game being decided.
    gSession.options[1] = 0;
    CharacterSetStartPoint(c, {0, 0, 1});
    b.lives = 3;
    EXPECT_EQ(c.EndOfDeath(), 800u);
    // An exact match, not a bit test: the return also dropped the kind-18 flag set before.
    EXPECT_EQ(c.statusFlags, kStatusNoLives);
}

TEST_F(PlayerRulesTest, APlayerWhoseNetworkSlotIsGoneIsTakenOut) {
    gSession.network = true;
    gSession.present = false;
    Player& p = Joined({1, 1, 1}, kCharacterPlayerA, 705);
    EXPECT_EQ(p.EndOfDeath(), 790u);
    // The character is only flagged for removal here. Its lives stay at the starting value,
    // because leaving is not a death that costs one.
    EXPECT_TRUE(CharacterTestFlags(p, kCharacterRemove));
    EXPECT_EQ(p.lives, kPlayerStartLives);
}

TEST_F(PlayerRulesTest, TheNetworkStateRecordHoldsItsThirtyFourBytes) {
    // The numbers show byte order and sign: -2 is stored as FE FF and 258, which is 256 + 2, as 02
    // 01, low byte first. Swapped or cut words would not match.
    Player& p = Make({3, -2, 258}, kCharacterPlayerB, 1000);
    p.id = 5;
    p.drawOrder = 9;
    SpriteVariantSet(p, 2);
    p.imageFrame = 7;
    CharacterSetDrawCell(p, {-1, 4, 6}, 0);
    p.statusFlags = kStatusItem18;
    p.gold = 0x0102;
    p.itemCounts = {1, 2, 3, 4, 5, 6};
    p.selectedSlot = 4;
    p.lives = 12;
    p.carriedKind = 14;
    p.carriedCount = 3;
    ASSERT_EQ(p.SetAnimation(1001, 0, kAnimForward, 0), 1);
    // Set a second time because SetAnimation brings in its own picture and with it these values;
    // the fields set only before it must survive it.
    CharacterSetDrawCell(p, {-1, 4, 6}, 0);
    p.imageFrame = 7;
    p.flags = 0x1234; // after the animation, whose picture's record sets the flags
    SyncRecord record;
    record.bytes[0] = 0xAA; // the owner's byte is left alone
    p.FillNetState(2, &record);
    // State 1001 is 0x3E9 and takes two bytes, E9 then 03, while only the low byte 0x34 of the
    // flags 0x1234 is sent.
    const std::array<std::uint8_t, 34> expected = {
        0xAA, 1,    3, 0,
        0xFE, 0xFF, 2, 1,    // position
        0xE9, 3,    7, 0x34, // animation 1001, frame, flag byte
        0xFF, 0xFF, 4, 0,
        6,    0, // draw cell
        5,    9,    2, kStatusItem18,
        2,    1, // id, draw order, colour, status, gold
        1,    2,    3, 4,
        5,    6,    4, 12,
        14,   3, // inventory, slot, lives, carried
    };
    EXPECT_EQ(record.bytes, expected);
    // With 0 as the first argument, byte 21 carries the kind, where the call with 2 put the status
    // flags.
    p.FillNetState(0, &record);
    EXPECT_EQ(record.bytes[21], kCharacterPlayerB);
}

TEST_F(PlayerRulesTest, PlayerBShowsPlayerAsPicturesItLacks) {
    Player& b = Make({1, 1, 1}, kCharacterPlayerB, 1000);
    EXPECT_EQ(b.LookUpImage(), fixtures::kPlayerPictureB);
    ASSERT_EQ(b.SetAnimation(1004, 0, kAnimForward, 0), 1);
    EXPECT_EQ(b.SequenceId(1004), 21004u);
    // The id that comes back is the shared picture's plus 10000, but the pack that is used is
    // PlayerA's own.
    EXPECT_EQ(b.LookUpImage(), fixtures::kPlayerPictureShared + 10000u);
    EXPECT_EQ(b.spritePack, SpritePackGet(fixtures::kPlayerPictureShared));
    // The release works on a copy of the handle, so the field in the player keeps its value.
    SpritePackHandle shared = b.spritePack;
    SpritePackRelease(&shared);
}

TEST_F(PlayerRulesTest, TheLocalPlayerKeepsTheMaskCentredOnItsPictureWithinTwoPixels) {
    static std::vector<std::pair<int, int>> centres;
    centres.clear();
    // Added to the hooks already installed, so the local player's id still comes from gSession.
    PlayerHooks hooks = GetPlayerHooks();
    hooks.maskOn = [] { return true; };
    hooks.centreMask = [](std::int16_t x, std::int16_t y) { centres.emplace_back(x, y); };
    SetPlayerHooks(hooks);
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1000);
    Player& other = Make({2, 1, 1}, kCharacterPlayerA, 1000);
    gSession.local = p.id;
    const Rect16 clip{0, 0, 1, 1};
    p.Draw(&clip);
    ASSERT_EQ(centres.size(), 1u);
    const auto first = centres[0];
    // Two pixels are within the slack, so the draw passes the old centre again. With the third
    // pixel the centre jumps the whole 3 to the picture, not just the one beyond the slack.
    p.x = static_cast<std::int16_t>(p.x + 2);
    p.Draw(&clip);
    EXPECT_EQ(centres.back(), first);
    p.x = static_cast<std::int16_t>(p.x + 1);
    p.Draw(&clip);
    EXPECT_EQ(centres.back(), std::make_pair(first.first + 3, first.second));
    other.Draw(&clip);
    EXPECT_EQ(centres.size(), 3u); // only the local player moves the mask
    p.SetHidden(1, 0);
    p.Draw(&clip);
    // Still three calls, so a hidden player moves the mask no more than the other player does.
    EXPECT_EQ(centres.size(), 3u);
}

TEST_F(PlayerRulesTest, CommandEventsOpenTheVolumeAheadBelowAndRefillTheCell) {
    Floor(2, 0, 3, 0, 3);
    Player& p = Make({1, 1, 1}, kCharacterPlayerA, 1000);
    // Argument 1: the volume one layer down, one step ahead.
    Volume* ahead = static_cast<Volume*>(GetCellQuery()->VolumeAt({2, 1, 2}));
    ASSERT_NE(ahead, nullptr);
    // State 1000 faces +x, so from {1, 1, 1} one step ahead and one layer down is {2, 1, 2}, part
    // of the floor.
    p.HandleEvent(kEventCharacterCommand, 1);
    EXPECT_NE(ahead->queuedAnimation, 0u);
    // Argument 4 copies the volume below into the cell, 6 takes it out again.
    p.HandleEvent(kEventCharacterCommand, 4);
    auto* copy = static_cast<Volume*>(GetCellQuery()->VolumeAt({1, 1, 1}));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->volumeFlags & kVolumeRefilling, 0u);
    EXPECT_EQ(copy->queuedAnimation, 200u);
    EXPECT_NE(p.statusFlags & kStatusInRefill, 0);
    p.HandleEvent(kEventCharacterCommand, 5);
    EXPECT_EQ(copy->queuedAnimation, 201u);
    // The copy is taken out of the cell here, so the pointer to it must not be used afterwards;
    // the test asks the cell query again.
    p.HandleEvent(kEventCharacterCommand, 6);
    EXPECT_EQ(GetCellQuery()->VolumeAt({1, 1, 1}), nullptr);
    EXPECT_EQ(p.statusFlags & kStatusInRefill, 0);
}

TEST_F(PlayerRulesTest, PlacingGivesEachPlayerItsStartPositionKindAndColour) {
    Floor(2, 0, 5, 0, 5);
    LevelAddStartPosition(*world_->level, kStartPositionKind3, {{4, 4, 1}, 0});
    for (std::uint16_t n = 0; n < 3; ++n) {
        auto* entry = new WorldPlayer;
        // Slots are 2, 3 and 4 while the roster places are 0, 1 and 2. The hooks get the slot and
        // the new characters get the place as id, so mixing the two up would show in kind and
        // colour.
        entry->slot = static_cast<std::uint16_t>(n + 2);
        world_->players[n] = entry;
    }
    world_->playerCount = 3;
    PlayerPlacingHooks hooks;
    hooks.kind = [](int slot) { return static_cast<std::uint8_t>(slot == 3 ? kCharacterPlayerB : kCharacterPlayerA); };
    // Slot 2 gives colour 1 and slot 3 gives colour 2, which are the indexes checked below.
    hooks.colour = [](int slot) { return static_cast<std::int8_t>(slot - 1); };
    hooks.joined = [](int slot) { return slot != 4; };
    hooks.placed = [](World& world) { world.commandArgument = 77; };
    SetPlayerPlacingHooks(hooks);
    gSession.network = true;
    EXPECT_EQ(WorldPlacePlayers(*world_), 2); // the third has not joined
    Player* first = PlayerOf(WorldFindCharacter(*world_, 0));
    Player* second = PlayerOf(WorldFindCharacter(*world_, 1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(WorldFindCharacter(*world_, 2), nullptr);
    EXPECT_EQ(first->position, (CellPoint{4, 4, 1}));
    EXPECT_EQ(second->position, (CellPoint{4, 4, 0})); // no start of its own: a layer above the previous
    EXPECT_EQ(first->startPoint, first->position);
    EXPECT_EQ(second->startPoint, second->position);
    EXPECT_EQ(first->kind, kCharacterPlayerA);
    EXPECT_EQ(second->kind, kCharacterPlayerB);
    EXPECT_EQ(first->index, 1);
    EXPECT_EQ(second->index, 2);
    EXPECT_EQ(first->animationId, kPlayerEnteringState);
    EXPECT_EQ(world_->commandArgument, 77);
    // The placing hooks are not part of what the fixture resets, so the test puts them back
    // itself.
    ResetPlayerPlacingHooks();
}

TEST_F(PlayerRulesTest, AnExplodedBombComesBackOnlyInNetworkPlayWithTheRefillFlagAndOption) {
    Player& p = Make({1, 1, 1});
    Item* item = CreateItem(kItemKindBomb, 3);
    ASSERT_NE(item, nullptr);
    struct Case {
        bool network;
        std::uint8_t flag;
        int option;
        std::uint8_t count;
    };
    // Each of the first three cases lacks one of the three conditions and the last has them all,
    // so dropping any single check would let a bomb through.
    for (const Case& c : {Case{false, 1, 1, 0}, Case{true, 0, 1, 0}, Case{true, 1, 0, 0}, Case{true, 1, 1, 1}}) {
        gSession.network = c.network;
        gSession.options[4] = c.option;
        p.itemCounts = {};
        PlayerSetRefillFlag(p, c.flag);
        p.RefillBomb(*item);
        // The slot that gets the bomb back follows from the bomb's own pattern. The item stays
        // with the caller, which deletes it after the loop.
        EXPECT_EQ(PlayerGetItemCount(p, BombPattern(static_cast<Bomb&>(*item))), c.count);
    }
    delete item;
}

} // namespace
