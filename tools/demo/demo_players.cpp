// Demo data for the player characters, in the files the World's catalogue opens for players: their
// sequences, landings and image table, the look both kinds share and the colour packs in "GGPS.KVX" (opened
// whenever players play); PlayerA's own pictures in "GMG.KVX" and PlayerB's in "GFG.KVX", which the game
// opens only when a player of that kind takes part. Each world theme's graphics file dresses them anew. The
// lobby's pictures of the characters in each colour are in "UI.KVX".
#include "tools/demo/demo_players.h"

#include "tools/demo/demo_data.h"
#include "tools/fixtures/player_animations.h"

namespace demo {
namespace {

const char* FileOf(const fixtures::PackedResource& resource) {
    const bool picture = resource.type == fixtures::MakeResource("XPK", 0, {}).type;
    const auto facingOf = [&](std::uint16_t first) { return resource.id >= first && resource.id < first + 4; };
    if (picture && facingOf(fixtures::kPlayerPictureA)) {
        return kDemoPlayerAFile;
    }
    if (picture && facingOf(fixtures::kPlayerPictureB)) {
        return kDemoPlayerBFile;
    }
    return kDemoPlayersFile;
}

bool AddPlayers(DemoData& data) {
    for (fixtures::PackedResource& resource : fixtures::PlayerAnimationResources()) {
        const char* file = FileOf(resource);
        data.AddResource(file, std::move(resource));
    }
    // The lobby shows the chosen character in the chosen colour before any world file is open.
    for (int colour = 0; colour < fixtures::kPlayerColours; ++colour) {
        data.AddResource(kDemoLobbyFile,
                         fixtures::MakeResource("XPK", static_cast<std::uint16_t>(fixtures::kPlayerColourPack + colour),
                                                fixtures::PlayerLobbyPackBytes(colour)));
    }
    return true;
}

} // namespace

GP2_DEMO_STEP("42-players", AddPlayers);

} // namespace demo
