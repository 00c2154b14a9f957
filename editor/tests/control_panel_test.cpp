#include "editor/control_panel.h"

#include <cstring>
#include <string>
#include <vector>

#include "editor/editor_boxes.h"
#include "editor/level_edit.h"
#include "editor/level_view_scroller.h"
#include "editor/tests/editor_fixture.h"
#include "engine/core/memory_handles.h"
#include "engine/display/sprite_pack.h"
#include "tools/fixtures/font_pack.h"
#include "tools/fixtures/xpk_writer.h"
#include "tools/fixtures/xui_control_panel.h"

namespace {

using namespace edtest;

constexpr std::uint16_t kPageSpyCode = 251;

// The static is made on first use, so spies and tests share one log whichever of them asks first.
std::vector<std::string>& PageLog() {
    static std::vector<std::string> log;
    return log;
}

// A palette page that logs what the panel asks of it.
class PageSpy : public EditorPanel {
public:
    PageSpy(ByteStream& stream, std::uint16_t swap) : EditorPanel(stream, swap) {}
    // An entry holds the call, the page's id and the argument: "show 570 531" is page 570 shown
    // with 531. Show and Hide still run the base class after logging.
    void Show(std::uint16_t button) override {
        PageLog().push_back("show " + std::to_string(GetId()) + " " + std::to_string(button));
        EditorPanel::Show(button);
    }
    void Hide() override {
        PageLog().push_back("hide " + std::to_string(GetId()));
        EditorPanel::Hide();
    }
    // Logged with the new mode before the old one, so "mode 570 4 0" is a change from 0 to 4. This
    // call and the two theme calls are only logged and do not reach EditorPanel.
    void ModeChanged(std::uint16_t newMode, std::uint16_t oldMode) override {
        PageLog().push_back("mode " + std::to_string(GetId()) + " " + std::to_string(newMode) + " " +
                            std::to_string(oldMode));
    }
    void DetachTheme() override { PageLog().push_back("detach " + std::to_string(GetId())); }
    void AttachTheme(std::uint16_t theme) override {
        PageLog().push_back("attach " + std::to_string(GetId()) + " " + std::to_string(theme));
    }
};

// Takes the calls that would otherwise go to an object panel; the hooks set in SetUp write to it.
std::vector<std::string>& ObjectPanelLog() {
    static std::vector<std::string> log;
    return log;
}

// Sets up the editor with the spies in place. Tests that check page calls push screen 622 with its
// spy pages; the others use the fixture's PushEditorScreen.
class ControlPanelTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        PageLog().clear();
        ObjectPanelLog().clear();
        InstallControlPanel();
        ControlPanelObjectPanel& objects = GetControlPanelObjectPanel();
        objects.show = [](std::uint16_t shown) { ObjectPanelLog().push_back("show " + std::to_string(shown)); };
        objects.removeAll = [] { ObjectPanelLog().push_back("remove all"); };
        objects.setDisplayMode = [](std::uint32_t mode) {
            ObjectPanelLog().push_back("display " + std::to_string(mode));
        };
        // The spy's code has to be known before a screen that uses it is built, so it is
        // registered ahead of the layout and the editor's start.
        RegisterEditorWidget(kPageSpyCode, MakeEditorWidget<PageSpy>);
        AddLayout(622, PagedScreen());
        OpenEditorUi({.controlPanelCode = fixtures::kXuiControlPanelCode});
    }
    // Hooks and widget codes are global, so they are put back here; otherwise the logging lambdas
    // and the spy would still be active in later tests.
    void TearDown() override {
        EditorTest::TearDown();
        RegisterEditorWidget(kPageSpyCode, nullptr);
        GetControlPanelObjectPanel() = ControlPanelObjectPanel{};
        ResetLevelEditPanelHooks();
    }

    // Screen 622: a control panel holding the six page spies and the page group, then the scroller.
    static fixtures::XuiWriter PagedScreen() {
        fixtures::XuiWriter w;
        w.Screen(kScreenTypeEditor, {.id = 622, .w = 640, .h = 480}).EndRun().EndProperties();
        w.Widget(kWidgetTypeControlPanel, {.id = kEditorControlPanelId, .x = 500, .w = 140, .h = 480, .drawOrder = 20});
        w.EndRun().EndProperties();
        for (const std::uint16_t id : kPageWidgetIds) {
            w.PlainWidget(kPageSpyCode, {.id = id, .y = 200, .w = 140, .h = 200});
        }
        w.Widget(26, {.id = kPageGroupId, .w = 140, .h = 100}).EndRun().EndProperties();
        for (std::uint16_t id = kFirstPageButton; id <= kLastPageButton; ++id) {
            // The buttons are 12 wide and 12 apart: the first lies at x 0, the second at 12, the
            // third at 24, so they touch without overlapping.
            w.Widget(22, {.id = id, .x = std::int16_t((id - kFirstPageButton) * 12), .w = 12, .h = 12});
            w.EndRun().EndProperties().EndRun().ButtonFields(2);
        }
        // These two calls close the page group and then the control panel. With one fewer, the
        // scroller below would become a child of the panel instead of standing beside it in the
        // screen.
        w.EndRun();
        w.EndRun();
        w.PlainWidget(kWidgetTypeWidget, {.id = kEditorScrollerId, .w = 500, .h = 480});
        w.EndRun();
        return w;
    }
    EditorControlPanel* Panel() const { return GetControlPanel(); }
    void SendChar(std::uint32_t c) { Send(platform::WM_CHAR, c, 0); }
    std::uint16_t Mode() const { return GetEditorScreen()->GetMode(); }
};

