/*
 * Turns clicks and thumb drags into scroll positions and moves content to match. A bar changes its
 * position and sends kUiScrolled to its parent; the scroll view takes the position from that event
 * and hands it to its content pane, and a flow pane shifts its button group by the negative
 * offset. Scrolling from code runs the other way: the bars are set first, and the content follows
 * their limited positions. The list on top lays out its entries, derives the bar's range from what
 * does not fit, and can snap to whole cells when the thumb is released.
 */
#include "engine/ui/ui_scrolling.h"

#include <algorithm>

#include "engine/ui/ui_layout.h"

namespace {

constexpr std::uint16_t kCentred = 1 | 4;
constexpr std::uint16_t kEntryOrderBase = 10000;

// A direct child with a fixed role; one of another class counts as missing.
template <class T> T* RoleChild(const Widget& parent, std::uint16_t id) {
    for (int i = 0; i < parent.ChildCount(); ++i) {
        Widget* child = parent.GetChild(std::int16_t(i));
        if (child->GetId() == id) {
            return dynamic_cast<T*>(child);
        }
    }
    return nullptr;
}

std::int16_t Clamp16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

// Returns a reference, so callers can also assign through it. Any axis other than kUiAxisX selects
// y.
std::int16_t& Along(Point16& p, std::uint16_t axis) {
    return axis == kUiAxisX ? p.x : p.y;
}

} // namespace

// Scales a position to pixels along the track: position 25 in 0 to 100 with a span of 80 gives
// 0.25 * 80 = 20. An empty range or span gives 0, which also avoids dividing by zero.
std::int16_t ScrollThumbOffset(std::int16_t position, std::int16_t minimum, std::int16_t maximum, std::int16_t span) {
    const int range = maximum - minimum; // range size less one
    if (range <= 0 || span <= 0) {
        return 0;
    }
    return Clamp16(static_cast<int>(double(position - minimum) / double(range) * double(span)));
}

// The inverse of ScrollThumbOffset: offset 20 of span 80 in 0 to 100 gives 25. Both directions
// drop the fraction, so a round trip can lose a step: in 0 to 10 with span 15, position 1 becomes
// offset 1, and that reads back as 0.
std::int16_t ScrollThumbPosition(std::int16_t offset, std::int16_t minimum, std::int16_t maximum, std::int16_t span) {
    const int range = maximum - minimum;
    if (range <= 0 || span <= 0) {
        return minimum;
    }
    return Clamp16(minimum + static_cast<int>(double(offset) / double(span) * double(range)));
}

// Rounds to the nearest multiple of the step, with an exact half going down: for step 10, 25
// becomes 20 and 26 becomes 30. A step of 0 or less leaves the position alone.
std::int16_t ScrollSnap(std::int16_t position, std::int16_t step) {
    if (step <= 0) {
        return position;
    }
    int snapped = position / step * step;
    if (position % step > step / 2) {
        snapped += step;
    }
    return Clamp16(snapped);
}

// ---- ScrollBar ----

ScrollBar::ScrollBar(std::uint16_t id) : Widget(id) {
    SetKind(kUiKindScrollBar);
}

ScrollBar::ScrollBar(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kUiKindScrollBar);
    useChildren_ = UiReadU16(stream, swap);
    orientation_ = UiReadU16(stream, swap);
    // Comes after the orientation is read, because SetThumb derives the thumb's axis from it.
    TakeChildren();
}

void ScrollBar::TakeChildren() {
    if (useChildren_ != 1) {
        return;
    }
    SetTrack(RoleChild<Widget>(*this, kUiChildTrack));
    SetThumb(RoleChild<ScrollThumb>(*this, kUiChildThumb));
    SetRange(min_, max_);
}

// The bar takes no reference to the track or the thumb here, so a child must not be destroyed
// while the bar still points to it.
void ScrollBar::SetTrack(Widget* track) {
    track_ = track;
    if (track_ != nullptr) {
        // Alignment changes the track's placed origin, from which PlaceThumb measures, so it is
        // set first.
        track_->SetAlignment(kCentred);
    }
    PlaceThumb();
}

void ScrollBar::SetThumb(ScrollThumb* thumb) {
    thumb_ = thumb;
    if (thumb_ != nullptr) {
        thumb_->SetAxis(IsHorizontal() ? kUiAxisX : kUiAxisY);
    }
    PlaceThumb();
}

