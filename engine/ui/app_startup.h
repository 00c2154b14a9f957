#pragma once

// Start-up brings every layer up in a fixed order and, when a step fails, takes the layers already
// up down again in reverse; shut-down takes everything down at the end of the run. Between the two,
// ServiceBackgroundTasks is the one idle step every waiting loop calls.
#include <cstdint>

// The steps of start-up that leave something to take down, in the order they come up.
enum class AppLevel : int {
    kDown = 0,
    kMemory,
    kFiles,
    kBlendTable,
    kStreams,
    kPalettes,
    kStopwatches,
    kWindow,
    kDisplay,
    kInput,
    kSoundMixer,
    kSoundRequests, // with MIDI: neither result stops start-up
    kWindowCanvas,
    kBackBuffer,
    kFocus,
    kDirtyList,
    kUp,
};

// 1 when every layer is up and the host accepted MsgAppStart; 0 after a failure, with everything
// that was started stopped again.
int StartApp();
void StopApp();
// How far start-up got.
AppLevel GetAppLevel();

// The memory layer's grow callback: 0 asks for another try. Cancel ends the process.
int OutOfMemoryPrompt(std::uint32_t size, int attempt);

// One pass of the idle services; answers the network pump's result.
int ServiceBackgroundTasks();

// ".\Override\" and the user data directory's "Resource\" (twice); 0 when a path would not fit.
int SetResourceSearchPath();

// 1 when they acted, 0 when the application was already in that state.
int AppSuspend();
int AppResume();
int AppIsRunning();

// One line to stderr when GP2_TRACE=1 is set.
void AppTrace(const char* stage, const char* step);

// Test reset: down, not running.
void AppStartupReset();

// Every module of the shell back to its state at load, with the program's own layer entries.
void AppShellReset();
