/*
 * Fills the table of functions through which the application shell reaches display, sound, input,
 * files and memory, so that the shell depends on the table and not on those layers. GetAppLayers
 * fills it on first use by way of AppLayersReset, which installs the real layers and plain
 * defaults for the rest. AppLayersUseStandInDisplay then replaces the display and palette entries
 * with ones that work on a few variables here and need no screen. Much of the table only adapts
 * types, turning the layers' integer results into true or false.
 */
#include "engine/ui/app_layers.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/chunk_stream.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_blocks.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/core/resource_cache.h"
#include "engine/core/resource_manager.h"
#include "engine/core/resource_preloader.h"
#include "engine/core/stopwatch.h"
#include "engine/display/anim_script.h"
#include "engine/display/blend_table.h"
#include "engine/display/canvas.h"
#include "engine/display/direct_draw.h"
#include "engine/display/palette.h"
#include "engine/display/primitives.h"
#include "engine/display/screen.h"
#include "engine/sound/cd_track_player.h"
#include "engine/sound/media_sound.h"
#include "engine/sound/midi_music.h"
#include "engine/sound/music_hooks.h"
#include "engine/sound/music_selector.h"
#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_effects.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_requests.h"
#include "engine/ui/app_entry.h"
#include "engine/ui/app_startup.h"
#include "engine/ui/cursor.h"
#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_manager.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/media.h"
#include "platform/system.h"

namespace {

AppLayers gLayers;
// Tells GetAppLayers whether the table has been filled. It never goes back to false.
bool gLayersReady = false;

// The display stand-in until the display layer is in: one device that lists the two modes both
// programs ask for and starts in the smaller one, as a desktop would.
struct StandInDisplay {
    std::uint16_t width = 640;
    std::uint16_t height = 480;
    std::uint16_t depth = 16;
};
StandInDisplay gDisplay;

// The screen rect the presenter would keep.
Rect16 gScreenRect{0, 0, 640, 480};

// Canvas stand-ins: a window canvas is a plain number, and the stack only remembers the current one.
AppCanvas gCurrentCanvas = 0;
// Counting starts at 1 because 0 stands for no canvas throughout the table.
AppCanvas gNextCanvas = 1;
AppCanvas gBackBuffer = 0;
Rect16 gClip{};

// One system block of this size proves the memory is there; it is given back at once.
constexpr std::size_t kFreeMemoryProbe = 10240000;

} // namespace

