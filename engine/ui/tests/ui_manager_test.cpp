/*
 * Drives the screen manager from outside: screens are pushed, popped and replaced by number, and
 * window messages go in through Send or DispatchUiMessage. Spy screens and items write what
 * reaches them to a shared log, and most tests clear it after the setup and compare it whole, so
 * order counts as much as content. Redraw requests are read from the manager's dirty list, which
 * must be made current before it can be queried. Time moves only when a test calls Advance, which
 * makes the repeat timings exact.
 */
#include "engine/ui/ui_manager.h"

#include "engine/ui/app_dispatch.h"
#include "engine/ui/tests/ui_fixture.h"

namespace {

using namespace uitest;
using fixtures::XuiObject;
using fixtures::XuiWriter;

constexpr XuiObject kFull{.sizeMode = 0, .w = 640, .h = 480};
constexpr std::uint16_t kRepeatId = 5;
constexpr std::uint16_t kButtonId = 6;

// A screen layout with one spy widget (id 6) at 100,100 50 x 20 and, when asked, a second one (5)
// at 200,100 whose notifications go to the screen.
XuiWriter ScreenLayout() {
    // The run closed before EndProperties is the screen's item list, left empty; the widgets go
    // into the child run after it. Both widgets are written on every call.
    XuiWriter w;
    w.Screen(kSpyScreenCode, kFull).EndRun().EndProperties();
    w.PlainWidget(kWidgetTypeWidget, {.id = kButtonId, .x = 100, .y = 100, .w = 50, .h = 20});
    w.PlainWidget(kWidgetTypeWidget, {.id = kRepeatId, .x = 200, .y = 100, .w = 50, .h = 20});
    w.EndRun();
    return w;
}

// Registers the layouts before opening them and makes the manager last. There are five layouts
// because the manager holds four screens, and one more is needed to see a push refused.
class UiManagerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        for (std::uint16_t n : {900, 901, 902, 903, 904}) {
            AddLayout(n, ScreenLayout());
        }
        OpenLayouts();
        MakeManager();
    }
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& s : Log()) {
            // A match at position 0 means that the line starts with the prefix; rfind with that
            // position does not search any further.
            if (s.rfind(prefix, 0) == 0) {
                out.push_back(s);
            }
        }
        return out;
    }
};

TEST_F(UiManagerTest, TheManagerIsCurrentWhileItLives) {
    EXPECT_EQ(GetUiManager(), manager_);
    EXPECT_NE(manager_->GetDirtyList(), 0u);
    manager_->Release();
    // The reference is already given up, so the fixture must not keep a pointer to the deleted
    // manager.
    manager_ = nullptr;
    EXPECT_EQ(GetUiManager(), nullptr);
    EXPECT_EQ(DispatchUiMessage(window_, platform::WM_KEYDOWN, 65, 0), 1);
}

TEST_F(UiManagerTest, AnEmptyStackAnswersEveryMessageWithOne) {
    EXPECT_EQ(DispatchUiMessage(window_, platform::WM_LBUTTONDOWN, 0, MouseAt(1, 1)), 1);
    // Dispatching must not leave an extra reference behind, or the manager would outlive its
    // owner's Release.
    EXPECT_EQ(manager_->RefCount(), 1);
}

TEST_F(UiManagerTest, MessagesAreRoutedByNumber) {
    manager_->PushScreen(900);
    manager_->PushScreen(901);
    Log().clear();
    Send(platform::WM_TIMER, 399);
    EXPECT_TRUE(Log().empty()) << "timer ids below 400 are not the UI's";
    Send(platform::WM_TIMER, kUiTickTimer);
    EXPECT_EQ(Log(), (std::vector<std::string>{"timer 401 screen 901", "idle 900", "idle 901"}))
        << "the top screen's Timer, then the manager's tick over every screen";
    Log().clear();
    // Any other timer from 400 up reaches the top screen alone and starts no tick, so no idle
    // lines appear.
    Send(platform::WM_TIMER, 450);
    EXPECT_EQ(Log(), (std::vector<std::string>{"timer 450 screen 901"}));
    Log().clear();
    // A broadcast goes to all screens, the bottom one first, whereas the mouse message below
    // reaches just the top one.
    Send(kUiBroadcastMessage, 0x1234, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"screen 900 event 1025 from -", "screen 901 event 1025 from -"}));
    Log().clear();
    Send(platform::WM_RBUTTONDOWN, 0, MouseAt(3, 3));
    EXPECT_EQ(Log(), (std::vector<std::string>{"screen 901 event 516 from -"}));
}

