// Arbitrary bytes as a 'SID' definition in either byte order: the byte-order callback refuses what does
// not hold together without touching it, and what it converts then holds together in our order; the
// envelope of any accepted record answers from inside it, in bounded time.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/sound/sound_effect_def.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x10000) {
        return 0;
    }
    std::vector<std::uint8_t> copy(data, data + size);
    const auto n = static_cast<std::uint32_t>(size);
    std::uint32_t t = 0;
    if (size >= 4) {
        std::memcpy(&t, data + size - 4, 4);
    }
    if (SidConvertByteOrder(copy.data(), n) != 0) {
        if (!SidRecordFits(copy.data(), n)) {
            __builtin_trap();
        }
        EnvelopeAtRecord(copy.data(), n, t);
    } else if (size > 0 && std::memcmp(copy.data(), data, size) != 0) {
        __builtin_trap();
    }
    if (SidRecordFits(data, n)) {
        EnvelopeAtRecord(data, n, t);
    }
    return 0;
}
