/*
 * Turns elapsed clock time into frames owed and hands rendered blocks first to the test tap, then
 * to the installed sink. Both hooks are shared by all outputs and may be null, which skips that
 * step. Start comes before FramesDue, as a stopped output owes nothing.
 */
#include <algorithm>
#include <cmath>

#include "platform/media.h"
#include "platform/media_internal.h"
#include "platform/system.h"

namespace platform {

namespace {
testing::PcmTap gTap = nullptr;
MediaSoundSink gSink;
} // namespace

void SetMediaSoundSink(const MediaSoundSink& sink) {
    gSink = sink;
}

namespace testing {
void SetPcmTap(PcmTap tap) {
    gTap = tap;
}
} // namespace testing

namespace detail {

void PcmOutput::Start() {
    running_ = true;
    lastMs_ = TimeMs();
    remainder_ = 0;
}

std::uint32_t PcmOutput::FramesDue() {
    if (!running_) {
        return 0;
    }
    std::uint32_t now = TimeMs();
    // The remainder carries the fraction: at 1 ms a pass, 44100 gives 44 frames and leaves 100, so
    // the tenth pass gives 45.
    std::uint64_t scaled = std::uint64_t(now - lastMs_) * kMediaRate + remainder_;
    lastMs_ = now;
    remainder_ = scaled % 1000;
    return std::uint32_t(scaled / 1000);
}

void PcmOutput::Write(std::vector<std::int16_t>& frames, std::size_t frameCount, float leftGain, float rightGain) {
    frameCount = std::min(frameCount, frames.size() / kMediaChannels);
    if (leftGain < 1.0f || rightGain < 1.0f) {
        float gains[2] = {std::clamp(leftGain, 0.0f, 1.0f), std::clamp(rightGain, 0.0f, 1.0f)};
        for (std::size_t i = 0; i < frameCount * kMediaChannels; ++i) {
            frames[i] = std::int16_t(std::lround(frames[i] * gains[i % 2]));
        }
    }
    if (gTap != nullptr && frameCount > 0) {
        gTap(source_, frames.data(), frameCount);
    }
    if (gSink.write != nullptr && frameCount > 0) {
        gSink.write(int(source_), frames.data(), frameCount);
    }
}

void PcmOutput::Stop() {
    // A second Stop in a row does not reach the sink.
    if (running_ && gSink.stop != nullptr) {
        gSink.stop(int(source_));
    }
    running_ = false;
}

} // namespace detail
} // namespace platform
