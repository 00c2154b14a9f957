/*
 * Checks rect alignment, point distance, the conversions between 16-bit and platform types, and
 * rect intersection and union, mostly against fixed tables. The tests share no state and need no
 * display fixture.
 */
#include "engine/display/geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(Geometry, AlignRectTable) {
    const Rect16 container{10, 20, 110, 70}; // 100 x 50
    // Without flags the rect goes to the top left corner. Centre together with right or bottom
    // stretches it over the full width or height. Centring halves the free room in whole numbers:
    // a width of 21 leaves 79, 79 / 2 = 39, so left becomes 10 + 39 = 49.
    struct Case {
        Rect16 rect;
        std::uint16_t flags;
        Rect16 expected;
    } cases[] = {
        {{0, 0, 20, 10}, 0, {10, 20, 30, 30}},
        {{0, 0, 20, 10}, kAlignRight, {90, 20, 110, 30}},
        {{0, 0, 20, 10}, kAlignHCentre, {50, 20, 70, 30}},
        {{0, 0, 20, 10}, kAlignHCentre | kAlignRight, {10, 20, 110, 30}},
        {{0, 0, 20, 10}, kAlignBottom, {10, 60, 30, 70}},
        {{0, 0, 20, 10}, kAlignVCentre, {10, 40, 30, 50}},
        {{0, 0, 20, 10}, kAlignVCentre | kAlignBottom, {10, 20, 30, 70}},
        {{0, 0, 21, 11}, kAlignHCentre | kAlignVCentre, {49, 39, 70, 50}},
        // Wider than the container: a negative offset, rounded toward zero (-11 / 2 = -5).
        {{0, 0, 111, 10}, kAlignHCentre, {5, 20, 116, 30}},
    };
    for (const Case& c : cases) {
        Rect16 r = c.rect;
        AlignRect(container, r, c.flags);
        EXPECT_EQ(r, c.expected) << "flags " << c.flags << " rect " << c.rect.right;
    }
}

TEST(Geometry, PointDistanceTable) {
    // Each expected value is the whole part of the distance plus one, except that equal points
    // give 0. An offset of 3 and 4 has distance 5 and gives 6, and 2 and 2 has about 2.83 and
    // gives 3.
    struct Case {
        int x1, y1, x2, y2;
        std::uint16_t expected;
    } cases[] = {
        {0, 0, 0, 0, 0}, {0, 0, 3, 4, 6},   {0, 0, 1, 1, 2},  {5, 5, 5, 6, 2},
        {0, 0, 2, 2, 3}, {10, 10, 7, 6, 6}, {0, 0, -3, 0, 4}, {0, 0, 300, 400, 501},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PointDistance(c.x1, c.y1, c.x2, c.y2), c.expected)
            << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
}

TEST(Geometry, ConversionsWidenWithSignAndKeepTheLowBits) {
    const platform::RECT r = Rect16ToRect(Rect16{-1, -2, 3, 4});
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.top, -2);
    // Narrowing keeps the low 16 bits: 0x10005 becomes 5, and -70000 + 65536 gives -4464.
    EXPECT_EQ(RectToRect16(platform::RECT{0x10005, -70000, 2, 3}), (Rect16{5, -4464, 2, 3}));
    EXPECT_EQ(PointToPoint16(Point16ToPoint(Point16{-7, 9})), (Point16{-7, 9}));
}

TEST(Geometry, IntersectAndUnion) {
    Rect16 out;
    EXPECT_TRUE(Rect16Intersect(out, Rect16{0, 0, 10, 10}, Rect16{5, -5, 20, 5}));
    EXPECT_EQ(out, (Rect16{5, 0, 10, 5}));
    EXPECT_FALSE(Rect16Intersect(out, Rect16{0, 0, 10, 10}, Rect16{10, 0, 20, 10})) << "edges are exclusive";
    EXPECT_EQ(Rect16Union(Rect16{0, 0, 1, 1}, Rect16{-3, 4, 2, 8}), (Rect16{-3, 0, 2, 8}));
}

} // namespace
