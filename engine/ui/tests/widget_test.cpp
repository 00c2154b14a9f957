/*
 * Checks the widget tree through a 640 x 480 screen: drawing and clipping, hit tests, mouse and
 * key routing, timers, child lists and sound hooks. Input enters mostly at the screen, which picks
 * a widget by hover, capture or focus; what that widget reports rises through its parents until
 * one answers. Spy widgets and items write what reaches them to a shared log, and many tests
 * compare that log word for word, so the order of calls matters. Redraw requests are read from a
 * dirty rectangle list that belongs to the fixture.
 */
#include "engine/ui/widget.h"

#include "engine/ui/tests/ui_fixture.h"
#include "engine/ui/ui_layout.h"

namespace {

using namespace uitest;

// The dirty list's bounds and the full clip used in the tests repeat these numbers, so they have
// to change together.
constexpr Point16 kScreenSize{640, 480};

UiEvent Mouse(std::uint32_t message, int x, int y) {
    return UiEvent(message, nullptr, Point16{std::int16_t(x), std::int16_t(y)}, 0, 0);
}

class WidgetTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        screen_ = new SpyScreen;
        screen_->SetSizeMode(kUiSizeOwn);
        screen_->SetSize(kScreenSize);
        list_ = DirtyRectCreate(32, Rect16{0, 0, 640, 480});
        // The list has to be the current one before widgets change, or Dirty would not see their
        // redraw requests.
        DirtyRectSetCurrent(list_);
    }
    void TearDown() override {
        if (screen_ != nullptr) {
            // The screen goes before the list, so the list still exists while the widgets are
            // taken down. The check covers a SetUp that stopped before making the screen.
            screen_->Release();
        }
        DirtyRectDestroy(&list_);
        UiTest::TearDown();
    }
    // A child of the screen (or of parent) at x, y, 50 x 20.
    template <class T = Widget> T* Add(std::uint16_t id, int x, int y, Widget* parent = nullptr) {
        // Size and place are set before the widget joins its parent. The origin is relative to
        // that parent: at 10, 50 inside a widget at 400, 0 it lies at 410, 50 on the screen.
        auto* w = new T(id);
        w->SetSizeMode(kUiSizeOwn);
        w->SetOrigin(Point16{std::int16_t(x), std::int16_t(y)});
        w->SetSize(Point16{50, 20});
        (parent != nullptr ? parent : screen_)->AddChild(w);
        return w;
    }
    std::vector<Rect16> Dirty() {
        Rect16 r[32];
        // Looking also empties: each call returns only what was added since the last one, which is
        // why tests call Dirty once after their setup to drop those entries. The count may exceed
        // the buffer, hence the limit of 32 when copying.
        const std::uint16_t n = DirtyRectGetAddSet(r, 32);
        DirtyRectFlush(); // empties the add set for the next look
        DirtyRectFlush();
        return std::vector<Rect16>(r, r + std::min<std::uint16_t>(n, 32));
    }

    SpyScreen* screen_ = nullptr;
    DirtyRectList list_ = 0;
};

TEST_F(WidgetTest, DrawClipsItemsToTheWidgetAndGivesTheClipBack) {
    Widget* w = Add(1, 100, 100);
    auto* item = new SpyItem(7, Point16{}, Point16{50, 20});
    w->AddItem(item, 0);
    const Canvas canvas = CanvasGetCurrent();
    const Rect16 before{0, 0, 640, 480};
    CanvasSetClip(canvas, &before);
    // The widget covers 100..150 by 100..120 and the redraw area starts at x 120 and ends at y
    // 110; the item may draw only where they overlap, 120..150 by 100..110.
    screen_->Draw(Rect16{120, 0, 640, 110});
    EXPECT_EQ(item->drawClip, (Rect16{120, 100, 150, 110}));
    Rect16 after;
    CanvasGetClip(&after, canvas);
    EXPECT_EQ(after, before);
    Log().clear();
    // Right and bottom edges are exclusive, so an area ending at 100, 100 only touches the
    // widget's corner and draws nothing.
    screen_->Draw(Rect16{0, 0, 100, 100}); // misses the widget
    w->Show(0);
    screen_->Draw(before);
    EXPECT_TRUE(Log().empty());
}

