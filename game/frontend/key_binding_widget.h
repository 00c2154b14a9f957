#pragma once

// The controls screen's binding field: it shows one action's key and, while the joystick display is on, its
// joystick input, and takes a new key from the keyboard or a new joystick input from the polled joystick while
// it has the focus.
#include <cstdint>
#include <string>

#include "engine/ui/ui_items.h"
#include "engine/ui/widget.h"
#include "game/session/player_settings.h"

inline constexpr std::uint16_t kWidgetTypeKeyBinding = 260;
inline constexpr std::uint16_t kSampleKeyTaken = 902;
inline constexpr char kReservedKeyText[] = "The key pressed is either reserved or not supported.";

// Keys the game keeps for itself or the system takes before the game sees them.
bool KeyIsReserved(std::uint32_t virtualKey);

// The text a joystick InputCode is shown by, e.g. "J#1 DR PUR" for button 1 with the stick down-right and the
// hat right.
std::string JoystickInputName(InputCode code);

// The joystick code of joystick 0's polled state: its hat, its stick and its first pressed button.
InputCode PolledJoystickCode();

class KeyBindingWidget : public Widget {
public:
    explicit KeyBindingWidget(std::uint16_t id);
    KeyBindingWidget(ByteStream& stream, std::uint16_t swap);
    ~KeyBindingWidget() override = default;

    std::uint16_t KeyDown(const UiEvent& event) override;
    // Characters are the screen's: the field takes keys only.
    std::uint16_t Char(const UiEvent&) override { return 0; }
    std::uint16_t Timer(const UiEvent& event) override;
    std::uint16_t GainFocus() override;
    std::uint16_t LoseFocus() override;

    void SetJoystickDisplay(std::uint16_t on);
    std::uint16_t GetJoystickDisplay() const { return joystickDisplay_; }
    InputCode GetKey() const { return key_; }
    void SetKey(InputCode code);
    InputCode GetJoystick() const { return joystick_; }
    void SetJoystick(InputCode code);
    std::uint16_t HasFocus() const { return hasFocus_; }
    // Empty without a text item.
    const char* GetText() const;

private:
    void HoldText();
    void ShowCodes();

    TextHolder text_;
    std::uint16_t joystickDisplay_ = 0;
    InputCode key_ = kNoKey;
    InputCode joystick_ = kNoJoystick;
    std::uint16_t hasFocus_ = 0;
};