TEST(ControlPanelTables, ToolChoiceSetsTheEditModeOfTheLastRuleThatApplies) {
    struct Case {
        std::uint16_t newTool;
        std::uint16_t oldTool;
        std::uint16_t mode;
    };
    // Each row gives the new tool, the old tool and the mode. Choosing 1, 5 or 6 again changes
    // nothing, but 4 after 4 still gives the select mode. The pair 6 after 4 gives the monk path
    // mode, so leaving tool 4 does not override what the new tool asks for.
    const Case cases[] = {
        {1, 0, kEditModeNormal},    {2, 1, kEditModeNormal},  {3, 6, kEditModeNormal}, {6, 4, kEditModeMonkPaths},
        {6, 1, kEditModeMonkPaths}, {5, 4, kEditModeInspect}, {4, 1, kEditModeSelect}, {4, 4, kEditModeSelect},
        {1, 1, kNoModeChange},      {5, 5, kNoModeChange},    {6, 6, kNoModeChange},   {2, 5, kEditModeNormal},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolEditMode(c.newTool, c.oldTool), c.mode) << c.newTool << " after " << c.oldTool;
    }
}

TEST(ControlPanelTables, KeysChooseToolsAndTabWraps) {
    struct Case {
        std::uint32_t upper;
        std::uint16_t tool;
        bool shift;
        std::uint16_t chosen;
    };
    // Tab steps forward and wraps from 6 to 1; with shift it steps back and wraps from 1 to 6.
    // From 0, where no tool is chosen yet, it goes to 1. Letters are passed in upper case and name
    // their tool directly, and a letter without a tool, such as X, gives 0.
    const Case cases[] = {
        {'\t', 6, false, 1}, {'\t', 1, true, 6}, {'\t', 3, false, 4}, {'\t', 3, true, 2}, {'\t', 0, false, 1},
        {'C', 1, false, 2},  {'E', 1, false, 3}, {'M', 1, false, 5},  {'O', 1, false, 6}, {'P', 4, false, 1},
        {'S', 1, false, 4},  {'X', 1, false, 0}, {'A', 1, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToolForCharacter(c.upper, c.tool, c.shift), c.chosen) << c.upper << " from " << c.tool;
    }
}

TEST(ControlPanelTables, PageButtonsChooseCategoriesAnd536ChoosesNone) {
    struct Case {
        std::uint16_t button;
        std::uint16_t category;
        int page;
    };
    // Five buttons share category 1. No button gives category 4, so the page index is one less
    // than the category up to 3 and two less from 5 on: 3 gives 2, 5 gives 3. Category 0 has no
    // page and gives -1. Buttons 530 and 542 test both sides just outside the range.
    const Case cases[] = {
        {531, 1, 0},  {532, 1, 0}, {533, 1, 0}, {540, 1, 0}, {541, 1, 0},  {534, 2, 1},  {535, 3, 2},
        {536, 0, -1}, {537, 5, 3}, {538, 6, 4}, {539, 7, 5}, {530, 0, -1}, {542, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageButtonCategory(c.button), c.category) << c.button;
        EXPECT_EQ(PageIndexOfCategory(c.category), c.page) << c.button;
    }
    // The names run from 0 to 9, and the first index past them gives null, which a caller has to
    // expect.
    EXPECT_STREQ(ThemeName(0), "Mona");
    EXPECT_STREQ(ThemeName(9), "Credit");
    EXPECT_EQ(ThemeName(10), nullptr);
}

