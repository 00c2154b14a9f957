/*
 * Carries out the command held in the World, one dispatch at a time, and moves the game from level
 * to level. A command that must wait returns with playCommand untouched and so is tried again on
 * the next dispatch; one that is finished falls through to the reset to kPlayRunning. Completing a
 * level runs LevelCompleted, perhaps a best-time wait, then AdvanceAfterCompletion, which changes
 * level or sets a follow-up command. The host sends commands on to the clients. The file-wide
 * state holds the hooks, the fanfare's channel and the progress of a level transfer.
 */
#include "game/frontend/play_commands.h"

#include <array>
#include <cstdio>

#include "engine/sound/sound_channels.h"
#include "engine/ui/app_startup.h"
#include "engine/ui/cursor.h"
#include "engine/ui/main_window.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_directplay.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/net_send.h"
#include "game/session/player_settings.h"
#include "game/session/player_table.h"
#include "game/session/session_roster.h"
#include "game/session/status_bar.h"
#include "game/world/character_fates.h"
#include "game/world/level_set.h"
#include "game/world/play_command.h"
#include "game/world/world.h"

namespace {

struct PlayCommandState {
    PlayCommandHooks hooks;
    // -1 covers both no fanfare and one that could not start; FanfareDone treats the two alike.
    int fanfareChannel = -1;
    // The "Sending Level:" screen is still to be shown for the transfer under way.
    bool firstChunk = true;
};
PlayCommandState g;

bool Single() {
    return NetGetMode() == kNetModeSingle;
}

// Clients fail this test, so a command they received is carried out without being sent again.
bool NetworkHost() {
    return !Single() && NetIsHost();
}

// Options entry 0 selects the kind of network game: 0 is cooperative, 1 versus. Another value is
// neither, so Cooperative and Versus are not opposites.
bool Cooperative() {
    return GetSessionRoster().options[0] == 0;
}

bool Versus() {
    return GetSessionRoster().options[0] == 1;
}

// Clears the argument too, so that one left by an earlier command is not forwarded with this one.
void SetCommand(World& world, std::uint16_t command) {
    world.playCommand = command;
    world.commandArgument = 0;
}

// The host tells every client, which then carries out the same command.
void Forward(const World& world) {
    if (NetworkHost()) {
        NetSendPlayCommand(world.playCommand, world.commandArgument);
    }
}

bool SetHasNoHub(const World& world) {
    return world.levelSet != nullptr && LevelSetTestFlags(*world.levelSet, kLevelSetNoHub);
}

void ShowPlayCursor(bool hide) {
    CursorSet(CursorLoad(kCursorPlay));
    if (hide) {
        CursorHide();
    }
}

void GameEnds(World& world, std::uint16_t command) {
    Forward(world);
    // Single play of a set flagged kLevelSetNoHub and versus games end directly. The other cases
    // get a level-end event, 10 for the first ending and 9 for the second.
    if ((Single() && SetHasNoHub(world)) || (!Single() && Versus())) {
        PostGameEvent(kGameEventGameEnded);
    } else {
        PostGameEvent(command == kPlayGameEndsFirst ? kGameEventLevelEnd10 : kGameEventLevelEnd9);
    }
}

// With GP2_TRACE=1 each level that begins says where the game stands, as the status bar shows it, so a run
// (a loaded game beside the one that saved it) can be checked from outside.
void TraceLevelStart() {
    const World* world = GetWorld();
    if (world == nullptr) {
        return;
    }
    std::array<char, 128> name{};
    WorldFormatLevelName(*world, name.data(), name.size());
    std::array<char, 96> values{};
    StatusBarDescribe(StatusBarCharacter(), values.data(), values.size());
    std::array<char, 256> line{};
    std::snprintf(line.data(), line.size(), "set %u \"%s\" %s",
                  world->levelSet != nullptr ? static_cast<unsigned>(LevelSetGetId(*world->levelSet)) : 0U, name.data(),
                  values.data());
    AppTrace("level", line.data());
}

// 'F': the level is loaded; in a network game every player must have it before play begins.
bool LevelReady() {
    // Returns false while the level is still awaited, which keeps the command pending and calls
    // this again. Each call lets the host send at most one step of the level.
    if (Single()) {
        // Nobody is waited for in single play.
        ShowPlayCursor(true);
        TraceLevelStart();
        return true;
    }
    SessionRoster& roster = GetSessionRoster();
    const bool host = NetIsHost();
    if (host && SessionRosterChunkDue(roster)) {
        // The sending screen is posted once per transfer, before the first step; the flag is set
        // again when the transfer is over.
        if (g.firstChunk) {
            g.firstChunk = false;
            GetSessionHooks().gameViewUpdate();
            PostGameEvent(kGameEventSendingLevel);
        }
        NetHostChunkStep();
    }
    if (SessionRosterGetStartSignal(roster) != 1) {
        return false;
    }
    // A non-zero offset means a transfer took place, so its screen has to be left and the offset
    // cleared for the next level.
    if (host && SessionRosterGetTransferOffset(roster) != 0) {
        SessionRosterSetTransferOffset(roster, 0);
        g.firstChunk = true;
        PostGameEvent(kGameEventResume);
    }
    // The signal is used up here; left at 1, it would let the next level begin without waiting for
    // the players.
    SessionRosterSetStartSignal(roster, 0);
    if (host) {
        SessionRosterClearLoaded(roster);
        NetSendBeginPlay();
    }
    ShowPlayCursor((GetRunFlags() & kRunMenus) == 0);
    TraceLevelStart();
    return true;
}

// 'J': a fanfare that never started counts as finished.
bool FanfareDone() {
    return g.fanfareChannel < 0 || IsChannelPlaying(g.fanfareChannel) == 0;
}

// Single play of a set with kLevelSetNoHub, or a cooperative game, becomes kPlayGameEndsFirst and
// is handled by GameEnds on the next dispatch. Otherwise the level changes by one and play
// resumes.
void SetDone(World& world) {
    LevelSet* set = world.levelSet;
    const bool goesOn = set != nullptr && (Single() ? LevelSetTestFlags(*set, kLevelSetNoHub) : Cooperative());
    if (goesOn) {
        SetCommand(world, kPlayGameEndsFirst);
        return;
    }
    ChangeLevel(1);
    PostGameEvent(kGameEventResume);
}

} // namespace

