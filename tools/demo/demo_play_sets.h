/*
 * Constants that tie the play sets to their levels, walk lengths and fanfare sample.
 */
#pragma once

// What the play-sets step of the demo data holds.
#include <cstdint>

namespace demo {

inline constexpr const char* kPlaySetLevelsFile = "Resource/Walks.KVX";
inline constexpr std::uint16_t kTrainingSetId = 18009;
inline constexpr std::uint16_t kTimeTrialSetId = 18020;
// Level ids run on from here: 11 and 12 are the training walks, 13 the time trial's.
inline constexpr std::uint16_t kTrainingFirstLevelId = 11;
inline constexpr std::int16_t kTrainingFirstLength = 4;
inline constexpr std::int16_t kTrainingSecondLength = 6;
inline constexpr std::int16_t kTimeTrialLength = 8;
inline constexpr std::uint8_t kNoHubFlag = 8;
inline constexpr std::uint16_t kFanfareSample = 9000;

} // namespace demo