void ScrollBar::SetOrientation(std::uint16_t orientation) {
    orientation_ = orientation;
    // Setting the same thumb again gives it the new axis and places it along that axis.
    SetThumb(thumb_);
}

std::int16_t ScrollBar::SetLineStep(std::int16_t step) {
    const std::int16_t old = line_;
    line_ = step;
    return old;
}

std::int16_t ScrollBar::SetPageStep(std::int16_t step) {
    const std::int16_t old = page_;
    page_ = step;
    return old;
}

// The distance the thumb can travel: a track of 100 and a thumb of 20 leave 80. A thumb as long as
// the track or longer leaves 0 and rests at the start.
std::int16_t ScrollBar::ThumbSpan() const {
    if (track_ == nullptr || thumb_ == nullptr) {
        return 0;
    }
    const int span = Along(track_->GetSize()) - Along(thumb_->GetSize());
    return span > 0 ? static_cast<std::int16_t>(span) : std::int16_t(0);
}

// Needs a track; both callers check for one first.
std::int16_t ScrollBar::TrackStart() const {
    Point16 at;
    track_->GetPlacedOrigin(at);
    return Along(at);
}

// Moves the thumb to match the position. With the track starting at 16, a span of 80 and position
// 25 in 0 to 100, the thumb goes to 16 + 20 = 36 and its limits run from 16 to 96.
void ScrollBar::PlaceThumb() {
    if (useChildren_ != 1 || track_ == nullptr || thumb_ == nullptr) {
        return;
    }
    const std::int16_t start = TrackStart();
    const std::int16_t span = ThumbSpan();
    Point16 to = thumb_->GetOrigin();
    // Starts as a single point at the thumb's origin; widening just the scroll axis below keeps
    // the thumb from leaving its line sideways.
    Rect16 limits{to.x, to.y, to.x, to.y};
    const auto along = static_cast<std::int16_t>(start + ScrollThumbOffset(pos_, min_, max_, span));
    if (IsHorizontal()) {
        to.x = along;
        limits.left = start;
        limits.right = static_cast<std::int16_t>(start + span);
    } else {
        to.y = along;
        limits.top = start;
        limits.bottom = static_cast<std::int16_t>(start + span);
    }
    // Limits are renewed even if the thumb stays put, since the span may have changed. The origin
    // is set only on a real move, which spares needless redrawing.
    thumb_->SetLimits(limits);
    if (!(to == thumb_->GetOrigin())) {
        thumb_->SetOrigin(to);
    }
}

std::int16_t ScrollBar::PosFromThumb() const {
    if (track_ == nullptr || thumb_ == nullptr) {
        return pos_;
    }
    const auto offset = static_cast<std::int16_t>(Along(thumb_->GetOrigin()) - TrackStart());
    return ScrollThumbPosition(offset, min_, max_, ThumbSpan());
}

// A position outside the range stops at the nearer end, or with wrapping jumps to the opposite
// one: in 0 to 9, asking for 13 gives 9 or, wrapped, 0 and not 3. The parent is not told; event
// handlers do that through ReportPos.
void ScrollBar::SetPos(std::int16_t position) {
    if (position > max_) {
        position = wrap_ != 0 ? min_ : max_;
    } else if (position < min_) {
        position = wrap_ != 0 ? max_ : min_;
    }
    pos_ = position;
    PlaceThumb();
}

void ScrollBar::SetRange(std::int16_t minimum, std::int16_t maximum) {
    min_ = minimum;
    max_ = maximum;
    // Equal bounds leave nothing to scroll, so the thumb is hidden and disabled as well.
    const bool live = minimum < maximum;
    if (thumb_ != nullptr) {
        thumb_->Show(live ? 1 : 0);
        thumb_->SetEnabled(live ? 1 : 0);
    }
    // std::clamp requires its upper bound not to lie below the lower one, so for a reversed range
    // the minimum serves as both.
    pos_ = std::clamp<std::int16_t>(pos_, minimum, maximum < minimum ? minimum : maximum);
    PlaceThumb();
}

// The event carries the release flag in wParam and the position in lParam; ScrollView::HandleEvent
// relies on that layout.
std::uint16_t ScrollBar::ReportPos(const UiEvent& event, std::uintptr_t released) {
    Notify(UiEvent(kUiScrolled, this, event.point, released, pos_));
    return 1;
}

