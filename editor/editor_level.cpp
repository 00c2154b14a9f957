#include "editor/editor_level.h"

#include "game/world/world.h"

int EditorStartNewLevel() {
    World* world = GetWorld();
    return world != nullptr && WorldNewLevel(*world) == 1 && WorldStartLevel(*world) == 1 ? 1 : 0;
}
