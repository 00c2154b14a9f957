/*
 * Lets the player edit key and joystick bindings in on-screen fields and writes them to the player
 * settings when Done is pressed. Opened copies the settings into the fields; edits then live in
 * the widgets, and clicks reaching HandleEvent move the single selection that decides which field
 * has the focus. Done runs Store, then saves and goes to the options screen, while Defaults resets
 * the settings themselves at once and reloads the fields. Read has to run first, since the other
 * methods work on the pointers it finds; parts the layout lacks stay null and are skipped.
 */
#include "game/frontend/controls_screen.h"

#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_items.h"
#include "game/frontend/game_ui_factory.h"
#include "game/session/game_core.h"
#include "platform/window.h"

namespace {

bool IsSecondSchemeAction(int action) {
    for (int a : kSecondSchemeActions) {
        if (a == action) {
            return true;
        }
    }
    return false;
}

bool IsConfigurable(int action) {
    for (int a : kConfigurableActions) {
        if (a == action) {
            return true;
        }
    }
    return false;
}

void ShowLabel(Widget* companion, std::uint32_t packId) {
    if (companion == nullptr) {
        return;
    }
    if (auto* image = dynamic_cast<ImageItem*>(companion->FindItemByKind(kUiKindImageItem)); image != nullptr) {
        image->SetPackId(packId);
        // A frame index left from the previous pack must not carry over to the new one.
        image->SetFrame(0);
    }
    companion->Invalidate();
}

void SetDisplay(Widget* widget, std::uint32_t value) {
    if (widget != nullptr) {
        widget->SetVisualState(value);
        widget->Invalidate();
    }
}

void ShowWidget(Widget* widget, bool shown) {
    if (widget != nullptr) {
        widget->Show(shown ? 1 : 0);
    }
}

// Selects the group's button unless it is already: selecting a selected button would take it out again.
void SelectButton(ButtonGroup* group, std::uint16_t id) {
    if (group == nullptr) {
        return;
    }
    Widget* button = group->FindWidget(id);
    if (button != nullptr && button->IsSelected() == 0) {
        group->SetButtonState(1, id, 0);
    }
}

} // namespace

// Compares each pair once, the key before the joystick input, and stops at the first clash.
// Unassigned inputs may repeat, so kNoKey and kNoJoystick do not count as duplicates.
const char* FindDuplicateBinding(std::span<const BindingPair> bindings, bool secondScheme) {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        if (!secondScheme && IsSecondSchemeAction(bindings[i].action)) {
            continue;
        }
        for (std::size_t j = i + 1; j < bindings.size(); ++j) {
            if (!secondScheme && IsSecondSchemeAction(bindings[j].action)) {
                continue;
            }
            if (bindings[i].key != kNoKey && bindings[i].key == bindings[j].key) {
                return kDuplicateKeysText;
            }
            if (bindings[i].joystick != kNoJoystick && bindings[i].joystick == bindings[j].joystick) {
                return kDuplicateJoystickText;
            }
        }
    }
    return nullptr;
}

// The range check lets callers pass -1 for no selection and get null back.
KeyBindingWidget* ControlsScreen::GetBinding(int action) const {
    return action >= 0 && action < kActionCount ? bindings_[static_cast<std::size_t>(action)] : nullptr;
}

Widget* ControlsScreen::GetCompanion(int action) const {
    if (action < 0 || action >= kActionCount || !IsConfigurable(action)) {
        return nullptr;
    }
    // Fields and labels alternate: action 3 has its field at 1466 and its label at 1467.
    return FindWidget(static_cast<std::uint16_t>(kControlsFirstCompanion + 2 * action));
}

std::uint16_t ControlsScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    // The base class builds the child widgets, so the FindWidget calls below must come after it.
    const std::uint16_t done = UiScreen::Read(stream, swap, top);
    for (int action : kConfigurableActions) {
        bindings_[static_cast<std::size_t>(action)] =
            dynamic_cast<KeyBindingWidget*>(FindWidget(static_cast<std::uint16_t>(kControlsFirstBinding + 2 * action)));
    }
    scheme_ = dynamic_cast<ButtonGroup*>(FindWidget(kControlsSchemeGroup));
    joystick_ = dynamic_cast<ButtonGroup*>(FindWidget(kControlsJoystickGroup));
    schemeNote_ = FindWidget(kControlsSchemeNote);
    return done;
}

