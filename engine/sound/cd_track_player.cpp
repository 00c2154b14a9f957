/*
 * Plays CD tracks through handles and follows them by the clock. Opening a player reads the disc's
 * properties once, PlayCdTrack computes when the track will end, and ServiceCdPlayers, which has
 * to be called regularly, raises fade-ins and acts once that time has passed. The table in
 * gPlayers decides which handles are open, while the remembered position and the shuffle order are
 * shared by all players. A stop may run background services during its fade-out, and a close
 * requested there is deferred, so after StopCdPlayer a handle may already be deleted and has to be
 * checked with IsCdPlayerOpen before further use.
 */
#include "engine/sound/cd_track_player.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/sound/cd_audio.h"
#include "engine/sound/music_hooks.h"
#include "platform/system.h"

namespace {

// How long a blocking fade-out gives the processor away between its steps.
constexpr std::uint32_t kFadeStepMs = 10;

struct PlayerState {
    std::array<CdTrackPlayer*, kCdMaxPlayers> table{};
    std::uint16_t rememberedTrack = 0;
    std::uint32_t rememberedMs = 0;
    // One order for all players: opening another disc with at least two tracks replaces it.
    std::vector<std::uint16_t> shuffle;
    std::uint16_t shufflePosition = 0;
    std::uint16_t shufflePlayed = 0;
    std::uint32_t defaultFade = kCdDefaultFadeMs;
    // Set while ServiceCdPlayers runs, so that a nested call returns at once.
    bool inService = false;
};
PlayerState gPlayers;

// Clock differences are signed, so that times compare across the clock's wrap.
std::int32_t Since(std::uint32_t now, std::uint32_t then) {
    // With then at 0xFFFFFF00 and now at 0x00000100 the result is 512. The sign is right as long
    // as the two times lie less than 2^31 ms apart.
    return std::int32_t(now - then);
}

std::uint16_t FirstAudioTrack(const CdTrackPlayer& p) {
    return p.dataDisc != 0 ? 2 : 1;
}

// Compares pointers without reading through the argument, so a handle whose player has been
// deleted can still be asked about. Null gives -1.
int Slot(CdPlayer player) {
    for (int i = 0; i < kCdMaxPlayers; ++i) {
        if (player != nullptr && gPlayers.table[std::size_t(i)] == player) {
            return i;
        }
    }
    return -1;
}

void Free(CdPlayer player) {
    int slot = Slot(player);
    if (slot >= 0) {
        gPlayers.table[std::size_t(slot)] = nullptr;
    }
    delete player;
}

// The close itself: the player has stopped.
void Close(CdPlayer player) {
    // Puts back the level found at opening, so that volumes set during play do not outlast the
    // player.
    if (player->hasVolume != 0) {
        CdSetVolume(player->alias, player->foundLeft, player->foundRight);
    }
    CdClose(player->alias);
    Free(player);
}

void PrepareShuffle(const CdTrackPlayer& p) {
    gPlayers.shuffle.clear();
    // A data disc with 5 tracks lists 2, 3, 4 and 5, leaving out the data track.
    for (std::uint16_t t = FirstAudioTrack(p); t <= p.trackCount; ++t) {
        gPlayers.shuffle.push_back(t);
    }
    // The order is shuffled on first use.
    gPlayers.shufflePosition = std::uint16_t(gPlayers.shuffle.size());
    gPlayers.shufflePlayed = 0;
}

// The fade-out before a stop: each side falls from its target to 0 over the fade time, while the
// background services go on.
void FadeOut(CdTrackPlayer& p) {
    std::uint32_t start = platform::TimeMs();
    int lastLeft = -1, lastRight = -1;
    // While busy is raised, a CloseCdPlayer call made from the background services only marks the
    // player instead of deleting it under this loop.
    ++p.busy;
    for (;;) {
        std::int32_t elapsed = std::max(Since(platform::TimeMs(), start), 0);
        // With a fade time of 1000 ms and a target of 200, 250 ms elapsed leave 750 and give level
        // 150. Time past the end counts as 0 remaining, and a fade time of 0 gives silence on the
        // first pass.
        std::uint32_t remaining = std::uint32_t(elapsed) < p.fadeTime ? p.fadeTime - std::uint32_t(elapsed) : 0;
        int left = p.fadeTime != 0 ? int(remaining * p.targetLeft / p.fadeTime) : 0;
        int right = p.fadeTime != 0 ? int(remaining * p.targetRight / p.fadeTime) : 0;
        // The device is called only when a level has changed, not on every 10 ms step.
        if (left != lastLeft || right != lastRight) {
            CdSetVolume(p.alias, std::uint8_t(left), std::uint8_t(right));
            lastLeft = left;
            lastRight = right;
        }
        if (left == 0 || right == 0) {
            break;
        }
        GetMusicHooks().serviceBackground();
        platform::SleepMs(kFadeStepMs);
    }
    --p.busy;
}

} // namespace

