#pragma once

// The editor program's one mode handler: entering starts an empty level in a running World with the
// editor's run flags and brings up the editor's UI; every window message then goes to the UI first and
// to the shell's default handler after it; closing the window asks to save a changed level.
#include <cstdint>

#include "platform/window.h"

inline constexpr std::uint16_t kEditorNetMode = 1;

platform::LRESULT EditorModeHandler(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                    platform::LPARAM lParam);
// The editor's factory, a UiManager, the editor screen pushed, and the UI's tick timer.
void EditorStartUi();
void EditorStopUi();

// Makes EditorModeHandler the program's handler and installs the file-command stand-ins.
void InstallEditor();
