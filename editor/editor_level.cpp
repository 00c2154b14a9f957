#include "editor/editor_level.h"

#include <array>

#include "editor/editor_boxes.h"
#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "editor/palette_cells.h"
#include "engine/core/paths.h"
#include "engine/ui/app_startup.h"
#include "game/session/game_core.h"
#include "game/session/game_view.h"
#include "game/world/world.h"

int EditorStartNewLevel() {
    World* world = GetWorld();
    VolumeCellsForgetMirror(nullptr);
    return world != nullptr && WorldNewLevel(*world) == 1 && WorldStartLevel(*world) == 1 ? 1 : 0;
}

std::uint16_t EditorPlainOpen() {
    World* world = GetWorld();
    if (world == nullptr) {
        return 0;
    }
    std::array<char, kPathMax> path{};
    PathCopy(path, "*.lvl");
    if (ChooseLevelFile(path) == 0) {
        return 0;
    }
    VolumeCellsForgetMirror(nullptr);
    if (WorldLoadLevelFile(*world, path.data()) == 1 && world->level != nullptr) {
        EditorSetLevelPath(path.data());
        AppTrace("editor", "level opened");
    } else {
        // The World keeps no level after a failed read; the editor always has one to work on.
        WorldNewLevel(*world);
        EditorSetLevelPath(kEditorUnknownPath);
        AppTrace("editor", "level not read: a new level");
        EditorMessageBox(kEditorLoadFailed, kEditorBoxTitle, kEditorBoxNotice);
    }
    WorldStartLevel(*world);
    if (EditorScreen* screen = GetEditorScreen(); screen != nullptr) {
        screen->SetMode(0);
    }
    if (LevelViewScroller* scroller = GetLevelViewScroller(); scroller != nullptr) {
        scroller->ResetView();
        scroller->ClearBookmarks();
    }
    GameViewInvalidate();
    return 1;
}

void InstallEditorFileStandIns() {
    EditorFileHooks& hooks = GetEditorFileHooks();
    hooks.newLevel = [] { return std::uint16_t{0}; };
    hooks.openLevel = [] { return EditorPlainOpen(); };
    hooks.saveLevel = [](std::uint16_t) { return std::uint16_t{0}; };
    hooks.showLevelStatistics = [] {};
}
