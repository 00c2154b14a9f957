/*
 * Finds a widget's text or image item by kind and changes it there, redraws the play picture
 * beneath a menu, and fills in a dialog after pushing it. The setters return quietly when the
 * widget or the wanted item is absent, so a screen can use them with a layout that lacks a part.
 * The game view functions do nothing until a game is built.
 */
#include "game/frontend/screen_parts.h"

#include "engine/display/canvas.h"
#include "engine/display/screen.h"
#include "engine/ui/input_state.h"
#include "engine/ui/ui_items.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/game_view.h"

void SetPartText(Widget* widget, const char* text) {
    if (widget == nullptr) {
        return;
    }
    if (auto* item = dynamic_cast<TextItem*>(widget->FindItemByKind(kUiKindTextItem))) {
        item->SetText(text);
        widget->Invalidate();
    }
}

void SetPartText(const Widget& screen, std::uint16_t id, const char* text) {
    SetPartText(screen.FindWidget(id), text);
}

const char* GetPartText(const Widget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    auto* item = dynamic_cast<TextItem*>(widget->FindItemByKind(kUiKindTextItem));
    return item != nullptr ? item->GetText() : nullptr;
}

void SetPartPicture(Widget* widget, std::uint32_t packId, std::uint16_t frame) {
    if (widget == nullptr) {
        return;
    }
    if (auto* item = dynamic_cast<ImageItem*>(widget->FindItemByKind(kUiKindImageItem))) {
        // Pack 0 leaves the item's pack as it is, so a caller can change the frame alone.
        if (packId != 0) {
            item->SetPackId(packId);
        }
        item->SetFrame(frame);
        widget->Invalidate();
    }
}

void ShowPart(const Widget& screen, std::uint16_t id, std::uint16_t shown) {
    if (Widget* w = screen.FindWidget(id)) {
        w->Show(shown);
    }
}

void EnablePart(const Widget& screen, std::uint16_t id, std::uint16_t enabled) {
    if (Widget* w = screen.FindWidget(id)) {
        w->SetEnabled(enabled);
        w->Invalidate();
    }
}

void RedrawGameViewBelow() {
    if (!GameIsBuilt()) {
        return;
    }
    GameViewSetRefreshMode(1);
    GameViewInvalidate();
    GameViewUpdate();
}

void ShowGameViewBelow() {
    if (!GameIsBuilt()) {
        return;
    }
    // The view is drawn before the copy, which would otherwise put its old picture on the screen.
    RedrawGameViewBelow();
    const Canvas back = GetBackBuffer();
    const Canvas view = GameViewBuffer();
    if (back == 0 || view == 0) {
        return;
    }
    const Rect16 rect = GameViewRect();
    // One rectangle gives both the area to copy and its target corner, so the picture keeps its
    // place; only that area then goes to the window.
    CanvasCopyRectAt(back, rect.left, rect.top, view, rect);
    ScreenCopyToWindow(&rect);
}

namespace {

MenuKeyDownHook gKeyDown = nullptr;

} // namespace

void SetMenuKeyDownHook(MenuKeyDownHook hook) {
    gKeyDown = hook;
}

bool MenuKeyDown(std::uint32_t virtualKey) {
    // An installed hook replaces the input layer entirely: its false is final and the real key is
    // not asked.
    return gKeyDown != nullptr ? gKeyDown(virtualKey) : InputKeyDown(virtualKey) != 0;
}

UiScreen* OpenYesNoDialog(const char* line1, const char* line2, YesNoCallback callback, std::uint16_t pictureFrame) {
    UiScreen* dialog = PushMenuScreen(kScreenMessageDialog);
    SetUpYesNoDialog(dialog, line1, line2, callback, pictureFrame);
    return dialog;
}

UiScreen* OpenNoticeDialog(const char* line1, const char* line2, YesNoCallback callback) {
    UiScreen* dialog = PushMenuScreen(kScreenMessageDialog);
    SetUpNoticeDialog(dialog, line1, line2, callback);
    return dialog;
}
