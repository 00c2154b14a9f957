/*
 * Checks the main window's services one at a time: message boxes, the clip, the caret, showing and
 * styling the window, fades and the display palette. The shell fixture gives each test a fresh
 * headless platform, and tests observe calls by scripting box answers or by replacing entries of
 * GetAppLayers() with recording functions. Tests that need a window register its class first, and
 * the fade test also creates the window canvas before fading. The palette test brings up the file,
 * memory and resource layers itself and takes them down at its end.
 */
#include "engine/ui/main_window.h"

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/palette.h"
#include "engine/ui/tests/shell_fixture.h"
#include "tools/fixtures/dib_writer.h"
#include "tools/fixtures/resource_packer.h"

namespace {

class MainWindowTest : public ShellTest {};

TEST_F(MainWindowTest, ABoxWithoutTextOrTitleIsEmptyTitledAndTaskModal) {
    // The answer is set before the box is opened, because the call returns with it at once and no
    // user is there to press a button.
    platform::testing::AnswerNextBox(platform::IDCANCEL);
    EXPECT_EQ(AppMessageBox(nullptr, nullptr, platform::MB_OKCANCEL), platform::IDCANCEL);
    ASSERT_EQ(platform::testing::ShownBoxes().size(), 1u);
    const auto& box = platform::testing::ShownBoxes()[0];
    EXPECT_EQ(box.text, "");
    EXPECT_EQ(box.title, "Glimmerpit2");
    EXPECT_EQ(box.style, platform::MB_OKCANCEL | platform::MB_TASKMODAL);

    platform::testing::AnswerNextBox(platform::IDOK);
    EXPECT_EQ(AskOkCancel("Sure?"), 1);
    platform::testing::AnswerNextBox(platform::IDCANCEL);
    EXPECT_EQ(AskOkCancel("Sure?"), 0);
}

TEST_F(MainWindowTest, AnEmptyClipIsRefusedAndTheClipKept) {
    Rect16 clip{0, 0, 100, 100};
    ASSERT_EQ(SetCurrentClip(clip), 1);
    // Zero width: left and right are both 10. A refused clip must leave the 100 by 100 one in
    // force, which the comparison below confirms after both refusals.
    EXPECT_EQ(SetCurrentClip(Rect16{10, 10, 10, 50}), 0);
    EXPECT_EQ(SetCurrentClip(Rect16{10, 60, 50, 20}), 0) << "inverted is empty too";
    EXPECT_EQ(GetCurrentClip(), clip);
    // The result is the overlap with the current clip: left max(0, 50) = 50, top max(0, -10) = 0,
    // right min(100, 200) = 100, bottom min(100, 40) = 40.
    EXPECT_EQ(IntersectCurrentClip(Rect16{50, -10, 200, 40}), 1);
    EXPECT_EQ(GetCurrentClip(), (Rect16{50, 0, 100, 40}));
    // The clip now ends at x = 100, so a rectangle starting at 200 shares nothing with it and the
    // call reports 0.
    EXPECT_EQ(IntersectCurrentClip(Rect16{200, 0, 300, 40}), 0);
}

TEST_F(MainWindowTest, TheCaretDrawsOnlyOverARectangleThatOverlapsIt) {
    std::vector<Rect16> fills;
    GetAppLayers().fillRectColour = [&](const Rect16& r, std::uint32_t) { fills.push_back(r); };
    CaretEnable(true);
    CaretSetPos(100, 50);
    CaretShow();
    EXPECT_TRUE(fills.empty()) << "phase 0: not drawn yet";
    // Six blinks bring the caret to phase 1 with one fill in total, so most of these calls draw
    // nothing.
    for (int i = 0; i < 6; ++i) {
        CaretBlink();
    }
    ASSERT_EQ(CaretPhase(), 1);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0], (Rect16{100, 50, 112, 52}));
    // Right edges are exclusive: the caret covers x 100 to 111, so a rectangle starting at 112
    // only touches it. The next one starts at 111, 51 and shares a single pixel, which is enough
    // to draw.
    Rect16 touching{112, 50, 130, 60};
    CaretDraw(&touching);
    EXPECT_EQ(fills.size(), 1u);
    Rect16 overlapping{111, 51, 130, 60};
    CaretDraw(&overlapping);
    EXPECT_EQ(fills.size(), 2u);
}

TEST_F(MainWindowTest, ShowingCreatesHiddenThenShowsAndRestoresAnIconicWindow) {
    RegisterMainClass();
    // The first call creates the window and leaves it hidden; it takes the second call to make it
    // visible.
    ASSERT_EQ(ShowMainWindow(), 0);
    platform::HWND window = GetMainWindow();
    EXPECT_FALSE(platform::IsWindowVisible(window));
    EXPECT_EQ(platform::GetWindowLong(window, platform::GWL_STYLE) & std::int32_t(platform::WS_POPUP),
              std::int32_t(platform::WS_POPUP));
    EXPECT_EQ(GetClientRect16(), (Rect16{0, 0, 640, 480}));
    ASSERT_EQ(ShowMainWindow(), 0);
    EXPECT_TRUE(platform::IsWindowVisible(window));

    platform::ShowWindow(window, platform::SW_MINIMIZE);
    ASSERT_TRUE(platform::IsIconic(window));
    // The odd width is a marker: if it survives, the iconic window was restored without its
    // placement being worked out anew.
    GetWindowPlacement().width = 1234; // would be measured again by a full show
    EXPECT_EQ(ShowMainWindow(), 0);
    EXPECT_FALSE(platform::IsIconic(window));
    EXPECT_EQ(GetWindowPlacement().width, 1234);
}