TEST_F(WidgetTest, ItemsDrawLowestDrawOrderFirstAndOnlyInTheirStates) {
    Widget* w = Add(1, 0, 0);
    auto* top = new SpyItem(1, Point16{}, Point16{5, 5});
    // Set before AddItem, since an item takes its place in the list when it is added.
    top->SetDrawOrder(20);
    w->AddItem(top, 0);
    w->AddItem(new SpyItem(2, Point16{}, Point16{5, 5}), 0);
    // Mask 0 on the other items means they draw in either state; this one waits until the widget
    // is selected.
    w->AddItem(new SpyItem(3, Point16{}, Point16{5, 5}), kUiMaskSelected);
    screen_->Draw(Rect16{0, 0, 640, 480});
    EXPECT_EQ(Log(), (std::vector<std::string>{"draw item 2", "draw item 1"}));
    Log().clear();
    w->SetSelected(1);
    screen_->Draw(Rect16{0, 0, 640, 480});
    EXPECT_EQ(Log(), (std::vector<std::string>{"draw item 2", "draw item 3", "draw item 1"}))
        << "among equals the newest is on top";
}

TEST_F(WidgetTest, AHoverPairShowsOnePictureOverTheWidgetAndRedrawsOnEnterAndLeave) {
    Widget* w = Add(1, 100, 100);
    w->AddItem(new SpyItem(1, Point16{}, Point16{50, 20}), kUiMaskNoHover);
    w->AddItem(new SpyItem(2, Point16{}, Point16{50, 20}), kUiMaskHover);
    Widget* plain = Add(2, 300, 100);
    // The two pictures count as one hover item. A count above 0 marks a widget that must be
    // redrawn when the mouse enters or leaves.
    EXPECT_EQ(w->GetHoverItemCount(), 1);
    // Throws away the redraws caused by building the widgets, so the next look shows only the
    // effect of the hover.
    Dirty();

    screen_->Draw(Rect16{100, 100, 150, 120});
    EXPECT_EQ(Log(), (std::vector<std::string>{"draw item 1"}));
    Log().clear();

    screen_->MouseMove(Mouse(platform::WM_MOUSEMOVE, 110, 110));
    EXPECT_EQ(screen_->GetHover(), w);
    // The rectangle reaches x 152, two pixels past the widget's edge at 150, so compare against
    // the list's result and not against the widget's own bounds.
    EXPECT_EQ(Dirty(), (std::vector<Rect16>{{100, 100, 152, 120}}));
    screen_->Draw(Rect16{100, 100, 150, 120});
    EXPECT_EQ(Log(), (std::vector<std::string>{"draw item 2"}));
    Log().clear();

    screen_->MouseMove(Mouse(platform::WM_MOUSEMOVE, 310, 110));
    EXPECT_EQ(screen_->GetHover(), plain);
    EXPECT_EQ(Dirty(), (std::vector<Rect16>{{100, 100, 152, 120}})) << "leaving redraws; the plain one does not";
    screen_->Draw(Rect16{100, 100, 150, 120});
    EXPECT_EQ(Log(), (std::vector<std::string>{"draw item 1"}));
    EXPECT_EQ(w->IsHover(), 0);
    // The plain widget does take the hover; it just asks for no redraw, having no picture that
    // depends on it.
    EXPECT_EQ(plain->IsHover(), 1);
}

