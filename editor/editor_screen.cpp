/*
 * Joins the editor's main screen to its scroller, edit view and control panel. Reading the layout
 * finds these children and starts the control panel. After that, keys are offered to the children
 * in turn, and mode and theme changes are passed to both the panel, through its hooks, and the
 * edit view.
 */
#include "editor/editor_screen.h"

#include "editor/editor_panel.h"
#include "engine/ui/ui_manager.h"
#include "game/world/world.h"
#include "platform/window.h"

namespace {

EditorScreen* gScreen = nullptr;

} // namespace

EditorScreen::EditorScreen() {
    SetKind(kScreenTypeEditor);
    gScreen = this;
}

EditorScreen::~EditorScreen() {
    // Compared first, so that destroying an old screen does not clear the panel a newer one has
    // set; gScreen is guarded the same way.
    if (GetEditorControlPanel() == controlPanel_) {
        SetEditorControlPanel(nullptr);
    }
    if (gScreen == this) {
        gScreen = nullptr;
    }
}

std::uint16_t EditorScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    const std::uint16_t whole = UiScreen::Read(stream, swap, top);
    if (top == 0) {
        return whole;
    }
    controlPanel_ = FindWidget(kEditorControlPanelId);
    child700_ = FindWidget(kEditorChild700);
    // A widget of another class under this id gives null, and key events then skip the scroller.
    scroller_ = dynamic_cast<LevelViewScroller*>(FindWidget(kEditorScrollerId));
    if (controlPanel_ != nullptr) {
        SetEditorControlPanel(controlPanel_);
        if (const auto start = GetEditorControlPanelHooks().start; start != nullptr) {
            // Runs last, when the panel is registered and the scroller is already known.
            start(*controlPanel_);
        }
    }
    return whole;
}

// The first non-zero answer ends the search: focused widget, then scroller, then control panel.
std::uint16_t EditorScreen::FanOut(std::uint16_t (Widget::*operation)(const UiEvent&), const UiEvent& event) {
    Widget* focus = GetFocus();
    // The screen itself is left out because the call is virtual and would come straight back here
    // without end.
    if (focus != nullptr && focus != this) {
        if (const std::uint16_t answer = (focus->*operation)(event); answer != 0) {
            return answer;
        }
    }
    for (Widget* next : {static_cast<Widget*>(scroller_), controlPanel_}) {
        if (next != nullptr) {
            if (const std::uint16_t answer = (next->*operation)(event); answer != 0) {
                return answer;
            }
        }
    }
    return 0;
}

std::uint16_t EditorScreen::KeyDown(const UiEvent& event) {
    return FanOut(&Widget::KeyDown, event);
}

std::uint16_t EditorScreen::KeyUp(const UiEvent& event) {
    const auto key = static_cast<std::uint32_t>(event.wParam);
    // Handled before the focus is asked, so no child sees the release of these two keys. They
    // count as used even without a manager.
    if (key == platform::VK_ESCAPE || key == platform::VK_F1) {
        if (UiManager* manager = GetUiManager(); manager != nullptr) {
            manager->PushScreen(key == platform::VK_ESCAPE ? kFileMenuScreenNumber : kEditorInfoScreenNumber);
        }
        return 1;
    }
    return FanOut(&Widget::KeyUp, event);
}

std::uint16_t EditorScreen::Char(const UiEvent& event) {
    return FanOut(&Widget::Char, event);
}

void EditorScreen::Idle() {
    if (LevelEditView* view = GetEditView(); view != nullptr) {
        view->InvalidateCursor();
    }
}

// The base switches first and supplies the old mode; panel and view then both get the new and the
// old one.
std::uint16_t EditorScreen::SetMode(std::uint16_t mode) {
    const std::uint16_t old = UiScreen::SetMode(mode);
    if (controlPanel_ != nullptr) {
        if (const auto changed = GetEditorControlPanelHooks().modeChanged; changed != nullptr) {
            changed(*controlPanel_, mode, old);
        }
    }
    if (LevelEditView* view = GetEditView(); view != nullptr) {
        view->SetMode(mode, old);
    }
    return old;
}

void EditorScreen::SetTheme(std::uint16_t theme) {
    World* world = GetWorld();
    // Choosing the current theme again does nothing, which spares the pages a needless detach and
    // attach.
    if (world == nullptr || world->level == nullptr || VolumeMapGetTheme(*world->level) == theme) {
        return;
    }
    const EditorControlPanelHooks& panel = GetEditorControlPanelHooks();
    LevelEditView* view = GetEditView();
    // Panel and view both let go of the old theme's objects before WorldSetTheme and take up the
    // new ones only after it.
    if (controlPanel_ != nullptr && panel.detachTheme != nullptr) {
        panel.detachTheme(*controlPanel_);
    }
    if (view != nullptr) {
        view->DetachTheme();
    }
    WorldSetTheme(*world, theme);
    if (controlPanel_ != nullptr && panel.attachTheme != nullptr) {
        panel.attachTheme(*controlPanel_, theme);
    }
    if (view != nullptr) {
        view->AttachTheme();
    }
}

EditorScreen* GetEditorScreen() {
    return gScreen;
}
