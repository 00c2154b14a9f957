#pragma once

// Small steps the game's menu screens share: a widget's text and picture set through the items its layout
// gave it, a widget shown or hidden by id, and the game view redrawn below a screen drawn over play.
#include <cstdint>

#include "engine/ui/widget.h"

// Nothing happens for a missing widget or one without a text item.
void SetPartText(Widget* widget, const char* text);
void SetPartText(const Widget& screen, std::uint16_t id, const char* text);
// The text of the widget's text item; null when it has none.
const char* GetPartText(const Widget* widget);
// The frame (and, when packId is not 0, the pack) of the widget's first image item.
void SetPartPicture(Widget* widget, std::uint32_t packId, std::uint16_t frame);
void ShowPart(const Widget& screen, std::uint16_t id, std::uint16_t shown);
void EnablePart(const Widget& screen, std::uint16_t id, std::uint16_t enabled);

// Refresh mode 1, the whole view invalidated, then drawn, when a game is up.
void RedrawGameViewBelow();
// The same, and the redrawn view copied onto the screen: for a screen that comes back after a full-screen one
// (the options) covered the game, where the redraw alone would leave that screen's picture around it.
void ShowGameViewBelow();

// Whether a key (virtual-key code) is down now; from the input layer unless a test put its own in.
using MenuKeyDownHook = bool (*)(std::uint32_t virtualKey);
void SetMenuKeyDownHook(MenuKeyDownHook hook);
bool MenuKeyDown(std::uint32_t virtualKey);

// A yes/no question over the current screens (sprite pack 554's buttons, hot keys 'y' and 'n'): two lines,
// or, without lines, the picture of pack 554 at pictureFrame. The callback gets button 0 for yes. Null when
// no dialog could be shown.
inline constexpr std::uint32_t kDialogPack = 554;
inline constexpr std::uint16_t kDialogYesFrame = 30;
inline constexpr std::uint16_t kDialogNoFrame = 33;
inline constexpr std::uint16_t kDialogQuitPictureFrame = 20;
inline constexpr std::uint32_t kDialogButtonPack = 580; // the one-button dialog's button
inline constexpr std::uint16_t kDialogButtonFirstFrame = 3;
using YesNoCallback = void (*)(std::uint16_t button, std::uint32_t reserved);
UiScreen* OpenYesNoDialog(const char* line1, const char* line2, YesNoCallback callback,
                          std::uint16_t pictureFrame = kDialogQuitPictureFrame);
// The dialog's parts set as OpenYesNoDialog says; nothing for a screen of another class.
void SetUpYesNoDialog(UiScreen* dialog, const char* line1, const char* line2, YesNoCallback callback,
                      std::uint16_t pictureFrame);
// Two lines and one button (the Enter key) whose press goes to the callback.
UiScreen* OpenNoticeDialog(const char* line1, const char* line2, YesNoCallback callback);
void SetUpNoticeDialog(UiScreen* dialog, const char* line1, const char* line2, YesNoCallback callback);
