/*
 * Brings the program up as a ladder of levels and takes it down again in reverse. StartApp runs
 * the steps in order and calls Up after each one that succeeds, so gLevel holds the highest level
 * reached. A step that fails goes through Fail to TakeDown, which StopApp also uses, so both paths
 * share one teardown order. AppSuspend and AppResume switch sound, music and sound focus through a
 * separate flag, gRunning, which start-up and shut-down leave alone. The layers themselves are
 * reached mostly through the table from GetAppLayers.
 */
#include "engine/ui/app_startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/core/paths.h"
#include "engine/core/program.h"
#include "engine/display/canvas.h"
#include "engine/display/direct_draw.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/screen.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/app_entry.h"
#include "engine/ui/app_layers.h"
#include "engine/ui/main_window.h"

namespace {

AppLevel gLevel = AppLevel::kDown;
// 1 while running, 0 while suspended. It begins at 0, so the first AppResume does its full work
// and an AppSuspend before it does nothing.
std::uint16_t gRunning = 0;

constexpr std::uint16_t kHandleTableFirst = 1000;
constexpr std::uint16_t kHandleTableGrowth = 200;
constexpr std::uint32_t kRequiredMemory = 10240000;
constexpr std::uint32_t kSecondMemory = 12288000;
constexpr int kVoices = 8;
constexpr int kChannels = 2;
constexpr int kBits = 16;
constexpr int kRate = 44100;
constexpr std::uint16_t kDirtyRects = 32;

constexpr char kOverrideDir[] = ".\\Override\\";
constexpr char kResourceDir[] = "Resource\\";
constexpr char kOutOfMemoryFirst[] = "OUT of MEMORY! \nTry Quitting other applications and Hit OK.";
constexpr char kOutOfMemoryAgain[] = "OUT of Memory!Try Quitting other applications and Hit OK, \nor Hit Cancel to "
                                     "Exit.";
constexpr char kLongResourceText[] = "The user data directory is too long to hold the resource folder.";

// Two buffers built the same way: the resource manager keeps the pointers.
char gResourceDirs[2][kAppPathSize] = {};
// Searched as three entries, the last two holding the same text. The array and its buffers have
// static storage because the pointers are used after SetResourceSearchPath returns.
const char* gSearchList[3] = {kOverrideDir, gResourceDirs[0], gResourceDirs[1]};

// Compares enumerator values, so AppLevel must list its levels in start-up order. A new layer
// needs its enumerator, its Up call and its TakeDown block at matching places.
bool Reached(AppLevel level, AppLevel wanted) {
    return int(level) >= int(wanted);
}

// Only the exact value "1" turns tracing on; "10" or "yes" leaves it off. The variable is read
// again at each trace.
bool TraceOn() {
    const char* env = std::getenv("GP2_TRACE");
    return env != nullptr && std::strcmp(env, "1") == 0;
}

// Takes down every layer that `level` says is up, in the reverse order of starting.
void TakeDown(AppLevel level) {
    AppLayers& l = GetAppLayers();
    platform::HWND window = GetMainWindow();
    // Timers and the mode handler go first, while the layers they might use are still up. The
    // window itself has a second block under the same level further down, after the canvas, sound,
    // input and display that were started on top of it.
    if (Reached(level, AppLevel::kWindow)) {
        AppTrace("stop", "window timers and mode handler");
        WindowTimerRemoveAll(window);
        SetModeHandler(window, nullptr, 0);
    }
    if (Reached(level, AppLevel::kFocus)) {
        AppTrace("stop", "sound and MIDI focus");
        // The window may not hold the focus here: AppSuspend has already given up sound focus, and
        // a failed start may have won only one of the two. Each is released only if this window
        // owns it.
        if (l.getSoundFocus() == window) {
            l.releaseSoundFocus(window);
        }
        if (l.getMidiFocus() == window) {
            l.releaseMidiFocus(window);
        }
    }
    if (Reached(level, AppLevel::kDirtyList)) {
        AppTrace("stop", "dirty-rectangle list");
        l.screenDirtyListDestroy();
    }
    if (Reached(level, AppLevel::kBackBuffer)) {
        AppTrace("stop", "back buffer");
        l.backBufferDestroy();
    }
    if (Reached(level, AppLevel::kWindowCanvas)) {
        AppTrace("stop", "window canvas");
        WindowCanvasFree();
    }
    // One level covers both layers, so they are undone here in reverse: MIDI was started after the
    // sound requests.
    if (Reached(level, AppLevel::kSoundRequests)) {
        AppTrace("stop", "MIDI");
        l.midiShutdown();
        AppTrace("stop", "sound requests");
        l.soundRequestsShutdown();
    }
    if (Reached(level, AppLevel::kSoundMixer)) {
        AppTrace("stop", "sound mixer");
        l.shutdownSoundMixer();
    }
    if (Reached(level, AppLevel::kInput)) {
        AppTrace("stop", "input");
        l.inputStop();
    }
    if (Reached(level, AppLevel::kDisplay)) {
        AppTrace("stop", "display");
        l.displayRelease();
    }
    if (Reached(level, AppLevel::kWindow)) {
        AppTrace("stop", "main window");
        DestroyMainWindow();
    }
    if (Reached(level, AppLevel::kStopwatches)) {
        AppTrace("stop", "clock and stopwatches");
        ClockStop();
        l.stopwatchFreeAll();
    }
    if (Reached(level, AppLevel::kPalettes)) {
        AppTrace("stop", "palettes");
        l.paletteShutdown();
    }
    if (Reached(level, AppLevel::kStreams)) {
        AppTrace("stop", "streams");
        l.shutdownStreams();
    }
    if (Reached(level, AppLevel::kBlendTable)) {
        AppTrace("stop", "blend table");
        l.blendTableDestroy();
    }
    if (Reached(level, AppLevel::kFiles)) {
        AppTrace("stop", "files");
        l.fileCloseAll();
    }
    if (Reached(level, AppLevel::kMemory)) {
        AppTrace("stop", "memory handles");
        l.memHandleShutdown();
    }
    gLevel = AppLevel::kDown;
}

// Start-up stops here: everything below `level` comes down again.
int Fail(AppLevel level, const char* step) {
    AppTrace("start failed", step);
    // The failed layer itself is not shut down. For example, a failed back buffer passes
    // kBackBuffer, so teardown begins at kWindowCanvas and backBufferDestroy is not called. This
    // relies on the enumerators having consecutive values.
    TakeDown(AppLevel(int(level) - 1));
    return 0;
}

// Call this only after the step has succeeded, since StopApp later shuts down whatever gLevel
// claims is up.
void Up(AppLevel level, const char* step) {
    AppTrace("start", step);
    gLevel = level;
}

} // namespace

