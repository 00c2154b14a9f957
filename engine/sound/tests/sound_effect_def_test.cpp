/*
 * Checks how sound effect definition records are validated, converted between byte orders and read
 * back. Records are built in memory, packed into a resource file and loaded through
 * GetSoundEffectDef, so the accessors work on a handle; the envelope tests skip the file and hand
 * raw bytes to EnvelopeAtRecord. The tests that load run in both byte orders, and each pass closes
 * its file before the next packs a resource under the same id. Damaged records are made from
 * copies of a good one.
 */
#include "engine/sound/sound_effect_def.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/tests/sound_resources.h"
#include "tools/fixtures/sound_writer.h"

namespace {

using fixtures::SidSpec;

// The multi-byte values change when their bytes are reversed, so a field left unswapped shows up:
// 0x12345678 would come back as 0x78563412. Priority and pan are negative, which also checks that
// the sign survives loading. An envelope point is a target volume, a target pan and the time taken
// to reach them.
SidSpec FullSpec() {
    SidSpec s;
    s.sampleId = 0x12345678;
    s.flags = kSidStreamed | kSidLooping | kSidEnvelopeRepeats;
    s.priority = -300;
    s.channelMask = 0x00F0;
    s.rateFactor = 0x18000;
    s.volume = 700;
    s.pan = -200;
    s.word24 = 0xBEEF;
    s.envelope = {{1024, 100, 1000}, {0, -512, 250}};
    s.name = "door creak";
    s.params = {3, 12, 0x8000, 7};
    return s;
}

class SoundEffectDefTest : public SoundResourceTest {};

TEST_F(SoundEffectDefTest, DefinitionsReadTheSameInEitherByteOrder) {
    for (bool otherOrder : {false, true}) {
        SCOPED_TRACE(otherOrder);
        ASSERT_NE(Pack(otherOrder ? "B.KVX" : "L.KVX",
                       {fixtures::MakeResource("SID", 7, fixtures::BuildSid(FullSpec(), otherOrder))}),
                  0u);
        MemHandle def = GetSoundEffectDef(7);
        ASSERT_NE(def, 0u);
        EXPECT_EQ(GetSidSampleId(def), 0x12345678u);
        EXPECT_EQ(GetSidFlags(def), kSidStreamed | kSidLooping | kSidEnvelopeRepeats);
        EXPECT_EQ(GetSidPriority(def), -300);
        EXPECT_EQ(GetSidChannelMask(def), 0x00F0u);
        EXPECT_EQ(GetSidRateFactor(def), 0x18000u);
        EXPECT_EQ(GetSidVolume(def), 700);
        EXPECT_EQ(GetSidPan(def), -200);
        EXPECT_TRUE(SidHasEnvelope(def));
        std::array<char, 32> name{};
        GetSidName(def, name);
        EXPECT_STREQ(name.data(), "door creak");
        // Five bytes hold four characters and the NUL, so a long name is cut to fit and still
        // terminated.
        std::array<char, 5> shortName{};
        GetSidName(def, shortName);
        EXPECT_STREQ(shortName.data(), "door");
        ASSERT_EQ(GetSidParamCount(def), 4);
        EXPECT_EQ(GetSidParam(def, kSidParamVolumeFactor), 0x8000u);
        EXPECT_EQ(GetSidParam(def, kSidParamPanRadius), 7u);
        // The record has four parameters, so 4 is the first index past the end. Reads on either
        // side of the range answer 0.
        EXPECT_EQ(GetSidParam(def, 4), 0u);
        EXPECT_EQ(GetSidParam(def, -1), 0u);
        // At 500 of the first point's 1000, the volume is halfway from the definition's own 700 to
        // 1024: 700 + 162 = 862.
        EXPECT_EQ(EnvelopeAt(def, 500).volume, 700 + (1024 - 700) / 2);
        // 1125 lies 125 into the second point's 250, so the pan is halfway from 100 to -512: 100 -
        // 306 = -206.
        EXPECT_EQ(GetSidEnvelopePan(def, 1125), 100 + (-512 - 100) / 2);
        // Answers 1 when the value was stored and 0 when the index is out of range.
        EXPECT_EQ(SetSidParam(def, 1, 99), 1);
        EXPECT_EQ(GetSidParam(def, 1), 99u);
        EXPECT_EQ(SetSidParam(def, 4, 99), 0);
        ReleaseSoundEffectDef(&def);
        EXPECT_EQ(def, 0u);
        CloseResourceFileRef(ResourceChainTop());
    }
}

TEST_F(SoundEffectDefTest, VersionZeroHasNoParametersAndNoNameIsEmpty) {
    SidSpec s;
    s.version = 0;
    s.sampleId = 5;
    for (bool otherOrder : {false, true}) {
        ASSERT_NE(Pack("V0.KVX", {fixtures::MakeResource("SID", 1, fixtures::BuildSid(s, otherOrder))}), 0u);
        MemHandle def = GetSoundEffectDef(1);
        ASSERT_NE(def, 0u);
        EXPECT_EQ(GetSidSampleId(def), 5u);
        EXPECT_EQ(GetSidParamCount(def), 0);
        EXPECT_EQ(GetSidParam(def, 0), 0u);
        EXPECT_FALSE(SidHasEnvelope(def));
        // The buffer starts out holding an x, so the check passes only if GetSidName writes the
        // terminator even when there is no name.
        std::array<char, 8> name = {'x'};
        GetSidName(def, name);
        EXPECT_STREQ(name.data(), "");
        ReleaseSoundEffectDef(&def);
        CloseResourceFileRef(ResourceChainTop());
    }
}

// Sets a u32 field of a record in the writer's order.
std::vector<std::uint8_t> Patch32(std::vector<std::uint8_t> r, std::size_t at, std::uint32_t v, bool big) {
    for (int i = 0; i < 4; ++i) {
        // 0x01020304 is stored as 01 02 03 04 when big and as 04 03 02 01 otherwise. The record
        // came in by value, so the caller's good copy stays intact for the next case.
        r[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (big ? 24 - 8 * i : 8 * i));
    }
    return r;
}
// The same for a u16; the casts keep the low byte, so 200 becomes 00 C8 when big and C8 00
// otherwise.
std::vector<std::uint8_t> Patch16(std::vector<std::uint8_t> r, std::size_t at, std::uint16_t v, bool big) {
    r[at] = static_cast<std::uint8_t>(big ? v >> 8 : v);
    r[at + 1] = static_cast<std::uint8_t>(big ? v : v >> 8);
    return r;
}

TEST_F(SoundEffectDefTest, BadCountsAndOffsetsAreRefusedBeforeAnySwap) {
    for (bool big : {false, true}) {
        const auto good = fixtures::BuildSid(FullSpec(), big);
        const std::uint32_t size = static_cast<std::uint32_t>(good.size());
        // Each case breaks one thing. The patches hit the point count at 26, the envelope offset
        // at 28, the name offset at 32 and the parameter count at 38.
        const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
            {"point count past the end", Patch16(good, 26, 200, big)},
            {"envelope offset past the end", Patch32(good, 28, size - 4, big)},
            {"envelope inside the header", Patch32(good, 28, 12, big)},
            {"name offset past the end", Patch32(good, 32, size, big)},
            {"name inside the header", Patch32(good, 32, 20, big)},
            {"name inside the envelope", Patch32(good, 32, 60, big)},
            {"name without its NUL",
             [&] {
                 // The name's NUL is the record's last byte, so replacing it leaves the name
                 // without an end inside the data.
                 auto r = good;
                 if (!r.empty()) {
                     r.back() = 'x';
                 }
                 return r;
             }()},
            {"parameter count past the end", Patch16(good, 38, 2000, big)},
            {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 30)},
            {"bad tag", Patch32(good, 0, 0x01020304, big)},
        };
        for (const auto& [what, record] : cases) {
            SCOPED_TRACE(std::string(what) + (big ? " big" : " little"));
            if (big) {
                // The conversion works in place, so it gets a copy to compare with the untouched
                // record.
                auto copy = record;
                EXPECT_EQ(SidConvertByteOrder(copy.data(), static_cast<std::uint32_t>(copy.size())), 0);
                EXPECT_EQ(copy, record); // nothing swapped
            }
            ASSERT_NE(Pack("Bad.KVX", {fixtures::MakeResource("SID", 2, record)}), 0u);
            // A refused load must leave as many handles as it found, or each bad record would use
            // one up.
            const std::uint32_t before = HandleCount();
            EXPECT_EQ(GetSoundEffectDef(2), 0u);
            EXPECT_EQ(HandleCount(), before);
            CloseResourceFileRef(ResourceChainTop());
        }
    }
}

