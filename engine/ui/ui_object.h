#pragma once

// The root of the widget library's class tree: the reference-counted UiBase, UiObject (a rectangle
// with an id, a draw order and a placement rule inside its parent), the passive UiItem that only
// draws, the UiEvent every event operation takes, and the draw-ordered lists widgets keep their items
// and children in. Classes derived from these keep the virtual operations in the order declared here
// and append their own.
#include <cstdint>

#include "engine/core/byte_stream.h"
#include "engine/core/ptr_array.h"
#include "engine/display/geometry.h"

class Widget;

// Class codes the objects set as their kind.
inline constexpr std::uint16_t kUiKindObject = 0;
inline constexpr std::uint16_t kUiKindWidget = 20;
inline constexpr std::uint16_t kUiKindScreen = 32;

inline constexpr std::uint16_t kUiDefaultDrawOrder = 10;
// Keep-inside modes: 1 places freely, 2 keeps the placed origin inside the parent.
inline constexpr std::uint32_t kUiKeepFree = 1;
inline constexpr std::uint32_t kUiKeepInside = 2;
// Size modes.
inline constexpr std::uint32_t kUiSizeOwn = 0;
inline constexpr std::uint32_t kUiSizeParent = 1;
inline constexpr std::uint32_t kUiSizeItems = 2; // widgets only

// Item state-mask bits: in which widget states an item is drawn.
inline constexpr std::uint16_t kUiMaskAlways = 0xFFF;
inline constexpr std::uint16_t kUiMaskUnselected = 0x001;
inline constexpr std::uint16_t kUiMaskDisabled = 0x002;
inline constexpr std::uint16_t kUiMaskEnabled = 0x004;
inline constexpr std::uint16_t kUiMaskVisualStates = 0x1E0;
inline constexpr std::uint16_t kUiMaskSelected = 0x200;
inline constexpr std::uint16_t kUiMaskHover = 0x400;
inline constexpr std::uint16_t kUiMaskNoHover = 0x800;

// Widget notifications, sent to the parent's HandleEvent.
inline constexpr std::uint32_t kUiClicked = 1536;
inline constexpr std::uint32_t kUiSelected = 1537;
inline constexpr std::uint32_t kUiDeselected = 1538;
inline constexpr std::uint32_t kUiScrolled = 1541;
inline constexpr std::uint32_t kUiFocusGained = 1542;
inline constexpr std::uint32_t kUiFocusLost = 1543;

// The record every event operation takes. The widget and both parameters are pointer-sized: message
// 1025 passes an address.
struct UiEvent {
    std::uint32_t code = 0; // a window message number or a notification
    Widget* widget = nullptr;
    Point16 point; // the mouse in screen coordinates
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;

    UiEvent() = default;
    UiEvent(std::uint32_t c, Widget* w, Point16 p, std::uintptr_t wp, std::intptr_t lp)
        : code(c), widget(w), point(p), wParam(wp), lParam(lp) {}
    // The other fields carry nothing.
    UiEvent(Widget* w, std::uint32_t c) : code(c), widget(w) {}
};

class UiBase {
public:
    UiBase() = default;
    UiBase(const UiBase&) = delete;
    UiBase& operator=(const UiBase&) = delete;
    virtual ~UiBase() = default;

    void Retain() { ++refCount_; }
    // Below one reference the object deletes itself.
    void Release();
    std::uint16_t RefCount() const { return refCount_; }

private:
    std::uint16_t refCount_ = 1;
};

class UiObject : public UiBase {
public:
    UiObject(); // size mode 1: the parent's size
    explicit UiObject(std::uint16_t id);
    UiObject(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder);
    UiObject(std::uint16_t id, const Rect16& rect, std::uint16_t drawOrder);
    // Reads the object record.
    UiObject(ByteStream& stream, std::uint16_t swap);
    ~UiObject() override = default;

