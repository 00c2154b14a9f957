/*
 * Calls the handlers of buttons and button groups directly and checks their look, the selection
 * and what goes up to the parent. A spy widget sits above the widget under test, so a notification
 * ends as a line in the shared log, which the tests count. Button tests feed press, move and
 * release in that order; group tests hand the group an event naming one of its children. Releasing
 * the parent ends the widget tree.
 */
#include "engine/ui/ui_buttons.h"

#include <string>
#include <vector>

#include "engine/ui/tests/ui_fixture.h"

namespace {

using namespace uitest;

class UiButtonsTest : public UiTest {
protected:
    // A spy parent at the origin holding the widget.
    SpyWidget* Parent(Widget* child) {
        auto* parent = new SpyWidget(1);
        parent->SetSizeMode(kUiSizeOwn);
        parent->SetSizeWH(200, 200);
        parent->AddChild(child);
        return parent;
    }
};

// 15,15 lies in a 20 by 20 button placed at 10,10; 150,150 is off the button but still within the
// 200 by 200 parent.
constexpr Point16 kInside{15, 15};
constexpr Point16 kOutside{150, 150};

UiEvent Mouse(std::uint32_t message, Point16 at, std::uintptr_t keys = 0) {
    return UiEvent(message, nullptr, at, keys, 0);
}

TEST_F(UiButtonsTest, ButtonStylesLookAndNotifyThroughPressDragAndRelease) {
    // In the push row the look goes from 0x20 to 0x40 on the press, 0x20 dragged out, 0x40 back in
    // and 0x20 after the release, with one notification. The three-state rows step from 0x20 to
    // 0x40 to 0x80 and round to 0x20. The inert row keeps its look yet still notifies once.
    struct Case {
        const char* name;
        std::uint32_t style;
        std::uint32_t start;
        bool releaseInside;
        // The look after the press, after dragging out, after coming back in, after the release.
        std::uint32_t down, out, in, up;
        int clicks;
    } cases[] = {
        {"push", kButtonPush, 0x20, true, 0x40, 0x20, 0x40, 0x20, 1},
        {"push released off", kButtonPush, 0x20, false, 0x40, 0x20, 0x40, 0x40, 0},
        {"toggle on", kButtonToggle, 0x20, true, 0x40, 0x20, 0x40, 0x40, 1},
        {"toggle off", kButtonToggle, 0x40, true, 0x20, 0x40, 0x20, 0x20, 1},
        {"three-state 1", kButtonThreeState, 0x20, true, 0x40, 0x20, 0x40, 0x40, 1},
        {"three-state 2", kButtonThreeState, 0x40, true, 0x80, 0x40, 0x80, 0x80, 1},
        {"three-state 3", kButtonThreeState, 0x80, true, 0x20, 0x80, 0x20, 0x20, 1},
        {"inert", kButtonInert, 0x20, true, 0x20, 0x20, 0x20, 0x20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        auto* button = new Button(2, c.style);
        button->SetSizeMode(kUiSizeOwn);
        button->SetOriginXY(10, 10);
        button->SetSizeWH(20, 20);
        button->SetVisualState(c.start);
        SpyWidget* parent = Parent(button);
        button->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, kInside, 1));
        EXPECT_EQ(button->GetVisualState(), c.down);
        button->MouseMove(Mouse(platform::WM_MOUSEMOVE, kOutside, 1));
        EXPECT_EQ(button->GetVisualState(), c.out);
        button->MouseMove(Mouse(platform::WM_MOUSEMOVE, kInside, 1));
        EXPECT_EQ(button->GetVisualState(), c.in);
        // The move before brought the pointer back in, so it has to leave again before a release
        // outside. The look must then stay as it was when dragged out, with no notification.
        if (!c.releaseInside) {
            button->MouseMove(Mouse(platform::WM_MOUSEMOVE, kOutside, 1));
        }
        button->LButtonUp(Mouse(platform::WM_LBUTTONUP, c.releaseInside ? kInside : kOutside));
        EXPECT_EQ(button->GetVisualState(), c.releaseInside ? c.up : c.out);
        EXPECT_EQ(Count("event 1536 from 2"), c.clicks);
        parent->Release();
    }
}

TEST_F(UiButtonsTest, AMoveWithoutTheButtonHeldChangesNoLook) {
    auto* button = new Button(2, kButtonPush);
    button->SetSizeMode(kUiSizeOwn);
    button->SetSizeWH(20, 20);
    SpyWidget* parent = Parent(button);
    button->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, Point16{5, 5}, 1));
    // Key flags are 0 here where the press had 1, so the look stays at 0x40 although the point is
    // off the button.
    button->MouseMove(Mouse(platform::WM_MOUSEMOVE, kOutside, 0));
    EXPECT_EQ(button->GetVisualState(), 0x40u);
    parent->Release();
}

// The selected flags of the group's children as a string of 0 and 1.
std::string Selection(const ButtonGroup& group) {
    std::string s;
    for (int i = 0; i < group.ChildCount(); ++i) {
        s += group.GetChild(std::int16_t(i))->IsSelected() != 0 ? '1' : '0';
    }
    return s;
}

struct Press {
    int child;
    std::uintptr_t keys;
    std::uint32_t code = kUiSelected;
};

