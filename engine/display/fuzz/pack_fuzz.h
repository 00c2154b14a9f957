#pragma once

// What the fuzz targets over sprite packs share: the layers a pack needs, brought up once per process with
// every report kept quiet, and the fuzzer's bytes made a loaded pack.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/error_handler.h"
#include "engine/core/memory_handles.h"
#include "engine/display/blend_table.h"
#include "engine/display/sprite_pack.h"

namespace packfuzz {

inline std::int16_t Quiet(ErrorReport*) {
    return 1;
}

inline bool Setup() {
    MemHandleInit(1000, 200);
    BlendTableCreate();
    SetDefaultErrorHandler(Quiet);
    return true;
}

// The bytes as a pack in a handle of their own; 0 (the handle freed) when the pack is refused.
inline SpritePackHandle PackFromBytes(const std::uint8_t* data, std::size_t size) {
    const MemHandle h = MemHandleAlloc(static_cast<std::uint32_t>(size));
    if (h == 0) {
        return 0;
    }
    std::memcpy(MemHandleLock(h), data, size);
    MemHandleUnlock(h);
    SpritePackHandle pack = SpritePackFromHandle(h);
    if (pack == 0) {
        MemHandle doomed = h;
        MemHandleFree(&doomed);
    }
    return pack;
}

} // namespace packfuzz
