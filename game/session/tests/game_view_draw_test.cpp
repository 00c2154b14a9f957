// The draw pass: characters, their draw entries and the items merged in between the volumes of one
// rectangle's draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/game_view.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/item.h"
#include "game/world/item_list.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"

namespace {

// Shared draw record: the Draw overrides push names and the tests push volumes, so it holds the
// order of the pass. SetUp empties it.
std::vector<std::string> gLog;

// The coordinates run together without a separator, so {4, 1, 12} reads V4112.
std::string CellName(const CellPoint& c) {
    return "V" + std::to_string(c.x) + std::to_string(c.y) + std::to_string(c.z);
}

class LoggedCharacter : public Character {
public:
    std::string name;
    void Draw(const Rect16*) override { gLog.push_back(name); }
};

class LoggedItem : public Item {
public:
    std::string name;
    void Draw(const Rect16*) override { gLog.push_back(name); }
};

constexpr Rect16 kClip{0, 0, 640, 440};

class GameViewDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameViewReset();
        gLog.clear();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        ASSERT_NE(world_->actors, nullptr);
    }
    void TearDown() override {
        DeleteWorld(world_);
        GameViewReset();
    }
    LoggedCharacter* AddCharacter(const char* name, CellPoint cell, std::uint16_t id, std::uint32_t animation = 0,
                                  std::uint8_t order = 0, std::uint8_t frame = 0) {
        auto* c = new LoggedCharacter;
        c->name = name;
        c->position = cell;
        c->id = id;
        c->animationId = animation;
        c->drawOrder = order;
        c->imageFrame = frame;
        EXPECT_EQ(world_->actors->Insert(c), 1);
        return c;
    }
    void AddItem(const char* name, CellPoint cell, std::uint16_t kind) {
        auto* item = new LoggedItem;
        item->name = name;
        item->cell = cell;
        item->kind = kind;
        EXPECT_EQ(world_->items->Insert(item), 1);
    }
    // Draws the volumes at the cells in the map's order, as the World's draw does.
    static void DrawVolumes(std::vector<CellPoint> volumes) {
        // Sorted by falling z, then rising y, then falling x; in the first test {4, 1, 12} leads
        // and {3, 1, 10} ends.
        std::stable_sort(volumes.begin(), volumes.end(),
                         [](const CellPoint& a, const CellPoint& b) { return CompareDrawCells(a, b) < 0; });
        GameViewBeginDraw();
        for (const CellPoint& v : volumes) {
            // Objects that come before this volume, or share its cell and may go first, are drawn
            // now; GameViewEndDraw draws those no volume has released.
            GameViewDrawObjectsBefore(v, kClip, 1);
            gLog.push_back(CellName(v));
        }
        GameViewEndDraw(kClip);
    }
    World* world_ = nullptr;
};

// B and C are drawn at their entries' cells, not their own: animation 5204 takes B from z 11 to
// 10, so it waits until just before V3110, and 5504 takes C to z 12, just before V1112. E and D
// precede G and A because x falls from 4 to 2, and in the shared cell {2, 1, 11} the item comes
// before the character.
TEST_F(GameViewDrawTest, CharactersEntriesAndItemsComeBetweenTheVolumesInDrawOrder) {
    AddCharacter("A", {2, 1, 11}, 1);
    AddCharacter("B", {3, 1, 11}, 2, 5204); // climbing onto the layer above: drawn with it
    AddCharacter("C", {1, 1, 11}, 3, 5504); // sinking into the layer below: drawn with it
    AddCharacter("D", {4, 1, 11}, 4, 0, 2);
    AddCharacter("E", {4, 1, 11}, 5, 0, 1); // the smaller draw-order byte goes first in one cell
    AddItem("G", {2, 1, 11}, 1);
    AddItem("M", {0, 1, 12}, 4); // a marker lies over the volume of its cell
    DrawVolumes({{0, 1, 12}, {1, 1, 12}, {2, 1, 12}, {3, 1, 12}, {4, 1, 12}, {0, 2, 11}, {3, 1, 10}});
    const std::vector<std::string> expected = {"V4112", "V3112", "V2112", "C", "V1112", "V0112", "M",
                                               "E",     "D",     "G",     "A", "V0211", "B",     "V3110"};
    EXPECT_EQ(gLog, expected);
    EXPECT_EQ(GameViewDrawEntryCount(), 0) << "the entries go with the pass";
}