TEST_F(UiManagerTest, TheBroadcastCarriesAnAddressWhole) {
    manager_->PushScreen(900);
    auto* top = dynamic_cast<SpyScreen*>(manager_->GetTopScreen());
    ASSERT_NE(top, nullptr);
    int message = 0;
    const void* seen = nullptr;
    top->onEvent = [&](SpyScreen&, const UiEvent& e) { seen = reinterpret_cast<const void*>(e.wParam); };
    // The address travels in wParam. If it were narrowed to 32 bits on the way, the comparison
    // would fail in a 64-bit build.
    Send(kUiBroadcastMessage, reinterpret_cast<platform::WPARAM>(&message), 0);
    EXPECT_EQ(seen, &message);
}

TEST_F(UiManagerTest, MouseMessagesReachTheWidgetsOfTheTopScreenOnly) {
    manager_->PushScreen(900);
    UiScreen* top = manager_->PushScreen(901);
    ASSERT_NE(top, nullptr);
    Log().clear();
    Send(platform::WM_MOUSEMOVE, 0, MouseAt(110, 110));
    EXPECT_EQ(top->GetHover(), top->FindWidget(kButtonId));
    EXPECT_EQ(manager_->GetScreenAt(0)->GetHover(), nullptr);
    Send(platform::WM_LBUTTONDOWN, 0, MouseAt(110, 110));
    Send(platform::WM_LBUTTONUP, 0, MouseAt(110, 110));
    // Other log lines are filtered out; what is left is the press, 1542, followed by the click,
    // 1536, both from widget 6.
    EXPECT_EQ(Lines("screen"),
              (std::vector<std::string>{"screen 901 event 1542 from 6", "screen 901 event 1536 from 6"}));
}

TEST_F(UiManagerTest, PushingZeroPushesNothingButRedrawsTheStack) {
    manager_->PushScreen(900);
    // The dirty list calls work on the current list, so the manager's is put in place to be
    // emptied. The previous one comes back before the push, which must therefore find the
    // manager's list by itself.
    DirtyRectList previous = DirtyRectSetCurrent(manager_->GetDirtyList());
    // The first push asked for two flushes, so one would leave its rectangle in the set.
    DirtyRectFlush();
    DirtyRectFlush();
    EXPECT_EQ(DirtyRectGetAddSet(nullptr, 0), 0u);
    DirtyRectSetCurrent(previous);
    EXPECT_EQ(manager_->PushScreen(0), nullptr);
    EXPECT_EQ(manager_->ScreenCount(), 1);
    DirtyRectSetCurrent(manager_->GetDirtyList());
    Rect16 r[4];
    ASSERT_EQ(DirtyRectGetAddSet(r, 4), 1u);
    EXPECT_EQ(r[0], (Rect16{0, 0, 640, 480}));
    DirtyRectSetCurrent(previous);
}

TEST_F(UiManagerTest, AFifthScreenIsRefusedAndLeavesNothing) {
    for (std::int16_t n = 900; n < 904; ++n) {
        ASSERT_NE(manager_->PushScreen(n), nullptr);
    }
    EXPECT_EQ(manager_->PushScreen(904), nullptr);
    EXPECT_EQ(manager_->ScreenCount(), kUiScreenSlots);
    EXPECT_EQ(manager_->GetTopScreen()->GetScreenNumber(), 903u);
    // Plain widgets are not spies, so four live spies are the four screens on the stack, and the
    // refused fifth has not been leaked.
    EXPECT_EQ(LiveSpies(), 4);
}

TEST_F(UiManagerTest, AMissingLayoutPushesNothing) {
    EXPECT_EQ(manager_->PushScreen(777), nullptr);
    EXPECT_EQ(manager_->ScreenCount(), 0);
    EXPECT_EQ(manager_->GetTopScreen(), nullptr);
}

