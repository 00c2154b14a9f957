#pragma once

// Scrolling: bars with a draggable thumb on a track (and arrow buttons that repeat while held), panes
// that keep a scroll offset, views that tie bars 120 and 121 to a content pane 130, the flowing pane
// that places a list's entries in rows or columns, and the scroll list built on them. A bar reports its
// new position to its parent with notification 1541, lParam the position and wParam 1 when a dragged
// thumb was let go.
#include <cstdint>

#include "engine/ui/ui_buttons.h"

inline constexpr std::uint16_t kUiKindScrollBar = 27;
inline constexpr std::uint16_t kUiKindArrowScrollBar = 28;
inline constexpr std::uint16_t kUiKindScrollList = 30;
inline constexpr std::uint16_t kUiKindScrollPane = 34;
inline constexpr std::uint16_t kUiKindScrollView = 36;
inline constexpr std::uint16_t kUiKindFlowPane = 38;

// Child ids with a fixed role.
inline constexpr std::uint16_t kUiChildXBar = 120;
inline constexpr std::uint16_t kUiChildYBar = 121;
inline constexpr std::uint16_t kUiChildDecrement = 124;
inline constexpr std::uint16_t kUiChildIncrement = 125;
inline constexpr std::uint16_t kUiChildTrack = 126;
inline constexpr std::uint16_t kUiChildThumb = 127;
inline constexpr std::uint16_t kUiChildContent = 130;

// Axis flags of panes and view bars.
inline constexpr std::uint16_t kUiAxisX = 0x1;
inline constexpr std::uint16_t kUiAxisY = 0x2;
inline constexpr std::uint16_t kScrollBarHorizontal = 0x1;

// The thumb's offset along a free span for a position in min .. max, and back. A range or span of one
// value maps to 0 (the minimum).
std::int16_t ScrollThumbOffset(std::int16_t position, std::int16_t minimum, std::int16_t maximum, std::int16_t span);
std::int16_t ScrollThumbPosition(std::int16_t offset, std::int16_t minimum, std::int16_t maximum, std::int16_t span);
// A position taken to the nearest multiple of the step.
std::int16_t ScrollSnap(std::int16_t position, std::int16_t step);

class ScrollBar : public Widget {
public:
    explicit ScrollBar(std::uint16_t id);
    // The widget record, then u16 use-children flag and u16 orientation.
    ScrollBar(ByteStream& stream, std::uint16_t swap);

    std::uint16_t HandleEvent(const UiEvent& event) override;
    virtual void SetRange(std::int16_t minimum, std::int16_t maximum);

    void GetRange(std::int16_t& minimum, std::int16_t& maximum) const {
        minimum = min_;
        maximum = max_;
    }
    std::int16_t GetPos() const { return pos_; }
    void SetPos(std::int16_t position);
    void MoveBy(std::int16_t delta) { SetPos(static_cast<std::int16_t>(pos_ + delta)); }
    std::int16_t SetLineStep(std::int16_t step);
    std::int16_t SetPageStep(std::int16_t step);
    std::int16_t GetLineStep() const { return line_; }
    std::int16_t GetPageStep() const { return page_; }
    void SetWrap(std::uint16_t wrap) { wrap_ = wrap; }
    void SetOrientation(std::uint16_t orientation);
    bool IsHorizontal() const { return (orientation_ & kScrollBarHorizontal) != 0; }
    // Any widget; the bar keeps it centred.
    void SetTrack(Widget* track);
    void SetThumb(ScrollThumb* thumb);
    Widget* GetTrack() const { return track_; }
    ScrollThumb* GetThumb() const { return thumb_; }
    // The free span of the track: its length less the thumb's, 0 when the thumb is the longer.
    std::int16_t ThumbSpan() const;

protected:
    // Sends 1541 with the position to the parent and answers 1.
    std::uint16_t ReportPos(const UiEvent& event, std::uintptr_t released);

private:
    void TakeChildren();
    std::int16_t Along(Point16 p) const { return IsHorizontal() ? p.x : p.y; }
    std::int16_t TrackStart() const;
    void PlaceThumb();
    std::int16_t PosFromThumb() const;

    Widget* track_ = nullptr;
    ScrollThumb* thumb_ = nullptr;
    std::int16_t pos_ = 0;
    std::int16_t line_ = 1;
    std::int16_t page_ = 10;
    std::int16_t min_ = 0;
    std::int16_t max_ = 100;
    std::uint16_t wrap_ = 0;
    std::uint16_t orientation_ = 2;
    std::uint16_t useChildren_ = 1;
};

class ArrowScrollBar : public ScrollBar {
public:
    explicit ArrowScrollBar(std::uint16_t id);
    ArrowScrollBar(ByteStream& stream, std::uint16_t swap);

