// The UI layouts of the demo data and their pictures (see demo_ui.h).
#include "tools/demo/demo_ui.h"

#include <string>

#include "tools/demo/demo_data.h"
#include "tools/fixtures/font_pack.h"
#include "tools/fixtures/xmv_writer.h"
#include "tools/fixtures/xpk_writer.h"
#include "tools/fixtures/xui_writer.h"

namespace demo {
namespace {

using fixtures::XpkPixel;
using fixtures::XuiObject;
using fixtures::XuiWriter;

constexpr std::uint16_t kWidget = 20;
constexpr std::uint16_t kButton = 22;
constexpr std::uint16_t kThumb = 24;
constexpr std::uint16_t kGroup = 26;
constexpr std::uint16_t kArrowBar = 28;
constexpr std::uint16_t kBar = 27;
constexpr std::uint16_t kList = 30;
constexpr std::uint16_t kFlow = 38;
constexpr std::uint16_t kNumber = 40;
constexpr std::uint16_t kEntry = 42;
constexpr std::uint16_t kLabel = 44;
constexpr std::uint16_t kBox = 120;
constexpr std::uint16_t kFrame = 121;
// The same two bits serve as the text flags of a caption and as the screen flags of the small
// screen in OverScreen.
constexpr std::uint16_t kCentred = 1 | 4;
// State masks: an item carries the bits of the states it is shown in. The button looks are
// consecutive bits, so kUp shifted left by 0, 1 and 2 gives 0x20, 0x40 and 0x80. LibraryWidgets
// counts on that spacing.
constexpr std::uint16_t kUp = 0x20;
constexpr std::uint16_t kDown = 0x40;
// The low twelve bits, which take in each of the other state masks here, so an item with this mask
// is not tied to one look.
constexpr std::uint16_t kAlways = 0xFFF;
constexpr std::uint16_t kSelected = 0x200;
constexpr std::uint16_t kUnselected = 0x001;
constexpr std::uint16_t kRadioStyle = 2;

// The pack's colour table: grey, light, dark, red, green, blue, yellow, white.
enum : std::uint16_t { kGrey, kLight, kDark, kRed, kGreen, kBlue, kYellow, kWhite };

// Builds h rows of w opaque pixels with a border two pixels wide. The colours are indexes into the
// pack's table, not RGB values. A picture of 80 by 24 keeps an inner area of 76 by 20; at a width
// or height of 4 or less the border covers everything.
std::vector<std::vector<XpkPixel>> Solid(int w, int h, std::uint16_t colour, std::uint16_t border) {
    std::vector<std::vector<XpkPixel>> rows(static_cast<std::size_t>(h),
                                            std::vector<XpkPixel>(static_cast<std::size_t>(w)));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool edge = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            rows[std::size_t(y)][std::size_t(x)] = {XpkPixel::kOpaque, edge ? border : colour, 0};
        }
    }
    return rows;
}

fixtures::XpkPack UiPack() {
    fixtures::XpkPack pack;
    // Must stay in the order of the colour enum, since the frames store positions in this table:
    // kRed is 3 and so picks 0x7C00.
    pack.colours = {0x4210, 0x6318, 0x2108, 0x7C00, 0x03E0, 0x001F, 0x7FE0, 0x7FFF};
    // 0-2: the animated item's three frames.
    for (std::uint16_t c : {kRed, kYellow, kGreen}) {
        pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, Solid(24, 24, c, kWhite)));
    }
    // 3-5: a button up, down and in its third look.
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, Solid(80, 24, kGrey, kLight)));
    // Frames are found by position. LibraryWidgets takes three in a row from kDemoButtonFrame and
    // Spinner takes 0 to 2, so a frame inserted earlier would shift the pictures of both.
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, Solid(80, 24, kDark, kGrey)));
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, Solid(80, 24, kBlue, kLight)));
    return pack;
}

// Bands of dark blues down the screen.
fixtures::XpkPack Backdrop() {
    fixtures::XpkPack pack;
    pack.colours = {0x0004, 0x0406, 0x0808, 0x0C4A};
    std::vector<std::vector<XpkPixel>> rows(480, std::vector<XpkPixel>(640));
    for (int y = 0; y < 480; ++y) {
        for (auto& p : rows[std::size_t(y)]) {
            // 480 rows over 120 give the indexes 0 to 3, one for each of the four colours: row 119
            // is still band 0 and row 120 starts band 1. A taller picture would need more colours
            // or a larger divisor.
            p = {XpkPixel::kOpaque, std::uint16_t(y / 120), 0};
        }
    }
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows));
    return pack;
}

