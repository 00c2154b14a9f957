#pragma once

// What the objects step of the demo data holds, for the tests and the later steps that place objects.
#include <cstdint>

namespace demo {

inline constexpr const char* kDemoObjectsFile = "Resource/GOG.KVX";
// Image-info table 0 ('Rdt' resource id).
inline constexpr std::uint16_t kDemoImageTable = 100;
inline constexpr std::uint16_t kDemoObjectPack = 1100;
// Animation ids; each is also the id of its looping 'Sdt'.
inline constexpr std::uint32_t kDemoAnimGem = 1;
inline constexpr std::uint32_t kDemoAnimGemMirrored = 2;

} // namespace demo
