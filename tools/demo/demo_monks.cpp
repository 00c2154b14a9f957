// Demo data for the Monks: their sequences, landings and image table, the picture pack and the three
// colourings of the view modes, in the file the World's catalogue opens for Monks.
#include "tools/demo/demo_data.h"
#include "tools/fixtures/monk_animations.h"

namespace demo {
namespace {

constexpr const char* kMonksFile = "Resource/GBG.KVX";

bool AddMonks(DemoData& data) {
    for (fixtures::PackedResource& resource : fixtures::MonkAnimationResources()) {
        data.AddResource(kMonksFile, std::move(resource));
    }
    return true;
}

} // namespace

GP2_DEMO_STEP("43-monks", AddMonks);

} // namespace demo
