/*
 * Checks how the editor screen finds its children, passes keys along and announces mode and theme
 * changes. The layout puts KeySpy widgets in place of the control panel (id 500) and child 700,
 * and both write to the one list in Seen(), so the order between them can be compared. A key goes
 * to the focused widget first, then to the scroller, then to the control panel, and stops at the
 * first that takes it. The spy's maker must be registered before the screen is pushed, because the
 * widgets are built then.
 */
#include "editor/editor_screen.h"

#include <string>
#include <vector>

#include "editor/tests/editor_fixture.h"

namespace {

using namespace edtest;

constexpr std::uint16_t kSpyCode = 250;

// The list outlives a test, so SetUp clears it, and tests clear it again between steps to compare
// only the latest keys.
std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
}

// Logs the keys that reach it and takes those it is told to.
class KeySpy : public Widget {
public:
    KeySpy(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {}
    std::uint16_t KeyDown(const UiEvent& e) override { return Note("down", e); }
    std::uint16_t KeyUp(const UiEvent& e) override { return Note("up", e); }
    std::uint16_t Char(const UiEvent& e) override { return Note("char", e); }
    // Returned by all three handlers: 0 lets the key travel on, 1 stops it at this widget.
    std::uint16_t takes = 0;

private:
    // An entry is id, handler and key value: A pressed over child 700 gives "700 down 65".
    std::uint16_t Note(const char* what, const UiEvent& e) {
        Seen().push_back(std::to_string(GetId()) + " " + what + " " + std::to_string(e.wParam));
        return takes;
    }
};

class EditorScreenTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Seen().clear();
        RegisterEditorWidget(kSpyCode, MakeEditorWidget<KeySpy>);
        // Screen 621: child 800 is a plain widget.
        fixtures::XuiWriter w;
        w.Screen(kScreenTypeEditor, {.id = 621, .w = 640, .h = 480}).EndRun().EndProperties();
        w.PlainWidget(kWidgetTypeWidget, {.id = kEditorScrollerId, .w = 640, .h = 480});
        w.EndRun();
        AddLayout(621, w);
        OpenEditorUi({.controlPanelCode = kSpyCode, .child700Code = kSpyCode});
        screen_ = PushEditorScreen();
        ASSERT_NE(screen_, nullptr);
        // The casts come out null if the registered maker did not build these children, so the
        // checks below also prove that the spy code was used.
        panel_ = dynamic_cast<KeySpy*>(screen_->GetControlPanel());
        other_ = dynamic_cast<KeySpy*>(screen_->GetChild700());
        ASSERT_NE(panel_, nullptr);
        ASSERT_NE(other_, nullptr);
        ASSERT_NE(screen_->GetScroller(), nullptr);
    }
    void TearDown() override {
        // Registration is separate from the screen's life, so the code is freed here and no later
        // test finds the spy under it.
        RegisterEditorWidget(kSpyCode, nullptr);
        EditorTest::TearDown();
    }

    EditorScreen* screen_ = nullptr;
    KeySpy* panel_ = nullptr;
    KeySpy* other_ = nullptr;
};

TEST_F(EditorScreenTest, FindsItsChildrenAndIsTheOneEditorScreen) {
    EXPECT_EQ(GetEditorScreen(), screen_);
    EXPECT_EQ(GetEditorControlPanel(), panel_);
    EXPECT_EQ(screen_->GetScroller()->GetId(), kEditorScrollerId);
    // After the pop neither getter may hand out the old screen or its panel, since both are looked
    // up globally by other editor code.
    manager_->PopScreen();
    EXPECT_EQ(GetEditorScreen(), nullptr);
    EXPECT_EQ(GetEditorControlPanel(), nullptr);
}

TEST_F(EditorScreenTest, EscapeAndF1ActWhenTheKeyGoesUpAndNeverReachThePanels) {
    struct Case {
        std::uint32_t key;
        std::uint32_t screen;
    };
    for (const Case& c : {Case{platform::VK_ESCAPE, 690}, Case{platform::VK_F1, 680}}) {
        Seen().clear();
        Key(platform::WM_KEYDOWN, c.key);
        // Pressing alone leaves screen 620 on top; the other screen opens at the release.
        EXPECT_EQ(TopNumber(), 620u) << c.key;
        Key(platform::WM_KEYUP, c.key);
        EXPECT_EQ(TopNumber(), c.screen) << c.key;
        for (const std::string& s : Seen()) {
            // Only key-up entries are ruled out. The spaces make the search match the middle word
            // of an entry such as "700 up 27".
            EXPECT_EQ(s.find(" up "), std::string::npos) << s;
        }
        // Esc closes either screen again.
        Key(platform::WM_KEYUP, platform::VK_ESCAPE);
        EXPECT_EQ(TopNumber(), 620u) << c.key;
    }
}

