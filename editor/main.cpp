/*
 * Installs the game core, then the editor, before handing control to WinMain.
 */
#include "editor/editor_mode.h"
#include "engine/ui/app_entry.h"
#include "game/session/game_install.h"
#include "platform/window.h"

int main() {
    InstallGameCore();
    InstallEditor();
    platform::CloseWindowsOnStopSignals();
    AnnounceHeadlessRun();
    return WinMain(0, 0, "", 1);
}
