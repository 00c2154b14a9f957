// Arbitrary bytes as a tagged resource: packed as mask list 1 and asked for through the resource manager
// with the mask-list converter. Bad tags, counts and offsets must be refused; an accepted list must answer
// its accessors from inside the resource, and come back converted the same way after a discard.
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "tools/fixtures/fuzz_pack.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {} // namespace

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
    static const std::string path = fixtures::FuzzPackPath("tagged", "M.KVX");
    if (!fixtures::FuzzOpenPack(path,
                                {fixtures::MakeResource("MSK", 1, std::vector<std::uint8_t>(data, data + size))})) {
        __builtin_trap(); // the container is sound; only its resource is arbitrary
    }
    MemHandle list = GetMaskList(1);
    if (list != 0) {
        const auto* base = static_cast<const std::uint8_t*>(MemHandleLock(list));
        const std::uint8_t* end = base + MemHandleSize(list);
        const int count = MaskListCount(list);
        for (int i = -1; i <= count; ++i) {
            MaskListWidth(list, i);
            MaskListHeight(list, i);
            const std::uint8_t* mask = MaskListData(list, i);
            if (mask != nullptr && (mask < base || mask > end)) {
                __builtin_trap();
            }
            if (mask != nullptr && mask < end) {
                (void)*static_cast<const volatile std::uint8_t*>(mask);
            }
        }
        MemHandleUnlock(list);
        // Read again after a discard, the list must come back as it was handed out: in machine order.
        const std::vector<std::uint8_t> before(base, end);
        if (MemHandleDiscard(list) != 1) {
            __builtin_trap();
        }
        const auto* again = static_cast<const std::uint8_t*>(MemHandleLock(list));
        if (again == nullptr || MemHandleSize(list) != before.size() ||
            !std::equal(before.begin(), before.end(), again)) {
            __builtin_trap();
        }
        MemHandleUnlock(list);
        ReleaseMaskList(&list);
    }
    fixtures::FuzzCloseResources();
    return 0;
}
