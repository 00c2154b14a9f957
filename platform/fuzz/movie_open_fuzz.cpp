// Movie files are opened from the data folders: the container is probed from memory and the first
// frames are decoded, scaled and their sound resampled on a stepped clock.
#include <cstddef>
#include <cstdint>

#include "platform/media.h"
#include "platform/testing.h"

namespace {
void Discard(const std::uint16_t*, std::int32_t, const platform::RECT&) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::testing::SetSteppedClock(1000);
    platform::SetMovieFrameSink(Discard);
    if (platform::MovieOpenMemory(data, size)) {
        std::int32_t w = 0, h = 0;
        platform::MovieGetVideoSize(w, h);
        platform::MovieSetWindowPosition(0, 0, 64, 48);
        platform::MovieRun();
        for (int i = 0; i < 8 && platform::MovieIsOpen(); ++i) {
            platform::testing::StepClock(40);
            platform::MediaService();
            std::int32_t code = 0;
            if (platform::MovieGetEvent(code)) {
                break;
            }
        }
        platform::MovieClose();
    }
    return 0;
}