TEST_F(UiManagerTest, PopClosesTheTopScreenIntoTheManagersListAndReplaceRedraws) {
    manager_->PushScreen(900);
    auto* top = dynamic_cast<SpyScreen*>(manager_->PushScreen(901));
    ASSERT_NE(top, nullptr);
    // Close is where a screen marks what it uncovers; whichever list is current, it lands in the UI's.
    top->onClose = [] { DirtyRectAdd(Rect16{8, 8, 16, 16}); };
    DirtyRectList previous = DirtyRectSetCurrent(manager_->GetDirtyList());
    DirtyRectFlush();
    DirtyRectFlush();
    // A second list is current during the pop, so a rectangle that landed in the wrong list would
    // show up here.
    DirtyRectList other = DirtyRectCreate(8, Rect16{0, 0, 640, 480});
    DirtyRectSetCurrent(other);
    Log().clear();
    manager_->PopScreen();
    EXPECT_EQ(Log(), (std::vector<std::string>{"close 901", "gone screen 901"}));
    EXPECT_EQ(manager_->ScreenCount(), 1);
    EXPECT_EQ(DirtyRectGetCurrent(), other) << "the caller's list is current again";
    EXPECT_EQ(DirtyRectGetAddSet(nullptr, 0), 0u);
    DirtyRectSetCurrent(manager_->GetDirtyList());
    Rect16 r[4];
    ASSERT_EQ(DirtyRectGetAddSet(r, 4), 1u);
    EXPECT_EQ(r[0], (Rect16{8, 8, 16, 16}));
    DirtyRectSetCurrent(previous);
    // Destroyed after the previous list is current again, so that the current list is never a dead
    // one.
    DirtyRectDestroy(&other);

    // The stack goes from 900 to 902, and replacing with 0 then pops without pushing, which leaves
    // it empty.
    EXPECT_NE(manager_->ReplaceScreen(902), nullptr);
    EXPECT_EQ(manager_->GetTopScreen()->GetScreenNumber(), 902u);
    EXPECT_EQ(manager_->ReplaceScreen(0), nullptr);
    EXPECT_EQ(manager_->ScreenCount(), 0);
    manager_->PopScreen(); // empty: nothing
    EXPECT_EQ(manager_->ScreenCount(), 0);
}

TEST_F(UiManagerTest, AHandlerMayPopItsOwnScreenWhileItsMessageIsRouted) {
    manager_->PushScreen(900);
    auto* top = dynamic_cast<SpyScreen*>(manager_->PushScreen(901));
    ASSERT_NE(top, nullptr);
    // The handler goes on using self after the pop. That works because the screen is kept alive
    // while its message is routed: it is closed at once, but "gone" is logged after the handler
    // has returned.
    top->onEvent = [this](SpyScreen& self, const UiEvent& e) {
        if (e.code == kUiClicked) {
            manager_->PopScreen();
            Log().push_back("still here " + std::to_string(self.GetScreenNumber()));
        }
    };
    Send(platform::WM_LBUTTONDOWN, 0, MouseAt(110, 110));
    Log().clear();
    Send(platform::WM_LBUTTONUP, 0, MouseAt(110, 110));
    EXPECT_EQ(Log(), (std::vector<std::string>{"screen 901 event 1536 from 6", "close 901", "still here 901",
                                               "gone screen 901"}));
    EXPECT_EQ(manager_->GetTopScreen()->GetScreenNumber(), 900u);
}

TEST_F(UiManagerTest, AHeldAutoRepeatWidgetClicksAtThePressThenEvery150MsAfterTheFirst500) {
    UiScreen* top = manager_->PushScreen(900);
    Widget* repeat = top->FindWidget(kRepeatId);
    repeat->SetAutoRepeat(1);
    // Clicks at the press instead of the release, which gives the first of the counted clicks. The
    // log is not cleared after that, so the counts below add up.
    repeat->SetPressAction(kUiActOnDown);
    Log().clear();
    Send(platform::WM_LBUTTONDOWN, 0, MouseAt(210, 110));
    EXPECT_EQ(Count("screen 900 event 1536 from 5"), 1) << "at the press";
    EXPECT_EQ(top->GetRepeatTimer(), kUiRepeatTimer);
    Advance(500);
    EXPECT_EQ(Count("screen 900 event 1536 from 5"), 1) << "the first expiry only speeds the timer up";
    EXPECT_EQ(top->GetRepeatCount(), 1);
    // Stops one millisecond short, to pin the first repeated click to exactly 500 + 150 = 650 ms.
    Advance(149);
    EXPECT_EQ(Count("screen 900 event 1536 from 5"), 1);
    Advance(1);
    EXPECT_EQ(Count("screen 900 event 1536 from 5"), 2) << "at 650 ms";
    Advance(150);
    EXPECT_EQ(Count("screen 900 event 1536 from 5"), 3) << "at 800 ms";
    Advance(300);
    EXPECT_EQ(Count("screen 900 event 1536 from 5"), 5) << "at 950 and 1100 ms";
    Send(platform::WM_LBUTTONUP, 0, MouseAt(210, 110));
    EXPECT_EQ(top->GetRepeatTimer(), 0);
    // -1 means that the window has no timer with this id.
    EXPECT_EQ(WindowTimerRemaining(window_, kUiRepeatTimer), -1);
    Advance(1000);
    EXPECT_EQ(Count("screen 900 event 1536 from 5"), 5);
}

