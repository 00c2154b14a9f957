// The level choice's pictures in "UI.KVX": the choice shows the sprite pack whose id is the chosen level's
// id. The built-in world sets number their levels from 1 to 3 and the demo's own file adds 4 and 5; each
// of those ids gets a picture naming the level's place in its set.
#include <string>

#include "tools/demo/demo_data.h"
#include "tools/demo/demo_ui.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/xpk_writer.h"

namespace demo {
namespace {

constexpr const char* kFile = "Resource/UI.KVX";
constexpr int kPictureW = 200;
constexpr int kPictureH = 150;
constexpr std::uint16_t kLastSharedLevelId = 5;

bool AddChoicePictures(DemoData& data) {
    for (std::uint16_t id = 1; id <= kLastSharedLevelId; ++id) {
        const fixtures::XpkPack pack = DemoCaptionPack({"Level " + std::to_string(id)}, kPictureW, kPictureH);
        data.AddResource(kFile, fixtures::MakeResource("XPK", id, fixtures::WriteXpk(pack)));
    }
    return true;
}

} // namespace

GP2_DEMO_STEP("ui-choice-pictures", AddChoicePictures);

} // namespace demo
