/*
 * Keeps the single table of callbacks that the music code uses to reach the layers above, and
 * fills it with neutral entries on first use unless a reset has already done so.
 */
#include "engine/sound/music_hooks.h"

namespace {
MusicHooks gHooks;
bool gReady = false;
} // namespace

MusicHooks& GetMusicHooks() {
    if (!gReady) {
        MusicHooksReset();
    }
    return gHooks;
}

void MusicHooksReset() {
    gReady = true;
    gHooks.worldTheme = [] { return kNoWorld; };
    gHooks.musicVolume = [] { return 128; };
    gHooks.appTitle = [] { return std::string("GP2"); };
    // A null default becomes an empty string, since std::string cannot be built from null.
    gHooks.profileGet = [](const char*, const char*, const char* defaultValue) {
        return std::string(defaultValue != nullptr ? defaultValue : "");
    };
    gHooks.profileSet = [](const char*, const char*, const char*) { return false; };
    gHooks.serviceBackground = [] {};
    gHooks.mainWindow = [] { return platform::HWND{0}; };
    gHooks.ambientStart = [](int) {};
    gHooks.ambientFadeOut = [] {};
    gHooks.ambientStop = [] {};
}
