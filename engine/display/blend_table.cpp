/*
 * Fills one heap array on the first create call and hands out a raw pointer to it, which dangles
 * once the table is destroyed.
 */
#include "engine/display/blend_table.h"

#include <memory>
#include <new>

namespace {

std::unique_ptr<std::uint8_t[]> gTable;

} // namespace

std::uint16_t BlendTableCreate() {
    if (gTable) {
        return 1;
    }
    gTable.reset(new (std::nothrow) std::uint8_t[kBlendTableSize]);
    if (!gTable) {
        return 0;
    }
    for (unsigned i = 0; i < kBlendTableSize; ++i) {
        const unsigned level = (i >> 10) & 31;
        const unsigned background = (i >> 5) & 31;
        const unsigned foreground = i & 31;
        // At level 0 this gives exactly the background, at level 31 exactly the foreground; 31
        // over 31 peaks at 1023 >> 5 = 31.
        gTable[i] = static_cast<std::uint8_t>((background * (32 - level) + foreground * (level + 1)) >> 5);
    }
    return 1;
}

void BlendTableDestroy() {
    gTable.reset();
}

const std::uint8_t* BlendTableGet() {
    return gTable.get();
}
