/*
 * Keeps a key code and a joystick code for one binding and shows one of them as text. Keys arrive
 * as events, while joystick input is polled on the UI tick, and only while the field has the
 * focus. Both paths end in the setters, which store the code and refresh the text. While the
 * joystick display is on, taking a key clears the joystick code, but taking a joystick input
 * leaves the key stored.
 */
#include "game/frontend/key_binding_widget.h"

#include <array>

#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_labels.h"
#include "platform/window.h"

namespace {

constexpr int kJoystickButtonsScanned = 32;
// Stick and hat directions 1-8; any other value reads as up.
constexpr std::array<const char*, 8> kDirectionNames = {"UP", "UR", "RT", "DR", "DN", "DL", "LF", "UL"};

// Directions count from 1 and the table from 0, so 3 reads index 2 and gives "RT".
const char* DirectionName(int direction) {
    return direction >= 1 && direction <= 8 ? kDirectionNames[static_cast<std::size_t>(direction - 1)]
                                            : kDirectionNames[0];
}

} // namespace

// The ranges include both ends: 49 and 54 are reserved, 48 and 55 are not.
bool KeyIsReserved(std::uint32_t k) {
    return k == 19 || k == 20 || k == 27 || k == 44 || (k >= 49 && k <= 54) || (k >= 91 && k <= 93) ||
           (k >= 112 && k <= 123) || k == 144 || k == 145;
}

// The prefix depends on which parts are present. Button 2 alone gives "Joy #2", hat 5 alone "POV
// DN", stick 3 with hat 5 "Joy RT PDN", and all three "J#2 RT PDN". A code with no parts gives an
// empty string.
std::string JoystickInputName(InputCode code) {
    const int button = JoystickButtonPart(code);
    const int stick = JoystickStickPart(code);
    const int hat = JoystickHatPart(code);
    std::string name;
    if (button != 0) {
        name += (stick == 0 && hat == 0 ? "Joy #" : "J#") + std::to_string(button);
    }
    if (stick != 0) {
        name += button == 0 ? "Joy " : " ";
        name += DirectionName(stick);
    }
    if (hat != 0) {
        name += button == 0 && stick == 0 ? "POV " : " P";
        name += DirectionName(hat);
    }
    return name;
}

InputCode PolledJoystickCode() {
    int button = -1;
    // The scan stops at the first pressed button, so the lowest number wins when several are held;
    // -1 remains when none is.
    for (int b = 0; b < kJoystickButtonsScanned && button < 0; ++b) {
        if (InputJoystickButton(0, b) != 0) {
            button = b;
        }
    }
    return JoystickCode(button, StickDirection(0), PovDirection(0));
}

KeyBindingWidget::KeyBindingWidget(std::uint16_t id) : Widget(id) {
    SetKind(kWidgetTypeKeyBinding);
}

KeyBindingWidget::KeyBindingWidget(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetKind(kWidgetTypeKeyBinding);
    // Runs after the base constructor has read the record, since the text is looked up among the
    // children and items.
    HoldText();
}

void KeyBindingWidget::HoldText() {
    // The text child when there is one, else a text item of the field's own.
    if (auto* label = dynamic_cast<TextLabel*>(GetChild(0)); label != nullptr && label->Text().Get() != nullptr) {
        text_.Hold(label->Text().Get());
    } else {
        // Also reached when child 0 is not a TextLabel or is a label without a text item, because
        // the cast or the second test then fails.
        text_.Hold(FindItemByKind(kUiKindTextItem));
    }
}

const char* KeyBindingWidget::GetText() const {
    const char* text = text_.GetText();
    return text == nullptr ? "" : text;
}

// A joystick input takes precedence over the key, but only while its display is on; with neither
// to show, the text is emptied.
void KeyBindingWidget::ShowCodes() {
    if (joystickDisplay_ != 0 && joystick_ != kNoJoystick) {
        text_.SetText(JoystickInputName(joystick_).c_str());
    } else if (key_ != kNoKey) {
        text_.SetText(KeyName(key_));
    } else {
        text_.SetText("");
    }
    Invalidate();
}

void KeyBindingWidget::SetJoystickDisplay(std::uint16_t on) {
    joystickDisplay_ = on;
    ShowCodes();
}

// Writes the key's name even if a joystick input is stored and displayed. A following SetJoystick
// or SetJoystickDisplay call settles which of the two is shown.
void KeyBindingWidget::SetKey(InputCode code) {
    key_ = code;
    text_.SetText(code == kNoKey ? "" : KeyName(code));
    Invalidate();
}

void KeyBindingWidget::SetJoystick(InputCode code) {
    joystick_ = code;
    // The code is kept though nothing is redrawn; it appears once SetJoystickDisplay turns the
    // display on.
    if (joystickDisplay_ == 0) {
        return;
    }
    // Without a joystick input the key shows again rather than the input just cleared.
    ShowCodes();
}

std::uint16_t KeyBindingWidget::KeyDown(const UiEvent& event) {
    const auto key = static_cast<std::uint32_t>(event.wParam);
    if (key == platform::VK_RETURN) {
        return 0; // the screen's: it ends the editing
    }
    // A refused key still counts as handled, and the previous binding stays as it was.
    if (KeyIsReserved(key)) {
        AppMessageBox(kReservedKeyText, nullptr, platform::MB_OK);
        return 1;
    }
    PlaySample(kSampleKeyTaken);
    SetKey(static_cast<InputCode>(key));
    // With the display off, the stored joystick input survives a change of key.
    if (joystickDisplay_ != 0) {
        SetJoystick(kNoJoystick);
    }
    return 1;
}

std::uint16_t KeyBindingWidget::Timer(const UiEvent& event) {
    if (event.wParam == kUiTickTimer && hasFocus_ != 0) {
        InputPollAll();
        if (joystickDisplay_ != 0) {
            const InputCode code = PolledJoystickCode();
            // An empty poll is ignored, so letting go of the stick or button keeps the captured
            // input. The comparison with joystick_ avoids a redraw on every tick while the same
            // input is held.
            if (code != kNoJoystick && code != joystick_) {
                SetJoystick(code);
            }
        }
    }
    return Widget::Timer(event);
}

std::uint16_t KeyBindingWidget::GainFocus() {
    hasFocus_ = 1;
    return Widget::GainFocus();
}

std::uint16_t KeyBindingWidget::LoseFocus() {
    hasFocus_ = 0;
    return Widget::LoseFocus();
}
