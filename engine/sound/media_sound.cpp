/*
 * Copies blocks of 16-bit stereo frames into one ring buffer per source, ahead of the device's
 * play cursor. A source's first write creates and starts its buffer; a stop keeps the buffer, and
 * the next write clears and restarts it. The platform layer reaches the write and stop functions
 * through the installed sink, which shutdown takes away before it releases the buffers.
 */
#include "engine/sound/media_sound.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/sound/sound_device.h"
#include "platform/media.h"

namespace {

constexpr std::uint32_t kFrameBytes = 4;
// Silence written after each block, so that a pass that comes late plays nothing rather than the ring's
// old sound.
constexpr std::uint32_t kSilenceFrames = kMediaStreamRate / 4;

// writeFrame is where the next block goes and means something only while playing is set.
struct Stream {
    DsBuffer buffer = nullptr;
    bool playing = false;
    std::uint32_t writeFrame = 0;
};
std::array<Stream, kMediaStreamCount> gStreams;
std::vector<std::int16_t> gSilence;

// Converts the cursor from bytes to frames: byte 4000 is frame 1000.
std::uint32_t PlayFrame(const Stream& s) {
    std::uint32_t play = 0;
    GetDirectSoundBufferPosition(s.buffer, &play, nullptr);
    return play / kFrameBytes % kMediaStreamFrames;
}

// Writes frames at the ring's frame position, wrapping.
void Put(Stream& s, std::uint32_t at, const std::int16_t* frames, std::uint32_t count) {
    WriteDirectSoundBuffer(s.buffer, frames, at % kMediaStreamFrames * kFrameBytes, count * kFrameBytes);
}

bool Start(Stream& s) {
    if (s.buffer == nullptr) {
        s.buffer = CreateDirectSoundBuffer(kMediaStreamFrames, 2, 16, int(kMediaStreamRate), 1);
        if (s.buffer == nullptr) {
            return false;
        }
    }
    // The whole ring is cleared, or a restarted stream would replay what it held before the stop.
    gSilence.assign(std::size_t(kMediaStreamFrames) * 2, 0);
    Put(s, 0, gSilence.data(), kMediaStreamFrames);
    SetDirectSoundBufferPosition(s.buffer, 0);
    if (PlayDirectSoundBuffer(s.buffer, 1) == 0) {
        return false;
    }
    s.playing = true;
    s.writeFrame = kMediaStreamLead;
    return true;
}

} // namespace

void MediaSoundWrite(int source, const std::int16_t* frames, std::size_t frameCount) {
    if (source < 0 || source >= kMediaStreamCount || !IsDirectSoundOpen()) {
        return;
    }
    Stream& s = gStreams[std::size_t(source)];
    if (!s.playing && !Start(s)) {
        return;
    }
    // The writer keeps the lead; one that fell behind the play cursor (or ran too far ahead) starts over
    // just ahead of it.
    std::uint32_t play = PlayFrame(s);
    // Adding the ring's length first keeps the unsigned difference from wrapping: write 1000 and
    // play 44000 give 1100 ahead. A writer that fell behind shows as a large lead, 900 against
    // 1000 giving 44000, and is caught by the half-ring test.
    std::uint32_t ahead = (s.writeFrame + kMediaStreamFrames - play) % kMediaStreamFrames;
    if (ahead > kMediaStreamFrames / 2) {
        s.writeFrame = play + kMediaStreamLead;
    }
    // A lead of at most 22050 frames, a block of at most 11025 and 11025 of silence fill the ring
    // of 44100 exactly, so a write does not run over the cursor just read.
    std::uint32_t count = std::uint32_t(std::min<std::size_t>(frameCount, kMediaStreamFrames / 4));
    Put(s, s.writeFrame, frames, count);
    s.writeFrame = (s.writeFrame + count) % kMediaStreamFrames;
    gSilence.assign(std::size_t(kSilenceFrames) * 2, 0);
    // writeFrame stays before the silence, so the next block overwrites it.
    Put(s, s.writeFrame, gSilence.data(), kSilenceFrames);
}

void MediaSoundStop(int source) {
    if (source < 0 || source >= kMediaStreamCount) {
        return;
    }
    Stream& s = gStreams[std::size_t(source)];
    if (s.playing && s.buffer != nullptr) {
        StopDirectSoundBuffer(s.buffer);
    }
    s.playing = false;
}

bool MediaSoundPlaying(int source) {
    return source >= 0 && source < kMediaStreamCount && gStreams[std::size_t(source)].playing;
}

void InstallMediaSound() {
    platform::MediaSoundSink sink;
    sink.write = MediaSoundWrite;
    sink.stop = MediaSoundStop;
    platform::SetMediaSoundSink(sink);
}

void ShutdownMediaSound() {
    platform::SetMediaSoundSink(platform::MediaSoundSink{});
    for (Stream& s : gStreams) {
        if (s.buffer != nullptr) {
            StopDirectSoundBuffer(s.buffer);
            ReleaseDirectSoundBuffer(&s.buffer);
        }
        s = Stream{};
    }
}
