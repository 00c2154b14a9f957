/*
 * Starts and stops the services that outlast a single game, and builds or takes down the game
 * itself through the installed hooks. StartGameCore and StopGameCore frame the program's run,
 * while StartGame works through its hooks in a fixed order and falls back to TakeDownGame when a
 * later piece fails. The pending lives tie LoadGame to the next StartGame, which hands them to
 * makeWorld and then clears them. The file routines answer 0 when the player cancels or a file
 * cannot be used.
 */
#include "game/session/game_core.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "engine/core/paths.h"
#include "engine/core/program.h"
#include "engine/ui/cursor.h"
#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "game/session/main_loop.h"
#include "game/session/net_mode.h"
#include "game/session/net_queue.h"
#include "game/session/net_session.h"
#include "game/session/session_roster.h"
#include "game/session/user_file.h"

namespace {

GameCoreHooks gHooks;
HighScoreList* gHighScores = nullptr;
std::array<Cursor, 3> gCursors{};
ControlBindings gActiveBindings;
// Used up by one StartGame: it goes back to -1 once makeWorld has had its turn, even if that
// failed. A start that fails earlier leaves it pending.
std::int16_t gPendingLives = -1;
// Set just before makeWorld runs, so it is already true while the World is being made;
// TakeDownGame clears it.
bool gGameBuilt = false;

bool Made(const std::function<bool()>& maker) {
    return !maker || maker();
}

template <class F, class... A> void Run(const F& step, A... args) {
    if (step) {
        step(args...);
    }
}

bool UserPath(const char* name, std::array<char, kPathMax>& out) {
    return MakeUserDataPath(name, out) >= 0;
}

void ShowWriteFailure(const char* path) {
    // The fixed words take 24 characters, so the 32 extra hold them and the terminator around the
    // longest path.
    std::array<char, kPathMax + 32> text{};
    std::snprintf(text.data(), text.size(), "Failed to write file \"%s\"!", path);
    ShowMessage(text.data());
}

// Asks again after each refusal and ends only with a valid file or a cancel. The buffer goes in
// with what the caller put there, such as "*.gps", and on a repeat with the path just refused.
int ChooseFile(std::span<char> buffer, bool (*valid)(const char*), const char* refusal) {
    for (;;) {
        if (AskOpenFileName(buffer) == 0) {
            return 0;
        }
        if (valid(buffer.data())) {
            return 1;
        }
        ShowMessage(refusal);
    }
}

bool IsLevelFile(const char* path) {
    if (gHooks.isLevelFile) {
        return gHooks.isLevelFile(path);
    }
    // The callback takes nothing from the stream and accepts, so the body of the level is not
    // examined here.
    return UserFileRead(path, kTagKindLevelFile, [](ByteStream&, FileTag) { return true; }) != 0;
}

// StartGame also calls this after a partial build, so the takeDownGame hook must cope with pieces
// that were never made.
void TakeDownGame() {
    InputUseJoystick(0, 0);
    Run(gHooks.takeDownGame);
    gGameBuilt = false;
}

} // namespace

GameCoreHooks& GetGameCoreHooks() {
    return gHooks;
}

int StartGameCore() {
    SetRunFlags(kRunFlagsMenus);
    MainLoopStartStopwatches();
    NetCreateQueues();
    if (gHooks.netGameHandler != nullptr) {
        NetSetHandler(gHooks.netGameHandler);
    }
    LoadConfig();
    // Config is read straight into the settings; passing the volume through its setter lets
    // whatever the setter does besides storing happen for the loaded value too.
    PlayerSettingsSetSoundVolume(PlayerSettingsGetSoundVolume());
    gCursors = {CursorLoad(kCursorLoading), CursorLoad(kCursorArrow), CursorLoad(kCursorSpare)};
    LoadHighScores();
    return 1;
}

void StopGameCore() {
    MainLoopFreeStopwatches();
    // The in-game handler is swapped out before the queues go, so no message can reach it once
    // they are deleted.
    NetSetHandler(NetDispatchLobby);
    NetDeleteQueues();
    NetStop();
    for (Cursor& cursor : gCursors) {
        CursorFree(cursor);
        cursor = {};
    }
    // Must come before the list is deleted below, since SaveHighScores writes nothing for a null
    // list.
    if constexpr (program::kGame) {
        SaveHighScores();
    }
    DeleteHighScoreListRef(gHighScores);
    InputFlushKeys();
}