// The volume given here is the level from which the first point starts to move.
std::vector<std::uint8_t> EnvelopeRecord(std::uint16_t flags, std::uint16_t volume,
                                         std::vector<fixtures::SidEnvelopePoint> points) {
    SidSpec s;
    s.flags = flags;
    s.volume = volume;
    s.envelope = std::move(points);
    return fixtures::BuildSid(s);
}

TEST(EnvelopeTest, LevelsOverTime) {
    // Up to 1024 and back to 0, 2000 in total. Repeating wraps the time by that total, so 2500
    // becomes 500 and gives 512.
    const std::vector<fixtures::SidEnvelopePoint> upDown = {{1024, 0, 1000}, {0, 0, 1000}};
    struct Case {
        const char* what;
        std::uint16_t flags;
        std::vector<fixtures::SidEnvelopePoint> points;
        // Unsigned, since the far case is beyond the signed 32-bit range: 4000000500 leaves 500
        // after whole cycles of 2000.
        std::uint32_t t;
        std::int32_t volume;
    } const cases[] = {
        {"start", 0, upDown, 0, 0},
        {"half way up", 0, upDown, 500, 512},
        {"top", 0, upDown, 1000, 1024},
        {"half way down", 0, upDown, 1500, 512},
        {"after the end holds the last point", 0, upDown, 2500, 0},
        {"repeating: second cycle", kSidEnvelopeRepeats, upDown, 2500, 512},
        {"repeating: end of a cycle is its last point", kSidEnvelopeRepeats, upDown, 4000, 0},
        {"repeating: far on", kSidEnvelopeRepeats, upDown, 4000000500u, 512},
        {"zero duration taken at once", 0, {{800, 0, 0}, {0, 0, 100}}, 50, 400},
        {"repeating of total 0 holds its last point", kSidEnvelopeRepeats, {{300, 0, 0}, {600, 0, 0}}, 99999, 600},
        {"no points", 0, {}, 10, 0},
    };
    for (const Case& c : cases) {
        const auto r = EnvelopeRecord(c.flags, 0, c.points);
        EXPECT_EQ(EnvelopeAtRecord(r.data(), static_cast<std::uint32_t>(r.size()), c.t).volume, c.volume) << c.what;
    }
}

TEST(EnvelopeTest, PanMovesWithSignedSteps) {
    SidSpec s;
    s.pan = 100;
    s.envelope = {{1024, -500, 1000}};
    const auto r = fixtures::BuildSid(s);
    // A quarter of the way from 100 to -500 is a step of -150, giving -50. The difference has to
    // be taken as signed.
    EXPECT_EQ(EnvelopeAtRecord(r.data(), static_cast<std::uint32_t>(r.size()), 250).pan, 100 - 600 / 4);
    // Without points the definition's own volume and pan hold at any time; 1024 is the volume the
    // spec has by default.
    s.envelope.clear();
    const auto flat = fixtures::BuildSid(s);
    const EnvelopeLevel level = EnvelopeAtRecord(flat.data(), static_cast<std::uint32_t>(flat.size()), 250);
    EXPECT_EQ(level.volume, 1024);
    EXPECT_EQ(level.pan, 100);
}

} // namespace
