/*
 * Turns mouse presses and drags into button looks, and into the selection of a group's children. A
 * press changes a button's look first and is then passed to Widget; moves while it is held swap
 * between the pressed look and the one before it, and the release ends the hold. The scroll thumb
 * reuses the press and release but moves itself instead of changing its look on a drag. A group
 * works from its children's notifications: it settles who is selected and passes the event on, or
 * stops it when a deselection is refused.
 */
#include "engine/ui/ui_buttons.h"

#include "engine/ui/ui_layout.h"

namespace {

// Left and top are inside, right and bottom are not: a rect from 10 to 20 holds x 10 to 19.
bool InRect(const Rect16& r, Point16 p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// Three-state goes from up to down to third and back to up; push, toggle and radio flip between up
// and down; inert and unknown styles keep their look.
std::uint32_t ButtonAdvance(std::uint32_t style, std::uint32_t visual) {
    if (style == kButtonThreeState) {
        return visual == kUiVisualUp ? kUiVisualDown : visual == kUiVisualDown ? kUiVisualThird : kUiVisualUp;
    }
    if (style <= kButtonRadio) {
        return visual == kUiVisualUp ? kUiVisualDown : kUiVisualUp;
    }
    return visual;
}

// With two looks a step back equals a step on, so only three-state needs an order of its own.
std::uint32_t ButtonGoBack(std::uint32_t style, std::uint32_t visual) {
    if (style == kButtonThreeState) {
        return visual == kUiVisualUp ? kUiVisualThird : visual == kUiVisualDown ? kUiVisualUp : kUiVisualDown;
    }
    return ButtonAdvance(style, visual);
}

// ---- Button ----

Button::Button(std::uint16_t id, std::uint32_t style) : Widget(id) {
    SetKind(kUiKindButton);
    SetStyle(style);
}

Button::Button(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kUiKindButton);
    SetStyle(UiReadU16(stream, swap));
}

void Button::SetStyle(std::uint32_t style) {
    style_ = style;
    if (style == kButtonRadio) {
        SetSelectAction(kUiActOnUp);
    }
}

void Button::ShowVisual(std::uint32_t visual) {
    // A drag asks for a look on each move; this test keeps it from redrawing when nothing changed.
    if (visual != GetVisualState()) {
        SetVisualState(visual);
        Invalidate();
    }
}

std::uint16_t Button::LButtonDown(const UiEvent& event) {
    if (style_ == kButtonPush || style_ == kButtonRadio) {
        ShowVisual(kUiVisualDown);
    } else if (style_ == kButtonToggle || style_ == kButtonThreeState) {
        ShowVisual(ButtonAdvance(style_, GetVisualState()));
    }
    // Saved after the change, so it is the look for a pointer on the button. A three-state button
    // pressed while down saves third: dragged off it shows down, dragged back it shows third
    // again.
    savedVisual_ = GetVisualState();
    held_ = true;
    return Widget::LButtonDown(event);
}

std::uint16_t Button::LButtonUp(const UiEvent& event) {
    // Raised before Widget handles the release, so whatever that sets off sees the button up.
    if (style_ == kButtonPush && HitTest(event.point) != 0) {
        ShowVisual(kUiVisualUp);
    }
    const std::uint16_t answer = Widget::LButtonUp(event);
    // Cleared only after Widget's handling, so code reached from there still finds IsHeld true.
    held_ = false;
    // A radio press dragged off shows its selected flag again, not the look of the drag.
    if (style_ == kButtonRadio) {
        ShowVisual(IsSelected() != 0 ? kUiVisualDown : kUiVisualUp);
    }
    return answer;
}

std::uint16_t Button::MouseMove(const UiEvent& event) {
    // A drag that began elsewhere arrives with the left button down too; held_ tells it apart from
    // this button's own press.
    if ((event.wParam & kUiKeyLeftButton) == 0 || style_ == kButtonInert || !held_) {
        return 0;
    }
    Rect16 own;
    GetAbsoluteRect(own);
    ShowVisual(InRect(own, event.point) ? savedVisual_ : ButtonGoBack(style_, savedVisual_));
    return 1;
}

void Button::SetSelected(std::uint16_t state) {
    // Only a radio button ties its look to the selected flag; the look of the other styles is
    // moved by presses.
    if (style_ == kButtonRadio) {
        SetVisualState(state != 0 ? kUiVisualDown : kUiVisualUp);
    }
    Widget::SetSelected(state);
}

// ---- ScrollThumb ----

ScrollThumb::ScrollThumb(std::uint16_t id) : Button(id) {
    SetKind(kUiKindScrollThumb);
    SetAutoRepeat(1);
}

ScrollThumb::ScrollThumb(ByteStream& stream, std::uint16_t swap) : Button(stream, swap) {
    // The Button constructor has already set its own kind, so this has to come after it.
    SetKind(kUiKindScrollThumb);
    SetAutoRepeat(1);
}

std::uint16_t ScrollThumb::LButtonDown(const UiEvent& event) {
    Point16 at;
    GetAbsoluteOrigin(at);
    // The grip is kept relative to the thumb's corner, so the thumb does not jump to the pointer
    // on the first move.
    grab_ = Point16{static_cast<std::int16_t>(event.point.x - at.x), static_cast<std::int16_t>(event.point.y - at.y)};
    return Button::LButtonDown(event);
}

// Button::MouseMove is not called, so the thumb keeps its pressed look and goes on following the
// pointer outside its own rect.
std::uint16_t ScrollThumb::MouseMove(const UiEvent& event) {
    if ((event.wParam & kUiKeyLeftButton) == 0 || !IsHeld()) {
        return 0;
    }
    Point16 parentAt;
    if (GetParent() != nullptr) {
        GetParent()->GetAbsoluteOrigin(parentAt);
    }
    // Starting from the present origin leaves an axis that is not set in axis_ where it is: bit 1
    // frees x, bit 2 frees y.
    Point16 to = GetOrigin();
    if ((axis_ & 1) != 0) {
        // Origins are relative to the parent. With the pointer at 150, a grip of 7 and the parent
        // at 40, the thumb goes to 150 - 7 - 40 = 103.
        to.x = static_cast<std::int16_t>(event.point.x - grab_.x - parentAt.x);
    }
    if ((axis_ & 2) != 0) {
        to.y = static_cast<std::int16_t>(event.point.y - grab_.y - parentAt.y);
    }
    if (limited_) {
        to.x = to.x < limits_.left ? limits_.left : (to.x > limits_.right ? limits_.right : to.x);
        to.y = to.y < limits_.top ? limits_.top : (to.y > limits_.bottom ? limits_.bottom : to.y);
    }
    if (to.x != GetOrigin().x || to.y != GetOrigin().y) {
        SetOrigin(to);
    }
    return 1;
}

std::uint16_t ScrollThumb::Repeat(const UiEvent& event) {
    // The 0 marks a report made during the hold; LButtonUp sends the same code with 1 as the final
    // one.
    return Notify(UiEvent(kUiScrolled, this, event.point, 0, 0));
}

std::uint16_t ScrollThumb::LButtonUp(const UiEvent& event) {
    // Read first, because Button::LButtonUp clears the flag.
    const bool wasHeld = IsHeld();
    const std::uint16_t answer = Button::LButtonUp(event);
    if (wasHeld) {
        Notify(UiEvent(kUiScrolled, this, event.point, 1, 0));
    }
    return answer;
}

// ---- ButtonGroup ----

ButtonGroup::ButtonGroup(std::uint16_t id) : Widget(id) {
    SetKind(kUiKindButtonGroup);
}

ButtonGroup::ButtonGroup(std::uint16_t id, Point16 origin, Point16 size)
    : Widget(id, origin, size, kUiDefaultDrawOrder) {
    SetKind(kUiKindButtonGroup);
}

ButtonGroup::ButtonGroup(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kUiKindButtonGroup);
}

