/*
 * Drives the edit view by window messages and direct calls, and checks its cursor cell, cursor
 * picture, axis locks, edge scrolling and mode change. A mouse move feeds both the shared mouse
 * position and the view, which picks a cell, places the picture and starts the edge timer. The
 * timer tests then depend on order: the mouse is placed first, the held keys are set next, and
 * only then is the clock advanced and the scroll offset compared.
 */
#include "editor/level_edit_view.h"

#include "editor/tests/editor_fixture.h"
#include "engine/ui/app_clock.h"

namespace {

using namespace edtest;

// Lies well inside the scroll ranges, so the edge test can step 40 pixels across or 54 up and down
// without being held at a limit.
constexpr LevelPixel kOrigin{4000, 3400};

class EditViewTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        view_ = OpenEditView(screen_, kOrigin);
        ASSERT_NE(view_, nullptr);
    }
    // Sets the polled position and sends the same point in the message, so code that reads either
    // one sees the same place.
    void MoveMouse(Point16 p) {
        Mouse() = p;
        Send(platform::WM_MOUSEMOVE, 0, uitest::MouseAt(p.x, p.y));
    }
    std::uint16_t CharKey(std::uint32_t c) { return view_->Char(UiEvent(platform::WM_CHAR, nullptr, {}, c, 0)); }
    std::uint16_t UpKey(std::uint32_t vk) { return view_->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, {}, vk, 0)); }

    EditorScreen* screen_ = nullptr;
    LevelEditView* view_ = nullptr;
};

// The zero answer to 'A' means the view leaves that key to others; the scroller is what moves z
// with it.
TEST_F(EditViewTest, IsBuiltAsAPressThatActsAtOnceAndRepeats) {
    EXPECT_EQ(view_->GetKind(), kWidgetTypeLevelEditView);
    EXPECT_EQ(view_->GetPressAction(), kUiActOnDown);
    EXPECT_EQ(view_->GetAutoRepeat(), 1);
    ASSERT_NE(view_->GetCursorPicture(), nullptr);
    EXPECT_EQ(view_->GetCursorPicture()->GetId(), kEditCursorItem);
    EXPECT_EQ(view_->GetAxisLock(kEditAxisX), 0);
    EXPECT_EQ(view_->GetAxisLock(kEditAxisY), 0);
    EXPECT_EQ(view_->GetAxisLock(kEditAxisZ), 1);
    EXPECT_EQ(view_->KeyDown(UiEvent(platform::WM_KEYDOWN, nullptr, {}, 'A', 0)), 0);
}

TEST_F(EditViewTest, PickCellKeepsTheLockedAxesAndTheFloorOfTen) {
    struct Case {
        const char* name;
        std::uint16_t lx, ly, lz;
        CellPoint cursor;
        CellPoint under; // the cell whose corner the mouse is on
        CellPoint picked;
    };
    const Case cases[] = {
        {"the z plane", 0, 0, 1, {100, 100, 100}, {120, 90, 100}, {120, 90, 100}},
        {"along x", 0, 1, 1, {100, 100, 100}, {130, 95, 100}, {130, 100, 100}},
        {"along y", 1, 0, 1, {100, 100, 100}, {130, 95, 100}, {100, 95, 100}},
        {"along z", 1, 1, 0, {100, 100, 100}, {100, 100, 110}, {100, 100, 110}},
        {"below ten", 0, 0, 1, {100, 100, 10}, {5, 3, 10}, {10, 10, 10}},
    };
    // The cursor is set before each pick because a locked axis takes its value from it. Along x,
    // the cursor (100, 100, 100) and the mouse on (130, 95, 100) give (130, 100, 100): only x
    // comes from the mouse. Below ten, (5, 3, 10) is raised to (10, 10, 10).
    for (const Case& c : cases) {
        view_->SetCursor(c.cursor);
        view_->SetAxisLocks(c.lx, c.ly, c.lz);
        EXPECT_EQ(view_->PickCell(ScreenPointOf(c.under)), c.picked) << c.name;
        // Picking also moves the cursor, so the answer and the stored cell must agree.
        EXPECT_EQ(view_->GetCursor(), c.picked) << c.name;
    }
}

TEST_F(EditViewTest, TheCursorPictureFollowsTheMouseOverTheViewAndHidesWhenItLeaves) {
    view_->SetCursor(CellPoint{100, 100, 105});
    const CellPoint cell{110, 100, 105};
    Point16 at = ScreenPointOf(cell);
    // A point two pixels past the cell's corner must still give the same cell.
    at.x = std::int16_t(at.x + 2);
    at.y = std::int16_t(at.y + 2);
    MoveMouse(at);
    EXPECT_EQ(view_->GetCursor(), cell);
    UiItem* picture = view_->GetCursorPicture();
    LevelPixel p;
    CellToViewPixel(cell, p);
    EXPECT_EQ(picture->GetOrigin(), (Point16{std::int16_t(p.x + 20), std::int16_t(p.y + 20)}));
    EXPECT_EQ(picture->IsVisible(), 1);
    EXPECT_EQ(screen_->GetCapture(), view_);
    EXPECT_EQ(view_->GetEdgeTimer(), kEdgeScrollTimer);

    MoveMouse(Point16{630, 470});
    EXPECT_EQ(picture->IsVisible(), 0);
    EXPECT_EQ(screen_->GetCapture(), nullptr);
    EXPECT_EQ(view_->GetEdgeTimer(), 0);
    // The view could clear its own field while the window's timer ran on, so both are checked.
    EXPECT_EQ(WindowTimerRemaining(GetMainWindow(), kEdgeScrollTimer), -1);
    // Off the view the cursor stays where it was.
    view_->UpdateCursor(nullptr, 1);
    EXPECT_EQ(view_->GetCursor(), cell);
}

