/*
 * Brings the program from process entry to its main loop through a fixed series of checks, each of
 * which can end the run. WinMain asks StartupCheck for the title, the window placement and the
 * directories, while CheckEnvironment asks it whether the display mode and free memory meet the
 * registered requirements. The answers stay in file-level variables that the accessors and profile
 * functions read later. The title has to come first, because the window class and the message
 * boxes use it, and the directories have to be set before StartApp, because the profile path comes
 * from them.
 */
#include "engine/ui/app_entry.h"

#include "engine/core/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/paths.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/app_layers.h"
#include "engine/ui/app_startup.h"
#include "engine/ui/main_window.h"
#include "platform/backend.h"
#include "platform/system.h"

namespace {

struct Requirements {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t depth = 0;
    std::uint32_t memory = 0;
};

std::uintptr_t gInstance = 0;
// Serves as the window class name as well as the caption of message boxes. While it is empty,
// AppTitle answers with the product name.
char gTitle[kTitleSize] = {};
bool gAccelerators = false;
char gProfilePath[kAppPathSize] = {};
Requirements gRequired;
EnvironmentInfo gEnvironment;
// Survives AppEntryReset, which clears the other variables here.
std::function<void()> gMainLoop;

constexpr std::uint32_t kMegabyte = 1024 * 1024;

// The texts are the system's own.
constexpr char kOneCopyText[] = "Only one version of the game or editor can be running at the same time.";
constexpr char kPentiumText[] = "This application requires a pentium or better.";
constexpr char kWindowsText[] = "This program requires Windows 95 or higher to run.";
constexpr char kNoUserDirText[] = "The user data directory was not specified on the command line";
constexpr char kMemoryText[] = "This program requires %d megabytes of free memory to run.  To free up more memory, "
                               "try quitting other applications.";
constexpr char kInvalidModeText[] = "%s needs to run in %u x %u x %u-bit color mode which is not supported by your "
                                    "system.\n";
constexpr char kChangeModeText[] = "%s needs to run in %u x %u x %u-bit color mode.\nWould you like to change to "
                                   "this mode?";
constexpr char kSetModeText[] = "Unable to set %s into %u x %u x %u-bit color mode. Try changing Windows to this "
                                "mode and running again.\n";
// Our own: a path that would not fit is refused rather than cut short.
constexpr char kLongDirText[] = "The current directory is too long: its path must be shorter than 260 characters.";
constexpr char kLongProfileText[] = "The user data directory is too long to hold the settings file.";
constexpr char kHeadlessText[] = "%s: running headless (%s); nothing will arrive unless GP2_SCRIPT names a "
                                 "message script";
constexpr char kNoDisplayText[] = "%s: %s; running headless";

// The pattern must take the title first and then three unsigned numbers, in that order. Text
// beyond 511 characters is cut.
std::string Format(const char* pattern, unsigned w, unsigned h, unsigned d) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, AppTitle(), w, h, d);
    return text;
}

// Selector 2: the display-mode and free-memory rule.
std::int32_t EnvironmentRule(EnvironmentInfo& info) {
    std::int32_t answer = kEnvFits;
    if (info.width != gRequired.width || info.height != gRequired.height || info.depth != gRequired.depth) {
        // Without an active display the mode cannot be switched, so a mismatch ends the check
        // before memory is looked at.
        if (!GetAppLayers().displayIsActive()) {
            return kEnvNotPossible;
        }
        info.width = gRequired.width;
        info.height = gRequired.height;
        info.depth = gRequired.depth;
        answer = kEnvChangeMode;
    }
    if (info.freeMemory >= gRequired.memory) {
        return answer;
    }
    char text[256];
    // Rounds up so that the user is never told too small a figure: 10,240,000 bytes is about 9.77
    // megabytes and is shown as 10.
    int megabytes = int((gRequired.memory + kMegabyte - 1) / kMegabyte);
    std::snprintf(text, sizeof text, kMemoryText, megabytes);
    if (AppMessageBox(text, AppTitle(), platform::MB_RETRYCANCEL) == platform::IDRETRY) {
        return kEnvMeasureAgain;
    }
    // Cancel gives up: the user chose not to free the memory.
    return kEnvNotPossible;
}

