#pragma once

// CD-track files for tests and the demo disc: a generated tune written by libsndfile as WAV or FLAC.
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

enum class TrackFormat { kWav, kFlac };

struct TrackTune {
    std::uint32_t rate = 44100;
    int channels = 2;
    std::uint32_t lengthMs = 1000;
    double baseHz = 220.0; // the tune steps through a pentatonic scale above it, a note every 250 ms
    double level = 0.4;    // peak, 0..1
};

// Samples of the tune (interleaved, 16-bit).
std::vector<std::int16_t> MakeTuneSamples(const TrackTune& tune);
bool WriteTrackFile(const std::string& hostPath, TrackFormat format, const TrackTune& tune);
// Interleaved 16-bit samples of any making as such a file.
bool WriteTrackSamples(const std::string& hostPath, TrackFormat format, std::uint32_t rate, int channels,
                       const std::vector<std::int16_t>& samples);
// The bytes of such a file (through a temporary file).
std::vector<std::uint8_t> TrackFileBytes(TrackFormat format, const TrackTune& tune);

} // namespace fixtures
