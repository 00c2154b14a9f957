#pragma once

// The shell's calls into the layers it brings up, takes down and services. Every call goes through
// this one table so that a layer that is not in the program yet has a stand-in entry, and so that a
// test can make any step fail and watch the order of the rest. AppLayersReset installs the program's
// own entries: the real layer where it exists, else a stand-in that succeeds and does nothing.
#include <cstdint>
#include <functional>

#include "engine/display/geometry.h"
#include "platform/window.h"

// A canvas is a memory handle; 0 is none.
using AppCanvas = std::uint32_t;
// The memory layer's grow callback: 0 asks for another try.
using AppGrowCallback = int (*)(std::uint32_t size, int attempt);

struct AppLayers {
    // ---- Start-up and shut-down, in start-up order ----
    std::function<void()> recordMemoryStatus;
    std::function<bool(std::uint16_t first, std::uint16_t growth)> memHandleInit;
    std::function<void()> memHandleShutdown;
    std::function<void(AppGrowCallback)> setGrowCallback;
    std::function<bool()> fileInit; // false when the layer reports an error after starting
    std::function<void()> fileCloseAll;
    std::function<bool()> blendTableCreate;
    std::function<void()> blendTableDestroy;
    std::function<bool()> initStreams;
    std::function<void()> shutdownStreams;
    std::function<void(int count, const char* const* list)> setResourceSearchList;
    std::function<bool()> paletteInit;
    std::function<void()> paletteShutdown;
    std::function<void()> stopwatchClearAll;
    std::function<void()> stopwatchFreeAll;
    std::function<bool()> displayInit;
    std::function<bool(std::uint16_t mode)> displaySetCooperation;
    std::function<bool()> displayIsActive;
    std::function<bool(std::uint16_t w, std::uint16_t h, std::uint16_t depth)> displayModeSupported;
    std::function<void(std::uint16_t w, std::uint16_t h, std::uint16_t depth)> displayStartDesktopIn;
    std::function<bool(std::int16_t w, std::int16_t h, std::uint16_t depth)> displaySetMode;
    std::function<std::uint16_t()> displayGetDepth;
    std::function<void()> displayRelease;
    std::function<bool()> inputStart;
    std::function<void()> inputStop;
    std::function<void(bool on)> inputUseKeyboard;
    std::function<void(bool on)> inputUseMouse;
    std::function<int(platform::HWND window, int voices, int channels, int bits, int rate)> initSoundMixer; // 0 ok
    std::function<void()> shutdownSoundMixer;
    std::function<bool()> soundRequestsInit;
    std::function<void()> soundRequestsShutdown;
    std::function<int()> midiInit; // 0 when a device exists
    std::function<void()> midiShutdown;
    std::function<void()> seedRandom;
    std::function<int(platform::HWND window)> setSoundFocus; // 0 ok
    std::function<void(platform::HWND window)> releaseSoundFocus;
    std::function<platform::HWND()> getSoundFocus;
    std::function<int(platform::HWND window)> setMidiFocus; // 0 ok
    std::function<void(platform::HWND window)> releaseMidiFocus;
    std::function<platform::HWND()> getMidiFocus;