// Frames 0, 1, 2 in turn, two ticks each.
fixtures::XmvScript Spinner() {
    fixtures::XmvScript s;
    s.packId = kDemoUiPack;
    s.length = 30;
    s.framePeriod = 5;
    s.width = s.height = 24;
    for (std::uint16_t k = 0; k < 3; ++k) {
        // The frames start at 0, 10 and 20 and last 10 each, so they fill the length of 30 without
        // a gap. With a period of 5 that makes the two ticks a frame.
        s.events.push_back({5, k, 10u * k, 10, 0, 0});
    }
    return s;
}

void Caption(XuiWriter& w, std::uint16_t id, std::int16_t width, std::int16_t height, std::uint16_t mask = kAlways) {
    w.TextItem({.id = id, .w = width, .h = height, .drawOrder = 30}, mask, kDemoUiFont, kCentred, 0);
}

// A button whose looks are boxes: up grey, down (and selected) the given colour.
void BoxButton(XuiWriter& w, std::uint16_t id, XuiObject at, std::uint16_t style, std::uint8_t r, std::uint8_t g,
               std::uint8_t b) {
    // The position arrives by value, so setting the id leaves the caller's object as it was.
    at.id = id;
    w.Widget(kButton, at);
    w.BoxItem(kBox, {.id = 1, .w = at.w, .h = at.h, .drawOrder = 20}, kUp, 12, 12, 14);
    w.BoxItem(kBox, {.id = 2, .w = at.w, .h = at.h, .drawOrder = 20}, kDown, r, g, b);
    w.BoxItem(kFrame, {.id = 3, .w = at.w, .h = at.h, .drawOrder = 25}, kAlways, 28, 28, 28);
    Caption(w, 0, at.w, at.h);
    // The writer is a stream, so the order is fixed: the first EndRun closes the items,
    // EndProperties follows, the second EndRun closes an empty run of children, and the button's
    // own fields come last. The other widgets written in full follow the same pattern.
    w.EndRun().EndProperties().EndRun().ButtonFields(style);
}

// Writes the parts into the child run the caller has opened on its bar, and leaves that run open
// for the caller to close. Both bars use the same part ids, so 126 and 127 occur twice on the
// screen and identify a part only within its bar.
void ScrollBarParts(XuiWriter& w, bool arrows, std::int16_t length, bool horizontal) {
    // Sizes are given along and across the bar, so one set of numbers serves both directions:
    // side(24, 16) is 24 wide and 16 high in a horizontal bar, and 16 wide and 24 high in a
    // vertical one.
    const auto side = [&](std::int16_t along, std::int16_t across) {
        return horizontal ? XuiObject{.w = along, .h = across} : XuiObject{.w = across, .h = along};
    };
    if (arrows) {
        XuiObject dec = side(16, 16);
        XuiObject inc = side(16, 16);
        (horizontal ? inc.x : inc.y) = std::int16_t(length - 16);
        BoxButton(w, 124, dec, 0, 31, 31, 0);
        BoxButton(w, 125, inc, 0, 31, 31, 0);
    }
    // The two arrows take 16 each from the length: a bar of 200 with arrows has a track of 168,
    // and one of 100 without them keeps all 100.
    XuiObject track = side(std::int16_t(length - (arrows ? 32 : 0)), 16);
    track.id = 126;
    w.Widget(kWidget, track);
    w.BoxItem(kBox, {.id = 1, .w = track.w, .h = track.h}, kAlways, 4, 4, 6).EndRun().EndProperties().EndRun();
    XuiObject thumb = side(24, 16);
    thumb.id = 127;
    w.Widget(kThumb, thumb);
    w.BoxItem(kBox, {.id = 1, .w = thumb.w, .h = thumb.h}, kAlways, 20, 20, 24);
    w.EndRun().EndProperties().EndRun().ButtonFields(0);
}