TEST_F(WidgetTest, FindWidgetAtNeverAnswersADisabledOrHiddenWidgetNorItsChildren) {
    Widget* disabled = Add(1, 0, 0);
    disabled->SetSize(Point16{100, 100});
    disabled->SetEnabled(0);
    Widget* inDisabled = Add(11, 10, 10, disabled);
    Widget* hidden = Add(2, 200, 0);
    hidden->SetSize(Point16{100, 100});
    Widget* inHidden = Add(21, 10, 10, hidden);
    hidden->Show(0);
    Widget* below = Add(3, 400, 0);
    below->SetSize(Point16{100, 100});
    Widget* above = Add(4, 450, 0);
    above->SetDrawOrder(20); // set before it is listed
    // Changing the draw order does not move a widget already in the list. Taking it out and adding
    // it again sorts it in anew.
    screen_->RemoveChild(above);
    screen_->AddChild(above);
    Widget* nested = Add(31, 10, 50, below);

    // A disabled or hidden widget does not block the point: the search goes on and ends at the
    // screen, which contains it. Only a point outside the screen, such as x 700, gives null.
    EXPECT_EQ(screen_->FindWidgetAt(Point16{15, 15}), screen_) << "not the child of a disabled widget";
    EXPECT_EQ(screen_->FindWidgetAt(Point16{215, 15}), screen_) << "not the child of a hidden widget";
    EXPECT_EQ(screen_->FindWidgetAt(Point16{460, 5}), above) << "the topmost sibling is hit first";
    EXPECT_EQ(screen_->FindWidgetAt(Point16{415, 55}), nested) << "the deepest widget";
    EXPECT_EQ(screen_->FindWidgetAt(Point16{700, 5}), nullptr);
    EXPECT_EQ(disabled->FindWidgetAt(Point16{15, 15}), nullptr) << "starting from a disabled widget";
    EXPECT_EQ(hidden->FindWidgetAt(Point16{215, 15}), nullptr);
    EXPECT_NE(inDisabled, nullptr);
    EXPECT_NE(inHidden, nullptr);
}

// One row of the table: the two action modes and the log expected on the press and on a release
// inside the widget.
struct ActionCase {
    std::uint32_t press;
    std::uint32_t select;
    std::vector<std::string> onDown;
    std::vector<std::string> onUpInside;
};

class ActionModeTest : public WidgetTest, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(ActionModeTest, PressesFireClickAndSelectByTheirModes) {
    const ActionCase& c = GetParam();
    auto* parent = Add<SpyWidget>(1, 0, 0);
    parent->SetSize(Point16{300, 300});
    Widget* w = Add(2, 10, 10, parent);
    w->SetPressAction(c.press);
    w->SetSelectAction(c.select);

    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 20, 20));
    EXPECT_EQ(w->IsPressed(), 1);
    EXPECT_EQ(screen_->GetCapture(), w);
    // The first press also gives the widget the focus, which logs event 1542. That is not under
    // test here, so it is removed before the comparison.
    Log().erase(
        std::remove_if(Log().begin(), Log().end(), [](const std::string& s) { return s == "event 1542 from 2"; }),
        Log().end());
    EXPECT_EQ(Log(), c.onDown);
    Log().clear();
    screen_->LButtonUp(Mouse(platform::WM_LBUTTONUP, 25, 25));
    EXPECT_EQ(Log(), c.onUpInside);
    EXPECT_EQ(w->IsPressed(), 0);

    // Released outside the widget: nothing fires on the way up.
    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 20, 20));
    // Modes that act on the press have fired again by now. Clearing the log leaves only what the
    // release does.
    Log().clear();
    screen_->LButtonUp(Mouse(platform::WM_LBUTTONUP, 200, 200));
    EXPECT_TRUE(Log().empty());
}

// In both columns 1 acts on the press and 2 on a release inside, while 0 and 3 do nothing. Where
// both act at the same moment, the selection (1537) is reported before the click (1536).
INSTANTIATE_TEST_SUITE_P(Table, ActionModeTest,
                         ::testing::Values(ActionCase{2, 0, {}, {"event 1536 from 2"}},
                                           ActionCase{1, 0, {"event 1536 from 2"}, {}},
                                           ActionCase{1, 1, {"event 1537 from 2", "event 1536 from 2"}, {}},
                                           ActionCase{2, 2, {}, {"event 1537 from 2", "event 1536 from 2"}},
                                           ActionCase{0, 2, {}, {"event 1537 from 2"}}, ActionCase{3, 3, {}, {}}));