TEST_F(UiButtonsTest, GroupsSelectByModeAndModifiers) {
    constexpr std::uintptr_t ctrl = kUiKeyControl;
    constexpr std::uintptr_t shift = kUiKeyShift;
    // In mode 1 a plain press on child 3 and a shift press on child 1 select 1 through 3, giving
    // 01110; mode 2 swaps the roles of shift and control. In mode 3 a second press on the sole
    // selected child is refused unless allowNone is set. A refused event is not passed on, so
    // those two presses count as 1.
    struct Case {
        const char* name;
        std::uint32_t mode;
        std::uint16_t allowNone;
        std::vector<Press> presses;
        const char* selection;
        int passedOn;
    } cases[] = {
        {"mode 0 alone", 0, 0, {{1, 0}, {3, ctrl}}, "00010", 2},
        {"mode 1 ctrl toggles", 1, 0, {{1, 0}, {3, ctrl}, {1, ctrl}}, "00010", 3},
        {"mode 1 shift range", 1, 0, {{3, 0}, {1, shift}}, "01110", 2},
        {"mode 1 plain alone", 1, 0, {{1, 0}, {3, ctrl}, {4, 0}}, "00001", 3},
        {"mode 2 shift toggles", 2, 0, {{0, 0}, {2, shift}}, "10100", 2},
        {"mode 2 ctrl range", 2, 0, {{4, 0}, {2, ctrl}}, "00111", 2},
        {"mode 3 toggles", 3, 0, {{0, 0}, {2, 0}, {0, 0}}, "00100", 3},
        {"mode 3 refuses the last", 3, 0, {{2, 0}, {2, 0}}, "00100", 1},
        {"mode 3 allow none", 3, 1, {{2, 0}, {2, 0}}, "00000", 2},
        {"deselect refused", 0, 0, {{2, 0}, {2, 0, kUiDeselected}}, "00100", 1},
        {"deselect of two", 3, 0, {{2, 0}, {3, 0}, {2, 0, kUiDeselected}}, "00010", 3},
        {"unknown mode", 7, 0, {{2, 0}}, "00000", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log().clear();
        auto* group = new ButtonGroup(10);
        group->SetSelectMode(c.mode);
        group->SetAllowNone(c.allowNone);
        for (std::uint16_t i = 0; i < 5; ++i) {
            // Equal draw orders keep the newest first: give them falling orders to keep their order.
            auto* b = new Button(std::uint16_t(20 + i), kButtonRadio);
            b->SetDrawOrder(std::uint16_t(100 - i));
            group->AddChild(b);
        }
        SpyWidget* parent = Parent(group);
        for (const Press& p : c.presses) {
            Widget* child = group->GetChild(std::int16_t(p.child));
            group->HandleEvent(UiEvent(p.code, child, Point16{}, p.keys, 0));
        }
        EXPECT_EQ(Selection(*group), c.selection);
        // The parent is the one spy in this tree, so the log's size is the number of events passed
        // on. Mode 7 selects nothing, yet its event still goes up.
        EXPECT_EQ(int(Log().size()), c.passedOn);
        parent->Release();
    }
}

// The first press makes child 20 the start of later ranges. Once it is removed the group must hold
// no pointer to it, so a shift press has no range to extend. The string then stands for ids 21, 22
// and 23, hence 001.
TEST_F(UiButtonsTest, ARemovedLastChosenChildIsForgottenAndARangeThenSelectsAlone) {
    auto* group = new ButtonGroup(10);
    group->SetSelectMode(1);
    std::vector<Button*> buttons;
    for (std::uint16_t i = 0; i < 4; ++i) {
        auto* b = new Button(std::uint16_t(20 + i));
        b->SetDrawOrder(std::uint16_t(100 - i));
        group->AddChild(b);
        buttons.push_back(b);
    }
    SpyWidget* parent = Parent(group);
    group->HandleEvent(UiEvent(kUiSelected, buttons[0], Point16{}, 0, 0));
    EXPECT_EQ(group->GetLastChosen(), buttons[0]);
    group->RemoveChild(buttons[0]);
    buttons[0]->Release(); // deleted once the group lets go
    EXPECT_EQ(group->GetLastChosen(), nullptr);
    group->HandleEvent(UiEvent(kUiSelected, buttons[3], Point16{}, kUiKeyShift, 0));
    EXPECT_EQ(Selection(*group), "001");
    EXPECT_EQ(group->GetSelectedId(), 23);
    EXPECT_EQ(group->CountSelected(), 1);
    parent->Release();
}

TEST_F(UiButtonsTest, SetButtonStateAndToggleGoThroughTheGroupsRules) {
    auto* group = new ButtonGroup(10);
    for (std::uint16_t i = 0; i < 3; ++i) {
        auto* b = new Button(std::uint16_t(20 + i), kButtonRadio);
        b->SetDrawOrder(std::uint16_t(100 - i));
        group->AddChild(b);
    }
    SpyWidget* parent = Parent(group);
    // The child is found by its id here, whereas SetButtonStateAt below takes its index.
    group->SetButtonState(1, 21, 0);
    EXPECT_EQ(Selection(*group), "010");
    EXPECT_EQ(group->GetChild(1)->GetVisualState(), kUiVisualDown);
    group->ToggleButton(21, 0); // the last one: refused
    EXPECT_EQ(Selection(*group), "010");
    // Selecting the third child clears the second and puts its look back to up.
    group->SetButtonStateAt(1, 2, 0);
    EXPECT_EQ(Selection(*group), "001");
    EXPECT_EQ(group->GetChild(1)->GetVisualState(), kUiVisualUp);
    // With these arguments the unselected child 0 is hidden and the selected child 2 stays
    // visible.
    group->ShowChildrenInState(0, 0);
    EXPECT_EQ(group->GetChild(0)->IsVisible(), 0);
    EXPECT_EQ(group->GetChild(2)->IsVisible(), 1);
    parent->Release();
}

} // namespace
