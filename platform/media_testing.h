#pragma once

// The test side of the media stand-ins: take the MIDI device away, choose the sound font, and tap the
// sound each device renders (the silent output discards it otherwise).
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::testing {

// How many MIDI output devices midiOutGetNumDevs reports (1 by default).
void SetMidiDeviceCount(std::uint32_t count);

// The sound font the synthesiser loads at its next start; "" goes back to GP2_SOUNDFONT and the default.
void SetSoundFontPath(const std::string& path);

// Whether the CD drives' auxiliary devices report volume control (they do by default).
void SetCdVolumeControl(bool supported);

enum class MediaSource { kMidi, kCd, kMovie };
// Every block of 44100 Hz stereo 16-bit frames a device renders, before it reaches the output.
using PcmTap = void (*)(MediaSource source, const std::int16_t* frames, std::size_t frameCount);
void SetPcmTap(PcmTap tap);

} // namespace platform::testing