// Selector 4: the user data directory, the data CD and the profile path.
std::int32_t StartupDirectories(const char* startDir) {
    AppLayers& layers = GetAppLayers();
    if (!layers.setUserDataDir(startDir)) {
        AppMessageBox(kNoUserDirText, AppTitle(), platform::MB_OK | platform::MB_ICONSTOP);
        // Going on would put the settings and every user file under the root of the file system.
        return 1;
    }
    // The search writes into a scratch buffer, so a drive that is not ours never replaces the root.
    char drive[kAppPathSize] = {};
    if (layers.findCdDrive(kCdVolumeLabel, drive, int(sizeof drive))) {
        SetDataCdRoot(drive);
    }
    char profile[kAppPathSize] = {};
    // Built in a local buffer, so a path that does not fit leaves gProfilePath as it was.
    if (MakeUserDataPath(kProfileFileName, std::span<char>(profile, sizeof profile)) < 0) {
        AppMessageBox(kLongProfileText, AppTitle(), platform::MB_OK | platform::MB_ICONSTOP);
        return 1;
    }
    // Both arrays hold kAppPathSize bytes, so the whole buffer is copied, terminator included.
    std::memcpy(gProfilePath, profile, sizeof gProfilePath);
    return 0;
}

// Records where the main window is to go and registers its class. Placements other than full
// screen return true without registering a class here.
bool PrepareWindowClasses() {
    std::int32_t rect[4] = {kPlacementDefault, kPlacementDefault, kPlacementDefault, kPlacementDefault};
    std::int32_t placement = StartupCheck(kCheckPlacement, rect);
    WindowPlacement& p = GetWindowPlacement();
    // The answer packs two values: the low byte is the mode and the higher bits are options. An
    // answer of 0x0103, for instance, splits into mode 3 and options 0x100.
    p.mode = std::uint8_t(placement & 0xFF);
    p.options = std::uint32_t(placement) & ~0xFFu;
    p.x = rect[0];
    p.y = rect[1];
    p.width = rect[2];
    p.height = rect[3];
    if (p.mode != kPlacementFullScreen) {
        return true;
    }
    platform::WNDCLASS main;
    main.style = platform::CS_VREDRAW | platform::CS_HREDRAW | platform::CS_DBLCLKS | platform::CS_OWNDC;
    // From the creation of the window onwards, WinProc is the first to see its messages.
    main.lpfnWndProc = WinProc;
    main.cbWndExtra = 4;
    main.lpszClassName = gTitle;
    if (!platform::RegisterClass(main)) {
        return false;
    }
    if ((p.options & kPlacementAppMenu) != 0) {
        platform::WNDCLASS menu;
        menu.lpfnWndProc = ApplicationMenuProc;
        // The suffix keeps the menu's class name apart from the main window's, since a class name
        // can be registered only once.
        menu.lpszClassName = std::string(gTitle) + "Menu";
        platform::RegisterClass(menu);
    }
    return true;
}

bool InitDirectories() {
    std::string current = platform::GetCurrentDirectory();
    // A path of 259 characters is the longest accepted, because the 260-byte buffers also need
    // room for the terminator.
    if (current.size() >= kAppPathSize) {
        AppMessageBox(kLongDirText, AppTitle(), platform::MB_OK | platform::MB_ICONSTOP);
        return false;
    }
    // The current directory is the default for both roots. This has to come before the directory
    // check, which replaces the data root when it finds the CD.
    SetStartDir(current);
    SetDataCdRoot(current);
    return StartupCheck(kCheckDirectories, current.data()) == 0;
}

} // namespace