// A character or a kind 1 item in the volume's own cell goes first when includeSame is 1 and waits
// when it is 0. Kind 4 waits either way, and kind 16 waits even with 1. 0xFFFF marks the character
// rows.
TEST_F(GameViewDrawTest, IncludeSameDecidesWhetherTheVolumesOwnCellGoesFirst) {
    struct Case {
        std::uint16_t kind;
        std::uint16_t includeSame;
        bool before;
    };
    const Case cases[] = {{0xFFFF, 1, true}, {0xFFFF, 0, false}, {1, 1, true}, {1, 0, false},
                          {4, 1, false},     {16, 1, false},     {4, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " includeSame " << c.includeSame);
        gLog.clear();
        world_->actors->RemoveAll();
        world_->items->RemoveAll();
        if (c.kind == 0xFFFF) {
            AddCharacter("X", {1, 1, 11}, 1);
        } else {
            AddItem("X", {1, 1, 11}, c.kind);
        }
        GameViewBeginDraw();
        GameViewDrawObjectsBefore({1, 1, 11}, kClip, c.includeSame);
        gLog.push_back("V");
        // An X that was held back is drawn here, so both outcomes log it once and differ in order
        // alone.
        GameViewEndDraw(kClip);
        const std::vector<std::string> before = {"X", "V"};
        const std::vector<std::string> after = {"V", "X"};
        EXPECT_EQ(gLog, c.before ? before : after);
    }
}

TEST_F(GameViewDrawTest, EntriesAreOneLayerUpOrDownByTheCharactersState) {
    struct Case {
        std::uint32_t animation;
        std::uint8_t frame;
        int dz; // 99: no entry
    };
    // The entry's z is the character's 8 plus dz: 5204 gives 7 and 5504 gives 9. For the 15xx rows
    // the frame decides: 7 and 6 give an entry, 3 and 16 give none.
    const Case cases[] = {{5204, 0, -1}, {5504, 0, 1},   {1508, 7, 1}, {1515, 6, 1},
                          {1508, 3, 99}, {1510, 16, 99}, {0, 0, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "animation " << c.animation << " frame " << int(c.frame));
        world_->actors->RemoveAll();
        AddCharacter("X", {2, 2, 8}, 1, c.animation, 0, c.frame);
        GameViewBeginDraw();
        if (c.dz == 99) {
            EXPECT_EQ(GameViewDrawEntryCount(), 0);
        } else {
            ASSERT_EQ(GameViewDrawEntryCount(), 1);
            EXPECT_EQ(GameViewDrawEntryCell(0), (CellPoint{2, 2, static_cast<std::int16_t>(8 + c.dz)}));
        }
        GameViewEndDraw(kClip);
    }
}

// U has the same animation as B, so its unset cell is what keeps it from an entry. The log is
// sorted because the test asks that both are drawn once, in whatever order.
TEST_F(GameViewDrawTest, ACharacterWithoutACellGetsNoEntryAndEveryCharacterIsDrawnOnce) {
    AddCharacter("U", kUnsetCell, 1, 5204);
    AddCharacter("B", {3, 1, 11}, 2, 5204);
    GameViewBeginDraw();
    EXPECT_EQ(GameViewDrawEntryCount(), 1);
    GameViewEndDraw(kClip);
    std::sort(gLog.begin(), gLog.end());
    EXPECT_EQ(gLog, (std::vector<std::string>{"B", "U"}));
}

TEST_F(GameViewDrawTest, TheWorldsDrawRunsThePassAroundItsVolumes) {
    GameViewInstallGameHooks();
    AddCharacter("A", {2, 1, 11}, 1);
    WorldDraw(*world_, kClip); // no level: no volumes, no pass
    EXPECT_TRUE(gLog.empty());
    // The pass is run by hand. With includeSame 0 the character in the volume's own cell is held
    // back until the end call.
    GetWorldHooks().beginObjectDraw();
    GetWorldHooks().drawObjectsBefore({2, 1, 11}, kClip, 0);
    EXPECT_TRUE(gLog.empty());
    GetWorldHooks().endObjectDraw(kClip);
    EXPECT_EQ(gLog, (std::vector<std::string>{"A"}));
    // The hooks are global, so they are put back for the tests that follow.
    ResetWorldHooks();
    ResetWorldPartHooks();
    GameCoreReset();
    GameEventsReset();
}

} // namespace
