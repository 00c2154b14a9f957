/*
 * Steers which part of the level the editor shows, by moving the scroll offset of the pane that
 * holds the edit view. Requests given as a cell are projected to a level pixel and end in
 * SetScrollOffset, while arrow keys go through the edit view's own ScrollBy. The scroll lock and
 * its fixed point live in the level, whereas bookmarks live in the scroller as plain offsets. Key
 * presses are offered to the edit view first, then handled here as bookmarks, plane changes,
 * scrolling or file commands; key releases and characters are only passed on.
 */
#include "editor/level_view_scroller.h"

#include <algorithm>

#include "editor/editor_document.h"
#include "engine/ui/main_window.h"
#include "game/session/game_view.h"
#include "game/world/character.h"
#include "game/world/item.h"
#include "game/world/projection.h"
#include "game/world/world.h"
#include "platform/window.h"

namespace {

// The scroller built last; not owned here, and null when that one has been destroyed.
LevelViewScroller* gScroller = nullptr;

constexpr std::int16_t kRangeXMin = 3000;
constexpr std::int16_t kRangeXMax = 5000;
constexpr std::int16_t kRangeYMin = 2300;
constexpr std::int16_t kRangeYMax = 4200;
constexpr std::int16_t kLineX = 10;
constexpr std::int16_t kPageX = 40;
constexpr std::int16_t kLineY = 13;
constexpr std::int16_t kPageY = 54;
constexpr std::int16_t kArrowStep = 3;
constexpr CellPoint kFirstCell{100, 100, 100};
constexpr std::uint32_t kFirstBookmarkKey = platform::VK_F2;
constexpr std::uint32_t kLastBookmarkKey = platform::VK_F2 + 4;

Level* CurrentLevel() {
    World* world = GetWorld();
    return world != nullptr ? world->level : nullptr;
}

// The view goes a little right of and above a cell so that the cell is well inside it.
CellPoint NearCell(CellPoint cell) {
    cell.x = std::max<std::int16_t>(static_cast<std::int16_t>(cell.x + 5), kEditCursorMin);
    cell.y = std::max<std::int16_t>(static_cast<std::int16_t>(cell.y - 18), kEditCursorMin);
    return cell;
}

// The close is posted to the main window's queue, so the key handler that asked for it returns
// first.
void RequestClose() {
    platform::PostMessage(GetMainWindow(), platform::WM_CLOSE, 0, 0);
}

} // namespace

LevelViewScroller::LevelViewScroller(ByteStream& stream, std::uint16_t swap) : ScrollView(stream, swap) {
    SetKind(kWidgetTypeLevelViewScroller);
    gScroller = this;
    SetRange(kRangeXMin, kRangeXMax, kUiAxisX);
    SetRange(kRangeYMin, kRangeYMax, kUiAxisY);
    if (ScrollBar* bar = GetBar(kUiAxisX); bar != nullptr) {
        bar->SetLineStep(kLineX);
        bar->SetPageStep(kPageX);
    }
    if (ScrollBar* bar = GetBar(kUiAxisY); bar != nullptr) {
        bar->SetLineStep(kLineY);
        bar->SetPageStep(kPageY);
    }
    // The starting cursor and offset need the edit view, so a scroller with other content keeps
    // its offset as it is.
    if (LevelEditView* view = GetEditView(); view != nullptr) {
        view->SetCursor(kFirstCell);
        ShowCell(kFirstCell);
    }
    ClearBookmarks();
}

LevelViewScroller::~LevelViewScroller() {
    // A newer scroller may have registered itself meanwhile; the older one must not wipe that
    // pointer as it goes.
    if (gScroller == this) {
        gScroller = nullptr;
    }
}

LevelEditView* LevelViewScroller::GetEditView() const {
    // Null when the pane has no content or content of another type, so callers check before use.
    return dynamic_cast<LevelEditView*>(GetContent());
}

// Raises each coordinate to at least 10, moves the edit plane to the cell's height and puts the
// cell's projected pixel at the scroll offset. The cursor's x and y are left to the edit view.
void LevelViewScroller::ShowCell(CellPoint cell) {
    cell.x = std::max(cell.x, kEditCursorMin);
    cell.y = std::max(cell.y, kEditCursorMin);
    cell.z = std::max(cell.z, kEditCursorMin);
    if (LevelEditView* view = GetEditView(); view != nullptr) {
        view->SetAxis(kEditAxisZ, cell.z);
    }
    LevelPixel pixel;
    ProjectCell(cell, pixel);
    SetScrollOffset(Point16{pixel.x, pixel.y});
}

