// Arbitrary bytes as an 'XPK' resource: the whole-pack check and byte-order fix-up, then every frame
// drawn (plain, mirrored and with each effect), partly off the target, and hit-tested.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/display/fuzz/pack_fuzz.h"
#include "engine/display/sprite_pack_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = packfuzz::Setup();
    (void)ready;
    // Skips empty input and anything above 1 MiB.
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    // Checks the raw bytes first, whatever the answer. PackFromBytes then works on a copy, so the
    // fuzzer's own buffer is left as it was.
    SpritePackValidate(data, size);
    SpritePackHandle pack = packfuzz::PackFromBytes(data, size);
    if (pack == 0) {
        return 0;
    }
    static std::vector<std::uint16_t> pixels(64 * 48);
    // One byte for each cell of a 16 x 16 square, the size of both shadeRect and hideRect below.
    // The values not listed are 0.
    static const std::uint8_t mask[16 * 16] = {1, 0, 1, 1, 0, 0, 1};
    SpriteDrawTarget target;
    target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
    target.pitch = 64 * 2;
    target.bounds = {0, 0, 64, 48};
    // Smaller than the bounds on every side, so clipping is exercised inside the buffer as well as
    // at its edges.
    target.visible = {2, 1, 60, 47};
    SpriteDrawOptions options;
    options.tint = 0x0A1F0F03;
    options.level = 9;
    options.shadeRect = {4, 4, 20, 20};
    options.shadeMask = mask;
    options.hideRect = {10, 0, 26, 16};
    options.hideMask = mask;
    const SpriteDrawFlags flagSets[] = {0, 1, 4, 0x08, 0x10, 0x18, 0x40, 0x80, 0xC0, 0x100, 0x101, 0x20};
    // The cap of 8 bounds the work per input: each frame is drawn 48 times, from two depths,
    // twelve flag sets and two positions.
    const std::uint16_t frames = std::min<std::uint16_t>(SpritePackFrameCount(pack), 8);
    for (std::uint16_t frame = 0; frame < frames; ++frame) {
        Rect16 r;
        SpritePackPixelRect(r, pack, frame, 30, 20, 0);
        SpritePackFrameRect(r, pack, frame, 30, 20, 1);
        for (std::uint16_t depth : {15, 16}) {
            target.depth = depth;
            for (SpriteDrawFlags flags : flagSets) {
                SpritePackDrawOn(target, &r, pack, frame, 30, 20, flags, &options);
                SpritePackDrawOn(target, &r, pack, frame, -5, 40, flags, &options);
            }
        }
        SpritePackHitTest(31, 21, pack, frame, 30, 20, 0);
        SpritePackHitTestRect({0, 0, 64, 48}, pack, frame, 30, 20, 1);
    }
    SpritePackRelease(&pack);
    return 0;
}
