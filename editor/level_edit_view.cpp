/*
 * Turns mouse, key and timer events over the scrolling level pane into a cell cursor, and hands
 * the editing itself to a table of hooks. A mouse position goes through PickCell, which obeys the
 * axis locks, then to the coordinate display, the cursor picture and last the cursorMoved hook.
 * Presses and other keys go to the hooks, which read the cursor and mode back from the view.
 * Entering the view starts the edge-scroll timer and takes the mouse capture; leaving undoes both.
 */
#include "editor/level_edit_view.h"

#include <algorithm>
#include <cctype>
#include <type_traits>
#include <utility>

#include "editor/editor_panel.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/cursor.h"
#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "game/session/game_view.h"
#include "game/world/projection.h"

namespace {

LevelEditViewHooks gHooks;
EditorInputQueries gQueries;
LevelEditView* gView = nullptr;

constexpr std::int16_t kEdgeReach = 20;
constexpr std::int16_t kEdgeReachBottom = 27;
constexpr std::int16_t kEdgeStepX = 40;
constexpr std::int16_t kEdgeStepY = 54;

// Returns a reference, so assigning to the result writes into the cell. Any axis other than X or Y
// means z, so callers check the range first where it comes from outside.
std::int16_t& Along(CellPoint& cell, int axis) {
    return axis == kEditAxisX ? cell.x : axis == kEditAxisY ? cell.y : cell.z;
}

// A missing hook does nothing and answers 0.
template <class R, class... P, class... A> R Call(R (*hook)(LevelEditView&, P...), LevelEditView& view, A&&... args) {
    if constexpr (std::is_void_v<R>) {
        if (hook != nullptr) {
            hook(view, std::forward<A>(args)...);
        }
    } else {
        return hook != nullptr ? hook(view, std::forward<A>(args)...) : R{};
    }
}

} // namespace

LevelEditViewHooks& GetLevelEditViewHooks() {
    return gHooks;
}

EditorInputQueries& GetEditorInputQueries() {
    return gQueries;
}

// An installed query replaces the real keyboard; without one the live input state answers.
// EditorCursorPos works the same way.
std::uint16_t EditorKeyDown(std::uint32_t virtualKey) {
    return gQueries.keyDown != nullptr ? gQueries.keyDown(virtualKey) : InputKeyDown(virtualKey);
}

Point16 EditorCursorPos() {
    return gQueries.cursorPos != nullptr ? gQueries.cursorPos() : CursorGetPos();
}

LevelEditView::LevelEditView(std::uint16_t id) : ScrollPane(id) {
    Construct();
}

LevelEditView::LevelEditView(ByteStream& stream, std::uint16_t swap) : ScrollPane(stream, swap) {
    Construct();
}

// Shared by both constructors. The cursor picture is looked up among the pane's items and may be
// missing, which is why its users test for null.
void LevelEditView::Construct() {
    SetKind(kWidgetTypeLevelEditView);
    // A press acts at once and repeats while held, so holding the button paints.
    SetPressAction(kUiActOnDown);
    SetAutoRepeat(1);
    cursorPicture_ = FindItem(kEditCursorItem);
    gView = this;
}

LevelEditView::~LevelEditView() {
    // The hook runs first, while the view is still whole, because it may release state bound to
    // this view.
    Call(gHooks.destroyed, *this);
    if (edgeTimer_ != 0) {
        WindowTimerRemove(GetMainWindow(), edgeTimer_);
    }
    // A view made later may have taken the global over; it then stays registered.
    if (gView == this) {
        gView = nullptr;
    }
}

// Null when there is no parent or it is not a ScrollView; callers then skip scrolling.
ScrollView* LevelEditView::Scroller() const {
    return dynamic_cast<ScrollView*>(GetParent());
}

