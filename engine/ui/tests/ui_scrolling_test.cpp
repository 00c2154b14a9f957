/*
 * Checks scrolling from the bare number mapping up to whole lists: positions to thumb offsets and
 * back, then bars, flow panes, lists and views. Widgets are put together by hand, as in MakeBar,
 * or built by Build from records filled through an XuiWriter. The tests send events straight to a
 * bar, a thumb or a list, then read back positions and origins. Where reports matter, a SpyWidget
 * parent leaves them in the shared log as "event 1541 from 5".
 */
#include "engine/ui/ui_scrolling.h"

#include "engine/ui/tests/library_fixture.h"

namespace {

using namespace uitest;
using fixtures::XuiWriter;

class UiScrollingTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        OpenLayouts();
    }
    // A vertical bar at (0, 0), 20 x 120, with a track 20 x 100 and a thumb of the given length.
    ScrollBar* MakeBar(std::int16_t thumbLength) {
        // The id 5 is the one the log entries name. The caller must Release the bar or give it to
        // a parent; tests that add it to a parent do not release it themselves.
        auto* bar = new ScrollBar(5);
        bar->SetSizeMode(kUiSizeOwn);
        bar->SetSizeWH(20, 120);
        auto* track = new Widget(kUiChildTrack, Point16{0, 0}, Point16{20, 100}, kUiDefaultDrawOrder);
        track->SetSizeMode(kUiSizeOwn);
        auto* thumb = new ScrollThumb(kUiChildThumb);
        thumb->SetSizeMode(kUiSizeOwn);
        thumb->SetSizeWH(20, thumbLength);
        // Both parts first join the bar as ordinary children; SetTrack and SetThumb then tell it
        // which child plays which role.
        bar->AddChild(track);
        bar->AddChild(thumb);
        bar->SetTrack(track);
        bar->SetThumb(thumb);
        // Set last, with the parts in place. A thumb of 20 on the track of 100 then has 80 pixels
        // of travel for 100 positions.
        bar->SetRange(0, 100);
        return bar;
    }
};

TEST_F(UiScrollingTest, ThumbMappingBothWays) {
    struct Case {
        // The way back need not return pos, because both directions drop the fraction: 33 * 7 /
        // 100 = 2.31 gives offset 2, and 2 * 100 / 7 = 28.57 gives 28.
        std::int16_t pos, min, max, span, offset, back;
    } cases[] = {
        {50, 0, 100, 80, 40, 50}, {100, 0, 100, 80, 80, 100}, {0, 0, 100, 80, 0, 0},       {33, 0, 100, 7, 2, 28},
        {5, 5, 5, 80, 0, 5},      {50, 0, 100, 0, 0, 0},      {-10, -20, 20, 40, 10, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pos << " in " << c.min << ".." << c.max << " span " << c.span);
        // An empty range (5..5) and a span of 0 would both divide by zero in one direction; the
        // offset is 0 for each, and the way back answers the minimum.
        EXPECT_EQ(ScrollThumbOffset(c.pos, c.min, c.max, c.span), c.offset);
        EXPECT_EQ(ScrollThumbPosition(c.offset, c.min, c.max, c.span), c.back);
    }
}