PlayCommandHooks& GetPlayCommandHooks() {
    return g.hooks;
}

// Cases that return leave playCommand as it is or as the called functions set it; cases that break
// have it reset at the end. Returning from a finished case would repeat it, and breaking from a
// waiting one would drop it.
void PlayCommandDispatcher(std::uint16_t command) {
    World* world = GetWorld();
    if (world == nullptr) {
        return;
    }
    switch (command) {
    case kPlayLevelCompleted:
        StopLevelClock(command);
        LevelCompleted(1);
        return;
    case kPlayNextLevel:
        // On level 0 of the training set the command is dropped: nothing is stopped or sent, and
        // play runs on.
        if (world->levelSet == nullptr || LevelSetGetId(*world->levelSet) != kTrainingSetId ||
            LevelSetGetCurrent(*world->levelSet) != 0) {
            StopLevelClock(command);
            ChangeLevel(1);
            return;
        }
        break;
    case kPlayPreviousLevel:
        StopLevelClock(command);
        ChangeLevel(-1);
        return;
    case kPlayRestartLevel:
        StopLevelClock(command);
        ChangeLevel(0);
        return;
    case kPlayGameEndsFirst:
    case kPlayGameEndsSecond:
        GameEnds(*world, command);
        break;
    case kPlayVersusEnds:
        Forward(*world);
        // Each side compares the argument with its own character: with argument 2, the player of
        // character 2 gets LevelEnd10 and the others LevelEnd9.
        PostGameEvent(world->commandArgument == GetLocalCharacterId() ? kGameEventLevelEnd10 : kGameEventLevelEnd9);
        break;
    case kPlayGameEndsQuietly:
        Forward(*world);
        PostGameEvent(kGameEventGameEnded);
        break;
    case kPlayLevelReady:
        if (!LevelReady()) {
            return;
        }
        break;
    case kPlayBestTimeShowing:
        if (!FanfareDone()) {
            return;
        }
        if (g.hooks.closeBestTime) {
            g.hooks.closeBestTime();
        }
        SetRunFlags(kRunFlagsPlaying);
        // Forgets the channel, so a later sound that is given the same number is not mistaken for
        // the fanfare.
        g.fanfareChannel = -1;
        AdvanceAfterCompletion();
        return;
    case kPlayHubSetDone:
        PostGameEvent(kGameEventLevelEnd12);
        break;
    case kPlaySetDone:
        SetDone(*world);
        return;
    default:
        // Left in place: the frame stays held until a known command replaces it.
        return;
    }
    // The World is looked up again, so the reset touches one only if it still exists.
    if (World* still = GetWorld()) {
        SetCommand(*still, kPlayRunning);
    }
}

