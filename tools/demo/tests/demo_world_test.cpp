// The World on the demo data: the first playable set loads and starts, and what the World draws of the
// first level matches the golden picture (GP2_REBASELINE=1 writes it anew).
#include "tools/demo/demo_world.h"

#include "game/world/level_set.h"
#include "game/world/projection.h"
#include "game/world/world.h"
#include "platform/testing.h"
#include "tools/demo/tests/demo_world_fixture.h"
#include "tools/demo/tests/golden_image.h"
#include "tools/fixtures/demo_level.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

using DemoWorldTest = DemoWorldFixture;

TEST_F(DemoWorldTest, TheBaseFilesOpenWithoutAMessageAndTheMasksLoad) {
    // Nothing has run in the body yet, so this judges the fixture's SetUp, where the base
    // resources were loaded.
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
    // Two overlay masks, then the view's five round player masks of 40 to 200 pixels.
    EXPECT_EQ(world_->maskCount, 7);
    // From index 2 on the width is 40 * (index - 1): index 4 gives 120 and index 6 gives 200.
    const struct {
        int index;
        int width;
    } cases[] = {{1, 20}, {2, 40}, {4, 120}, {6, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        ASSERT_NE(WorldMaskEntryAt(*world_, c.index), nullptr);
        EXPECT_EQ(WorldMaskEntryAt(*world_, c.index)->width, c.width);
    }
    // Seven masks have the indices 0 to 6, so 7 is the first one past the end and must give null.
    EXPECT_EQ(WorldMaskEntryAt(*world_, 7), nullptr);
    EXPECT_EQ(WorldLoadFont(*world_, 8), 1);
}

TEST_F(DemoWorldTest, TheLevelFileAndTheSetLevelsLoadAndStart) {
    // The first load goes straight to a file by its path, with no level set attached. The loop
    // further down loads through a set by level id instead, and its entry 0 must hold the same
    // gold as this file.
    const std::string path = dir_.Path() + "/" + demo::kDemoLevelFile;
    ASSERT_EQ(WorldLoadLevelFile(*world_, path.c_str()), 1);
    ASSERT_EQ(WorldStartLevel(*world_), 1);
    EXPECT_EQ(world_->level->totalGold, fixtures::DemoLevelGold(0));
    ASSERT_EQ(world_->level->startsKind3.size(), 2u);
    EXPECT_EQ(world_->level->startsKind3[1].number, 1);

    LevelSet* set = LoadLevelSet(demo::kDemoSetId);
    ASSERT_NE(set, nullptr);
    WorldSetLevelSet(*world_, set);
    // Each pass loads over the level that the pass before left started, so replacing a running
    // level is covered as well.
    for (std::uint16_t entry = 0; entry < 2; ++entry) {
        LevelSetSetCurrent(*set, entry);
        ASSERT_EQ(WorldLoadLevelFromSet(*world_, LevelSetGetCurrentLevelId(*set)), 1);
        ASSERT_EQ(WorldStartLevel(*world_), 1);
        EXPECT_EQ(world_->level->totalGold, fixtures::DemoLevelGold(entry));
    }
    // The World is given no set before the set is deleted, so that it does not keep a pointer to
    // freed memory.
    WorldSetLevelSet(*world_, nullptr);
    DeleteLevelSet(set);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

TEST_F(DemoWorldTest, WhatTheWorldDrawsOfTheFirstLevelMatchesTheGolden) {
    const std::string path = dir_.Path() + "/" + demo::kDemoLevelFile;
    ASSERT_EQ(WorldLoadLevelFile(*world_, path.c_str()), 1);
    ASSERT_EQ(WorldStartLevel(*world_), 1);
    WorldAddMessageLine(*world_, 0, "Gold 3");
    WorldMessageLineTick(*world_);
    Canvas canvas = 0;
    // The size is one packed number, height in the upper 16 bits and width in the lower: 480 and
    // 640 give 0x01E00280.
    ASSERT_EQ(CanvasCreate(&canvas, (std::uintptr_t{kHeight} << 16) | kWidth, kCanvasOffscreen), 1);
    const Canvas before = CanvasSetCurrent(canvas);
    // The golden depends on this origin and on the canvas size; changing either calls for a new
    // golden.
    SetViewOrigin(LevelPixel{-150, 220});
    WorldDraw(*world_, Rect16{0, 0, kWidth, kHeight});
    CanvasSetCurrent(before);

    const golden::Picture picture = golden::ReadCanvas(canvas, kWidth, kHeight);
    CanvasDestroy(&canvas);
    // This runs before the golden is compared or rewritten, so a black picture is reported even
    // while rebaselining, when there is nothing to compare it with.
    EXPECT_GT(picture.lit, 1000) << "the level's blocks are on the picture";
    golden::ExpectMatchesGolden("world_draw", picture);
}

} // namespace
