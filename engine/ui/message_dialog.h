#pragma once

// The message dialog both programs share: up to two lines of text and up to three picture buttons,
// each with a hotkey letter, over whatever screen is below. The chosen button goes to a callback; the
// dialog never closes itself, its callback's code pops it.
#include <cstdint>

#include "engine/ui/ui_labels.h"

inline constexpr std::uint16_t kScreenTypeMessageDialog = 1060;

// Parts of the dialog's layout.
inline constexpr std::uint16_t kDialogTextPart = 1650;
inline constexpr std::uint16_t kDialogFirstButton = 1651;
inline constexpr std::uint16_t kDialogButtonCount = 3;
inline constexpr std::uint16_t kDialogFirstLine = 1656;
inline constexpr std::uint16_t kDialogLineCount = 2;

// The button index 0-2 and 0.
using MessageDialogCallback = void (*)(std::uint16_t button, std::uint32_t reserved);
// Redraws the game view under the dialog when a game is showing; installed by the game view.
using MessageDialogRedrawHook = void (*)();
void SetMessageDialogRedrawHook(MessageDialogRedrawHook hook);

class MessageDialogScreen : public UiScreen {
public:
    MessageDialogScreen() = default;
    ~MessageDialogScreen() override = default;

    std::uint16_t Init() override;
    // The screen's record, then the lookup of its parts; a part missing or of another class stays null.
    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t Activate() override;
    std::uint16_t Close() override;

    void SetMessageDialogLine(std::uint16_t line, const char* text);
    void SetMessageDialogButtons(std::uint32_t pack0, std::uint16_t first0, std::uint32_t pack1, std::uint16_t first1,
                                 std::uint32_t pack2, std::uint16_t first2);
    void SetMessageDialogHotkeys(std::uint8_t key0, std::uint8_t key1, std::uint8_t key2);
    void SetMessageDialogCallback(MessageDialogCallback callback) { callback_ = callback; }

    Widget* GetTextPart() const { return text_; }
    TextLabel* GetLine(int n) const { return n >= 0 && n < kDialogLineCount ? lines_[n] : nullptr; }
    Widget* GetButton(int n) const { return n >= 0 && n < kDialogButtonCount ? buttons_[n] : nullptr; }

private:
    Widget* text_ = nullptr;
    TextLabel* lines_[kDialogLineCount] = {};
    Widget* buttons_[kDialogButtonCount] = {};
    std::uint8_t hotkeys_[kDialogButtonCount] = {};
    MessageDialogCallback callback_ = nullptr;
};
