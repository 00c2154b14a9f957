#pragma once

// What the music and movie layers need from the layers above them (the world, the player settings, the
// settings profile, the shell's background pass and main window). The shell installs the program's own
// entries; until a layer exists its entry gives the answer of its absence.
#include <functional>
#include <string>

#include "platform/window.h"

inline constexpr int kNoWorld = -1;

struct MusicHooks {
    // The current level's world theme, or kNoWorld without a World.
    std::function<int()> worldTheme;
    // The player settings' music volume, 0..256.
    std::function<int()> musicVolume;
    // The title of message boxes.
    std::function<std::string()> appTitle;
    // The settings profile.
    std::function<std::string(const char* section, const char* key, const char* defaultValue)> profileGet;
    std::function<bool(const char* section, const char* key, const char* value)> profileSet;
    // One pass of the background services (sound, network), run while a blocking fade waits.
    std::function<void()> serviceBackground;
    // The main window: owner of the movie and its notices.
    std::function<platform::HWND()> mainWindow;
    // The ambient sound-effect slot: start a definition at level 0 and fade it in, fade it out, stop it.
    std::function<void(int definitionId)> ambientStart;
    std::function<void()> ambientFadeOut;
    std::function<void()> ambientStop;
};

MusicHooks& GetMusicHooks();
// The entries of absence: no World, music volume 128, title "GP2", a profile that gives defaults and
// keeps nothing, no background services, no main window, no sound effects.
void MusicHooksReset();