int InitCdPlayers() {
    // Empties the table without closing or deleting players, so it belongs before the first open.
    gPlayers.table.fill(nullptr);
    return 1;
}

void CloseAllCdPlayers() {
    for (CdPlayer p : gPlayers.table) {
        if (p != nullptr) {
            // CloseCdPlayer nulls the variable it is given, so it gets a copy; Free must still
            // find the pointer in the table to clear its entry.
            CdPlayer var = p;
            CloseCdPlayer(var);
        }
    }
}

CdPlayer OpenCdPlayer() {
    return OpenCdPlayerByIndex(0);
}

CdPlayer OpenCdPlayerByIndex(std::uint16_t drive) {
    // Null never matches a slot, so the search starts from -1 and takes the first empty entry.
    int slot = Slot(nullptr);
    for (int i = 0; i < kCdMaxPlayers && slot < 0; ++i) {
        if (gPlayers.table[std::size_t(i)] == nullptr) {
            slot = i;
        }
    }
    std::uint16_t alias = 0;
    // The slot is tested first, so a full table does not open a device that nobody would close.
    if (slot < 0 || CdOpen(drive, alias) == 0) {
        return nullptr;
    }
    auto p = std::make_unique<CdTrackPlayer>();
    p->alias = alias;
    bool hasVolume = false, hasLeftRight = false;
    // CdVolumeCaps may fail without writing its outputs, so defaults are put in here.
    if (CdVolumeCaps(alias, p->foundLeft, p->foundRight, hasVolume, hasLeftRight) == 0) {
        hasVolume = hasLeftRight = false;
        p->foundLeft = p->foundRight = 255;
    }
    p->hasVolume = hasVolume ? 1 : 0;
    p->hasLeftRight = hasLeftRight ? 1 : 0;
    // Until SetCdPlayerVolume changes them, fades start from or rise to the level the disc was
    // found at.
    p->targetLeft = p->foundLeft;
    p->targetRight = p->foundRight;
    p->canEject = std::uint16_t(CdCanEject(alias));
    p->dataDisc = std::uint16_t(IsDataDisc(alias));
    p->trackCount = CdTrackCount(alias);
    // A count of 0 also means the query failed. The device is closed by hand; the unique_ptr frees
    // the player.
    if (p->trackCount == 0) {
        CdClose(alias);
        return nullptr;
    }
    if (p->trackCount >= 2) {
        PrepareShuffle(*p);
    }
    // From here the player is owned through its handle and table entry, until Free or
    // CdPlayersReset deletes it.
    gPlayers.table[std::size_t(slot)] = p.get();
    return p.release();
}

CdPlayer OpenCdPlayerByLabel(const char* label) {
    std::uint16_t index = 0;
    if (FindCdDeviceIndex(label, index) == 0) {
        return nullptr;
    }
    return OpenCdPlayerByIndex(index);
}

void CloseCdPlayer(CdPlayer& player) {
    CdPlayer p = player;
    // The caller's variable is cleared in every case, even when the handle is not open or the
    // close is deferred.
    player = nullptr;
    if (p == nullptr || Slot(p) < 0) {
        return;
    }
    if (p->busy != 0) {
        // Asked from the services a fade-out runs: the player is closed once the fade is over.
        p->closePending = true;
        return;
    }
    // Keeps busy above 0 for the whole stop, so that a close requested during the fade is only
    // marked and StopCdPlayer does not delete the player before Close does so below.
    ++p->busy;
    StopCdPlayer(p);
    --p->busy;
    Close(p);
}