// A missing or unreadable file is not reported; the caller carries on with the settings as they
// then stand.
void LoadConfig() {
    std::array<char, kPathMax> path{};
    if (!UserPath(kConfigFileName, path)) {
        return;
    }
    UserFileRead(path.data(), kTagKindConfig,
                 [](ByteStream& stream, FileTag) { return GetPlayerSettings().Read(stream); });
}

int SaveConfig() {
    std::array<char, kPathMax> path{};
    if (!UserPath(kConfigFileName, path)) {
        return 0;
    }
    if (UserFileWrite(path.data(), [](ByteStream& stream) { return GetPlayerSettings().Write(stream); }) == 0) {
        ShowWriteFailure(path.data());
        return 0;
    }
    return 1;
}

// The old list goes first, so a file that is missing or refused leaves the pointer null and an
// empty list is made instead.
void LoadHighScores() {
    DeleteHighScoreListRef(gHighScores);
    std::array<char, kPathMax> path{};
    if (UserPath(kHiScoresFileName, path)) {
        UserFileRead(path.data(), kTagKindHiScores, [](ByteStream& stream, FileTag) {
            gHighScores = HighScoreListRead(stream);
            return gHighScores != nullptr;
        });
    }
    if (gHighScores == nullptr) {
        gHighScores = HighScoreListCreate(kHighScoreListCapacity, kHighScoreListGrowth);
    }
}

// Fails without a message box, unlike SaveConfig; the result is the only sign.
int SaveHighScores() {
    std::array<char, kPathMax> path{};
    if (gHighScores == nullptr || !UserPath(kHiScoresFileName, path)) {
        return 0;
    }
    return UserFileWrite(path.data(), [](ByteStream& stream) {
        // The tag has to come first because LoadHighScores asks for this kind before it reads the
        // list.
        ByteStreamWriteTag(stream, kTagKindHiScores, kTagVersionHiScores);
        return HighScoreListWrite(*gHighScores, stream);
    });
}

HighScoreList* GetHighScoreList() {
    return gHighScores;
}

// Play uses this separate set of bindings, so a changed setting takes effect only when this runs
// again, at StartGame or on resuming.
void InitPlayerControls() {
    ControlBindingsFromSettings(gActiveBindings, GetPlayerSettings());
}

ControlBindings& GetActiveControlBindings() {
    return gActiveBindings;
}

void SetUpSinglePlayerRoster() {
    NetSetMode(kNetModeSingle);
    SessionRoster& roster = GetSessionRoster();
    roster.playerCount = 1;
    PlayerInfo& first = roster.players[0];
    first.SetName(PlayerSettingsGetName());
    first.SetCharacter(PlayerSettingsGetCharacter());
    first.SetColour(PlayerSettingsGetColour());
    // Clears the other slots so that players from an earlier network session do not stay in the
    // roster.
    for (int i = 1; i < kRosterSlots; ++i) {
        roster.players[static_cast<std::size_t>(i)].Reset();
    }
}

std::int16_t GetPendingStartingLives() {
    return gPendingLives;
}

void SetPendingStartingLives(std::int16_t lives) {
    gPendingLives = lives;
}

int StartGame() {
    // Nothing else has been built at this point, so a failure here returns without the take-down
    // that later failures need.
    if (!Made(gHooks.makeNetEventLists)) {
        return 0;
    }
    Run(gHooks.streamLoopMode, true);
    SessionRoster& roster = GetSessionRoster();
    if (NetGetMode() != kNetModeSingle) {
        SessionRosterApplyCoopRules(roster);
    }
    InitPlayerControls();
    if (!Made(gHooks.makeImageCaches)) {
        TakeDownGame();
        return 0;
    }
    Run(gHooks.startGameView);
    // No pending lives means a new game. After LoadGame with 3 lives the reset is skipped, and the
    // progress it applied survives.
    if (gPendingLives < 1) {
        Run(gHooks.resetLevelSetProgress);
    }
    // Throttling is off while the World and sounds are made. The old setting is put back below on
    // success and failure alike; the earlier returns happen before it is touched.
    const bool throttle = gHooks.setPreloadThrottle ? gHooks.setPreloadThrottle(false) : false;
    gGameBuilt = true;
    const bool made = !gHooks.makeWorld || gHooks.makeWorld(gPendingLives);
    gPendingLives = -1;
    if (made) {
        Run(gHooks.startNetEventLists);
        Run(gHooks.stopMusic);
    }
    // False covers a failed World as well as failed sounds, so one test below handles both.
    // Outside the game program no sounds are made and this equals made.
    const bool sounds = made && (!program::kGame || (Made(gHooks.makePositionalSounds) && Made(gHooks.makeSoundSets)));
    if (sounds) {
        InputUseJoystick(0, PlayerSettingsGetJoystickEnabled() != 0 ? 1 : 0);
        if constexpr (program::kGame) {
            Run(gHooks.reapplyPalette);
        }
    }
    if (gHooks.setPreloadThrottle) {
        gHooks.setPreloadThrottle(throttle);
    }
    if (!sounds) {
        TakeDownGame();
        return 0;
    }
    return 1;
}

