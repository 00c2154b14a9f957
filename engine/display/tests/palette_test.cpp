/*
 * Tests palettes, colour tables, the colours taken from DIBs, and palette fades. Palettes are
 * built from a small function per component and read back through the platform, so the checks see
 * the entries that the module really produced. Static colours can be switched on for a test,
 * because they occupy both ends of the palette and limit which entries may be used or faded. Timed
 * fades run on a clock that the tests move themselves, which makes step counts and durations
 * repeatable.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "engine/display/palette.h"
#include "engine/display/tests/display_fixture.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "tools/fixtures/dib_writer.h"

namespace {

using Entries = std::array<platform::PALETTEENTRY, 256>;

// The function is asked for components 0, 1 and 2, which are red, green and blue, for each index.
// PC_RESERVED marks the entries as open to animation, which a fade needs. The caller owns the
// palette and has to delete it, or the fixture reports a leaked GDI object.
Palette MakePalette(std::uint8_t (*colour)(int index, int component)) {
    Entries e;
    for (int i = 0; i < 256; ++i) {
        e[std::size_t(i)] = {colour(i, 0), colour(i, 1), colour(i, 2), platform::PC_RESERVED};
    }
    return platform::CreatePalette(0x300, 256, e.data());
}

platform::PALETTEENTRY EntryOf(Palette p, int i) {
    platform::PALETTEENTRY e;
    platform::GetPaletteEntries(p, std::uint32_t(i), 1, &e);
    return e;
}

// Leaves the flags out, so two entries with the same colour but different flags compare equal.
std::uint32_t Rgb(const platform::PALETTEENTRY& e) {
    return platform::RGB(e.peRed, e.peGreen, e.peBlue);
}

class PaletteTest : public DisplayFixture {
protected:
    void TearDown() override {
        // Ends a fade that a failed assertion may have left running, before the canvases and
        // palettes it works on are reset.
        PaletteFadeEnd();
        platform::GdiTestSetStaticColours(false);
        platform::testing::UseRealClock();
        PaletteReset();
        DisplayFixture::TearDown();
    }
};

TEST_F(PaletteTest, ColourToIndex) {
    // A high byte of 1 marks the value as an index and not a colour, so the low part comes back
    // even without a palette.
    EXPECT_EQ(PaletteColourToIndex(0, 0x01000005, 0), 5u);
    EXPECT_EQ(PaletteColourToIndex(0, 0x00123456, 0), 0x00123456u); // no palette at all
    Palette p = MakePalette([](int i, int c) { return std::uint8_t(c == 0 ? i : 0); });
    PaletteSetCurrent(p);
    struct Case {
        std::uint32_t colour;
        std::uint16_t exact;
        std::uint32_t index;
    };
    // Entry i of this palette is pure red of strength i, and red is the low byte of a colour, so
    // 0xC8 sits at index 200. 0x000100C8 has a trace of green and matches no entry: the nearest
    // search still gives 200, while the exact search gives 0.
    const Case cases[] = {
        {0x01000005, 0, 5}, {0x000000C8, 0, 200}, {0x000000C8, 1, 200}, {0x000100C8, 0, 200}, {0x000100C8, 1, 0}};
    for (const Case& c : cases) {
        // A palette of 0 stands for the current one, so both calls have to agree.
        EXPECT_EQ(PaletteColourToIndex(0, c.colour, c.exact), c.index) << std::hex << c.colour;
        EXPECT_EQ(PaletteColourToIndex(p, c.colour, c.exact), c.index) << std::hex << c.colour;
    }
    EXPECT_EQ(PaletteEntryColour(0, 77), 77u);
    EXPECT_EQ(PaletteDelete(&p), 1);
    EXPECT_EQ(p, 0u);
    // Deleting the current palette also clears the current handle, so later lookups do not use a
    // dead palette.
    EXPECT_EQ(PaletteGetCurrent(), 0u);
}

TEST_F(PaletteTest, ClutKeepsEightBitComponentsDoubled) {
    Palette p = MakePalette([](int, int c) { return std::uint8_t(c == 0 ? 0xAB : c == 1 ? 0x01 : 0xFF); });
    ClutHandle clut = 0;
    ASSERT_EQ(ClutCreate(&clut, 300), 1);
    EXPECT_EQ(ClutCount(clut), 300);
    ASSERT_EQ(ClutFromPalette(clut, p), 1);
    // The table was made with 300 entries, and filling it from a palette brings the count down to
    // the palette's 256.
    EXPECT_EQ(ClutCount(clut), 256);
    ClutEntry e;
    ASSERT_TRUE(ClutGetEntry(clut, 40, e));
    EXPECT_EQ(e.value, 40);
    // Each 8-bit component is repeated in both bytes, so 0xAB becomes 0xABAB and 0xFF reaches the
    // full 0xFFFF. Either byte gives the original back, which is why the way back to a palette
    // loses nothing.
    EXPECT_EQ(e.red, 0xABAB);
    EXPECT_EQ(e.green, 0x0101);
    EXPECT_EQ(e.blue, 0xFFFF);
    Palette back = 0;
    ASSERT_EQ(PaletteFromClut(&back, clut), 1);
    EXPECT_EQ(Rgb(EntryOf(back, 40)), Rgb(EntryOf(p, 40)));
    EXPECT_EQ(EntryOf(back, 40).peFlags, platform::PC_RESERVED);
    ClutDestroy(&clut);
    EXPECT_EQ(clut, 0u);
    PaletteDelete(&back);
    PaletteDelete(&p);
}

TEST_F(PaletteTest, DibColoursAvoidPureBlackAndWhite) {
    const auto dib = fixtures::WriteDib(fixtures::DibWithColours({{1, 2, 3}, {0, 0, 0}, {255, 255, 255}, {9, 8, 7}}));
    MemHandle colours = DibColourTableFromBytes(dib.data(), std::uint32_t(dib.size()));
    ASSERT_NE(colours, 0u);
    Palette p = 0;
    ASSERT_EQ(PaletteFromDibColours(colours, &p, nullptr), 1u);
    // Pure black is raised to 8 and pure white lowered to 247. The last colour keeps its blue of
    // 7, so the change applies to those two whole colours and not to each component below 8.
    EXPECT_EQ(Rgb(EntryOf(p, 1)), platform::RGB(8, 8, 8));
    EXPECT_EQ(Rgb(EntryOf(p, 2)), platform::RGB(247, 247, 247));
    EXPECT_EQ(Rgb(EntryOf(p, 3)), platform::RGB(9, 8, 7));
    // Without statics the identity palette keeps black at 0 and white at 255.
    EXPECT_EQ(Rgb(EntryOf(p, 0)), platform::RGB(0, 0, 0));
    EXPECT_EQ(Rgb(EntryOf(p, 255)), platform::RGB(255, 255, 255));
    PaletteDelete(&p);

    // With a remap table the colours move up past the ten statics of the first end.
    platform::GdiTestSetStaticColours(true);
    // One place for each of the 236 entries between the ten statics at either end. Place i maps to
    // i + 10, so 0 gives 10, 235 gives 245, and the DIB's colour 1 is found at entry 11.
    std::array<std::uint8_t, 236> remap{};
    ASSERT_EQ(PaletteFromDibColours(colours, &p, remap.data()), 1u);
    EXPECT_EQ(Rgb(EntryOf(p, 11)), platform::RGB(8, 8, 8));
    EXPECT_EQ(Rgb(EntryOf(p, 13)), platform::RGB(9, 8, 7));
    EXPECT_EQ(Rgb(EntryOf(p, 9)), platform::RGB(166, 202, 240)); // a static in place
    EXPECT_EQ(EntryOf(p, 9).peFlags, 0);
    EXPECT_EQ(remap[0], 10);
    EXPECT_EQ(remap[235], 245);
    PaletteDelete(&p);
    MemHandleFree(&colours);
}

TEST_F(PaletteTest, UnreadableDibColourTablesAreRefused) {
    auto image = fixtures::DibWithColours({{1, 2, 3}});
    struct Case {
        const char* what;
        std::uint32_t headerSize;
        std::uint16_t bitCount;
        std::uint32_t colourCount;
        std::size_t cut; // bytes dropped from the end
        bool readable;
    };
    // A colour count of 0 stands for the full table of the bit depth: at 8 bits that is 256
    // entries of 4 bytes, or 1024 bytes. The last row cuts off the 8 pixel bytes and 24 bytes of
    // the table, which leaves 1000, so the table is refused as incomplete.
    const Case cases[] = {
        {"whole", 40, 8, 0, 0, true},
        {"four bits", 40, 4, 0, 0, true},
        {"used count", 40, 8, 20, 0, true},
        {"header too small", 12, 8, 0, 0, false},
        {"header too big", 5000, 8, 0, 0, false},
        {"more than 256", 40, 8, 300, 0, false},
        {"16 bits, no table", 40, 16, 0, 0, false},
        {"table cut", 40, 8, 0, 8 + 1024 - 1000, false},
    };
    for (const Case& c : cases) {
        image.headerSize = c.headerSize;
        image.bitCount = c.bitCount;
        image.colourCount = c.colourCount;
        // Fixed at 8 bytes because the cut in the last row is worked out from that size.
        image.pixels.assign(8, 0);
        auto bytes = fixtures::WriteDib(image);
        bytes.resize(bytes.size() - c.cut);
        MemHandle colours = DibColourTableFromBytes(bytes.data(), std::uint32_t(bytes.size()));
        EXPECT_EQ(colours != 0, c.readable) << c.what;
        // Also runs for the refused rows, where the handle is 0.
        MemHandleFree(&colours);
    }
    EXPECT_EQ(DibColourTableFromBytes(nullptr, 0), 0u);
}

TEST_F(PaletteTest, FadeRangeKeepsClearOfTheStatics) {
    Canvas window = WindowCanvas();
    Palette a = MakePalette([](int i, int) { return std::uint8_t(i); });
    Palette b = MakePalette([](int, int) { return std::uint8_t(0); });
    struct Case {
        bool statics;
        std::uint16_t first;
        std::uint16_t count;
        std::uint16_t firstAnimated;
        std::uint16_t animated;
    };
    // With statics only entries 10 to 245 may change, without them 1 to 254. The requested range
    // is cut to that: 16 entries from 240 leave 240 to 245, which is six. A start past the end
    // keeps its number but gets a count of 0.
    const Case cases[] = {{true, 0, 256, 10, 236}, {true, 12, 10, 12, 10},  {true, 240, 16, 240, 6},
                          {true, 300, 5, 300, 0},  {false, 0, 256, 1, 254}, {false, 256, 1, 256, 0}};
    for (const Case& c : cases) {
        platform::GdiTestSetStaticColours(c.statics);
        PaletteFadeBegin(window, a, b, c.first, c.count);
        // The fade counts as active even when no entry is left to animate, so stepping and ending
        // have to cope with an empty range.
        EXPECT_TRUE(PaletteFadeActive());
        EXPECT_EQ(PaletteFadeFirst(), c.firstAnimated) << c.first;
        EXPECT_EQ(PaletteFadeCount(), c.animated) << c.first;
        PaletteFadeStep(128);
        PaletteFadeEnd();
    }
    // Only a window canvas fades.
    Canvas offscreen = Offscreen(8, 8);
    PaletteFadeBegin(offscreen, a, b, 0, 256);
    EXPECT_FALSE(PaletteFadeActive());
    CanvasDestroy(&offscreen);
    CanvasDestroy(&window);
    PaletteDelete(&a);
    PaletteDelete(&b);
}

TEST_F(PaletteTest, FadeToAndFromBlackOnTheWindowCanvas) {
    // Entry i is (100, i, 100), which makes entry 100 an even grey that is easy to follow through
    // the fade.
    Palette own = MakePalette([](int i, int c) { return std::uint8_t(c == 1 ? i : 100); });
    PaletteSetCurrent(own);
    Canvas window = WindowCanvas();
    // Counted after the palette and the canvas exist, so the comparison at the end covers only
    // what the fades made.
    const std::uint32_t gdi = platform::GdiTestLiveObjects();
    ASSERT_EQ(CanvasGetPalette(window), own);

    FadeToBlackBegin(window);
    ASSERT_TRUE(PaletteFadeActive());
    const Palette working = CanvasGetPalette(window);
    // While a fade is active the canvas holds a separate working palette, and the end of the fade
    // puts the canvas's own one back.
    EXPECT_NE(working, own);
    PaletteFadeStep(128);
    // Levels run up to 256, so 128 is half way: 100 * 128 / 256 = 50.
    EXPECT_EQ(Rgb(EntryOf(working, 100)), platform::RGB(50, 50, 50));
    PaletteFadeStep(256);
    EXPECT_EQ(Rgb(EntryOf(working, 100)), 0u);
    FadeToBlackEnd();
    EXPECT_FALSE(PaletteFadeActive());
    EXPECT_EQ(CanvasGetPalette(window), own);
    EXPECT_EQ(Rgb(EntryOf(own, 100)), 0u); // the display stays black after a fade out

    FadeFromBlackBegin(window);
    ASSERT_TRUE(PaletteFadeActive());
    PaletteFadeStep(256);
    FadeFromBlackEnd();
    EXPECT_EQ(CanvasGetPalette(window), own);
    EXPECT_EQ(platform::GdiTestLiveObjects(), gdi) << "fade palettes leaked";
    CanvasDestroy(&window);
    PaletteSetCurrent(0);
    PaletteDelete(&own);
}

std::vector<std::uint16_t> gSteps;
std::uint32_t gSeen = 0;
std::uint32_t gClockStep = 7;
// Runs as the callback of a fade and notes the level whenever the step count has changed since the
// last call. It also moves the clock, so gClockStep decides how coarsely the run sees time pass.
// The answer 1 lets the run go on.
int RecordAndTick() {
    if (PaletteFadeStepCount() != gSeen) {
        gSeen = PaletteFadeStepCount();
        gSteps.push_back(PaletteFadeLastStep());
    }
    platform::testing::StepClock(gClockStep);
    return 1;
}

TEST_F(PaletteTest, FadeRunStepsByElapsedTimeAndEndsAt256) {
    struct Case {
        std::uint32_t start;
        std::uint16_t steps;
        std::uint16_t duration;
        std::uint32_t tick;
        // Upper limit for the steps made, counting the final one: 120 steps allow 121, and a step
        // count of 0 allows 257, one for each level from 0 to 256. A tick of 250 over 1000 ms
        // shows the run only the times 0, 250, 500, 750 and 1000, so at most 5. A duration of 0
        // leaves just the final step.
        std::size_t most;
    };
    // The second starts just before the clock wraps.
    const Case cases[] = {{5000, 120, 1000, 7, 121}, {0xFFFFFF00u, 120, 1000, 3, 121}, {100, 120, 1000, 1, 121},
                          {100, 0, 1000, 2, 257},    {100, 10, 1000, 250, 5},          {100, 120, 0, 1, 1}};
    for (const Case& c : cases) {
        platform::testing::SetSteppedClock(c.start);
        gSteps.clear();
        PaletteFadeClearCount();
        // Set back together with the step count, or the first step of this row could be taken for
        // one already seen.
        gSeen = 0;
        gClockStep = c.tick;
        PaletteFadeRun(c.steps, c.duration, RecordAndTick);
        // The level is read once more after the run, so the closing step is recorded even if no
        // callback followed it.
        gSteps.push_back(PaletteFadeLastStep());
        EXPECT_LE(PaletteFadeStepCount(), c.most) << c.start;
        EXPECT_GE(PaletteFadeStepCount(), gSteps.size()) << c.start;
        EXPECT_EQ(gSteps.back(), 256) << c.start;
        EXPECT_TRUE(std::is_sorted(gSteps.begin(), gSteps.end())) << c.start;
        // The run lasted its duration on the stepped clock, not more (a wrap would end it at once or never).
        EXPECT_LE(platform::TimeMs() - c.start, std::uint32_t(c.duration) + c.tick);
        // Unsigned subtraction stays right across the wrap: 0xFFFFFF00 + 1000 becomes 744, and 744
        // - 0xFFFFFF00 is 1000 again.
        EXPECT_GE(platform::TimeMs() - c.start, std::uint32_t(c.duration));
    }
    // A callback that answers 0 stops the run, which still ends at 256.
    platform::testing::SetSteppedClock(0);
    PaletteFadeClearCount();
    PaletteFadeRun(120, 1000, [] { return 0; });
    // A count of 1 shows that no step in between was made: the only one is the closing step at
    // 256.
    EXPECT_EQ(PaletteFadeStepCount(), 1u);
    EXPECT_EQ(PaletteFadeLastStep(), 256);
}

std::vector<std::string> gTexts;
// Copies the text into a string so it can be checked after the report is gone, with an empty
// string for a null text.
std::int16_t RecordText(ErrorReport* report) {
    gTexts.push_back(report->text != nullptr ? report->text : "");
    return 1;
}

TEST_F(PaletteTest, InitOnceAndErrorsInTheLayersCategory) {
    // Replaces the fixture's recorder, which keeps no text. The fixture's TearDown resets the
    // handler afterwards.
    SetDefaultErrorHandler(RecordText);
    EXPECT_EQ(PaletteInit(), 1);
    // A second init without a shutdown in between answers 0, and so does the second shutdown
    // below.
    EXPECT_EQ(PaletteInit(), 0);
    PaletteReportError(kPaletteErrCreate);
    ASSERT_EQ(gTexts.size(), 1u);
    EXPECT_EQ(gTexts[0], "PALETTE ERROR");
    Palette none = 0;
    EXPECT_EQ(PaletteDelete(&none), 0);
    LogPaletteHandle log = 0;
    ASSERT_EQ(LogPaletteAlloc(&log, 4), 1);
    Palette p = 0;
    EXPECT_EQ(PaletteCreate(&p, log), 1);
    // The test does not delete p itself. Making it current leaves it to PaletteShutdown, after
    // which no palette is current.
    PaletteSetCurrent(p);
    EXPECT_EQ(PaletteShutdown(), 1);
    EXPECT_EQ(PaletteGetCurrent(), 0u);
    EXPECT_EQ(PaletteShutdown(), 0);
    // The logical palette still belongs to the caller after PaletteCreate, so it is freed
    // separately.
    MemHandleFree(&log);
    gTexts.clear();
}

} // namespace