TEST_F(WidgetTest, NotificationsRiseThroughPlainWidgetsToTheFirstThatAnswers) {
    auto* spy = Add<SpyWidget>(1, 0, 0);
    spy->SetSize(Point16{300, 300});
    Widget* middle = Add(2, 0, 0, spy);
    middle->SetSize(Point16{300, 300});
    Widget* leaf = Add(3, 0, 0, middle);
    // The plain middle widget passes the event on unchanged, so the log names the leaf as the
    // sender. The spy's answer of 1 comes back as the result of Click.
    EXPECT_EQ(leaf->Click(UiEvent(leaf, 0)), 1);
    EXPECT_EQ(Log(), (std::vector<std::string>{"event 1536 from 3"}));
    Widget orphan(9);
    // Without a parent nobody can answer, and the result is 0.
    EXPECT_EQ(orphan.Click(UiEvent()), 0);
}

// Hands every event to a child it holds, which passes it back up: a loop a layout can make.
class HandsDown : public Widget {
public:
    using Widget::Widget;
    Widget* target = nullptr;
    int heard = 0;
    std::uint16_t HandleEvent(const UiEvent& event) override {
        // The outer widget is reached once per round, so this counts how often the event went
        // round.
        ++heard;
        return target != nullptr ? target->HandleEvent(event) : 0;
    }
};

TEST_F(WidgetTest, AnEventGoingRoundALoopOfWidgetsIsDroppedAfterTheDeepestNesting) {
    auto* outer = Add<HandsDown>(1, 0, 0);
    Widget* inner = Add(2, 0, 0, outer);
    outer->target = inner;
    // Each round adds to the call stack, so a limit is needed to end it. The dropped event counts
    // as unanswered and gives 0.
    EXPECT_EQ(inner->Click(UiEvent(inner, 0)), 0);
    EXPECT_EQ(outer->heard, 2 * kUiLayoutMaxDepth);
    // The count starts again for the next event.
    outer->heard = 0;
    // If the count were not reset after a dropped event, this one would be cut short and heard
    // would stay below the limit.
    EXPECT_EQ(inner->Click(UiEvent(inner, 0)), 0);
    EXPECT_EQ(outer->heard, 2 * kUiLayoutMaxDepth);
}

TEST_F(WidgetTest, APressOnEmptySpaceThenAReleaseOverAWidgetClicksNothing) {
    auto* parent = Add<SpyWidget>(1, 0, 0);
    parent->SetSize(Point16{300, 300});
    Widget* w = Add(2, 10, 10, parent);
    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 20, 20));
    screen_->LButtonUp(Mouse(platform::WM_LBUTTONUP, 20, 20));
    EXPECT_EQ(Count("event 1536 from 2"), 1);
    EXPECT_EQ(screen_->GetCapture(), nullptr) << "the capture is given back with the release";

    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 600, 400)); // the screen itself
    // A click needs the press and the release on the same widget. This press went to the screen,
    // so the release over the widget adds nothing to the count of 1.
    screen_->LButtonUp(Mouse(platform::WM_LBUTTONUP, 20, 20));
    EXPECT_EQ(Count("event 1536 from 2"), 1);
    EXPECT_EQ(w->IsPressed(), 0);
}

TEST_F(WidgetTest, FocusFollowsPressesAndARefusingWidgetKeepsIt) {
    struct Stubborn : SpyWidget {
        using SpyWidget::SpyWidget;
        // An answer of 0 refuses to give up the focus; the screen must then leave it where it is.
        std::uint16_t LoseFocus() override { return refuse ? 0 : Widget::LoseFocus(); }
        std::uint16_t KeyDown(const UiEvent& e) override {
            Log().push_back("key " + std::to_string(e.wParam) + " to " + std::to_string(GetId()));
            return 1;
        }
        bool refuse = false;
    };
    auto* parent = Add<SpyWidget>(1, 0, 0);
    parent->SetSize(Point16{300, 300});
    auto* a = Add<Stubborn>(2, 10, 10, parent);
    auto* b = Add<Stubborn>(3, 100, 10, parent);

    EXPECT_EQ(screen_->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, Point16{}, 65, 0)), 0) << "no focus";
    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 20, 20));
    EXPECT_EQ(screen_->GetFocus(), a);
    EXPECT_EQ(screen_->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, Point16{}, 65, 0)), 1);
    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 110, 20));
    EXPECT_EQ(screen_->GetFocus(), b);
    b->refuse = true;
    // Neither widget logs anything here: the refusing one reports no loss (1543), and the pressed
    // one no gain (1542).
    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 20, 20));
    EXPECT_EQ(screen_->GetFocus(), b);
    b->refuse = false;
    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 600, 400)); // empty space: the screen
    EXPECT_EQ(screen_->GetFocus(), screen_);
    // With the focus on the screen itself the key stays unanswered, and the screen must not pass
    // it back to itself.
    EXPECT_EQ(screen_->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, Point16{}, 66, 0)), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"event 1542 from 2", "key 65 to 2", "event 1543 from 2",
                                               "event 1542 from 3", "event 1543 from 3"}));
}

