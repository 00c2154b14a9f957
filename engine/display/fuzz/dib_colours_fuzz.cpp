// Arbitrary bytes as a 'DIB' resource: its colour table is read (header size, colour count and table
// checked against the bytes) and a palette made from it, with and without the statics' remap table.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/error_handler.h"
#include "engine/core/memory_handles.h"
#include "engine/display/palette.h"

namespace {

std::int16_t Quiet(ErrorReport*) {
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        SetDefaultErrorHandler(Quiet);
        return MemHandleInit(1000, 200) == 1;
    }();
    if (!started || size > 0x10000) {
        return 0;
    }
    MemHandle colours = DibColourTableFromBytes(data, static_cast<std::uint32_t>(size));
    if (colours == 0) {
        return 0;
    }
    if (MemHandleSize(colours) > 4 + 256 * 4) {
        __builtin_trap(); // never more than 256 colours
    }
    Palette palette = 0;
    if (PaletteFromDibColours(colours, &palette, nullptr) != 0) {
        PaletteDelete(&palette);
    }
    std::array<std::uint8_t, kRemapTableSize> remap{};
    if (PaletteFromDibColours(colours, &palette, remap.data()) != 0) {
        PaletteDelete(&palette);
    }
    MemHandleFree(&colours);
    return 0;
}
