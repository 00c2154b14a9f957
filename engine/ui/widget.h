#pragma once

// Widgets and screens. A Widget is an interactive UiObject: it owns items and child widgets, takes
// mouse, key and timer events and reports what happened to its parent, where notifications rise until
// one answers them. A UiScreen is the top widget the UiManager stacks: it routes each event to the
// widget under the mouse, the widget that captured the mouse or the widget with the keyboard focus.
// The two live in one module because a widget gives up its focus, capture and hover on its screen.
#include <cstdint>

#include "engine/ui/ui_object.h"

class UiScreen;

using WidgetList = UiObjectList<Widget>;
using UiItemList = UiObjectList<UiItem>;

// When a press fires Click or Select.
inline constexpr std::uint32_t kUiActOnDown = 1;
inline constexpr std::uint32_t kUiActOnUp = 2;

inline constexpr std::uint32_t kUiVisualUp = 0x20;
inline constexpr std::uint16_t kNoSampleChannel = 0xFFFF;

// UI timer ids: below 400 are not the UI's.
inline constexpr std::uint16_t kUiFirstTimer = 400;
inline constexpr std::uint16_t kUiTickTimer = 401;
inline constexpr std::uint16_t kUiRepeatTimer = 410;
inline constexpr std::uint16_t kUiRepeatFirstMs = 500;
inline constexpr std::uint16_t kUiRepeatNextMs = 150;
// A simulated press is released on the timer event after this many more.
inline constexpr std::uint16_t kUiPressCountdown = 3;

// Key-state bits a repeat event carries in lParam.
inline constexpr std::intptr_t kUiRepeatShift = 4;
inline constexpr std::intptr_t kUiRepeatControl = 8;

// Layout property keys.
inline constexpr std::int16_t kUiPropHoverSound = 180;
inline constexpr std::int16_t kUiPropClickSound = 181;
inline constexpr std::int16_t kUiPropHoverSoundVariants = 182;
inline constexpr std::int16_t kUiPropClickSoundVariants = 183;

// The sound channel layer as widgets see it. play answers the channel the sample plays on, or
// kNoSampleChannel; done (when given) is called with context when that channel ends, and stop must
// forget it. Without hooks nothing plays.
struct UiSoundHooks {
    std::uint16_t (*play)(std::uint16_t sampleId, std::int16_t priority, std::uint16_t volume, std::int16_t pan,
                          void (*done)(void* context), void* context) = nullptr;
    void (*stop)(std::uint16_t channel) = nullptr;
};
void SetUiSoundHooks(const UiSoundHooks& hooks);

class Widget : public UiObject {
public:
    explicit Widget(std::uint16_t id);
    Widget();
    Widget(std::uint16_t id, Point16 origin, Point16 size, std::uint16_t drawOrder);
    Widget(std::uint16_t id, const Rect16& rect, std::uint16_t drawOrder);
    // The object record, then Read with top flag 0: items, properties, children.
    Widget(ByteStream& stream, std::uint16_t swap);
    ~Widget() override;

    // With the top flag the object record first. 1 when everything was read.
    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    Point16 GetSize() override;
    void Draw(const Rect16& clip) override;
    void Invalidate() override;
    virtual UiScreen* GetScreen();
    virtual std::uint16_t LButtonDown(const UiEvent& event);
    virtual std::uint16_t LButtonUp(const UiEvent& event);
    virtual std::uint16_t MouseReserved(const UiEvent&) { return 0; }
    virtual std::uint16_t MouseMove(const UiEvent&) { return 0; }
    virtual std::uint16_t Repeat(const UiEvent& event);
    virtual std::uint16_t KeyDown(const UiEvent&) { return 0; }
    virtual std::uint16_t KeyUp(const UiEvent&) { return 0; }
    virtual std::uint16_t Char(const UiEvent&) { return 0; }
    virtual std::uint16_t Timer(const UiEvent& event);
    virtual std::uint16_t GainFocus();
    // 0 refuses to give the focus up.
    virtual std::uint16_t LoseFocus();
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual std::uint16_t Click(const UiEvent& event);
    virtual std::uint16_t Select(const UiEvent& event);
    virtual void SetSelected(std::uint16_t state);
    virtual std::uint16_t HandleEvent(const UiEvent& event);

    // Children and items: the lists take over the caller's reference.
    void AddChild(Widget* child);
    void RemoveChild(Widget* child); // the caller gets the list's reference back
    void DeleteChildren();
    Widget* GetChild(std::int16_t n) const;
    std::uint32_t IndexOfChild(const Widget* child) const; // 0xFFFFFFFF when absent
    std::int16_t ChildCount() const;
    WidgetList* GetChildList() const { return children_; }
    Widget* FindWidget(std::uint16_t id) const;
    Widget* FindWidgetAt(Point16 point);

    void AddItem(UiItem* item, std::uint16_t stateMask);
    void RemoveItem(UiItem* item);
    void DeleteItems();
    UiItem* FindItem(std::uint16_t id) const;
    UiItem* FindItemByKind(std::uint16_t kind) const;
    std::int16_t ItemCount() const;
    UiItem* GetItem(std::int16_t n) const;