TEST_F(UiScrollingTest, PositionsAreClampedOrWrapped) {
    struct Case {
        std::int16_t set;
        std::uint16_t wrap;
        // Wrapping jumps to the opposite end and does not carry the excess over: 150 in 0..100
        // becomes 0, not 50, and -5 becomes 100. Both ends belong to the range, so 100 stays.
        std::int16_t pos;
    } cases[] = {{150, 0, 100}, {150, 1, 0}, {-5, 0, 0}, {-5, 1, 100}, {42, 1, 42}, {100, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        ScrollBar* bar = MakeBar(20);
        bar->SetWrap(c.wrap);
        bar->SetPos(c.set);
        EXPECT_EQ(bar->GetPos(), c.pos);
        bar->Release();
    }
}

TEST_F(UiScrollingTest, TheThumbFollowsThePositionAndHidesWithoutARange) {
    ScrollBar* bar = MakeBar(20);
    // The offset is 50 * 80 / 100 = 40, and the track's start at 10 is added to it.
    bar->SetPos(50);
    // The track is centred in the bar: its span runs from 10 to 90.
    EXPECT_EQ(bar->GetThumb()->GetOrigin().y, 50);
    // A range of one value leaves nothing to scroll, so the thumb goes and the position is pulled
    // from 50 to 0. Giving a real range back is enough to show the thumb again.
    bar->SetRange(0, 0);
    EXPECT_EQ(bar->GetThumb()->IsVisible(), 0);
    EXPECT_EQ(bar->GetThumb()->IsEnabled(), 0);
    EXPECT_EQ(bar->GetPos(), 0);
    bar->SetRange(0, 10);
    EXPECT_EQ(bar->GetThumb()->IsVisible(), 1);
    bar->Release();
    // A thumb longer than its track has no span: it stays at the track's start.
    ScrollBar* longThumb = MakeBar(130);
    // The plain difference would be 100 - 130 = -30; the span stops at 0 so that offsets never
    // turn negative.
    EXPECT_EQ(longThumb->ThumbSpan(), 0);
    // The position is kept even where the thumb cannot show it: 70 is inside 0..100 and stays.
    longThumb->SetPos(70);
    EXPECT_EQ(longThumb->GetPos(), 70);
    EXPECT_EQ(longThumb->GetThumb()->GetOrigin().y, 10);
    longThumb->Release();
}

TEST_F(UiScrollingTest, ATrackClickPagesTowardTheClickAndReports) {
    ScrollBar* bar = MakeBar(20);
    SpyWidget parent(1);
    parent.AddChild(bar);
    bar->SetPos(50); // thumb at 40 .. 60
    // The click lies past the thumb's end, so the bar moves one page on. MakeBar sets no page
    // step; the 10 is the bar's own.
    bar->HandleEvent(UiEvent(kUiClicked, bar->GetTrack(), Point16{5, 90}, 0, 0));
    EXPECT_EQ(bar->GetPos(), 60);
    bar->HandleEvent(UiEvent(kUiClicked, bar->GetTrack(), Point16{5, 2}, 0, 0));
    EXPECT_EQ(bar->GetPos(), 50);
    EXPECT_EQ(Count("event 1541 from 5"), 2);
}

TEST_F(UiScrollingTest, ADraggedThumbSetsThePositionAndSnapsWhenReleased) {
    ScrollBar* bar = MakeBar(20);
    SpyWidget parent(1);
    parent.AddChild(bar);
    ScrollThumb* thumb = bar->GetThumb();
    // At position 0 the thumb's top is at 10, so a press at 15 grabs it 5 pixels down. Later moves
    // subtract that: 55 - 5 = 50.
    thumb->LButtonDown(UiEvent(platform::WM_LBUTTONDOWN, nullptr, Point16{5, 15}, 1, 0));
    // A repeat while held (as the screen's repeat timer sends) does not end the drag.
    thumb->Timer(UiEvent(platform::WM_TIMER, nullptr, Point16{}, kUiRepeatTimer, 0));
    Log().clear();
    thumb->MouseMove(UiEvent(platform::WM_MOUSEMOVE, nullptr, Point16{5, 55}, 1, 0));
    EXPECT_EQ(thumb->GetOrigin().y, 50) << "the grab point stays under the mouse";
    // 500 - 5 = 495 is held at 90, the last origin where a thumb of 20 fits a track ending at 110.
    // The sideways move to 9 is ignored.
    thumb->MouseMove(UiEvent(platform::WM_MOUSEMOVE, nullptr, Point16{9, 500}, 1, 0));
    EXPECT_EQ(thumb->GetOrigin(), (Point16{0, 90})) << "kept on the track";
    // The repeat turns the dragged offset into a position: (90 - 10) * 100 / 80 = 100.
    thumb->Repeat(UiEvent(platform::WM_TIMER, nullptr, Point16{}, 0, 0));
    EXPECT_EQ(bar->GetPos(), 100);
    thumb->LButtonUp(UiEvent(platform::WM_LBUTTONUP, nullptr, Point16{9, 500}, 0, 0));
    // Two moves, a repeat and a release add up to two reports, so a bar does not report on each
    // mouse move.
    EXPECT_EQ(Count("event 1541 from 5"), 2);
}

// An arrow bar from its record: track 126, thumb 127, arrows 124 and 125.
void WriteArrowBar(XuiWriter& w, std::uint16_t id) {
    // The writing order is part of the format: the bar's own properties, then its children as a
    // run closed by EndRun, and the scroll bar fields last.
    w.Widget(kUiKindArrowScrollBar, {.id = id, .w = 20, .h = 140}).EndRun().EndProperties();
    w.PlainWidget(kUiKindButton, {.id = kUiChildDecrement, .w = 20, .h = 20});
    w.ButtonFields(kButtonPush);
    // Arrows of 20 at both ends leave y 20 to 120 free, which is where a centred track of 100
    // lands: (140 - 100) / 2 = 20.
    w.PlainWidget(kUiKindButton, {.id = kUiChildIncrement, .y = 120, .w = 20, .h = 20});
    w.ButtonFields(kButtonPush);
    w.PlainWidget(kWidgetTypeWidget, {.id = kUiChildTrack, .w = 20, .h = 100});
    w.PlainWidget(kUiKindScrollThumb, {.id = kUiChildThumb, .w = 20, .h = 20});
    w.ButtonFields(kButtonPush);
    w.EndRun().ScrollBarFields(1, 2);
}

TEST_F(UiScrollingTest, AnArrowBarFromItsRecordMovesByTheLineStep) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        Log().clear();
        // Writer and Build must get the same flag, and either value has to yield the same bar.
        XuiWriter w(big);
        WriteArrowBar(w, 5);
        auto* bar = Build<ArrowScrollBar>(w, big);
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar->GetThumb(), nullptr);
        ASSERT_NE(bar->GetDecrement(), nullptr);
        EXPECT_EQ(bar->GetTrack()->GetAlignment(), 1 | 4);
        EXPECT_EQ(bar->GetIncrement()->GetAutoRepeat(), 1);
        SpyWidget parent(1);
        parent.AddChild(bar);
        bar->HandleEvent(UiEvent(kUiClicked, bar->GetIncrement(), Point16{}, 0, 0));
        bar->HandleEvent(UiEvent(kUiClicked, bar->GetIncrement(), Point16{}, 0, 0));
        // Two steps on and one back end at 1, yet each of the three is reported.
        bar->HandleEvent(UiEvent(kUiClicked, bar->GetDecrement(), Point16{}, 0, 0));
        EXPECT_EQ(bar->GetPos(), 1);
        EXPECT_EQ(Count("event 1541 from 5"), 3);
        bar->SetRange(3, 3);
        EXPECT_EQ(bar->GetIncrement()->IsEnabled(), 0);
    }
}

