/*
 * Runs the area effects in a small real world and reads what they leave behind. The fixture builds
 * the world, its level and its actor list; a test then adds volumes and characters, sets off a
 * blast or opens a volume, and looks at the items created, the volume flags, the animation ids and
 * the recorded deaths. Blasts are compared as sorted text relative to the bomb's cell. The AI
 * settings test at the end needs none of this and works on the shared settings object alone.
 */
#include "game/world/area_effects.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/ai_settings.h"
#include "game/world/item_kinds.h"
#include "game/world/level.h"
#include "game/world/tests/character_fixture.h"
#include "game/world/tests/world_resources.h"
#include "game/world/volume.h"
#include "game/world/volume_skin.h"
#include "game/world/world.h"

namespace {

// Far enough from the level's corners at 0 and 60 for the widest blast tested, 17 cells to each
// side, which spans x 13 to 47.
constexpr CellPoint kBombCell{30, 30, 30};

// A character that records its deaths and is hurt only by characters of another kind.
class Victim : public TestCharacter {
public:
    // The base rule still has to agree. A null attacker has no kind to compare, so the base rule
    // alone decides for it.
    bool CanBeHurtBy(Character* other) override {
        return Character::CanBeHurtBy(other) && (other == nullptr || other->kind != kind);
    }
    // Does not call the base version, so a death leaves just this record, with the cause first and
    // the killer second.
    void AnnounceDeath(std::uint32_t cause, Character* killer) override { deaths.push_back({cause, killer}); }
    std::vector<std::pair<std::uint32_t, Character*>> deaths;
};

// Gives each test a fresh world. The helpers hand what they create to the level or the actor list
// and keep no pointer of their own; the references they return are good only while the object
// stays there.
class AreaEffectsTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        // Both sets of hooks go back to their defaults before the area effects are installed, so a
        // hook changed by an earlier test cannot reach this one.
        ResetWorldHooks();
        ResetItemHooks();
        InstallAreaEffects();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        // Both pointers name the one level; the fixture has no separate delete for it and leaves
        // it to DeleteWorld.
        world_->level = world_->ownedLevel = CreateLevel(1, {60, 0, 60}, {0, 60, 0}, 0, 60, 10, 3);
        ASSERT_NE(world_->level, nullptr);
        // The list that came with the world is deleted before its pointer is overwritten, or it
        // would leak.
        DeleteCharacterList(world_->actors);
        world_->actors = NewCharacterList(0, 0, 4, 4);
        ASSERT_NE(world_->actors, nullptr);
    }
    void TearDown() override {
        // The world goes first, while the hooks it ran with are still installed; only then are
        // they reset.
        DeleteWorld(world_);
        ResetWorldHooks();
        ResetItemHooks();
        WorldResourceTest::TearDown();
    }

    Volume& AddVolume(const CellPoint& cell, std::uint32_t flags, std::uint8_t passMask = 0, bool stopKey = false) {
        Volume* v = CreateVolume(1, 1, flags);
        // Set again after creation, so the field holds exactly the flags the test asked for.
        v->volumeFlags = flags;
        v->passMask = passMask;
        VolumeSetPosition(*v, cell);
        if (stopKey) {
            // This skin is what marks a volume as one that can stop a blast; whether it does also
            // depends on the volume's flags.
            VolumeAddSkin(*v, CreateSkin(1, 5001, kBlastStopKey, 0));
        }
        EXPECT_EQ(VolumeMapAddVolume(*world_->level, v), 1);
        return *v;
    }
    Victim& AddCharacter(const CellPoint& cell, std::uint32_t state, std::uint8_t kind = kCharacterPlayerA) {
        auto* c = new Victim;
        c->kind = kind;
        c->id = AllocCharacterId();
        // Equal positions describe a character that is not between two cells.
        c->position = c->previousPosition = cell;
        // The state is the animation id, so a test sees what happened to a character by comparing
        // animationId with the value passed here.
        c->SetAnimation(state, 0, kAnimForward, 0);
        EXPECT_EQ(world_->actors->Insert(c), 1);
        return *c;
    }
    // The blast items as "dx,dy,dz:argument" from the bomb's cell, in cell and argument order.
    std::string Blasted() const {
        std::vector<std::tuple<int, int, int, int>> seen;
        for (int i = 0; i < world_->items->count; ++i) {
            const Item* item = world_->items->Get(i);
            // Skips items of other kinds, so a bomb or marker in the world would not show up in
            // the listing.
            if (item->kind == kItemKindLinked) {
                seen.emplace_back(item->cell.x - kBombCell.x, item->cell.y - kBombCell.y, item->cell.z - kBombCell.z,
                                  item->argument);
            }
        }
        // Sorting compares numbers, not text, and makes the result independent of the order in
        // which the world lists its items. Items sharing a cell follow by argument, as in 0,0,0:58
        // before 0,0,0:68.
        std::sort(seen.begin(), seen.end());
        std::string out;
        for (const auto& [x, y, z, a] : seen) {
            // The longest entry the tests expect, such as " -1,-1,-1:34", takes 12 characters.
            char text[32];
            std::snprintf(text, sizeof text, "%s%d,%d,%d:%d", out.empty() ? "" : " ", x, y, z, a);
            out += text;
        }
        return out;
    }
    void Explode(std::uint16_t pattern, std::uint16_t reach, std::uint16_t owner = kNoCharacter) {
        // The bomb is a local and is not added to the world here, so the listing shows the blast
        // items alone.
        Bomb bomb(1);
        // The pattern travels in the bomb's argument.
        bomb.argument = pattern;
        bomb.cell = kBombCell;
        bomb.reach = reach;
        bomb.owner = owner;
        bomb.tag = 77;
        BlastScan(bomb);
    }

    World* world_ = nullptr;
};

