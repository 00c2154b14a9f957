// Arbitrary bytes as a 'Tsd' transition table: parsed as they stand and after the byte-order fix-up;
// every entry of an accepted table looked up again, and a few keys that no table is sorted for.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/world/anim_transitions.h"
#include "game/world/fuzz/fuzz_tagged.h"

namespace {

void Walk(AnimTransitions* t) {
    if (t == nullptr) {
        return;
    }
    std::uint32_t via = 0;
    std::uint16_t label = 0;
    for (int i = 0; i < t->count && i < 256; ++i) {
        const AnimTransition& e = t->entries[i];
        AnimTransitionsLookup(t, e.fromAnimation, static_cast<std::uint16_t>(e.fromLabel + 1), e.toAnimation,
                              static_cast<std::uint16_t>(e.toLabel + 1), &via, &label);
        AnimTransitionsLookup(t, e.fromAnimation, 0, e.toAnimation, 0, &via, &label);
    }
    AnimTransitionsLookup(t, 0, 0, 0, 0, &via, &label);
    AnimTransitionsLookup(t, 0xFFFFFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFF, &via, &label);
    ReleaseAnimTransitions(t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    Walk(ParseAnimTransitions(data, static_cast<std::uint32_t>(size)));
    std::vector<std::uint8_t> bytes(data, data + size);
    if (FuzzTaggedBytes(bytes, AnimTransitionsSwapBytes)) {
        Walk(ParseAnimTransitions(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }
    return 0;
}
