// Demo data for the player characters: their sequences, landings and image table, the picture packs and
// the colour packs, in the file the World's catalogue opens for players. They replace the empty stand-in
// tables of the world step.
#include "tools/demo/demo_data.h"
#include "tools/fixtures/player_animations.h"

namespace demo {
namespace {

constexpr const char* kPlayersFile = "Resource/GGPS.KVX";

bool AddPlayers(DemoData& data) {
    for (fixtures::PackedResource& resource : fixtures::PlayerAnimationResources()) {
        data.AddResource(kPlayersFile, std::move(resource));
    }
    return true;
}

} // namespace

GP2_DEMO_STEP("42-players", AddPlayers);

} // namespace demo
