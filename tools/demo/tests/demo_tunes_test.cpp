// The demo's composed music: every CD track is its own audible tune, and the MIDI songs keep to the
// instrument's key range and end on their last bar.
#include "tools/demo/demo_tunes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "tools/demo/tests/golden_image.h"
#include "tools/fixtures/midi_writer.h"

namespace {

TEST(DemoTunesTest, EachTrackIsAnAudibleTuneOfItsOwn) {
    std::set<std::uint32_t> tunes;
    // Nine is included, so eight tracks are rendered and compared with one another.
    for (int track = 2; track <= 9; ++track) {
        SCOPED_TRACE(track);
        demo::WorldTune tune = demo::DemoTrackTune(track);
        // Only the first two seconds are rendered. The size check below reckons with two values
        // for each step of the rate: at a rate of 22050, 22050 * 2 * 2 = 88200 samples.
        tune.lengthMs = 2000;
        const std::vector<std::int16_t> samples = demo::WorldTuneSamples(tune);
        ASSERT_EQ(samples.size(), std::size_t(tune.rate) * 2 * 2);
        int peak = 0;
        for (std::int16_t s : samples) {
            peak = std::max(peak, std::abs(int(s)));
        }
        EXPECT_GT(peak, 4000);
        EXPECT_EQ(std::abs(int(samples[0])), 0) << "the track fades in";
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples.data());
        // The insert reports false when the checksum is already in the set, so two tracks that
        // open with the same two seconds fail even if they differ later. Each sample is two bytes,
        // hence the doubled length.
        EXPECT_TRUE(tunes.insert(golden::Checksum(std::vector<std::uint8_t>(bytes, bytes + samples.size() * 2))).second)
            << "sounds like an earlier track";
    }
}

TEST(DemoTunesTest, TheSongsStayInRangeAndEndOnTheirLastBar) {
    const struct {
        std::uint8_t root;
        int mode;
        int bars;
    } cases[] = {{60, 0, 16}, {48, 1, 24}};
    for (const auto& c : cases) {
        const fixtures::MidiSong song = demo::DemoSong(c.root, c.mode, c.bars, 500000, 0, 7);
        ASSERT_FALSE(song.notes.empty());
        // Four quarter notes make a bar and division is the ticks in each: 16 bars at a division
        // of 480 would end at tick 30720.
        EXPECT_EQ(song.endTick, std::uint32_t(c.bars) * 4 * song.division);
        for (const fixtures::MidiNote& n : song.notes) {
            EXPECT_LT(n.key, 128);
            // Notes may go one octave below the root, so root 60 allows keys from 48.
            EXPECT_GE(n.key, c.root - 12);
            EXPECT_LE(n.startTick + n.lengthTicks, song.endTick);
        }
    }
}

} // namespace