TEST_F(ControlPanelTest, StartChoosesTheFirstPageAndThePlaceTool) {
    EditorScreen* screen = dynamic_cast<EditorScreen*>(manager_->PushScreen(622));
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(Panel(), nullptr);
    // The test clicks nothing: pushing the screen is enough for the panel to make these choices.
    EXPECT_EQ(Panel()->GetPageId(), 531);
    EXPECT_EQ(Panel()->GetCategory(), kPaletteVolume);
    EXPECT_EQ(Panel()->GetCurrentPage(), Panel()->GetPage(kPaletteVolume));
    EXPECT_EQ(Panel()->GetTool(), kToolPlace);
    // The place tool's mode reaches the page just shown.
    EXPECT_EQ(PageLog(), (std::vector<std::string>{"show 570 531", "mode 570 0 0"}));
    // The edit view's entries read the panel.
    EXPECT_EQ(GetLevelEditPanelHooks().tool(), kToolPlace);
    EXPECT_EQ(GetLevelEditPanelHooks().category(), kPaletteVolume);
}

TEST_F(ControlPanelTest, PagesFollowTheButtonsAndButton536HidesThePageAndShowsNone) {
    ASSERT_NE(manager_->PushScreen(622), nullptr);
    // Drops the calls made while the screen was starting, which the previous test covers.
    PageLog().clear();
    struct Step {
        std::uint16_t button;
        std::vector<std::string> log;
        std::uint16_t category;
    };
    // The steps build on each other, so their order matters. The second 534 logs nothing because
    // that button is already chosen. 536 hides page 571 but keeps its category, so the following
    // 532 hides 571 once more before showing 570. Going from 532 to 533 stays on one page, yet it
    // is hidden and shown again to receive the new button. Volume pages are shown with the
    // button's id, the others with 0.
    const Step steps[] = {
        {534, {"hide 570", "show 571 0"}, kPaletteItem},
        {534, {}, kPaletteItem},
        {536, {"hide 571"}, kPaletteItem},
        {532, {"hide 571", "show 570 532"}, kPaletteVolume},
        {533, {"hide 570", "show 570 533"}, kPaletteVolume},
        {539, {"hide 570", "show 576 0"}, kPaletteBrush},
    };
    for (const Step& s : steps) {
        PageLog().clear();
        Panel()->SelectPageButton(s.button);
        EXPECT_EQ(PageLog(), s.log) << s.button;
        EXPECT_EQ(Panel()->GetCategory(), s.category) << s.button;
        EXPECT_EQ(Panel()->GetPageId(), s.button);
    }
    // A choice or an inspection in the view selects the page through the panel.
    PageLog().clear();
    // The hook takes the same path as a button: page 576, left by the last step, is hidden before
    // 572 is shown.
    GetLevelEditPanelHooks().selectPage(kPageCharacter, kPaletteCharacter);
    EXPECT_EQ(PageLog(), (std::vector<std::string>{"hide 576", "show 572 0"}));
}

TEST_F(ControlPanelTest, ModeChangesReachThePageThenShowTheirPanels) {
    ASSERT_NE(manager_->PushScreen(622), nullptr);
    EditorScreen* screen = GetEditorScreen();
    PageLog().clear();
    ObjectPanelLog().clear();
    // The page hears of the new mode, and the object panel is hidden for it; going back to the
    // normal mode below shows it again.
    screen->SetMode(kEditModeWaypoints);
    EXPECT_EQ(PageLog(), (std::vector<std::string>{"mode 570 4 0"}));
    EXPECT_EQ(ObjectPanelLog(), (std::vector<std::string>{"show 0"}));
    ObjectPanelLog().clear();
    screen->SetMode(kEditModeNormal);
    EXPECT_EQ(ObjectPanelLog(), (std::vector<std::string>{"show 1"}));
    // Volume and item categories rebuild the object panel around a theme change; the two pages let go.
    PageLog().clear();
    ObjectPanelLog().clear();
    // Page 571 gets both theme calls although 570 is the current page, so they do not depend on
    // which page is shown. The mode passed to the object panel is 0.
    Panel()->DetachTheme();
    Panel()->AttachTheme(5);
    EXPECT_EQ(ObjectPanelLog(), (std::vector<std::string>{"remove all", "display 0"}));
    EXPECT_EQ(PageLog(), (std::vector<std::string>{"detach 570", "detach 571", "attach 570 5", "attach 571 5"}));
    // Button 535 selects category 3, which is neither volume nor item, so the same pair of calls
    // must leave the object panel alone.
    Panel()->SelectPageButton(535);
    ObjectPanelLog().clear();
    Panel()->DetachTheme();
    Panel()->AttachTheme(5);
    EXPECT_TRUE(ObjectPanelLog().empty());
}