void LevelViewScroller::AddAxis(int axis, std::int16_t delta) {
    LevelEditView* view = GetEditView();
    if (view == nullptr) {
        return;
    }
    // Summed as int so that the clamp sees the true value before it is narrowed to 16 bits. Only z
    // is limited here; x and y go on to SetAxis unclamped.
    int value = view->GetAxis(axis) + delta;
    if (axis == kEditAxisZ) {
        value = std::clamp<int>(value, kEditZMin, kEditZMax);
    }
    view->SetAxis(axis, static_cast<std::int16_t>(value));
}

void LevelViewScroller::CentreOnLevel() {
    World* world = GetWorld();
    Level* level = CurrentLevel();
    if (level == nullptr) {
        return;
    }
    // A locked level ignores its contents: the game view is fixed at the stored point, and the
    // pane's offset is then taken from the level pixel under the pane's top left corner.
    if (LevelIsScrollFieldLocked(*level)) {
        std::int16_t x = 0;
        std::int16_t y = 0;
        LevelGetScrollFieldPoint(*level, x, y);
        GameViewLockAt(LevelPixel{x, y});
        Rect16 rect;
        GetViewRect(rect);
        LevelPixel corner;
        ViewToLevelPixel(LevelPixel{rect.left, rect.top}, corner);
        SetScrollOffset(Point16{corner.x, corner.y});
        return;
    }
    // Without a lock the target is the middle of the volumes, else the first item, else the first
    // actor. With none of these the unset cell goes on, and NearCell and ShowCell raise what is
    // too low.
    GameViewUnlock();
    CellPoint target = kUnsetCell;
    CellPoint maximum;
    CellPoint minimum;
    VolumeMapGetBounds(*level, maximum, minimum);
    // Equal corners count as having no volumes to centre on.
    if (!(maximum == minimum)) {
        // Signed halves truncate toward zero, as they always have for these boxes.
        target.x = static_cast<std::int16_t>(minimum.x + (maximum.x - minimum.x) / 2);
        // The y bounds run the other way, with minimum.y as the larger number, so the half is
        // added to maximum.y: bounds 100 and 121 give 100 + 21 / 2 = 110.
        target.y = static_cast<std::int16_t>(maximum.y + (minimum.y - maximum.y) / 2);
        target.z = static_cast<std::int16_t>(minimum.z + (maximum.z - minimum.z) / 2);
    } else if (world->items != nullptr && world->items->count > 0) {
        target = world->items->Get(0)->cell;
    } else if (world->actors != nullptr && world->actors->count > 0) {
        target = world->actors->Get(0)->position;
    }
    ShowCell(NearCell(target));
}

// The first item of type 162 in list order wins; without one the view stays where it is.
void LevelViewScroller::CentreOnStart() {
    World* world = GetWorld();
    if (world == nullptr || world->items == nullptr) {
        return;
    }
    for (int i = 0; i < world->items->count; ++i) {
        const Item* item = world->items->Get(i);
        if (item != nullptr && item->TypeId() == kTypeItem162) {
            ShowCell(NearCell(item->cell));
            return;
        }
    }
}

// Locking stores the present offset in the level as the fixed point, so the pane must already be
// where it should stay. Unlocking leaves the stored point alone and frees the game view. Scroll
// bars are shown only while unlocked.
void LevelViewScroller::SetScrollLock(std::uint16_t locked) {
    Level* level = CurrentLevel();
    if (level == nullptr) {
        return;
    }
    LevelSetScrollFieldLocked(*level, locked);
    if (locked != 0) {
        const Point16 offset = GetScrollOffset();
        LevelSetScrollFieldPoint(*level, offset.x, offset.y);
        GameViewLockAt(LevelPixel{offset.x, offset.y});
    } else {
        GameViewUnlock();
    }
    const std::uint16_t shown = locked == 0 ? 1 : 0;
    ShowScrollBars(shown);
    for (std::uint16_t axis : {kUiAxisX, kUiAxisY}) {
        if (ScrollBar* bar = GetBar(axis); bar != nullptr) {
            bar->Show(shown);
        }
    }
}

std::uint16_t LevelViewScroller::IsScrollLocked() const {
    const Level* level = CurrentLevel();
    return level != nullptr && LevelIsScrollFieldLocked(*level) ? 1 : 0;
}

