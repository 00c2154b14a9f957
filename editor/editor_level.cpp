/*
 * Makes an empty level, then starts it only if a World exists and making succeeded.
 */
#include "editor/editor_level.h"

#include "editor/palette_cells.h"
#include "game/world/world.h"

int EditorStartNewLevel() {
    World* world = GetWorld();
    VolumeCellsForgetMirror(nullptr);
    return world != nullptr && WorldNewLevel(*world) == 1 && WorldStartLevel(*world) == 1 ? 1 : 0;
}
