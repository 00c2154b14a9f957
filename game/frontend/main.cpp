/*
 * Runs the three install steps first, then hands control to WinMain, whose result becomes the exit
 * code.
 */
#include "engine/ui/app_entry.h"
#include "game/frontend/front_end_install.h"
#include "game/frontend/game_frame.h"
#include "game/session/game_install.h"
#include "platform/window.h"

int main() {
    InstallGameCore();
    InstallGameFrame();
    InstallGameFrontEnd();
    platform::CloseWindowsOnStopSignals();
    AnnounceHeadlessRun();
    return WinMain(0, 0, "", 1);
}
