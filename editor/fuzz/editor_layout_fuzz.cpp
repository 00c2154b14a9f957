// Arbitrary bytes as an 'xui' layout built through the editor's factory: packed as layout 620 and loaded
// as the editor's screens are, so the editor's screens, the scroller and the edit view read it beside the
// library's classes. A layout must build a screen or nothing, never read outside its resource, and the
// screen must take the editor's keys, mouse and timer events and go again leaving nothing behind.
#include "editor/control_panel.h"
#include "editor/editor_factory.h"
#include "editor/editor_screen.h"
#include "editor/monk_panel.h"
#include "editor/object_panel.h"
#include "editor/palette_pages.h"
#include "editor/volume_panel.h"
#include "engine/ui/fuzz/layout_fuzz.h"

#include <cstddef>
#include <cstdint>

namespace {

// Run before the shared mouse, key and timer events.
void EditorExercise(UiScreen& screen) {
    // Arrows, Home, A and Q, L and S, the bookmark keys, Esc and F1.
    for (std::uintptr_t key : {37u, 38u, 39u, 40u, 36u, 65u, 81u, 76u, 83u, 113u, 114u, 117u, 27u, 112u}) {
        screen.KeyDown(UiEvent(0x100, nullptr, Point16{}, key, 0));
        screen.KeyUp(UiEvent(0x101, nullptr, Point16{}, key, 0));
    }
    for (std::uintptr_t c : {'x', 'Y', 'z', 's', 'S', 'a', 'b', '\t', 'o', 'e', 'm', 'c', 'p'}) {
        screen.Char(UiEvent(0x102, nullptr, Point16{}, c, 0));
    }
    for (std::uintptr_t timer : {401u, 440u, 410u}) {
        screen.Timer(UiEvent(0x113, nullptr, Point16{}, timer, 0));
    }
    for (std::uint16_t mode : {3, 8, 9, 0}) {
        screen.SetMode(mode);
    }
    screen.Idle();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The control panel's entries, so that the screen starts it and its keys and buttons reach the view.
    InstallControlPanel();
    layoutfuzz::Run<UiFactory>(data, size, "editor_xui", 620, EditorExercise);
    if (GetEditorScreen() != nullptr || GetLevelViewScroller() != nullptr || GetLevelEditView() != nullptr ||
        GetVolumePanel() != nullptr || GetObjectPanel() != nullptr || GetControlPanel() != nullptr ||
        GetMonkPanel() != nullptr || GetItemPanel() != nullptr || GetMaterialPanel() != nullptr) {
        __builtin_trap(); // every registration goes with its widget
    }
    return 0;
}