    std::uint16_t HandleEvent(const UiEvent& event) override;
    void SetRange(std::int16_t minimum, std::int16_t maximum) override;

    Widget* GetDecrement() const { return decrement_; }
    Widget* GetIncrement() const { return increment_; }

private:
    void TakeArrows();

    Widget* decrement_ = nullptr;
    Widget* increment_ = nullptr;
};

class ScrollPane : public Widget {
public:
    explicit ScrollPane(std::uint16_t id);
    ScrollPane(std::uint16_t id, Point16 origin, Point16 size);
    ScrollPane(ByteStream& stream, std::uint16_t swap);

    virtual void ScrollTo(Point16 offset);
    virtual void ScrollToValue(std::int16_t value);

    Point16 GetScrollOffset() const { return scroll_; }
    // The coordinate the axis flags choose.
    std::int16_t GetValue() const;
    std::uint16_t GetAxis() const { return axis_; }
    void SetAxis(std::uint16_t axis) { axis_ = axis; }

private:
    Point16 scroll_;
    std::uint16_t axis_ = kUiAxisX;
};

class ScrollView : public Widget {
public:
    explicit ScrollView(std::uint16_t id);
    // The widget record, then u16 bar flags.
    ScrollView(ByteStream& stream, std::uint16_t swap);

    std::uint16_t HandleEvent(const UiEvent& event) override;
    // After a dragged thumb was let go.
    virtual void ThumbReleased() {}

    // Axis kUiAxisX or kUiAxisY.
    ScrollBar* GetBar(std::uint16_t axis) const { return axis == kUiAxisX ? xBar_ : yBar_; }
    void SetBar(std::uint16_t axis, ScrollBar* bar);
    ScrollPane* GetContent() const { return content_; }
    void SetContent(ScrollPane* content) { content_ = content; }
    void SetRange(std::int16_t minimum, std::int16_t maximum, std::uint16_t axis);
    Point16 GetScrollOffset() const { return offset_; }
    void SetScrollOffset(Point16 offset);
    void ScrollAxisTo(std::int16_t value, std::uint16_t axis);
    void ShowScrollBars(std::uint16_t shown) { alwaysShown_ = shown; }
    std::uint16_t GetBarFlags() const { return barFlags_; }

private:
    void TakeChildren();
    void MoveContent(Point16 offset);

    std::uint16_t barFlags_ = 0;
    ScrollBar* xBar_ = nullptr;
    ScrollBar* yBar_ = nullptr;
    ScrollPane* content_ = nullptr;
    std::uint16_t alwaysShown_ = 1;
    Point16 offset_;
};

class FlowPane : public ScrollPane {
public:
    explicit FlowPane(std::uint16_t id, Point16 origin = Point16{}, Point16 size = Point16{});
    FlowPane(ByteStream& stream, std::uint16_t swap);

    void ScrollTo(Point16 offset) override;

    void AddEntry(Widget* entry);
    // The caller gets the group's reference back.
    void RemoveEntry(Widget* entry);
    void RemoveAll();
    void Layout();
    ButtonGroup* GetGroup() const { return group_; }

private:
    void TakeGroup();

    ButtonGroup* group_ = nullptr;
};

class ScrollList : public ScrollView {
public:
    explicit ScrollList(std::uint16_t id);
    // The scroll view's record, then a run of entry records.
    ScrollList(ByteStream& stream, std::uint16_t swap);

    void ThumbReleased() override;

    // Takes over the caller's reference.
    void AddEntry(Widget* entry, std::uint16_t relayout);
    void RemoveEntry(Widget* entry);
    void RemoveAllEntries();
    int EntryCount() const;
    // The n-th entry, or the n-th shown one; null past the end.
    Widget* GetEntry(int n, std::uint16_t shownOnly) const;
    void SelectEntry(int n, std::uint16_t shownOnly, std::uintptr_t wParam);
    void ScrollToEntry(const Widget* entry);
    void ScrollToEntry(int index);
    void SetSnap(std::uint16_t snap) { snap_ = snap; }
    void SetCellSize(Point16 size) { cell_ = size; }
    Point16 GetCellSize() const { return cell_; }
    // The entries laid out again and the range fitted to them.
    void Relayout();
    // The button group that holds the entries; null without a flow pane.
    ButtonGroup* GetListPane() const;
    FlowPane* GetFlow() const { return dynamic_cast<FlowPane*>(GetContent()); }

private:
    std::uint16_t ListAxis() const;
    std::int16_t CellStep() const;

    std::uint16_t snap_ = 1;
    Point16 cell_;
};