    std::uint16_t HitTest(Point16 point);
    std::uint16_t Notify(const UiEvent& event);
    void PlaySample(std::uint16_t sampleId);
    void StopSample();
    std::uint16_t ReleaseFocus();
    std::uint16_t ReleaseCapture();
    void ReleaseHover();
    void SetSelectState(std::uint16_t mode, std::uintptr_t wParam);

    std::uint32_t GetPressAction() const { return pressAction_; }
    void SetPressAction(std::uint32_t mode) { pressAction_ = mode; }
    std::uint32_t GetSelectAction() const { return selectAction_; }
    void SetSelectAction(std::uint32_t mode) { selectAction_ = mode; }
    std::uint16_t IsSelected() const { return selected_; }
    std::uint16_t IsEnabled() const { return enabled_; }
    void SetEnabled(std::uint16_t enabled) { enabled_ = enabled; }
    std::uint16_t IsHover() const { return hover_; }
    std::uint16_t GetHoverItemCount() const { return hoverItems_; }
    std::uint32_t GetVisualState() const { return visualState_; }
    void SetVisualState(std::uint32_t state) { visualState_ = state; }
    std::uint16_t GetAutoRepeat() const { return autoRepeat_; }
    void SetAutoRepeat(std::uint16_t on) { autoRepeat_ = on; }
    std::uint16_t IsPressed() const { return pressed_; }
    std::uint16_t GetClickSound() const { return clickSound_; }
    std::uint8_t GetClickVariants() const { return clickVariants_; }
    std::uint16_t GetHoverSound() const { return hoverSound_; }
    std::uint8_t GetHoverVariants() const { return hoverVariants_; }
    std::uint16_t GetSampleChannel() const { return sampleChannel_; }
    void SetCachedScreen(UiScreen* screen) { screen_ = screen; }

private:
    static void SampleDone(void* context);

    WidgetList* children_ = nullptr;
    UiItemList* items_ = nullptr;
    std::uint32_t pressAction_ = kUiActOnUp;
    std::uint32_t selectAction_ = 0;
    std::uint16_t selected_ = 0;
    std::uint16_t enabled_ = 1;
    std::uint16_t hover_ = 0;
    std::uint16_t hoverItems_ = 0;
    std::uint32_t visualState_ = kUiVisualUp;
    std::uint16_t autoRepeat_ = 0;
    std::uint16_t pressed_ = 0;
    UiScreen* screen_ = nullptr;
    std::uint16_t clickSound_ = 0;
    std::uint8_t clickVariants_ = 0;
    std::uint16_t hoverSound_ = 0;
    std::uint8_t hoverVariants_ = 0;
    std::uint16_t sampleChannel_ = kNoSampleChannel;
};

class UiScreen : public Widget {
public:
    UiScreen();
    ~UiScreen() override;

    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    UiScreen* GetScreen() override { return this; }
    std::uint16_t LButtonDown(const UiEvent& event) override;
    std::uint16_t LButtonUp(const UiEvent& event) override;
    std::uint16_t MouseMove(const UiEvent& event) override;
    std::uint16_t KeyDown(const UiEvent& event) override;
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t Timer(const UiEvent& event) override;
    // Called by the factory after construction, before Read.
    virtual std::uint16_t Init() { return 1; }
    virtual std::uint16_t Reserved() { return 1; }
    // Once per UI tick.
    virtual void Idle() {}
    // Answers the previous mode.
    virtual std::uint16_t SetMode(std::uint16_t mode);
    virtual void Opened() {}
    virtual std::uint16_t Activate() { return 1; }
    virtual std::uint16_t Close() { return 1; }
    // Makes a hotkey look and act like a click on the widget with this id.
    virtual void PressWidget(std::uint16_t id);
    virtual void ReleasePress();

    std::uint32_t GetScreenNumber() const { return screenNumber_; }
    void SetScreenNumber(std::uint32_t number) { screenNumber_ = number; }
    Widget* GetFocus() const { return focus_; }
    // Null when the old focus refused to let go (then nothing changed).
    Widget* SetFocus(Widget* widget);
    void ClearFocus() { focus_ = nullptr; }
    Widget* GetCapture() const { return capture_; }
    Widget* SetCapture(Widget* widget);
    void ReleaseCapture() { capture_ = nullptr; }
    Widget* GetHover() const { return hoverWidget_; }
    Widget* SetHover(Widget* widget);
    void ClearHover() { hoverWidget_ = nullptr; }
    std::uint16_t GetMode() const { return mode_; }
    Widget* GetPressedWidget() const { return pressedWidget_; }
    void ClearPressedWidget();
    std::uint16_t GetPressCountdown() const { return pressCountdown_; }
    std::uint16_t GetRepeatTimer() const { return repeatTimer_; }
    std::uint16_t GetRepeatCount() const { return repeatCount_; }

private:
    void StopRepeat();
    // Key events go to the focus widget; the screen itself takes none.
    std::uint16_t ToFocus(std::uint16_t (Widget::*operation)(const UiEvent&), const UiEvent& event);

    std::uint32_t screenNumber_ = 0;
    Widget* focus_ = nullptr;
    Widget* capture_ = nullptr;
    Widget* hoverWidget_ = nullptr;
    Widget* pressedWidget_ = nullptr;
    std::uint16_t pressCountdown_ = 0;
    std::uint16_t repeatTimer_ = 0;
    std::uint16_t repeatCount_ = 0;
    std::uint16_t mode_ = 0;
};
