/*
 * Checks an ordered set of three-coordinate points and its binary form. Points go in through
 * inserts or a stream read, and the tests compare them in index order, since the order itself is
 * part of the contract. Round trips write a set to memory and read it back, in native and swapped
 * byte order. A missing, empty or damaged set comes back as a null pointer, and only the stream's
 * failure flag tells damage from absence.
 */
#include "game/world/point_set.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"

namespace {

std::vector<CellPoint> Points(const PointSet& set) {
    std::vector<CellPoint> out;
    for (int i = 0; i < set.count; ++i) {
        out.push_back(*set.At(i));
    }
    return out;
}

// Expected order is z descending, then y ascending, then x descending: layer 7 leads, and within
// layer 5 at y 2, x 3 comes before x 1. Five inserts also exceed the 2 passed at creation, so the
// set has to grow.
TEST(PointSetTest, BackToFrontOrderAndReplaceOnEqual) {
    PointSet* set = PointSetCreate(2, 3);
    ASSERT_NE(set, nullptr);
    for (const CellPoint& p : std::vector<CellPoint>{{0, 0, 5}, {0, 0, 7}, {1, 2, 5}, {3, 2, 5}, {0, -1, 5}}) {
        EXPECT_EQ(set->InsertPoint(p), 1);
    }
    EXPECT_EQ(Points(*set), (std::vector<CellPoint>{{0, 0, 7}, {0, -1, 5}, {0, 0, 5}, {3, 2, 5}, {1, 2, 5}}));
    // An equal point still returns 1 but replaces the stored one, so count stays at 5.
    EXPECT_EQ(set->InsertPoint({0, 0, 5}), 1);
    EXPECT_EQ(set->count, 5);
    EXPECT_TRUE(set->Contains({3, 2, 5}));
    EXPECT_FALSE(set->Contains({3, 2, 4}));
    EXPECT_EQ(set->Remove({3, 2, 5}), 1);
    // Removing an absent point returns 0 and leaves count alone, so two calls lower it only from 5
    // to 4.
    EXPECT_EQ(set->Remove({3, 2, 5}), 0);
    EXPECT_EQ(set->count, 4);
    PointSetDestroy(set);
    // Destroy also clears the caller's pointer.
    EXPECT_EQ(set, nullptr);
}

TEST(PointSetTest, TwoPointsIterateDeeperFirst) {
    PointSet* set = PointSetCreate(4, 4);
    set->InsertPoint({0, 0, 5});
    set->InsertPoint({0, 0, 7});
    set->InsertPoint({0, 0, 5});
    EXPECT_EQ(Points(*set), (std::vector<CellPoint>{{0, 0, 7}, {0, 0, 5}}));
    PointSetDestroy(set);
}

// The 256 bytes hold a 4-byte header and up to 42 points of 6 bytes; larger sets need a bigger
// buffer. The result is cut to the bytes actually written.
std::vector<std::uint8_t> Written(const PointSet* set) {
    std::vector<std::uint8_t> buffer(256);
    ByteStream s;
    ByteStreamOpenMemory(s, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    // EXPECT rather than ASSERT, because fatal assertions need a function returning void.
    EXPECT_EQ(PointSetWrite(set, s, 11), 1);
    buffer.resize(s.position);
    return buffer;
}

PointSet* ReadBack(std::vector<std::uint8_t> bytes, bool swap = false, bool* failed = nullptr) {
    ByteStream s;
    ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    s.swap = swap ? 1 : 0;
    PointSet* set = PointSetRead(s, 11);
    if (failed != nullptr) {
        *failed = ByteStreamFailed(s);
    }
    return set;
}

TEST(PointSetTest, StreamRoundTripInBothByteOrders) {
    PointSet* set = PointSetCreate(3, 7);
    set->InsertPoint({1, -2, 3});
    set->InsertPoint({-300, 4, 3});
    // Layout is count, growth, then x, y, z per point, all 16-bit with the low byte first: -2 is
    // 0xFFFE, stored as FE FF.
    const auto bytes = Written(set);
    // y ascending within the layer: (1, -2) before (-300, 4).
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{2, 0, 7, 0, 1, 0, 0xFE, 0xFF, 3, 0, 0xD4, 0xFE, 4, 0, 3, 0}));
    PointSet* back = ReadBack(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Points(*back), Points(*set));
    EXPECT_EQ(back->growth, 7);
    // Capacity comes from the two points read, not from the 3 given to the original, while growth
    // is carried in the stream.
    EXPECT_EQ(back->capacity, 2);

