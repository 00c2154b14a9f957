/*
 * Wires the game core into the layers around it by filling hook tables with small adapters. The
 * application layers get the core's start and stop, and the main loop gets event dispatch, object
 * take-down and input polling. The game program adds its mode handler, the record sets, the
 * developer keys and the network pump. Nothing here runs the game; control returns through these
 * hooks later.
 */
#include "game/session/game_install.h"

#include "engine/core/program.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/app_layers.h"
#include "engine/ui/cursor.h"
#include "engine/ui/input_state.h"
#include "game/session/dev_keys.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_mode.h"
#include "game/session/net_send.h"
#include "game/session/net_session.h"
#include "game/session/play_stand_ins.h"
#include "game/session/session_world.h"
#include "game/session/sync_records.h"
#include "game/session/synced_characters.h"
#include "platform/system.h"

void InstallGameCore() {
    InstallMainLoop();
    InstallSessionWorld();
    AppLayers& layers = GetAppLayers();
    layers.startGameCore = [] { return StartGameCore() != 0; };
    layers.stopGameCore = [] { StopGameCore(); };
    layers.setArrowCursor = [] { CursorSet(CursorLoad(kCursorArrow)); };

    SessionHooks& hooks = GetSessionHooks();
    hooks.dispatchGameEvent = [] { return DispatchGameEvent(); };
    hooks.endGameObjects = [] { EndGameObjects(); };
    hooks.inputPollAll = [] { InputPollAll(); };
    hooks.inputAcquireKeyboard = [](bool on) { InputAcquireKeyboard(on ? 1 : 0); };
    hooks.inputAcquireAll = [](bool on) { InputAcquireAll(on ? 1 : 0); };
    hooks.inputFlushKeys = [] { InputFlushKeys(); };
    // The view keeps the game take-down hook that stands at this moment and runs it before its own
    // shutdown, so that hook has to be in place before this call.
    GameViewInstallGameHooks();
    if constexpr (program::kGame) {
        SetProgramModeHandler(GameModeHandler);
        InstallPlayStandIns();
        // What the side that runs the world tells the others, and how a client's copies of the characters
        // take it up.
        InstallSyncRecordSets();
        InstallSyncedCharacters();
        hooks.pollDevHotKeys = [] { PollDevHotKeys(); };
        DevKeyHooks& keys = GetDevKeyHooks();
        keys.networkGame = [] { return NetGetMode() != kNetModeSingle; };
        keys.sendStandingsRequest = [] { NetSendStandingsRequest(); };
        // A level file on its way is given up when its chunks stop coming.
        layers.netPump = [] {
            // The pump's answer is held back until the download timer has been checked, so the
            // caller still learns what the network did, and the check also runs in passes where
            // nothing arrived.
            const int handled = NetPump();
            NetLevelDownloadTick(platform::TimeMs());
            return handled;
        };
    }
}
