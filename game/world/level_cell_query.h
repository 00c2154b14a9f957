#pragma once

// The cell probes' view of a running level: its box, the volumes of its grid and the characters of an
// actor list, each asked for anew through the owner's accessors, so a level read again or lists made
// anew are seen at once.
#include "game/world/cell_point.h"

class CharacterList;
class VolumeMap;

class LevelCellQuery : public CellQuery {
public:
    using MapAccess = const VolumeMap* (*)();
    using CharacterAccess = CharacterList* (*)();
    LevelCellQuery(MapAccess map, CharacterAccess characters) : map_(map), characters_(characters) {}

    // No level gives an empty box (corner A before corner B), which no cell is inside.
    void LevelBounds(CellPoint& cornerA, CellPoint& cornerB) const override;
    GameObject* VolumeAt(const CellPoint& cell) const override;
    GameObject* CharacterAt(const CellPoint& cell) const override;
    std::uint32_t VolumeFlags(const GameObject& volume) const override;
    std::uint8_t VolumePassMask(const GameObject& volume) const override;
    bool IsKind4(const GameObject& volume) const override;
    bool IsKind5(const GameObject& volume) const override;
    bool VolumeHasKey8Toward(const GameObject& volume, std::uint8_t direction) const override;
    bool VolumeHasKey8Skin(const GameObject& volume, int slot) const override;

private:
    MapAccess map_;
    CharacterAccess characters_;
};