std::uint16_t ScrollBar::HandleEvent(const UiEvent& event) {
    // The null test matters because a missing track is null too and would otherwise match an event
    // without a widget.
    if (event.widget != nullptr && event.widget == track_ && event.code == kUiClicked && thumb_ != nullptr) {
        Point16 thumbAt;
        thumb_->GetAbsoluteOrigin(thumbAt);
        Point16 click = event.point;
        // Both places are in screen coordinates. A click before the thumb's start pages back, any
        // other pages forward.
        MoveBy(Along(click) < Along(thumbAt) ? static_cast<std::int16_t>(-page_) : page_);
        return ReportPos(event, 0);
    }
    if (event.widget != nullptr && event.widget == thumb_ && event.code == kUiScrolled) {
        pos_ = PosFromThumb();
        // While dragged, the thumb stays where the pointer put it; on release it is aligned to the
        // exact pixel for the position it stands for.
        if (event.wParam != 0) {
            PlaceThumb();
        }
        return ReportPos(event, event.wParam);
    }
    return Widget::HandleEvent(event);
}

// ---- ArrowScrollBar ----

ArrowScrollBar::ArrowScrollBar(std::uint16_t id) : ScrollBar(id) {
    SetKind(kUiKindArrowScrollBar);
}

ArrowScrollBar::ArrowScrollBar(ByteStream& stream, std::uint16_t swap) : ScrollBar(stream, swap) {
    SetKind(kUiKindArrowScrollBar);
    TakeArrows();
}

void ArrowScrollBar::TakeArrows() {
    decrement_ = RoleChild<Widget>(*this, kUiChildDecrement);
    increment_ = RoleChild<Widget>(*this, kUiChildIncrement);
    for (Widget* arrow : {decrement_, increment_}) {
        if (arrow != nullptr) {
            // A held arrow moves at the press and then at every repeat.
            arrow->SetAutoRepeat(1);
            arrow->SetPressAction(kUiActOnDown);
        }
    }
    // The base constructor ran before the arrows were known, so the same range is applied again to
    // enable or disable them.
    std::int16_t minimum = 0;
    std::int16_t maximum = 0;
    GetRange(minimum, maximum);
    SetRange(minimum, maximum);
}

void ArrowScrollBar::SetRange(std::int16_t minimum, std::int16_t maximum) {
    ScrollBar::SetRange(minimum, maximum);
    for (Widget* arrow : {decrement_, increment_}) {
        if (arrow != nullptr) {
            arrow->SetEnabled(minimum < maximum ? 1 : 0);
        }
    }
}

std::uint16_t ArrowScrollBar::HandleEvent(const UiEvent& event) {
    if (event.code == kUiClicked && event.widget != nullptr &&
        (event.widget == decrement_ || event.widget == increment_)) {
        // Each press or repeat moves one line step and is reported as no release, so it does not
        // trigger snapping in a list.
        MoveBy(event.widget == decrement_ ? static_cast<std::int16_t>(-GetLineStep()) : GetLineStep());
        return ReportPos(event, 0);
    }
    return ScrollBar::HandleEvent(event);
}

// ---- ScrollPane ----

ScrollPane::ScrollPane(std::uint16_t id) : Widget(id) {
    SetKind(kUiKindScrollPane);
}

ScrollPane::ScrollPane(std::uint16_t id, Point16 origin, Point16 size) : Widget(id, origin, size, kUiDefaultDrawOrder) {
    SetKind(kUiKindScrollPane);
}

ScrollPane::ScrollPane(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kUiKindScrollPane);
}

void ScrollPane::ScrollTo(Point16 offset) {
    scroll_ = offset;
    Invalidate();
}

void ScrollPane::ScrollToValue(std::int16_t value) {
    Point16 offset = scroll_;
    // X wins when both axis bits are set. With neither set the offset stays as it is, but ScrollTo
    // is still called.
    if ((axis_ & kUiAxisX) != 0) {
        offset.x = value;
    } else if ((axis_ & kUiAxisY) != 0) {
        offset.y = value;
    }
    // Through the virtual, so that a class that acts on its value sees every change.
    ScrollTo(offset);
}

