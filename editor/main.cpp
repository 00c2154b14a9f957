#include "engine/ui/app_entry.h"
#include "game/session/main_loop.h"

int main() {
    InstallMainLoop();
    AnnounceHeadlessRun();
    return WinMain(0, 0, "", 1);
}