// The 3 x 3 x 3 block, by hand from the pattern's description.
const char* const kBlock =
    "-1,-1,-1:34 -1,-1,0:26 -1,-1,1:18 -1,0,-1:36 -1,0,0:28 -1,0,1:20 -1,1,-1:39 -1,1,0:31 -1,1,1:23 "
    "0,-1,-1:33 0,-1,0:25 0,-1,1:17 0,0,-1:42 0,0,0:41 0,0,1:40 0,1,-1:38 0,1,0:30 0,1,1:22 "
    "1,-1,-1:32 1,-1,0:24 1,-1,1:16 1,0,-1:35 1,0,0:27 1,0,1:19 1,1,-1:37 1,1,0:29 1,1,1:21";

// One blast and the text Blasted must give for it.
struct GoldenCase {
    std::uint16_t pattern;
    std::uint16_t reach;
    const char* cells;
};

// On an axis the end pieces lie at reach + 2: pattern 2 ends at -2 and 2 for reach 0, and at -4
// and 4 for reach 2, with the cells between filled by 57 or 59. Pattern 4 joins patterns 2 and 3,
// and 6 adds the z axis of 5, so their centre cell holds two and three items. The block does not
// depend on the reach.
TEST_F(AreaEffectsTest, BlastCellsMatchTheGoldenListOfEachPatternAtReachZeroAndTwo) {
    const GoldenCase cases[] = {
        {1, 0, kBlock},
        {1, 2, kBlock},
        {2, 0, "-2,0,0:56 -1,0,0:57 0,0,0:58 1,0,0:59 2,0,0:60"},
        {2, 2, "-4,0,0:56 -3,0,0:57 -2,0,0:57 -1,0,0:57 0,0,0:58 1,0,0:59 2,0,0:59 3,0,0:59 4,0,0:60"},
        {3, 0, "0,-2,0:70 0,-1,0:69 0,0,0:68 0,1,0:67 0,2,0:66"},
        {3, 2, "0,-4,0:70 0,-3,0:69 0,-2,0:69 0,-1,0:69 0,0,0:68 0,1,0:67 0,2,0:67 0,3,0:67 0,4,0:66"},
        {4, 0, "-2,0,0:56 -1,0,0:57 0,-2,0:70 0,-1,0:69 0,0,0:58 0,0,0:68 0,1,0:67 0,2,0:66 1,0,0:59 2,0,0:60"},
        {4, 2,
         "-4,0,0:56 -3,0,0:57 -2,0,0:57 -1,0,0:57 0,-4,0:70 0,-3,0:69 0,-2,0:69 0,-1,0:69 0,0,0:58 0,0,0:68 "
         "0,1,0:67 0,2,0:67 0,3,0:67 0,4,0:66 1,0,0:59 2,0,0:59 3,0,0:59 4,0,0:60"},
        {5, 0, "0,0,-2:80 0,0,-1:79 0,0,0:78 0,0,1:77 0,0,2:76"},
        {5, 2, "0,0,-4:80 0,0,-3:79 0,0,-2:79 0,0,-1:79 0,0,0:78 0,0,1:77 0,0,2:77 0,0,3:77 0,0,4:76"},
        {6, 0,
         "-2,0,0:56 -1,0,0:57 0,-2,0:70 0,-1,0:69 0,0,-2:80 0,0,-1:79 0,0,0:58 0,0,0:68 0,0,0:78 0,0,1:77 "
         "0,0,2:76 0,1,0:67 0,2,0:66 1,0,0:59 2,0,0:60"},
        {6, 2,
         "-4,0,0:56 -3,0,0:57 -2,0,0:57 -1,0,0:57 0,-4,0:70 0,-3,0:69 0,-2,0:69 0,-1,0:69 0,0,-4:80 0,0,-3:79 "
         "0,0,-2:79 0,0,-1:79 0,0,0:58 0,0,0:68 0,0,0:78 0,0,1:77 0,0,2:77 0,0,3:77 0,0,4:76 0,1,0:67 0,2,0:67 "
         "0,3,0:67 0,4,0:66 1,0,0:59 2,0,0:59 3,0,0:59 4,0,0:60"},
        // Patterns outside 1-6 blast the block.
        {0, 2, kBlock},
        {7, 0, kBlock},
    };
    for (const GoldenCase& c : cases) {
        Explode(c.pattern, c.reach);
        EXPECT_EQ(Blasted(), c.cells) << "pattern " << c.pattern << " reach " << c.reach;
        // Empties the list, or the next case would also show the items of this one.
        while (world_->items->count > 0) {
            ItemListRemoveAt(*world_->items, 0);
        }
    }
}

