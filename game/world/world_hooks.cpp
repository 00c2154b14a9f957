/*
 * Holds the program-wide hook set; a swap shows through references already handed out.
 */
#include "game/world/world_hooks.h"

namespace {

WorldHooks gHooks;

} // namespace

const WorldHooks& GetWorldHooks() {
    return gHooks;
}

void SetWorldHooks(const WorldHooks& hooks) {
    gHooks = hooks;
}

void ResetWorldHooks() {
    gHooks = WorldHooks{};
}
