/*
 * Connects a dialog layout loaded from a stream to text, pictures, hotkeys and a callback. Read
 * looks the parts up and must come before the setters, which skip parts that were not found. A
 * matching key in Char presses a button widget, and a click event reaching HandleEvent passes the
 * button's index to the callback.
 */
#include "engine/ui/message_dialog.h"

namespace {

MessageDialogRedrawHook gRedraw = nullptr;

} // namespace

void SetMessageDialogRedrawHook(MessageDialogRedrawHook hook) {
    gRedraw = hook;
}

std::uint16_t MessageDialogScreen::Init() {
    callback_ = nullptr;
    return UiScreen::Init();
}

std::uint16_t MessageDialogScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    const std::uint16_t answer = UiScreen::Read(stream, swap, top);
    text_ = FindWidget(kDialogTextPart);
    for (int i = 0; i < kDialogLineCount; ++i) {
        // A part that is not a TextLabel becomes null through the cast, so the line setter ignores
        // it.
        lines_[i] = dynamic_cast<TextLabel*>(FindWidget(static_cast<std::uint16_t>(kDialogFirstLine + i)));
    }
    for (int i = 0; i < kDialogButtonCount; ++i) {
        buttons_[i] = FindWidget(static_cast<std::uint16_t>(kDialogFirstButton + i));
        hotkeys_[i] = 0;
    }
    return answer;
}

void MessageDialogScreen::SetMessageDialogLine(std::uint16_t line, const char* text) {
    // The single text part gives way to the separate lines, even when the line number is out of
    // range.
    if (text_ != nullptr) {
        text_->Show(0);
    }
    if (line < kDialogLineCount && lines_[line] != nullptr) {
        lines_[line]->Text().SetText(text);
        lines_[line]->Show(1);
    }
}

void MessageDialogScreen::SetMessageDialogButtons(std::uint32_t pack0, std::uint16_t first0, std::uint32_t pack1,
                                                  std::uint16_t first1, std::uint32_t pack2, std::uint16_t first2) {
    const std::uint32_t packs[kDialogButtonCount] = {pack0, pack1, pack2};
    const std::uint16_t firsts[kDialogButtonCount] = {first0, first1, first2};
    for (int i = 0; i < kDialogButtonCount; ++i) {
        Widget* button = buttons_[i];
        if (button == nullptr) {
            continue;
        }
        // Pack 0 means the button is not used, so it is hidden and its images stay as they are.
        if (packs[i] == 0) {
            button->Show(0);
            continue;
        }
        // Items 0 to 2 of a button take consecutive frames: a first frame of 4 gives 4, 5 and 6.
        for (std::uint16_t id = 0; id < 3; ++id) {
            if (auto* image = dynamic_cast<ImageItem*>(button->FindItem(id)); image != nullptr) {
                image->SetPackId(packs[i]);
                image->SetFrame(static_cast<std::uint16_t>(firsts[i] + id));
            }
        }
        button->Show(1);
    }
}

void MessageDialogScreen::SetMessageDialogHotkeys(std::uint8_t key0, std::uint8_t key1, std::uint8_t key2) {
    hotkeys_[0] = key0;
    hotkeys_[1] = key1;
    hotkeys_[2] = key2;
}

std::uint16_t MessageDialogScreen::Char(const UiEvent& event) {
    if (const std::uint16_t taken = UiScreen::Char(event); taken != 0) {
        return taken;
    }
    const auto c = static_cast<std::uint8_t>(event.wParam & 0xFF);
    for (int i = 0; i < kDialogButtonCount; ++i) {
        // A hotkey of 0 stands for none. The comparison is exact, so letter case matters.
        if (hotkeys_[i] != 0 && hotkeys_[i] == c) {
            PressWidget(static_cast<std::uint16_t>(kDialogFirstButton + i));
        }
    }
    return 1;
}

std::uint16_t MessageDialogScreen::HandleEvent(const UiEvent& event) {
    if (event.widget == nullptr) {
        return 0;
    }
    const std::uint16_t id = event.widget->GetId();
    if (event.code == kUiClicked && id >= kDialogFirstButton && id < kDialogFirstButton + kDialogButtonCount &&
        callback_ != nullptr) {
        // Widget id 1652 reaches the callback as button 1.
        callback_(static_cast<std::uint16_t>(id - kDialogFirstButton), 0);
    }
    return Widget::HandleEvent(event);
}

std::uint16_t MessageDialogScreen::Activate() {
    if (gRedraw != nullptr) {
        // The view below is redrawn before the dialog is activated over it.
        gRedraw();
    }
    return UiScreen::Activate();
}

std::uint16_t MessageDialogScreen::Close() {
    Invalidate();
    return UiScreen::Close();
}