    // Every field is two bytes wide, so exchanging each byte pair yields the opposite byte order.
    std::vector<std::uint8_t> swapped = bytes;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    PointSet* big = ReadBack(swapped, true);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(Points(*big), Points(*set));
    PointSetDestroy(set);
    PointSetDestroy(back);
    PointSetDestroy(big);
}

TEST(PointSetTest, MissingEmptyAndDamagedSetsReadAsNone) {
    EXPECT_EQ(Written(nullptr), (std::vector<std::uint8_t>{0xFF, 0xFF}));
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool failed;
        std::uint32_t left; // bytes the read consumed
    };
    // With 0x7FFF points promised and none stored, the position stays at 4, just past the header.
    // A lone byte cannot fill the count, yet it is consumed.
    const Case cases[] = {
        {{0xFF, 0xFF, 9, 9}, false, 2},            // missing: the count alone
        {{0, 0, 4, 0, 9, 9}, false, 4},            // count 0 with its growth
        {{0xFE, 0xFF, 9, 9}, false, 2},            // negative
        {{3, 0, 4, 0, 1, 0, 2, 0, 3, 0}, true, 4}, // three points promised, one stored
        {{0xFF, 0x7F, 4, 0}, true, 4},
        {{1}, true, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> bytes = c.bytes;
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        EXPECT_EQ(PointSetRead(s, 11), nullptr);
        EXPECT_EQ(ByteStreamFailed(s), c.failed);
        EXPECT_EQ(s.position, c.left);
    }
}

TEST(PointSetTest, CloneCopiesPointsAndGrowth) {
    EXPECT_EQ(PointSetClone(nullptr), nullptr);
    PointSet* empty = PointSetCreate(4, 2);
    // Cloning an empty set gives null, just as reading a count of 0 does.
    EXPECT_EQ(PointSetClone(empty), nullptr);
    empty->InsertPoint({5, 5, 5});
    empty->InsertPoint({5, 6, 5});
    PointSet* copy = PointSetClone(empty);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Points(*copy), Points(*empty));
    EXPECT_EQ(copy->growth, 2);
    EXPECT_EQ(copy->capacity, 2);
    // Compares addresses: the copy must own separate storage, as both sets are destroyed below.
    EXPECT_NE(copy->At(0), empty->At(0));
    PointSetDestroy(copy);
    PointSetDestroy(empty);
}

TEST(CellPointStream, SixBytesSwappedWhenTheStreamIs) {
    std::vector<std::uint8_t> buffer(6);
    ByteStream s;
    ByteStreamOpenMemory(s, buffer.data(), 6);
    EXPECT_EQ(CellPointWrite({0x0102, -1, 7}, s, 11), 1);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{2, 1, 0xFF, 0xFF, 7, 0}));
    ByteStreamOpenMemory(s, buffer.data(), 6);
    CellPoint p;
    EXPECT_EQ(CellPointRead(p, s, 11), 1);
    EXPECT_EQ(p, (CellPoint{0x0102, -1, 7}));
    ByteStreamOpenMemory(s, buffer.data(), 6);
    s.swap = 1;
    // Swapping turns 0x0102 into 0x0201 and 7 into 0x0700, while -1 is FF FF either way.
    EXPECT_EQ(CellPointRead(p, s, 11), 1);
    EXPECT_EQ(p, (CellPoint{0x0201, -1, 0x0700}));
    // Four bytes cover x and y but not z, so the read must report 0.
    ByteStreamOpenMemory(s, buffer.data(), 4);
    EXPECT_EQ(CellPointRead(p, s, 11), 0);
}

} // namespace
