#pragma once

// The game program's PlayCommand dispatcher: what each command of the World does between two frames, the
// same way on every side of a network game, and the level changes, best times and game ends it leads to.
#include <cstdint>
#include <functional>

// The training set: its first level gives no life and cannot be skipped. The kind-6 set keeps no best times.
inline constexpr std::uint32_t kTrainingSetId = 18009;
inline constexpr std::uint32_t kNoBestTimeSetId = 18010;
inline constexpr std::uint32_t kFanfareSampleId = 9000;
inline constexpr int kFanfareVolume = 1024;
inline constexpr std::size_t kBestTimeNameSize = 128;
inline constexpr std::uint16_t kCursorPlay = 115;

// What the dispatcher shows through the front end's screens; each entry may be missing (nothing shows).
struct PlayCommandHooks {
    // The best-time screen with the level's name, the previous best (-1 none), the time and the place (-1
    // none); the fanfare alone then decides when the screen is done.
    std::function<void(const char* levelName, std::int64_t previousBest, std::uint32_t seconds, int place)>
        showBestTime;
    std::function<void()> closeBestTime;
};
PlayCommandHooks& GetPlayCommandHooks();

// Carries out the World's pending command; does nothing without a World.
void PlayCommandDispatcher(std::uint16_t command);
// True when a World has a command other than the running mark; it was carried out.
bool RunPendingPlayCommand();

void StopLevelClock(std::uint16_t command);
void LevelCompleted(int delta);
void AdvanceAfterCompletion();
// 0 when the level could not be loaded (the game then ends).
int ChangeLevel(int delta);
// The place taken (0-4), or -1; previousBest is the stored best of the level, -1 when none.
int RecordBestTime(std::int64_t& previousBest);
// 1 when the best-time screen shows (the command is then 'J').
int ShowBestTime(int place, std::int64_t previousBest);

// The fanfare's channel, -1 when none.
int FanfareChannel();

// Test reset: no hooks, no fanfare, the "Sending Level:" screen still to come.
void PlayCommandsReset();