ButtonGroup::~ButtonGroup() {
    SetLastChosen(nullptr);
}

void ButtonGroup::SetLastChosen(Widget* child) {
    // Retain comes before Release so that choosing the same child again cannot drop its last
    // reference in between.
    if (child != nullptr) {
        child->Retain();
    }
    if (lastChosen_ != nullptr) {
        lastChosen_->Release();
    }
    lastChosen_ = child;
}

Widget* ButtonGroup::GetLastChosen() {
    // A child that left the group is noticed here, on the next question; until then the reference
    // keeps the pointer valid to look up.
    if (lastChosen_ != nullptr && IndexOfChild(lastChosen_) == 0xFFFFFFFFu) {
        SetLastChosen(nullptr);
    }
    return lastChosen_;
}

Widget* ButtonGroup::GetSelected(int n) const {
    for (int i = 0; i < ChildCount(); ++i) {
        Widget* child = GetChild(std::int16_t(i));
        // n goes down only on selected children. With children 1 and 3 selected, n = 1 passes over
        // child 1 and returns child 3; a negative n finds none.
        if (child->IsSelected() == 1 && n-- == 0) {
            return child;
        }
    }
    return nullptr;
}

std::uint16_t ButtonGroup::GetSelectedId() const {
    const Widget* first = GetSelected(0);
    return first != nullptr ? first->GetId() : std::uint16_t(0xFFFF);
}

int ButtonGroup::CountSelected() const {
    int n = 0;
    for (int i = 0; i < ChildCount(); ++i) {
        n += GetChild(std::int16_t(i))->IsSelected() == 1 ? 1 : 0;
    }
    return n;
}

