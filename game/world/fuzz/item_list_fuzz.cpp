// Arbitrary bytes as an item list, as a level holds it. The first byte picks the byte order (bit 0) and the
// stream version (the rest, modulo the versions in use); the others are the list. A bad list must be
// refused without leaking the items read before the fault; an accepted list must write a list that reads
// back to one writing the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/byte_stream.h"
#include "engine/core/error_handler.h"
#include "game/world/item_list.h"

namespace {

constexpr std::uint8_t kVersions[] = {10, 11, 17, 18, 19, 20, 23};

int Read(const std::vector<std::uint8_t>& bytes, std::uint8_t version, bool swap, ItemList*& list) {
    ByteStream s;
    ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    s.swap = swap ? 1 : 0;
    return ItemListRead(s, version, list);
}

std::vector<std::uint8_t> Written(const ItemList* list, std::uint8_t version) {
    // Records are at most 14 bytes.
    std::vector<std::uint8_t> out(4 + 16 * static_cast<std::size_t>(list == nullptr ? 0 : list->count));
    ByteStream s;
    ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
    if (ItemListWrite(list, s, version) == 0) {
        __builtin_trap();
    }
    out.resize(s.position);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = [] {
        SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
        return true;
    }();
    if (!started || size < 1 || size > 0x10000) {
        return 0;
    }
    const bool swap = (data[0] & 1) != 0;
    const std::uint8_t version = kVersions[(data[0] >> 1) % sizeof(kVersions)];
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    ItemList* list = nullptr;
    if (Read(bytes, version, swap, list) == 0) {
        if (list != nullptr) {
            __builtin_trap();
        }
        return 0;
    }
    const std::vector<std::uint8_t> first = Written(list, 23);
    DeleteItemList(list);
    ItemList* again = nullptr;
    if (Read(first, 23, false, again) == 0 || Written(again, 23) != first) {
        __builtin_trap();
    }
    DeleteItemList(again);
    return 0;
}
