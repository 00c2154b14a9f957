#pragma once

// Seams between the media stand-in's own files. Nothing outside platform/ includes this.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/media_testing.h"

namespace platform::detail {

inline constexpr std::uint32_t kMediaRate = 44100;
inline constexpr std::uint32_t kMediaChannels = 2;
// The most one service pass renders: a stalled program or a big step of the test clock skips ahead
// instead of rendering minutes of sound at once.
inline constexpr std::uint32_t kMaxBlockFrames = kMediaRate / 4;

// One stream of sound into the output, paced by the clock: it owes the frames the device would have
// played since the last pass.
class PcmOutput {
public:
    explicit PcmOutput(testing::MediaSource source) : source_(source) {}
    // Starts (or resumes) owing frames from now.
    void Start();
    void Stop();
    bool Running() const { return running_; }
    // Frames owed since the last pass; the clock read is remembered. Wraps like the clock.
    std::uint32_t FramesDue();
    // Hands a block over; gains are 0..1 for the left and right side.
    void Write(std::vector<std::int16_t>& frames, std::size_t frameCount, float leftGain = 1.0f,
               float rightGain = 1.0f);

private:
    testing::MediaSource source_;
    bool running_ = false;
    std::uint32_t lastMs_ = 0;
    std::uint64_t remainder_ = 0; // ms x rate left over from the last division
};

// ---- MIDI files ----

// What our own reading of a standard MIDI file found; the synthesiser only sees files that pass.
struct MidiFileInfo {
    std::uint16_t format = 0;
    std::uint16_t trackCount = 0;
    std::uint32_t durationMs = 0;
};
// Checks the header, every track's bounds and every event's length, and times the song from its tempo
// map. False for anything damaged or cut short.
bool ReadMidiFileInfo(const std::uint8_t* data, std::size_t size, MidiFileInfo& info);

// ---- The sequencer (FluidSynth) ----

void SequencerReset();
// The file is read whole and checked first.
bool SequencerLoad(const std::vector<std::uint8_t>& bytes, std::uint32_t& durationMs);
void SequencerStart(std::uint32_t fromMs); // from 0 restarts the song
void SequencerStop();
// Renders the frames owed; answers true once the song has ended.
bool SequencerService(PcmOutput& output, std::uint32_t positionMs, std::uint32_t durationMs);
void SequencerUnload();

// ---- CD track files (libsndfile + libswresample) ----

class TrackReader;
struct TrackReaderDeleter {
    void operator()(TrackReader* reader) const;
};
// Opens a track file for reading in blocks; null when libsndfile cannot read it.
TrackReader* TrackOpenFile(const std::string& hostPath);
TrackReader* TrackOpenMemory(const std::uint8_t* data, std::size_t size); // a copy is kept
std::uint32_t TrackLengthMs(const TrackReader* reader);
bool TrackSeekMs(TrackReader* reader, std::uint32_t ms);
// Up to frameCount frames at 44100 Hz stereo, appended to out; answers how many (0 at the end or on error).
std::size_t TrackRead(TrackReader* reader, std::vector<std::int16_t>& out, std::size_t frameCount);

// ---- Movies ----

void MovieService();
void MovieReset();

} // namespace platform::detail
