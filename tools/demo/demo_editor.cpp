// Demo data for the editor: its own screens in "editor.KVX" (the editor screen with the control panel and its
// button captions, the scroller, its bars and the edit view with the grid cursor, the information screen and
// the file menu), the cursor's picture, and two more loose level files beside the world step's one: a second
// level, and the first one moved into the editor's view.
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_ui.h"
#include "tools/demo/demo_world.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/level_file.h"
#include "tools/fixtures/xpk_writer.h"
#include "tools/fixtures/xui_control_panel.h"
#include "tools/fixtures/xui_editor.h"

namespace demo {
namespace {

constexpr const char* kEditorFile = "Resource/editor.KVX";
constexpr std::uint16_t kCursorPack = 6200;
// The World's first font, which the catalogue's object file brings.
constexpr std::uint32_t kEditorFont = 760;
// The control panel's button captions.
constexpr std::uint16_t kControlCaptionPack = 6201;
constexpr const char* kSecondLevelFile = "Levels/Ladder.LVL";
// The first demo level moved into the editor's view (which shows the cells around 100, 100, 100), for editing.
constexpr const char* kEditLevelFile = "Levels/Edit.LVL";
constexpr std::int16_t kEditLevelShift = 100;
constexpr std::int16_t kEditLevelShiftZ = 90;

// The outline of one cell as the projection draws it: a 40 by 20 top diamond, three 34-pixel edges down and
// the front half of the bottom diamond.
fixtures::XpkPack GridCursor() {
    using P = fixtures::XpkPixel;
    constexpr int kW = 41;
    constexpr int kH = 55;
    fixtures::XpkPack pack;
    pack.colours = {0x7FE0};
    std::vector<std::vector<P>> rows(kH, std::vector<P>(kW));
    const auto dot = [&](int x, int y) {
        if (x >= 0 && x < kW && y >= 0 && y < kH) {
            rows[std::size_t(y)][std::size_t(x)] = P{P::kOpaque, 0, 0};
        }
    };
    for (int x = 0; x <= 20; ++x) {
        const int rise = x / 2;
        dot(x, 10 - rise);      // top, left back edge
        dot(40 - x, 10 - rise); // top, right back edge
        dot(x, 10 + rise);      // top, left front edge
        dot(40 - x, 10 + rise); // top, right front edge
        dot(x, 44 + rise);      // bottom, left front edge
        dot(40 - x, 44 + rise); // bottom, right front edge
    }
    for (int y = 10; y <= 44; ++y) {
        dot(0, y);
        dot(40, y);
        dot(20, y + 10);
    }
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows));
    return pack;
}

bool BuildEditor(DemoData& data) {
    const fixtures::XuiEditorLook look{.cursorPack = kCursorPack,
                                       .cursorFrame = 0,
                                       .fontId = kEditorFont,
                                       .controlPanelCode = fixtures::kXuiControlPanelCode,
                                       .controlCaptionPack = kControlCaptionPack};
    data.AddResource(kEditorFile, fixtures::MakeResource("xui", 620, fixtures::XuiEditorScreen(look)));
    data.AddResource(kEditorFile, fixtures::MakeResource("xui", 680, fixtures::XuiEditorInfo(look)));
    data.AddResource(kEditorFile, fixtures::MakeResource("xui", 690, fixtures::XuiFileMenu(look)));
    data.AddResource(kEditorFile, fixtures::MakeResource("XPK", kCursorPack, fixtures::WriteXpk(GridCursor())));
    const fixtures::XpkPack captions =
        DemoCaptionPack(fixtures::XuiControlPanelCaptions({.captionPack = kControlCaptionPack}), 28, 20);
    data.AddResource(kEditorFile, fixtures::MakeResource("XPK", kControlCaptionPack, fixtures::WriteXpk(captions)));
    return data.WriteFile(kSecondLevelFile, fixtures::LevelFileBytes(fixtures::DemoLevel(1))) &&
           data.WriteFile(kEditLevelFile, fixtures::LevelFileBytes(fixtures::DemoLevelAt(
                                              0, kEditLevelShift, kEditLevelShift, kEditLevelShiftZ)));
}

} // namespace

GP2_DEMO_STEP("50-editor", BuildEditor);

} // namespace demo
