#pragma once

// The controls screen: one binding field per configurable action with a label beside it, the control scheme
// and the joystick switch; its bindings go into the PlayerSettings and "Config" only when they hold no
// duplicate.
#include <array>
#include <cstdint>
#include <span>

#include "engine/ui/ui_buttons.h"
#include "game/frontend/key_binding_widget.h"

inline constexpr std::uint16_t kControlsFirstBinding = 1460; // + 2 x action
inline constexpr std::uint16_t kControlsFirstCompanion = 1461;
inline constexpr std::uint16_t kControlsLastBinding = 1509;
inline constexpr std::uint16_t kControlsSchemeGroup = 1400;
inline constexpr std::uint16_t kControlsSchemeFirst = 1401;
inline constexpr std::uint16_t kControlsSchemeSecond = 1402;
inline constexpr std::uint16_t kControlsSchemeNote = 1406;
inline constexpr std::uint16_t kControlsJoystickGroup = 1410;
inline constexpr std::uint16_t kControlsJoystickOff = 1411;
inline constexpr std::uint16_t kControlsJoystickOn = 1412;
inline constexpr std::uint16_t kControlsDefaults = 1421;
inline constexpr std::uint16_t kControlsDone = 1430;

inline constexpr std::uint32_t kControlsLabelSelected = 860; // + 2 x action; + 1 unselected
inline constexpr std::uint32_t kControlsDisplaySelected = 64;
inline constexpr std::uint32_t kControlsDisplayUnselected = 32;

inline constexpr char kDuplicateKeysText[] = "Duplicate Keyboard inputs assigned.";
inline constexpr char kDuplicateJoystickText[] = "Duplicate Joystick inputs assigned.";

// The actions the screen edits; the others keep their bindings.
inline constexpr std::array<int, 14> kConfigurableActions = {0, 1, 2, 3, 5, 7, 8, 10, 11, 13, 14, 15, 16, 23};
// The actions only the second scheme uses.
inline constexpr std::array<int, 3> kSecondSchemeActions = {13, 15, 16};

struct BindingPair {
    int action;
    InputCode key;
    InputCode joystick;
};
// Null when the bindings may be stored, else the message for the first duplicate. With secondScheme false the
// second scheme's actions are left out.
const char* FindDuplicateBinding(std::span<const BindingPair> bindings, bool secondScheme);

class ControlsScreen : public UiScreen {
public:
    ControlsScreen() = default;
    ~ControlsScreen() override = default;

    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t SetMode(std::uint16_t mode) override { return UiScreen::SetMode(mode); }
    void Opened() override;

    // Null for an action without a field (or one the layout lacks).
    KeyBindingWidget* GetBinding(int action) const;
    Widget* GetCompanion(int action) const;
    int GetSelectedAction() const { return selected_; }
    // The duplicate check, then the store and "Config"; false (nothing stored) on a duplicate.
    bool Store();

private:
    void LoadBindings();
    void SelectAction(int action);
    void ShowScheme(std::uint16_t scheme);
    void SetJoystickDisplay(std::uint16_t on);
    std::uint16_t SchemeSelected() const;

    std::array<KeyBindingWidget*, kActionCount> bindings_{};
    ButtonGroup* scheme_ = nullptr;
    ButtonGroup* joystick_ = nullptr;
    Widget* schemeNote_ = nullptr;
    int selected_ = -1;
};
