/*
 * Keeps a panel's own shown state in step with its widget's, and holds the hook table and control
 * panel pointer the editor screen shares.
 */
#include "editor/editor_panel.h"

namespace {

EditorControlPanelHooks gHooks;
Widget* gPanel = nullptr;

} // namespace

// The argument is ignored: even 0 shows the panel.
void EditorPanel::Show(std::uint16_t) {
    shownState_ = 1;
    UiObject::Show(1);
    Invalidate();
}

void EditorPanel::Hide() {
    shownState_ = 0;
    // Hiding invalidates the area while the panel still counts as shown.
    UiObject::Show(0);
}

EditorControlPanelHooks& GetEditorControlPanelHooks() {
    return gHooks;
}

void SetEditorControlPanel(Widget* panel) {
    gPanel = panel;
}

Widget* GetEditorControlPanel() {
    return gPanel;
}

void EditorShowCoordinates(const CellPoint& cell) {
    // The hook takes the panel by reference, so both must exist.
    if (gPanel != nullptr && gHooks.showCoordinates != nullptr) {
        gHooks.showCoordinates(*gPanel, cell);
    }
}

void EditorControlPanelHooksReset() {
    gHooks = EditorControlPanelHooks{};
    gPanel = nullptr;
}
