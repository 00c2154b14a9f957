/*
 * Chooses a CD track from the world theme and plays it, keeping the open player, the disc's kind
 * and the last requested track in one shared state. PlayWorldMusic runs the whole path: it reopens
 * the drive when needed, settles the track, sets the volume and passes the track to
 * PlayCdMusicTrack. The volume has to come first, because a track is only remembered, not started,
 * while the volume is 0; SetMusicVolume starts it later.
 */
#include "engine/sound/music_selector.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/random.h"
#include "engine/sound/music_hooks.h"
#include "platform/window.h"

namespace {

constexpr std::uint32_t kFirstTrackFlags = kCdOneTrack | kCdFadeOut;
constexpr std::uint32_t kTrackFlags = kCdOneTrack | kCdFadeOut | kCdRepeat;

struct SelectorState {
    CdPlayer player = nullptr;
    bool ownDisc = false;
    std::uint16_t track = 0;
    int ambientDefinition = 0;
    bool ambientPlaying = false;
    bool playComplaintShown = false;
    bool volumeComplaintShown = false;
};
SelectorState gMusic;

// The labelled disc is tried first. When any other player is opened instead, ownDisc stays false,
// which makes PlayWorldMusic pick a random track.
void OpenMusicCdPlayer() {
    gMusic.player = OpenCdPlayerByLabel(kGameCdLabel);
    gMusic.ownDisc = gMusic.player != nullptr;
    if (gMusic.player == nullptr) {
        gMusic.player = OpenCdPlayer();
    }
}

} // namespace

std::uint16_t WorldTrack(int theme) {
    if (theme == kNoWorld) {
        return kNoWorldTrack;
    }
    // Theme 4 gives track 3; theme 3 gives 0, meaning silence, and so does theme 12, which lies
    // past the table.
    return theme >= 0 && std::size_t(theme) < kWorldTrackTable.size() ? kWorldTrackTable[std::size_t(theme)] : 0;
}

void PlayWorldMusic() {
    if (!IsCdPlaying(gMusic.player)) {
        // This clears the player, so the test below succeeds and the drive is opened afresh even
        // when the track has not changed.
        StopCdMusic();
    }
    std::uint16_t track = WorldTrack(GetMusicHooks().worldTheme());
    if (track != gMusic.track || gMusic.player == nullptr) {
        StopCdMusic();
        CloseAllCdPlayers();
        InitCdPlayers();
        OpenMusicCdPlayer();
    }
    if (gMusic.player == nullptr) {
        return; // no CD at all: no music, and nothing to tell
    }
    // A foreign disc plays any of its tracks; a world without music stays silent on every disc.
    if (!gMusic.ownDisc && track != 0 && !(IsCdDataDisc(gMusic.player) != 0 && GetCdTrackCount(gMusic.player) < 2)) {
        // On a disc with data the choice starts at track 2, as track 1 holds the data.
        std::int16_t first = IsCdDataDisc(gMusic.player) != 0 ? 2 : 1;
        track = std::uint16_t(RandomRange(first, std::int16_t(GetCdTrackCount(gMusic.player) + 1)));
    }
    if (track != 0) {
        SetMusicVolume(GetMusicHooks().musicVolume());
        PlayCdMusicTrack(track);
    }
}

void PlayCdMusicTrack(std::uint16_t track) {
    // At volume 0 or without a player nothing starts, yet the track is still stored below for
    // SetMusicVolume to pick up.
    if (GetCdMusicVolume() > 0 && gMusic.player != nullptr) {
        if (PlayCdTrack(gMusic.player, track, track == kNoWorldTrack ? kFirstTrackFlags : kTrackFlags) == 0 &&
            !gMusic.playComplaintShown) {
            gMusic.playComplaintShown = true;
            platform::MessageBox(kUnableToPlayText, GetMusicHooks().appTitle(), platform::MB_OK);
        }
    }
    gMusic.track = track;
}

void StopCdMusic() {
    CdPlayer p = gMusic.player;
    gMusic.player = nullptr;
    gMusic.ownDisc = false;
    gMusic.track = 0;
    CloseCdPlayer(p);
}

void StopMusic() {
    StopCdMusic();
    if (gMusic.ambientPlaying) {
        GetMusicHooks().ambientStop();
        gMusic.ambientPlaying = false;
    }
    gMusic.ambientDefinition = 0;
    CloseAllCdPlayers();
}

void PauseMusic(bool pause) {
    if (IsCdPlaying(gMusic.player)) {
        PauseCdPlayer(gMusic.player, pause);
    }
}

void SetMusicVolume(int volume) {
    if (CheckCdVolumeControl() != 0) {
        // The setting can reach 256, which would wrap to 0 in a byte and mute the music; the clamp
        // makes it 255.
        auto v = std::uint8_t(std::clamp(volume, 0, 255));
        SetCdPlayerVolume(gMusic.player, v, v);
    }
    // A volume raised from 0 starts the music that was chosen meanwhile.
    if (gMusic.player != nullptr && !IsCdPlaying(gMusic.player) && gMusic.track != 0) {
        PlayCdMusicTrack(gMusic.track);
    }
}

int GetCdMusicVolume() {
    std::uint8_t left = 0, right = 0;
    GetCdTargetVolume(gMusic.player, left, right);
    return (left + right) / 2;
}

int CheckCdVolumeControl() {
    if (gMusic.player == nullptr) {
        return 0;
    }
    if (HasCdVolume(gMusic.player) != 0) {
        return 1;
    }
    MusicHooks& hooks = GetMusicHooks();
    if (!gMusic.volumeComplaintShown && hooks.profileGet("Startup", "ComplainRedbook", "TRUE") == "TRUE") {
        gMusic.volumeComplaintShown = true;
        platform::MessageBox(kNoVolumeControlText, hooks.appTitle(), platform::MB_OK);
        hooks.profileSet("Startup", "ComplainRedbook", "FALSE");
    }
    return 0;
}

void StartAmbientSound(int definitionId) {
    gMusic.ambientDefinition = definitionId;
    gMusic.ambientPlaying = true;
    GetMusicHooks().ambientStart(definitionId);
}

void FadeOutAmbientSound() {
    // The playing flag stays set during the fade, so a later StopMusic still stops the slot.
    if (gMusic.ambientPlaying) {
        GetMusicHooks().ambientFadeOut();
    }
}

CdPlayer GetMusicPlayer() {
    return gMusic.player;
}

std::uint16_t GetMusicTrack() {
    return gMusic.track;
}

bool MusicOnOwnDisc() {
    return gMusic.ownDisc;
}

void MusicSelectorReset() {
    gMusic = SelectorState{};
}
