#pragma once

// What the items step of the demo data holds, for the tests and the later steps that place items.
#include <cstdint>

namespace demo {

inline constexpr const char* kDemoItemsFile = "Resource/GOG.KVX";
// Image-info table 4 ('Rdt' resource id).
inline constexpr std::uint16_t kDemoItemTable = 400;
inline constexpr std::uint16_t kDemoGoldPack = 1150;
// One pack per blast pattern: the bomb's picture is this id + pattern - 1.
inline constexpr std::uint16_t kDemoBombPack = 1160;
inline constexpr int kDemoBombPatterns = 6;

} // namespace demo
