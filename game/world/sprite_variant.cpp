/*
 * Picks a sprite pack by base id and index and holds it locked while its colour table is in use.
 * Stepping goes through SpriteVariantSet, which goes through SpriteVariantUsePack, where the old
 * pack is given up before the new one is taken. The destructor uses the same path with pack 0.
 */
#include "game/world/sprite_variant.h"

#include "engine/display/sprite_pack_data.h"

namespace {

// Pack ids are 16-bit; a base and index outside that range name no pack.
SpritePackHandle FetchPack(std::uint32_t base, int index) {
    // Summed in 64 bits so that base 0 with index -1 gives -1 and is refused instead of wrapping.
    const std::int64_t id = static_cast<std::int64_t>(base) + index;
    if (id < 0 || id > 0xFFFF) {
        return 0;
    }
    return SpritePackGet(static_cast<std::uint16_t>(id));
}

} // namespace

SpriteVariant::~SpriteVariant() {
    SpriteVariantUsePack(*this, 0);
}

const std::uint16_t* SpriteVariantUsePack(SpriteVariant& variant, SpritePackHandle pack) {
    if (variant.pack != 0) {
        if (variant.locked != 0) {
            MemHandleUnlock(variant.pack);
            variant.locked = 0;
        }
        SpritePackRelease(&variant.pack);
        // The table lies in the pack just released, so the pointer must not outlive it.
        variant.colours = nullptr;
    }
    variant.pack = pack;
    if (pack != 0) {
        const auto* data = static_cast<const std::uint8_t*>(MemHandleLock(pack));
        // A pack that cannot be locked is still held; the flag keeps the later release from
        // unlocking it.
        variant.locked = data != nullptr ? 1 : 0;
        // The pack came through the loader's check, so a byte-coded one holds its whole colour table.
        if (data != nullptr && MemHandleSize(pack) >= kSpritePackHeaderSize &&
            SpritePackDataFormat(data) == kSpritePackByteCoded && SpritePackDataColourCount(data) > 0) {
            variant.colours = SpritePackDataColours(data);
        }
    }
    return variant.colours;
}

void SpriteVariantSet(SpriteVariant& variant, std::int8_t index) {
    const std::uint32_t base = variant.SpriteVariantBaseId();
    SpritePackHandle pack = FetchPack(base, index);
    if (pack == 0) {
        pack = FetchPack(base, 0);
        index = pack == 0 ? -1 : 0;
    }
    variant.index = index;
    SpriteVariantUsePack(variant, pack);
}

void SpriteVariantStep(SpriteVariant& variant, std::int8_t step) {
    // Counts from the stored index, not the one last asked for: if 5 fell back to 0, a step of 1
    // asks for 1.
    SpriteVariantSet(variant, static_cast<std::int8_t>(static_cast<std::uint8_t>(variant.index + step)));
}
