// Arbitrary bytes as an 'Rdt' image-info table: parsed as they stand and after the byte-order fix-up;
// every record of an accepted table found again and its extras read, past their end too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/world/fuzz/fuzz_tagged.h"
#include "game/world/image_info.h"

namespace {

void Walk(ImageInfoTable* t) {
    if (t == nullptr) {
        return;
    }
    std::uint32_t sum = 0;
    for (int i = 0; i < t->count && i < 256; ++i) {
        const ImageInfoRecord* r = ImageInfoTableFind(t, t->records[i].animationId);
        sum += ImageInfoSkinFlags(r) + ImageInfoSkinOverlayLow(r) + ImageInfoSkinOverlayHigh(r) +
               ImageInfoSkinOverlayValue(r) + ImageInfoSkinPassByte(r);
        for (int e = 0; r != nullptr && e <= r->extraCount; ++e) {
            sum += ImageInfoExtraValue(r, e);
        }
    }
    volatile std::uint32_t sink = sum;
    (void)sink;
    ReleaseImageInfoTable(t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    Walk(ParseImageInfoTable(data, static_cast<std::uint32_t>(size)));
    std::vector<std::uint8_t> bytes(data, data + size);
    if (FuzzTaggedBytes(bytes, ImageInfoTableSwapBytes)) {
        Walk(ParseImageInfoTable(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }
    return 0;
}
