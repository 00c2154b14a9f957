#pragma once

// The screen after a completed level that keeps best times: the level's name, the previous best, the new
// time and, when the time made the list, its place.
#include <array>
#include <cstdint>

#include "engine/ui/widget.h"

inline constexpr std::uint16_t kBestTimesLevelName = 1741;
inline constexpr std::uint16_t kBestTimesPrevious = 1742;
inline constexpr std::uint16_t kBestTimesNew = 1743;
inline constexpr std::uint16_t kBestTimesPlace = 1744;
inline constexpr std::uint16_t kBestTimesFirstPlace = 1751; // 1751-1755
inline constexpr int kBestTimesPlaces = 5;

using TimeText = std::array<char, 16>;
// "-----" for a previous best of 0 or less, else "%d:%02d" (minutes, seconds).
TimeText BestTimeText(std::int64_t seconds);
// "1st" ... "5th"; "" outside 0-4.
const char* PlaceText(int place);

class BestTimesScreen : public UiScreen {
public:
    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t Activate() override;
    std::uint16_t Close() override;

    // Layouts built in code call this after adding their parts.
    void FindParts();
    void Fill(const char* levelName, std::int64_t previousBest, std::uint32_t seconds, int place);

private:
    std::array<Widget*, kBestTimesPlaces> places_{};
};

// What ShowBestTime's seam does: screen 517 pushed over the game and filled; 0 when it was not built.
int ShowBestTimesScreen(const char* levelName, std::int64_t previousBest, std::uint32_t seconds, int place);
// Closes it and whatever screen came up with it or over it: play goes on.
void CloseBestTimesScreen();
