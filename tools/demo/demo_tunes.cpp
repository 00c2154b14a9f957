#include "tools/demo/demo_tunes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace demo {
namespace {

// Semitones above the root of each mode's steps.
constexpr int kModes[4][7] = {
    {0, 2, 4, 7, 9, 12, 14},
    {0, 2, 3, 5, 7, 8, 10},
    {0, 2, 4, 6, 8, 10, 12},
    {0, 2, 3, 5, 7, 9, 10},
};

class Melody {
public:
    explicit Melody(std::uint32_t seed) : seed_(seed * 2654435761u + 12345u) {}
    // The next step of the mode: mostly a neighbour of the last, sometimes a leap.
    int Next() {
        seed_ = seed_ * 1664525u + 1013904223u;
        const int roll = static_cast<int>((seed_ >> 16) % 8);
        const int move = roll < 3 ? 1 : roll < 6 ? -1 : roll == 6 ? 2 : -2;
        step_ = std::clamp(step_ + move, 0, 6);
        return step_;
    }

private:
    std::uint32_t seed_;
    int step_ = 2;
};

double Semitones(double hz, int semitones) {
    return hz * std::pow(2.0, semitones / 12.0);
}

} // namespace

std::vector<std::int16_t> WorldTuneSamples(const WorldTune& tune) {
    const std::size_t frames = std::size_t(std::uint64_t(tune.lengthMs) * tune.rate / 1000);
    const std::size_t beat = std::max<std::size_t>(1, std::size_t(tune.rate) * std::size_t(tune.beatMs) / 1000);
    const int* mode = kModes[std::clamp(tune.mode, 0, 3)];
    std::vector<std::int16_t> out(frames * 2);
    Melody melody(tune.seed);
    double melodyHz = tune.rootHz;
    double bassHz = tune.rootHz / 2;
    double melodyPhase = 0.0;
    double bassPhase = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t note = i / beat;
        if (i % beat == 0) {
            melodyHz = Semitones(tune.rootHz, mode[melody.Next()]);
            // The bass walks root, fifth, root, the mode's sixth step, a bar at a time.
            constexpr int kBass[4] = {0, 7, 0, 5};
            bassHz = Semitones(tune.rootHz / 2, kBass[(note / 4) % 4]);
        }
        melodyPhase += melodyHz / tune.rate;
        bassPhase += bassHz / tune.rate;
        melodyPhase -= std::floor(melodyPhase);
        bassPhase -= std::floor(bassPhase);
        double voice = 0.0;
        for (int h = 1; h <= tune.harmonics; ++h) {
            voice += std::sin(2.0 * std::numbers::pi * melodyPhase * h) / h;
        }
        const double along = double(i % beat) / double(beat);
        const double pluck = std::min(1.0, along * 40.0) * (1.0 - along * 0.8);
        const double barAlong = double(i % (beat * 4)) / double(beat * 4);
        const double bass = std::sin(2.0 * std::numbers::pi * bassPhase) * (1.0 - barAlong * 0.6);
        // The whole track fades in and out over half a second.
        const double ends = std::min({1.0, double(i) / (tune.rate / 2.0), double(frames - i) / (tune.rate / 2.0)});
        const double m = voice * pluck * 0.28 * ends;
        const double b = bass * 0.22 * ends;
        out[2 * i] = static_cast<std::int16_t>(std::lround(std::clamp(m + 0.4 * b, -1.0, 1.0) * 32000.0));
        out[2 * i + 1] = static_cast<std::int16_t>(std::lround(std::clamp(0.5 * m + b, -1.0, 1.0) * 32000.0));
    }
    return out;
}

WorldTune DemoTrackTune(int track) {
    struct Style {
        double rootHz;
        int beatMs;
        int mode;
        int harmonics;
    };
    // 2 the menus, then the worlds that play 3-9: the forest, the gallery, the machine room, the toy box,
    // the pipes, the credits and the opening.
    constexpr Style kStyles[8] = {
        {220.0, 300, 0, 2}, {196.0, 260, 3, 1}, {262.0, 400, 0, 3}, {147.0, 220, 1, 4},
        {330.0, 150, 2, 2}, {175.0, 280, 1, 5}, {247.0, 320, 0, 2}, {165.0, 500, 3, 1},
    };
    const Style& s = kStyles[std::clamp(track - 2, 0, 7)];
    WorldTune tune;
    tune.rootHz = s.rootHz;
    tune.beatMs = s.beatMs;
    tune.mode = s.mode;
    tune.harmonics = s.harmonics;
    tune.seed = static_cast<std::uint32_t>(track);
    return tune;
}

fixtures::MidiSong DemoSong(std::uint8_t rootKey, int mode, int bars, std::uint32_t tempo, std::uint8_t program,
                            std::uint32_t seed) {
    fixtures::MidiSong song;
    song.tempo = tempo;
    song.program = program;
    const int* steps = kModes[std::clamp(mode, 0, 3)];
    const std::uint32_t q = song.division;
    Melody melody(seed);
    constexpr int kChordRoots[4] = {0, 3, 4, 0}; // I, IV-ish, V-ish, I over the mode's steps
    for (int bar = 0; bar < bars; ++bar) {
        const std::uint32_t at = std::uint32_t(bar) * 4 * q;
        const int root = steps[kChordRoots[bar % 4]];
        for (int voice : {0, 4, 7}) {
            song.notes.push_back({at, 4 * q, 0, static_cast<std::uint8_t>(rootKey - 12 + root + voice), 60});
        }
        for (int beat = 0; beat < 4; ++beat) {
            const int key = rootKey + steps[melody.Next()];
            // Every other bar ends on a longer note.
            const bool hold = beat == 3 && bar % 2 == 1;
            song.notes.push_back({at + std::uint32_t(beat) * q, hold ? q : q * 3 / 4, 0, static_cast<std::uint8_t>(key),
                                  static_cast<std::uint8_t>(beat == 0 ? 110 : 90)});
        }
    }
    song.endTick = std::uint32_t(bars) * 4 * q;
    return song;
}

} // namespace demo