TEST_F(ControlPanelTest, TypedToolsSetTheirModesAndTheMarkToolMarksAgainAfterAnotherMode) {
    ASSERT_NE(PushEditorScreen(), nullptr);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->GetTool(), kToolPlace);
    SendChar('o');
    EXPECT_EQ(Panel()->GetTool(), kToolMonkPaths);
    EXPECT_EQ(Mode(), kEditModeMonkPaths);
    // Tab from the monk path tool, the last one, wraps round to the place tool and brings the
    // normal mode with it.
    SendChar('\t');
    EXPECT_EQ(Panel()->GetTool(), kToolPlace);
    EXPECT_EQ(Mode(), kEditModeNormal);
    // Shift is read from the key state and not from the character message, so it has to be held
    // while the tab is sent. It is released straight after, or it would still count for later
    // keys.
    Keys().insert(platform::VK_SHIFT);
    SendChar('\t');
    Keys().clear();
    EXPECT_EQ(Panel()->GetTool(), kToolMonkPaths);
    SendChar('s');
    EXPECT_EQ(Panel()->GetTool(), kToolMark);
    EXPECT_EQ(Mode(), kEditModeSelect);
    // Changes the mode without typing a tool. The next S must bring the select mode back even
    // though mark was the last tool typed, which is the 4 after 4 row of the tool table.
    GetEditorScreen()->SetMode(kEditModeNormal);
    SendChar('S');
    EXPECT_EQ(Mode(), kEditModeSelect);
    // The tool group's buttons follow the typed tool.
    auto* group = dynamic_cast<ButtonGroup*>(Panel()->FindWidget(kToolGroupId));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetSelectedId(), 524);
    // Child 780 (the marked cells' buttons) shows only while marking or pasting.
    ASSERT_NE(Panel()->GetChild780(), nullptr);
    EXPECT_EQ(Panel()->GetChild780()->IsShown(), 1);
    SendChar('m');
    EXPECT_EQ(Mode(), kEditModeInspect);
    EXPECT_EQ(Panel()->GetChild780()->IsShown(), 0);
    // Any other character is not the panel's.
    EXPECT_EQ(Panel()->Char(UiEvent(platform::WM_CHAR, nullptr, {}, 'q', 0)), 0);
}

TEST_F(ControlPanelTest, TheBrushModeChoosesThePlaceToolAndStays) {
    ASSERT_NE(PushEditorScreen(), nullptr);
    SendChar('s');
    ASSERT_EQ(Panel()->GetTool(), kToolMark);
    // Here the tool follows the mode, not the other way round. Choosing the place tool can itself
    // set the normal mode, so the last check makes sure that the brush mode survives the tool
    // change it caused.
    GetEditorScreen()->SetMode(kEditModeBrush);
    EXPECT_EQ(Panel()->GetTool(), kToolPlace);
    EXPECT_EQ(Mode(), kEditModeBrush);
}

TEST_F(ControlPanelTest, ViewLockButtonTogglesTheStoredLockAndMarksTheLevelChanged) {
    ASSERT_NE(PushEditorScreen(), nullptr);
    LevelViewScroller* scroller = GetLevelViewScroller();
    ASSERT_NE(scroller, nullptr);
    ASSERT_EQ(scroller->IsScrollLocked(), 0);
    // The level has to start unchanged, or the check after the first click would prove nothing.
    ASSERT_FALSE(EditorLevelChanged());
    Widget* lock = Panel()->FindWidget(kViewLockButton);
    ASSERT_NE(lock, nullptr);
    // Removes boxes shown so far, so that the two counted below can only come from the two clicks.
    platform::testing::ClearShownBoxes();
    lock->Click(UiEvent(platform::WM_LBUTTONUP, nullptr, {}, 0, 0));
    EXPECT_EQ(scroller->IsScrollLocked(), 1);
    EXPECT_TRUE(EditorLevelChanged());
    lock->Click(UiEvent(platform::WM_LBUTTONUP, nullptr, {}, 0, 0));
    EXPECT_EQ(scroller->IsScrollLocked(), 0);
    const auto& boxes = platform::testing::ShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "The scroll field is locked.");
    EXPECT_EQ(boxes[1].text, "The scroll field is unlocked.");
}