TEST_F(AreaEffectsTest, BlastItemsTakeTheBombsWordAndOwner) {
    Victim& owner = AddCharacter({0, 0, 0}, 1000);
    Explode(2, 0, owner.id);
    ASSERT_EQ(world_->items->count, 5);
    for (int i = 0; i < world_->items->count; ++i) {
        // The downcast relies on the blast items being the only items in this world.
        const auto* item = static_cast<const LinkedItem*>(world_->items->Get(i));
        EXPECT_EQ(item->tag, 77);
        EXPECT_EQ(item->character, owner.id);
        EXPECT_EQ(item->placed, 1);
    }
}

// The first volume has the stop key and no flags: everything toward +x is missing, its own cell
// included. The second has the same key but is a plain block, so the +y arm still runs its full
// length through y + 2 to the end piece at y + 4. The other two arms are untouched.
TEST_F(AreaEffectsTest, AnUnbreakableStopVolumeEndsItsHalfAxisWhereABreakableOneDoesNot) {
    AddVolume({kBombCell.x + 1, kBombCell.y, kBombCell.z}, 0, 0, true);
    AddVolume({kBombCell.x, kBombCell.y + 2, kBombCell.z}, kVolumePlainBlock, 0, true);
    Explode(4, 2);
    EXPECT_EQ(Blasted(), "-4,0,0:56 -3,0,0:57 -2,0,0:57 -1,0,0:57 0,-4,0:70 0,-3,0:69 0,-2,0:69 0,-1,0:69 0,0,0:58 "
                         "0,0,0:68 0,1,0:67 0,2,0:67 0,3,0:67 0,4,0:66");
}

// An end piece lies at reach + 2, so ends at -17 and 17 show that a reach of 40 was cut to 15.
TEST_F(AreaEffectsTest, TheReachIsHeldToWhatTheNetworkRecordCarries) {
    Explode(2, 40);
    const std::string cells = Blasted();
    // The listing is sorted by x, so its first and last entries are the two ends of the axis.
    EXPECT_EQ(cells.substr(0, cells.find(' ')), "-17,0,0:56");
    EXPECT_EQ(cells.substr(cells.rfind(' ') + 1), "17,0,0:60");
}

