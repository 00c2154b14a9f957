#include "editor/editor_mode.h"
#include "engine/ui/app_entry.h"
#include "game/session/game_install.h"

int main() {
    InstallGameCore();
    InstallEditor();
    AnnounceHeadlessRun();
    return WinMain(0, 0, "", 1);
}
