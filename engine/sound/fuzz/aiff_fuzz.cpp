// Arbitrary bytes as an AIFF/AIFC sample, read from memory and from a file region (the header reader
// streaming uses): both readers agree, an accepted layout's data lies inside the bytes, converting it
// whole stays inside both buffers, and the loader leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/sound/sample_buffer.h"
#include "engine/sound/sample_format.h"
#include "engine/sound/sample_layout.h"
#include "engine/sound/sample_loader.h"

namespace {

std::string FilePath() {
    // The process id in the name keeps fuzzers running side by side from overwriting each other's
    // file.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("gp2_fuzz_aiff_" + std::to_string(getpid()) + ".aif")).string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x20000) {
        return 0;
    }
    // Set up once per process, so later inputs share these tables and anything one input leaves
    // behind stays for the next.
    static const bool started = [] {
        FileInit();
        return MemHandleInit(1000, 200) == 1;
    }();
    if (!started) {
        return 0;
    }
    SampleSource memory = SampleSource::Memory(data, size);
    StoredSampleLayout layout;
    const bool accepted = ReadAiffLayout(memory, layout);
    if (accepted) {
        // Widened to 64 bits before multiplying, so a huge block count cannot wrap round to a
        // small size and pass the bounds test.
        const std::uint64_t bytes = static_cast<std::uint64_t>(layout.storedBlocks) * FormatBlockSize(layout.format);
        if (layout.dataOffset + bytes > size || layout.loopEnd > layout.storedBlocks ||
            layout.loopStart > layout.storedBlocks) {
            __builtin_trap();
        }
        // Sized to exactly the frames the layout promises, so one byte too many leaves the heap
        // block, where a sanitizer can see it.
        std::vector<std::uint8_t> out(static_cast<std::size_t>(LayoutFrames(layout)) * FormatFrameSize(layout.format));
        ConvertBlocks(layout.format, out.data(), data + layout.dataOffset, layout.storedBlocks);
    }
    {
        // The stream is a temporary, destroyed at the end of this statement: the bytes are flushed
        // and the file closed before FileOpen reads it.
        std::ofstream(FilePath(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const FileId file = FileOpen(FilePath().c_str(), kFileRead);
    if (file == 0) {
        return 0;
    }
    SoundSample header;
    const std::uint32_t offset = ReadAiffHeader(header, file, static_cast<std::uint32_t>(size));
    // Offset 0 is the header reader's refusal, so it must come exactly when the memory reader
    // refused too.
    if ((offset != 0) != accepted ||
        (accepted && (offset != layout.dataOffset || header.frames != LayoutFrames(layout)))) {
        __builtin_trap();
    }
    // The header reader worked on this same file, so the loader needs it put back to the first
    // byte.
    FileSeek(file, 0, kFileSeekStart);
    MemHandle sample = LoadSampleFromFile(file, static_cast<std::uint32_t>(size));
    if ((sample != 0) != accepted) {
        __builtin_trap();
    }
    // Runs for a refused sample as well, with a handle of 0; after it the live count must be back
    // to zero.
    FreeSample(&sample);
    FileClose(file);
    if (LiveSampleBufferCount() != 0) {
        __builtin_trap();
    }
    return 0;
}