TEST_F(UiScrollingTest, ChildRolesOfTheWrongClassCountAsMissing) {
    XuiWriter w;
    w.Widget(kUiKindScrollBar, {.id = 5, .w = 20, .h = 100}).EndRun().EndProperties();
    w.PlainWidget(kWidgetTypeWidget, {.id = kUiChildTrack, .w = 20, .h = 100});
    w.PlainWidget(kWidgetTypeWidget, {.id = kUiChildThumb, .w = 20, .h = 20}); // not a thumb
    w.EndRun().ScrollBarFields(1, 2);
    auto* bar = Build<ScrollBar>(w);
    ASSERT_NE(bar, nullptr);
    // A plain widget will do as a track, while the thumb's role needs a ScrollThumb. Without one
    // the bar still keeps its position.
    EXPECT_NE(bar->GetTrack(), nullptr);
    EXPECT_EQ(bar->GetThumb(), nullptr);
    bar->SetPos(30);
    EXPECT_EQ(bar->GetPos(), 30);
    bar->Release();
}

TEST_F(UiScrollingTest, SnappingGoesToTheNearestCell) {
    struct Case {
        // Exactly halfway goes down (15 gives 10) and one more goes up (16 gives 20). A step of 0
        // leaves the position alone, which also avoids a division by zero.
        std::int16_t pos, step, snapped;
    } cases[] = {{14, 10, 10}, {15, 10, 10}, {16, 10, 20}, {0, 10, 0}, {7, 0, 7}, {29, 15, 30}};
    for (const Case& c : cases) {
        EXPECT_EQ(ScrollSnap(c.pos, c.step), c.snapped) << c.pos << " step " << c.step;
    }
}

