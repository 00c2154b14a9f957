/*
 * Generates a tune of fading sine notes and stores 16-bit samples as WAV or FLAC through
 * libsndfile. WriteTrackFile feeds the output of MakeTuneSamples to WriteTrackSamples, which also
 * takes samples from elsewhere. TrackFileBytes writes to a temporary file and returns its
 * contents, or an empty vector on failure.
 */
#include "tools/media/track_writer.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/fixtures/temp_dir.h"

namespace fixtures {

std::vector<std::int16_t> MakeTuneSamples(const TrackTune& tune) {
    static const double kScale[] = {1.0, 9.0 / 8, 5.0 / 4, 3.0 / 2, 5.0 / 3, 2.0, 5.0 / 3, 3.0 / 2};
    // Widened to 64 bits because 100000 ms at 44100 is 4.41 billion, too much for 32.
    std::size_t frames = std::size_t(std::uint64_t(tune.lengthMs) * tune.rate / 1000);
    // The minimum of 1 keeps the divisions below valid for rates under 4.
    std::size_t noteFrames = std::max<std::size_t>(1, tune.rate / 4);
    std::vector<std::int16_t> out(frames * std::size_t(tune.channels));
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        std::size_t note = i / noteFrames;
        double hz = tune.baseHz * kScale[note % 8];
        // Adding up the phase, rather than computing it from i, avoids a jump in the wave when the
        // pitch changes.
        phase += 2 * M_PI * hz / tune.rate;
        // Each note fades out, so the tune is heard as notes.
        double envelope = 1.0 - double(i % noteFrames) / double(noteFrames);
        double v = std::sin(phase) * envelope * tune.level * 32767.0;
        for (int c = 0; c < tune.channels; ++c) {
            out[i * std::size_t(tune.channels) + std::size_t(c)] = std::int16_t(std::lround(v));
        }
    }
    return out;
}

bool WriteTrackFile(const std::string& hostPath, TrackFormat format, const TrackTune& tune) {
    return WriteTrackSamples(hostPath, format, tune.rate, tune.channels, MakeTuneSamples(tune));
}

bool WriteTrackSamples(const std::string& hostPath, TrackFormat format, std::uint32_t rate, int channels,
                       const std::vector<std::int16_t>& samples) {
    // Channels is a divisor below.
    if (channels < 1) {
        return false;
    }
    SF_INFO info{};
    info.samplerate = int(rate);
    info.channels = channels;
    info.format = (format == TrackFormat::kFlac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(hostPath.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    sf_count_t frames = sf_count_t(samples.size()) / channels;
    bool ok = sf_writef_short(file, samples.data(), frames) == frames;
    // The close comes first in the expression so that it also happens after a short write.
    return sf_close(file) == 0 && ok;
}

std::vector<std::uint8_t> TrackFileBytes(TrackFormat format, const TrackTune& tune) {
    TempDir dir;
    std::string path = dir.File(format == TrackFormat::kFlac ? "track.flac" : "track.wav");
    if (!WriteTrackFile(path, format, tune)) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace fixtures