TEST_F(WidgetTest, MovesGoToTheCaptureWhileHeldAndToTheWidgetUnderTheMouseOtherwise) {
    struct Mover : Widget {
        using Widget::Widget;
        std::uint16_t MouseMove(const UiEvent&) override {
            Log().push_back("move " + std::to_string(GetId()));
            return 1;
        }
    };
    Add<Mover>(1, 0, 0);
    Add<Mover>(2, 100, 0);
    screen_->MouseMove(Mouse(platform::WM_MOUSEMOVE, 110, 5));
    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 5, 5));
    // The mouse is over widget 2, but widget 1 was pressed and holds the capture, so the move goes
    // there. After the release, position decides again.
    screen_->MouseMove(Mouse(platform::WM_MOUSEMOVE, 110, 5));
    screen_->LButtonUp(Mouse(platform::WM_LBUTTONUP, 110, 5));
    screen_->MouseMove(Mouse(platform::WM_MOUSEMOVE, 111, 5));
    screen_->MouseMove(Mouse(platform::WM_MOUSEMOVE, 600, 400)); // over the screen: nobody
    std::vector<std::string> moves;
    // Presses and releases can leave entries of their own in the log, so only those starting with
    // "move" are compared.
    std::copy_if(Log().begin(), Log().end(), std::back_inserter(moves),
                 [](const std::string& s) { return s.rfind("move", 0) == 0; });
    EXPECT_EQ(moves, (std::vector<std::string>{"move 2", "move 1", "move 2"}));
}

TEST_F(WidgetTest, ADeletedWidgetGivesUpFocusCaptureHoverAndAPendingPress) {
    Widget* w = Add(1, 0, 0);
    screen_->MouseMove(Mouse(platform::WM_MOUSEMOVE, 5, 5));
    screen_->LButtonDown(Mouse(platform::WM_LBUTTONDOWN, 5, 5));
    // The four asserts below make sure the widget really holds all four roles; otherwise the null
    // checks after the deletion would prove nothing.
    screen_->PressWidget(1);
    ASSERT_EQ(screen_->GetFocus(), w);
    ASSERT_EQ(screen_->GetCapture(), w);
    ASSERT_EQ(screen_->GetHover(), w);
    ASSERT_EQ(screen_->GetPressedWidget(), w);
    screen_->DeleteChildren();
    EXPECT_EQ(screen_->GetFocus(), nullptr);
    EXPECT_EQ(screen_->GetCapture(), nullptr);
    EXPECT_EQ(screen_->GetHover(), nullptr);
    EXPECT_EQ(screen_->GetPressedWidget(), nullptr);
    // None of these may reach the deleted widget.
    for (int i = 0; i < 5; ++i) {
        // Five ticks outlast the countdown, which ends on the fourth, so a press left pending
        // would try to release the widget here.
        screen_->Timer(UiEvent(platform::WM_TIMER, nullptr, Point16{}, kUiTickTimer, 0));
    }
    screen_->LButtonUp(Mouse(platform::WM_LBUTTONUP, 5, 5));
    screen_->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, Point16{}, 65, 0));
    screen_->MouseMove(Mouse(platform::WM_MOUSEMOVE, 300, 300));
}

