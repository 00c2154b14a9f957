/*
 * RuleTest builds a World for each test, swaps in a small level and actor list, and deletes it all
 * again in TearDown. Add puts a test character into that actor list, while movement is probed
 * against the separate grid_ member. The test characters answer the rules' virtual calls from
 * plain public fields, so a test sets a field, runs a rule and reads the fields or the recorded
 * calls back. The rules and hooks are reset both before and after each test, so nothing installed
 * by one test reaches the next.
 */
#pragma once

// The behaviour rules over a small level: a player and a Monk test class with the data the rules ask of
// them, recording their deaths and signalled events, a probe grid for the movement tests and a World with
// its level, actors and items.
#include <array>
#include <utility>
#include <vector>

#include "game/world/area_effects.h"
#include "game/world/character_fates.h"
#include "game/world/character_roles.h"
#include "game/world/character_rules.h"
#include "game/world/item_kinds.h"
#include "game/world/level.h"
#include "game/world/tests/character_fixture.h"
#include "game/world/tests/world_resources.h"
#include "game/world/world.h"

struct Death {
    std::uint32_t cause;
    Character* killer;
    friend bool operator==(const Death&, const Death&) = default;
};

class RuleCharacter : public TestCharacter {
public:
    // Only records the call. Unlike the two overrides below, it does not pass it on to
    // TestCharacter.
    void AnnounceDeath(std::uint32_t cause, Character* killer) override { deaths.push_back({cause, killer}); }
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override {
        // Kinds other than 6, 8 and 18 still reach the base class but leave no trace here, so an
        // empty list does not prove that no event came.
        if (kind == 8 || kind == 18 || kind == 6) {
            events.emplace_back(kind, argument);
        }
        return TestCharacter::HandleEvent(kind, argument);
    }
    void QueueNetState(std::uint16_t list, std::uint8_t value) override {
        netStates.emplace_back(list, value);
        TestCharacter::QueueNetState(list, value);
    }
    std::vector<Death> deaths;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> events;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> netStates; // the lists and values queued
};

class TestPlayer : public RuleCharacter, public PlayerData {
public:
    // Slots count from 1, so slot 1 is counts[0]. With slot 0, or one past kInventorySlots, at()
    // throws instead of reading outside the array.
    std::uint8_t ItemCount(std::uint16_t slot) override { return counts.at(slot - 1); }
    void SetItemCount(std::uint16_t slot, std::uint8_t count, std::uint16_t) override {
        // Capped at kInventoryMax, so a rule that adds past the limit reads the limit back.
        counts.at(slot - 1) = count > kInventoryMax ? kInventoryMax : count;
    }
    std::uint8_t SelectedSlot() override { return selected; }
    // Notes the mode and leaves selected as it is; a test that needs another slot selected sets
    // the field itself.
    void SelectNext(std::uint16_t mode) override { selections.push_back(mode); }
    std::uint8_t CarriedKind() override { return carried; }
    std::uint8_t CarriedCount() override { return carriedCount; }
    void SetCarried(std::uint8_t kind, std::uint8_t count) override {
        carried = kind;
        carriedCount = count;
    }
    std::uint8_t BombCooldown() override { return cooldown; }
    void SetBombCooldown(std::uint8_t ticks) override { cooldown = ticks; }
    void SetRefillFlag(std::uint8_t flag) override { refill = flag; }
    std::uint8_t Lives() override { return lives; }
    void SetLives(std::uint8_t value, std::uint16_t) override { lives = value; }
    // Copies the animation id at the time of the call, so a later change of animation does not
    // alter what the test reads.
    void SaveTimedAction() override { saved = animationId; }
    void SetItem18Effect(bool on) override { effect18 = on; }
    void SetItem19Effect(bool on) override { effect19 = on; }
    // Differs from the 808 of TestMonk's Respawn, so a result shows which override supplied it.
    std::uint32_t EndOfDeath() override { return 800; }
    void RefillBomb(Item&) override { ++refills; }

