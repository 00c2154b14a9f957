#pragma once

// The one-character commands the World's PlayCommand carries between two frames. Every side of a network
// game carries out the same command, so the host's copy of one arrives as a message and must be one of these.
#include <cstdint>

inline constexpr std::uint16_t kPlayRunning = '\n';
inline constexpr std::uint16_t kPlayLevelCompleted = '(';
inline constexpr std::uint16_t kPlayNextLevel = '*';
inline constexpr std::uint16_t kPlayPreviousLevel = ',';
inline constexpr std::uint16_t kPlayRestartLevel = '2';
inline constexpr std::uint16_t kPlayGameEndsFirst = '<';
inline constexpr std::uint16_t kPlayGameEndsSecond = '>';
inline constexpr std::uint16_t kPlayVersusEnds = '@';
inline constexpr std::uint16_t kPlayGameEndsQuietly = 'B';
inline constexpr std::uint16_t kPlayLevelReady = 'F';
inline constexpr std::uint16_t kPlayBestTimeShowing = 'J';
inline constexpr std::uint16_t kPlayHubSetDone = 'P';
inline constexpr std::uint16_t kPlaySetDone = 'R';

inline constexpr std::uint16_t kPlayCommands[] = {
    kPlayRunning,         kPlayLevelCompleted, kPlayNextLevel,  kPlayPreviousLevel,   kPlayRestartLevel,
    kPlayGameEndsFirst,   kPlayGameEndsSecond, kPlayVersusEnds, kPlayGameEndsQuietly, kPlayLevelReady,
    kPlayBestTimeShowing, kPlayHubSetDone,     kPlaySetDone,
};

constexpr bool IsPlayCommand(std::uint16_t command) {
    for (std::uint16_t known : kPlayCommands) {
        if (known == command) {
            return true;
        }
    }
    return false;
}