void LibraryWidgets(XuiWriter& w) {
    // Inside the panel, right of the plain widgets (panel coordinates).
    w.Widget(kButton, {.id = kDemoPush, .x = 340, .y = 20, .w = 80, .h = 24});
    // Look 0, 1 and 2 pair the masks 0x20, 0x40 and 0x80 with three consecutive frames, under the
    // item ids 10 to 12.
    for (std::uint16_t look = 0; look < 3; ++look) {
        w.ImageItem({.id = std::uint16_t(10 + look), .drawOrder = 20}, std::uint16_t(kUp << look), kDemoUiPack,
                    std::uint16_t(kDemoButtonFrame + look));
    }
    Caption(w, 0, 80, 24);
    w.EndRun().EndProperties().EndRun().ButtonFields(0);
    BoxButton(w, kDemoToggle, {.x = 440, .y = 20, .w = 80, .h = 24}, 1, 0, 20, 0);
    w.Widget(kGroup, {.id = kDemoRadios, .x = 340, .y = 56, .w = 180, .h = 24}).EndRun().EndProperties();
    // Steps of 60 with a width of 56 leave gaps of 4, and the last button ends at 176, inside the
    // group's 180.
    for (std::uint16_t i = 0; i < 3; ++i) {
        BoxButton(w, std::uint16_t(kDemoRadios + 10 + i),
                  {.x = std::int16_t(60 * i), .w = 56, .h = 24, .drawOrder = std::uint16_t(30 - i)}, kRadioStyle, 0, 0,
                  24);
    }
    w.EndRun();
    w.Widget(kList, {.id = kDemoList, .x = 340, .y = 92, .w = 200, .h = 100});
    w.BoxItem(kBox, {.id = 1, .w = 200, .h = 100}, kAlways, 2, 2, 4).EndRun().EndProperties();
    // The bar's 16 and the flow area's 184 share out the list's width of 200; change one and the
    // other must follow, as must the width of the entries.
    w.Widget(kBar, {.id = 121, .x = 184, .w = 16, .h = 100}).EndRun().EndProperties();
    ScrollBarParts(w, false, 100, false);
    w.EndRun().ScrollBarFields(1, 2);
    w.PlainWidget(kFlow, {.id = 130, .w = 184, .h = 100});
    // PlainWidget closes its own runs, so this EndRun ends the list's children. The entries come
    // after the list's fields, in a further run that the EndRun below the loop closes. Ten rows of
    // 20 make 200 against a height of 100, so half of them fit at once.
    w.EndRun().ScrollViewFields(2);
    for (std::uint16_t i = 0; i < 10; ++i) {
        w.Widget(kButton, {.id = std::uint16_t(kDemoFirstEntry + i), .w = 184, .h = 20});
        w.BoxItem(kBox, {.id = 1, .w = 184, .h = 20, .drawOrder = 20}, kSelected, 0, 0, 20);
        // Even rows get a red of 6 and odd rows 9, which stripes the list. Unlike BoxButton, these
        // boxes go by the selection bits, not by up and down.
        w.BoxItem(kBox, {.id = 2, .w = 184, .h = 20, .drawOrder = 20}, kUnselected, std::uint8_t(6 + i % 2 * 3), 6, 8);
        Caption(w, 0, 184, 20);
        w.EndRun().EndProperties().EndRun().ButtonFields(kRadioStyle);
    }
    w.EndRun();
    w.Widget(kArrowBar, {.id = kDemoBar, .x = 340, .y = 204, .w = 200, .h = 16}).EndRun().EndProperties();
    ScrollBarParts(w, true, 200, true);
    w.EndRun().ScrollBarFields(1, 1);
    w.Widget(kNumber, {.id = kDemoNumber, .x = 340, .y = 228, .w = 60, .h = 16});
    Caption(w, 0, 60, 16);
    w.EndRun().EndProperties().EndRun();
    w.Widget(kLabel, {.id = kDemoLabel, .x = 410, .y = 228, .w = 130, .h = 16});
    Caption(w, 0, 130, 16);
    w.EndRun().EndProperties().EndRun();
    w.Widget(kEntry, {.id = kDemoEntry, .x = 340, .y = 252, .w = 200, .h = 18});
    // The text is inset by 4 on both sides: 4 + 192 leaves 4 of the 200. It is written before its
    // background, and the draw orders 30 and 1 set the layering.
    w.EditTextItem({.id = 0, .x = 4, .w = 192, .h = 18, .drawOrder = 30}, kAlways, kDemoUiFont, 4, 0, 0);
    w.BoxItem(kBox, {.id = 1, .w = 200, .h = 18, .drawOrder = 1}, kAlways, 6, 6, 10);
    w.EndRun().EndProperties().EndRun().TextEntryFields(24);
}

