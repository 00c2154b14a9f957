#pragma once

// What both programs start when their window comes up and stop before it goes: the run flags, the three
// stopwatches, the in-game network handler, the player's "Config", the best times of "HiScores" and three
// cursors. Also the start of a game (its session objects and the World), the single-player roster, the
// user files (saved games, level files chosen) and the lookup of movie files.
#include <cstdint>
#include <functional>
#include <span>

#include "game/session/high_scores.h"
#include "game/session/net_send.h"
#include "game/session/player_settings.h"
#include "game/session/saved_game.h"

class LevelSet;

inline constexpr const char* kConfigFileName = "Config";
inline constexpr const char* kHiScoresFileName = "HiScores";
inline constexpr std::uint16_t kCursorLoading = 113;
inline constexpr std::uint16_t kCursorArrow = 112;
inline constexpr std::uint16_t kCursorSpare = 115;

// The pieces of a game that other layers build. Each entry may be missing; a missing maker counts as
// made, a missing step does nothing. GameCoreReset installs none.
struct GameCoreHooks {
    // The in-game network handler (installed with the five queues at start-up).
    NetHandler netGameHandler = nullptr;
    // StartGame's makers, in its order; false when the piece cannot be made.
    std::function<bool()> makeNetEventLists;
    std::function<void(bool on)> streamLoopMode;
    std::function<bool()> makeImageCaches; // image-info registry and transition cache (20, 10)
    std::function<void()> startGameView;
    std::function<void()> resetLevelSetProgress;
    // Answers the old setting.
    std::function<bool(bool on)> setPreloadThrottle;
    // Makes the World current: its level from the roster, its players (they take the pending lives), its
    // base resources.
    std::function<bool(std::int16_t pendingLives)> makeWorld;
    std::function<void()> startNetEventLists;
    std::function<void()> stopMusic;
    std::function<bool()> makePositionalSounds;
    std::function<bool()> makeSoundSets; // a sound-set cache of 20 and 10
    std::function<void()> reapplyPalette;
    // EndGame's take-down of what StartGame made (joystick 0 and the run flags are done here).
    std::function<void()> takeDownGame;
    // Whether a World exists; missing: whether StartGame made a game that was not taken down.
    std::function<bool()> worldExists;

    // Level files and saved games.
    std::function<bool(const char* path)> isLevelFile; // missing: a valid tag of the level-file kind
    std::function<std::uint16_t(const LevelSet* set)> levelCount;
    std::function<void(LevelSet* set, std::uint16_t index)> setCurrentLevel;
    std::function<void(const ProgressTable& table)> applyProgress;
    std::function<void(ProgressTable& table)> gatherProgress;
    // The current level set's id and level index, and the local player's lives when it has a player;
    // false when no game can be saved.
    std::function<bool(std::uint32_t& setId, std::uint16_t& index, std::uint8_t& lives)> currentGame;
};
GameCoreHooks& GetGameCoreHooks();

// The answers to MsgAppStart and MsgAppStop.
int StartGameCore();
void StopGameCore();

void LoadConfig();
// 1 when written; a write that fails says so in a box and leaves the old file.
int SaveConfig();
void LoadHighScores();
int SaveHighScores();
// Null until read.
HighScoreList* GetHighScoreList();

// 0 when the World or its lists cannot be made.
int StartGame();
// EndGame's take-down of the session objects (the main loop's hook).
void EndGameObjects();
// Whether a game made by StartGame is still up (the default of worldExists).
bool GameIsBuilt();
void InitPlayerControls();
ControlBindings& GetActiveControlBindings();
void SetUpSinglePlayerRoster();

// Below 1: none pending (a new game resets the level-set progress).
std::int16_t GetPendingStartingLives();
void SetPendingStartingLives(std::int16_t lives);

// The dialog until a valid file is chosen; 0 on cancel.
int ChooseLevelFile(std::span<char> buffer);
int ChooseSavedGame(std::span<char> buffer);
int LoadGame();
int SaveGame();

// "Resource\Movies\" + name under the user data directory, else under the data-CD root; 1 when found. out
// holds the path last tried.
int FindMovieFile(std::span<char> out, const char* name);

// Test reset: no hooks, no list, no cursors, no pending lives, no game built.
void GameCoreReset();
