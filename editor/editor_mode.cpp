/*
 * Runs the editor as a program mode: the handler's enter message starts the game, a new level and
 * then the UI, and its leave message takes the UI down before the game ends. Between the two,
 * messages reach the UI while a UiManager exists and then the default handler.
 */
#include "editor/editor_mode.h"

#include <array>
#include <cstdio>
#include <new>

#include "editor/control_panel.h"
#include "editor/editor_boxes.h"
#include "editor/editor_document.h"
#include "editor/editor_factory.h"
#include "editor/editor_level.h"
#include "editor/editor_screen.h"
#include "editor/level_edit_hooks.h"
#include "editor/palette_pages.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/app_startup.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_manager.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_mode.h"

namespace {

UiFactory* gFactory = nullptr;
UiManager* gManager = nullptr;

// The level needs the World running, and the UI comes last because its screen works on that level.
// A failure at either step returns before the run flags are set and before any UI exists.
bool Enter() {
    NetSetMode(kEditorNetMode);
    if (StartGame() != 1) {
        return false;
    }
    if (EditorStartNewLevel() != 1) {
        return false;
    }
    SetRunFlags(kRunFlagsEditor);
    EditorStartUi();
    TickUi();
    return true;
}

} // namespace

void EditorStartUi() {
    gFactory = new (std::nothrow) UiFactory();
    gManager = new (std::nothrow) UiManager();
    const UiScreen* screen = gManager != nullptr ? gManager->PushScreen(kEditorScreenNumber) : nullptr;
    AppTrace("editor", screen != nullptr ? "editor screen" : "no editor screen");
    // The tick animates items and releases the file menu's simulated presses.
    WindowTimerAdd(GetMainWindow(), kUiTickTimer, kUiTimerMs);
}

void EditorStopUi() {
    // The timer stops first so that no new ticks are asked for while the UI goes down. The scroll
    // offset is traced next, while the scroller still exists.
    WindowTimerRemove(GetMainWindow(), kUiTickTimer);
    if (const LevelViewScroller* scroller = GetLevelViewScroller(); scroller != nullptr) {
        const Point16 at = scroller->GetScrollOffset();
        std::array<char, 48> line{};
        std::snprintf(line.data(), line.size(), "view at %d %d", at.x, at.y);
        AppTrace("editor", line.data());
    }
    // The manager goes first: its screens' widgets were built by the factory's classes.
    if (gManager != nullptr) {
        gManager->Release();
        gManager = nullptr;
    }
    delete gFactory;
    gFactory = nullptr;
}

platform::LRESULT EditorModeHandler(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                    platform::LPARAM lParam) {
    switch (message) {
    case kMsgHandlerEnter:
        // The result is dropped: after a failed entry there is no UI, and the checks on
        // GetUiManager below keep messages from it.
        Enter();
        return 1;
    case kMsgHandlerLeave:
        EditorStopUi();
        EndGame();
        return 1;
    case platform::WM_CLOSE:
        // Without a UI the entry failed and there is no level to ask about.
        if (GetUiManager() != nullptr && EditorLevelChanged() && PromptSaveChanges(EditorGetLevelPath()) == 0) {
            // Returning here keeps the close message from the default handler, so a cancelled
            // prompt or save leaves the editor open.
            return 0;
        }
        break;
    default:
        break;
    }
    if (GetUiManager() != nullptr) {
        DispatchUiMessage(window, message, wParam, lParam);
    }
    return DefaultModeHandler(window, message, wParam, lParam);
}

void InstallEditor() {
    // The hooks are in place before the handler that starts the UI can run.
    InstallControlPanel();
    InstallLevelEditHooks();
    InstallEditorPages();
    SetProgramModeHandler(EditorModeHandler);
}