    // The 16-byte object record; the top flag is for the widget and screen readers. 1 when read whole.
    virtual std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top);
    virtual Point16 GetSize();
    virtual void Draw(const Rect16& clip);
    virtual void Invalidate();

    std::uint16_t GetKind() const { return kind_; }
    void SetKind(std::uint16_t kind) { kind_ = kind; }
    std::uint16_t GetId() const { return id_; }
    std::uint16_t GetDrawOrder() const { return drawOrder_; }
    void SetDrawOrder(std::uint16_t order) { drawOrder_ = order; }
    std::uint16_t GetAlignment() const { return alignment_; }
    void SetAlignment(std::uint16_t flags) { alignment_ = flags; }
    std::uint32_t GetKeepInside() const { return keepInside_; }
    void SetKeepInside(std::uint32_t mode) { keepInside_ = mode; }
    std::uint32_t GetSizeMode() const { return sizeMode_; }
    void SetSizeMode(std::uint32_t mode) { sizeMode_ = mode; }
    Widget* GetParent() const { return parentWidget_; }
    // Defined beside Widget, where a widget is known to be an object.
    void SetParent(Widget* parent);
    std::uint16_t IsVisible() const { return shown_; }
    Point16 GetOrigin() const { return origin_; }
    Point16 GetOwnSize() const { return size_; }

    // Both the old and the new area are redrawn.
    void SetOrigin(Point16 origin);
    void SetOriginXY(std::int16_t x, std::int16_t y);
    void SetSize(Point16 size) { size_ = size; }
    void SetSizeWH(std::int16_t w, std::int16_t h) { size_ = Point16{w, h}; }
    void Show(std::uint16_t shown);
    // The shown flag of the object and of every parent.
    std::uint16_t IsShown() const;

    void GetPlacedOrigin(Point16& out);
    void GetAbsoluteOrigin(Point16& out);
    void GetRect(Rect16& out);
    void GetAbsoluteRect(Rect16& out);

    UiObject* Self() { return this; }

    // The list comparators: greater draw order first.
    bool OrderAfter(const UiObject& other) const { return drawOrder_ > other.drawOrder_; }
    bool OrderBefore(const UiObject& other) const { return drawOrder_ < other.drawOrder_; }
    bool SameAs(const UiObject& other) const { return this == &other; }

private:
    std::uint16_t kind_ = kUiKindObject;
    std::uint16_t id_ = 0;
    Point16 origin_;
    Point16 size_;
    std::uint16_t drawOrder_ = kUiDefaultDrawOrder;
    std::uint16_t shown_ = 1;
    std::uint16_t alignment_ = 0;
    std::uint32_t keepInside_ = kUiKeepFree;
    std::uint32_t sizeMode_ = kUiSizeParent;
    // Kept as the object it is, so that sizes and places can be asked of it here.
    UiObject* parent_ = nullptr;
    Widget* parentWidget_ = nullptr;
};

// Placement of an object of size (w, h) at origin inside a parent of size (pw, ph).
Point16 UiPlaceOrigin(Point16 origin, Point16 size, Point16 parentSize, std::uint16_t alignFlags,
                      std::uint32_t keepInside);

class UiItem : public UiObject {
public:
    using UiObject::UiObject;
    // The object record, then the u16 state mask.
    UiItem(ByteStream& stream, std::uint16_t swap);

    virtual void Tick() {}

    std::uint16_t GetStateMask() const { return stateMask_; }
    void SetStateMask(std::uint16_t mask) { stateMask_ = mask; }

private:
    std::uint16_t stateMask_ = kUiMaskAlways;
};

// Whether an item of this mask is drawn in a widget in this state.
bool UiMaskShows(std::uint16_t mask, std::uint16_t hover, std::uint16_t selected, std::uint16_t enabled,
                 std::uint32_t visualState);

// The list a widget keeps its items or children in: it holds one reference of each element, releases
// them when it goes, and keeps them sorted with the greatest draw order first; a new element goes after
// every element of greater draw order and before its equals, so among equals the newest is on top.
template <class T> class UiObjectList : public PtrArray {
public:
    UiObjectList(std::uint16_t capacity, std::uint16_t growth) : PtrArray(capacity, growth) {}
    ~UiObjectList() override { ReleaseAll(); }

    T* Get(int index) const { return static_cast<T*>(PtrArrayGet(*this, index)); }
    int IndexOf(const T* element) const {
        for (int i = 0; i < count; ++i) {
            if (Get(i) == element) {
                return i;
            }
        }
        return -1;
    }
    // Takes over the caller's reference; 0 when the list cannot grow. An element already listed stays once.
    int Insert(T* element) {
        if (element == nullptr || IndexOf(element) >= 0) {
            return element != nullptr ? 1 : 0;
        }
        if ((slots == nullptr || count >= capacity) && PtrArrayGrow(*this) == 0) {
            return 0;
        }
        int position = 0;
        while (position < count && Get(position)->OrderAfter(*element)) {
            ++position;
        }
        PtrArrayShiftSlots(*this, position, 1);
        slots[position] = element;
        ++count;
        return 1;
    }
    // Takes the element out and gives its reference to the caller; 0 when it is not listed.
    int Take(const T* element) {
        const int position = IndexOf(element);
        if (position < 0) {
            return 0;
        }
        PtrArrayShiftSlots(*this, position, -1);
        --count;
        slots[count] = nullptr;
        return 1;
    }
    // Elements are taken out before they are released, so a destructor that looks at the list finds
    // only the ones still held.
    void ReleaseAll() {
        while (count > 0) {
            T* element = Get(count - 1);
            slots[--count] = nullptr;
            if (element != nullptr) {
                element->Release();
            }
        }
        PtrArrayReleaseSlots(*this);
    }
};
