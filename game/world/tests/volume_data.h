#pragma once

// Resources and readers the volume and skin tests share: image-info table 6 with records for a few skins,
// the sprite pack they show, and a reader that builds a volume from its record as the level does.
#include <cstdint>
#include <vector>

#include "engine/core/byte_stream.h"
#include "game/world/volume.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/xpk_writer.h"

namespace volume_data {

inline constexpr std::uint16_t kTable = 60;       // the 'Rdt' resource of table 6
inline constexpr std::uint32_t kPicture = 7000;   // a sprite pack that exists
inline constexpr std::uint32_t kNoPicture = 7999; // one that does not

// A table-6 record: skin flags in values 1 and 2, the overlay window in bytes 8-10, the pass byte in 12.
inline fixtures::RdtRecord SkinRecord(std::uint32_t animation, std::uint32_t picture, std::uint32_t skinFlags,
                                      std::uint8_t pass, std::uint8_t low = 0, std::uint8_t high = 0,
                                      std::uint8_t value = 0) {
    fixtures::RdtRecord r;
    r.animationId = animation;
    r.pictureId = picture;
    r.imageKind = 4;
    r.extras = {0,   static_cast<std::uint16_t>(skinFlags & 0xFFFF), static_cast<std::uint16_t>(skinFlags >> 16),
                0,   static_cast<std::uint16_t>(low | (high << 8)),  value,
                pass};
    return r;
}

inline std::vector<std::uint8_t> OnePixelPack() {
    fixtures::XpkPack pack;
    pack.colours = {0x7FFF};
    const fixtures::XpkPixel pixel{fixtures::XpkPixel::kOpaque, 0, 0};
    pack.frames = {fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, {{pixel, pixel}})};
    return fixtures::WriteXpk(pack);
}

// Type id (from version 11), kind (0xFFFF is kind 1), the class by the kind, then its own record. Null for a
// kind that builds nothing or a bad record.
inline Volume* ReadVolumeObject(ByteStream& stream, std::uint8_t version) {
    if (version >= kStreamVersionTypeId) {
        ByteStreamReadU16(stream);
    }
    std::uint16_t kind = ByteStreamReadU16(stream);
    if (ByteStreamFailed(stream)) {
        return nullptr;
    }
    Volume* volume = CreateVolumeByKind(kind == 0xFFFF ? 1 : kind);
    if (volume != nullptr && volume->Read(stream, version) == 0) {
        DeleteVolumeRef(volume);
    }
    return volume;
}

inline Volume* ReadVolumeBytes(std::vector<std::uint8_t> bytes, std::uint8_t version, bool bigEndian = false) {
    ByteStream s;
    ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    s.swap = bigEndian ? 1 : 0;
    return ReadVolumeObject(s, version);
}

inline std::vector<std::uint8_t> WriteVolumeBytes(Volume& volume, std::uint8_t version) {
    std::vector<std::uint8_t> buffer(4096);
    ByteStream s;
    ByteStreamOpenMemory(s, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    if (volume.Write(s, version) == 0) {
        return {};
    }
    buffer.resize(s.position);
    return buffer;
}

} // namespace volume_data