TEST_F(EditViewTest, AxisKeysRestrictTheCursorWhileHeld) {
    struct Case {
        std::uint32_t c;
        std::uint16_t lx, ly, lz;
    };
    const Case cases[] = {{'x', 0, 1, 1}, {'X', 0, 1, 1}, {'y', 1, 0, 1}, {'Z', 1, 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CharKey(c.c), 1) << char(c.c);
        EXPECT_EQ(view_->GetAxisLock(kEditAxisX), c.lx) << char(c.c);
        EXPECT_EQ(view_->GetAxisLock(kEditAxisY), c.ly) << char(c.c);
        EXPECT_EQ(view_->GetAxisLock(kEditAxisZ), c.lz) << char(c.c);
        // A key release carries the virtual key code, which for a letter is the capital, so 'x' is
        // released as 'X'.
        EXPECT_EQ(UpKey(std::uint32_t(std::toupper(int(c.c)))), 1);
        EXPECT_EQ(view_->GetAxisLock(kEditAxisX), 0);
        EXPECT_EQ(view_->GetAxisLock(kEditAxisY), 0);
        EXPECT_EQ(view_->GetAxisLock(kEditAxisZ), 1);
    }
    // Other keys belong to the edit half; without it they are not taken.
    EXPECT_EQ(CharKey('b'), 0);
    EXPECT_EQ(UpKey('W'), 0);
}

TEST_F(EditViewTest, AltAtAnEdgeScrollsOnTheTimer) {
    MoveMouse(Point16{610, 200});
    ASSERT_EQ(view_->GetEdgeTimer(), kEdgeScrollTimer);
    const Point16 start = screen_->GetScroller()->GetScrollOffset();

    // Without Alt the timer does nothing.
    Advance(kEdgeScrollMs);
    EXPECT_EQ(screen_->GetScroller()->GetScrollOffset(), start);

    Keys() = {platform::VK_LMENU};
    Advance(kEdgeScrollMs);
    EXPECT_EQ(screen_->GetScroller()->GetScrollOffset(), (Point16{std::int16_t(start.x + 40), start.y}));

    // The top-left corner scrolls both ways at once.
    MoveMouse(Point16{15, 25});
    Keys() = {platform::VK_RMENU};
    Advance(kEdgeScrollMs);
    // The 40 pixels gained at the right edge are taken back here, so x is at its start again while
    // y is 54 above it.
    EXPECT_EQ(screen_->GetScroller()->GetScrollOffset(), (Point16{start.x, std::int16_t(start.y - 54)}));

    // Near the bottom the reach is 27 rows.
    MoveMouse(Point16{300, 424});
    Advance(kEdgeScrollMs);
    // The step down cancels the 54 pixels of the corner step, which brings the whole offset back
    // to the start.
    EXPECT_EQ(screen_->GetScroller()->GetScrollOffset(), start);

    // While the game view does not scroll, neither does the edge.
    GameViewSetScrolling(0);
    MoveMouse(Point16{610, 200});
    Advance(kEdgeScrollMs);
    EXPECT_EQ(screen_->GetScroller()->GetScrollOffset(), start);
}

TEST_F(EditViewTest, ScrollingMakesTheGameViewFollowTheOffset) {
    view_->ScrollToXY(3333, 2444);
    EXPECT_EQ(view_->GetScrollOffset(), (Point16{3333, 2444}));
    EXPECT_EQ(GameViewFollowMode(), kFollowLevelPixel);
}

TEST_F(EditViewTest, SetModeGoesToTheEditHalfBeforeTheModeIsStored) {
    // Static, so the lambda can write to it without a capture.
    static std::uint16_t seen[3];
    GetLevelEditViewHooks().setMode = [](LevelEditView& view, std::uint16_t newMode, std::uint16_t oldMode) {
        seen[0] = newMode;
        seen[1] = oldMode;
        seen[2] = view.GetMode();
    };
    view_->SetMode(8, 0);
    EXPECT_EQ(seen[0], 8);
    EXPECT_EQ(seen[1], 0);
    // The mode read inside the hook is still the old one, which proves that the hook runs before 8
    // is stored.
    EXPECT_EQ(seen[2], 0);
    EXPECT_EQ(view_->GetMode(), 8);
}

} // namespace