// The nesting is carried by the EndRun calls alone: each widget left open needs one after its last
// child, or what follows would land in the wrong parent.
std::vector<std::uint8_t> MainScreen() {
    XuiWriter w;
    w.Screen(kDemoScreenType, {.id = std::uint16_t(kDemoScreen), .w = 640, .h = 480});
    w.ImageItem({.id = 1, .drawOrder = 1}, kAlways, kDemoBackdrop, 0).EndRun().EndProperties();
    // The panel must hold what LibraryWidgets places in it: the widest reach there is 340 + 200 =
    // 540 of 560, the lowest 252 + 18 = 270 of 300.
    w.Widget(kWidget, {.id = kDemoPanel, .x = 40, .y = 40, .w = 560, .h = 300}).EndRun().EndProperties();
    w.PlainWidget(kWidget, {.id = kDemoFirst, .x = 20, .y = 20, .w = 120, .h = 40});
    w.PlainWidget(kWidget, {.id = kDemoOpen, .x = 160, .y = 20, .w = 120, .h = 40});
    w.Widget(kWidget, {.id = kDemoInner, .x = 20, .y = 100, .w = 300, .h = 150}).EndRun().EndProperties();
    w.PlainWidget(kWidget, {.id = kDemoInnerButton, .x = 10, .y = 10, .w = 100, .h = 30});
    w.EndRun(); // the inner panel's children
    LibraryWidgets(w);
    w.EndRun(); // the panel's children
    w.PlainWidget(kWidget, {.id = kDemoRepeat, .x = 40, .y = 380, .w = 120, .h = 40});
    // Its items tick only on the screen's own children.
    w.Widget(kWidget, {.id = kDemoAnimated, .x = 560, .y = 390, .w = 24, .h = 24});
    w.AnimItem({.id = 0}, kAlways, kDemoUiScript).EndRun().EndProperties().EndRun();
    w.EndRun(); // the screen's children
    return w.Data();
}

std::vector<std::uint8_t> OverScreen() {
    XuiWriter w;
    w.Screen(kDemoScreenType, {.id = std::uint16_t(kDemoOverScreen), .w = 300, .h = 200, .flags = kCentred})
        .EndRun()
        .EndProperties();
    // In the middle of the 300 by 200 screen: (300 - 100) / 2 = 100 and (200 - 40) / 2 = 80.
    w.PlainWidget(kWidget, {.id = kDemoClose, .x = 100, .y = 80, .w = 100, .h = 40});
    w.EndRun();
    return w.Data();
}

// The screens name their pictures, font and script by id only, so the ids used here must be the
// ones the layouts and Spinner were written with.
bool BuildUi(DemoData& data) {
    const std::string file = "Resource/UI.KVX";
    data.AddResource(file, fixtures::MakeResource("xui", std::uint16_t(kDemoScreen), MainScreen()));
    data.AddResource(file, fixtures::MakeResource("xui", std::uint16_t(kDemoOverScreen), OverScreen()));
    data.AddResource(
        file, fixtures::MakeResource("xui", std::uint16_t(kDemoDialog), fixtures::XuiMessageDialog(kDemoUiFont)));
    data.AddResource(file, fixtures::MakeResource("XPK", kDemoUiPack, fixtures::WriteXpk(UiPack())));
    data.AddResource(file, fixtures::MakeResource("XPK", kDemoBackdrop, fixtures::WriteXpk(Backdrop())));
    data.AddResource(file, fixtures::MakeResource("XPK", kDemoUiFont,
                                                  fixtures::WriteXpk(fixtures::FontPack(fixtures::DefaultFontSpec()))));
    data.AddResource(file, fixtures::MakeResource("XMV", kDemoUiScript, fixtures::WriteXmv(Spinner())));
    return true;
}

} // namespace

GP2_DEMO_STEP("ui", BuildUi);

} // namespace demo