// A pixel gives two coordinates and a cell needs three, so one axis is held at the cursor's value
// for the conversion: z if locked, else y if locked, else x. The remaining locks are applied
// afterwards. With y and z locked and the cursor at (5, 7, 2), a pixel converting to (9, 3, 2)
// yields (9, 7, 2), provided that lies above the minimum.
CellPoint LevelEditView::PickCell(Point16 point) {
    const LevelPixel viewPixel{static_cast<std::int16_t>(point.x - kEditViewInset),
                               static_cast<std::int16_t>(point.y - kEditViewInset)};
    const int axis = locks_[kEditAxisZ] != 0 ? kEditAxisZ : locks_[kEditAxisY] != 0 ? kEditAxisY : kEditAxisX;
    CellPoint cell = cursor_;
    ViewPixelToCell(viewPixel, cell, axis, Along(cursor_, axis));
    for (int a = 0; a < 3; ++a) {
        std::int16_t& c = Along(cell, a);
        if (locks_[a] != 0) {
            c = Along(cursor_, a);
        }
        // The lower bound applies to locked axes as well, so a smaller value set from outside is
        // raised at the next pick.
        c = std::max(c, kEditCursorMin);
    }
    cursor_ = cell;
    return cell;
}

// A null point means the present mouse position. Outside the view nothing changes. The hook comes
// last because it reads the new cursor.
void LevelEditView::UpdateCursor(const Point16* point, std::uint16_t force) {
    const Point16 at = point != nullptr ? *point : EditorCursorPos();
    if (HitTest(at) == 0) {
        return;
    }
    PickCell(at);
    EditorShowCoordinates(cursor_);
    PlaceCursorPicture(force);
    Call(gHooks.cursorMoved, *this);
}

void LevelEditView::PlaceCursorPicture(std::uint16_t force) {
    if (cursorPicture_ == nullptr) {
        return;
    }
    LevelPixel pixel;
    CellToViewPixel(cursor_, pixel);
    const Point16 place{static_cast<std::int16_t>(pixel.x + kEditCursorPictureShift),
                        static_cast<std::int16_t>(pixel.y + kEditCursorPictureShift)};
    // Without force, a visible picture already in place is left alone, so moving within one cell
    // costs no redraw.
    if (force == 0 && place == cursorPicture_->GetOrigin() && cursorPicture_->IsVisible() != 0) {
        return;
    }
    // The level under the old place is the game view's to redraw.
    if (const DirtyRectList list = GameViewDirtyList(); list != 0) {
        // This must come before SetOrigin, while the picture still covers its old place. The
        // previous list is restored at once, so the new place is recorded there.
        const DirtyRectList previous = DirtyRectSetCurrent(list);
        cursorPicture_->Invalidate();
        DirtyRectSetCurrent(previous);
    }
    cursorPicture_->Show(1);
    cursorPicture_->SetOrigin(place);
}

void LevelEditView::InvalidateCursor() {
    if (cursorPicture_ != nullptr) {
        cursorPicture_->Invalidate();
    }
}

std::int16_t LevelEditView::GetAxis(int axis) const {
    // Along needs a cell it may write to, so this const method works on a copy.
    CellPoint cell = cursor_;
    return axis >= kEditAxisX && axis <= kEditAxisZ ? Along(cell, axis) : std::int16_t{0};
}

// The picture is placed directly first, because UpdateCursor does nothing while the mouse is
// outside the view. With the mouse inside, the cell is picked again around the new value: setting
// z to 4 while z is locked keeps 4 and finds x and y at that height.
void LevelEditView::SetAxis(int axis, std::int16_t value) {
    if (axis < kEditAxisX || axis > kEditAxisZ) {
        return;
    }
    Along(cursor_, axis) = value;
    if (axis == kEditAxisZ) {
        anchor_.z = value;
    }
    PlaceCursorPicture(1);
    UpdateCursor(nullptr, 1);
}

// Takes the cell as given, without the minimum, the coordinate display or the cursorMoved hook.
void LevelEditView::SetCursor(const CellPoint& cell) {
    cursor_ = cell;
    anchor_.z = cell.z;
    PlaceCursorPicture(0);
}

// A nonzero value holds that axis at the cursor's coordinate in PickCell. Other code uses (0, 0,
// 1) as the normal state: x and y follow the mouse at a fixed height.
void LevelEditView::SetAxisLocks(std::uint16_t x, std::uint16_t y, std::uint16_t z) {
    locks_[kEditAxisX] = x;
    locks_[kEditAxisY] = y;
    locks_[kEditAxisZ] = z;
}

