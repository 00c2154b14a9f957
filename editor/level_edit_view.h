#pragma once

// The editor's window onto the level: a scroll pane whose offset the game view follows, with a grid
// cursor picture that follows the mouse on an edit plane, edge scrolling while Alt is held, and the
// axis keys. What a press or a marking key does to the level is installed through LevelEditViewHooks.
#include <cstdint>

#include "engine/ui/ui_scrolling.h"
#include "game/world/cell_point.h"

inline constexpr std::uint16_t kWidgetTypeLevelEditView = 230;
inline constexpr std::uint16_t kEditCursorItem = 0;
inline constexpr std::uint16_t kEdgeScrollTimer = 440;
inline constexpr std::uint16_t kEdgeScrollMs = 200;
// The game view starts this far right of and below the screen's corner in the editor.
inline constexpr std::int16_t kEditViewInset = 10;
inline constexpr std::int16_t kEditCursorMin = 10;
inline constexpr std::int16_t kEditCursorPictureShift = 20;

enum EditAxis : int { kEditAxisX = 0, kEditAxisY = 1, kEditAxisZ = 2 };

// The editor's edit modes.
inline constexpr std::uint16_t kEditModeNormal = 0;
inline constexpr std::uint16_t kEditModeInspect = 1;
inline constexpr std::uint16_t kEditModeSelect = 3;
inline constexpr std::uint16_t kEditModeMonkPaths = 7;
inline constexpr std::uint16_t kEditModePaste = 8;
inline constexpr std::uint16_t kEditModeBrush = 9;

class LevelEditView;

// The edit half of the view. Every entry may be missing: a press and an unknown key then do nothing and
// answer 0, commands answer 0.
struct LevelEditViewHooks {
    std::uint16_t (*click)(LevelEditView& view, const UiEvent& event) = nullptr;
    // Characters other than X, Y, Z (already in capitals); 1 when taken.
    std::uint16_t (*character)(LevelEditView& view, std::uint32_t upper) = nullptr;
    // Key releases other than X, Y, Z.
    std::uint16_t (*keyUp)(LevelEditView& view, std::uint32_t virtualKey) = nullptr;
    // Before the view stores the new mode.
    void (*setMode)(LevelEditView& view, std::uint16_t newMode, std::uint16_t oldMode) = nullptr;
    // After the cursor moved: the paste and brush previews follow it.
    void (*cursorMoved)(LevelEditView& view) = nullptr;
    // Entering (1) or leaving (0) the view: the paste and brush previews show or hide.
    void (*previewsShown)(LevelEditView& view, std::uint16_t shown) = nullptr;
    void (*detachTheme)(LevelEditView& view) = nullptr;
    void (*attachTheme)(LevelEditView& view) = nullptr;
    std::uint16_t (*fillMarks)(LevelEditView& view) = nullptr;
    std::uint16_t (*eraseMarks)(LevelEditView& view) = nullptr;
    std::uint16_t (*copyMarks)(LevelEditView& view) = nullptr;
    std::uint16_t (*canPaste)(LevelEditView& view) = nullptr;
    void (*clearMarks)(LevelEditView& view) = nullptr;
    void (*addMark)(LevelEditView& view, const CellPoint& cell, std::uint16_t frame) = nullptr;
    // The brush of mode 9.
    void (*startBrush)(LevelEditView& view) = nullptr;
    void (*clearBrush)(LevelEditView& view) = nullptr;
    // The view goes: what the edit half keeps for it is released.
    void (*destroyed)(LevelEditView& view) = nullptr;
};
LevelEditViewHooks& GetLevelEditViewHooks();

// The key and mouse queries the editor's views ask; tests replace them.
struct EditorInputQueries {
    std::uint16_t (*keyDown)(std::uint32_t virtualKey) = nullptr;
    Point16 (*cursorPos)() = nullptr;
};
EditorInputQueries& GetEditorInputQueries();
std::uint16_t EditorKeyDown(std::uint32_t virtualKey);
Point16 EditorCursorPos();

class LevelEditView : public ScrollPane {
public:
    explicit LevelEditView(std::uint16_t id);
    LevelEditView(ByteStream& stream, std::uint16_t swap);
    ~LevelEditView() override;

    std::uint16_t MouseMove(const UiEvent& event) override;
    std::uint16_t KeyDown(const UiEvent&) override { return 0; }
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t Timer(const UiEvent& event) override;
    void MouseEnter() override;
    void MouseLeave() override;
    std::uint16_t Click(const UiEvent& event) override;
    // A level pixel: the game view follows it.
    void ScrollTo(Point16 offset) override;
    virtual void ScrollToXY(std::int16_t x, std::int16_t y);

    // The cell under a screen point on the current edit plane; it becomes the cursor.
    CellPoint PickCell(Point16 point);
    // point null: where the mouse is. Nothing happens while the point is off the view.
    void UpdateCursor(const Point16* point, std::uint16_t force);
    std::int16_t GetAxis(int axis) const;
    void SetAxis(int axis, std::int16_t value);
    void SetCursor(const CellPoint& cell);
    CellPoint GetCursor() const { return cursor_; }
    CellPoint GetAnchor() const { return anchor_; }
    // 1 keeps that coordinate while the mouse moves.
    void SetAxisLocks(std::uint16_t x, std::uint16_t y, std::uint16_t z);
    std::uint16_t GetAxisLock(int axis) const;
    void SetMode(std::uint16_t newMode, std::uint16_t oldMode);
    std::uint16_t GetMode() const { return mode_; }
    void ScrollBy(std::int16_t dx, std::int16_t dy);
    std::uint16_t GetEdgeTimer() const { return edgeTimer_; }
    UiItem* GetCursorPicture() const { return cursorPicture_; }
    // The per-tick redraw that animates the cursor.
    void InvalidateCursor();

    void DetachTheme();
    void AttachTheme();
    std::uint16_t FillMarks();
    std::uint16_t EraseMarks();
    std::uint16_t CopyMarks();
    std::uint16_t CanPaste();
    void ClearMarks();
    void AddMark(const CellPoint& cell, std::uint16_t frame);
    void StartBrush();
    void ClearBrush();

private:
    void Construct();
    void PlaceCursorPicture(std::uint16_t force);
    void LockAxes(std::uint32_t upper);
    ScrollView* Scroller() const;

    UiItem* cursorPicture_ = nullptr;
    CellPoint anchor_;
    CellPoint cursor_;
    std::uint16_t locks_[3] = {0, 0, 1};
    std::uint16_t edgeTimer_ = 0;
    std::uint16_t mode_ = kEditModeNormal;
};

// Null when none exists.
LevelEditView* GetLevelEditView();

// Test reset: no hooks, the real input queries.
void LevelEditViewReset();