TEST_F(EditorScreenTest, AKeyTheFocusTakesGoesNoFurther) {
    screen_->SetFocus(other_);
    // The Z axis shows whether the scroller acted: it adds one for A, so an unchanged value means
    // the key never got that far.
    const std::int16_t z = screen_->GetEditView()->GetAxis(kEditAxisZ);

    other_->takes = 1;
    Key(platform::WM_KEYDOWN, 'A');
    EXPECT_EQ(Seen(), (std::vector<std::string>{"700 down 65"}));
    EXPECT_EQ(screen_->GetEditView()->GetAxis(kEditAxisZ), z);

    // Not taken: the scroller takes A, so the control panel does not see it.
    Seen().clear();
    other_->takes = 0;
    Key(platform::WM_KEYDOWN, 'A');
    EXPECT_EQ(Seen(), (std::vector<std::string>{"700 down 65"}));
    EXPECT_EQ(screen_->GetEditView()->GetAxis(kEditAxisZ), z + 1);

    // A key the scroller leaves goes on to the control panel, for key-up and characters too.
    Seen().clear();
    Key(platform::WM_KEYDOWN, 'L');
    Key(platform::WM_KEYUP, 'L');
    Key(platform::WM_CHAR, 'l');
    // Key messages carry the virtual key code, 76 for L, while the character message carries the
    // letter's own code, 108 for a small l. Child 700 comes before 500 each time because it has
    // the focus.
    EXPECT_EQ(Seen(), (std::vector<std::string>{"700 down 76", "500 down 76", "700 up 76", "500 up 76", "700 char 108",
                                                "500 char 108"}));
}

TEST_F(EditorScreenTest, SetModeStoresThenTellsThePanelThenTheView) {
    // The hooks are lambdas without captures, so the list is static, and it must be cleared
    // because it keeps its contents between runs.
    static std::vector<std::string> order;
    order.clear();
    GetEditorControlPanelHooks().modeChanged = [](Widget& panel, std::uint16_t newMode, std::uint16_t oldMode) {
        // The mode is read back while the hook runs, so "stored 3" proves that the screen had
        // stored it before telling the panel.
        order.push_back("panel " + std::to_string(panel.GetId()) + " " + std::to_string(newMode) + " " +
                        std::to_string(oldMode) + " stored " + std::to_string(GetEditorScreen()->GetMode()));
    };
    GetLevelEditViewHooks().setMode = [](LevelEditView&, std::uint16_t newMode, std::uint16_t oldMode) {
        order.push_back("view " + std::to_string(newMode) + " " + std::to_string(oldMode));
    };
    // SetMode returns the mode it replaces: 0 at first, then the 3 set here.
    EXPECT_EQ(screen_->SetMode(3), 0);
    EXPECT_EQ(screen_->SetMode(8), 3);
    EXPECT_EQ(order,
              (std::vector<std::string>{"panel 500 3 0 stored 3", "view 3 0", "panel 500 8 3 stored 8", "view 8 3"}));
    EXPECT_EQ(screen_->GetEditView()->GetMode(), 8);
}

TEST_F(EditorScreenTest, AThemeChangeDetachesThePanelsFirstAndAttachesThemAfter) {
    static std::vector<std::string> order;
    order.clear();
    EditorControlPanelHooks& panel = GetEditorControlPanelHooks();
    panel.detachTheme = [](Widget&) { order.push_back("panel detach"); };
    panel.attachTheme = [](Widget&, std::uint16_t theme) { order.push_back("panel attach " + std::to_string(theme)); };
    LevelEditViewHooks& view = GetLevelEditViewHooks();
    view.detachTheme = [](LevelEditView&) { order.push_back("view detach"); };
    view.attachTheme = [](LevelEditView&) { order.push_back("view attach"); };
    // With the level already on theme 5, asking for 5 is no change and calls no hook; 2 differs
    // and goes through the whole sequence.
    VolumeMapSetTheme(*world_->level, 5);
    screen_->SetTheme(5);
    EXPECT_TRUE(order.empty());
    screen_->SetTheme(2);
    EXPECT_EQ(order, (std::vector<std::string>{"panel detach", "view detach", "panel attach 2", "view attach"}));
}

TEST_F(EditorScreenTest, ChildrenOfTheWrongClassAreLeftOut) {
    // The screen from SetUp is removed first, so that the one from layout 621 is the only editor
    // screen.
    manager_->PopScreen();
    auto* screen = dynamic_cast<EditorScreen*>(manager_->PushScreen(621));
    ASSERT_NE(screen, nullptr);
    // In this layout the scroller's id belongs to a plain widget, so the screen keeps no pointer
    // to it, and there is no control panel child at all.
    EXPECT_EQ(screen->GetScroller(), nullptr);
    EXPECT_EQ(screen->GetControlPanel(), nullptr);
    // Keys, modes and ticks go on without them.
    Key(platform::WM_KEYDOWN, 'A');
    Key(platform::WM_KEYUP, 'A');
    EXPECT_EQ(screen->SetMode(3), 0);
    screen->Idle();
}

} // namespace
