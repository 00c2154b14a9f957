#pragma once

// Buttons and button groups. A Button's look is its items, picked by the visual state: a push button
// shows down while pressed (and up again when the press is dragged off it), a toggle and a three-state
// button advance their look on every press, a radio button shows its selected flag. A ButtonGroup
// answers its children's selection notifications by its select mode: one chosen alone, ctrl or shift
// toggling or choosing ranges, or every child toggling on its own.
#include <cstdint>

#include "engine/ui/widget.h"

inline constexpr std::uint16_t kUiKindButton = 22;
inline constexpr std::uint16_t kUiKindScrollThumb = 24;
inline constexpr std::uint16_t kUiKindButtonGroup = 26;

// Button styles.
inline constexpr std::uint32_t kButtonPush = 0;
inline constexpr std::uint32_t kButtonToggle = 1;
inline constexpr std::uint32_t kButtonRadio = 2;
inline constexpr std::uint32_t kButtonInert = 3;
inline constexpr std::uint32_t kButtonThreeState = 4;

inline constexpr std::uint32_t kUiVisualDown = 0x40;
inline constexpr std::uint32_t kUiVisualThird = 0x80;

// Mouse key-state bits of a press, as notifications carry them in wParam.
inline constexpr std::uintptr_t kUiKeyLeftButton = 0x1;
inline constexpr std::uintptr_t kUiKeyShift = 0x4;
inline constexpr std::uintptr_t kUiKeyControl = 0x8;

// The visual state one step on and one step back in a style.
std::uint32_t ButtonAdvance(std::uint32_t style, std::uint32_t visual);
std::uint32_t ButtonGoBack(std::uint32_t style, std::uint32_t visual);

class Button : public Widget {
public:
    explicit Button(std::uint16_t id, std::uint32_t style = kButtonPush);
    // The widget record, then u16 style.
    Button(ByteStream& stream, std::uint16_t swap);

    std::uint16_t LButtonDown(const UiEvent& event) override;
    std::uint16_t LButtonUp(const UiEvent& event) override;
    std::uint16_t MouseMove(const UiEvent& event) override;
    void SetSelected(std::uint16_t state) override;

    std::uint32_t GetStyle() const { return style_; }
    // A radio button selects when released on it.
    void SetStyle(std::uint32_t style);
    std::uint32_t GetSavedVisual() const { return savedVisual_; }
    // From the press to the release; unlike the widget's pressed flag, not cleared by a repeat.
    bool IsHeld() const { return held_; }

private:
    void ShowVisual(std::uint32_t visual);

    bool held_ = false;
    std::uint32_t style_ = kButtonPush;
    std::uint32_t savedVisual_ = kUiVisualUp;
};

// The part of a scroll bar the mouse drags.
class ScrollThumb : public Button {
public:
    explicit ScrollThumb(std::uint16_t id);
    ScrollThumb(ByteStream& stream, std::uint16_t swap);

    std::uint16_t LButtonDown(const UiEvent& event) override;
    std::uint16_t LButtonUp(const UiEvent& event) override;
    std::uint16_t MouseMove(const UiEvent& event) override;
    std::uint16_t Repeat(const UiEvent& event) override;

    std::uint16_t GetAxis() const { return axis_; }
    void SetAxis(std::uint16_t axis) { axis_ = axis; }
    // Where the thumb's origin may go inside its parent (set by its bar; right and bottom included).
    void SetLimits(const Rect16& limits) {
        limits_ = limits;
        limited_ = true;
    }

private:
    std::uint16_t axis_ = 3;
    Point16 grab_;
    Rect16 limits_;
    bool limited_ = false;
};

class ButtonGroup : public Widget {
public:
    explicit ButtonGroup(std::uint16_t id);
    ButtonGroup(std::uint16_t id, Point16 origin, Point16 size);
    ButtonGroup(ByteStream& stream, std::uint16_t swap);
    ~ButtonGroup() override;

    std::uint16_t HandleEvent(const UiEvent& event) override;

    // The n-th selected child; null past the last.
    Widget* GetSelected(int n) const;
    // The first selected child's id, 0xFFFF when none is.
    std::uint16_t GetSelectedId() const;
    int CountSelected() const;
    void SetButtonState(std::uint16_t mode, std::uint16_t childId, std::uintptr_t wParam);
    void SetButtonStateAt(std::uint16_t mode, int index, std::uintptr_t wParam);
    void ToggleButton(std::uint16_t childId, std::uintptr_t wParam);
    void ToggleButtonAt(int index, std::uintptr_t wParam);
    void SetSelectMode(std::uint32_t mode) { selectMode_ = mode; }
    std::uint32_t GetSelectMode() const { return selectMode_; }
    void SetAllowNone(std::uint16_t allow) { allowNone_ = allow; }
    void ShowChildrenInState(std::uint16_t show, std::uint16_t selected);
    // Null once that child has left the group.
    Widget* GetLastChosen();

private:
    void SetLastChosen(Widget* child);
    void ChooseAlone(Widget* child);
    // 0 when refused.
    std::uint16_t Toggle(Widget* child);
    void ChooseRange(Widget* child);
    bool MayDeselect() const { return allowNone_ != 0 || CountSelected() >= 2; }

    // Held with a reference, so a child removed or deleted is noticed rather than left dangling.
    Widget* lastChosen_ = nullptr;
    std::uint16_t allowNone_ = 0;
    std::uint32_t selectMode_ = 0;
};
