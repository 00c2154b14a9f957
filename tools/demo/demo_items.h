#pragma once

// What the items step of the demo data holds, for the tests and the later steps that place items.
#include <cstdint>

namespace demo {

inline constexpr const char* kDemoItemsFile = "Resource/GOG.KVX";
// Image-info table 4: the second of the two tables the World registers when it opens "GOG.KVX".
inline constexpr std::uint16_t kDemoItemTable = 100;
inline constexpr std::uint16_t kDemoGoldPack = 1150;
// One pack per blast pattern: the bomb's picture is this id + pattern - 1.
inline constexpr std::uint16_t kDemoBombPack = 1160;
inline constexpr int kDemoBombPatterns = 6;

} // namespace demo
