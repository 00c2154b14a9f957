// Arbitrary bytes as the level-set progress records of a saved game and an 'lvs' resource. The first byte
// picks the progress records' byte order (bit 0); the next 90 bytes are the records, the rest the set.
// A bad set must be refused; an accepted one must write a resource that reads back to one writing the same
// bytes, and the progress records read must write and read back to the same table.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/byte_stream.h"
#include "game/world/level_set.h"
#include "tools/fixtures/fuzz_written.h"

namespace {

std::vector<std::uint8_t> WrittenSet(const LevelSet& set, std::size_t readBytes) {
    return fixtures::FuzzWritten(readBytes, 1 << 22, [&](ByteStream& s) { return set.Write(s); });
}

std::vector<std::uint8_t> WrittenProgress() {
    std::vector<std::uint8_t> out(kLevelSetProgressBytes);
    ByteStream s;
    ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
    if (LevelSetProgressWrite(s) == 0) {
        __builtin_trap();
    }
    return out;
}

void CheckProgress(const std::uint8_t* data, std::size_t size, bool swap) {
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(data), static_cast<std::uint32_t>(size));
    s.swap = swap ? 1 : 0;
    ResetLevelSetProgress();
    const std::vector<std::uint8_t> before = WrittenProgress();
    if (LevelSetProgressRead(s) == 0) {
        if (WrittenProgress() != before) {
            __builtin_trap(); // a short block changed the table
        }
        return;
    }
    std::vector<std::uint8_t> first = WrittenProgress();
    ByteStreamOpenMemory(s, first.data(), static_cast<std::uint32_t>(first.size()));
    if (LevelSetProgressRead(s) == 0 || WrittenProgress() != first) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 0x20000) {
        return 0;
    }
    const std::size_t progress = std::min<std::size_t>(size - 1, kLevelSetProgressBytes);
    CheckProgress(data + 1, progress, (data[0] & 1) != 0);
    std::vector<std::uint8_t> resource(data + 1 + progress, data + size);
    ByteStream s;
    ByteStreamOpenMemory(s, resource.data(), static_cast<std::uint32_t>(resource.size()));
    LevelSet set;
    if (set.Read(s) == 0) {
        return 0;
    }
    const std::vector<std::uint8_t> first = WrittenSet(set, resource.size());
    LevelSet again;
    ByteStreamOpenMemory(s, first.data(), static_cast<std::uint32_t>(first.size()));
    if (again.Read(s) == 0 || WrittenSet(again, first.size()) != first) {
        __builtin_trap();
    }
    return 0;
}
