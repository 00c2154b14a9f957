// A level the editor made from nothing through every palette page (editor/tests/editor_pages.sh): the
// game's World loads and starts it, and it holds what the script built, one line per object. The script
// names the level in GP2_PAGES_LEVEL and the lines it expects in the file GP2_PAGES_EXPECT; without them
// there is nothing to check. The lines found are written to GP2_PAGES_FOUND when it is set, for a look.
#include "tools/demo/demo_world.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "game/world/character_list.h"
#include "game/world/item_list.h"
#include "game/world/monk.h"
#include "game/world/volume_map.h"
#include "game/world/volume_skin.h"
#include "game/world/world.h"
#include "tools/demo/tests/demo_world_fixture.h"

namespace {

std::string CellText(const CellPoint& c) {
    return std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.z);
}

// "volume <type> <cell>" with each skin as " <slot>:<animation>/<key>" in slot and key order, a path skin
// followed by "+<points>"; "item <kind> <cell>"; "character <kind> <cell>", a Monk with its waypoint and
// path cell counts. The level's theme and background come first.
std::vector<std::string> LinesOf(World& world) {
    std::vector<std::string> lines;
    for (Volume* v = VolumeMapFirstVolume(*world.level); v != nullptr; v = VolumeMapNextVolume(*world.level)) {
        std::string line = "volume " + std::to_string(v->TypeId()) + " " + CellText(v->cell);
        for (int slot = 0; slot < kVolumeSlots; ++slot) {
            for (int i = 0; i < VolumeSkinCount(*v, slot); ++i) {
                const VolumeSkin* skin = VolumeGetSkin(*v, slot, i);
                line += " " + std::to_string(slot) + ":" + std::to_string(skin->baseAnimation) + "/" +
                        std::to_string(skin->key);
                if (const auto* path = dynamic_cast<const PathSkin*>(skin); path != nullptr) {
                    line += "+" + std::to_string(path->path != nullptr ? path->path->count : 0);
                }
            }
        }
        lines.push_back(line);
    }
    for (int i = 0; world.level->items != nullptr && i < world.level->items->count; ++i) {
        const Item* item = world.level->items->Get(i);
        lines.push_back("item " + std::to_string(item->kind) + " " + CellText(item->cell));
    }
    for (int i = 0; world.level->characters != nullptr && i < world.level->characters->count; ++i) {
        Character* c = world.level->characters->Get(i);
        std::string line = "character " + std::to_string(c->kind) + " " + CellText(c->position);
        if (const Monk* monk = MonkOf(*c); monk != nullptr) {
            const PointSet* waypoints = MonkGetWaypoints(*monk);
            line += " waypoints " + std::to_string(waypoints != nullptr ? waypoints->count : 0) + " path " +
                    std::to_string(MonkPathCount(*monk));
        }
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    lines.insert(lines.begin(), {"theme " + std::to_string(VolumeMapGetTheme(*world.level)),
                                 "background " + std::to_string(VolumeMapGetBackground(*world.level))});
    return lines;
}

std::vector<std::string> ReadLines(const char* path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Without the script's files the demo World is not even built.
class DemoPagesLevelTest : public DemoWorldFixture {
protected:
    void SetUp() override {
        saved_ = std::getenv("GP2_PAGES_LEVEL");
        expect_ = std::getenv("GP2_PAGES_EXPECT");
        if (saved_ == nullptr || expect_ == nullptr) {
            GTEST_SKIP() << "run by the editor's scripted pages test";
        }
        staged_ = true;
        DemoWorldFixture::SetUp();
    }
    void TearDown() override {
        if (staged_) {
            DemoWorldFixture::TearDown();
        }
    }

    const char* saved_ = nullptr;
    const char* expect_ = nullptr;
    bool staged_ = false;
};

TEST_F(DemoPagesLevelTest, TheLevelMadeOnEveryPageLoadsStartsAndHoldsWhatWasPlaced) {
    ASSERT_EQ(WorldLoadLevelFile(*world_, saved_), 1);
    const std::vector<std::string> found = LinesOf(*world_);
    if (const char* out = std::getenv("GP2_PAGES_FOUND"); out != nullptr) {
        std::ofstream file(out);
        for (const std::string& line : found) {
            file << line << "\n";
        }
    }
    EXPECT_EQ(found, ReadLines(expect_));
    EXPECT_EQ(WorldStartLevel(*world_), 1);
    EXPECT_GT(world_->level->totalGold, 0);
}

} // namespace
