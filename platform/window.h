#pragma once

// Window, message queue and message boxes as the program expects them, with Windows' numbering.
#include <cstdint>
#include <string>

namespace platform {

// Message-box styles and answers, with Windows' values.
inline constexpr std::uint32_t MB_OK = 0x0000;
inline constexpr std::uint32_t MB_OKCANCEL = 0x0001;
inline constexpr std::uint32_t MB_ABORTRETRYIGNORE = 0x0002;
inline constexpr std::uint32_t MB_YESNOCANCEL = 0x0003;
inline constexpr std::uint32_t MB_YESNO = 0x0004;
inline constexpr std::uint32_t MB_RETRYCANCEL = 0x0005;
inline constexpr std::uint32_t MB_ICONHAND = 0x0010;
inline constexpr std::uint32_t MB_ICONQUESTION = 0x0020;
inline constexpr std::uint32_t MB_ICONEXCLAMATION = 0x0030;
inline constexpr std::uint32_t MB_ICONASTERISK = 0x0040;
inline constexpr std::uint32_t MB_DEFBUTTON2 = 0x0100;
inline constexpr std::uint32_t MB_DEFBUTTON3 = 0x0200;
inline constexpr std::uint32_t MB_SYSTEMMODAL = 0x1000;
inline constexpr std::uint32_t MB_TASKMODAL = 0x2000;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows a modal box and answers with an ID* code. Headless: the next scripted answer, else the
// default button; text, title and style are logged to stderr.
int MessageBox(const std::string& text, const std::string& title, std::uint32_t style);

// Open and save file dialogs. filter is Windows' "Name\0*.ext\0..." list as a vector of pairs.
struct FileDialogRequest {
    bool save = false;
    std::string title;
    std::string initialDir; // host path
    std::string fileName;   // in: proposed name; out: chosen host path
    std::string defaultExt;
    std::string filterName;
    std::string filterPattern; // e.g. "*.lvl"
};

// Answers false when the user cancels.
bool FileDialog(FileDialogRequest& request);

} // namespace platform
