#include "game/frontend/game_frame.h"

#include "engine/core/stopwatch.h"
#include "engine/sound/positional_sounds.h"
#include "engine/ui/app_startup.h"
#include "engine/ui/cursor.h"
#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "game/frontend/play_commands.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_bundles.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/net_send.h"
#include "game/session/player_settings.h"
#include "game/session/world_checksum.h"
#include "game/world/ai_settings.h"
#include "game/world/character.h"
#include "game/world/character_roles.h"
#include "game/world/monk_think.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"
#include "game/world/world_hooks.h"
#include "game/world/world_step.h"
#include "platform/window.h"

namespace {

struct FrameState {
    GameFrameHooks hooks;
    // The frame's own clock: the pacing of the sends and the join wait.
    Stopwatch watch = 0;
    std::uint32_t lastSend = 0;
    bool sentThisRun = false;
    // Enter was up in the previous frame.
    bool enterWasUp = false;
};
FrameState g;

std::uint32_t Now() {
    // A stopwatch freed behind our back (a reset of all of them) is made again.
    if (StopwatchIsRunning(g.watch) == 0) {
        g.watch = StopwatchAlloc();
        StopwatchStart(g.watch);
        g.sentThisRun = false;
    }
    return StopwatchElapsed(g.watch);
}

std::int32_t Since(std::uint32_t now, std::uint32_t then) {
    return static_cast<std::int32_t>(now - then);
}

int ApplyWorld(std::uint32_t type) {
    return g.hooks.applyWorldMessages ? g.hooks.applyWorldMessages(type) : NetApplyWorldMessages(type);
}

bool NetworkGame() {
    return NetGetMode() != kNetModeSingle;
}

void ToggleChat(World& world) {
    const bool enterDown = InputKeyDown(platform::VK_RETURN) != 0;
    if ((GetRunFlags() & kRunMenus) == 0) {
        if (enterDown && g.enterWasUp) {
            WorldSetChatEntryOpen(world, 1);
        } else if (!enterDown && world.chat.open != 0) {
            // The typed characters reach the entry through the menu pump from now on.
            AddRunFlags(kRunMenus);
            GetSessionHooks().inputFlushKeys();
        }
    }
    g.enterWasUp = !enterDown;
}

// A client waits here until the first world records of the level arrive; false when they never came. The
// side that runs the world has it already: it applies what is queued and goes on.
bool WaitForWorld() {
    const std::uint32_t began = Now();
    for (;;) {
        ServiceBackgroundTasks();
        ApplyWorld(kNetMsgWorldRemove);
        const int added = ApplyWorld(kNetMsgWorldAdd);
        if (GetJoinWait() == 0 || added > 0 || SimulatingFlag() != 0) {
            return true;
        }
        if (Since(Now(), began) >= static_cast<std::int32_t>(kJoinWaitMs)) {
            CursorRestore();
            ShowMessage("Unable to Join Game.");
            PostGameEvent(kGameEventGameOver);
            return false;
        }
    }
}

Character* LocalSyncedCharacter(World& world) {
    const std::uint16_t id = GetLocalCharacterId();
    return SimulatingFlag() != 0 ? WorldFindCharacter(world, id) : WorldFindSyncedCharacter(world, id);
}

} // namespace

GameFrameHooks& GetGameFrameHooks() {
    return g.hooks;
}

void RunFrame() {
    SessionHooks& hooks = GetSessionHooks();
    hooks.inputPollAll();
    if (World* world = GetWorld(); world != nullptr && NetworkGame()) {
        ToggleChat(*world);
    }
    if (World* world = GetWorld(); world != nullptr && world->chat.open != 0) {
        WorldInvalidateChatLine(*world);
    }
    FrameTick();
    if ((GetRunFlags() & kRunMenus) != 0) {
        return;
    }
    if (MenuKeyPressed() != 0) {
        hooks.inputFlushKeys();
        PostGameEvent(kGameEventPause);
    } else {
        hooks.pollDevHotKeys();
    }
}

void SendLocalControls() {
    World* world = GetWorld();
    if (DisplayFlag() == 0 || !NetStepRanThisLevel() || (world != nullptr && world->chat.open != 0)) {
        return;
    }
    const std::uint32_t now = Now();
    if (g.sentThisRun && Since(now, g.lastSend) < static_cast<std::int32_t>(kStepMs)) {
        return;
    }
    g.lastSend = now;
    g.sentThisRun = true;
    std::uint32_t mask = 0;
    ReadControls(GetActiveControlBindings(), mask);
    // The host tells a silent player from one standing still by the no-direction bit.
    NetSendControls(mask == 0 ? kActionNoDirection : mask);
}

void GamePlayStep() {
    PlayerControlMap& map = GetPlayerControlMap();
    const bool simulating = SimulatingFlag() != 0;
    if (simulating) {
        ApplyPlayerControls(map);
        World* world = GetWorld();
        // The Monks wait until the players have started the level's clock.
        if (world != nullptr && world->level != nullptr && world->level->rulesFlag != 0) {
            if (AiSettings* settings = GetAiSettings()) {
                DriveMonks(*settings, &map);
            }
        }
    }
    StepWorld(&map);
    if (simulating) {
        NetSendBundles();
        TraceHostWorld(NetLastBundleSequence());
    }
}

void GameNetStep() {
    if (!WaitForWorld()) {
        return;
    }
    SetJoinWait(0);
    if (HasPositionalSounds()) {
        ServicePositionalSounds();
    }
    ApplyWorld(kNetMsgWorldState);
    if (SimulatingFlag() == 0) {
        const AppliedBundleSequences applied = NetTakeAppliedSequences();
        TraceClientWorld(applied.highest, applied.lowest);
    }
    SessionHooks& hooks = GetSessionHooks();
    hooks.gameViewTrack(0);
    NetPlaySounds();
    if (World* world = GetWorld()) {
        if (Character* local = LocalSyncedCharacter(*world)) {
            SetListener({local->position.x, local->position.y, local->position.z});
            WorldMessageLineTick(*world);
        }
    }
    hooks.gameViewUpdate();
}

void InstallGameFrame() {
    // Each character moves by the mask the play step stored under its id.
    CharacterRuleHooks rules = GetCharacterRuleHooks();
    rules.actionMask = [](const PlayerControlMap* map, Character& character) {
        return map != nullptr ? IdValueMapGet(const_cast<PlayerControlMap&>(*map), character.id) : std::uint32_t{0};
    };
    SetCharacterRuleHooks(rules);
    MonkHooks monks = GetMonkHooks();
    monks.storeMask = [](PlayerControlMap* map, Character& monk, std::uint32_t mask) {
        if (map != nullptr) {
            IdValueMapSet(*map, monk.id, mask);
        }
    };
    SetMonkHooks(monks);
    // Only the side that runs the world steps its objects; the others build them from the host's records.
    WorldHooks world = GetWorldHooks();
    world.simulating = [] { return SimulatingFlag(); };
    SetWorldHooks(world);
    // The game core's start puts it in place with the queues that the frame's steps read.
    GetGameCoreHooks().netGameHandler = NetDispatchGame;
    SessionHooks& h = GetSessionHooks();
    h.runFrame = [] { RunFrame(); };
    h.runPendingPlayCommand = [] { return RunPendingPlayCommand(); };
    h.sendLocalControls = [] { SendLocalControls(); };
    h.gamePlayStep = [] { GamePlayStep(); };
    h.gameNetStep = [] { GameNetStep(); };
    h.isSimulating = [] { return SimulatingFlag() != 0; };
}

void GameFrameReset() {
    StopwatchFree(g.watch);
    g = FrameState{};
}
