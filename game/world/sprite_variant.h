#pragma once

// One extra sprite pack chosen by the owner's base resource id and a small signed variant index: the
// colouring of players, Monks, bombs and linked items. The owner hands the pack's colour table to the
// sprite drawing, so one set of byte-coded frames shows in several colourings.
#include <cstdint>

#include "engine/display/sprite_pack.h"

class SpriteVariant {
public:
    SpriteVariant() = default;
    SpriteVariant(const SpriteVariant&) = delete;
    SpriteVariant& operator=(const SpriteVariant&) = delete;
    virtual ~SpriteVariant();

    // The owner's base pack id; 0 here.
    virtual std::uint32_t SpriteVariantBaseId() const { return 0; }

    SpritePackHandle pack = 0; // locked while held, so the table below stays valid
    const std::uint16_t* colours = nullptr;
    std::uint8_t locked = 0;
    std::int8_t index = 0; // 0 after a fall-back to the base pack, -1 when not even that exists
};

// Releases the held pack and holds the given one (0: none); answers the new colour table. Only a
// byte-coded pack has a colour table; any other pack is held without one.
const std::uint16_t* SpriteVariantUsePack(SpriteVariant& variant, SpritePackHandle pack);
// Holds pack base + index, else the base pack with index 0, else nothing with index -1.
void SpriteVariantSet(SpriteVariant& variant, std::int8_t index);
// The index moves in 8 bits: one step up from 127 asks for -128.
void SpriteVariantStep(SpriteVariant& variant, std::int8_t step);
