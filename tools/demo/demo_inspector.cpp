// The object inspector's layout (screen 514, ScreenType 1050) in "UI.KVX", in the UI's font and with the
// UI pack's button looks.
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_ui.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/xui_writer.h"

namespace demo {
namespace {

bool AddInspector(DemoData& data) {
    data.AddResource("Resource/UI.KVX",
                     fixtures::MakeResource("xui", std::uint16_t(kDemoInspectorScreen),
                                            fixtures::XuiObjectInspector(kDemoUiFont, kDemoUiPack, kDemoButtonFrame)));
    return true;
}

} // namespace

GP2_DEMO_STEP("ui-inspector", AddInspector);

} // namespace demo