TEST_F(ControlPanelTest, PasteWaitsForACopyAndThemesOutsideTheTableChangeNothing) {
    ASSERT_NE(PushEditorScreen(), nullptr);
    Widget* paste = Panel()->FindWidget(kPasteButton);
    ASSERT_NE(paste, nullptr);
    // Nothing has been copied in this test, so the click must leave the edit mode as it was.
    paste->Click(UiEvent(platform::WM_LBUTTONUP, nullptr, {}, 0, 0));
    EXPECT_EQ(Mode(), kEditModeNormal);
    // A theme button past the ten themes: neither the theme nor the modified flag moves.
    const std::uint16_t theme = VolumeMapGetTheme(*world_->level);
    // A loose button is enough, since the event carries it to the panel as the sender; it need not
    // be part of the screen.
    Button button(745, kButtonRadio);
    UiEvent selected(kUiSelected, &button, {}, 0, 0);
    Panel()->HandleEvent(selected);
    EXPECT_EQ(VolumeMapGetTheme(*world_->level), theme);
    EXPECT_FALSE(EditorLevelChanged());
}

TEST_F(ControlPanelTest, CursorCellAndFileNameLabels) {
    ASSERT_NE(PushEditorScreen(), nullptr);
    EditorShowCoordinates(CellPoint{12, -3, 140});
    // Gives "-" for a missing item, an item of another type or one without text, so a failed
    // lookup shows up as a mismatch and not as a crash.
    const auto text = [&](std::uint16_t id) {
        auto* label = dynamic_cast<TextItem*>(Panel()->FindItem(id));
        return label != nullptr && label->GetText() != nullptr ? std::string(label->GetText()) : std::string("-");
    };
    EXPECT_EQ(text(kLabelX), "12");
    EXPECT_EQ(text(kLabelY), "-3");
    EXPECT_EQ(text(kLabelZ), "140");
    EXPECT_EQ(text(kLabelFileName), "unknown");
    // Setting the path is followed by an explicit label update. The label then shows the name with
    // its extension but without the directories.
    EditorSetLevelPath("C:\\levels\\Castle.lvl");
    Panel()->UpdateFileNameLabel();
    EXPECT_EQ(text(kLabelFileName), "Castle.lvl");
}

// Sets up fonts and handle memory only, with no editor screen. The expected widths rest on the
// font pushed here, so the test does not depend on the editor's own fonts.
class FileNameLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        FontReset();
        SpritePackReset();
        // The handle memory must exist before the font pack can be placed in it.
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        // Every glyph 6 pixels wide ('N' sets the spacing).
        fixtures::FontPackSpec spec = fixtures::DefaultFontSpec();
        spec.widths.fill(6);
        const auto bytes = fixtures::WriteXpk(fixtures::FontPack(spec));
        const MemHandle h = MemHandleAlloc(static_cast<std::uint32_t>(bytes.size()));
        // The bytes are copied while the handle is locked, as the pointer is only meant for use
        // between lock and unlock.
        std::memcpy(MemHandleLock(h), bytes.data(), bytes.size());
        MemHandleUnlock(h);
        font_ = FontCreateFromPack(SpritePackFromHandle(h));
        ASSERT_NE(font_, 0u);
        FontPush(font_);
    }
    void TearDown() override {
        // Goes backwards through the setup: the font is popped before it is destroyed, and the
        // handle memory that held its pack goes last.
        FontPop();
        FontDestroy(&font_);
        FontReset();
        SpritePackReset();
        MemHandleShutdown();
    }
    BitmapFontHandle font_ = 0;
};

TEST_F(FileNameLabelTest, ALongNameIsCutNarrowerThanTheLabelWithDots) {
    const std::string wide(30, 'W');
    const std::string text = FileNameLabelText(("C:\\levels\\" + wide).c_str());
    // Guards the substr calls below: the size is unsigned, so taking 3 from a shorter text would
    // wrap to a huge position and substr would throw.
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    const std::string kept = text.substr(0, text.size() - 3);
    EXPECT_EQ(wide.compare(0, kept.size(), kept), 0);
    // The two checks pin the cut exactly: the kept part is below the limit, and one more W would
    // reach it. The dots are not part of the measured width.
    EXPECT_LT(FontTextWidth(kept.c_str()), kFileNameCutWidth);
    EXPECT_GE(FontTextWidth((kept + "W").c_str()), kFileNameCutWidth);
    // A name that fits is shown whole, without its directory.
    EXPECT_EQ(FileNameLabelText("C:\\levels\\Short.lvl"), "Short.lvl");
    // Letters are 6 pixels wide, so dividing by 7 leaves a pixel each for spacing. The assertion
    // confirms that the text really fits before the test relies on it.
    const std::string fits(std::size_t(kFileNameWidth / 7), 'W');
    ASSERT_LT(FontTextWidth(fits.c_str()), kFileNameWidth);
    EXPECT_EQ(FileNameLabelText(fits.c_str()), fits);
}

} // namespace
