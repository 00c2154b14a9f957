#pragma once

// The two small modal screens pushed over the editor screen: the file menu (Esc) with its five buttons
// and letter shortcuts, and the information screen (F1). Esc closes either.
#include <cstdint>

#include "engine/ui/widget.h"

inline constexpr std::uint16_t kScreenTypeEditorInfo = 2020;
inline constexpr std::uint16_t kScreenTypeFileMenu = 2030;
inline constexpr std::uint16_t kFileMenuNew = 790;
inline constexpr std::uint16_t kFileMenuLoad = 791;
inline constexpr std::uint16_t kFileMenuSave = 792;
inline constexpr std::uint16_t kFileMenuSaveAs = 793;
inline constexpr std::uint16_t kFileMenuQuit = 794;

class FileMenuScreen : public UiScreen {
public:
    FileMenuScreen();
    // Only the top-level record is read.
    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t KeyUp(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
};

class EditorInfoScreen : public UiScreen {
public:
    EditorInfoScreen();
    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t KeyUp(const UiEvent& event) override;
};