int PlayCdTrack(CdPlayer player, std::uint16_t track, std::uint32_t flags) {
    if (player == nullptr) {
        return 0;
    }
    std::uint32_t length = CdTrackLength(player->alias, track);
    // A failed length query refuses the track before any state has changed.
    if (length == 0) {
        return 0;
    }
    std::uint32_t start = 0;
    // The remembered position counts only for the same track and only if it lies inside it.
    if ((flags & kCdResume) != 0 && track == gPlayers.rememberedTrack && gPlayers.rememberedMs < length) {
        start = gPlayers.rememberedMs;
    }
    gPlayers.rememberedTrack = track;
    gPlayers.rememberedMs = 0;
    // Silenced before playback starts, so the track is not heard at full level before
    // ServiceCdPlayers begins raising it.
    if (player->hasVolume != 0 && (flags & kCdFadeIn) != 0) {
        CdSetVolume(player->alias, 0, 0);
    }
    if (CdPlay(player->alias, track, start, (flags & kCdOneTrack) == 0) == 0) {
        return 0;
    }
    std::uint32_t now = platform::TimeMs();
    // The caller's mode flags are kept because StopCdPlayer and ServiceCdPlayers act on them
    // later.
    player->flags = (flags & ~kCdPaused) | kCdPlaying;
    player->fadeTime = gPlayers.defaultFade;
    player->pauseCount = 0;
    player->currentTrack = track;
    player->startTime = now;
    // A resumed track ends its remaining length from now.
    player->endTime = now + (length - start);
    // Puts the last poll 2001 ms back, just over the interval, so the next service step checks the
    // drive at once.
    player->lastPoll = now - kCdPollIntervalMs - 1;
    return 1;
}

int StopCdPlayer(CdPlayer player) {
    if (player == nullptr) {
        return 0;
    }
    // Read before the fade and the stop, so the track resumes from where the stop was requested
    // rather than from where the fade ended.
    if ((player->flags & kCdResume) != 0) {
        std::uint16_t track = 0;
        std::uint32_t ms = 0;
        if (CdPosition(player->alias, track, ms) != 0) {
            gPlayers.rememberedTrack = track;
            gPlayers.rememberedMs = ms;
        }
    } else {
        gPlayers.rememberedTrack = 0;
        gPlayers.rememberedMs = 0;
    }
    bool fade = player->hasVolume != 0 && (player->flags & kCdFadeOut) != 0;
    if (fade && (player->flags & kCdPlaying) != 0) {
        FadeOut(*player);
    }
    int ok = CdStop(player->alias);
    player->flags &= ~(kCdPlaying | kCdPaused);
    if (fade) {
        // The fade left the level down. It is restored only after the stop, so the track is not
        // heard coming back up.
        CdSetVolume(player->alias, player->targetLeft, player->targetRight);
    }
    if (player->closePending && player->busy == 0) {
        // A close asked for during the fade; the caller holds the only other reference.
        player->closePending = false;
        Close(player);
    }
    return ok;
}

int PauseCdPlayer(CdPlayer player, bool pause) {
    if (player == nullptr) {
        return 0;
    }
    if (pause) {
        // Only the first pause stops the drive and notes the time; further ones just count. If the
        // drive refuses, the count stays 0.
        if (player->pauseCount == 0) {
            if (CdPause(player->alias, true) == 0) {
                return 0;
            }
            player->flags |= kCdPaused;
            player->pauseStart = platform::TimeMs();
        }
        ++player->pauseCount;
        return 1;
    }
    if ((player->flags & kCdPaused) == 0 || player->pauseCount == 0) {
        return 1;
    }
    // Only the resume matching the first pause restarts the drive. The track end moves by the time
    // spent paused: from 10000 to 14000 ms adds 4000. On failure the count is kept, so the resume
    // can be tried again.
    if (player->pauseCount == 1) {
        if (CdPause(player->alias, false) == 0) {
            return 0;
        }
        player->flags &= ~kCdPaused;
        player->endTime += platform::TimeMs() - player->pauseStart;
    }
    --player->pauseCount;
    return 1;
}

