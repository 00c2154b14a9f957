/*
 * Checks the loading of 'Sdt' tables: a fixture sequence is written to bytes in either order,
 * opened as a resource, loaded by id and read back through the accessors. Damaged copies of the
 * same bytes must be refused. InMemory then tells whether the resource itself went away with the
 * last release or the failed load.
 */
#include "game/world/anim_sequence.h"

#include <gtest/gtest.h>

#include "game/world/tests/world_resources.h"
#include "tools/fixtures/anim_tables.h"

namespace {

using fixtures::MakeResource;
using fixtures::SdtSequence;

// The three lists have different lengths (2, 1 and 3), so a count read from the wrong place shows
// up, and most values have unequal bytes, so a missed swap does too.
SdtSequence Rich() {
    SdtSequence s;
    s.startEvents = {{9, 0x11223344}, {2, 0x0A0B0C0D}};
    s.endEvents = {{7, 0x80000001}};
    s.keyframes = {{1, 0, 0x01020304, {0, 0}}, {2, 5, 0x1FFFFFF, {16, 0xDEADBEEF}}, {3, 0xFFFE, 0, {10, 3}}};
    return s;
}

class AnimSequenceTest : public WorldResourceTest {};

TEST_F(AnimSequenceTest, OneKeyframeWithoutEventsLoads) {
    SdtSequence s;
    s.keyframes = {{7, 12, 0x1FFFFFF, {}}};
    OpenResources({MakeResource("Sdt", 300, fixtures::WriteSdt(s))});
    AnimSequence* seq = LoadAnimSequence(300);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->keyframeCount, 1);
    EXPECT_EQ(seq->startCount, 0);
    EXPECT_EQ(seq->endCount, 0);
    // An empty list is a null pointer, not a pointer to where its events would have been.
    EXPECT_EQ(seq->startEvents, nullptr);
    EXPECT_EQ(seq->resourceId, 300);
    EXPECT_EQ(AnimKeyframeLabel(seq, 0), 7);
    EXPECT_EQ(AnimFirstKeyframeTime(seq), 12);
    EXPECT_EQ(AnimLastKeyframeTime(seq), 12);
    // Index 1 is one past the only keyframe and -1 lies before it; both answer 0 instead of
    // reading outside the table.
    EXPECT_EQ(AnimKeyframeTime(seq, 1), 0) << "outside the table";
    EXPECT_EQ(AnimKeyframeLabel(seq, -1), 0);
    // Takes the pointer by reference: it drops the resource and also clears the caller's variable.
    ReleaseAnimSequence(seq);
    EXPECT_EQ(seq, nullptr);
    EXPECT_FALSE(InMemory("Sdt", 300));
}

TEST_F(AnimSequenceTest, BigEndianSwapsEveryFieldLikeLittleEndian) {
    OpenResources({MakeResource("Sdt", 1, fixtures::WriteSdt(Rich(), false)),
                   MakeResource("Sdt", 2, fixtures::WriteSdt(Rich(), true))});
    // Both ids hold the same sequence in opposite byte orders, so one set of expectations serves
    // for both.
    for (std::uint32_t id : {1u, 2u}) {
        SCOPED_TRACE(id);
        AnimSequence* seq = LoadAnimSequence(id);
        ASSERT_NE(seq, nullptr);
        ASSERT_EQ(seq->startCount, 2);
        ASSERT_EQ(seq->endCount, 1);
        ASSERT_EQ(seq->keyframeCount, 3);
        EXPECT_EQ(seq->startEvents[0].kind, 9);
        EXPECT_EQ(seq->startEvents[0].argument, 0x11223344u);
        EXPECT_EQ(seq->startEvents[1].argument, 0x0A0B0C0Du);
        EXPECT_EQ(seq->endEvents[0].kind, 7);
        EXPECT_EQ(seq->endEvents[0].argument, 0x80000001u);
        EXPECT_EQ(AnimKeyframeActions(seq, 0), 0x01020304u);
        EXPECT_EQ(AnimKeyframeLabel(seq, 1), 2);
        EXPECT_EQ(AnimKeyframeEventKind(seq, 1), 16);
        EXPECT_EQ(AnimKeyframeEventArgument(seq, 1), 0xDEADBEEFu);
        EXPECT_EQ(AnimLastKeyframeTime(seq), 0xFFFE);
        EXPECT_EQ(FileTagType(seq->tag), kTagKindAnimSequence);
        ReleaseAnimSequence(seq);
    }
}

TEST_F(AnimSequenceTest, CountsPastTheDataAreRefusedInEitherOrder) {
    struct Case {
        const char* what;
        bool big;
        std::size_t countOffset; // which count to raise
    };
    const Case cases[] = {
        {"keyframes, own order", false, 4},  {"start events, own order", false, 6}, {"end events, own order", false, 8},
        {"keyframes, other order", true, 4}, {"end events, other order", true, 8},
    };
    std::vector<fixtures::PackedResource> list;
    std::uint16_t id = 10;
    for (const Case& c : cases) {
        auto bytes = fixtures::WriteSdt(Rich(), c.big);
        // Raises a 16-bit count by exactly one through its low byte, which comes second in
        // big-endian data: for the big-endian end events that is byte 8 + 1, turning 1 into 2.
        bytes[c.countOffset + (c.big ? 1 : 0)] += 1;
        list.push_back(MakeResource("Sdt", id++, bytes));
    }
    auto cut = fixtures::WriteSdt(Rich());
    // The counts stay true here, but the last keyframe is one byte short.
    cut.resize(cut.size() - 1);
    list.push_back(MakeResource("Sdt", id++, cut));
    list.push_back(MakeResource("Sdt", id++, {0x01, 0x01, 0x7E, 0xD4}));
    OpenResources(list);
    // Five raised counts, the cut table and the four-byte one take ids 10 to 16.
    for (std::uint16_t i = 10; i < id; ++i) {
        EXPECT_EQ(LoadAnimSequence(i), nullptr) << i;
        EXPECT_FALSE(InMemory("Sdt", i)) << i;
    }
    EXPECT_EQ(LoadAnimSequence(0), nullptr);
    EXPECT_EQ(LoadAnimSequence(999), nullptr);
    EXPECT_EQ(LoadAnimSequence(0x10000 + 10), nullptr) << "ids are 16-bit";
}

TEST_F(AnimSequenceTest, TwoHoldersShareTheResourceUntilBothRelease) {
    // Stored in the other order on purpose: a second conversion of the shared bytes would make
    // 0xDEADBEEF read as 0xEFBEADDE.
    OpenResources({MakeResource("Sdt", 5, fixtures::WriteSdt(Rich(), true))});
    AnimSequence* a = LoadAnimSequence(5);
    AnimSequence* b = LoadAnimSequence(5);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b) << "each holder parses its own copy";
    ReleaseAnimSequence(a);
    EXPECT_TRUE(InMemory("Sdt", 5));
    EXPECT_EQ(AnimKeyframeEventArgument(b, 1), 0xDEADBEEFu) << "converted once, not swapped back";
    ReleaseAnimSequence(b);
    EXPECT_FALSE(InMemory("Sdt", 5));
}

} // namespace
