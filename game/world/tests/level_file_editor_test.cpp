/*
 * Reads, saves and marks levels under the editor's rules, where the layer table has a fixed range
 * of z instead of the range of the file's box. Levels are built from fixture bytes and pass
 * through the base fixture's memory-stream helpers, so no file on disk is involved. A level that
 * was read or created is deleted by its test.
 */
#include "game/world/level_file.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/world/tests/level_data.h"

namespace {

class LevelFileEditorTest : public LevelTestBase {};

TEST_F(LevelFileEditorTest, TheEditorReadsIntoLayers10To210AndWritesAll201) {
    const fixtures::LevelFileSpec spec = fixtures::LevelOfVolumes({Block(3, 3, 40), Block(2, 3, 45)});
    Level* level = Read(fixtures::LevelFileBytes(spec, true));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->lowestZ, kEditorLowestZ);
    EXPECT_EQ(level->highestZ, kEditorHighestZ);
    const std::vector<std::uint8_t> saved = Write(*level);
    ASSERT_GE(saved.size(), 20u);
    // The layer count at bytes 16 and 17 covers z 10 to 210 inclusive, 210 - 10 + 1 = 201, though
    // two layers hold volumes.
    EXPECT_EQ(saved[16] | (saved[17] << 8), 201);
    // The box is kept, so the game reads the same layers back from it; the editor reads its own table.
    EXPECT_EQ(saved[8] | (saved[9] << 8), 47);
    DeleteLevel(level);
    level = Read(saved);
    ASSERT_NE(level, nullptr);
    EXPECT_NE(FindVolumeAt(*level, {2, 3, 45}), nullptr);
    EXPECT_EQ(Write(*level), saved);
    DeleteLevel(level);
}

TEST_F(LevelFileEditorTest, ALayerOutsideTheEditorsTableIsRefused) {
    // 9 and 211 are the nearest z values outside the table on either side.
    fixtures::LevelFileSpec spec = fixtures::LevelOfVolumes({Block(3, 3, 9)});
    EXPECT_EQ(Read(fixtures::LevelFileBytes(spec)), nullptr);
    spec = fixtures::LevelOfVolumes({Block(3, 3, 211)});
    EXPECT_EQ(Read(fixtures::LevelFileBytes(spec)), nullptr);
}

TEST_F(LevelFileEditorTest, EveryKindIsNeededInTheEditor) {
    Level* level = CreateLevel(0, kUnsetCell, kUnsetCell, 0, -1, 10, 3);
    ASSERT_NE(level, nullptr);
    std::uint8_t marks[kItemKindMarks] = {0, 1, 2, 3};
    LevelMarkItemKinds(*level, marks, kItemKindMarks);
    EXPECT_EQ(marks[0], kMarkNeeded);
    EXPECT_EQ(marks[1], kMarkNeededLoaded);
    EXPECT_EQ(marks[3], kMarkLoadedUnneeded);
    EXPECT_EQ(marks[20], kMarkNeeded);
    DeleteLevel(level);
}

} // namespace