void ControlsScreen::Opened() {
    LoadBindings();
}

// Overwrites what the fields show with the stored settings, dropping edits not yet stored, and
// keeps the current selection highlighted.
void ControlsScreen::LoadBindings() {
    const std::uint16_t joystickOn = PlayerSettingsGetJoystickEnabled();
    for (int action : kConfigurableActions) {
        if (KeyBindingWidget* binding = GetBinding(action); binding != nullptr) {
            binding->SetJoystickDisplay(joystickOn);
            binding->SetKey(PlayerSettingsGetKey(action));
            binding->SetJoystick(PlayerSettingsGetJoystick(action));
            SetDisplay(binding, action == selected_ ? kControlsDisplaySelected : kControlsDisplayUnselected);
        }
        Widget* companion = GetCompanion(action);
        ShowWidget(companion, true);
        // Each action has two label images, selected first: action 3 uses 866 when selected and
        // 867 otherwise.
        ShowLabel(companion,
                  static_cast<std::uint32_t>(kControlsLabelSelected + 2 * action + (action == selected_ ? 0 : 1)));
        SetDisplay(companion, action == selected_ ? kControlsDisplaySelected : kControlsDisplayUnselected);
    }
    const std::uint16_t scheme = PlayerSettingsGetControlScheme() != 0 ? 1 : 0;
    SelectButton(scheme_, static_cast<std::uint16_t>(kControlsSchemeFirst + scheme));
    SelectButton(joystick_, static_cast<std::uint16_t>(kControlsJoystickOff + (joystickOn != 0 ? 1 : 0)));
    // This must come last, because the loop above showed every label again, those of the second
    // scheme included. It is called directly since SelectButton does nothing when the button is
    // already selected.
    ShowScheme(scheme);
}

// Takes the highlight off the old action before setting the new one, so at most one stays lit. An
// action without a field, such as -1, leaves nothing selected and drops the keyboard focus.
void ControlsScreen::SelectAction(int action) {
    if (selected_ >= 0) {
        ShowLabel(GetCompanion(selected_), static_cast<std::uint32_t>(kControlsLabelSelected + 2 * selected_ + 1));
        SetDisplay(GetCompanion(selected_), kControlsDisplayUnselected);
        SetDisplay(GetBinding(selected_), kControlsDisplayUnselected);
    }
    selected_ = GetBinding(action) != nullptr ? action : -1;
    if (selected_ < 0) {
        SetFocus(nullptr);
        return;
    }
    ShowLabel(GetCompanion(selected_), static_cast<std::uint32_t>(kControlsLabelSelected + 2 * selected_));
    SetDisplay(GetCompanion(selected_), kControlsDisplaySelected);
    SetDisplay(GetBinding(selected_), kControlsDisplaySelected);
    SetFocus(GetBinding(selected_));
}

void ControlsScreen::ShowScheme(std::uint16_t scheme) {
    ShowWidget(schemeNote_, scheme == 0);
    for (int action : kSecondSchemeActions) {
        ShowWidget(GetBinding(action), scheme != 0);
        ShowWidget(GetCompanion(action), scheme != 0);
    }
}

void ControlsScreen::SetJoystickDisplay(std::uint16_t on) {
    for (KeyBindingWidget* binding : bindings_) {
        if (binding != nullptr) {
            binding->SetJoystickDisplay(on);
        }
    }
}

// Answers 0 or 1 from the selected button, 1402 giving 1. Without the group, or with neither
// button selected, the stored scheme stands, so storing leaves it unchanged.
std::uint16_t ControlsScreen::SchemeSelected() const {
    const std::uint16_t id = scheme_ == nullptr ? 0xFFFF : scheme_->GetSelectedId();
    if (id == kControlsSchemeFirst || id == kControlsSchemeSecond) {
        return static_cast<std::uint16_t>(id - kControlsSchemeFirst);
    }
    return PlayerSettingsGetControlScheme() != 0 ? 1 : 0;
}