    std::array<std::uint8_t, kInventorySlots> counts{};
    std::uint8_t selected = 0;
    std::vector<std::uint16_t> selections;
    std::uint8_t carried = kNoCarriedKind;
    std::uint8_t carriedCount = 0;
    std::uint8_t cooldown = 0;
    std::uint8_t refill = 0;
    std::uint8_t lives = 5;
    std::uint32_t saved = 0;
    bool effect18 = false;
    bool effect19 = false;
    int refills = 0;
};

class TestMonk : public RuleCharacter, public MonkData {
public:
    void AddStuck() override { ++stuck; }
    std::uint16_t HuntState() override { return hunt; }
    void SetHuntState(std::uint16_t state) override { hunt = state; }
    void SetWaitCounter(std::uint16_t thinks) override { wait = thinks; }
    std::uint32_t Respawn() override { return 808; }

    int stuck = 0;
    std::uint16_t hunt = 2;
    std::uint16_t wait = 0;
};

// The level box: x 0-7, y 0-7, layers 0-4 (4 the lowest).
inline constexpr CellPoint kRuleBoxA{7, 0, 4};
inline constexpr CellPoint kRuleBoxB{0, 7, 0};

class RuleTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        // The resets come before the install, so the behaviour is put in over a known state and
        // not over what an earlier test left.
        ResetCharacterRules();
        ResetWorldHooks();
        ResetItemHooks();
        ResetCharacterRuleHooks();
        ResetWorldPartHooks();
        InstallCharacterBehaviour();
        // The World probes its own level; these tests probe the grid they build, installed before.
        const CellQuery* grid = GetCellQuery();
        world_ = NewWorld();
        SetCellQuery(grid);
        ASSERT_NE(world_, nullptr);
        // The corners repeat kRuleBoxA and kRuleBoxB, so the World's level and grid_ span the same
        // 8 by 8 by 5 cells. Change them together.
        world_->level = world_->ownedLevel = CreateLevel(1, {7, 0, 4}, {0, 7, 0}, 0, 4, 10, 3);
        ASSERT_NE(world_->level, nullptr);
        // The list the World came with is deleted before its pointer is overwritten, or it would
        // leak.
        DeleteCharacterList(world_->actors);
        world_->actors = NewCharacterList(0, 0, 4, 4);
        ASSERT_NE(world_->actors, nullptr);
    }
    void TearDown() override {
        // The World goes first, while the hooks are still installed, and the base class tears down
        // its resources last.
        DeleteWorld(world_);
        ResetCharacterRules();
        ResetWorldHooks();
        ResetItemHooks();
        ResetCharacterRuleHooks();
        ResetWorldPartHooks();
        WorldResourceTest::TearDown();
    }
    // Position and previous position start equal, so the character begins as one that has not
    // moved. The reference returned is to the object now in the World's actor list.
    template <class T> T& Add(const CellPoint& cell, std::uint32_t state, std::uint8_t kind) {
        auto* c = new T;
        c->kind = kind;
        c->id = AllocCharacterId();
        c->position = c->previousPosition = cell;
        c->meetingChecked = 1;
        c->SetAnimation(state, 0, kAnimForward, 0);
        // EXPECT and not ASSERT, since ASSERT can only leave a function that returns void.
        EXPECT_EQ(world_->actors->Insert(c), 1);
        return *c;
    }
    TestPlayer& Player(const CellPoint& cell, std::uint32_t state) {
        return Add<TestPlayer>(cell, state, kCharacterPlayerA);
    }
    TestMonk& Monk(const CellPoint& cell, std::uint32_t state) { return Add<TestMonk>(cell, state, kCharacterMonk); }
    Item* PutItem(const CellPoint& cell, std::uint16_t kind, std::uint16_t argument = kItemNoArgument,
                  std::uint32_t animation = 0) {
        return WorldCreateItem(*world_, cell, kind, argument, 0, animation, 0);
    }
    int ItemsOfKind(std::uint16_t kind) { return WorldCountItemsOfKind(*world_, kind); }

    // Built with the fixture, before SetUp runs, which is why SetUp can read the installed query
    // and put it back after NewWorld.
    MoveGrid grid_{kRuleBoxA, kRuleBoxB};
    World* world_ = nullptr;
};