// Also true while a command is only waiting, so the result means that a command was pending, not
// that it is finished.
bool RunPendingPlayCommand() {
    World* world = GetWorld();
    if (world == nullptr || world->playCommand == kPlayRunning) {
        return false;
    }
    PlayCommandDispatcher(world->playCommand);
    return true;
}

// Runs before the level changes, while the level whose clock it stops is still there. It also
// sends the command to the clients, so callers need no Forward; without a level neither happens.
void StopLevelClock(std::uint16_t command) {
    World* world = GetWorld();
    if (world == nullptr || world->level == nullptr) {
        return;
    }
    SetLevelClockRunning(false);
    world->level->rulesFlag = 0;
    if (NetworkHost()) {
        NetSendPlayCommand(command, 0);
    }
}

void LevelCompleted(int delta) {
    World* world = GetWorld();
    if (world == nullptr) {
        return;
    }
    if (Single()) {
        const LevelSet* set = world->levelSet;
        const std::uint32_t id = set != nullptr ? LevelSetGetId(*set) : 0;
        // The hub set and the set without best times give neither a life nor a time. The training
        // set gives a life except on level 0. Other sets give a life and record a time unless they
        // carry kLevelSetNoHub.
        if (set != nullptr && id != kHubSetId && id != kNoBestTimeSetId) {
            if (id == kTrainingSetId) {
                if (delta == 1 && LevelSetGetCurrent(*set) != 0) {
                    GiveLivesToAllPlayers(1);
                }
            } else if (!LevelSetTestFlags(*set, kLevelSetNoHub) && delta == 1) {
                GiveLivesToAllPlayers(1);
                std::int64_t previousBest = -1;
                const int place = RecordBestTime(previousBest);
                // While the best-time screen is up the advance is put off; kPlayBestTimeShowing
                // makes it once the fanfare ends. A level time of 0 shows no screen and advances
                // at once.
                if (ShowBestTime(place, previousBest) != 0) {
                    return;
                }
            }
        }
    } else if (NetIsHost() && Cooperative()) {
        GiveLivesToAllPlayers(2);
    }
    AdvanceAfterCompletion();
}

void AdvanceAfterCompletion() {
    World* world = GetWorld();
    if (world == nullptr) {
        return;
    }
    LevelSet* set = world->levelSet;
    // Without a set, or with levels left in it, the next level simply starts; only the last level
    // needs the choice below.
    if (set == nullptr || !LevelSetIsLast(*set)) {
        ChangeLevel(1);
        return;
    }
    const std::uint32_t id = LevelSetGetId(*set);
    const LevelSetProgress* progress = FindLevelSetProgress(id);
    if (progress != nullptr && progress->entered != 0) {
        // The set is marked completed before all worlds are checked, as otherwise the last one to
        // be finished would still count as open.
        LevelSetProgressSetCompleted(id, 1);
        SetCommand(*world, LevelSetProgressAllWorldsCompleted() ? kPlayGameEndsFirst : kPlayHubSetDone);
    } else {
        SetCommand(*world, kPlaySetDone);
    }
}