int EjectCdPlayer(CdPlayer player) {
    if (player == nullptr || player->canEject == 0) {
        return 0;
    }
    // Copied first, because the stop may carry out a deferred close and delete the player. In that
    // case the door is left alone and the answer is 0.
    std::uint16_t alias = player->alias;
    StopCdPlayer(player);
    return IsCdPlayerOpen(player) ? CdOpenDoor(alias) : 0;
}

int SetCdPlayerVolume(CdPlayer player, std::uint8_t left, std::uint8_t right) {
    if (player == nullptr || player->hasVolume == 0 || CdSetVolume(player->alias, left, right) == 0) {
        return 0;
    }
    // Stored only once the device has accepted them, so the fades work with levels that were
    // really set.
    player->targetLeft = left;
    player->targetRight = right;
    return 1;
}

int SeekCdPlayer(CdPlayer player, std::uint16_t track) {
    if (player == nullptr || CdSeek(player->alias, track, 0) == 0) {
        return 0;
    }
    // NextCdTrack continues from the track sought here.
    player->currentTrack = track;
    return 1;
}

std::uint16_t NextCdTrack(CdPlayer player, std::uint32_t flags) {
    if (player == nullptr) {
        return 0;
    }
    if ((flags & kCdShuffle) == 0) {
        if (player->currentTrack < player->trackCount) {
            // On a data disc with no current track yet, 0 + 1 is raised to 2, past the data track.
            return std::uint16_t(std::max<int>(player->currentTrack + 1, FirstAudioTrack(*player)));
        }
        return (flags & kCdRepeat) != 0 ? FirstAudioTrack(*player) : 0;
    }
    // Without repeat, the picks end after as many calls as there are tracks in the order. Each
    // successful call uses up one pick, so this is not a way to look ahead.
    if (gPlayers.shuffle.empty() || ((flags & kCdRepeat) == 0 && gPlayers.shufflePlayed >= gPlayers.shuffle.size())) {
        return 0;
    }
    ++gPlayers.shufflePlayed;
    return ShuffleOrderNext(gPlayers.shuffle.data(), std::uint16_t(gPlayers.shuffle.size()), gPlayers.shufflePosition);
}

// This and the small queries below accept null, but they read through any other handle, so it must
// still be open.
int IsCdPlaying(CdPlayer player) {
    return player != nullptr && (player->flags & kCdPlaying) != 0 ? 1 : 0;
}
int IsCdPaused(CdPlayer player) {
    return player != nullptr && (player->flags & kCdPaused) != 0 ? 1 : 0;
}
std::uint32_t GetCdPlayerFlags(CdPlayer player) {
    return player != nullptr ? player->flags : 0;
}
std::uint16_t GetCdTrackCount(CdPlayer player) {
    return player != nullptr ? player->trackCount : 0;
}
std::uint16_t GetCdCurrentTrack(CdPlayer player) {
    return player != nullptr ? player->currentTrack : 0;
}
int IsCdDataDisc(CdPlayer player) {
    return player != nullptr ? player->dataDisc : 0;
}
int CanCdEject(CdPlayer player) {
    return player != nullptr ? player->canEject : 0;
}
int HasCdVolume(CdPlayer player) {
    return player != nullptr ? player->hasVolume : 0;
}
int HasCdLeftRightVolume(CdPlayer player) {
    return player != nullptr ? player->hasLeftRight : 0;
}
void GetCdTargetVolume(CdPlayer player, std::uint8_t& left, std::uint8_t& right) {
    left = player != nullptr ? player->targetLeft : 0;
    right = player != nullptr ? player->targetRight : 0;
}
void SetCdPlayerEndCallback(CdPlayer player, CdEndCallback callback) {
    if (player != nullptr) {
        // A callback replaces the built-in handling of the track's end. It has to play, stop or
        // close the player itself, or later service steps find the end still passed and call it
        // again.
        player->endCallback = callback;
    }
}
// Asks the drive again and compares only track count and disc kind, so two different discs that
// agree in both count as the same.
int IsSameCd(CdPlayer player) {
    return player != nullptr && CdTrackCount(player->alias) == player->trackCount &&
                   IsDataDisc(player->alias) == player->dataDisc
               ? 1
               : 0;
}
bool IsCdPlayerOpen(CdPlayer player) {
    return Slot(player) >= 0;
}