// StopApp runs only after a StartApp that succeeded; the earlier exits leave without it.
int WinMain(std::uintptr_t instance, std::uintptr_t, const char*, int) {
    gInstance = instance;
    StartupCheck(kCheckTitle, gTitle);
    if (CheckSingleInstance() != 0) {
        AppMessageBox(kOneCopyText, AppTitle(), platform::MB_OK);
        return 0;
    }
    AppLayers& layers = GetAppLayers();
    int queue = kMessageQueueWanted;
    // Asks for 120 entries and settles for less, one entry at a time. Only when even a queue of
    // one is refused does the program end with 1.
    while (queue >= 1 && !layers.setMessageQueue(queue)) {
        --queue;
    }
    if (queue < 1) {
        return 1;
    }
    if (!PrepareWindowClasses()) {
        return 0;
    }
    // The second check is skipped when the first fails, so the user sees one message and not two.
    if (CheckProcessor() == 0 || CheckWindowsVersion() == 0) {
        return 0;
    }
    gAccelerators = layers.loadAccelerators();
    if (!InitDirectories()) {
        return 0;
    }
    if (StartApp() == 0) {
        return 0;
    }
    // Calling an empty std::function would throw, so a program that registered no loop goes
    // straight to shut-down.
    if (gMainLoop) {
        gMainLoop();
    }
    StopApp();
    return 0;
}

// What argument must point to depends on the selector: a buffer of kTitleSize characters for the
// title, an EnvironmentInfo for the environment, a zero-terminated path for the directories. The
// placement selector does not touch it, so the caller's default rectangle stands. Unknown
// selectors answer 0.
std::int32_t StartupCheck(int selector, void* argument) {
    switch (selector) {
    case kCheckTitle: {
        char* title = static_cast<char*>(argument);
        std::snprintf(title, kTitleSize, "%s", kProductTitle);
        return 0;
    }
    case kCheckEnvironment:
        return EnvironmentRule(*static_cast<EnvironmentInfo*>(argument));
    case kCheckPlacement:
        return kPlacementFullScreen;
    case kCheckDirectories:
        return StartupDirectories(static_cast<const char*>(argument));
    default:
        return 0;
    }
}

// The last parameter is accepted and ignored; only one memory figure takes part in the check.
void SetStartupRequirements(std::uint16_t width, std::uint16_t height, std::uint16_t depth,
                            std::uint32_t requiredMemory, std::uint32_t) {
    gRequired = Requirements{width, height, depth, requiredMemory};
}

bool MeasureEnvironment(EnvironmentInfo& info) {
    AppLayers& layers = GetAppLayers();
    // On failure the memory and disk figures in info keep their earlier values.
    if (!layers.measureDisplay(info.width, info.height, info.depth)) {
        return false;
    }
    info.freeMemory = layers.probeFreeMemory();
    info.freeDisk = layers.driveFreeBytes();
    return true;
}

// Repeats measuring and judging until the environment fits or the user or display gives up. On a
// 640 x 480 x 16 desktop with 800 x 600 x 16 required, the first pass asks the user and sets the
// mode, the new measurement reports 800 x 600, and the second pass records it and returns 1.
int CheckEnvironment() {
    AppLayers& layers = GetAppLayers();
    EnvironmentInfo info;
    if (!MeasureEnvironment(info)) {
        return 0;
    }
    bool modeSet = false;
    for (;;) {
        std::int32_t answer = StartupCheck(kCheckEnvironment, &info);
        if (answer == kEnvFits) {
            gEnvironment = info;
            // An active display knows its own depth better than the measurement does, so the
            // measured depth is only the fallback.
            layers.setDefaultDepth(layers.displayIsActive() ? layers.displayGetDepth() : info.depth);
            layers.setScreenRect(Rect16{0, 0, std::int16_t(info.width), std::int16_t(info.height)});
        } else if (answer == kEnvNotPossible) {
            AppMessageBox(Format(kInvalidModeText, gRequired.width, gRequired.height, gRequired.depth).c_str(),
                          "Invalid Video Mode", platform::MB_OK);
            return 0;
        } else if (answer == kEnvChangeMode) {
            if (AppMessageBox(Format(kChangeModeText, info.width, info.height, info.depth).c_str(), "Change Video Mode",
                              platform::MB_YESNO) != platform::IDYES) {
                return 0;
            }
        }
        // Allows one mode change per check. A mode that already fits is also set once, so that the
        // display layer itself holds it.
        if ((answer == kEnvFits || answer == kEnvChangeMode) && !modeSet) {
            modeSet = true;
            if (!layers.displaySetMode(std::int16_t(info.width), std::int16_t(info.height), info.depth)) {
                AppMessageBox(Format(kSetModeText, info.width, info.height, info.depth).c_str(),
                              "Unable to Change Video Mode", platform::MB_OK);
                return 0;
            }
        }
        if (answer == kEnvFits) {
            return 1;
        }
        // Reached after a mode change and after the user chose to retry. Both make the old figures
        // stale, and EnvironmentRule may also have overwritten the measured mode.
        if (!MeasureEnvironment(info)) {
            return 0;
        }
    }
}

