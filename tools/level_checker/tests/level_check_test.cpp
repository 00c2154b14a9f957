// The level checker over small drawn levels on theme 5's block table: what a player can walk to, fall to
// and step out through, and what walls, one-way drops, Monks and the level's bottom keep from it.
#include "tools/level_checker/level_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/level_builder.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"

namespace {

using fixtures::TextLayer;
using fixtures::TextLevel;

// Theme 5's blocks as the demo world's table has them: every block refuses a player.
std::vector<std::uint8_t> BlockTablePack() {
    // One record per look, from the solid block to the hidden ladder, all alike but for their
    // number. The resource id 1000 is the one the checker loads block tables by.
    std::vector<fixtures::RdtRecord> records;
    for (std::uint32_t look = fixtures::kDemoBlockSolid; look <= fixtures::kDemoBlockHiddenLadder; ++look) {
        records.push_back({look, look, 0, 0, 6, {0, 0x10, 0, 0, 0, 0, 0}});
    }
    return fixtures::BuildKvx({fixtures::MakeResource("Rdt", 1000, fixtures::WriteRdt(6, records))});
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so it is closed at the end of this statement and the file can be
    // read right after.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Gives each test a fresh folder and a freshly started engine. The folder is a member, so it is
// still there when TearDown stops the engine and goes only afterwards.
class LevelCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name has to be theme 5's stem followed by "G.KVX", as CheckLevelBytes puts it
        // together. No other theme has a table here.
        WriteFile(dir_.File("BuildWG.KVX"), BlockTablePack());
        ASSERT_TRUE(levelcheck::EngineUp({dir_.Path() + "/"}));
    }
    void TearDown() override { levelcheck::EngineDown(); }

    static levelcheck::Report Check(const fixtures::LevelFileSpec& spec) {
        return levelcheck::CheckLevelBytes(fixtures::LevelFileBytes(spec));
    }

    fixtures::TempDir dir_;
};

// A floor of 6 x 3 at z 12 under what stands at z 11.
TextLevel OnFloor(std::vector<std::string> standing, std::vector<TextLayer> more = {}) {
    TextLevel level;
    // A larger z lies lower, so the blocks of layer 12 carry what is drawn in layer 11. Layers in
    // more can add to a z already used or bring in a new one.
    level.layers = {{12, {"######", "######", "######"}}, {11, std::move(standing)}};
    for (TextLayer& layer : more) {
        level.layers.push_back(std::move(layer));
    }
    return level;
}

struct Case {
    const char* name;
    TextLevel level;
    bool completable;
    // Left empty for completable levels, where it is not compared.
    const char* problem; // a part of the first problem reported
};

