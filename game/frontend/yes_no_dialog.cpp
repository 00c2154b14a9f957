// Kept apart from the game's events: the dialog's button callback type and the events' dialog callback
// share a name.
#include "engine/ui/message_dialog.h"
#include "game/frontend/screen_parts.h"

// Fills in a two-button dialog answered with 'y' or 'n'. A screen that is null or no
// MessageDialogScreen is left untouched.
void SetUpYesNoDialog(UiScreen* screen, const char* line1, const char* line2, YesNoCallback callback,
                      std::uint16_t pictureFrame) {
    auto* dialog = dynamic_cast<MessageDialogScreen*>(screen);
    if (dialog == nullptr) {
        return;
    }
    // One line is enough to choose text, and the absent one is blanked; pictureFrame counts only
    // when both are null.
    if (line1 != nullptr || line2 != nullptr) {
        dialog->SetMessageDialogLine(0, line1 != nullptr ? line1 : "");
        dialog->SetMessageDialogLine(1, line2 != nullptr ? line2 : "");
    } else {
        SetPartPicture(dialog->GetTextPart(), kDialogPack, pictureFrame);
    }
    dialog->SetMessageDialogButtons(kDialogPack, kDialogYesFrame, kDialogPack, kDialogNoFrame, 0, 0);
    dialog->SetMessageDialogHotkeys('y', 'n', 0);
    dialog->SetMessageDialogCallback(callback);
}

// The one-button form, answered with Return. It has no picture to fall back on: with both lines
// null it shows two empty ones.
void SetUpNoticeDialog(UiScreen* screen, const char* line1, const char* line2, YesNoCallback callback) {
    auto* dialog = dynamic_cast<MessageDialogScreen*>(screen);
    if (dialog == nullptr) {
        return;
    }
    dialog->SetMessageDialogLine(0, line1 != nullptr ? line1 : "");
    dialog->SetMessageDialogLine(1, line2 != nullptr ? line2 : "");
    dialog->SetMessageDialogButtons(kDialogButtonPack, kDialogButtonFirstFrame, 0, 0, 0, 0);
    dialog->SetMessageDialogHotkeys('\r', 0, 0);
    dialog->SetMessageDialogCallback(callback);
}