const EnvironmentInfo& GetEnvironmentRecord() {
    return gEnvironment;
}

int CheckSingleInstance() {
    return platform::AcquireSingleInstance(kInstanceMappingName) == platform::InstanceResult::kAlreadyExists ? 1 : 0;
}

int CheckProcessor() {
    std::uint32_t type = platform::ProcessorType();
    // Only these two types are refused. A newer or unknown value passes.
    if (type == 386 || type == 486) {
        AppMessageBox(kPentiumText, AppTitle(), platform::MB_OK);
        return 0;
    }
    return 1;
}

int CheckWindowsVersion() {
    std::uint32_t version = platform::SystemVersion();
    std::uint32_t major = version & 0xFF;
    std::uint32_t minor = (version >> 8) & 0xFF;
    // The lowest byte holds the major version and the next one the minor. 0x5F03 reads as 3.95 and
    // passes, which is how Windows 95 can report itself; 0x0A03 reads as 3.10 and is refused.
    if (major >= 4 || (major == 3 && minor >= 95)) {
        return 1;
    }
    AppMessageBox(kWindowsText, AppTitle(), platform::MB_OK);
    return 0;
}

const char* AppTitle() {
    return gTitle[0] != '\0' ? gTitle : kProductTitle;
}

std::uintptr_t AppInstance() {
    return gInstance;
}

bool AppAcceleratorsLoaded() {
    return gAccelerators;
}

const char* ProfilePath() {
    return gProfilePath;
}

void ProfileGetString(const char* section, const char* key, const char* defaultValue, char* out, std::uint32_t size) {
    // snprintf below cuts a long value to fit and terminates it, so out holds a valid string
    // whenever it has room for at least one character.
    if (out == nullptr || size == 0) {
        return;
    }
    std::string value = platform::GetPrivateProfileString(section, key, defaultValue, platform::HostPath(gProfilePath));
    std::snprintf(out, size, "%s", value.c_str());
}

bool ProfileSetString(const char* section, const char* key, const char* value) {
    return platform::WritePrivateProfileString(section, key, value, platform::HostPath(gProfilePath));
}

std::int32_t ProfileGetInt(const char* section, const char* key, std::int32_t defaultValue) {
    return platform::GetPrivateProfileInt(section, key, defaultValue, platform::HostPath(gProfilePath));
}

void SetAppMainLoop(std::function<void()> mainLoop) {
    gMainLoop = std::move(mainLoop);
}

// The text lives in a static buffer, so the pointer stays good but its contents change with the
// next call that produces a notice.
const char* HeadlessRunNotice() {
    if (!platform::IsHeadless()) {
        return nullptr;
    }
    const char* program = program::kEditor ? "GP2Ed" : "GP2";
    const std::string& reason = platform::HeadlessReason();
    const char* script = std::getenv("GP2_SCRIPT");
    static char notice[256];
    // A variable that is set but empty counts as no script.
    if (script == nullptr || *script == '\0') {
        std::snprintf(notice, sizeof notice, kHeadlessText, program, reason.c_str());
        return notice;
    }
    // A script drives the run, but a display that was asked for and not there is still worth saying.
    if (reason.rfind("no display could be opened", 0) == 0) {
        std::snprintf(notice, sizeof notice, kNoDisplayText, program, reason.c_str());
        return notice;
    }
    return nullptr;
}

void AnnounceHeadlessRun() {
    if (const char* notice = HeadlessRunNotice()) {
        std::fprintf(stderr, "%s\n", notice);
    }
}

void AppEntryReset() {
    gInstance = 0;
    std::memset(gTitle, 0, sizeof gTitle);
    gAccelerators = false;
    std::memset(gProfilePath, 0, sizeof gProfilePath);
    gRequired = Requirements{};
    gEnvironment = EnvironmentInfo{};
}