TEST_F(MainWindowTest, WindowStyleFollowsThePlacement) {
    struct Case {
        std::uint8_t mode;
        std::uint32_t options;
        std::uint32_t style;
    };
    // Mode 1 keeps the popup bit 0x80000000 beside the frame bits that the options add. Mode 2 is
    // a popup only without options: 0x200 alone gives 0, and 0x600 gives the full frame
    // 0x00CF0000. Option 0x400 yields the resizable frame, which 0x200 lacks.
    const Case cases[] = {
        {1, 0, 0x80000000u}, {1, 0x200, 0x80CB0000u}, {2, 0, 0x80000000u},     {2, 0x200, 0},
        {3, 0, 0},           {1, 0x400, 0x80CF0000u}, {2, 0x600, 0x00CF0000u},
    };
    for (const Case& c : cases) {
        WindowPlacement p;
        p.mode = c.mode;
        p.options = c.options;
        EXPECT_EQ(MainWindowStyle(p), c.style) << int(c.mode) << " " << c.options;
    }
}

TEST_F(MainWindowTest, FadesRunTheirStepsWithTheBackgroundServices) {
    int services = 0;
    // The network pump stands for the background services: one call per fade step gives kFadeSteps
    // after the fade-out and twice that after the fade-in.
    GetAppLayers().netPump = [&] {
        ++services;
        return 0;
    };
    RegisterMainClass();
    ShowMainWindow();
    ASSERT_EQ(WindowCanvasCreate(GetMainWindow()), 1);
    FadeOutToBlack();
    EXPECT_EQ(services, kFadeSteps);
    PresentWithFadeIn();
    EXPECT_EQ(services, 2 * kFadeSteps);
}

TEST_F(MainWindowTest, DisplayPaletteFromADibAndABadDibLeavesIt) {
    FileInit();
    ASSERT_EQ(MemHandleInit(1000, 200), 1);
    ResourceFileInit();
    ResourceManagerInit();
    PaletteReset();
    auto cut = fixtures::WriteDib(fixtures::DibWithColours({{0, 0, 0}, {40, 50, 60}}));
    cut.resize(100); // the table runs past the resource
    const auto kvx = fixtures::BuildKvx({
        fixtures::MakeResource("DIB", 1, fixtures::WriteDib(fixtures::DibWithColours({{0, 0, 0}, {40, 50, 60}}))),
        fixtures::MakeResource("DIB", 2, cut),
    });
    const std::string path = (dir_ / "PAL.KVX").string();
    ASSERT_TRUE(fixtures::WriteFileAtomically(path, kvx));
    ASSERT_NE(OpenResourceFileRef(path.c_str(), 0), 0u);
    int warnings = 0;
    // A lambda passed as a plain function pointer cannot capture, so the handler reaches the local
    // count through this static pointer, set before the handler is installed.
    static int* counter = nullptr;
    counter = &warnings;
    SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t {
        ++*counter;
        return 1;
    });

    ASSERT_EQ(SetDisplayPalette(1), 1);
    const Palette first = PaletteGetCurrent();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(PaletteEntryColour(first, 1), platform::RGB(40, 50, 60));
    // Resource 2 is the cut one and 3 is not in the file. Both loads fail, keep the first palette
    // current and raise one warning between them.
    EXPECT_EQ(SetDisplayPalette(2), 0);
    EXPECT_EQ(SetDisplayPalette(3), 0);
    EXPECT_EQ(PaletteGetCurrent(), first);
    EXPECT_EQ(warnings, 1);
    // A second good palette replaces the first, which goes.
    ASSERT_EQ(SetDisplayPalette(1), 1);
    EXPECT_NE(PaletteGetCurrent(), first);
    // Entry 1 was RGB(40, 50, 60) before; reading 0 through the old handle shows that the palette
    // is gone.
    EXPECT_EQ(PaletteEntryColour(first, 1), 0u);
    AppLayersReset(); // the program's own palette entries, not the stand-in display's
    EXPECT_TRUE(GetAppLayers().displayPaletteExists());
    ReleaseDisplayPalette();
    EXPECT_EQ(PaletteGetCurrent(), 0u);
    EXPECT_FALSE(GetAppLayers().displayPaletteExists());

    // The handler writes to a local of this test, so it is removed before that local goes out of
    // scope.
    ErrorHandlerReset();
    ResourceManagerShutdown();
    ResourceFileInit();
    MemHandleShutdown();
    FileInit();
}

} // namespace