TEST_F(WidgetTest, ASimulatedPressIsReleasedOnTheFourthTimerEvent) {
    auto* parent = Add<SpyWidget>(1, 0, 0);
    parent->SetSize(Point16{300, 300});
    Widget* w = Add(2, 10, 10, parent);
    Add(3, 100, 10, parent);
    screen_->PressWidget(2);
    EXPECT_EQ(w->IsPressed(), 1);
    // The second call must not press the widget again or add a click; just one is counted when the
    // countdown ends.
    screen_->PressWidget(2); // the same widget again changes nothing
    EXPECT_EQ(screen_->GetPressCountdown(), kUiPressCountdown);
    for (int tick = 1; tick <= 3; ++tick) {
        screen_->Timer(UiEvent(platform::WM_TIMER, nullptr, Point16{}, kUiTickTimer, 0));
        EXPECT_EQ(w->IsPressed(), 1) << "tick " << tick;
    }
    EXPECT_EQ(Count("event 1536 from 2"), 0);
    // The fourth tick releases the widget like a real mouse button: it fires the click and gives
    // the capture back.
    screen_->Timer(UiEvent(platform::WM_TIMER, nullptr, Point16{}, kUiTickTimer, 0));
    EXPECT_EQ(w->IsPressed(), 0);
    EXPECT_EQ(Count("event 1536 from 2"), 1);
    EXPECT_EQ(screen_->GetPressedWidget(), nullptr);
    EXPECT_EQ(screen_->GetCapture(), nullptr);

    // A second press on another widget releases the first at once.
    screen_->PressWidget(2);
    // The screen tracks one simulated press at a time. Widget 2 is therefore released now, without
    // waiting for ticks, and its click brings the count to 2.
    screen_->PressWidget(3);
    EXPECT_EQ(Count("event 1536 from 2"), 2);
    // FindWidget looks below the direct children too: widget 3 is a child of the parent, not of
    // the screen.
    EXPECT_EQ(screen_->GetPressedWidget(), screen_->FindWidget(3));
}

TEST_F(WidgetTest, APressedWidgetDeletedBeforeItsReleaseIsForgotten) {
    Widget* w = Add(2, 10, 10);
    screen_->PressWidget(2);
    // RemoveChild only detaches the widget, and the Release after it lets it go. Six ticks then
    // run past the point where its release would have come due.
    screen_->RemoveChild(w);
    w->Release();
    for (int tick = 0; tick < 6; ++tick) {
        screen_->Timer(UiEvent(platform::WM_TIMER, nullptr, Point16{}, kUiTickTimer, 0));
    }
    EXPECT_EQ(screen_->GetPressedWidget(), nullptr);
}

TEST_F(WidgetTest, TheTickTimerTicksTheItemsOfTheScreensChildren) {
    Widget* w = Add(1, 0, 0);
    w->AddItem(new SpyItem(5, Point16{}, Point16{1, 1}), 0);
    Widget* deep = Add(2, 0, 0, w);
    deep->AddItem(new SpyItem(6, Point16{}, Point16{1, 1}), 0);
    screen_->Timer(UiEvent(platform::WM_TIMER, nullptr, Point16{}, kUiTickTimer, 0));
    EXPECT_EQ(Count("tick item 5"), 1);
    // The screen passes the tick to its direct children, and they do not hand it down, so items of
    // deeper widgets stand still.
    EXPECT_EQ(Count("tick item 6"), 0) << "a widget ticks only its own items";
}

TEST_F(WidgetTest, RepeatEventsCarryTheHeldShiftAndControlKeys) {
    struct Repeater : SpyWidget {
        using SpyWidget::SpyWidget;
        std::uint16_t Repeat(const UiEvent& e) override {
            Log().push_back("repeat " + std::to_string(e.lParam));
            return 1;
        }
    };
    auto* w = Add<Repeater>(1, 0, 0);
    const UiEvent repeat(platform::WM_TIMER, nullptr, Point16{}, kUiRepeatTimer, 0);
    // Timer turns an event with the repeat timer's id into a Repeat call and fills lParam from the
    // keys held at that moment.
    w->Timer(repeat);
    platform::testing::PostKey(window_, platform::VK_LSHIFT, true);
    w->Timer(repeat);
    // Shift adds 4 and control 8, the same bits the platform's mouse messages use. Shift is still
    // down, so 4 + 8 = 12. The left and right keys both count.
    platform::testing::PostKey(window_, platform::VK_RCONTROL, true);
    w->Timer(repeat);
    EXPECT_EQ(Log(), (std::vector<std::string>{"repeat 0", "repeat 4", "repeat 12"}));
}