void EndGameObjects() {
    TakeDownGame();
}

bool GameIsBuilt() {
    // An installed worldExists hook overrules the flag entirely.
    return gHooks.worldExists ? gHooks.worldExists() : gGameBuilt;
}

int ChooseLevelFile(std::span<char> buffer) {
    return ChooseFile(buffer, IsLevelFile, "The file selected is not a valid level file.");
}

int ChooseSavedGame(std::span<char> buffer) {
    return ChooseFile(
        buffer, [](const char* path) { return IsSavedGameFile(path) != 0; },
        "The file selected is not a valid save game file.");
}

// Prepares a game but does not start it: level, roster and lives wait for the next StartGame. The
// current level is left alone until the file, its level set and its level index have all been
// accepted.
int LoadGame() {
    std::array<char, kPathMax> path{};
    PathCopy(path, "*.gps");
    if (ChooseSavedGame(path) == 0) {
        return 0;
    }
    SavedGameFile saved;
    SavedGameFileInit(saved, path.data());
    if (SavedGameFileLoad(saved) == 0) {
        return 0;
    }
    const RosterLevelSetHooks& sets = GetRosterLevelSetHooks();
    LevelSet* set = sets.load != nullptr ? sets.load(saved.levelSetId) : nullptr;
    if (set == nullptr) {
        return 0;
    }
    // The index counts from zero: in a set of 10 levels 9 passes and 10 is refused. Without a
    // levelCount hook every index is refused, and a refused set is destroyed here because nobody
    // else has taken it.
    if (!gHooks.levelCount || saved.levelIndex >= gHooks.levelCount(set)) {
        if (sets.destroy != nullptr) {
            sets.destroy(set);
        }
        return 0;
    }
    Run(gHooks.setCurrentLevel, set, saved.levelIndex);
    Run(gHooks.applyProgress, saved.progress);
    // A saved 0 would read as "none pending" and reset the progress just loaded.
    gPendingLives = static_cast<std::int16_t>(saved.lives < 1 ? 1 : saved.lives);
    SessionRosterSetLevelSet(GetSessionRoster(), set);
    SetUpSinglePlayerRoster();
    return 1;
}

int SaveGame() {
    std::array<char, kPathMax> path{};
    std::array<char, kPathMax> title{};
    PathCopy(path, "*.gps");
    if (AskSaveFileName(path, title, "Save Game") == 0) {
        return 0;
    }
    SavedGameFile saved;
    SavedGameFileInit(saved, path.data());
    // Starts from the default of SavedGameFileInit, which stands when the hook finds no local
    // player to take lives from.
    std::uint8_t lives = saved.lives;
    if (gHooks.currentGame && !gHooks.currentGame(saved.levelSetId, saved.levelIndex, lives)) {
        return 0;
    }
    saved.lives = lives;
    Run(gHooks.gatherProgress, saved.progress);
    if (SavedGameFileSave(saved, 1) == 0) {
        ShowWriteFailure(path.data());
        return 0;
    }
    return 1;
}

// A movie in the user data directory hides one of the same name on the data CD. An empty buffer or
// null name returns before out is written.
int FindMovieFile(std::span<char> out, const char* name) {
    std::array<char, kPathMax> relative{};
    if (out.empty() || name == nullptr || PathJoin(relative, nullptr, "Resource\\Movies", name, nullptr) < 0) {
        return 0;
    }
    if (MakeUserDataPath(relative.data(), out) >= 0 && FileExists(out.data())) {
        return 1;
    }
    return MakeDataCdPath(relative.data(), out) >= 0 && FileExists(out.data()) ? 1 : 0;
}

void GameCoreReset() {
    gHooks = GameCoreHooks{};
    DeleteHighScoreListRef(gHighScores);
    gCursors = {};
    gActiveBindings = ControlBindings{};
    gPendingLives = -1;
    gGameBuilt = false;
}