    // ---- Canvases and the screen ----
    std::function<AppCanvas(platform::HWND window)> canvasCreateWindow; // 0 when it cannot be made
    std::function<void(AppCanvas& canvas)> canvasDestroy;
    std::function<AppCanvas(AppCanvas canvas)> canvasSetCurrent;
    std::function<AppCanvas()> canvasGetCurrent;
    std::function<AppCanvas(AppCanvas canvas)> canvasPush;
    std::function<AppCanvas()> canvasPop;
    std::function<Rect16(AppCanvas canvas)> canvasGetClip;
    std::function<void(AppCanvas canvas, const Rect16& clip)> canvasSetClip;
    std::function<void(Point16& point, AppCanvas canvas)> canvasGlobalToLocal;
    std::function<void(Point16& point, AppCanvas canvas)> canvasLocalToGlobal;
    std::function<void()> canvasRealizeAll;
    std::function<void(const Rect16& rect, std::uint32_t colour)> fillRectColour;
    std::function<void(const Rect16& rect, std::uint32_t colour)> frameRectColour;
    std::function<void(int x1, int y1, int x2, int y2, std::uint32_t colour)> drawLineColour;
    std::function<void(std::uint16_t depth)> setDefaultDepth;
    std::function<void(const Rect16& rect)> setScreenRect;
    std::function<Rect16()> getScreenRect;
    std::function<bool()> backBufferCreate; // true when made
    std::function<void()> backBufferDestroy;
    std::function<AppCanvas()> getBackBuffer;
    std::function<void(const Rect16* rect)> screenPresent;
    std::function<void(const Rect16* rect, bool clearPicture)> screenPaintBorders;
    std::function<bool(std::uint16_t n)> screenDirtyListCreate;
    std::function<void()> screenDirtyListDestroy;
    // Display palette: whether one is current, and giving it up (the system palette becomes current).
    std::function<bool()> displayPaletteExists;
    std::function<void()> releaseDisplayPalette;
    // Palette fades of the window canvas: begin (from or to black), run the steps, end.
    std::function<void(AppCanvas canvas, bool fromBlack)> fadeBegin;
    std::function<void(int steps, std::uint32_t ms, int (*step)())> paletteFadeRun;
    std::function<void(bool fromBlack)> fadeEnd;

    // ---- The host program ----
    std::function<bool()> startGameCore; // false when the game core could not start
    std::function<void()> stopGameCore;
    std::function<void()> setArrowCursor;
    std::function<void()> cursorRestore;
    std::function<void()> uiTick;

    // ---- Running ----
    std::function<void()> serviceSoundChannels;
    std::function<void()> serviceSoundEffects;
    std::function<void()> stepSoundFades;
    std::function<void()> serviceSoundSequence;
    std::function<void()> preloadIdle;
    std::function<void()> serviceResourceCache;
    std::function<void()> serviceCdPlayers;
    std::function<int()> netPump;
    std::function<void()> pauseAllSound;
    std::function<void()> resumeAllSound;
    std::function<void(bool pause)> pauseMusic;
    std::function<void(bool on)> inputAcquireAll;
    std::function<bool(std::uint32_t message, platform::WPARAM, platform::LPARAM)> handleSoundDeviceMessage;
    std::function<bool(std::uint32_t message, platform::WPARAM, platform::LPARAM)> handleMidiMessage;
    std::function<void()> fadeOutAmbientSound;
    std::function<void()> fadeOutPositionalSounds; // only when positional sounds exist
    std::function<bool()> soundFadesRunning;
    // Accelerators of the main window: whether the message was one (and has been handled).
    std::function<bool(platform::HWND window, const platform::MSG& msg)> translateAccelerator;
    std::function<bool()> loadAccelerators; // "ApplicationAccelerator"; false when missing

    // ---- Entry checks ----
    std::function<bool(int size)> setMessageQueue;
    std::function<bool(const char* text)> setUserDataDir;                    // false for an empty text
    std::function<bool(const char* label, char* out, int size)> findCdDrive; // true when found
    std::function<std::uint32_t()> probeFreeMemory;
    std::function<std::uint32_t()> driveFreeBytes;
    // The display as a screen device context reports it; false when there is none.
    std::function<bool(std::uint16_t& w, std::uint16_t& h, std::uint16_t& depth)> measureDisplay;
    // Ends the process at once (the out-of-memory Cancel); tests replace it.
    std::function<void(int code)> terminate;
};

AppLayers& GetAppLayers();
// The program's own entries; tests start from here and replace what they need.
void AppLayersReset();
// Display, canvas and screen entries that need no display layer: a device that starts in 640 x 480 x 16
// and canvases that are plain numbers. For tests of the shell's own rules.
void AppLayersUseStandInDisplay();
