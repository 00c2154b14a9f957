#include "engine/ui/app_entry.h"
#include "game/frontend/front_end_install.h"
#include "game/session/game_install.h"

int main() {
    InstallGameCore();
    InstallGameFrontEnd();
    AnnounceHeadlessRun();
    return WinMain(0, 0, "", 1);
}