int ChangeLevel(int delta) {
    World* world = GetWorld();
    if (world == nullptr) {
        return 0;
    }
    CursorRestore();
    // A delta of 1 goes on, -1 goes back and 0 starts the same level again. The level is started
    // only if the change succeeded; either failure ends the game.
    const bool loaded = WorldChangeLevel(*world, delta) != 0 && WorldStartLevel(*world) != 0;
    if (loaded) {
        // Every side learns which character is its own as the level starts.
        if (const WorldPlayer* local = WorldFindPlayerByDpid(*world, NetGetLocalId())) {
            SetLocalCharacterId(local->number);
        }
    }
    if (!loaded) {
        ShowMessage("Error loading level!");
        PostGameEvent(kGameEventGameOver);
    } else if (NetworkHost()) {
        // The host has the level once it started it; only the clients report theirs with 652.
        SessionRosterMarkLoaded(GetSessionRoster(), NetFindPlayerSlot(NetGetLocalId()));
    }
    SetJoinWait(1);
    ResetLevelSteps();
    return loaded ? 1 : 0;
}

int RecordBestTime(std::int64_t& previousBest) {
    // Set before the early returns, so the caller can show the old best even when no place was
    // taken.
    previousBest = -1;
    World* world = GetWorld();
    HighScoreList* list = GetHighScoreList();
    if (world == nullptr || world->levelSet == nullptr || list == nullptr) {
        return -1;
    }
    const std::uint32_t setId = LevelSetGetId(*world->levelSet);
    const std::uint32_t levelId = LevelSetGetCurrentLevelId(*world->levelSet);
    // Read before the new time is added, since a new best would otherwise be reported as the one
    // it beat.
    previousBest = HighScoreListGetBest(*list, setId, levelId);
    const std::uint32_t seconds = GetLevelSeconds();
    // A time of 0 counts as no time and is not entered in the list.
    if (seconds == 0) {
        return -1;
    }
    HighScoreEntry entry;
    entry.score = seconds;
    std::snprintf(entry.name.data(), entry.name.size(), "%s", PlayerSettingsGetName());
    const int place = HighScoreListAddScore(*list, setId, levelId, entry);
    if (place < 0 || place >= kHighScoreRows) {
        return -1;
    }
    // A place is reported only if the list was also written; a failed save gives -1 like a time
    // that missed the table.
    if (SaveHighScores() == 0) {
        std::fprintf(stderr, "gp2: the best times could not be written; \"%s\" keeps the old ones\n",
                     kHiScoresFileName);
        return -1;
    }
    return place;
}

int ShowBestTime(int place, std::int64_t previousBest) {
    World* world = GetWorld();
    const std::uint32_t seconds = GetLevelSeconds();
    if (world == nullptr || seconds == 0) {
        return 0;
    }
    std::array<char, kBestTimeNameSize> name{};
    WorldFormatLevelName(*world, name.data(), name.size());
    if (g.hooks.showBestTime) {
        g.hooks.showBestTime(name.data(), previousBest, seconds, place);
    }
    // The fanfare times the screen even when no hook shows one. If it gets no channel, the next
    // dispatch closes the screen and advances.
    g.fanfareChannel = PlaySampleStreamed(kFanfareSampleId, 0, kFanfareVolume, 0);
    SetCommand(*world, kPlayBestTimeShowing);
    return 1;
}

int FanfareChannel() {
    return g.fanfareChannel;
}

void PlayCommandsReset() {
    g = PlayCommandState{};
}
