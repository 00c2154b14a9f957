/*
 * Shows the inspected Monk's data in text labels and turns button clicks into inspector calls.
 * Read finds the labels once the screen is built, RefreshLines fills them, and Activate and the
 * two step buttons call it when the text may be out of date. The label pointers belong to the
 * panel's children, so they are valid only while those children exist.
 */
#include "game/session/object_inspector.h"

#include "engine/ui/ui_buttons.h"
#include "game/session/dev_keys.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"

std::uint16_t ObjectInspectorScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    const std::uint16_t answer = UiScreen::Read(stream, swap, top);
    for (TextLabel*& line : lines_) {
        line = nullptr;
    }
    const Widget* panel = FindWidget(kInspectorPanel);
    int found = 0;
    // Takes text labels in child order and skips other widgets, so the order in the layout decides
    // which label shows which line.
    for (std::int16_t i = 0; panel != nullptr && i < panel->ChildCount() && found < kInspectorLines; ++i) {
        if (auto* label = dynamic_cast<TextLabel*>(panel->GetChild(i)); label != nullptr) {
            lines_[found++] = label;
        }
    }
    return answer;
}

void ObjectInspectorScreen::RefreshLines() {
    char text[kInspectorLines][64];
    InspectorFormatLines(text);
    for (int i = 0; i < kInspectorLines; ++i) {
        if (lines_[i] != nullptr) {
            lines_[i]->Text().SetText(text[i]);
            lines_[i]->Invalidate();
        }
    }
}

std::uint16_t ObjectInspectorScreen::Activate() {
    RefreshLines();
    // The lines are filled before the base class activates the screen, so it does not open with
    // old text.
    return UiScreen::Activate();
}

std::uint16_t ObjectInspectorScreen::HandleEvent(const UiEvent& event) {
    if (event.widget == nullptr || event.code != kUiClicked) {
        return UiScreen::HandleEvent(event);
    }
    switch (event.widget->GetId()) {
    case kInspectorPrevious:
    case kInspectorNext:
        // Next steps by 1 and previous by -1; the refresh must come after the step to show the
        // newly chosen Monk.
        InspectorStepMonk(event.widget->GetId() == kInspectorNext ? 1 : -1);
        RefreshLines();
        break;
    case kInspectorControl:
        InspectorControlMonk();
        break;
    case kInspectorAnimate:
        InspectorQueueMonkAnimation();
        break;
    case kInspectorPath:
        // A toggle is checked while it shows its down look.
        InspectorShowMonkPath(event.widget->GetVisualState() == kUiVisualDown);
        break;
    case kInspectorResume:
        InspectorReleaseControl();
        Invalidate();
        PostGameEvent(kGameEventResume);
        break;
    default:
        break;
    }
    // Clicks handled above still reach the base class, whose answer is the one returned.
    return UiScreen::HandleEvent(event);
}

UiScreen* MakeObjectInspectorScreen(ByteStream& stream, std::uint16_t swap) {
    return UiMakeScreen<ObjectInspectorScreen>(stream, swap);
}