TEST_F(WidgetTest, SetSelectStateSelectsOrAsksToBeDeselected) {
    auto* parent = Add<SpyWidget>(1, 0, 0);
    Widget* w = Add(2, 0, 0, parent);
    // Switching off a widget that is not selected is no change, so nothing is reported.
    w->SetSelectState(0, 5);
    EXPECT_TRUE(Log().empty());
    w->SetSelectState(1, 5);
    // The spy parent only logs the request, so the selection is set by hand. The same call then
    // meets a selected widget and asks for the opposite, event 1538.
    w->SetSelected(1);
    w->SetSelectState(1, 5);
    EXPECT_EQ(Log(), (std::vector<std::string>{"event 1537 from 2", "event 1538 from 2"}));
}

TEST_F(WidgetTest, ChildListsKeepDrawOrderAndLetChildrenGoWithoutDeletingThem) {
    Widget* a = Add(1, 0, 0);
    auto* b = new Widget(2);
    b->SetDrawOrder(30);
    screen_->AddChild(b);
    auto* c = new Widget(3);
    c->SetDrawOrder(5);
    screen_->AddChild(c);
    // The highest draw order comes first: 30, then the default, then 5. Hit tests need the topmost
    // child first, while items are drawn from the lowest up.
    EXPECT_EQ(screen_->GetChild(0), b);
    EXPECT_EQ(screen_->GetChild(1), a);
    EXPECT_EQ(screen_->GetChild(2), c);
    EXPECT_EQ(screen_->GetChild(3), nullptr);
    EXPECT_EQ(screen_->IndexOfChild(c), 2u);
    screen_->RemoveChild(a);
    // The largest 32-bit value stands for "not in the list", and an index past the end gives null.
    EXPECT_EQ(screen_->IndexOfChild(a), 0xFFFFFFFFu);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(screen_->ChildCount(), 2);
    // RemoveChild cleared the parent but left the widget alive, so the test has to release it.
    a->Release();
    EXPECT_EQ(screen_->FindWidget(3), c);
    EXPECT_EQ(screen_->FindWidget(1), nullptr);
}

TEST_F(WidgetTest, SamplesGoThroughTheSoundHooksAndStopWithTheWidget) {
    // The hooks are plain function pointers, so their lambdas cannot capture and must record into
    // statics. Statics outlive a test run, hence the clear before use.
    static std::vector<std::string> sounds;
    static void (*lastDone)(void*) = nullptr;
    static void* lastContext = nullptr;
    sounds.clear();
    UiSoundHooks hooks;
    hooks.play = [](std::uint16_t id, std::int16_t, std::uint16_t volume, std::int16_t, void (*done)(void*),
                    void* context) -> std::uint16_t {
        sounds.push_back("play " + std::to_string(id) + " at " + std::to_string(volume));
        lastDone = done;
        lastContext = context;
        return 3;
    };
    hooks.stop = [](std::uint16_t channel) { sounds.push_back("stop " + std::to_string(channel)); };
    SetUiSoundHooks(hooks);
    auto* w = Add(1, 0, 0);
    // Sample 0 means no sound: it never reaches the play hook, and the log starts with 12.
    w->PlaySample(0);
    w->PlaySample(12);
    EXPECT_EQ(w->GetSampleChannel(), 3);
    // Plays the part of the sound system reporting the end of a sample. The widget forgets its
    // channel, so no stop is sent for sample 12.
    lastDone(lastContext);
    EXPECT_EQ(w->GetSampleChannel(), kNoSampleChannel);
    w->PlaySample(13);
    // Sample 13 is still playing, so deleting the widget stops channel 3. Otherwise the done
    // callback could later arrive for a widget that is gone.
    screen_->DeleteChildren();
    // Reset only after the deletion, or the stop would not be recorded. Leaving the hooks in place
    // would let later tests write into this list.
    SetUiSoundHooks(UiSoundHooks{});
    EXPECT_EQ(sounds, (std::vector<std::string>{"play 12 at 1024", "play 13 at 1024", "stop 3"}));
}

} // namespace
