// Arbitrary bytes as an 'Ssa' sound set: packed as set 1 and loaded through the resource manager with the
// byte-order callback, and read from memory as they are. A count the data cannot hold must be refused
// before anything is swapped or copied; an accepted set hands out only its own ids.
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/sound/sound_set.h"
#include "tools/fixtures/fuzz_pack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void HandOut(SoundSet* set) {
    for (int i = 0; i < 2 * set->count + 2; ++i) {
        const std::uint32_t id = NextSoundInSet(set);
        if (set->count != 0 &&
            std::find(set->ids.get(), set->ids.get() + set->count, id) == set->ids.get() + set->count) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x10000) {
        return 0;
    }
    static const bool started = [] {
        FileInit();
        return MemHandleInit(1000, 200) == 1;
    }();
    if (!started) {
        return 0;
    }
    const auto n = static_cast<std::uint32_t>(size);
    std::vector<std::uint8_t> copy(data, data + size);
    if (SsaConvertByteOrder(copy.data(), n) == 0 && size > 0 && std::memcmp(copy.data(), data, size) != 0) {
        __builtin_trap();
    }
    SoundSet direct;
    if (ReadSoundSetFromMemory(direct, data, n) != 0) {
        HandOut(&direct);
    }

    static const std::string path = fixtures::FuzzPackPath("ssa", "S.KVX");
    if (!fixtures::FuzzOpenPack(path,
                                {fixtures::MakeResource("Ssa", 1, std::vector<std::uint8_t>(data, data + size))})) {
        __builtin_trap(); // the container is sound; only its resource is arbitrary
    }
    if (CreateSoundSetCache(2, 2) == 0) {
        __builtin_trap();
    }
    if (SoundSet* set = GetSoundSet(1)) {
        HandOut(set);
    }
    DestroySoundSetCache();
    if (IsResourceInUse(kSsaResourceType, 1) != 0) {
        __builtin_trap(); // the cache gave every set's resource back
    }
    ResourceManagerShutdown();
    return 0;
}