std::int16_t ScrollPane::GetValue() const {
    if ((axis_ & kUiAxisX) != 0) {
        return scroll_.x;
    }
    return (axis_ & kUiAxisY) != 0 ? scroll_.y : std::int16_t(0);
}

// ---- ScrollView ----

ScrollView::ScrollView(std::uint16_t id) : Widget(id) {
    SetKind(kUiKindScrollView);
}

ScrollView::ScrollView(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kUiKindScrollView);
    barFlags_ = UiReadU16(stream, swap);
    TakeChildren();
}

// A bar is looked up just when its flag is set, so a bar child without the flag stays unconnected.
// The content pane needs no flag.
void ScrollView::TakeChildren() {
    if ((barFlags_ & kUiAxisX) != 0) {
        xBar_ = RoleChild<ScrollBar>(*this, kUiChildXBar);
    }
    if ((barFlags_ & kUiAxisY) != 0) {
        yBar_ = RoleChild<ScrollBar>(*this, kUiChildYBar);
    }
    content_ = RoleChild<ScrollPane>(*this, kUiChildContent);
}

void ScrollView::SetBar(std::uint16_t axis, ScrollBar* bar) {
    (axis == kUiAxisX ? xBar_ : yBar_) = bar;
}

// Records the offset even without content and leaves the bars alone, which makes it the right call
// when a bar has already moved.
void ScrollView::MoveContent(Point16 offset) {
    offset_ = offset;
    if (content_ != nullptr) {
        content_->ScrollTo(offset);
    }
}

// In a range of 0 to 120 without wrapping, a request for 200 moves both bar and content to 120. An
// axis without a bar takes the offset unchecked.
void ScrollView::SetScrollOffset(Point16 offset) {
    // The content follows the bars' clamped positions, so the two never disagree.
    if (xBar_ != nullptr) {
        xBar_->SetPos(offset.x);
        offset.x = xBar_->GetPos();
    }
    if (yBar_ != nullptr) {
        yBar_->SetPos(offset.y);
        offset.y = yBar_->GetPos();
    }
    MoveContent(offset);
}

void ScrollView::ScrollAxisTo(std::int16_t value, std::uint16_t axis) {
    Point16 offset = offset_;
    Along(offset, axis) = value;
    SetScrollOffset(offset);
}

void ScrollView::SetRange(std::int16_t minimum, std::int16_t maximum, std::uint16_t axis) {
    ScrollBar* bar = GetBar(axis);
    if (bar == nullptr) {
        return;
    }
    bar->SetRange(minimum, maximum);
    // A shorter range may have pulled the bar back: at position 100, a new range of 0 to 60 leaves
    // the bar at 60, and the content has to follow.
    if (bar->GetPos() != Along(offset_, axis)) {
        Point16 offset = offset_;
        Along(offset, axis) = bar->GetPos();
        MoveContent(offset);
    }
    if (alwaysShown_ == 0) {
        bar->Show(minimum < maximum ? 1 : 0);
    }
}

std::uint16_t ScrollView::HandleEvent(const UiEvent& event) {
    // A missing bar is null, so an event without a widget must not reach the comparisons below.
    if (event.widget == nullptr) {
        return Widget::HandleEvent(event);
    }
    if (event.code == kUiScrolled && (event.widget == xBar_ || event.widget == yBar_)) {
        Point16 offset = offset_;
        Along(offset, event.widget == xBar_ ? kUiAxisX : kUiAxisY) = Clamp16(static_cast<int>(event.lParam));
        if (!(offset == offset_)) {
            MoveContent(offset);
        }
        // Tested apart from the offset change, because a thumb released where it last reported
        // still has to trigger the release step. The event goes on to Widget::HandleEvent either
        // way.
        if (event.wParam != 0) {
            ThumbReleased();
        }
    }
    return Widget::HandleEvent(event);
}

// ---- FlowPane ----

FlowPane::FlowPane(std::uint16_t id, Point16 origin, Point16 size) : ScrollPane(id, origin, size) {
    SetKind(kUiKindFlowPane);
    TakeGroup();
}

FlowPane::FlowPane(ByteStream& stream, std::uint16_t swap) : ScrollPane(stream, swap) {
    SetKind(kUiKindFlowPane);
    TakeGroup();
}