TEST_F(LevelCheckTest, DrawnLevelsAreCompletableOrTellWhyNot) {
    // Rows run along y and characters along x, so "g" in the third row's first column is (0, 2,
    // 11). In the level with a drop, the player takes the gold at (1, 0, 10), steps off the ledge
    // at x 3 and lands at z 11 for the second piece; the way back up is closed, so only that order
    // works. In the two pits the player starts at (3, 0, 10) between gold at (0, 0, 12) and (6, 0,
    // 12). Either can be taken, but neither pit leads to the other, so the pieces pass one by one
    // and fail as a chain.
    const Case cases[] = {
        {"gold on the way to the exit", OnFloor({"S.g..E", "......", "..g..."}), true, ""},
        {"a drop to a lower floor, gold on both",
         {5,
          fixtures::DemoBlockLooks(),
          0,
          {{12, {"######", "######"}}, {11, {"###...", "......"}}, {10, {"Sg....", "......"}}, {11, {"", "..g..E"}}}},
         true,
         ""},
        {"a Monk off the path only stands there", OnFloor({"S.g..E", "......", "...M.w"}), true, ""},
        {"gold walled in", OnFloor({"S....E", "###...", "g#...."}), false, "gold at (0, 2, 11) cannot be reached"},
        {"gold on a pillar", OnFloor({"S....E", "..#...", "......"}, {{10, {"", "..g"}}}), false,
         "gold at (2, 1, 10) cannot be reached"},
        {"the exit walled off", OnFloor({"S.g.#E", "....##", "......"}), false, "no exit can be reached"},
        {"a Monk in the only way", OnFloor({"S.#g.E", "..#...", "..M..."}), false, "gold at (3, 0, 11)"},
        {"two drops into two pits",
         {5,
          fixtures::DemoBlockLooks(),
          0,
          {{13, {"#######"}}, {12, {".#####.", "E"}}, {11, {".#####."}}, {10, {"...S..."}}, {12, {"g.....g"}}}},
         false,
         "cannot be reached once the gold at"},
        {"no start", OnFloor({"..g..E", "......", "......"}), false, "no start position"},
        {"walking off the edge is lost, so the gold past a gap is out of reach",
         {5, fixtures::DemoBlockLooks(), 0, {{12, {"##.##"}}, {11, {"S...g"}}, {11, {"", "", "E"}}}},
         false,
         "gold at (4, 0, 11) cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const levelcheck::Report report = Check(fixtures::BuildTextLevel(c.level));
        EXPECT_EQ(report.completable, c.completable);
        // The expected number is counted from the drawing, so gold lost while building or reading
        // the level would show here.
        EXPECT_EQ(report.gold, fixtures::TextLevelGold(c.level));
        if (c.completable) {
            // The message is evaluated only when the check fails, which is when front() has an
            // element to give.
            EXPECT_TRUE(report.problems.empty()) << report.problems.front();
            EXPECT_EQ(report.goldReached, report.gold);
            EXPECT_TRUE(report.exitReached);
        } else {
            // ASSERT rather than EXPECT, as the next line takes the front of the list.
            ASSERT_FALSE(report.problems.empty());
            // Only the first problem is compared. CheckLevel reports unreachable gold before
            // exits, so a level that fails on both, like the one with the gap, is matched on its
            // gold.
            EXPECT_NE(report.problems.front().find(c.problem), std::string::npos) << report.problems.front();
        }
    }
}

TEST_F(LevelCheckTest, AKindFiveVolumeThatLeadsNowhereIsNoExit) {
    fixtures::LevelFileSpec spec = fixtures::BuildTextLevel(OnFloor({"S.g..E", "......", "......"}));
    // Shows that the level passes unchanged, so the failure below comes from the changed volumes
    // alone.
    ASSERT_TRUE(Check(spec).completable);
    for (auto& layer : spec.layers) {
        for (auto& row : layer.rows) {
            for (auto& volume : row.volumes) {
                // Only volumes of kind 5 get the new word; the others keep theirs.
                volume.extraWord = volume.kind == 5 ? 1 : volume.extraWord;
            }
        }
    }
    const levelcheck::Report report = Check(spec);
    EXPECT_FALSE(report.completable);
    // The gold is still reached: the change takes away the exit and leaves the walk to the gold as
    // it was.
    EXPECT_EQ(report.goldReached, 1);
    EXPECT_FALSE(report.exitReached);
}

TEST_F(LevelCheckTest, AMissingThemeTableOrADamagedFileIsNotCompletable) {
    TextLevel level = OnFloor({"S.g..E", "......", "......"});
    // Theme 1 is a known theme whose table is not in the test's folder, so the check gets past the
    // first reading and stops at the table. The problem has to name the file that was looked for.
    level.theme = 1;
    levelcheck::Report report = Check(fixtures::BuildTextLevel(level));
    EXPECT_FALSE(report.completable);
    ASSERT_FALSE(report.problems.empty());
    EXPECT_NE(report.problems.front().find("WackyWG.KVX"), std::string::npos) << report.problems.front();

    std::vector<std::uint8_t> bytes = fixtures::LevelFileBytes(fixtures::BuildTextLevel(OnFloor({"S.g..E"})));
    // Half a level fails on the first reading, before its theme is looked up, so the reading error
    // comes first in the list.
    bytes.resize(bytes.size() / 2);
    report = levelcheck::CheckLevelBytes(bytes);
    EXPECT_FALSE(report.completable);
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems.front(), "the level does not read");
}

TEST_F(LevelCheckTest, APackIsCheckedLevelByLevelAndALevelFileAlone) {
    const auto good = fixtures::LevelFileBytes(fixtures::BuildTextLevel(OnFloor({"S.g..E"})));
    // The wall at x 2 runs through all three rows and cuts the start off from both the gold and
    // the exit.
    const auto bad = fixtures::LevelFileBytes(fixtures::BuildTextLevel(OnFloor({"S.#g.E", "..#...", "..#..."})));
    WriteFile(dir_.File("Set.KVX"),
              fixtures::BuildKvx({fixtures::MakeResource("lvl", 7, good), fixtures::MakeResource("lvl", 9, bad)}));
    WriteFile(dir_.File("Good.LVL"), good);
    // The whole pack gives 1, because level 9 fails although level 7 passes; asking for 7 alone
    // gives 0. An id the pack lacks and a file that cannot be read both give 2.
    const struct {
        std::string path;
        std::optional<std::uint16_t> id;
        int result;
        std::vector<std::string> lines;
    } cases[] = {
        {dir_.File("Set.KVX"), std::nullopt, 1, {"'lvl' 7: completable", "'lvl' 9: NOT completable"}},
        {dir_.File("Set.KVX"), 7, 0, {"'lvl' 7: completable"}},
        {dir_.File("Set.KVX"), 8, 2, {"no level 8"}},
        {dir_.File("Good.LVL"), std::nullopt, 0, {"Good.LVL: completable (gold 1/1, exit reached"}},
        {dir_.File("Missing.LVL"), std::nullopt, 2, {"cannot be read"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::ostringstream out;
        EXPECT_EQ(levelcheck::CheckPath(c.path, c.id, out), c.result);
        for (const std::string& line : c.lines) {
            EXPECT_NE(out.str().find(line), std::string::npos) << out.str();
        }
        // Holds only for the case that asks for level 7, as an empty optional does not equal 7. It
        // shows that the other level was left out, which the expected lines alone would not.
        if (c.id == 7) {
            EXPECT_EQ(out.str().find("'lvl' 9"), std::string::npos);
        }
    }
}

} // namespace
