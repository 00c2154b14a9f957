#pragma once

// What the play-sets step of the demo data holds.
#include <cstdint>

namespace demo {

inline constexpr const char* kPlaySetLevelsFile = "Resource/Walks.KVX";
inline constexpr std::uint16_t kTrainingSetId = 18009;
inline constexpr std::uint16_t kTimeTrialSetId = 18020;
inline constexpr std::uint16_t kTrainingFirstLevelId = 11;
inline constexpr std::int16_t kTrainingFirstLength = 4;
inline constexpr std::int16_t kTrainingSecondLength = 6;
inline constexpr std::int16_t kTimeTrialLength = 8;
inline constexpr std::uint8_t kNoHubFlag = 8;
inline constexpr std::uint16_t kFanfareSample = 9000;
// The player's sequences of leaving through an exit (states 900-903).
inline constexpr const char* kPlayerSequencesFile = "Resource/GGPS.KVX";
inline constexpr std::uint16_t kLeaveLevelSequence = 20900;
inline constexpr std::uint16_t kLeaveLevelTicks = 6;

} // namespace demo