namespace {

// Until a layer is reached through the real display, these stand in: one device that lists the two modes
// both programs ask for and starts in the smaller one, canvases that are plain numbers.
void InstallStandInDisplay(AppLayers& l) {
    gDisplay = StandInDisplay{};
    gScreenRect = Rect16{0, 0, 640, 480};
    gCurrentCanvas = 0;
    gNextCanvas = 1;
    gBackBuffer = 0;
    gClip = Rect16{};
    l.blendTableCreate = [] { return true; };
    l.blendTableDestroy = [] {};
    l.displayInit = [] { return true; };
    l.displaySetCooperation = [](std::uint16_t) { return true; };
    l.displayIsActive = [] { return true; };
    l.displayModeSupported = [](std::uint16_t w, std::uint16_t h, std::uint16_t depth) {
        // Must list the same modes as displaySetMode below, or a mode reported as supported would
        // then be refused.
        return depth == 16 && ((w == 640 && h == 480) || (w == 800 && h == 600));
    };
    l.displayStartDesktopIn = [](std::uint16_t, std::uint16_t, std::uint16_t) {};
    l.displaySetMode = [](std::int16_t w, std::int16_t h, std::uint16_t depth) {
        // A refused mode leaves gDisplay alone, so the next measurement still reports the old one.
        if (depth != 16 || !((w == 640 && h == 480) || (w == 800 && h == 600))) {
            return false;
        }
        gDisplay = StandInDisplay{std::uint16_t(w), std::uint16_t(h), depth};
        return true;
    };
    l.displayGetDepth = [] { return gDisplay.depth; };
    l.displayRelease = [] {};
    l.measureDisplay = [](std::uint16_t& w, std::uint16_t& h, std::uint16_t& depth) {
        w = gDisplay.width;
        h = gDisplay.height;
        depth = gDisplay.depth;
        return true;
    };

    // A null window gets 0 and uses up no number. Numbers of destroyed canvases are not handed out
    // again before the next installation.
    l.canvasCreateWindow = [](platform::HWND w) { return w != 0 ? gNextCanvas++ : AppCanvas{0}; };
    l.canvasDestroy = [](AppCanvas& c) {
        // A destroyed canvas must not stay current. The caller's variable is zeroed too, so it
        // cannot go on using the old number.
        if (gCurrentCanvas == c) {
            gCurrentCanvas = 0;
        }
        c = 0;
    };
    l.canvasSetCurrent = [](AppCanvas c) {
        AppCanvas previous = gCurrentCanvas;
        gCurrentCanvas = c;
        return previous;
    };
    l.canvasGetCurrent = [] { return gCurrentCanvas; };
    l.canvasPush = [](AppCanvas c) {
        AppCanvas previous = gCurrentCanvas;
        gCurrentCanvas = c;
        return previous;
    };
    // Reports the current canvas without restoring the one before the push. After pushing 2 over
    // 1, a pop returns 2 and 2 stays current.
    l.canvasPop = [] { return gCurrentCanvas; };
    // One rectangle serves every canvas, so setting the clip of one changes what is reported for
    // the others.
    l.canvasGetClip = [](AppCanvas) { return gClip; };
    l.canvasSetClip = [](AppCanvas, const Rect16& r) { gClip = r; };
    l.canvasGlobalToLocal = [](Point16&, AppCanvas) {};
    l.canvasLocalToGlobal = [](Point16&, AppCanvas) {};
    l.canvasRealizeAll = [] {};
    l.fillRectColour = [](const Rect16&, std::uint32_t) {};
    l.frameRectColour = [](const Rect16&, std::uint32_t) {};
    l.drawLineColour = [](int, int, int, int, std::uint32_t) {};
    l.setDefaultDepth = [](std::uint16_t) {};
    l.setScreenRect = [](const Rect16& r) { gScreenRect = r; };
    l.getScreenRect = [] { return gScreenRect; };
    l.backBufferCreate = [] {
        gBackBuffer = gNextCanvas++;
        return true;
    };
    l.backBufferDestroy = [] { gBackBuffer = 0; };
    l.getBackBuffer = [] { return gBackBuffer; };
    l.screenPresent = [](const Rect16*) {};
    l.screenPaintBorders = [](const Rect16*, bool) {};
    l.screenDirtyListCreate = [](std::uint16_t) { return true; };
    l.screenDirtyListDestroy = [] {};
    // Canvases that are plain numbers hold no palette: a fade only runs its steps.
    l.displayPaletteExists = [] { return false; };
    l.releaseDisplayPalette = [] {};
    l.fadeBegin = [](AppCanvas, bool) {};
    l.paletteFadeRun = [](int steps, std::uint32_t, int (*step)()) {
        // The work is done in the condition: step runs up to the given number of times and a 0
        // from it ends the fade early. The duration is ignored, so the fade takes no time beyond
        // the steps themselves.
        for (int i = 0; i < steps && step() != 0; ++i) {
        }
    };
    l.fadeEnd = [](bool) {};
}

void InstallPalettes(AppLayers& l) {
    l.displayPaletteExists = [] { return PaletteGetCurrent() != 0; };
    l.releaseDisplayPalette = [] {
        // The palette is taken out of use before it is deleted, so the palette layer is never left
        // with a deleted one as current. The remap table is cleared even when there was no
        // palette.
        Palette previous = PaletteSetCurrent(0);
        if (previous != 0) {
            PaletteDelete(&previous);
        }
        PaletteSetRemapTable(nullptr);
    };
    l.fadeBegin = [](AppCanvas canvas, bool fromBlack) {
        // The flag chooses the direction, and fadeEnd must be given the same value so that the
        // matching end function runs.
        if (fromBlack) {
            FadeFromBlackBegin(canvas);
        } else {
            FadeToBlackBegin(canvas);
        }
    };
    // Without a palette to animate (our 16-bit displays hold none until a display palette is set) the
    // run would only hold a still screen for its second.
    l.paletteFadeRun = [](int steps, std::uint32_t ms, int (*step)()) {
        // In this case the caller's step function is not called at all; a single palette step
        // takes the place of the timed run.
        if (!PaletteFadeActive()) {
            PaletteFadeStep(256);
            return;
        }
        // Both figures are narrowed to 16 bits, so step count and duration must not exceed 65535.
        PaletteFadeRun(std::uint16_t(steps), std::uint16_t(ms), step);
    };
    l.fadeEnd = [](bool fromBlack) {
        if (fromBlack) {
            FadeFromBlackEnd();
        } else {
            FadeToBlackEnd();
        }
    };
}

// The music and movie layers reach the shell, the settings profile and the main window through these.
void InstallMusicHooks() {
    MusicHooks& h = GetMusicHooks();
    h.appTitle = [] { return std::string(AppTitle()); };
    h.profileGet = [](const char* section, const char* key, const char* defaultValue) {
        // Values longer than 255 characters reach the music layers cut to that length.
        char value[256] = {};
        ProfileGetString(section, key, defaultValue, value, sizeof value);
        return std::string(value);
    };
    h.profileSet = [](const char* section, const char* key, const char* value) {
        return ProfileSetString(section, key, value);
    };
    h.serviceBackground = [] { ServiceBackgroundTasks(); };
    h.mainWindow = [] { return GetMainWindow(); };
}

// Binds the display entries to the real layers. The wrappers hold no state, and handles pass
// through them with only a change of type.
void InstallDisplay(AppLayers& l) {
    l.blendTableCreate = [] { return BlendTableCreate() != 0; };
    l.blendTableDestroy = [] { BlendTableDestroy(); };
    l.displayInit = [] { return DisplayInit() != 0; };
    l.displaySetCooperation = [](std::uint16_t mode) {
        // The display layer is given the window before the cooperation mode is set for it. The
        // window is looked up at call time, so it has to exist by then and not when the table is
        // filled.
        DisplaySetWindow(GetMainWindow());
        return DisplaySetCooperation(mode) != 0;
    };
    l.displayIsActive = [] { return DisplayIsActive() != 0; };
    l.displayModeSupported = [](std::uint16_t w, std::uint16_t h, std::uint16_t depth) {
        return DisplayModeSupported(w, h, depth) != 0;
    };
    l.displayStartDesktopIn = [](std::uint16_t w, std::uint16_t h, std::uint16_t depth) {
        platform::DisplayStartDesktopIn(w, h, depth);
    };
    l.displaySetMode = [](std::int16_t w, std::int16_t h, std::uint16_t depth) {
        return DisplaySetMode(w, h, depth) != 0;
    };
    l.displayGetDepth = [] { return DisplayGetDepth(); };
    l.displayRelease = [] { DisplayRelease(); };
    l.measureDisplay = [](std::uint16_t& w, std::uint16_t& h, std::uint16_t& depth) {
        // A device context for the whole screen needs no window, so this works before the main
        // window exists. It must be deleted again on the way out; on failure the three outputs
        // stay untouched.
        platform::HDC dc = platform::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        if (dc == nullptr) {
            return false;
        }
        w = std::uint16_t(platform::GetDeviceCaps(dc, platform::HORZRES));
        h = std::uint16_t(platform::GetDeviceCaps(dc, platform::VERTRES));
        // Colour depth is bits per pixel times planes: 16 bits in one plane give 16, and 1 bit in
        // each of four planes gives 4.
        depth = std::uint16_t(platform::GetDeviceCaps(dc, platform::BITSPIXEL) *
                              platform::GetDeviceCaps(dc, platform::PLANES));
        platform::DeleteDC(dc);
        return true;
    };

    // Takes effect as soon as the table is filled, unlike the entries around it, which wait to be
    // called. It gives the screen layer the window canvas and a way to draw the caret without
    // knowing the UI code.
    ScreenSetWindowHooks([] { return Canvas(GetWindowCanvas()); }, [](const Rect16& r) { CaretDraw(&r); });
    l.canvasCreateWindow = [](platform::HWND w) {
        Canvas c = 0;
        // A failed creation is turned into 0, the table's value for no canvas.
        return CanvasCreate(&c, w, kCanvasWindow) != 0 ? AppCanvas(c) : AppCanvas{0};
    };
    l.canvasDestroy = [](AppCanvas& c) {
        // CanvasDestroy gets the address of a local copy of its own handle type, and what it
        // leaves there is written back to the caller.
        Canvas canvas = c;
        CanvasDestroy(&canvas);
        c = canvas;
    };
    l.canvasSetCurrent = [](AppCanvas c) { return AppCanvas(CanvasSetCurrent(c)); };
    l.canvasGetCurrent = [] { return AppCanvas(CanvasGetCurrent()); };
    l.canvasPush = [](AppCanvas c) { return AppCanvas(CanvasPush(c)); };
    l.canvasPop = [] { return AppCanvas(CanvasPop()); };
    l.canvasGetClip = [](AppCanvas c) {
        Rect16 r;
        CanvasGetClip(&r, c);
        return r;
    };
    l.canvasSetClip = [](AppCanvas c, const Rect16& r) { CanvasSetClip(c, &r); };
    l.canvasGlobalToLocal = [](Point16& p, AppCanvas c) { CanvasGlobalToLocalPoint(&p, c); };
    l.canvasLocalToGlobal = [](Point16& p, AppCanvas c) { CanvasLocalToGlobalPoint(&p, c); };
    l.canvasRealizeAll = [] { CanvasRealizeAll(); };
    l.fillRectColour = [](const Rect16& r, std::uint32_t colour) { FillRectColour(r, colour); };
    l.frameRectColour = [](const Rect16& r, std::uint32_t colour) { FrameRectColour(r, colour); };
    l.drawLineColour = [](int x1, int y1, int x2, int y2, std::uint32_t colour) {
        // Coordinates are narrowed to signed 16 bits, so they must lie between -32768 and 32767.
        DrawLineColour(std::int16_t(x1), std::int16_t(y1), std::int16_t(x2), std::int16_t(y2), colour);
    };
    l.setDefaultDepth = [](std::uint16_t depth) { CanvasSetDefaultDepth(depth); };
    l.setScreenRect = [](const Rect16& r) { SetScreenRect(r); };
    l.getScreenRect = [] {
        Rect16 r;
        GetScreenRect(&r);
        return r;
    };
    // This layer reports success as 0, unlike its neighbours, hence the opposite comparison.
    l.backBufferCreate = [] { return BackBufferCreate() == 0; };
    l.backBufferDestroy = [] { BackBufferDestroy(); };
    l.getBackBuffer = [] { return AppCanvas(GetBackBuffer()); };
    l.screenPresent = [](const Rect16* r) { ScreenPresent(r); };
    l.screenPaintBorders = [](const Rect16* r, bool clear) { ScreenPaintBorders(r, clear ? 1 : 0); };
    l.screenDirtyListCreate = [](std::uint16_t n) { return ScreenDirtyListCreate(n) != 0; };
    l.screenDirtyListDestroy = [] { ScreenDirtyListDestroy(); };
}

} // namespace

