#pragma once

// The music of the game: the CD track of the current world, on the game's own disc (found by its volume
// label) or on whatever audio disc is in the first drive.
#include <array>
#include <cstdint>

#include "engine/sound/cd_track_player.h"

// Index: the level's world theme.
inline constexpr std::array<std::uint16_t, 10> kWorldTrackTable = {4, 6, 7, 0, 3, 0, 5, 0, 9, 8};
inline constexpr std::uint16_t kNoWorldTrack = 2;
inline constexpr char kGameCdLabel[] = "GP2";

inline constexpr char kUnableToPlayText[] = "Unable to play the audio tracks on your CD. Quit any applications which "
                                            "may be using the CD or install the CD audio driver.";
inline constexpr char kNoVolumeControlText[] = "Your CD Audio driver does not support volume control. You may need to "
                                               "adjust the volume manually.";

// The track of a theme (kNoWorld: 2; 10 and more: 0).
std::uint16_t WorldTrack(int theme);

void PlayWorldMusic();
void StopMusic();
void StopCdMusic();
void PauseMusic(bool pause);
void SetMusicVolume(int volume);
int GetCdMusicVolume();
int CheckCdVolumeControl();
void PlayCdMusicTrack(std::uint16_t track);
void StartAmbientSound(int definitionId);
void FadeOutAmbientSound();

CdPlayer GetMusicPlayer();
std::uint16_t GetMusicTrack();
bool MusicOnOwnDisc();

void MusicSelectorReset();