void ButtonGroup::ChooseAlone(Widget* child) {
    for (int i = 0; i < ChildCount(); ++i) {
        Widget* other = GetChild(std::int16_t(i));
        // The others are cleared before the child is set, so two are not selected at once on the
        // way.
        if (other != child && other->IsSelected() != 0) {
            other->SetSelected(0);
        }
    }
    SetLastChosen(child);
    child->SetSelected(1);
}

// Selecting always succeeds and moves the last chosen child. Deselecting is refused when this is
// the only one selected and none is not allowed; with two selected, one may go.
std::uint16_t ButtonGroup::Toggle(Widget* child) {
    if (child->IsSelected() == 0) {
        SetLastChosen(child);
        child->SetSelected(1);
        return 1;
    }
    if (!MayDeselect()) {
        return 0;
    }
    child->SetSelected(0);
    return 1;
}

// The last chosen child is the fixed end and is not moved here. If it is child 2, choosing 5
// selects 2 to 5, and choosing 0 next selects 0 to 2 and clears 3 to 5.
void ButtonGroup::ChooseRange(Widget* child) {
    Widget* last = GetLastChosen();
    if (last == nullptr) {
        ChooseAlone(child);
        return;
    }
    const auto a = static_cast<int>(IndexOfChild(last));
    const auto b = static_cast<int>(IndexOfChild(child));
    const int from = a < b ? a : b;
    const int to = a < b ? b : a;
    for (int i = 0; i < ChildCount(); ++i) {
        Widget* w = GetChild(std::int16_t(i));
        const std::uint16_t want = i >= from && i <= to ? 1 : 0;
        if (w->IsSelected() != want) {
            w->SetSelected(want);
        }
    }
}

std::uint16_t ButtonGroup::HandleEvent(const UiEvent& event) {
    Widget* child = event.widget;
    // Only direct children take part in the selection; events of deeper widgets pass straight on.
    if (child == nullptr || child->GetParent() != this) {
        return Widget::HandleEvent(event);
    }
    const bool ctrl = (event.wParam & kUiKeyControl) != 0;
    const bool shift = (event.wParam & kUiKeyShift) != 0;
    if (event.code == kUiSelected) {
        std::uint16_t done = 1;
        // Mode 0 ignores the keys and mode 3 toggles on each event. Mode 1 toggles on ctrl and
        // takes a range on shift, mode 2 the other way round; with both keys down, toggling wins
        // in either. Other modes leave the selection alone but still pass the event on.
        switch (selectMode_) {
        case 0:
            ChooseAlone(child);
            break;
        case 1:
            if (ctrl) {
                done = Toggle(child);
            } else if (shift) {
                ChooseRange(child);
            } else {
                ChooseAlone(child);
            }
            break;
        case 2:
            if (shift) {
                done = Toggle(child);
            } else if (ctrl) {
                ChooseRange(child);
            } else {
                ChooseAlone(child);
            }
            break;
        case 3:
            done = Toggle(child);
            break;
        default:
            break;
        }
        // A refused change ends here as handled, so Widget's handling does not hear of a selection
        // that did not happen.
        if (done == 0) {
            return 1;
        }
    } else if (event.code == kUiDeselected) {
        if (!MayDeselect()) {
            return 1;
        }
        child->SetSelected(0);
    }
    return Widget::HandleEvent(event);
}

void ButtonGroup::SetButtonStateAt(std::uint16_t mode, int index, std::uintptr_t wParam) {
    if (Widget* child = GetChild(std::int16_t(index)); index >= 0 && index < ChildCount() && child != nullptr) {
        child->SetSelectState(mode, wParam);
    }
}

void ButtonGroup::SetButtonState(std::uint16_t mode, std::uint16_t childId, std::uintptr_t wParam) {
    for (int i = 0; i < ChildCount(); ++i) {
        // The first child with the id is taken, even if others share it; an unknown id changes
        // nothing.
        if (GetChild(std::int16_t(i))->GetId() == childId) {
            SetButtonStateAt(mode, i, wParam);
            return;
        }
    }
}

void ButtonGroup::ToggleButtonAt(int index, std::uintptr_t wParam) {
    if (index < 0 || index >= ChildCount()) {
        return;
    }
    Widget* child = GetChild(std::int16_t(index));
    // Any non-zero selected state counts as on and is turned to 0.
    child->SetSelectState(child->IsSelected() != 0 ? 0 : 1, wParam);
}

void ButtonGroup::ToggleButton(std::uint16_t childId, std::uintptr_t wParam) {
    for (int i = 0; i < ChildCount(); ++i) {
        if (GetChild(std::int16_t(i))->GetId() == childId) {
            ToggleButtonAt(i, wParam);
            return;
        }
    }
}

void ButtonGroup::ShowChildrenInState(std::uint16_t show, std::uint16_t selected) {
    for (int i = 0; i < ChildCount(); ++i) {
        Widget* child = GetChild(std::int16_t(i));
        // The state is compared exactly, so children in another state keep their visibility.
        if (child->IsSelected() == selected) {
            child->Show(show);
        }
    }
}