std::uint16_t LevelEditView::GetAxisLock(int axis) const {
    return axis >= kEditAxisX && axis <= kEditAxisZ ? locks_[axis] : std::uint16_t{0};
}

void LevelEditView::SetMode(std::uint16_t newMode, std::uint16_t oldMode) {
    // The hook runs before the store, so GetMode still answers the old mode inside it.
    Call(gHooks.setMode, *this, newMode, oldMode);
    mode_ = newMode;
}

void LevelEditView::ScrollTo(Point16 offset) {
    ScrollPane::ScrollTo(offset);
    GameViewFollowLevelPixel(LevelPixel{offset.x, offset.y});
    InvalidateCursor();
}

void LevelEditView::ScrollToXY(std::int16_t x, std::int16_t y) {
    ScrollTo(Point16{x, y});
}

void LevelEditView::ScrollBy(std::int16_t dx, std::int16_t dy) {
    ScrollView* scroller = Scroller();
    if (GameViewIsScrolling() == 0 || scroller == nullptr) {
        return;
    }
    const Point16 offset = scroller->GetScrollOffset();
    scroller->SetScrollOffset(
        Point16{static_cast<std::int16_t>(offset.x + dx), static_cast<std::int16_t>(offset.y + dy)});
    // The mouse has not moved, but a different cell now lies under it, so the cursor is picked
    // again.
    const Point16 mouse = EditorCursorPos();
    UpdateCursor(&mouse, 1);
}

std::uint16_t LevelEditView::MouseMove(const UiEvent& event) {
    // A release gives the capture back; edge scrolling needs it again while the mouse is still here.
    if (UiScreen* screen = GetScreen(); screen != nullptr && IsHover() != 0 && screen->GetCapture() == nullptr) {
        screen->SetCapture(this);
    }
    UpdateCursor(&event.point, 0);
    return 1;
}

// Frees the named axis and locks the other two. The default case serves Z, as Char passes no other
// letter.
void LevelEditView::LockAxes(std::uint32_t upper) {
    switch (upper) {
    case 'X':
        SetAxisLocks(0, 1, 1);
        break;
    case 'Y':
        SetAxisLocks(1, 0, 1);
        break;
    default:
        SetAxisLocks(1, 1, 0);
        break;
    }
}

std::uint16_t LevelEditView::Char(const UiEvent& event) {
    // The cast to unsigned char keeps toupper's argument in its valid range for characters above
    // 127.
    const auto upper = static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(event.wParam & 0xFF)));
    if (upper == 'X' || upper == 'Y' || upper == 'Z') {
        LockAxes(upper);
        // The cursor snaps to the free axis at once instead of waiting for the next mouse move.
        UpdateCursor(nullptr, 1);
        return 1;
    }
    return Call(gHooks.character, *this, upper);
}

std::uint16_t LevelEditView::KeyUp(const UiEvent& event) {
    const auto key = static_cast<std::uint32_t>(event.wParam);
    // Virtual key codes of letters equal their capitals, so no case folding is needed here.
    // Releasing one of the three restores the normal locks even if another is still held.
    if (key == 'X' || key == 'Y' || key == 'Z') {
        SetAxisLocks(0, 0, 1);
        UpdateCursor(nullptr, 1);
        return 1;
    }
    return Call(gHooks.keyUp, *this, key);
}

