// Arbitrary bytes as a volume record with its skins, as a level holds them. The first byte picks the byte
// order (bit 0) and the stream version (the rest, modulo the versions in use); the others are the record.
// A bad record must be refused without leaking the skins read before it; an accepted volume must write a
// record that reads back to one writing the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/byte_stream.h"
#include "game/world/fuzz/fuzz_world.h"
#include "game/world/volume.h"
#include "tools/fixtures/fuzz_written.h"

namespace {

constexpr std::uint8_t kVersions[] = {10, 11, 16, 17, 22, 23};

Volume* ReadVolume(std::uint8_t* data, std::size_t size, std::uint8_t version, bool swap) {
    ByteStream s;
    ByteStreamOpenMemory(s, data, static_cast<std::uint32_t>(size));
    s.swap = swap ? 1 : 0;
    if (version >= kStreamVersionTypeId) {
        ByteStreamReadU16(s);
    }
    const std::uint16_t kind = ByteStreamReadU16(s);
    if (ByteStreamFailed(s)) {
        return nullptr;
    }
    Volume* volume = CreateVolumeByKind(kind == 0xFFFF ? 1 : kind);
    if (volume != nullptr && volume->Read(s, version) == 0) {
        DeleteVolumeRef(volume);
    }
    return volume;
}

std::vector<std::uint8_t> Written(Volume& volume, std::uint8_t version, std::size_t readBytes) {
    // Three slots of at most 255 skins of a record each fit in 1 MiB.
    return fixtures::FuzzWritten(readBytes, 1 << 20, [&](ByteStream& s) { return volume.Write(s, version); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool started = FuzzStartWorld("gp2_fuzz_volume");
    if (!started || size < 1 || size > 0x10000) {
        return 0;
    }
    const bool swap = (data[0] & 1) != 0;
    const std::uint8_t version = kVersions[(data[0] >> 1) % sizeof(kVersions)];
    std::vector<std::uint8_t> record(data + 1, data + size);
    Volume* volume = ReadVolume(record.data(), record.size(), version, swap);
    if (volume == nullptr) {
        return 0;
    }
    std::vector<std::uint8_t> first = Written(*volume, 23, record.size());
    DeleteVolumeRef(volume);
    Volume* again = ReadVolume(first.data(), first.size(), 23, false);
    if (again == nullptr || Written(*again, 23, first.size()) != first) {
        __builtin_trap();
    }
    DeleteVolumeRef(again);
    return 0;
}
