// CD-track files come from a folder the user names: libsndfile opens them through our virtual I/O and
// every block is resampled, whatever the bytes say.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::detail::TrackReader;
    std::unique_ptr<TrackReader, platform::detail::TrackReaderDeleter> reader(
        platform::detail::TrackOpenMemory(data, size));
    if (!reader) {
        return 0;
    }
    std::vector<std::int16_t> out;
    // A few seconds at most, with a seek back into the middle.
    for (int i = 0; i < 16 && platform::detail::TrackRead(reader.get(), out, 11025) != 0; ++i) {
        if (i == 2) {
            platform::detail::TrackSeekMs(reader.get(), platform::detail::TrackLengthMs(reader.get()) / 2);
        }
        out.clear();
    }
    return 0;
}
