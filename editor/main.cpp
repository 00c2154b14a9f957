#include "engine/ui/app_entry.h"
#include "game/session/game_install.h"

int main() {
    InstallGameCore();
    AnnounceHeadlessRun();
    return WinMain(0, 0, "", 1);
}
