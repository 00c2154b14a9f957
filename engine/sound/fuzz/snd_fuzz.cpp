// Arbitrary bytes as a 'SND' resource: a refused header leaves nothing; an accepted one names data that
// lies inside the bytes, and converting it whole stays inside both buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/memory_handles.h"
#include "engine/sound/sample_buffer.h"
#include "engine/sound/sample_format.h"
#include "engine/sound/sample_layout.h"
#include "engine/sound/sample_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x20000) {
        return 0;
    }
    static const bool started = MemHandleInit(1000, 200) == 1;
    if (!started) {
        return 0;
    }
    SampleSource source = SampleSource::Memory(data, size);
    StoredSampleLayout layout;
    if (!ReadSndLayout(source, layout)) {
        return 0;
    }
    if (layout.dataOffset + layout.storedBlocks > size || layout.loopEnd > layout.storedBlocks) {
        __builtin_trap();
    }
    std::vector<std::uint8_t> out(LayoutFrames(layout));
    ConvertBlocks(layout.format, out.data(), data + layout.dataOffset, layout.storedBlocks);
    // The loader over a handle holding the same bytes.
    MemHandle resource = MemHandleAlloc(static_cast<std::uint32_t>(size));
    if (void* p = MemHandleLock(resource)) {
        std::copy(data, data + size, static_cast<std::uint8_t*>(p));
        MemHandleUnlock(resource);
        MemHandle sample = LoadSndFromHandle(resource);
        if (sample == 0) {
            __builtin_trap();
        }
        FreeSample(&sample);
    }
    MemHandleFree(&resource);
    if (LiveSampleBufferCount() != 0) {
        __builtin_trap();
    }
    return 0;
}
