#pragma once

// The editor's top-level screen: it holds the control panel, the level view scroller with the edit
// view inside it, fans the keys out to them, opens the file menu (Esc) and the information screen (F1)
// when those keys go up, and carries the editor's edit mode.
#include <cstdint>

#include "editor/level_view_scroller.h"
#include "engine/ui/widget.h"

inline constexpr std::uint16_t kScreenTypeEditor = 2000;
inline constexpr std::int16_t kEditorScreenNumber = 620;
inline constexpr std::int16_t kEditorInfoScreenNumber = 680;
inline constexpr std::int16_t kFileMenuScreenNumber = 690;
inline constexpr std::uint16_t kEditorControlPanelId = 500;
inline constexpr std::uint16_t kEditorChild700 = 700;
inline constexpr std::uint16_t kEditorScrollerId = 800;

class EditorScreen : public UiScreen {
public:
    EditorScreen();
    ~EditorScreen() override;

    // At the top level the screen's record, then the look-up of its three children by id; a child that is
    // missing or of another class is left out.
    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t KeyDown(const UiEvent& event) override;
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t Char(const UiEvent& event) override;
    void Idle() override;
    std::uint16_t SetMode(std::uint16_t mode) override;
    // Notifications from the children stop here.
    std::uint16_t HandleEvent(const UiEvent&) override { return 0; }

    void SetTheme(std::uint16_t theme);

    Widget* GetControlPanel() const { return controlPanel_; }
    Widget* GetChild700() const { return child700_; }
    LevelViewScroller* GetScroller() const { return scroller_; }
    LevelEditView* GetEditView() const { return scroller_ != nullptr ? scroller_->GetEditView() : nullptr; }

private:
    std::uint16_t FanOut(std::uint16_t (Widget::*operation)(const UiEvent&), const UiEvent& event);

    Widget* controlPanel_ = nullptr;
    Widget* child700_ = nullptr;
    LevelViewScroller* scroller_ = nullptr;
};

// Null when none exists.
EditorScreen* GetEditorScreen();
