// The UI layouts of the demo data (see demo_ui.h).
#include "tools/demo/demo_ui.h"
#include "tools/demo/demo_data.h"
#include "tools/fixtures/xui_writer.h"

namespace demo {
namespace {

using fixtures::XuiObject;
using fixtures::XuiWriter;

constexpr std::uint16_t kWidget = 20;
constexpr std::uint16_t kCentred = 1 | 4;

std::vector<std::uint8_t> MainScreen() {
    XuiWriter w;
    w.Screen(kDemoScreenType, {.id = std::uint16_t(kDemoScreen), .w = 640, .h = 480}).EndRun().EndProperties();
    w.Widget(kWidget, {.id = kDemoPanel, .x = 40, .y = 40, .w = 560, .h = 300}).EndRun().EndProperties();
    w.PlainWidget(kWidget, {.id = kDemoFirst, .x = 20, .y = 20, .w = 120, .h = 40});
    w.PlainWidget(kWidget, {.id = kDemoOpen, .x = 160, .y = 20, .w = 120, .h = 40});
    w.Widget(kWidget, {.id = kDemoInner, .x = 20, .y = 100, .w = 300, .h = 150}).EndRun().EndProperties();
    w.PlainWidget(kWidget, {.id = kDemoInnerButton, .x = 10, .y = 10, .w = 100, .h = 30});
    w.EndRun(); // the inner panel's children
    w.EndRun(); // the panel's children
    w.PlainWidget(kWidget, {.id = kDemoRepeat, .x = 40, .y = 380, .w = 120, .h = 40});
    w.EndRun(); // the screen's children
    return w.Data();
}

std::vector<std::uint8_t> OverScreen() {
    XuiWriter w;
    w.Screen(kDemoScreenType, {.id = std::uint16_t(kDemoOverScreen), .w = 300, .h = 200, .flags = kCentred})
        .EndRun()
        .EndProperties();
    w.PlainWidget(kWidget, {.id = kDemoClose, .x = 100, .y = 80, .w = 100, .h = 40});
    w.EndRun();
    return w.Data();
}

bool BuildUi(DemoData& data) {
    data.AddResource("Resource/UI.KVX", fixtures::MakeResource("xui", std::uint16_t(kDemoScreen), MainScreen()));
    data.AddResource("Resource/UI.KVX", fixtures::MakeResource("xui", std::uint16_t(kDemoOverScreen), OverScreen()));
    return true;
}

} // namespace

GP2_DEMO_STEP("ui", BuildUi);

} // namespace demo