void LevelViewScroller::ResetView() {
    CentreOnLevel();
    // Setting the lock to its own value brings the scroll bars in line with the level just
    // centred. For a locked level it also stores the offset CentreOnLevel has just set as the
    // fixed point.
    SetScrollLock(IsScrollLocked());
}

void LevelViewScroller::StoreBookmark(int n) {
    LevelEditView* view = GetEditView();
    // The mouse must be over the edit view, otherwise the key changes no bookmark.
    if (n < 0 || n >= kViewBookmarks || view == nullptr || view->HitTest(EditorCursorPos()) == 0) {
        return;
    }
    bookmarks_[static_cast<std::size_t>(n)] = GetScrollOffset();
}

void LevelViewScroller::GoToBookmark(int n) {
    if (n < 0 || n >= kViewBookmarks) {
        return;
    }
    const Point16 mark = bookmarks_[static_cast<std::size_t>(n)];
    // One coordinate equal to the empty mark is enough to treat the slot as unused.
    if (mark.x != kBookmarkEmpty && mark.y != kBookmarkEmpty) {
        SetScrollOffset(mark);
    }
}

void LevelViewScroller::ClearBookmarks() {
    bookmarks_.fill(Point16{kBookmarkEmpty, kBookmarkEmpty});
}

Point16 LevelViewScroller::GetBookmark(int n) const {
    return n >= 0 && n < kViewBookmarks ? bookmarks_[static_cast<std::size_t>(n)]
                                        : Point16{kBookmarkEmpty, kBookmarkEmpty};
}

// Answers 1 when the key was used and 0 when it was not, except Home, which moves the view and
// still answers 0. Letters arrive as virtual keys, so the capitals below match with or without
// Shift.
std::uint16_t LevelViewScroller::KeyDown(const UiEvent& event) {
    LevelEditView* view = GetEditView();
    if (view != nullptr) {
        if (const std::uint16_t answer = view->KeyDown(event); answer != 0) {
            return answer;
        }
    }
    const auto key = static_cast<std::uint32_t>(event.wParam);
    const bool ctrl = EditorKeyDown(platform::VK_CONTROL) != 0;
    const auto scroll = [view](std::int16_t dx, std::int16_t dy) {
        if (view != nullptr) {
            view->ScrollBy(dx, dy);
        }
        return std::uint16_t{1};
    };
    if (key >= kFirstBookmarkKey && key <= kLastBookmarkKey) {
        // Counted from F1, so F2 means bookmark 1 and F6 bookmark 5.
        const int n = static_cast<int>(key - platform::VK_F1);
        if (EditorKeyDown(platform::VK_LSHIFT) != 0) {
            StoreBookmark(n);
        } else {
            GoToBookmark(n);
        }
        return 1;
    }
    switch (key) {
    case platform::VK_HOME:
        CentreOnStart();
        return 0;
    case platform::VK_LEFT:
        return scroll(-kArrowStep, 0);
    case platform::VK_UP:
        return scroll(0, -kArrowStep);
    case platform::VK_RIGHT:
        return scroll(kArrowStep, 0);
    case platform::VK_DOWN:
        return scroll(0, kArrowStep);
    // A and Q double as plane keys: alone they raise or lower the edit plane by one, with Ctrl
    // they save or close.
    case 'A':
        if (ctrl) {
            SaveLevel(1);
        } else {
            AddAxis(kEditAxisZ, 1);
        }
        return 1;
    case 'Q':
        if (ctrl) {
            RequestClose();
        } else {
            AddAxis(kEditAxisZ, -1);
        }
        return 1;
    case 'L':
    case 'N':
    case 'S':
    case 'X':
        // Without Ctrl these letters are left unanswered, and no file command runs.
        if (!ctrl) {
            return 0;
        }
        if (key == 'L') {
            OpenLevel();
        } else if (key == 'N') {
            NewLevel();
        } else if (key == 'S') {
            SaveLevel(0);
        } else {
            RequestClose();
        }
        return 1;
    default:
        return 0;
    }
}

std::uint16_t LevelViewScroller::KeyUp(const UiEvent& event) {
    LevelEditView* view = GetEditView();
    return view != nullptr ? view->KeyUp(event) : std::uint16_t{0};
}

std::uint16_t LevelViewScroller::Char(const UiEvent& event) {
    LevelEditView* view = GetEditView();
    return view != nullptr ? view->Char(event) : std::uint16_t{0};
}

LevelViewScroller* GetLevelViewScroller() {
    return gScroller;
}
