#pragma once

// CD audio over the cdaudio device's command strings. Each open drive is known by a numeric alias,
// 667 + the drive number. Results: 1 success, 0 failure unless said otherwise.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::uint16_t kCdAliasBase = 667;
inline constexpr std::size_t kCdReplySize = 128;
inline constexpr int kCdCommandTries = 4;
inline constexpr std::uint32_t kCdMaxDrives = 32;
inline constexpr std::uint16_t kNoAuxDevice = 0xFFFF;

// Formats a command, sends it with a 128-character reply buffer and tries again while it fails, up to
// four times. Answers the device's error (0 success); CdReply then holds the answer.
std::uint32_t CdCommand(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* CdReply();

// Where commands go; tests put a scripted device here. Null restores the platform's.
using CdSender = std::uint32_t (*)(const std::string& command, char* reply, std::size_t replySize);
void CdSetSender(CdSender sender);

int CdOpen(std::uint16_t drive, std::uint16_t& alias);
int CdClose(std::uint16_t alias);
std::uint16_t CdTrackCount(std::uint16_t alias);                       // 0 on failure
std::uint32_t CdTrackLength(std::uint16_t alias, std::uint16_t track); // ms; 0 on failure
int CdPosition(std::uint16_t alias, std::uint16_t& track, std::uint32_t& ms);
int CdSeek(std::uint16_t alias, std::uint16_t track, std::uint32_t ms);
int CdPlay(std::uint16_t alias, std::uint16_t track, std::uint32_t ms, bool toEnd);
int CdStop(std::uint16_t alias);
int CdPause(std::uint16_t alias, bool pause);
int CdCanEject(std::uint16_t alias);
int CdOpenDoor(std::uint16_t alias);
// 1 when the disc holds data: its root has no first audio track file, so audio starts at track 2.
int IsDataDisc(std::uint16_t alias);

// The drive's auxiliary volume: left and right as 0..255.
int CdVolumeCaps(std::uint16_t alias, std::uint8_t& left, std::uint8_t& right, bool& hasVolume, bool& hasLeftRight);
int CdGetVolume(std::uint16_t alias, std::uint8_t& left, std::uint8_t& right);
int CdSetVolume(std::uint16_t alias, std::uint8_t left, std::uint8_t right);
// The n-th CD-audio auxiliary device (n = alias - 667), else the n-th line-in, else kNoAuxDevice.
std::uint16_t CdAuxDevice(std::uint16_t alias);

// "TT:MM:SS:FF" of (track, ms), frames at 75 a second.
std::string CdTimeText(std::uint16_t track, std::uint32_t ms);
// "MM:SS:FF" read back as ms.
std::uint32_t CdReadMsf(const char* text);
// "TT:MM:SS:FF": the track first, then the time.
void CdReadTmsf(const char* text, std::uint16_t& track, std::uint32_t& ms);

void CdAudioReset();
