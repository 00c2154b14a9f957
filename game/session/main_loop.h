#pragma once

// The program's one loop between start-up and shut-down, the frame tick with its two fixed-rate
// steps, the run flags, the quit flag and the pending game event.
#include <cstdint>
#include <functional>

#include "engine/core/stopwatch.h"

// RunFlags bits.
inline constexpr std::uint16_t kRunMenus = 1;
inline constexpr std::uint16_t kRunFrames = 2;
inline constexpr std::uint16_t kRunGame = 4;
inline constexpr std::uint16_t kRunViewFollows = 8;
inline constexpr std::uint16_t kRunInactive = 16;
// Values in use.
inline constexpr std::uint16_t kRunFlagsMenus = 1;
inline constexpr std::uint16_t kRunFlagsStoppedGame = 3;
inline constexpr std::uint16_t kRunFlagsNetworkMenus = 7;
inline constexpr std::uint16_t kRunFlagsPlaying = 14;
inline constexpr std::uint16_t kRunFlagsEditor = 15;

inline constexpr std::uint32_t kStepMs = 66;
inline constexpr std::uint32_t kPlayStepsPerSecond = 15;

// The layers above and beside the loop that are reached through hooks; MainLoopReset installs
// entries that do nothing.
struct SessionHooks {
    std::function<int()> dispatchGameEvent;
    std::function<void()> inputPollAll;
    std::function<void(bool on)> inputAcquireKeyboard;
    std::function<void(bool on)> inputAcquireAll;
    std::function<void()> gameViewUpdate;
    std::function<void(int follow)> gameViewTrack;
    std::function<void()> statusBarRedrawTime;
    std::function<bool()> isSimulating;
    // The game program: a pending PlayCommand runs instead of a step (true when one ran), the local
    // controls go out before the steps, and its own two steps.
    std::function<bool()> runPendingPlayCommand;
    std::function<void()> sendLocalControls;
    std::function<void()> gamePlayStep;
    std::function<void()> gameNetStep;
    // The developer keys, polled after each frame of play while no menu is up.
    std::function<void()> pollDevHotKeys;
    // The frame of a pass with RunFlags bit 2; the stand-in polls the devices, ticks and polls the developer
    // keys.
    std::function<void()> runFrame;
    // The editor's steps.
    std::function<void()> netSendBundles;
    std::function<void(std::uint16_t type)> netApplyWorldMessages;
    std::function<void()> discardSoundRecords;
    // EndGame's take-down, in order.
    std::function<void()> endGameObjects;
    std::function<void()> inputFlushKeys;
    // A pass whose menu pump found no message and fired no timer gives the processor back here, so an
    // idle program does not spin; a test's stepped clock makes it a no-op.
    std::function<void()> idleYield;
};

SessionHooks& GetSessionHooks();

// Runs until the quit flag is set or WM_QUIT arrives.
void MainLoop();
void RequestQuit();
int QuitRequested();

std::uint16_t GetRunFlags();
void SetRunFlags(std::uint16_t flags);
void AddRunFlags(std::uint16_t bits);
void ClearRunFlags(std::uint16_t bits);

// A later post before the next pass replaces an earlier one.
void PostGameEvent(std::uint16_t event);
std::uint16_t GetPendingGameEvent();
void ClearPendingGameEvent();

// One step of each pump: MenuPumpStep answers 0 for WM_QUIT; PlayPumpStep answers the message number.
int MenuPumpStep();
std::uint32_t PlayPumpStep();

int FrameTick();
void PlayStep();
void NetStep();
void EndGame();

// The play, network and spare stopwatches (made by the game core's start).
void MainLoopStartStopwatches();
void MainLoopFreeStopwatches();

// The level clock.
void SetLevelClockRunning(bool running);
std::uint32_t GetLevelSeconds();
void SetLevelSeconds(std::uint32_t seconds);
std::uint32_t GetLevelStepCounter();

int GetJoinWait();
void SetJoinWait(int waiting);
// A level load: both step stamps, the level-running flag, the level clock and the step counter to 0.
void ResetLevelSteps();
// Whether the network step has run since the level was loaded.
bool NetStepRanThisLevel();
void SetLocalCharacterId(std::uint16_t id);
std::uint16_t GetLocalCharacterId();

// Test reset: flags 1, no quit, no event, no stopwatches, hooks that do nothing.
void MainLoopReset();

// Makes MainLoop the program's loop and NetPump its network pump.
void InstallMainLoop();