// Leaves group_ set in every case, which is why the other methods use it unchecked. The first
// button group among the children is taken, and one is created if there is none.
void FlowPane::TakeGroup() {
    for (int i = 0; i < ChildCount() && group_ == nullptr; ++i) {
        group_ = dynamic_cast<ButtonGroup*>(GetChild(std::int16_t(i)));
    }
    if (group_ == nullptr) {
        group_ = new ButtonGroup(0, Point16{}, GetSize());
        // Layout writes the group's size, which would have no effect if the group answered with
        // its parent's size.
        group_->SetSizeMode(kUiSizeOwn);
        AddChild(group_);
    }
}

void FlowPane::AddEntry(Widget* entry) {
    group_->AddChild(entry);
}

void FlowPane::RemoveEntry(Widget* entry) {
    group_->RemoveChild(entry);
}

void FlowPane::RemoveAll() {
    group_->DeleteChildren();
}

// Fills rows when the axis has the Y bit, otherwise columns. In a pane 100 wide, entries of 40 by
// 20 land at x 0 and 40; the third would end at 120, so it starts a new row at y 20. The group
// then measures 100 by 40, and callers read the scroll range from that size.
void FlowPane::Layout() {
    const bool rows = (GetAxis() & kUiAxisY) != 0;
    const Point16 bounds = GetSize();
    int x = 0;
    int y = 0;
    int last = 0; // the previous entry's height (rows) or width (columns)
    for (int i = 0; i < group_->ChildCount(); ++i) {
        Widget* entry = group_->GetChild(std::int16_t(i));
        const Point16 s = entry->GetSize();
        // An entry wider than the pane stays at the start of its row and reaches past the edge.
        if (rows && x > 0 && x + s.x > bounds.x) {
            x = 0;
            y += last;
        } else if (!rows && y > 0 && y + s.y > bounds.y) {
            y = 0;
            x += last;
        }
        entry->SetOrigin(Point16{Clamp16(x), Clamp16(y)});
        if (rows) {
            x += s.x;
            last = s.y;
        } else {
            y += s.y;
            last = s.x;
        }
    }
    if (rows) {
        group_->SetSizeWH(bounds.x, Clamp16(y + last));
    } else {
        group_->SetSizeWH(Clamp16(x + last), bounds.y);
    }
    Invalidate();
}

void FlowPane::ScrollTo(Point16 offset) {
    ScrollPane::ScrollTo(offset);
    // Scrolling by 30 puts the group at -30. Negating -32768 gives 32768, which does not fit in 16
    // bits, hence the clamp.
    group_->SetOrigin(Point16{Clamp16(-offset.x), Clamp16(-offset.y)});
}

// ---- ScrollList ----

ScrollList::ScrollList(std::uint16_t id) : ScrollView(id) {
    SetKind(kUiKindScrollList);
}

ScrollList::ScrollList(ByteStream& stream, std::uint16_t swap) : ScrollView(stream, swap) {
    SetKind(kUiKindScrollList);
    UiLayoutLevel level(stream);
    // Entries are read until a record yields no object, the stream fails, or something other than
    // a widget turns up; that last object is released here because nobody else holds it.
    while (level.Ok() && !ByteStreamFailed(stream)) {
        UiObject* made = UiCreateFromRecord(stream, swap);
        if (made == nullptr) {
            break;
        }
        auto* entry = dynamic_cast<Widget*>(made);
        if (entry == nullptr) {
            made->Release();
            break;
        }
        AddEntry(static_cast<Widget*>(entry->Self()), 1);
    }
}

std::uint16_t ScrollList::ListAxis() const {
    const FlowPane* flow = GetFlow();
    return flow != nullptr && (flow->GetAxis() & kUiAxisY) != 0 ? kUiAxisY : kUiAxisX;
}

std::int16_t ScrollList::CellStep() const {
    return ListAxis() == kUiAxisX ? cell_.x : cell_.y;
}

ButtonGroup* ScrollList::GetListPane() const {
    const FlowPane* flow = GetFlow();
    return flow != nullptr ? flow->GetGroup() : nullptr;
}

int ScrollList::EntryCount() const {
    const ButtonGroup* group = GetListPane();
    return group != nullptr ? group->ChildCount() : 0;
}

