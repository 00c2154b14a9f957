#pragma once

// What volumes, skins and the world step ask of the parts of the program above them: the level grid, the
// World, the game view, the characters, the items and the network mode. Those parts install their answers
// here when they come up; until then every hook answers "none" (no level, no World, nothing to draw or
// tell), so the objects' own paths for an absent level and World run. Volumes and characters at a cell
// come from the probe level (GetCellQuery).
#include <cstdint>

#include "engine/display/geometry.h"
#include "game/world/cell_point.h"

class GameObject;
class Volume;
class VolumeList;
class VolumeSkin;
class SkinList;
struct PlayerControlMap;

struct WorldHooks {
    // The network mode: non-zero on the side that runs the world (single play and the host).
    std::uint16_t (*simulating)() = [] { return std::uint16_t{1}; };

    // The level grid.
    void (*touchCell)(const CellPoint& cell, std::uint16_t command) = [](const CellPoint&, std::uint16_t) {};
    void (*signalCell)(const CellPoint& cell, std::uint16_t command) = [](const CellPoint&, std::uint16_t) {};
    void (*propagateOverlay)(Volume& volume, std::uint16_t notify) = [](Volume&, std::uint16_t) {};
    // A volume that becomes see-through stops passing its overlay down.
    void (*unlinkOverlay)(Volume& volume, std::uint16_t notify) = [](Volume&, std::uint16_t) {};
    // The slot-0 base skin of the volume at a cell; null when there is none.
    VolumeSkin* (*baseSkinAt)(const CellPoint& cell) = [](const CellPoint&) {
        return static_cast<VolumeSkin*>(nullptr);
    };

    // The World.
    // The local player's cell and image flags; false when the World has no character for it.
    bool (*localPlayer)(CellPoint& cell, std::uint16_t& imageFlags) = [](CellPoint&, std::uint16_t&) { return false; };
    // The mask of an overlay number (one byte per pixel, row by row); false when the World has none.
    bool (*overlayMask)(std::uint8_t overlay, std::uint16_t& width, std::uint16_t& height, const std::uint8_t*& bytes) =
        [](std::uint8_t, std::uint16_t&, std::uint16_t&, const std::uint8_t*&) { return false; };
    // True when the skin belongs to the current World's level.
    bool (*skinInWorld)(const VolumeSkin& skin) = [](const VolumeSkin&) { return false; };
    VolumeList* (*animatedVolumes)() = [] { return static_cast<VolumeList*>(nullptr); };
    SkinList* (*activeSkins)() = [] { return static_cast<SkinList*>(nullptr); };
    GameObject* (*findItem)(const CellPoint& cell, std::int16_t kind) = [](const CellPoint&, std::int16_t) {
        return static_cast<GameObject*>(nullptr);
    };

    // The game view: draws the characters standing before a volume's cell, and its player mask (the rect in
    // view pixels and one byte per pixel); false while the mask is off.
    void (*drawObjectsBefore)(const CellPoint& cell, const Rect16& clip,
                              std::uint16_t flag) = [](const CellPoint&, const Rect16&, std::uint16_t) {};
    // Around the level's volumes in one rectangle's draw: the pass that merges the characters and items in,
    // and its end, which draws what no volume came after.
    void (*beginObjectDraw)() = [] {};
    void (*endObjectDraw)(const Rect16& clip) = [](const Rect16&) {};
    bool (*playerMask)(Rect16& rect, const std::uint8_t*& bytes) = [](Rect16&, const std::uint8_t*&) { return false; };

    // The characters.
    // A volume opens on the characters of its cell (before it is set open).
    void (*killCharactersInCell)(Volume& volume) = [](Volume&) {};
    std::uint16_t (*stateClass)(GameObject& character) = [](GameObject&) { return std::uint16_t{0}; };
    bool (*isMonk)(GameObject& character) = [](GameObject&) { return false; };
    void (*characterStep)(const PlayerControlMap* controlMap) = [](const PlayerControlMap*) {};
    void (*resetCharacterStepCounter)() = [] {};

    // The items: tells the bombs lying on the cell above that their support opened (1) or closed (2).
    void (*notifyBombs)(const CellPoint& cell, std::uint16_t mode) = [](const CellPoint&, std::uint16_t) {};
    void (*itemListTick)() = [] {};
    void (*itemListTickDisplay)() = [] {};
    void (*resetItemPassCounter)() = [] {};
};

const WorldHooks& GetWorldHooks();
// Installs a whole set (tests, and the parts above as they come); ResetWorldHooks restores the stand-ins.
void SetWorldHooks(const WorldHooks& hooks);
void ResetWorldHooks();
