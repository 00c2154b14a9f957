#pragma once

// The demo's music, composed by rule: a tune for each audio track of the CD stand-in (one per world, in the
// world's own mode, tempo and voice, over a walking bass) and the MIDI songs of the music table.
#include <cstdint>
#include <vector>

#include "tools/fixtures/midi_writer.h"

namespace demo {

struct WorldTune {
    std::uint32_t rate = 22050;
    std::uint32_t lengthMs = 20000;
    double rootHz = 220.0;
    int beatMs = 250;       // one melody note
    int mode = 0;           // 0 major pentatonic, 1 minor, 2 whole tone, 3 dorian
    int harmonics = 1;      // 1 a pure tone; more brighten the voice
    std::uint32_t seed = 1; // chooses the melody
};

// Stereo, interleaved: the melody leans left, the bass right.
std::vector<std::int16_t> WorldTuneSamples(const WorldTune& tune);
// The tune a CD track carries (2 the menus' track, 3-9 the worlds').
WorldTune DemoTrackTune(int track);

// A song of `bars` four-beat bars: a melody over held chords in the mode, on the instrument.
fixtures::MidiSong DemoSong(std::uint8_t rootKey, int mode, int bars, std::uint32_t tempo, std::uint8_t program,
                            std::uint32_t seed);

} // namespace demo
