#pragma once

// Program entry for both programs: the one running copy, the message queue and window class, the
// processor and system checks, the start-up directories, then start-up, the main loop and shut-down.
// What differs between a host program and the shell is asked of StartupCheck by selector.
#include <cstdint>
#include <functional>

inline constexpr char kProductTitle[] = "Glimmerpit2";
inline constexpr char kInstanceMappingName[] = "GP2Mapping";
inline constexpr char kProfileFileName[] = "GP2.DAT";
inline constexpr char kCdVolumeLabel[] = "GP2";
inline constexpr std::uint32_t kTitleSize = 256;
inline constexpr std::uint32_t kAppPathSize = 260;
inline constexpr int kMessageQueueWanted = 120;

// StartupCheck selectors.
inline constexpr int kCheckTitle = 1;
inline constexpr int kCheckEnvironment = 2;
inline constexpr int kCheckPlacement = 3;
inline constexpr int kCheckDirectories = 4;
inline constexpr int kCheckNothing = 5;

// Answers of the environment selector.
inline constexpr std::int32_t kEnvFits = 0;
inline constexpr std::int32_t kEnvNotPossible = 1;
inline constexpr std::int32_t kEnvChangeMode = -2;
inline constexpr std::int32_t kEnvMeasureAgain = -3;

struct EnvironmentInfo {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t depth = 0;
    std::uint32_t freeMemory = 0;
    std::uint32_t freeDisk = 0;
};

// 0 after a normal run or a failed start-up, 1 when no message queue could be had.
int WinMain(std::uintptr_t instance, std::uintptr_t previousInstance, const char* commandLine, int show);

std::int32_t StartupCheck(int selector, void* argument);
void SetStartupRequirements(std::uint16_t width, std::uint16_t height, std::uint16_t depth,
                            std::uint32_t requiredMemory, std::uint32_t secondMemory);
// 1 when the display is in the required mode and enough memory is free; 0 when start-up must stop.
int CheckEnvironment();
// The display and memory as they are now; false when the display cannot be measured.
bool MeasureEnvironment(EnvironmentInfo& info);
// The figures of the last successful check.
const EnvironmentInfo& GetEnvironmentRecord();
// 1 when another copy of either program runs.
int CheckSingleInstance();
// 1 when the processor and the system are good enough (the user has been told otherwise).
int CheckProcessor();
int CheckWindowsVersion();

const char* AppTitle();
std::uintptr_t AppInstance();
bool AppAcceleratorsLoaded();
// The settings profile's path, empty until the directories are set.
const char* ProfilePath();

// The settings profile.
void ProfileGetString(const char* section, const char* key, const char* defaultValue, char* out, std::uint32_t size);
bool ProfileSetString(const char* section, const char* key, const char* value);
std::int32_t ProfileGetInt(const char* section, const char* key, std::int32_t defaultValue);

// The program's main loop, which lives above the shell; the program's main registers it.
void SetAppMainLoop(std::function<void()> mainLoop);

// A headless run without a message script can never receive input and would run on silently: the
// line that says so, or null when input can arrive. AnnounceHeadlessRun prints it to stderr.
const char* HeadlessRunNotice();
void AnnounceHeadlessRun();

// Test reset: title, requirements, directories and the environment record cleared.
void AppEntryReset();
