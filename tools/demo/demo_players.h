#pragma once

// Where the players step of the demo data puts the player set.
namespace demo {

inline constexpr const char* kDemoPlayersFile = "Resource/GGPS.KVX";
inline constexpr const char* kDemoPlayerAFile = "Resource/GMG.KVX";
inline constexpr const char* kDemoPlayerBFile = "Resource/GFG.KVX";
inline constexpr const char* kDemoLobbyFile = "Resource/UI.KVX";

} // namespace demo