bool ControlsScreen::Store() {
    std::array<BindingPair, kConfigurableActions.size()> pairs{};
    std::size_t count = 0;
    for (int action : kConfigurableActions) {
        if (const KeyBindingWidget* binding = GetBinding(action); binding != nullptr) {
            // Actions without a field add no pair, so count can be below the array size and their
            // stored bindings stay as they are.
            pairs[count++] = {action, binding->GetKey(), binding->GetJoystick()};
        }
    }
    const std::uint16_t scheme = SchemeSelected();
    // The check comes before the first setter, so a refused set leaves the settings untouched. It
    // uses the scheme chosen on screen, not the stored one.
    if (const char* duplicate = FindDuplicateBinding(std::span(pairs.data(), count), scheme != 0);
        duplicate != nullptr) {
        AppMessageBox(duplicate, nullptr, platform::MB_OK);
        return false;
    }
    // Fields hidden under the first scheme are stored too, though the check skipped them, so their
    // bindings survive a change of scheme.
    for (std::size_t i = 0; i < count; ++i) {
        PlayerSettingsSetKey(pairs[i].action, pairs[i].key);
        PlayerSettingsSetJoystick(pairs[i].action, pairs[i].joystick);
    }
    // The second scheme's action 14 and the first scheme's action 6 are one key.
    if (const KeyBindingWidget* binding = GetBinding(14); binding != nullptr) {
        // Action 6 has no field here, so its key follows action 14 under either scheme; its
        // joystick input is left alone.
        PlayerSettingsSetKey(6, binding->GetKey());
    }
    PlayerSettingsSetControlScheme(scheme);
    const std::uint16_t joystickId = joystick_ == nullptr ? 0xFFFF : joystick_->GetSelectedId();
    if (joystickId == kControlsJoystickOff || joystickId == kControlsJoystickOn) {
        PlayerSettingsSetJoystickEnabled(static_cast<std::uint16_t>(joystickId - kControlsJoystickOff));
    }
    return true;
}

std::uint16_t ControlsScreen::Char(const UiEvent& event) {
    // The focused widget gets the character first, so Return counts as Done only when that widget
    // did not take it.
    if (UiScreen::Char(event) != 0) {
        return 1;
    }
    if (event.wParam == platform::VK_RETURN) {
        PressWidget(kControlsDone);
    }
    return 1;
}

// Handles what the child widgets report: kUiSelected for the switches, kUiClicked for the fields
// and Done. Defaults is answered under both codes. Events without a widget or with another code go
// to the base class.
std::uint16_t ControlsScreen::HandleEvent(const UiEvent& event) {
    if (event.widget == nullptr) {
        return UiScreen::HandleEvent(event);
    }
    const std::uint16_t id = event.widget->GetId();
    if (event.code == kUiSelected) {
        switch (id) {
        case kControlsSchemeFirst:
        case kControlsSchemeSecond:
            ShowScheme(static_cast<std::uint16_t>(id - kControlsSchemeFirst));
            return 1;
        case kControlsJoystickOff:
        case kControlsJoystickOn: {
            const std::uint16_t on = id == kControlsJoystickOn ? 1 : 0;
            // The joystick switch takes effect right away, but the setting itself is not written
            // until Store.
            InputUseJoystick(0, on);
            SetJoystickDisplay(on);
            return 1;
        }
        case kControlsDefaults:
            PlayerSettingsResetBindings();
            LoadBindings();
            return 1;
        default:
            return UiScreen::HandleEvent(event);
        }
    }
    if (event.code != kUiClicked) {
        return UiScreen::HandleEvent(event);
    }
    if (id == kControlsDefaults) {
        PlayerSettingsResetBindings();
        LoadBindings();
    } else if (id == kControlsDone) {
        // On a duplicate the screen stays open with the edits still in the fields.
        if (Store()) {
            SaveConfig();
            ShowScreen(kScreenOptions);
        }
    } else if (id >= kControlsFirstBinding && id <= kControlsLastBinding) {
        // The range covers fields and labels alike, and the division drops the odd bit: 1466 and
        // 1467 both select action 3. An id whose action has no field clears the selection.
        SelectAction((id - kControlsFirstBinding) / 2);
    } else {
        // A click on any other widget that reports here ends the editing of a field.
        SelectAction(-1);
    }
    return 1;
}
