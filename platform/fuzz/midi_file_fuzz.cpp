// MIDI files are read by our own checks before the synthesiser sees them: whatever passes must also
// load and play in FluidSynth without harm.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media_internal.h"
#include "platform/media_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::detail::MidiFileInfo info;
    if (!platform::detail::ReadMidiFileInfo(data, size, info)) {
        return 0;
    }
    if (info.trackCount == 0 || info.format > 2) {
        __builtin_trap(); // the checks let through what they refuse
    }
    static bool quiet = [] {
        platform::testing::SetSoundFontPath("/nonexistent/none.sf2");
        return true;
    }();
    (void)quiet;
    std::uint32_t duration = 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    if (platform::detail::SequencerLoad(bytes, duration)) {
        platform::detail::SequencerStart(0);
        platform::detail::PcmOutput output(platform::testing::MediaSource::kMidi);
        output.Start();
        platform::detail::SequencerService(output, 0, duration);
        platform::detail::SequencerUnload();
    }
    return 0;
}