// Takes over the caller's reference, also when there is no flow pane to put the entry in. Passing
// 0 for relayout lets a caller add several entries and lay them out once at the end.
void ScrollList::AddEntry(Widget* entry, std::uint16_t relayout) {
    if (entry == nullptr) {
        return;
    }
    FlowPane* flow = GetFlow();
    if (flow == nullptr) {
        entry->Release();
        return;
    }
    const int n = EntryCount();
    // Child lists put the greatest draw order first and a newcomer before its equals, so
    // descending orders keep the entries in the sequence they were added: 10000, 9999, 9998.
    entry->SetDrawOrder(static_cast<std::uint16_t>(kEntryOrderBase - std::min(n, int(kEntryOrderBase))));
    if (n == 0) {
        // The first entry's size sets the step used for line scrolling, snapping and
        // ScrollToEntry, so entries are expected to be of one size.
        cell_ = entry->GetSize();
    }
    flow->AddEntry(entry);
    if (relayout != 0) {
        Relayout();
    }
}

void ScrollList::RemoveEntry(Widget* entry) {
    if (FlowPane* flow = GetFlow(); flow != nullptr) {
        flow->RemoveEntry(entry);
        Relayout();
    }
}

void ScrollList::RemoveAllEntries() {
    if (FlowPane* flow = GetFlow(); flow != nullptr) {
        flow->RemoveAll();
        Relayout();
    }
}

Widget* ScrollList::GetEntry(int n, std::uint16_t shownOnly) const {
    const ButtonGroup* group = GetListPane();
    for (int i = 0; group != nullptr && i < group->ChildCount(); ++i) {
        Widget* entry = group->GetChild(std::int16_t(i));
        if (shownOnly != 0 && entry->IsVisible() == 0) {
            continue;
        }
        // Skipped entries do not use up the count: with the first of three hidden, n = 1 gives the
        // third among shown entries and the second among all. A negative n finds nothing.
        if (n-- == 0) {
            return entry;
        }
    }
    return nullptr;
}

void ScrollList::SelectEntry(int n, std::uint16_t shownOnly, std::uintptr_t wParam) {
    if (Widget* entry = GetEntry(n, shownOnly); entry != nullptr) {
        entry->SetSelectState(1, wParam);
    }
}

// Must run after entries change. Layout comes first because it sets the group size that the range
// is computed from.
void ScrollList::Relayout() {
    FlowPane* flow = GetFlow();
    if (flow == nullptr) {
        return;
    }
    flow->Layout();
    const std::uint16_t axis = ListAxis();
    Point16 content = flow->GetGroup()->GetSize();
    Point16 view = flow->GetSize();
    // Content of 300 in a view of 100 scrolls from 0 to 200. Content that fits gives 0 to 0, which
    // hides the bar unless it is set to stay visible.
    const int room = Along(content, axis) - Along(view, axis);
    SetRange(0, Clamp16(room > 0 ? room : 0), axis);
    if (ScrollBar* bar = GetBar(axis); bar != nullptr) {
        bar->SetPageStep(Along(view, axis));
        if (snap_ != 0) {
            bar->SetLineStep(CellStep());
        }
        // SetRange may have limited the position, so it is sent through the view once more to keep
        // bar and content together.
        ScrollAxisTo(bar->GetPos(), axis);
    }
    Invalidate();
}

// Snaps the final offset to a cell: with cells of 20, 47 goes back to 40 and 51 on to 60. Doing
// this on release keeps the drag itself smooth.
void ScrollList::ThumbReleased() {
    const std::uint16_t axis = ListAxis();
    const std::int16_t step = CellStep();
    if (snap_ == 0 || step <= 0) {
        return;
    }
    Point16 offset = GetScrollOffset();
    ScrollAxisTo(ScrollSnap(Along(offset, axis), step), axis);
}

void ScrollList::ScrollToEntry(int index) {
    // Entry 3 with cells of 20 is taken to start at 60, which holds for one entry per row or
    // column. Hidden entries count too, as Layout gives them room.
    ScrollAxisTo(Clamp16(index * CellStep()), ListAxis());
}

void ScrollList::ScrollToEntry(const Widget* entry) {
    const ButtonGroup* group = GetListPane();
    if (group == nullptr) {
        return;
    }
    const std::uint32_t index = group->IndexOfChild(entry);
    // This value is treated as not found, and the list then stays where it is.
    if (index != 0xFFFFFFFFu) {
        ScrollToEntry(static_cast<int>(index));
    }
}
