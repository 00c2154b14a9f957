/*
 * Gives widgets and items their shared base: reference counting, the stored object record,
 * visibility and placement. An object keeps an origin relative to its parent; UiPlaceOrigin turns
 * it into a placed origin from the alignment and keep-inside mode, and the absolute variants add
 * up the placed origins along the parent chain. Draw and Invalidate do nothing here, so moving or
 * showing an object has a visible effect through the overrides of derived classes.
 */
#include "engine/ui/ui_object.h"

#include "engine/display/screen.h"
#include "engine/ui/ui_layout.h"

// An object starts with one reference, so a Release without an earlier Retain deletes it. The
// count stops at 0 instead of wrapping to 65535. After this call the caller must not touch the
// object unless it holds another reference.
void UiBase::Release() {
    if (refCount_ > 0) {
        --refCount_;
    }
    if (refCount_ < 1) {
        delete this;
    }
}

UiObject::UiObject() = default;

UiObject::UiObject(std::uint16_t id) : id_(id) {}

UiObject::UiObject(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder)
    : id_(id), origin_(origin), size_(size), drawOrder_(drawOrder), sizeMode_(kUiSizeOwn) {}

UiObject::UiObject(std::uint16_t id, const Rect16& rect, std::uint16_t drawOrder)
    : id_(id), origin_{rect.left, rect.top}, size_{std::int16_t(rect.right - rect.left),
                                                   std::int16_t(rect.bottom - rect.top)},
      drawOrder_(drawOrder), sizeMode_(kUiSizeOwn) {}

UiObject::UiObject(ByteStream& stream, std::uint16_t swap) {
    UiObject::Read(stream, swap, 0);
}

// The reads follow the order of the record, eight 16-bit fields, and must not be rearranged.
std::uint16_t UiObject::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t) {
    id_ = UiReadU16(stream, swap);
    origin_.x = UiReadI16(stream, swap);
    origin_.y = UiReadI16(stream, swap);
    sizeMode_ = UiReadU16(stream, swap);
    size_.x = UiReadI16(stream, swap);
    size_.y = UiReadI16(stream, swap);
    drawOrder_ = UiReadU16(stream, swap);
    alignment_ = UiReadU16(stream, swap);
    // These three are not in the record; a derived constructor sets its own kind after this has
    // run.
    kind_ = kUiKindObject;
    shown_ = 1;
    keepInside_ = kUiKeepFree;
    // Failure is checked once at the end, so on 0 the fields have already been overwritten.
    return ByteStreamFailed(stream) ? 0 : 1;
}

Point16 UiObject::GetSize() {
    // The question passes up the chain until a parent has a size of its own; without a parent the
    // size is 0 by 0.
    if (sizeMode_ == kUiSizeParent) {
        return parent_ != nullptr ? parent_->GetSize() : Point16{};
    }
    return size_;
}

void UiObject::Draw(const Rect16&) {}

void UiObject::Invalidate() {}

void UiObject::SetOrigin(Point16 origin) {
    Invalidate();
    origin_ = origin;
    Invalidate();
}

void UiObject::SetOriginXY(std::int16_t x, std::int16_t y) {
    SetOrigin(Point16{x, y});
}

void UiObject::Show(std::uint16_t shown) {
    if (shown_ == shown) {
        return;
    }
    if (shown == 0) {
        // Hiding invalidates before the flag drops and showing after it rises, so an override that
        // skips hidden objects still marks the area.
        Invalidate();
        shown_ = 0;
    } else {
        shown_ = shown;
        Invalidate();
    }
}

std::uint16_t UiObject::IsShown() const {
    for (const UiObject* o = this; o != nullptr; o = o->parent_) {
        // Just the value 1 counts as shown here, although Show stores whatever non-zero value it
        // is given.
        if (o->shown_ != 1) {
            return 0;
        }
    }
    return 1;
}

