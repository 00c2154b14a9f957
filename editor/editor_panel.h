#pragma once

// The base of the editor's side panels, and what the editor screen and the edit view ask of the control
// panel. The control panel installs those entries when it is built; while none is installed, each does
// nothing, so the screen works without a control panel in its layout.
#include <cstdint>

#include "engine/ui/widget.h"
#include "game/world/cell_point.h"

class EditorPanel : public Widget {
public:
    explicit EditorPanel(std::uint16_t id) : Widget(id) {}
    // A panel read from a layout starts hidden (its shown state 0, and the widget too, or the pages that
    // share one place would all take the presses there until each had been shown once).
    EditorPanel(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) { UiObject::Show(0); }

    // pageButton: the id of the page button that chose the panel.
    virtual void Show(std::uint16_t pageButton);
    virtual void Hide();
    virtual std::uint16_t IsPanelShown() const { return shownState_; }
    virtual void Activated() {}
    virtual void ModeChanged(std::uint16_t, std::uint16_t) {}
    // Around a change of the world theme (and a level replaced): a page holding objects of the theme's
    // graphics lets go of them, then takes the new theme's.
    virtual void DetachTheme() {}
    virtual void AttachTheme(std::uint16_t) {}

private:
    std::uint16_t shownState_ = 0;
};

struct EditorControlPanelHooks {
    // After the screen read its layout: the first page and the first tool.
    void (*start)(Widget& panel) = nullptr;
    void (*modeChanged)(Widget& panel, std::uint16_t newMode, std::uint16_t oldMode) = nullptr;
    void (*detachTheme)(Widget& panel) = nullptr;
    void (*attachTheme)(Widget& panel, std::uint16_t theme) = nullptr;
    // The cursor cell shown in the coordinate labels.
    void (*showCoordinates)(Widget& panel, const CellPoint& cell) = nullptr;
};
EditorControlPanelHooks& GetEditorControlPanelHooks();

// The control panel of the editor screen (null while the screen has none); the screen sets it.
void SetEditorControlPanel(Widget* panel);
Widget* GetEditorControlPanel();
void EditorShowCoordinates(const CellPoint& cell);

// Test reset: no hooks, no panel.
void EditorControlPanelHooksReset();
