/*
 * Builds the tree of on-screen widgets and moves input, drawing and sound through it. Layout
 * records are read into each widget's items and child widgets, which are drawn back to front under
 * nested clips. The screen at the root finds the widget for a mouse, key or timer message and
 * remembers which one has the focus, the capture, the hover or a simulated press. Widgets turn
 * presses into click and select events that climb from parent to parent until a class handles
 * them. Handlers may delete widgets, so the screen holds a reference around the calls it makes,
 * and a dying widget clears the screen's pointers to itself.
 */
#include "engine/ui/widget.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/display/canvas.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_layout.h"
#include "platform/window.h"

namespace {

// One set of hooks serves all widgets. Either hook may be null, so each is tested before it is
// called.
UiSoundHooks gSound;

constexpr std::uint16_t kChildCapacity = 4;
constexpr std::uint16_t kItemCapacity = 2;
constexpr std::int16_t kSamplePriority = 0;
constexpr std::uint16_t kSampleVolume = 1024;
constexpr std::int16_t kSamplePan = 0;

// A click or hover sound is played and forgotten.
void PlayUiSound(std::uint16_t sound, std::uint8_t variants) {
    // Read as signed, so ids from 0x8000 up come out negative and are silent, just as 0 is.
    const auto first = static_cast<std::int16_t>(sound);
    if (first <= 0 || gSound.play == nullptr) {
        return;
    }
    std::int16_t id = first;
    if (variants != 0) {
        // The sound is the first id and the variants widen the range upwards: sound 200 with 3
        // variants asks for a number between the bounds 200 and 203.
        id = RandomRange(first, static_cast<std::int16_t>(first + variants));
    }
    // No completion callback and no widget are passed, so this sound is not tied to the widget's
    // sample channel and StopSample does not cut it off.
    gSound.play(static_cast<std::uint16_t>(id), kSamplePriority, kSampleVolume, kSamplePan, nullptr, nullptr);
}

bool KeyHeld(std::uint32_t virtualKey) {
    // The top bit of the 16-bit result means the key is down now, which makes the value negative.
    return platform::GetAsyncKeyState(virtualKey) < 0;
}

// Holds a widget for the length of a call that may delete it.
class Hold {
public:
    explicit Hold(Widget* w) : w_(w) {
        if (w_ != nullptr) {
            w_->Retain();
        }
    }
    ~Hold() {
        if (w_ != nullptr) {
            w_->Release();
        }
    }
    // A copy would release the same reference twice.
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    Widget* w_;
};

bool InRect(const Rect16& r, Point16 p) {
    // Left and top belong to the rectangle, right and bottom do not: with left 10 and right 20 the
    // x values 10 to 19 hit, so two widgets side by side never share a pixel.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

void SetUiSoundHooks(const UiSoundHooks& hooks) {
    gSound = hooks;
}

// Both fields name the same parent and have to change together.
void UiObject::SetParent(Widget* parent) {
    parentWidget_ = parent;
    parent_ = parent;
}

// ---- Widget ----

Widget::Widget(std::uint16_t id) : UiObject(id) {
    SetKind(kUiKindWidget);
}

Widget::Widget() {
    SetKind(kUiKindWidget);
}

Widget::Widget(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder)
    : UiObject(id, origin, size, drawOrder) {
    SetKind(kUiKindWidget);
}

Widget::Widget(std::uint16_t id, const Rect16& rect, std::uint16_t drawOrder) : UiObject(id, rect, drawOrder) {
    SetKind(kUiKindWidget);
}

Widget::Widget(ByteStream& stream, std::uint16_t swap) : UiObject(stream, swap) {
    SetKind(kUiKindWidget);
    // The base constructor has already read the object's own fields, so top is 0 here and Read
    // goes straight on to the items.
    Widget::Read(stream, swap, 0);
}

Widget::~Widget() {
    // Comes first because the playing sample has this widget as its callback context and would
    // write to it after its death.
    StopSample();
    // The pointers are given up before the children go. A screen that finds itself here skips
    // this, since its own part has already been destroyed.
    if (UiScreen* screen = Widget::GetScreen(); screen != nullptr && screen != this) {
        ReleaseFocus();
        ReleaseCapture();
        ReleaseHover();
        // A class that keeps the hover flag to itself must not leave the screen pointing here either.
        if (screen->GetHover() == this) {
            screen->ClearHover();
        }
        if (screen->GetPressedWidget() == this) {
            screen->ClearPressedWidget();
        }
    }
    delete children_;
    children_ = nullptr;
    delete items_;
    items_ = nullptr;
}

// Reads items, properties and children in that fixed order and answers 0 when the nesting level is
// refused or the stream fails. Whatever was added before a failure stays in the widget.
std::uint16_t Widget::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    UiLayoutLevel level(stream);
    if (!level.Ok()) {
        return 0;
    }
    if (top != 0) {
        // The kind belongs to the class that was constructed, so it is put back after the base
        // read, whatever that read does to it.
        const std::uint16_t kind = GetKind();
        UiObject::Read(stream, swap, top);
        SetKind(kind);
    }
    // Items: a run of typed records; anything but an item ends it.
    while (!ByteStreamFailed(stream)) {
        UiObject* made = UiCreateFromRecord(stream, swap);
        if (made == nullptr) {
            break;
        }
        auto* item = dynamic_cast<UiItem*>(made);
        if (item == nullptr) {
            made->Release();
            break;
        }
        // State mask 0 keeps the mask that the item has already.
        AddItem(static_cast<UiItem*>(item->Self()), 0);
    }
    // Properties: key and value pairs up to a key below 1.
    while (!ByteStreamFailed(stream)) {
        // The key is signed, so 0 ends the list and so does 0xFFFF, which reads as -1.
        const std::int16_t key = UiReadI16(stream, swap);
        if (ByteStreamFailed(stream) || key < 1) {
            break;
        }
        // The value is read before the key is looked at, so an unknown key with a plain 16-bit
        // value is stepped over and the stream stays aligned.
        const std::uint16_t value = UiReadU16(stream, swap);
        if (ByteStreamFailed(stream)) {
            break;
        }
        switch (key) {
        case kUiPropHoverSound:
            hoverSound_ = value;
            break;
        case kUiPropClickSound:
            clickSound_ = value;
            break;
        case kUiPropHoverSoundVariants:
            hoverSound_ = value;
            // The variant keys carry one byte more after the value. It has to be consumed here or
            // the next key would be read one byte early.
            hoverVariants_ = UiReadU8(stream);
            break;
        case kUiPropClickSoundVariants:
            clickSound_ = value;
            clickVariants_ = UiReadU8(stream);
            break;
        default:
            break;
        }
    }
    // Children: a run of typed records; anything but a widget ends it.
    while (!ByteStreamFailed(stream)) {
        UiObject* made = UiCreateFromRecord(stream, swap);
        if (made == nullptr) {
            break;
        }
        auto* child = dynamic_cast<Widget*>(made);
        if (child == nullptr) {
            made->Release();
            break;
        }
        AddChild(static_cast<Widget*>(child->Self()));
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

// In item mode the width and the height are each the largest found, possibly from different items:
// 30 by 10 and 20 by 40 give 30 by 40. Items sized by their parent do not count.
Point16 Widget::GetSize() {
    if (GetSizeMode() != kUiSizeItems) {
        return UiObject::GetSize();
    }
    Point16 largest;
    for (int i = 0; items_ != nullptr && i < items_->count; ++i) {
        UiItem* item = items_->Get(i);
        if (item->GetSizeMode() == kUiSizeParent) {
            continue;
        }
        const Point16 s = item->GetSize();
        largest.x = std::max(largest.x, s.x);
        largest.y = std::max(largest.y, s.y);
    }
    return largest;
}

void Widget::Draw(const Rect16& clip) {
    if (IsShown() == 0) {
        return;
    }
    Rect16 own;
    GetAbsoluteRect(own);
    Rect16 cut;
    // With no overlap the whole subtree is skipped, and the canvas clip has not been touched yet,
    // so there is nothing to restore.
    if (!Rect16Intersect(cut, clip, own)) {
        return;
    }
    const Canvas canvas = CanvasGetCurrent();
    Rect16 saved;
    CanvasGetClip(&saved, canvas);
    CanvasSetClip(canvas, &cut);
    // Both lists run backwards, so index 0 is painted last and ends up on top, and children cover
    // the items. FindWidgetAt searches children from index 0 for the same reason: the front one
    // gets the mouse.
    for (int i = ItemCount() - 1; i >= 0; --i) {
        UiItem* item = items_->Get(i);
        if (UiMaskShows(item->GetStateMask(), hover_, selected_, enabled_, visualState_)) {
            item->Draw(cut);
        }
    }
    for (int i = ChildCount() - 1; i >= 0; --i) {
        children_->Get(i)->Draw(cut);
    }
    // The caller goes on to draw siblings, which must not be cut to this widget's rectangle.
    CanvasSetClip(canvas, &saved);
}

void Widget::Invalidate() {
    // A hidden widget marks nothing, so the area it leaves has to be marked while it is still
    // shown.
    if (IsShown() == 0) {
        return;
    }
    Rect16 own;
    GetAbsoluteRect(own);
    DirtyRectAdd(own);
    for (int i = 0; i < ItemCount(); ++i) {
        items_->Get(i)->Invalidate();
    }
    for (int i = 0; i < ChildCount(); ++i) {
        children_->Get(i)->Invalidate();
    }
}

// Climbs the parents once and keeps the answer. A null is not kept, so a branch built before it
// was attached finds its screen on a later call.
UiScreen* Widget::GetScreen() {
    if (screen_ == nullptr && GetParent() != nullptr) {
        screen_ = GetParent()->GetScreen();
    }
    return screen_;
}

// The capture is taken before the handlers run, so the release comes here even if the pointer has
// moved away. Select may lead to this widget being dropped, and pressAction_ is read after it, so
// the caller must hold a reference.
std::uint16_t Widget::LButtonDown(const UiEvent& event) {
    pressed_ = 1;
    if (UiScreen* screen = GetScreen(); screen != nullptr) {
        screen->SetCapture(this);
    }
    if (selectAction_ == kUiActOnDown) {
        Select(event);
    }
    if (pressAction_ == kUiActOnDown) {
        Click(event);
    }
    return 1;
}

std::uint16_t Widget::LButtonUp(const UiEvent& event) {
    // Letting go outside the widget cancels the press: neither event is sent, only the pressed
    // state ends.
    if (HitTest(event.point) != 0) {
        if (selectAction_ == kUiActOnUp) {
            Select(event);
        }
        if (pressAction_ == kUiActOnUp) {
            Click(event);
        }
    }
    // Cleared after the handlers, which still see the widget as pressed. This write also needs the
    // widget to outlive them.
    pressed_ = 0;
    return 1;
}

// By default a held button simply clicks again; a class overrides this to do something else on
// each repeat.
std::uint16_t Widget::Repeat(const UiEvent& event) {
    return Click(event);
}

std::uint16_t Widget::Timer(const UiEvent& event) {
    if (event.wParam == kUiTickTimer) {
        // The tick goes to this widget's own items and is not handed on to its children.
        for (int i = 0; i < ItemCount(); ++i) {
            items_->Get(i)->Tick();
        }
        return 1;
    }
    if (event.wParam == kUiRepeatTimer) {
        pressed_ = 0;
        UiEvent repeat = event;
        // lParam is rebuilt from nothing, so the parent receives just the modifier flags; with
        // either shift key and no control key held it is kUiRepeatShift.
        repeat.lParam = 0;
        if (KeyHeld(platform::VK_LSHIFT) || KeyHeld(platform::VK_RSHIFT)) {
            repeat.lParam |= kUiRepeatShift;
        }
        if (KeyHeld(platform::VK_LCONTROL) || KeyHeld(platform::VK_RCONTROL)) {
            repeat.lParam |= kUiRepeatControl;
        }
        return Repeat(repeat);
    }
    return 0;
}

std::uint16_t Widget::GainFocus() {
    Notify(UiEvent(this, kUiFocusGained));
    return 1;
}

// A nonzero answer lets the focus move. An override that returns 0 makes UiScreen::SetFocus leave
// it where it is.
std::uint16_t Widget::LoseFocus() {
    Notify(UiEvent(this, kUiFocusLost));
    return 1;
}

void Widget::MouseEnter() {
    hover_ = 1;
    // Hovering changes the picture only if some item's mask depends on it, so other widgets cost
    // no redraw.
    if (hoverItems_ > 0) {
        Invalidate();
    }
    PlayUiSound(hoverSound_, hoverVariants_);
}

void Widget::MouseLeave() {
    hover_ = 0;
    if (hoverItems_ > 0) {
        Invalidate();
    }
}

// Works on a copy: the point and both parameters of the cause are kept, while code and widget are
// replaced to name the click and its sender. The answer is the parent's.
std::uint16_t Widget::Click(const UiEvent& event) {
    UiEvent clicked = event;
    clicked.code = kUiClicked;
    clicked.widget = this;
    PlayUiSound(clickSound_, clickVariants_);
    return Notify(clicked);
}

// Only reports the wish. selected_ stays as it is until someone calls SetSelected.
std::uint16_t Widget::Select(const UiEvent& event) {
    UiEvent selected = event;
    selected.code = kUiSelected;
    selected.widget = this;
    return Notify(selected);
}

void Widget::SetSelected(std::uint16_t state) {
    selected_ = state;
    Invalidate();
}

// Passing the event on unchanged is what makes it climb, and event.widget still names the first
// sender when an ancestor finally handles it.
std::uint16_t Widget::HandleEvent(const UiEvent& event) {
    return Notify(event);
}

// Takes over the caller's reference, even when the insert fails, so the caller must not release
// the child afterwards.
void Widget::AddChild(Widget* child) {
    if (child == nullptr) {
        return;
    }
    if (children_ == nullptr) {
        children_ = new WidgetList(kChildCapacity, kChildCapacity);
    }
    child->SetParent(this);
    // This may still be null while a layout is being read; the child then looks its screen up when
    // first asked.
    child->SetCachedScreen(GetScreen());
    if (children_->Insert(child) == 0) {
        // The list was to hold the caller's reference.
        child->SetParent(nullptr);
        child->Release();
    }
}

// The child is detached but not released here. A widget that is not in the list keeps its parent.
void Widget::RemoveChild(Widget* child) {
    if (children_ != nullptr && children_->Take(child) != 0) {
        child->SetParent(nullptr);
    }
}

void Widget::DeleteChildren() {
    if (children_ != nullptr) {
        children_->ReleaseAll();
    }
}

Widget* Widget::GetChild(std::int16_t n) const {
    return children_ != nullptr ? children_->Get(n) : nullptr;
}

std::uint32_t Widget::IndexOfChild(const Widget* child) const {
    const int index = children_ != nullptr ? children_->IndexOf(child) : -1;
    // A missing child gives 0xFFFFFFFF, not 0, which is a valid index.
    return index < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(index);
}

std::int16_t Widget::ChildCount() const {
    return children_ != nullptr ? children_->count : std::int16_t(0);
}

// Searches depth first and does not test this widget's own id. If the first child contains id 5
// deep inside and the second child is itself id 5, the inner one is found.
Widget* Widget::FindWidget(std::uint16_t id) const {
    for (int i = 0; i < ChildCount(); ++i) {
        Widget* child = children_->Get(i);
        if (child->GetId() == id) {
            return child;
        }
        if (Widget* found = child->FindWidget(id); found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

Widget* Widget::FindWidgetAt(Point16 point) {
    // Checked here for the widget the search starts from; every deeper one has passed its HitTest.
    if (enabled_ == 0 || IsShown() == 0) {
        return nullptr;
    }
    for (int i = 0; i < ChildCount(); ++i) {
        Widget* child = children_->Get(i);
        if (child->HitTest(point) != 0) {
            // The first child hit settles the search: siblings behind it are not tried, and a
            // grandchild that sticks out of its parent is not reached through the part outside.
            return child->FindWidgetAt(point);
        }
    }
    return HitTest(point) != 0 ? this : nullptr;
}

// Takes over the caller's reference as AddChild does. A nonzero state mask replaces the item's
// own.
void Widget::AddItem(UiItem* item, std::uint16_t stateMask) {
    if (item == nullptr) {
        return;
    }
    if (items_ == nullptr) {
        items_ = new UiItemList(kItemCapacity, kItemCapacity);
    }
    item->SetParent(this);
    if (stateMask != 0) {
        item->SetStateMask(stateMask);
    }
    if (items_->Insert(item) == 0) {
        item->SetParent(nullptr);
        item->Release();
        return;
    }
    // The mask is counted as it stands now, and RemoveItem reads it again to undo the count, so it
    // should be final before the item is added.
    const std::uint16_t mask = item->GetStateMask();
    if (mask != kUiMaskAlways && (mask & kUiMaskHover) != 0) {
        ++hoverItems_;
    }
}

void Widget::RemoveItem(UiItem* item) {
    if (items_ == nullptr || items_->Take(item) == 0) {
        return;
    }
    const std::uint16_t mask = item->GetStateMask();
    if (mask != kUiMaskAlways && (mask & kUiMaskHover) != 0 && hoverItems_ > 0) {
        --hoverItems_;
    }
    item->SetParent(nullptr);
}

void Widget::DeleteItems() {
    if (items_ != nullptr) {
        items_->ReleaseAll();
    }
    hoverItems_ = 0;
}

UiItem* Widget::FindItem(std::uint16_t id) const {
    for (int i = 0; i < ItemCount(); ++i) {
        if (items_->Get(i)->GetId() == id) {
            return items_->Get(i);
        }
    }
    return nullptr;
}

UiItem* Widget::FindItemByKind(std::uint16_t kind) const {
    for (int i = 0; i < ItemCount(); ++i) {
        if (items_->Get(i)->GetKind() == kind) {
            return items_->Get(i);
        }
    }
    return nullptr;
}

std::int16_t Widget::ItemCount() const {
    return items_ != nullptr ? items_->count : std::int16_t(0);
}

UiItem* Widget::GetItem(std::int16_t n) const {
    return items_ != nullptr ? items_->Get(n) : nullptr;
}

// A disabled or hidden widget is missed altogether, so the point falls through to a sibling behind
// it or to the parent.
std::uint16_t Widget::HitTest(Point16 point) {
    if (enabled_ == 0 || IsShown() == 0) {
        return 0;
    }
    Rect16 own;
    GetAbsoluteRect(own);
    return InRect(own, point) ? 1 : 0;
}

std::uint16_t Widget::Notify(const UiEvent& event) {
    // Layouts nest at most kUiLayoutMaxDepth deep. An event handed up further than twice that has gone
    // round a loop (a page that forwards to a panel it holds, say) and is dropped rather than passed on
    // for ever.
    static int depth = 0;
    Widget* parent = GetParent();
    if (parent == nullptr || depth >= 2 * kUiLayoutMaxDepth) {
        return 0;
    }
    // The counter is shared by all widgets and measures the current chain of nested calls, so each
    // increment needs its decrement, and events have to be delivered on one thread.
    ++depth;
    // No member is touched after this call, because the handler may have let go of this widget.
    const std::uint16_t answer = parent->HandleEvent(event);
    --depth;
    return answer;
}

// The sample ended by itself, so the channel is only forgotten; a later StopSample must not stop a
// channel that may be playing something else.
void Widget::SampleDone(void* context) {
    static_cast<Widget*>(context)->sampleChannel_ = kNoSampleChannel;
}

void Widget::PlaySample(std::uint16_t sampleId) {
    // A widget has one sample channel, so the old sample ends first. Sample id 0 therefore just
    // stops what is playing.
    StopSample();
    if (sampleId == 0 || gSound.play == nullptr) {
        return;
    }
    sampleChannel_ = gSound.play(sampleId, kSamplePriority, kSampleVolume, kSamplePan, SampleDone, this);
}

void Widget::StopSample() {
    if (sampleChannel_ == kNoSampleChannel) {
        return;
    }
    if (gSound.stop != nullptr) {
        gSound.stop(sampleChannel_);
    }
    sampleChannel_ = kNoSampleChannel;
}

std::uint16_t Widget::ReleaseFocus() {
    UiScreen* screen = GetScreen();
    if (screen != nullptr && screen->GetFocus() == this) {
        screen->ClearFocus();
        return 1;
    }
    return 0;
}

std::uint16_t Widget::ReleaseCapture() {
    UiScreen* screen = GetScreen();
    if (screen != nullptr && screen->GetCapture() == this) {
        screen->ReleaseCapture();
        return 1;
    }
    return 0;
}

void Widget::ReleaseHover() {
    UiScreen* screen = GetScreen();
    if (hover_ != 0 && screen != nullptr && screen->GetHover() == this) {
        screen->ClearHover();
    }
}

// Sends events without changing selected_. An unselected widget asks to be selected only in mode
// 1; with selected_ at 1 the mode is not looked at and kUiDeselected goes out, so repeated calls
// in mode 1 act as a toggle once the parent applies them.
void Widget::SetSelectState(std::uint16_t mode, std::uintptr_t wParam) {
    Point16 origin;
    GetAbsoluteOrigin(origin);
    UiEvent event(kUiSelected, this, origin, wParam, 0);
    if (selected_ == 0 && mode == 1) {
        Select(event);
    } else if (selected_ == 1) {
        event.code = kUiDeselected;
        Notify(event);
    }
}

// ---- UiScreen ----

UiScreen::UiScreen() {
    SetKind(kUiKindScreen);
}

UiScreen::~UiScreen() {
    // Otherwise the repeat timer would go on firing in the main window after the screen is gone.
    StopRepeat();
    // The widgets go while this is still a whole screen: their destructors give up what they hold here.
    DeleteChildren();
    DeleteItems();
    focus_ = capture_ = hoverWidget_ = pressedWidget_ = nullptr;
}

std::uint16_t UiScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    return Widget::Read(stream, swap, top);
}

std::uint16_t UiScreen::LButtonDown(const UiEvent& event) {
    Widget* target = FindWidgetAt(event.point);
    // A press on nothing passes null and so takes the focus away. If the old holder refuses to
    // lose it, the press is still delivered.
    SetFocus(target);
    if (target == nullptr || target == this) {
        return 0;
    }
    Hold hold(target);
    target->LButtonDown(event);
    if (target->GetAutoRepeat() == 1 && repeatTimer_ == 0) {
        repeatTimer_ = kUiRepeatTimer;
        // A nonzero answer is treated as failure, and repeatTimer_ goes back to 0 so that
        // StopRepeat does not remove a timer that was never set.
        if (WindowTimerAdd(GetMainWindow(), kUiRepeatTimer, kUiRepeatFirstMs) != 0) {
            repeatTimer_ = 0;
        }
        repeatCount_ = 0;
    }
    return 1;
}

// The release goes to the widget that holds the capture, wherever the pointer is; that widget
// tests the point itself.
std::uint16_t UiScreen::LButtonUp(const UiEvent& event) {
    Widget* capture = capture_;
    if (capture != nullptr && capture != this) {
        Hold hold(capture);
        capture->LButtonUp(event);
        // Given back here: a capture left standing would take a later release over it as a click
        // without a press, and every mouse move.
        if (capture_ == capture) {
            capture_ = nullptr;
        }
    }
    StopRepeat();
    return 1;
}

std::uint16_t UiScreen::MouseMove(const UiEvent& event) {
    // Hover follows the pointer even during a capture, while the move itself goes to the widget
    // with the capture.
    Widget* under = FindWidgetAt(event.point);
    if (under != hoverWidget_) {
        SetHover(under);
    }
    Widget* to = capture_ != nullptr ? capture_ : under;
    if (to == nullptr || to == this) {
        return 0;
    }
    Hold hold(to);
    return to->MouseMove(event);
}

std::uint16_t UiScreen::ToFocus(std::uint16_t (Widget::*operation)(const UiEvent&), const UiEvent& event) {
    Widget* focus = focus_;
    if (focus == nullptr || focus == this) {
        return 0;
    }
    Hold hold(focus);
    // The call through a member pointer is still virtual, so the focused widget's own override
    // runs.
    return (focus->*operation)(event);
}

std::uint16_t UiScreen::KeyDown(const UiEvent& event) {
    return ToFocus(&Widget::KeyDown, event);
}

std::uint16_t UiScreen::KeyUp(const UiEvent& event) {
    return ToFocus(&Widget::KeyUp, event);
}

std::uint16_t UiScreen::Char(const UiEvent& event) {
    return ToFocus(&Widget::Char, event);
}

std::uint16_t UiScreen::Timer(const UiEvent& event) {
    if (event.wParam == kUiTickTimer) {
        for (int i = 0; i < ChildCount(); ++i) {
            Widget* child = GetChild(std::int16_t(i));
            Hold hold(child);
            child->Timer(event);
        }
    } else if (event.wParam == kUiRepeatTimer) {
        Widget* capture = capture_;
        if (capture != nullptr && capture != this) {
            // Holding a button gives the press, then one longer wait that ends without a repeat,
            // then a repeat at each shorter period. repeatCount_ 0 marks the longer wait and 1 the
            // shorter period.
            if (repeatTimer_ != 0 && repeatCount_ == 0) {
                // The first expiry only switches to the faster period.
                WindowTimerRemove(GetMainWindow(), kUiRepeatTimer);
                if (WindowTimerAdd(GetMainWindow(), kUiRepeatTimer, kUiRepeatNextMs) != 0) {
                    repeatTimer_ = 0;
                    repeatCount_ = 0;
                } else {
                    repeatCount_ = 1;
                }
                return 1;
            }
            Hold hold(capture);
            capture->Timer(event);
        }
    } else {
        // Timers with other ids belong to the widget that holds the capture; without one they are
        // dropped.
        Widget* capture = capture_;
        if (capture != nullptr && capture != this) {
            Hold hold(capture);
            capture->Timer(event);
        }
    }
    if (pressedWidget_ != nullptr) {
        // Counts down on each timer message that gets this far, whatever its id, and releases on
        // the one after zero: from 2 it goes to 1, then 0, and the third message lets go.
        if (pressCountdown_ > 0) {
            --pressCountdown_;
        } else {
            ReleasePress();
        }
    }
    return 1;
}

std::uint16_t UiScreen::SetMode(std::uint16_t mode) {
    const std::uint16_t previous = mode_;
    mode_ = mode;
    return previous;
}

// Simulates a mouse press that Timer ends later. Pressing the same widget again does nothing and
// does not restart the countdown, while an unknown id still ends the press before it.
void UiScreen::PressWidget(std::uint16_t id) {
    Widget* widget = FindWidget(id);
    if (pressedWidget_ != nullptr) {
        if (pressedWidget_ == widget) {
            return;
        }
        ReleasePress();
    }
    if (widget == nullptr) {
        return;
    }
    // Recorded before the press is delivered, so that a widget deleted by its own handler can
    // clear the pointer.
    pressedWidget_ = widget;
    pressCountdown_ = kUiPressCountdown;
    Point16 origin;
    // The origin serves as the mouse point because left and top count as inside, so the later
    // release passes the hit test of an enabled, shown widget that is not empty.
    widget->GetAbsoluteOrigin(origin);
    Hold hold(widget);
    widget->LButtonDown(UiEvent(platform::WM_LBUTTONDOWN, widget, origin, 0, 0));
}

void UiScreen::ReleasePress() {
    Widget* widget = pressedWidget_;
    // Cleared before the release is sent, so a handler that calls PressWidget starts a new press
    // instead of ending this one twice.
    ClearPressedWidget();
    if (widget == nullptr) {
        return;
    }
    Point16 origin;
    widget->GetAbsoluteOrigin(origin);
    Hold hold(widget);
    widget->LButtonUp(UiEvent(platform::WM_LBUTTONUP, widget, origin, 0, 0));
    // As after a real release, the capture the press took is given back.
    if (capture_ == widget) {
        capture_ = nullptr;
    }
}

void UiScreen::ClearPressedWidget() {
    pressedWidget_ = nullptr;
    pressCountdown_ = 0;
}

// Answers the previous holder. Null means either that there was none or that it refused to let go,
// so a caller that must know should ask for the focus afterwards.
Widget* UiScreen::SetFocus(Widget* widget) {
    if (widget == focus_) {
        return focus_;
    }
    Widget* previous = focus_;
    if (previous != nullptr) {
        Hold hold(previous);
        if (previous->LoseFocus() == 0) {
            return nullptr;
        }
    }
    focus_ = widget;
    if (widget != nullptr) {
        Hold hold(widget);
        widget->GainFocus();
    }
    return previous;
}

// Neither widget is told about the change.
Widget* UiScreen::SetCapture(Widget* widget) {
    Widget* previous = capture_;
    capture_ = widget;
    return previous;
}

Widget* UiScreen::SetHover(Widget* widget) {
    Widget* previous = hoverWidget_;
    if (previous == widget) {
        return previous;
    }
    // Set before the callbacks, so they already see the new widget, and the old one no longer
    // counts as hovered if it is deleted while leaving.
    hoverWidget_ = widget;
    if (previous != nullptr) {
        Hold hold(previous);
        previous->MouseLeave();
    }
    if (widget != nullptr) {
        Hold hold(widget);
        widget->MouseEnter();
    }
    return previous;
}

void UiScreen::StopRepeat() {
    // May be called when nothing repeats; the window timer is removed only if one was started.
    if (repeatTimer_ != 0) {
        WindowTimerRemove(GetMainWindow(), kUiRepeatTimer);
    }
    repeatTimer_ = 0;
    repeatCount_ = 0;
}
