#pragma once

// What the world step of the demo data holds: the first playable set. The common world files the catalogue
// opens (the object files, masks and fonts; the themes step writes each theme's own files), the level
// sets file with set 18000 naming "Demo.KVX" and its first two levels (the built-in sets step adds its
// third), and one loose level file.
#include <cstdint>

namespace demo {

inline constexpr const char* kDemoWorldGraphicsFile = "Resource/BuildWG.KVX";
inline constexpr const char* kDemoLevelsFile = "Resource/Levels.KVX";
inline constexpr const char* kDemoSetLevelsFile = "Resource/Demo.KVX";
inline constexpr const char* kDemoLevelFile = "Levels/Demo.LVL";
inline constexpr std::uint16_t kDemoSetId = 18000;
inline constexpr std::uint16_t kDemoHubSetId = 18008;
inline constexpr std::uint16_t kDemoFirstLevelId = 1;
// The yard that is wider than the view; the hub set starts with it.
inline constexpr std::uint16_t kDemoWideLevelId = 3;
inline constexpr std::uint16_t kDemoStartMarkerPack = 1170;

} // namespace demo