TEST_F(AreaEffectsTest, ASideThatDoesNotSimulateLeavesOutTheSimulatingOnlyEntries) {
    // Starts from the current hooks and changes one, which keeps the others as installed.
    WorldHooks hooks = GetWorldHooks();
    hooks.simulating = [] { return std::uint16_t{0}; };
    SetWorldHooks(hooks);
    Explode(1, 0);
    // 18 of the block's 27 entries remain; the centre cell 0,0,0:41 is among the nine left out.
    EXPECT_EQ(Blasted(), "-1,-1,-1:34 -1,-1,0:26 -1,-1,1:18 -1,0,-1:36 -1,0,0:28 -1,0,1:20 -1,1,-1:39 -1,1,0:31 "
                         "-1,1,1:23 0,-1,-1:33 0,0,-1:42 0,1,-1:38 0,1,0:30 0,1,1:22 1,0,-1:35 1,1,-1:37 1,1,0:29 "
                         "1,1,1:21");
}

// The item acts for its owner. The friendly character shares the owner's kind and is spared by
// CanBeHurtBy; the foe is of another kind and dies with the owner named as killer. The third one's
// kind would not protect it, but it is already in animation 701 and is left as it is.
TEST_F(AreaEffectsTest, HurtingACellSparesWhomTheOwnerCannotHurt) {
    const CellPoint cell{5, 5, 5};
    Victim& owner = AddCharacter({0, 0, 0}, 1000, kCharacterPlayerA);
    Victim& friendly = AddCharacter(cell, 1001, kCharacterPlayerA);
    Victim& foe = AddCharacter(cell, 1002, kCharacterPlayerB);
    Victim& dead = AddCharacter(cell, 701, kCharacterMonk);
    LinkedItem item(41);
    item.cell = cell;
    LinkedItemSetCharacter(item, owner.id);
    HurtCharactersInCell(cell, item);
    EXPECT_EQ(friendly.animationId, 1001u);
    EXPECT_TRUE(friendly.deaths.empty());
    EXPECT_EQ(foe.animationId, 706u);
    ASSERT_EQ(foe.deaths.size(), 1u);
    // The cast gives make_pair the Character pointer type that the record stores.
    EXPECT_EQ(foe.deaths[0], std::make_pair(706u, static_cast<Character*>(&owner)));
    EXPECT_EQ(dead.animationId, 701u);
}

TEST_F(AreaEffectsTest, ABlastOpensBreakableVolumesKillsInThemAndTakesTheirItems) {
    const CellPoint cell{5, 5, 5};
    Volume& breakable = AddVolume(cell, kVolumePlainBlock, kPassAll);
    Victim& inside = AddCharacter(cell, 1003);
    Bomb* bomb = new Bomb(1);
    ItemPlace(*bomb, cell, 0, 0);
    ASSERT_EQ(WorldAddItem(*world_, bomb), 1);
    BlastCell(cell);
    EXPECT_NE(breakable.volumeFlags & kVolumeOpen, 0u);
    // The death below has cause 704, the one the kill cases give for a volume flagged as blasted,
    // yet the flag is clear again once the blast is over.
    EXPECT_EQ(breakable.volumeFlags & kVolumeBlasted, 0u);
    EXPECT_EQ(breakable.queuedAnimation, 101u);
    EXPECT_EQ(breakable.translucency, 100);
    EXPECT_EQ(inside.animationId, 707u);
    ASSERT_EQ(inside.deaths.size(), 1u);
    EXPECT_EQ(inside.deaths[0].first, 704u);
    // The bomb is read after the blast, so the blast may change its animation but must not delete
    // it.
    EXPECT_GE(bomb->animationId, kBombResting);

    // Held-open and unbreakable volumes stay; a refilling one leaves the level.
    const CellPoint held{6, 5, 5};
    // A plain block like the one opened above, so it is the held-open flag alone that keeps it
    // shut.
    Volume& heldOpen = AddVolume(held, kVolumePlainBlock | kVolumeHeldOpen);
    BlastCell(held);
    EXPECT_EQ(heldOpen.volumeFlags & kVolumeOpen, 0u);
    const CellPoint solid{7, 5, 5};
    Volume& unbreakable = AddVolume(solid, 0);
    BlastCell(solid);
    EXPECT_EQ(unbreakable.volumeFlags & kVolumeOpen, 0u);
    const CellPoint refill{8, 5, 5};
    // The reference is not kept, because the volume is out of the level after the blast; the check
    // looks its cell up again.
    AddVolume(refill, kVolumePlainBlock | kVolumeRefilling);
    BlastCell(refill);
    EXPECT_EQ(FindVolumeAt(*world_->level, refill), nullptr);
}

