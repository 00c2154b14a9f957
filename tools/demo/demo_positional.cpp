// The demo's positional sounds: a looping hum for a level object and the demo player's footsteps with
// the set they are picked from.
#include "tools/fixtures/demo_positional.h"
#include "tools/demo/demo_data.h"
#include "tools/fixtures/demo_sounds.h"

namespace {

bool AddPositionalSounds(demo::DemoData& data) {
    for (fixtures::PackedResource& r : fixtures::DemoPositionalResources()) {
        data.AddResource(fixtures::kDemoSoundFile, std::move(r));
    }
    return true;
}

} // namespace

GP2_DEMO_STEP("sound-positional", AddPositionalSounds);