TEST_F(UiScrollingTest, AFlowPaneWrapsRowsOrColumns) {
    for (std::uint16_t axis : {kUiAxisY, kUiAxisX}) {
        SCOPED_TRACE(axis);
        FlowPane pane(130, Point16{}, Point16{100, 100});
        pane.SetSizeMode(kUiSizeOwn);
        pane.SetAxis(axis);
        for (std::uint16_t i = 0; i < 3; ++i) {
            // The draw orders fall 100, 99, 98 because child lists put the highest first; this
            // keeps child i equal to entry i.
            auto* entry = new Widget(std::uint16_t(i + 1), Point16{}, Point16{40, 40}, std::uint16_t(100 - i));
            entry->SetSizeMode(kUiSizeOwn);
            pane.AddEntry(entry);
        }
        pane.Layout();
        ButtonGroup* group = pane.GetGroup();
        const bool rows = axis == kUiAxisY;
        // Two entries of 40 fit into 100, a third would need 120, so it starts the next row or
        // column.
        EXPECT_EQ(group->GetChild(1)->GetOrigin(), rows ? (Point16{40, 0}) : (Point16{0, 40}));
        EXPECT_EQ(group->GetChild(2)->GetOrigin(), rows ? (Point16{0, 40}) : (Point16{40, 0}));
        // Along a line the group takes the pane's full 100; across, it grows with the lines: 2 *
        // 40 = 80.
        EXPECT_EQ(group->GetSize(), rows ? (Point16{100, 80}) : (Point16{80, 100}));
        // The pane itself does not limit the offset: in the row case content 80 high moves
        // although it fits into 100.
        pane.ScrollTo(Point16{0, 25});
        EXPECT_EQ(group->GetOrigin(), (Point16{0, -25}));
    }
}

// A vertical list: bar 121 and a flow pane 130 of 100 x 50, with ten entries of 100 x 20.
void WriteList(XuiWriter& w) {
    w.Widget(kUiKindScrollList, {.id = 40, .w = 120, .h = 50}).EndRun().EndProperties();
    w.Widget(kUiKindScrollBar, {.id = kUiChildYBar, .x = 100, .w = 20, .h = 50}).EndRun().EndProperties();
    w.PlainWidget(kWidgetTypeWidget, {.id = kUiChildTrack, .w = 20, .h = 50});
    w.PlainWidget(kUiKindScrollThumb, {.id = kUiChildThumb, .w = 20, .h = 10}).ButtonFields(0);
    w.EndRun().ScrollBarFields(1, 2);
    w.PlainWidget(kUiKindFlowPane, {.id = kUiChildContent, .w = 100, .h = 50});
    // The entries follow the pane's view fields as a run of their own, closed by the last EndRun.
    w.EndRun().ScrollViewFields(kUiAxisY);
    for (std::uint16_t i = 0; i < 10; ++i) {
        w.PlainWidget(kUiKindButton, {.id = std::uint16_t(200 + i), .w = 100, .h = 20}).ButtonFields(kButtonRadio);
    }
    w.EndRun();
}

