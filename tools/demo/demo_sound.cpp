// The demo sounds: samples in each stored layout and the sound-effect definitions that play them.
#include "tools/demo/demo_data.h"
#include "tools/fixtures/demo_sounds.h"

namespace {

bool AddSounds(demo::DemoData& data) {
    for (fixtures::PackedResource& r : fixtures::DemoSoundResources()) {
        data.AddResource(fixtures::kDemoSoundFile, std::move(r));
    }
    return true;
}

} // namespace

GP2_DEMO_STEP("sound", AddSounds);