// The flags and mask belong to the volume, before and after are animation ids of the character in
// its cell, and cause is what its death reports.
struct KillCase {
    const char* what;
    std::uint32_t flags;
    std::uint8_t passMask;
    std::uint32_t before;
    std::uint32_t after;
    std::uint32_t cause; // 0: no death
};

TEST_F(AreaEffectsTest, AnOpeningVolumeKillsByItsFlagsAndPassMaskAndDropsThoseStandingAbove) {
    // The blasted flag kills even where the mask lets everything pass. Without it a mask of 0
    // buries, while a single direction bit is enough to spare. A character already in animation
    // 745 neither changes nor dies a second time.
    const KillCase cases[] = {
        {"a blast kills", kVolumeBlasted, kPassAll, 1001, 705, 704},
        {"a closed mask buries", 0, 0, 1002, 702, 700},
        {"an open mask spares", 0, kDirPlusX, 1002, 1002, 0},
        {"the dying are left", 0, 0, 745, 745, 0},
    };
    const CellPoint cell{5, 5, 5};
    // A smaller z is higher, so this is the cell on top of the volume.
    const CellPoint above{5, 5, 4};
    for (const KillCase& k : cases) {
        // Never added to the level: the cell, flags and mask are taken from the volume passed in.
        Volume volume;
        volume.cell = cell;
        volume.volumeFlags = k.flags;
        volume.passMask = k.passMask;
        Victim& inside = AddCharacter(cell, k.before);
        Victim& standing = AddCharacter(above, 1003);
        Victim& hanging = AddCharacter(above, 500);
        KillCharactersInCell(volume);
        EXPECT_EQ(inside.animationId, k.after) << k.what;
        // No recorded death counts as cause 0, matching the table.
        EXPECT_EQ(inside.deaths.empty() ? 0u : inside.deaths[0].first, k.cause) << k.what;
        // In every row, even the one that spares the character inside, the one standing above
        // changes to 303, while the one in animation 500 does not react.
        EXPECT_EQ(standing.animationId, 303u) << k.what;
        EXPECT_EQ(hanging.animationId, 500u) << k.what;
        // Clears the cell for the next row, whose characters take the same places.
        world_->actors->RemoveAll();
    }
}

TEST_F(AreaEffectsTest, OpeningAVolumeAtACellPlaysItsOpening) {
    Volume& volume = AddVolume({3, 3, 3}, kVolumePlainBlock);
    OpenVolumeAt({3, 3, 3});
    // A plain opening queues 100, where the blast queued 101.
    EXPECT_EQ(volume.queuedAnimation, 100u);
    // No volume lies here; the call just has to return.
    OpenVolumeAt({9, 9, 9});
}

TEST(AiSettingsTest, MadeWithTheDefaultsOnFirstUseAndAfterEveryDestroy) {
    // The settings are shared by the whole program, so values left by earlier code are dropped
    // first.
    DestroyAiSettings();
    const AiSettings* s = GetAiSettings();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::make_tuple(s->thinkSwitch, s->previousSwitch, s->reserved, s->holeWait, s->climbBits),
              std::make_tuple(1, 0, 8, 25, 2));
    AiSetThinkSwitch(0);
    AiSetReservedValue(3);
    AiSetHoleWait(40);
    AiSetClimbBits(1);
    // The setters change the existing object and do not replace it.
    EXPECT_EQ(GetAiSettings(), s);
    EXPECT_EQ(std::make_tuple(AiGetThinkSwitch(), AiGetReservedValue(), AiGetHoleWait(), AiGetClimbBits()),
              std::make_tuple(0, 3, 40, 1));
    DestroyAiSettings();
    // The pointer s is no longer valid after the destroy. The getters are enough to make a new
    // object with the defaults.
    EXPECT_EQ(std::make_tuple(AiGetThinkSwitch(), AiGetReservedValue(), AiGetHoleWait(), AiGetClimbBits()),
              std::make_tuple(1, 8, 25, 2));
    DestroyAiSettings();
}

} // namespace
