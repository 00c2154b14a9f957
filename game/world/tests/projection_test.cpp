/*
 * Checks the mapping between cells and pixels in both directions. A cell projects to a level
 * pixel, and subtracting the view origin gives a view pixel. The inverse adds the origin back and
 * needs one cell coordinate fixed, because two pixel values cannot determine three unknowns.
 * Origin and view rectangle are shared state that outlives a test, so the fixture resets them
 * before and after each one.
 */
#include "game/world/projection.h"

#include <gtest/gtest.h>

namespace {

class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override { ProjectionReset(); }
    void TearDown() override { ProjectionReset(); }
};

struct ProjectCase {
    CellPoint cell;
    LevelPixel pixel;
};

// The expected pixels follow x = 20 * (cx + cy) and y = 10 * (cy - cx) + 34 * cz. Cell (3, 5, 2)
// gives 160 and 20 + 68 = 88.
TEST_F(ProjectionTest, ProjectsCellsOntoTheLevelPlane) {
    const ProjectCase cases[] = {
        {{0, 0, 0}, {0, 0}},    {{1, 0, 0}, {20, -10}},   {{0, 1, 0}, {20, 10}},  {{0, 0, 1}, {0, 34}},
        {{3, 5, 2}, {160, 88}}, {{-2, -1, 0}, {-60, 10}}, {{0, 0, -1}, {0, -34}}, {{100, 50, 30}, {3000, 520}},
    };
    for (const auto& c : cases) {
        LevelPixel p;
        EXPECT_TRUE(ProjectCell(c.cell, p));
        EXPECT_EQ(p, c.pixel) << c.cell.x << "," << c.cell.y << "," << c.cell.z;
    }
}

// 20 * 64000 is far beyond 16 bits, so x is clamped to 32767 and false reports the clamping.
TEST_F(ProjectionTest, HugeCellsSaturateInsteadOfWrapping) {
    LevelPixel p;
    EXPECT_FALSE(ProjectCell({32000, 32000, 0}, p));
    EXPECT_EQ(p.x, 32767);
    EXPECT_FALSE(ProjectCell({-32000, -32000, -32000}, p));
    EXPECT_EQ(p.x, -32768);
    EXPECT_EQ(p.y, -32768);
}

// Axis 0 fixes x, 1 fixes y and 2 fixes z at the given value.
struct InverseCase {
    LevelPixel view;
    int axis;
    std::int16_t value;
    CellPoint cell;
};

TEST_F(ProjectionTest, InverseProjectionWithOneCoordinateFixed) {
    const InverseCase cases[] = {
        {{160, 88}, 2, 2, {3, 5, 2}},
        // py / 10 truncates 8.8 to 8, so fixing x or y loses a layer.
        {{160, 88}, 0, 3, {3, 5, 1}},
        {{160, 88}, 1, 5, {3, 5, 1}},
        {{20, -10}, 2, 0, {1, 0, 0}},
        {{0, 34}, 2, 1, {0, 0, 1}},
        // Negative pixels truncate toward zero: -30 / 20 is -1, -15 / 10 is -1.
        {{-30, -15}, 2, 0, {0, -1, 0}},
        {{-45, 0}, 2, 0, {-1, -1, 0}},
        {{-30, -15}, 0, 0, {0, -1, 0}},
        {{-30, -15}, 1, 0, {-1, 0, 0}},
    };
    for (const auto& c : cases) {
        // No expected cell contains a 9, so a coordinate left unwritten shows up as a mismatch.
        CellPoint cell{9, 9, 9};
        ViewPixelToCell(c.view, cell, c.axis, c.value);
        EXPECT_EQ(cell, c.cell) << c.view.x << "," << c.view.y << " axis " << c.axis;
    }
}

TEST_F(ProjectionTest, UnknownAxisLeavesTheCell) {
    CellPoint cell{7, 8, 9};
    ViewPixelToCell({160, 88}, cell, 3, 2);
    EXPECT_EQ(cell, (CellPoint{7, 8, 9}));
}

TEST_F(ProjectionTest, ViewOriginShiftsBothWays) {
    SetViewOrigin({100, -50});
    ScrollViewOrigin(10, 5);
    LevelPixel origin;
    GetViewOrigin(origin);
    EXPECT_EQ(origin, (LevelPixel{110, -45}));

    LevelPixel view;
    EXPECT_TRUE(CellToViewPixel({3, 5, 2}, view));
    // The origin is subtracted: 160 - 110 = 50 and 88 + 45 = 133.
    EXPECT_EQ(view, (LevelPixel{50, 133}));
    LevelPixel level;
    ViewToLevelPixel(view, level);
    EXPECT_EQ(level, (LevelPixel{160, 88}));

    CellPoint cell;
    ViewPixelToCell(view, cell, 2, 2);
    EXPECT_EQ(cell, (CellPoint{3, 5, 2}));
}

TEST_F(ProjectionTest, ViewRectIsKeptAndReset) {
    Rect16 r;
    GetViewRect(r);
    EXPECT_EQ(r, (Rect16{0, 0, 0, 0}));
    SetViewRect({0, 0, 800, 600});
    GetViewRect(r);
    EXPECT_EQ(r, (Rect16{0, 0, 800, 600}));
    // Reset must clear the rectangle too, or it would leak into later tests.
    ProjectionReset();
    GetViewRect(r);
    EXPECT_EQ(r, (Rect16{0, 0, 0, 0}));
}

} // namespace
