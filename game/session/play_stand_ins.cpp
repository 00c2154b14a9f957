/*
 * Fills the session hooks with a simple play loop. A pending command in the World is carried out
 * first and reported as true, which takes the place of a step; otherwise the play hook steps the
 * World and the network hook updates the view.
 */
#include "game/session/play_stand_ins.h"

#include <cstdio>

#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "game/world/world.h"
#include "game/world/world_step.h"

namespace {

constexpr std::uint16_t kCommandLoadLevel = '2';
constexpr std::uint16_t kCommandLevelReady = 'F';
constexpr std::uint16_t kCommandRunning = '\n';

} // namespace

bool StandInPlayCommand() {
    World* world = GetWorld();
    if (world == nullptr || world->playCommand == kCommandRunning || world->playCommand == 0) {
        return false;
    }
    switch (world->playCommand) {
    case kCommandLoadLevel:
        if (WorldReloadLevel(*world) == 0 || WorldStartLevel(*world) == 0) {
            std::fprintf(stderr, "Error loading level!\n");
            // A failed load is marked as running, so it is not tried again on the next call.
            world->playCommand = kCommandRunning;
        }
        break;
    case kCommandLevelReady:
        // Nobody moves the clock on before the players do; the level's time counts from its start.
        SetLevelSeconds(0);
        SetLevelClockRunning(true);
        world->playCommand = kCommandRunning;
        GameViewInvalidate();
        break;
    default:
        world->playCommand = kCommandRunning;
        break;
    }
    // Cleared after each command that ran, so its argument cannot carry over to the next one.
    world->commandArgument = 0;
    return true;
}

void InstallPlayStandIns() {
    SessionHooks& h = GetSessionHooks();
    h.runPendingPlayCommand = [] { return StandInPlayCommand(); };
    h.gamePlayStep = [] { StepWorld(nullptr); };
    h.gameNetStep = [] {
        GameViewTrack(0);
        GameViewUpdate();
    };
}