void AppTrace(const char* stage, const char* step) {
    if (TraceOn()) {
        std::fprintf(stderr, "gp2: %s: %s\n", stage, step);
    }
}

// Returns 1 with everything up, or 0 after undoing the steps already done.
int StartApp() {
    AppLayers& l = GetAppLayers();
    l.recordMemoryStatus();
    if (!l.memHandleInit(kHandleTableFirst, kHandleTableGrowth)) {
        return Fail(AppLevel::kMemory, "memory handles");
    }
    Up(AppLevel::kMemory, "memory handles");
    // Needs the memory layer up, and is set before the later steps so that their allocations can
    // already prompt the user.
    l.setGrowCallback(OutOfMemoryPrompt);
    if (!l.fileInit()) {
        return Fail(AppLevel::kFiles, "files");
    }
    Up(AppLevel::kFiles, "files");
    if (!l.blendTableCreate()) {
        return Fail(AppLevel::kBlendTable, "blend table");
    }
    Up(AppLevel::kBlendTable, "blend table");
    if (!l.initStreams()) {
        return Fail(AppLevel::kStreams, "streams");
    }
    Up(AppLevel::kStreams, "streams");
    if (SetResourceSearchPath() == 0 || !l.paletteInit()) {
        return Fail(AppLevel::kPalettes, "resource search list and palettes");
    }
    Up(AppLevel::kPalettes, "resource search list and palettes");
    l.stopwatchClearAll();
    ClockStart();
    Up(AppLevel::kStopwatches, "stopwatches and clock");

    if (ShowMainWindow() != 0) {
        return Fail(AppLevel::kWindow, "main window");
    }
    Up(AppLevel::kWindow, "main window");
    platform::HWND window = GetMainWindow();

    // The display's own results are asked for by the environment check that follows.
    l.displayInit();
    l.displaySetCooperation(1);
    Up(AppLevel::kDisplay, "display");
    if (!l.inputStart()) {
        return Fail(AppLevel::kInput, "input");
    }
    l.inputUseKeyboard(true);
    l.inputUseMouse(false);
    Up(AppLevel::kInput, "input");

    std::uint16_t width = 640;
    std::uint16_t height = 480;
    // Asked only in the editor, and after displayInit. Without 800 x 600 x 16 the editor falls
    // back to 640 x 480 like the game.
    if (program::kEditor && l.displayModeSupported(800, 600, 16)) {
        width = 800;
        height = 600;
    }
    // CheckEnvironment takes no arguments, so the requirements are set before it runs.
    SetStartupRequirements(width, height, 16, kRequiredMemory, kSecondMemory);
    l.displayStartDesktopIn(width, height, 16);
    // This check has no level of its own. Failing with kSoundMixer, the next level, takes down
    // input and everything below it.
    if (CheckEnvironment() == 0) {
        return Fail(AppLevel::kSoundMixer, "environment check");
    }
    AppTrace("start", "environment check");
    if (l.initSoundMixer(window, kVoices, kChannels, kBits, kRate) != 0) {
        return Fail(AppLevel::kSoundMixer, "sound mixer");
    }
    Up(AppLevel::kSoundMixer, "sound mixer");
    // The results of these two calls are not tested: a machine without a MIDI device still starts.
    l.soundRequestsInit();
    l.midiInit();
    l.seedRandom();
    Up(AppLevel::kSoundRequests, "sound requests, MIDI and random seed");

    if (WindowCanvasCreate(window) == 0) {
        return Fail(AppLevel::kWindowCanvas, "window canvas");
    }
    Up(AppLevel::kWindowCanvas, "window canvas");
    if (!l.backBufferCreate()) {
        return Fail(AppLevel::kBackBuffer, "back buffer");
    }
    // The back buffer is current only for this fill; the previous canvas is put back so later
    // drawing does not land in it.
    AppCanvas previous = l.canvasSetCurrent(l.getBackBuffer());
    FillScreenRect(nullptr, 0);
    l.canvasSetCurrent(previous);
    Up(AppLevel::kBackBuffer, "back buffer");

    if (l.setSoundFocus(window) != 0 || l.setMidiFocus(window) != 0) {
        // Names the level after kFocus on purpose, so teardown includes the focus block. If sound
        // focus was won and MIDI focus refused, the sound focus is still given back.
        return Fail(AppLevel::kDirtyList, "sound and MIDI focus");
    }
    Up(AppLevel::kFocus, "sound and MIDI focus");
    if (!l.screenDirtyListCreate(kDirtyRects)) {
        return Fail(AppLevel::kDirtyList, "dirty-rectangle list");
    }
    Up(AppLevel::kDirtyList, "dirty-rectangle list");

    // Sent last, so the handler finds all the layers up, though GetAppLevel still reports
    // kDirtyList during the call. A nonzero answer refuses the start.
    if (SendAppMessage(window, kMsgAppStart, 0, 0) != 0) {
        // The host's core did not start, so it is not asked to stop.
        return Fail(AppLevel::kUp, "application start");
    }
    Up(AppLevel::kUp, "application start");
    return 1;
}

