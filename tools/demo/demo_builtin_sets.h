#pragma once

// What the built-in sets step of the demo data holds: the world sets 18001-18004 beside the landed 18000,
// the co-operative (18005) and versus (18006) sets, the extras set (18010), a third level for 18000 and
// the hub's gate level that leads to every world set. Each set keeps its levels in a file of its own.
#include <array>
#include <cstdint>

namespace demo {

// The nine sets of the progress table, in its order.
inline constexpr std::array<std::uint16_t, 9> kBuiltInSetIds = {18008, 18010, 18000, 18001, 18003,
                                                                18004, 18002, 18005, 18006};
// The world set whose first level is walked straight along +x, picking up its gold, to the exit at its
// far end: the scripted walk to the best-time screen plays it.
inline constexpr std::uint16_t kStraightWalkSetId = 18001;
inline constexpr std::int16_t kStraightWalkLength = 9;
// The levels added to the files of the demo's first sets ("Demo.KVX").
inline constexpr std::uint16_t kDemoThirdLevelId = 4;
inline constexpr std::uint16_t kHubGatesLevelId = 5;

} // namespace demo
