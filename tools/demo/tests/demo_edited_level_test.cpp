// A level the editor saved from the demo level after a scripted edit (editor/tests/editor_level_files.sh):
// the game's World loads and starts it, and it holds the demo level's objects with the one volume erased
// and the one copied volume pasted. The script names the file and the cells in GP2_EDITED_LEVEL,
// GP2_EDIT_ERASED, GP2_EDIT_COPIED and GP2_EDIT_PASTED ("x y z"), and the demo level it started from in
// GP2_EDIT_ORIGINAL (a path in the demo data); without them there is nothing to check.
//
// A new level built by scripted mouse input (editor/tests/editor_new_level.sh) and saved, then opened in a
// second editor run and saved again: both files hold exactly the objects the script placed, named in
// GP2_PLACED_OBJECTS, and the same objects as each other; the game's World starts it with its gold counted
// and its player start taken out as start position 0.
#include "tools/demo/demo_world.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "game/world/character_list.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/world.h"
#include "tools/demo/tests/demo_world_fixture.h"
#include "tools/fixtures/demo_level.h"

namespace {

using Cell = std::tuple<int, int, int>;
// Per cell: what stands there, as "v<type>" for a volume, "i<type>/<kind>" for an item and "c<kind>" for a
// character, in list order.
using Objects = std::multimap<Cell, std::string>;

Cell CellOf(const CellPoint& c) {
    return {c.x, c.y, c.z};
}

bool CellFromEnv(const char* name, Cell& cell) {
    const char* text = std::getenv(name);
    if (text == nullptr) {
        return false;
    }
    std::istringstream in(text);
    int x = 0;
    int y = 0;
    int z = 0;
    if (!(in >> x >> y >> z)) {
        return false;
    }
    cell = {x, y, z};
    return true;
}

Objects ObjectsOf(World& world) {
    Objects objects;
    for (Volume* v = VolumeMapFirstVolume(*world.level); v != nullptr; v = VolumeMapNextVolume(*world.level)) {
        objects.emplace(CellOf(v->cell), "v" + std::to_string(v->TypeId()));
    }
    if (const ItemList* items = world.level->items; items != nullptr) {
        for (int i = 0; i < items->count; ++i) {
            const Item* item = items->Get(i);
            objects.emplace(CellOf(item->cell),
                            "i" + std::to_string(item->TypeId()) + "/" + std::to_string(item->kind));
        }
    }
    if (const CharacterList* characters = world.level->characters; characters != nullptr) {
        for (int i = 0; i < characters->count; ++i) {
            const Character* c = characters->Get(i);
            objects.emplace(CellOf(c->position), "c" + std::to_string(c->kind));
        }
    }
    return objects;
}

// "v" for a volume, "i<kind>" for an item and "c<kind>" for a character at each cell: what the script can
// name without knowing the type ids of the theme's objects.
Objects KindsOf(const Objects& objects) {
    Objects kinds;
    for (const auto& [cell, what] : objects) {
        const std::size_t slash = what.find('/');
        kinds.emplace(cell, what[0] == 'i' ? "i" + what.substr(slash + 1) : what[0] == 'v' ? "v" : what);
    }
    return kinds;
}

// "<what> <x> <y> <z>" entries separated by ";".
bool ObjectsFromEnv(const char* name, Objects& objects) {
    const char* text = std::getenv(name);
    if (text == nullptr) {
        return false;
    }
    std::istringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
        std::istringstream in(entry);
        std::string what;
        int x = 0;
        int y = 0;
        int z = 0;
        if (!(in >> what >> x >> y >> z)) {
            return false;
        }
        objects.emplace(Cell{x, y, z}, what);
    }
    return true;
}

using DemoEditedLevelTest = DemoWorldFixture;

TEST_F(DemoEditedLevelTest, TheEditorsSavedLevelLoadsStartsAndHoldsTheEditedObjects) {
    const char* saved = std::getenv("GP2_EDITED_LEVEL");
    if (saved == nullptr) {
        GTEST_SKIP() << "run by the editor's scripted level-file test";
    }
    const char* from = std::getenv("GP2_EDIT_ORIGINAL");
    const std::string original = dir_.Path() + "/" + (from != nullptr ? from : demo::kDemoLevelFile);
    ASSERT_EQ(WorldLoadLevelFile(*world_, original.c_str()), 1);
    Objects expected = ObjectsOf(*world_);
    ASSERT_EQ(WorldLoadLevelFile(*world_, saved), 1);
    const Objects edited = ObjectsOf(*world_);
    EXPECT_EQ(WorldStartLevel(*world_), 1);
    EXPECT_EQ(world_->level->totalGold, fixtures::DemoLevelGold(0));
    // With the script's cells: one volume erased, one copied onto a free cell.
    Cell erased;
    Cell copied;
    Cell pasted;
    if (CellFromEnv("GP2_EDIT_ERASED", erased) && CellFromEnv("GP2_EDIT_COPIED", copied) &&
        CellFromEnv("GP2_EDIT_PASTED", pasted)) {
        ASSERT_EQ(expected.count(erased), 1u);
        ASSERT_EQ(expected.count(copied), 1u);
        ASSERT_EQ(expected.count(pasted), 0u);
        const std::string copy = expected.find(copied)->second;
        expected.erase(erased);
        expected.emplace(pasted, copy);
    }
    EXPECT_EQ(edited, expected);
}

using DemoPlacedLevelTest = DemoWorldFixture;

TEST_F(DemoPlacedLevelTest, TheSavedAndTheReopenedLevelHoldWhatTheScriptPlacedAndStart) {
    const char* saved = std::getenv("GP2_PLACED_LEVEL");
    const char* reopened = std::getenv("GP2_REOPENED_LEVEL");
    Objects placed;
    if (saved == nullptr || reopened == nullptr || !ObjectsFromEnv("GP2_PLACED_OBJECTS", placed)) {
        GTEST_SKIP() << "run by the editor's scripted new-level test";
    }
    ASSERT_EQ(WorldLoadLevelFile(*world_, reopened), 1);
    const Objects again = ObjectsOf(*world_);
    ASSERT_EQ(WorldLoadLevelFile(*world_, saved), 1);
    const Objects first = ObjectsOf(*world_);
    EXPECT_EQ(KindsOf(first), placed);
    EXPECT_EQ(again, first);
    ASSERT_EQ(WorldStartLevel(*world_), 1);
    const auto gold = static_cast<std::uint16_t>(
        std::count_if(placed.begin(), placed.end(), [](const auto& entry) { return entry.second == "i1"; }));
    EXPECT_EQ(world_->level->totalGold, gold);
    EXPECT_EQ(world_->level->remainingGold, gold);
    const auto start = std::find_if(placed.begin(), placed.end(), [](const auto& e) { return e.second == "i3"; });
    ASSERT_NE(start, placed.end());
    StartPosition entry;
    LevelGetStartPositionByNumber(*world_->level, kStartPositionKind3, 0, entry);
    EXPECT_EQ(CellOf(entry.cell), start->first);
}

} // namespace