// The stop message goes out before any teardown, while the window and layers still exist. A second
// call returns at once because TakeDown leaves gLevel at kDown.
void StopApp() {
    if (gLevel == AppLevel::kDown) {
        return;
    }
    AppTrace("stop", "application stop");
    SendAppMessage(GetMainWindow(), kMsgAppStop, 0, 0);
    TakeDown(gLevel);
}

AppLevel GetAppLevel() {
    return gLevel;
}

// The first failure (attempt 0) offers only OK and tries again; later ones offer Retry or Cancel.
// Returning 0 asks for another try, 1 gives up. The requested size is ignored.
int OutOfMemoryPrompt(std::uint32_t, int attempt) {
    std::uint32_t flags = platform::MB_SYSTEMMODAL | platform::MB_ICONSTOP;
    if (attempt == 0) {
        AppMessageBox(kOutOfMemoryFirst, AppTitle(), flags | platform::MB_OK);
        return 0;
    }
    if (AppMessageBox(kOutOfMemoryAgain, AppTitle(), flags | platform::MB_RETRYCANCEL) == platform::IDRETRY) {
        return 0;
    }
    GetAppLayers().terminate(1);
    // Only a test's terminate comes back: the allocation then fails as a refused one would.
    return 1;
}

// Makes one pass over the background work and returns netPump's result. Neither gLevel nor
// gRunning is checked, so the caller must have the layers up.
int ServiceBackgroundTasks() {
    AppLayers& l = GetAppLayers();
    l.serviceSoundChannels();
    l.serviceSoundEffects();
    l.stepSoundFades();
    l.serviceSoundSequence();
    l.preloadIdle();
    l.serviceResourceCache();
    l.serviceCdPlayers();
    return l.netPump();
}