// Replaces only the display, canvas, screen and palette entries; sound, input and files stay as
// they are. A later AppLayersReset puts the real display back.
void AppLayersUseStandInDisplay() {
    InstallStandInDisplay(GetAppLayers());
}

// The reference stays valid for the whole run, because a reset refills the same object. Entries
// can be replaced through it one by one.
AppLayers& GetAppLayers() {
    if (!gLayersReady) {
        AppLayersReset();
    }
    return gLayers;
}

void AppLayersReset() {
    // Set before the filling begins, so that a call to GetAppLayers made during it returns the
    // table and does not start a second reset.
    gLayersReady = true;

    AppLayers& l = gLayers;
    // Clears everything first, so a replacement made earlier cannot survive in an entry that is
    // not assigned below.
    l = AppLayers{};

    l.recordMemoryStatus = [] {};
    l.memHandleInit = [](std::uint16_t first, std::uint16_t growth) { return MemHandleInit(first, growth) != 0; };
    l.memHandleShutdown = [] { MemHandleShutdown(); };
    l.setGrowCallback = [](AppGrowCallback callback) { MemBlockSetGrowCallback(callback); };
    // Success is read from the file layer's error state, which is checked straight after the
    // initialisation.
    l.fileInit = [] {
        FileInit();
        return FileLastError() == 0;
    };
    l.fileCloseAll = [] { FileCloseAll(); };
    // The preloader and the copier give way to sound streamed from the drive they read.
    l.initStreams = [] {
        // The preloader and the cache start empty, and the streaming query is in place, before
        // streams are brought up.
        PreloaderReset();
        ResourceCacheReset();
        SetDriveStreamingQuery(IsStreamingFromDrive);
        return InitStreams();
    };
    l.shutdownStreams = [] {
        // Unfinished preloads and copies are cancelled first, so none is still pending when the
        // streams are shut down.
        PreloadCancel();
        CancelCacheCopies();
        ShutdownStreams();
    };
    // The manager is brought up with its search list: that is also where the handle layer gets the
    // hooks that release and reload resource-backed handles.
    l.setResourceSearchList = [](int count, const char* const* list) {
        // The manager must be initialised before it can take the list, so each call to this entry
        // also initialises it.
        ResourceManagerInit();
        SetResourceSearchList(count, list);
    };
    l.paletteInit = [] { return PaletteInit() != 0; };
    l.paletteShutdown = [] { PaletteShutdown(); };
    InstallDisplay(l);
    l.stopwatchClearAll = [] { StopwatchClearAll(); };
    l.stopwatchFreeAll = [] { StopwatchFreeAll(); };

    l.inputStart = [] { return InputStart() != 0; };
    l.inputStop = [] { InputStop(); };
    l.inputUseKeyboard = [](bool on) { InputUseKeyboard(on ? 1 : 0); };
    l.inputUseMouse = [](bool on) { InputUseMouse(on ? 1 : 0); };
    l.inputAcquireAll = [](bool on) { InputAcquireAll(on ? 1 : 0); };

    // Without a sound card the mixer runs on the silent device.
    l.initSoundMixer = [](platform::HWND w, int voices, int channels, int bits, int rate) {
        return InitSoundMixer(w, voices, channels, bits, rate);
    };
    l.shutdownSoundMixer = [] { ShutdownSoundMixer(); };
    l.soundRequestsInit = [] { return InitSoundRequests() != 0; };
    l.soundRequestsShutdown = [] { ShutdownSoundRequests(); };
    l.midiInit = [] {
        // The hooks and the media layer are in place before the music starts up, so it can already
        // read settings and find the main window. Shut-down below takes the music down first and
        // the media layer after it.
        InstallMusicHooks();
        InstallMediaSound();
        return InitMidiMusic();
    };
    l.midiShutdown = [] {
        ShutdownMidiMusic();
        ShutdownMediaSound();
    };
    l.seedRandom = [] { SeedRandom(); };
    l.setSoundFocus = [](platform::HWND w) { return SetSoundFocus(w); };
    l.releaseSoundFocus = [](platform::HWND w) { ReleaseSoundFocus(w); };
    l.getSoundFocus = [] { return platform::HWND(GetSoundFocus()); };
    l.setMidiFocus = [](platform::HWND w) { return SetMidiFocus(w); };
    l.releaseMidiFocus = [](platform::HWND w) { ReleaseMidiFocus(w); };
    l.getMidiFocus = [] { return GetMidiFocus(); };

    InstallPalettes(l);

    // The default core has nothing to start and reports success, so MainDispatch goes on to show
    // the window and set the mode handler.
    l.startGameCore = [] { return true; };
    l.stopGameCore = [] {};
    l.setArrowCursor = [] {};
    l.cursorRestore = [] { CursorRestore(); };
    l.uiTick = [] {
        // The manager is looked up on each tick, so ticks before it is created or after it is gone
        // do nothing.
        if (UiManager* manager = GetUiManager(); manager != nullptr) {
            manager->Tick();
        }
    };

    l.serviceSoundChannels = [] { ServiceSoundChannels(); };
    // A closing animation script silences the channels it played on (display sits below sound).
    AnimScriptSetStopChannels(StopChannelsInMask);
    // Samples load by id and stream for the channel layer; effects follow their envelopes each pass.
    InstallSoundSources();
    l.serviceSoundEffects = [] { ServiceSoundEffects(); };
    // Empty entries keep the table callable, so code that services the layers needs no test for
    // which of them exist.
    l.stepSoundFades = [] {};
    l.serviceSoundSequence = [] {};
    l.preloadIdle = [] { PreloadIdle(); };
    l.serviceResourceCache = [] { ServiceResourceCache(); };
    // The media devices render and follow their ends in the same pass that follows the CD players.
    l.serviceCdPlayers = [] {
        platform::MediaService();
        ServiceCdPlayers();
    };
    l.netPump = [] { return 0; };
    l.pauseAllSound = [] { PauseAllSound(); };
    l.resumeAllSound = [] { ResumeAllSound(); };
    l.pauseMusic = [](bool pause) { PauseMusic(pause); };
    l.handleSoundDeviceMessage = [](std::uint32_t m, platform::WPARAM w, platform::LPARAM lp) {
        // A true answer means the message was consumed: MainDispatch then returns 1 and the mode
        // handler does not see it.
        return HandleSoundDeviceMessage(m, w, lp) != 0;
    };
    l.handleMidiMessage = [](std::uint32_t message, platform::WPARAM wParam, platform::LPARAM lParam) {
        return HandleMidiMessage(message, wParam, lParam) != 0;
    };
    l.fadeOutAmbientSound = [] { FadeOutAmbientSound(); };
    l.fadeOutPositionalSounds = [] {};
    // With no fades reported, the wait in DefaultModeHandler ends at once and the window closes
    // without delay.
    l.soundFadesRunning = [] { return false; };
    l.translateAccelerator = [](platform::HWND, const platform::MSG&) { return false; };
    l.loadAccelerators = [] { return false; };

    l.setMessageQueue = [](int size) { return platform::SetMessageQueue(size); };
    // SetUserDataDir answers 0 on success, so the comparison turns that into true for
    // StartupDirectories.
    l.setUserDataDir = [](const char* text) { return SetUserDataDir(text) == 0; };
    l.findCdDrive = [](const char* label, char* out, int size) {
        // The label search writes into the caller's buffer, and size must be its true length in
        // bytes because it becomes the span's bound. Only kNoDrive counts as not found.
        return FindCdDriveByLabel(label, std::span<char>(out, std::size_t(size))) != kNoDrive;
    };
    l.probeFreeMemory = [] {
        // The system's own figure rules out a probe that would only succeed by swapping.
        std::uint64_t known = platform::FreePhysicalMemory();
        // A figure of 0 is taken as unknown and does not rule anything out. With 8,000,000 bytes
        // known to be free the answer is 0 and no block is requested. The entry never answers more
        // than 10,240,000, so EnvironmentRule can never find a larger requirement met.
        if (known != 0 && known < kFreeMemoryProbe) {
            return 0u;
        }
        void* block = std::malloc(kFreeMemoryProbe);
        std::free(block);
        return block != nullptr ? std::uint32_t(kFreeMemoryProbe) : 0u;
    };
    l.driveFreeBytes = [] { return DriveFreeBytes(0); };
    // Ends the process at once, without running exit handlers or the destructors of static
    // objects, so whatever must be saved or released has to be dealt with before this call.
    l.terminate = [](int code) { std::_Exit(code); };
}
