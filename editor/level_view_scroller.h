#pragma once

// The frame around the level edit view: a scroll view whose bars move the view over the level in level
// pixels. It owns the editor's keyboard navigation (the z plane, arrow scrolling, Home, five view
// bookmarks on F2-F6 and the Ctrl shortcuts of the file commands), keeps the level's view lock, and
// places the view when a level is opened. Other panels reach the edit view through it.
#include <array>
#include <cstdint>

#include "editor/level_edit_view.h"

inline constexpr std::uint16_t kWidgetTypeLevelViewScroller = 225;
inline constexpr int kViewBookmarks = 6;
inline constexpr std::int16_t kBookmarkEmpty = -1;
inline constexpr std::int16_t kEditZMin = 10;
inline constexpr std::int16_t kEditZMax = 210;

class LevelViewScroller : public ScrollView {
public:
    // The bars as children 120 and 121, the edit view as child 130.
    LevelViewScroller(ByteStream& stream, std::uint16_t swap);
    ~LevelViewScroller() override;

    std::uint16_t KeyDown(const UiEvent& event) override;
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t Char(const UiEvent& event) override;

    // Null when the layout gave no edit view.
    LevelEditView* GetEditView() const;
    void ShowCell(CellPoint cell);
    void AddAxis(int axis, std::int16_t delta);
    void CentreOnLevel();
    void CentreOnStart();
    void SetScrollLock(std::uint16_t locked);
    std::uint16_t IsScrollLocked() const;
    void ResetView();
    void StoreBookmark(int n);
    void GoToBookmark(int n);
    void ClearBookmarks();
    Point16 GetBookmark(int n) const;

private:
    std::array<Point16, kViewBookmarks> bookmarks_{};
};

// Null when none exists.
LevelViewScroller* GetLevelViewScroller();