void ServiceCdPlayers() {
    if (gPlayers.inService) {
        return;
    }
    gPlayers.inService = true;
    for (int i = 0; i < kCdMaxPlayers; ++i) {
        CdPlayer p = gPlayers.table[std::size_t(i)];
        // Paused players are passed over, since their end time is corrected only on resume.
        if (p == nullptr || (p->flags & kCdPlaying) == 0 || (p->flags & kCdPaused) != 0) {
            continue;
        }
        std::uint32_t now = platform::TimeMs();
        // The position is requested only to see whether the drive still answers; the values read
        // are not used.
        if (Since(now, p->lastPoll) > std::int32_t(kCdPollIntervalMs)) {
            std::uint16_t track = 0;
            std::uint32_t ms = 0;
            if (CdPosition(p->alias, track, ms) == 0) {
                p->flags = 0; // the drive no longer answers: the player stops being followed
            }
            p->lastPoll = now;
            if (p->flags == 0) {
                continue;
            }
        }
        if (p->hasVolume != 0 && (p->flags & kCdFadeIn) != 0) {
            std::uint32_t elapsed = std::uint32_t(std::max(Since(now, p->startTime), 0));
            // At 300 ms of a 1000 ms fade, a target of 200 gives 60. The minimum holds the level
            // at the target once the time is over, and the 64-bit product cannot overflow.
            auto level = [&](std::uint8_t target) {
                return p->fadeTime == 0 ? target
                                        : std::uint8_t(std::min<std::uint64_t>(
                                              std::uint64_t(elapsed) * target / p->fadeTime, target));
            };
            std::uint8_t left = level(p->targetLeft), right = level(p->targetRight);
            CdSetVolume(p->alias, left, right);
            if (left == p->targetLeft && right == p->targetRight) {
                // With the flag gone, the volume is no longer sent on each step, and a repeat of
                // the track starts without another fade-in.
                p->flags &= ~kCdFadeIn;
            }
        }
        if (Since(now, p->endTime) < 0) {
            continue;
        }
        // Taken before the calls below, which change the player's flags and may delete the player.
        std::uint32_t flags = p->flags;
        if (p->endCallback != nullptr) {
            p->endCallback();
        } else if ((flags & kCdOneTrack) != 0) {
            if ((flags & kCdRepeat) != 0) {
                // Stops the drive directly, because StopCdPlayer could fade out or carry out a
                // deferred close between repeats.
                CdStop(p->alias);
                PlayCdTrack(p, p->currentTrack, flags & ~kCdPlaying);
            } else {
                StopCdPlayer(p);
            }
        } else if ((flags & kCdAdvance) != 0) {
            StopCdPlayer(p);
            if (!IsCdPlayerOpen(p)) {
                continue;
            }
            // The caller's repeat and shuffle go on with the next track.
            std::uint32_t next = kCdAdvance | (flags & (kCdRepeat | kCdShuffle));
            // Resume and fade flags are not handed on, so following tracks start at their
            // beginning without fades. A track of 0 leaves the player stopped.
            if (std::uint16_t track = NextCdTrack(p, next); track != 0) {
                PlayCdTrack(p, track, next);
            }
        }
    }
    gPlayers.inService = false;
}

void GetCdRememberedPosition(std::uint16_t& track, std::uint32_t& ms) {
    track = gPlayers.rememberedTrack;
    ms = gPlayers.rememberedMs;
}

void CdPlayersReset() {
    for (CdPlayer& p : gPlayers.table) {
        delete p;
        p = nullptr;
    }
    gPlayers = PlayerState{};
}