std::uint16_t LevelEditView::Timer(const UiEvent& event) {
    if (event.wParam != kEdgeScrollTimer) {
        return Widget::Timer(event);
    }
    ScrollView* scroller = Scroller();
    const bool alt = EditorKeyDown(platform::VK_LMENU) != 0 || EditorKeyDown(platform::VK_RMENU) != 0;
    if (!alt || GameViewIsScrolling() == 0 || scroller == nullptr) {
        // The timer is ours, so it counts as handled even when Alt is up or scrolling is off.
        return 1;
    }
    const Point16 m = EditorCursorPos();
    Rect16 r;
    GetAbsoluteRect(r);
    bool moved = false;
    const auto shift = [&](std::int16_t dx, std::int16_t dy) {
        // The offset is read afresh for each shift, so in a corner the vertical step adds to the
        // horizontal one.
        const Point16 offset = scroller->GetScrollOffset();
        scroller->SetScrollOffset(
            Point16{static_cast<std::int16_t>(offset.x + dx), static_cast<std::int16_t>(offset.y + dy)});
        moved = true;
    };
    // With the right edge at 640, scrolling starts at x = 620 and moves 40 pixels a tick. The
    // right edge is tested before the left, and the bottom before the top.
    if (m.x + kEdgeReach >= r.right) {
        shift(kEdgeStepX, 0);
    } else if (m.x - kEdgeReach <= r.left) {
        shift(-kEdgeStepX, 0);
    }
    if (m.y + kEdgeReachBottom >= r.bottom) {
        shift(0, kEdgeStepY);
    } else if (m.y - kEdgeReach <= r.top) {
        shift(0, -kEdgeStepY);
    }
    if (moved) {
        // One update after both shifts is enough, using the same mouse position that was tested.
        UpdateCursor(&m, 1);
    }
    return 1;
}

void LevelEditView::MouseEnter() {
    // A full timer table leaves the view without edge scrolling.
    edgeTimer_ = WindowTimerAdd(GetMainWindow(), kEdgeScrollTimer, kEdgeScrollMs) == 0 ? kEdgeScrollTimer : 0;
    if (UiScreen* screen = GetScreen(); screen != nullptr) {
        screen->SetCapture(this);
    }
    if (mode_ == kEditModePaste || mode_ == kEditModeBrush) {
        Call(gHooks.previewsShown, *this, std::uint16_t{1});
    }
    Widget::MouseEnter();
}

void LevelEditView::MouseLeave() {
    if (cursorPicture_ != nullptr) {
        cursorPicture_->Show(0);
    }
    if (edgeTimer_ != 0) {
        WindowTimerRemove(GetMainWindow(), edgeTimer_);
        edgeTimer_ = 0;
    }
    // Only the view's own capture is given back; one that another widget has taken stays.
    if (UiScreen* screen = GetScreen(); screen != nullptr && screen->GetCapture() == this) {
        screen->ReleaseCapture();
    }
    if (mode_ == kEditModePaste || mode_ == kEditModeBrush) {
        Call(gHooks.previewsShown, *this, std::uint16_t{0});
    }
    Widget::MouseLeave();
}

// Auto-repeat brings a held button here again and again; the hook decides which actions may
// repeat.
std::uint16_t LevelEditView::Click(const UiEvent& event) {
    return Call(gHooks.click, *this, event);
}

// Must be paired with AttachTheme: one before the world theme changes, the other after.
void LevelEditView::DetachTheme() {
    Call(gHooks.detachTheme, *this);
}

void LevelEditView::AttachTheme() {
    Call(gHooks.attachTheme, *this);
}

std::uint16_t LevelEditView::FillMarks() {
    return Call(gHooks.fillMarks, *this);
}

std::uint16_t LevelEditView::EraseMarks() {
    return Call(gHooks.eraseMarks, *this);
}

std::uint16_t LevelEditView::CopyMarks() {
    return Call(gHooks.copyMarks, *this);
}

// Answers 0 when no hook is installed, so pasting is then unavailable.
std::uint16_t LevelEditView::CanPaste() {
    return Call(gHooks.canPaste, *this);
}

void LevelEditView::ClearMarks() {
    Call(gHooks.clearMarks, *this);
}

void LevelEditView::AddMark(const CellPoint& cell, std::uint16_t frame) {
    Call(gHooks.addMark, *this, cell, frame);
}

void LevelEditView::StartBrush() {
    Call(gHooks.startBrush, *this);
}

void LevelEditView::ClearBrush() {
    Call(gHooks.clearBrush, *this);
}

// Null until a view is constructed and again once the registered one is destroyed.
LevelEditView* GetLevelEditView() {
    return gView;
}

// Clears the hooks and input queries but leaves the registered view; the hooks must be installed
// again before it can edit.
void LevelEditViewReset() {
    gHooks = LevelEditViewHooks{};
    gQueries = EditorInputQueries{};
}