TEST_F(UiScrollingTest, AScrollListKeepsEntryOrderAndFitsItsRange) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big);
        XuiWriter w(big);
        WriteList(w);
        auto* list = Build<ScrollList>(w, big);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->GetFlow(), nullptr);
        ASSERT_NE(list->GetBar(kUiAxisY), nullptr);
        list->GetFlow()->SetAxis(kUiAxisY);
        // Entry positions, the bar's range and its steps are checked only after this call, which
        // has to see the axis set just before.
        list->Relayout();
        ASSERT_EQ(list->EntryCount(), 10);
        EXPECT_EQ(list->GetEntry(0, 0)->GetId(), 200);
        EXPECT_EQ(list->GetEntry(9, 0)->GetId(), 209);
        EXPECT_EQ(list->GetEntry(0, 0)->GetDrawOrder(), 10000);
        EXPECT_EQ(list->GetEntry(3, 0)->GetOrigin(), (Point16{0, 60}));
        EXPECT_EQ(list->GetCellSize(), (Point16{100, 20}));
        std::int16_t lo = 0;
        std::int16_t hi = 0;
        list->GetBar(kUiAxisY)->GetRange(lo, hi);
        // Ten entries of 20 make 200, and the view shows 50 of them, so the last useful offset is
        // 150. A line is one cell and a page is one view height.
        EXPECT_EQ(hi, 200 - 50);
        EXPECT_EQ(list->GetBar(kUiAxisY)->GetLineStep(), 20);
        EXPECT_EQ(list->GetBar(kUiAxisY)->GetPageStep(), 50);
        list->ScrollToEntry(2);
        EXPECT_EQ(list->GetScrollOffset().y, 40);
        EXPECT_EQ(list->GetListPane()->GetOrigin(), (Point16{0, -40}));
        list->ScrollToEntry(9); // past the range: the last position
        // Entry 9 starts at 9 * 20 = 180, which the bar cuts to 150.
        EXPECT_EQ(list->GetScrollOffset().y, 150);
        // A thumb let go between cells snaps to the nearer one.
        list->HandleEvent(UiEvent(kUiScrolled, list->GetBar(kUiAxisY), Point16{}, 1, 71));
        // 71 is 11 past the cell at 60 and 9 short of the one at 80.
        EXPECT_EQ(list->GetScrollOffset().y, 80);
        list->SelectEntry(4, 0, 0);
        EXPECT_EQ(list->GetListPane()->GetSelectedId(), 204);
        list->Release();
    }
}

TEST_F(UiScrollingTest, AViewKeepsContentAndBarsTogether) {
    ScrollView view(1);
    auto* bar = new ScrollBar(kUiChildXBar);
    auto* content = new ScrollPane(kUiChildContent);
    view.AddChild(bar);
    view.AddChild(content);
    view.SetBar(kUiAxisX, bar);
    view.SetContent(content);
    view.SetRange(0, 30, kUiAxisX);
    // The x part goes through the bar and is cut to 30; there is no y bar, so 7 is taken as given.
    view.SetScrollOffset(Point16{50, 7});
    EXPECT_EQ(bar->GetPos(), 30);
    EXPECT_EQ(content->GetScrollOffset(), (Point16{30, 7}));
    view.SetRange(0, 10, kUiAxisX); // the bar moves to its end and the content follows
    EXPECT_EQ(content->GetScrollOffset(), (Point16{10, 7}));
    view.ShowScrollBars(0);
    view.SetRange(0, 0, kUiAxisX);
    EXPECT_EQ(bar->IsVisible(), 0);
}

} // namespace