TEST_F(UiManagerTest, AScreenGoingWhileItsRepeatRunsTakesTheTimerWithIt) {
    UiScreen* top = manager_->PushScreen(900);
    top->FindWidget(kRepeatId)->SetAutoRepeat(1);
    Send(platform::WM_LBUTTONDOWN, 0, MouseAt(210, 110));
    ASSERT_NE(WindowTimerRemaining(window_, kUiRepeatTimer), -1);
    // The button is never released here, so closing the screen has to stop the timer; otherwise it
    // would outlast the screen it belongs to.
    manager_->PopScreen();
    EXPECT_EQ(WindowTimerRemaining(window_, kUiRepeatTimer), -1);
}

TEST_F(UiManagerTest, NoFreeTimerSlotMeansNoRepeat) {
    // Fills all of the window's timer slots. The press then finds none free and the screen carries
    // on with repeat timer 0, which means no repeat.
    for (std::uint16_t id = 500; id < 500 + kWindowTimerSlots; ++id) {
        ASSERT_EQ(WindowTimerAdd(window_, id, 60000), 0);
    }
    UiScreen* top = manager_->PushScreen(900);
    top->FindWidget(kRepeatId)->SetAutoRepeat(1);
    Send(platform::WM_LBUTTONDOWN, 0, MouseAt(210, 110));
    EXPECT_EQ(top->GetRepeatTimer(), 0);
}

TEST_F(UiManagerTest, TheTickFlushesThroughTheStackBottomFirstAndTheShellTicksIt) {
    manager_->PushScreen(900);
    UiScreen* top = manager_->PushScreen(901);
    // Each item fills its widget, so a redraw of the whole screen is sure to reach it.
    top->FindWidget(kButtonId)->AddItem(new SpyItem(44, Point16{}, Point16{50, 20}), 0);
    manager_->GetScreenAt(0)->FindWidget(kButtonId)->AddItem(new SpyItem(33, Point16{}, Point16{50, 20}), 0);
    Log().clear();
    TickUi();
    EXPECT_EQ(Log(), (std::vector<std::string>{"idle 900", "idle 901", "draw item 33", "draw item 44"}));
    // The widget stands at (100, 100) and is 50 x 20, so the item's clip ends at (150, 120)
    // although the whole screen was marked.
    EXPECT_EQ(dynamic_cast<SpyItem*>(top->FindWidget(kButtonId)->FindItem(44))->drawClip, (Rect16{100, 100, 150, 120}));
    Log().clear();
    TickUi(); // the pushes asked for two flushes
    TickUi();
    // The second tick still draws and the third just idles, as the two requested flushes are then
    // used up.
    EXPECT_EQ(Log(), (std::vector<std::string>{"idle 900", "idle 901", "draw item 33", "draw item 44", "idle 900",
                                               "idle 901"}));
}

TEST_F(UiManagerTest, KeysGoToTheFocusWidgetOfTheTopScreen) {
    UiScreen* top = manager_->PushScreen(900);
    // A click is what gives the widget the focus, so it must come before the keys; its log lines
    // are cleared afterwards.
    Send(platform::WM_LBUTTONDOWN, 0, MouseAt(110, 110));
    Send(platform::WM_LBUTTONUP, 0, MouseAt(110, 110));
    EXPECT_EQ(top->GetFocus(), top->FindWidget(kButtonId));
    Log().clear();
    Send(platform::WM_KEYDOWN, 65, 0);
    Send(platform::WM_CHAR, 'a', 0);
    Send(platform::WM_KEYUP, 65, 0);
    EXPECT_TRUE(Log().empty()) << "a plain widget takes no keys, and they go no further";
}

} // namespace
