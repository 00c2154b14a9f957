/*
 * Runs the two modal screens pushed over the editor: one turns letters and button clicks into
 * level commands, the other just waits to be dismissed. A letter does not run a command itself but
 * presses the matching button, so keys and mouse meet in the click handler. Both screens share one
 * Escape test, made on key up, and one way of closing that also redraws what lay beneath.
 */
#include "editor/editor_screens.h"

#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_manager.h"
#include "game/session/game_view.h"
#include "platform/window.h"

namespace {

// Pops the modal screen and has what was under it drawn again.
void CloseModal() {
    if (UiManager* manager = GetUiManager(); manager != nullptr) {
        manager->PopScreen();
    }
    GameViewInvalidate();
    if (EditorScreen* screen = GetEditorScreen(); screen != nullptr) {
        screen->Invalidate();
    }
}

// Returns 1 when it closed the screen, so that a caller knows the key is used up, and 0 for other
// keys.
std::uint16_t CloseOnEscape(const UiEvent& event) {
    if (static_cast<std::uint32_t>(event.wParam) != platform::VK_ESCAPE) {
        return 0;
    }
    CloseModal();
    return 1;
}

} // namespace

FileMenuScreen::FileMenuScreen() {
    SetKind(kScreenTypeFileMenu);
}

std::uint16_t FileMenuScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    // A nested record takes nothing from the stream and reports 1.
    return top != 0 ? UiScreen::Read(stream, swap, top) : std::uint16_t{1};
}

// The base class sees the character first. The result is 1 even for a letter without a shortcut,
// so no character counts as unhandled. The match is on lower case: 's' saves, 'S' does nothing.
std::uint16_t FileMenuScreen::Char(const UiEvent& event) {
    if (UiScreen::Char(event) != 0) {
        return 1;
    }
    switch (static_cast<std::uint32_t>(event.wParam)) {
    case 'a':
        PressWidget(kFileMenuSaveAs);
        break;
    case 'l':
        PressWidget(kFileMenuLoad);
        break;
    case 'n':
        PressWidget(kFileMenuNew);
        break;
    case 'q':
        PressWidget(kFileMenuQuit);
        break;
    case 's':
        PressWidget(kFileMenuSave);
        break;
    default:
        break;
    }
    return 1;
}

std::uint16_t FileMenuScreen::KeyUp(const UiEvent& event) {
    if (CloseOnEscape(event) != 0) {
        return 1;
    }
    return UiScreen::KeyUp(event);
}

std::uint16_t FileMenuScreen::HandleEvent(const UiEvent& event) {
    if (event.widget == nullptr) {
        return 0;
    }
    if (event.code == kUiClicked) {
        const std::uint16_t id = event.widget->GetId();
        switch (id) {
        case kFileMenuNew:
        case kFileMenuLoad:
        case kFileMenuSave:
        case kFileMenuSaveAs:
            // The menu goes first: the command may open dialogs of its own.
            if (id == kFileMenuNew) {
                NewLevel();
            } else if (id == kFileMenuLoad) {
                OpenLevel();
            } else {
                // Save and Save As share one call; 1 marks Save As, 0 a plain save.
                SaveLevel(id == kFileMenuSaveAs ? 1 : 0);
            }
            CloseModal();
            break;
        case kFileMenuQuit:
            CloseModal();
            // Posted: the close prompt runs once this click is done with the menu.
            platform::PostMessage(GetMainWindow(), platform::WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
    }
    return Widget::HandleEvent(event);
}

EditorInfoScreen::EditorInfoScreen() {
    SetKind(kScreenTypeEditorInfo);
}

std::uint16_t EditorInfoScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    return top != 0 ? UiScreen::Read(stream, swap, top) : std::uint16_t{1};
}

std::uint16_t EditorInfoScreen::KeyUp(const UiEvent& event) {
    // Other keys return 0 without going to the base class, unlike in the file menu.
    return CloseOnEscape(event);
}
