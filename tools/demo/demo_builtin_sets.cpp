// The built-in level sets beside the demo's first ones: small puzzles drawn as text. Nothing in them can be
// climbed (the demo blocks refuse a player from every side), so each is a way down: gold on upper ledges
// must be taken before the drop that leaves them, pits without an exit are traps, walls and Monks make
// the way round longer. Every level passes the level checker.
#include "tools/demo/demo_builtin_sets.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tools/demo/demo_data.h"
#include "tools/demo/demo_world.h"
#include "tools/fixtures/level_builder.h"
#include "tools/fixtures/resource_packer.h"

namespace demo {
namespace {

using fixtures::TextLayer;
using fixtures::TextLevel;

constexpr std::uint8_t kNoHub = 8;
// One world theme per set: 5 is the demo's first set, 8 the hub; the last theme closes the extras.
constexpr std::uint16_t kDemoTheme = 5;
constexpr std::uint16_t kHubTheme = 8;
constexpr int kCreditsTheme = 9;

// Rows of one block character, the width of the level.
std::vector<std::string> Slab(std::size_t width, std::size_t depth, char block = '#') {
    std::vector<std::string> rows(depth, std::string(width, block));
    // Every other row in brick, so the floor reads as rows.
    for (std::size_t y = 1; y < depth; y += 2) {
        std::replace(rows[y].begin(), rows[y].end(), '#', '=');
    }
    return rows;
}

TextLevel Level(std::vector<TextLayer> layers) {
    TextLevel level;
    level.layers = std::move(layers);
    return level;
}

// Mirrored along x: the same puzzle the other way round.
TextLevel Mirrored(TextLevel level) {
    std::size_t width = 0;
    for (const TextLayer& layer : level.layers) {
        for (const std::string& row : layer.rows) {
            width = std::max(width, row.size());
        }
    }
    for (TextLayer& layer : level.layers) {
        for (std::string& row : layer.rows) {
            row.resize(width, '.');
            std::reverse(row.begin(), row.end());
        }
    }
    return level;
}

// A straight walk along +x from the start over three pieces of gold to the exit.
TextLevel GoldLine() {
    return Level({{12, Slab(kStraightWalkLength, 3)}, {11, {"Sg.g.g..E", "..#...#..", "........."}}});
}

// The gold on the upper ledge is lost once the player drops to the floor below.
TextLevel DropOrder() {
    return Level({{13, Slab(8, 3)}, {12, {"####....", "####..g.", "####...E"}}, {11, {"S.g.", "...g", ".g.."}}});
}

// A wall across the yard and a Monk by the gold: the way round runs along the front.
TextLevel MonkYard() {
    return Level({{12, Slab(8, 4)}, {11, {"S..#...g", "...#.M..", ".g.#....", "......wE"}}});
}

// A bridge between two pits: the far pit has no way out, the near one holds the exit.
TextLevel TwoPits() {
    return Level({{13, Slab(9, 3)},
                  {12, {"###...###", "#########", "###...###"}},
                  {11, {".S.....g.", ".........", ".g.....g."}},
                  {12, {"...g.E..."}}});
}

// Terraces down along +x, gold on each.
TextLevel Stairs() {
    return Level({{13, Slab(8, 2)},
                  {12, {"######..", "######.."}},
                  {11, {"####....", "####...."}},
                  {10, {"##......", "##......"}},
                  {9, {"S.", ".g"}},
                  {10, {"", "..g."}},
                  {11, {"....g.", ""}},
                  {12, {"", "......gE"}}});
}

// Walled quarters meeting at a crossing that a Monk keeps; the open top row joins them.
TextLevel Crossing() {
    return Level({{12, Slab(9, 5)}, {11, {"S.......g", ".##.#.##.", "....M...w", ".##.#.##.", "g...#...E"}}});
}

// Pillars and gold among them, with room for four players.
TextLevel Pillars() {
    return Level({{12, Slab(8, 5)}, {11, {"S.g..g.S", ".#..#.#.", "..g...g.", ".#.#..#.", "S.g..gES"}}});
}

// Two runs toward gold in the middle, the exit behind it; the players start at both ends.
TextLevel Race() {
    return Level({{12, Slab(11, 3)}, {11, {"S..#...#..S", "..g..E..g..", "S..#.g.#..S"}}});
}

// Two raised walks joined by one bridge, with gold on them and traps between: the upper gold first,
// then down at the front to the rest and the exit.
TextLevel Bridges() {
    return Level({{13, Slab(9, 4)},
                  {12, {"#########", "....#....", "#########", "........."}},
                  {11, {"S..g...gS", "", "S.g...g.S", ""}},
                  {12, {"", "", "", "...g..E.."}}});
}

// The hub's gates: one to each world set; the digits are their hub targets.
TextLevel Gates() {
    return Level({{12, Slab(9, 4)}, {11, {"4.1.2.6.0", ".........", "..g...g..", "....S...."}}});
}

struct SetLevel {
    std::uint16_t levelId;
    const char* name;
    TextLevel level;
    int theme = -1; // -1: the set's
};

struct Set {
    std::uint16_t id;
    const char* file; // in "Resource/"
    const char* title;
    std::uint8_t flags;
    std::uint16_t theme;
    std::vector<SetLevel> levels;
};

std::vector<Set> Sets() {
    std::vector<Set> sets;
    sets.push_back({18001, "Wacky.KVX", "Wacky Works", 0, 1, {}});
    sets.back().levels = {{1, "Gold Line", GoldLine()}, {2, "Drop Order", DropOrder()}, {3, "Monk Yard", MonkYard()}};
    sets.push_back({18002, "Tube.KVX", "Tube Town", 0, 2, {}});
    sets.back().levels = {{1, "Stairs", Stairs()}, {2, "Two Pits", TwoPits()}, {3, "Crossing", Crossing()}};
    sets.push_back({18003, "Alien.KVX", "Alien Acres", 0, 3, {}});
    sets.back().levels = {
        {1, "Far Side", Mirrored(GoldLine())}, {2, "Ledges", Mirrored(DropOrder())}, {3, "Bridges", Bridges()}};
    sets.push_back({18004, "Jungle.KVX", "Jungle Jaunt", 0, 4, {}});
    sets.back().levels = {{1, "Down Again", Mirrored(Stairs())},
                          {2, "Keeper", Mirrored(MonkYard())},
                          {3, "Deep Pits", Mirrored(TwoPits())}};
    sets.push_back({18005, "Gear.KVX", "Gear Team", kNoHub, 6, {}});
    sets.back().levels = {{1, "Pillars", Pillars()}, {2, "Bridges", Bridges()}, {3, "Race Home", Race()}};
    sets.push_back({18006, "Mall.KVX", "Mall Race", kNoHub, 7, {}});
    sets.back().levels = {
        {1, "Race", Race()}, {2, "Pillars", Mirrored(Pillars())}, {3, "Bridges", Mirrored(Bridges())}};
    sets.push_back({18010, "Extras.KVX", "Extras", kNoHub, 0, {}});
    sets.back().levels = {{1, "Back Way", Mirrored(Crossing())},
                          {2, "Last Drop", Mirrored(DropOrder())},
                          {3, "Curtain", Stairs(), kCreditsTheme}};
    return sets;
}

void AddLevel(DemoData& data, const std::string& file, std::uint16_t id, TextLevel level, std::uint16_t theme) {
    level.theme = theme;
    data.AddResource(file,
                     fixtures::MakeResource("lvl", id, fixtures::LevelFileBytes(fixtures::BuildTextLevel(level))));
}

bool AddBuiltInSets(DemoData& data) {
    for (const Set& set : Sets()) {
        fixtures::LevelSetSpec spec{set.file, set.title, set.flags, {}, std::nullopt};
        for (const SetLevel& entry : set.levels) {
            AddLevel(data, std::string("Resource/") + set.file, entry.levelId, entry.level,
                     entry.theme < 0 ? set.theme : static_cast<std::uint16_t>(entry.theme));
            spec.entries.emplace_back(entry.levelId, entry.name);
        }
        data.AddResource(kDemoLevelsFile, fixtures::MakeResource("lvs", set.id, fixtures::LevelSetBytes(spec)));
    }
    // The demo set's third level and the hub's gates live with the demo's first levels.
    AddLevel(data, kDemoSetLevelsFile, kDemoThirdLevelId, Mirrored(MonkYard()), kDemoTheme);
    AddLevel(data, kDemoSetLevelsFile, kHubGatesLevelId, Gates(), kHubTheme);
    return true;
}

} // namespace

GP2_DEMO_STEP("43-builtin-sets", AddBuiltInSets);

} // namespace demo
