/*
 * Answers the cell probes' questions from whatever level is running at the moment of the call. The
 * box, volume and character lookups call their accessor afresh and give an empty answer when the
 * accessor or its result is null. The other probes take an object found earlier, treat it as a
 * Volume and read its fields or ask about its kind and skins.
 */
#include "game/world/level_cell_query.h"

#include "game/world/character_list.h"
#include "game/world/volume_map.h"

namespace {

// Everything the grid hands out is a volume.
const Volume& AsVolume(const GameObject& object) {
    // The cast is unchecked, so passing an object that is not a Volume is undefined behaviour.
    return static_cast<const Volume&>(object);
}

} // namespace

void LevelCellQuery::LevelBounds(CellPoint& cornerA, CellPoint& cornerB) const {
    const VolumeMap* map = map_ != nullptr ? map_() : nullptr;
    if (map == nullptr) {
        cornerA = {0, 0, -1};
        cornerB = {0, 0, 0};
        return;
    }
    cornerA = map->boxA;
    cornerB = map->boxB;
}

GameObject* LevelCellQuery::VolumeAt(const CellPoint& cell) const {
    const VolumeMap* map = map_ != nullptr ? map_() : nullptr;
    return map != nullptr ? FindVolumeAt(*map, cell) : nullptr;
}

GameObject* LevelCellQuery::CharacterAt(const CellPoint& cell) const {
    CharacterList* list = characters_ != nullptr ? characters_() : nullptr;
    return list != nullptr ? CharacterListFindAt(*list, cell) : nullptr;
}

std::uint32_t LevelCellQuery::VolumeFlags(const GameObject& volume) const {
    return AsVolume(volume).volumeFlags;
}

std::uint8_t LevelCellQuery::VolumePassMask(const GameObject& volume) const {
    return AsVolume(volume).passMask;
}

bool LevelCellQuery::IsKind4(const GameObject& volume) const {
    return AsVolume(volume).IsKind4() != 0;
}

bool LevelCellQuery::IsKind5(const GameObject& volume) const {
    return AsVolume(volume).IsKind5() != 0;
}

bool LevelCellQuery::VolumeHasKey8Toward(const GameObject& volume, std::uint8_t direction) const {
    // The leading :: picks the free function; without it the name would find this member again,
    // which would call itself without end.
    return ::VolumeHasKey8Toward(AsVolume(volume), direction);
}

bool LevelCellQuery::VolumeHasKey8Skin(const GameObject& volume, int slot) const {
    return ::VolumeHasKey8Skin(AsVolume(volume), slot);
}