int SetResourceSearchPath() {
    for (char* dir : gResourceDirs) {
        // Both passes use the same input, so a path that is too long fails on the first, before
        // the search list is installed.
        if (MakeUserDataPath(kResourceDir, std::span<char>(dir, kAppPathSize)) < 0) {
            AppMessageBox(kLongResourceText, AppTitle(), platform::MB_OK | platform::MB_ICONSTOP);
            return 0;
        }
    }
    GetAppLayers().setResourceSearchList(3, gSearchList);
    return 1;
}

int AppSuspend() {
    if (gRunning == 0) {
        return 0;
    }
    AppLayers& l = GetAppLayers();
    platform::HWND window = GetMainWindow();
    l.pauseAllSound();
    l.releaseSoundFocus(window);
    l.pauseMusic(true);
    // Cleared before the message is sent, so the handler sees AppIsRunning as 0 and a nested
    // AppSuspend returns 0.
    gRunning = 0;
    SendAppMessage(window, kMsgSuspend, 0, 0);
    return 1;
}

// Undoes AppSuspend in reverse order, taking sound focus back before the sounds resume. Returns 0
// if already running.
int AppResume() {
    if (gRunning == 1) {
        return 0;
    }
    AppLayers& l = GetAppLayers();
    platform::HWND window = GetMainWindow();
    l.pauseMusic(false);
    l.setSoundFocus(window);
    l.resumeAllSound();
    gRunning = 1;
    SendAppMessage(window, kMsgResume, 0, 0);
    return 1;
}

int AppIsRunning() {
    return gRunning;
}

// Forgets the state without shutting any layer down; call StopApp first if the program is up.
void AppStartupReset() {
    gLevel = AppLevel::kDown;
    gRunning = 0;
    std::memset(gResourceDirs, 0, sizeof gResourceDirs);
}

// Puts the program's own layer entries back, so a test must install its replacements after this
// call.
void AppShellReset() {
    DisplayReset();
    CanvasReset();
    ScreenReset();
    DirtyRectReset();
    AppLayersReset();
    AppClockReset();
    AppDispatchReset();
    MainWindowReset();
    AppEntryReset();
    AppStartupReset();
    PathsInit();
}
