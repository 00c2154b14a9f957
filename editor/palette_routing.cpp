/*
 * Links the control panel and the object panel through hooks, so that neither has to call the
 * other directly.
 */
#include "editor/palette_routing.h"

#include "editor/control_panel.h"
#include "editor/object_panel.h"

void InstallPaletteRouting() {
    ControlPanelObjectPanel& list = GetControlPanelObjectPanel();
    // The panel is looked up at each call and not captured, so the hooks can be installed before
    // it exists; without one they do nothing.
    list.show = [](std::uint16_t shown) {
        if (ObjectPanel* panel = GetObjectPanel(); panel != nullptr) {
            panel->Show(shown);
        }
    };
    list.removeAll = [] {
        if (ObjectPanel* panel = GetObjectPanel(); panel != nullptr) {
            panel->RemoveAllEntries();
        }
    };
    list.setDisplayMode = [](std::uint32_t mode) {
        if (ObjectPanel* panel = GetObjectPanel(); panel != nullptr) {
            panel->SetDisplayMode(mode);
        }
    };
    GetObjectPanelHooks().currentPage = [] {
        const EditorControlPanel* panel = GetControlPanel();
        return panel != nullptr ? static_cast<Widget*>(panel->GetCurrentPage()) : nullptr;
    };
}
