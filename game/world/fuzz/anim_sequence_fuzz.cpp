// Arbitrary bytes as an 'Sdt' animation sequence: parsed as they stand (data in machine order is never
// converted) and after the byte-order fix-up; every keyframe and event of an accepted sequence read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/world/anim_sequence.h"
#include "game/world/fuzz/fuzz_tagged.h"

namespace {

void Walk(AnimSequence* s) {
    if (s == nullptr) {
        return;
    }
    std::uint32_t sum = AnimFirstKeyframeTime(s) + AnimLastKeyframeTime(s);
    for (int i = -1; i <= s->keyframeCount; ++i) {
        sum += AnimKeyframeLabel(s, i) + AnimKeyframeTime(s, i) + AnimKeyframeActions(s, i) +
               AnimKeyframeEventKind(s, i) + AnimKeyframeEventArgument(s, i);
    }
    for (int i = 0; i < s->startCount; ++i) {
        sum += s->startEvents[i].argument;
    }
    for (int i = 0; i < s->endCount; ++i) {
        sum += s->endEvents[i].kind;
    }
    volatile std::uint32_t sink = sum;
    (void)sink;
    ReleaseAnimSequence(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    Walk(ParseAnimSequence(data, static_cast<std::uint32_t>(size)));
    std::vector<std::uint8_t> bytes(data, data + size);
    if (FuzzTaggedBytes(bytes, AnimSequenceSwapBytes)) {
        Walk(ParseAnimSequence(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }
    return 0;
}