// The origin acts as an offset from the aligned place. With a parent 100 wide, an object 30 wide
// and origin x 5, centring gives 5 + 50 - 15 = 40 and right alignment 5 + 70 = 75. Centring wins
// when both flags of an axis are set.
Point16 UiPlaceOrigin(Point16 origin, Point16 size, Point16 parentSize, std::uint16_t alignFlags,
                      std::uint32_t keepInside) {
    int x = origin.x;
    int y = origin.y;
    const int pw = parentSize.x;
    const int ph = parentSize.y;
    const int w = size.x;
    const int h = size.y;
    if ((alignFlags & kAlignVCentre) != 0) {
        y += (ph >> 1) - (h >> 1);
    } else if ((alignFlags & kAlignBottom) != 0) {
        y += ph - h;
    }
    if ((alignFlags & kAlignHCentre) != 0) {
        x += (pw >> 1) - (w >> 1);
    } else if ((alignFlags & kAlignRight) != 0) {
        x += pw - w;
    }
    if (keepInside == kUiKeepInside) {
        // The far edge is applied last, so an object larger than its parent ends at pw - w, left of it.
        if (x < 1) {
            x = 0;
        }
        if (x >= pw - w) {
            x = pw - w;
        }
        if (y < 1) {
            y = 0;
        }
        if (y >= ph - h) {
            y = ph - h;
        }
    }
    return Point16{std::int16_t(x), std::int16_t(y)};
}

void UiObject::GetPlacedOrigin(Point16& out) {
    Point16 parentSize;
    if (parent_ != nullptr) {
        parentSize = parent_->GetSize();
    } else {
        // An object without a parent is placed against the screen.
        Rect16 screen;
        GetScreenRect(&screen);
        parentSize = Point16{std::int16_t(Rect16Width(screen)), std::int16_t(Rect16Height(screen))};
    }
    out = UiPlaceOrigin(origin_, GetSize(), parentSize, alignment_, keepInside_);
}

void UiObject::GetAbsoluteOrigin(Point16& out) {
    GetPlacedOrigin(out);
    for (UiObject* p = parent_; p != nullptr; p = p->parent_) {
        Point16 placed;
        p->GetPlacedOrigin(placed);
        out.x = std::int16_t(out.x + placed.x);
        out.y = std::int16_t(out.y + placed.y);
    }
}

void UiObject::GetRect(Rect16& out) {
    Point16 o;
    GetPlacedOrigin(o);
    const Point16 s = GetSize();
    out = MakeRect16(o.x, o.y, o.x + s.x, o.y + s.y);
}

void UiObject::GetAbsoluteRect(Rect16& out) {
    Point16 o;
    GetAbsoluteOrigin(o);
    const Point16 s = GetSize();
    out = MakeRect16(o.x, o.y, o.x + s.x, o.y + s.y);
}

UiItem::UiItem(ByteStream& stream, std::uint16_t swap) : UiObject(stream, swap) {
    const std::uint16_t mask = UiReadU16(stream, swap);
    // On a failed read the mask keeps its default, which draws the item in every state.
    if (!ByteStreamFailed(stream)) {
        stateMask_ = mask;
    }
}

bool UiMaskShows(std::uint16_t mask, std::uint16_t hover, std::uint16_t selected, std::uint16_t enabled,
                 std::uint32_t visualState) {
    // This value holds contradictory bits such as hover and no-hover, so it would fail the tests
    // below and has to be caught first.
    if (mask == kUiMaskAlways) {
        return true;
    }
    if ((mask & kUiMaskHover) != 0 && hover != 1) {
        return false;
    }
    if ((mask & kUiMaskNoHover) != 0 && hover != 0) {
        return false;
    }
    if ((mask & kUiMaskSelected) != 0 && selected == 0) {
        return false;
    }
    if ((mask & kUiMaskUnselected) != 0 && selected != 0) {
        return false;
    }
    if ((mask & kUiMaskEnabled) != 0 && enabled == 0) {
        return false;
    }
    if ((mask & kUiMaskDisabled) != 0 && enabled != 0) {
        return false;
    }
    // One shared state bit is enough here, whereas the other bits must each be satisfied: mask
    // 0x060 shows in state 0x040 but not in 0x080.
    if ((mask & kUiMaskVisualStates) != 0 && (visualState & mask & kUiMaskVisualStates) == 0) {
        return false;
    }
    return true;
}
