/*
 * Lets the sound layer find the level object that owns a sound record and reach that object's
 * emitter. Find turns a kind, a cell and a word into an untyped owner pointer, which Add and
 * Remove later cast back, so it must be the address of the SoundEmitter part. InstallSoundOwners
 * stores the searches before it hands over the hook table, so Find already has them on its first
 * call.
 */
#include "game/world/sound_owners.h"

#include "engine/sound/positional_sounds.h"
#include "game/world/game_object.h"
#include "game/world/sound_emitter.h"
#include "game/world/volume_skin.h"
#include "game/world/world_hooks.h"

namespace {

SoundOwnerSearches gSearches;

bool InLevel(const CellQuery& level, const CellPoint& c) {
    CellPoint a;
    CellPoint b;
    level.LevelBounds(a, b);
    // The corners are not a plain minimum and maximum: a holds the highest x and z but the lowest
    // y, and b the opposite. Both corners belong to the level.
    return c.x >= b.x && c.x <= a.x && c.y >= a.y && c.y <= b.y && c.z >= b.z && c.z <= a.z;
}

// The emitter's own address: the one its calls into the sound layer carry.
void* OwnerOf(SoundEmitter* emitter) {
    // The emitter may lie at an offset inside its object, so the object's own address would not
    // survive the cast back in Add and Remove.
    return static_cast<void*>(emitter);
}

void* Find(std::uint8_t kind, const SoundCell& cell, std::uint16_t word) {
    const CellQuery* level = GetCellQuery();
    const CellPoint c{cell.x, cell.y, cell.z};
    if (level == nullptr || !InLevel(*level, c)) {
        return nullptr;
    }
    switch (kind) {
    case kSoundOwnerCharacter:
        // The cast crosses from the game object to its emitter base and gives null both for no
        // object and for one without an emitter.
        return gSearches.characterById == nullptr ? nullptr
                                                  : OwnerOf(dynamic_cast<SoundEmitter*>(gSearches.characterById(word)));
    case kSoundOwnerVolume:
        return OwnerOf(dynamic_cast<SoundEmitter*>(level->VolumeAt(c)));
    case kSoundOwnerSkin: {
        // The word packs two bytes, the slot low and the selector high: 0x0302 asks for slot 2
        // with selector 3.
        EmitterSkin* skin = gSearches.skinAt == nullptr ? nullptr
                                                        : gSearches.skinAt(c, static_cast<std::uint8_t>(word & 0xFF),
                                                                           static_cast<std::uint8_t>(word >> 8));
        return skin == nullptr ? nullptr : OwnerOf(skin);
    }
    case kSoundOwnerItem:
        return OwnerOf(dynamic_cast<SoundEmitter*>(GetWorldHooks().findItem(c, static_cast<std::int16_t>(word))));
    default:
        return nullptr;
    }
}

std::uint16_t Add(void* owner, std::uint32_t effect, std::uint32_t soundId, std::uint16_t keep) {
    return SoundEmitterAdd(*static_cast<SoundEmitter*>(owner), effect, soundId, keep);
}

void Remove(void* owner, std::uint32_t effect) {
    SoundEmitterRemove(*static_cast<SoundEmitter*>(owner), effect);
}

constexpr SoundOwnerHooks kWorldOwners{Find, Add, Remove};

} // namespace

void InstallSoundOwners(const SoundOwnerSearches& searches) {
    gSearches = searches;
    SetSoundOwnerHooks(&kWorldOwners);
}

void RemoveSoundOwners() {
    gSearches = {};
    SetSoundOwnerHooks(nullptr);
}
