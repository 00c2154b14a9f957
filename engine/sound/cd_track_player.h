#pragma once

// Up to ten CD track players, each on one open drive: plays a track with modes, nested pause, and a service
// step that follows the track's end and the fades.
#include <cstdint>

// CdPlayFlags.
inline constexpr std::uint32_t kCdAdvance = 0x001;
inline constexpr std::uint32_t kCdOneTrack = 0x002;
inline constexpr std::uint32_t kCdRepeat = 0x004;
inline constexpr std::uint32_t kCdResume = 0x008;
inline constexpr std::uint32_t kCdFadeIn = 0x010;
inline constexpr std::uint32_t kCdFadeOut = 0x020;
inline constexpr std::uint32_t kCdPlaying = 0x040;
inline constexpr std::uint32_t kCdPaused = 0x080;
inline constexpr std::uint32_t kCdShuffle = 0x100;

inline constexpr int kCdMaxPlayers = 10;
inline constexpr std::uint32_t kCdDefaultFadeMs = 1000;
inline constexpr std::uint32_t kCdPollIntervalMs = 2000;

using CdEndCallback = void (*)();

struct CdTrackPlayer {
    std::uint16_t alias = 0;
    std::uint16_t hasLeftRight = 0;
    std::uint16_t hasVolume = 0;
    std::uint16_t canEject = 0;
    std::uint16_t dataDisc = 0;
    std::uint16_t trackCount = 0;
    std::uint32_t flags = 0;
    std::uint8_t foundLeft = 255, foundRight = 255;
    std::uint8_t targetLeft = 255, targetRight = 255;
    std::uint32_t fadeTime = kCdDefaultFadeMs;
    std::uint16_t pauseCount = 0;
    std::uint32_t pauseStart = 0;
    std::uint16_t currentTrack = 0;
    std::uint32_t startTime = 0;
    std::uint32_t endTime = 0;
    std::uint32_t lastPoll = 0;
    CdEndCallback endCallback = nullptr;
    // Set while a blocking fade-out runs: a close asked for meanwhile waits for it to finish.
    std::uint16_t busy = 0;
    bool closePending = false;
};
using CdPlayer = CdTrackPlayer*;

int InitCdPlayers();
void CloseAllCdPlayers();
CdPlayer OpenCdPlayer();
CdPlayer OpenCdPlayerByIndex(std::uint16_t drive);
CdPlayer OpenCdPlayerByLabel(const char* label);
void CloseCdPlayer(CdPlayer& player);

int PlayCdTrack(CdPlayer player, std::uint16_t track, std::uint32_t flags);
int StopCdPlayer(CdPlayer player);
int PauseCdPlayer(CdPlayer player, bool pause);
int EjectCdPlayer(CdPlayer player);
int SetCdPlayerVolume(CdPlayer player, std::uint8_t left, std::uint8_t right);
int SeekCdPlayer(CdPlayer player, std::uint16_t track);
// The track after the current one for these flags; 0 when there is none.
std::uint16_t NextCdTrack(CdPlayer player, std::uint32_t flags);

int IsCdPlaying(CdPlayer player);
int IsCdPaused(CdPlayer player);
std::uint32_t GetCdPlayerFlags(CdPlayer player);
std::uint16_t GetCdTrackCount(CdPlayer player);
std::uint16_t GetCdCurrentTrack(CdPlayer player);
int IsCdDataDisc(CdPlayer player);
int CanCdEject(CdPlayer player);
int HasCdVolume(CdPlayer player);
int HasCdLeftRightVolume(CdPlayer player);
void GetCdTargetVolume(CdPlayer player, std::uint8_t& left, std::uint8_t& right);
void SetCdPlayerEndCallback(CdPlayer player, CdEndCallback callback);
int IsSameCd(CdPlayer player);
bool IsCdPlayerOpen(CdPlayer player);

void ServiceCdPlayers();

// The position remembered by the last stop with kCdResume (track 0: none).
void GetCdRememberedPosition(std::uint16_t& track, std::uint32_t& ms);
// Frees every player without a command: the state at program start.
void CdPlayersReset();
