#pragma once

// The editor's level in the World: the empty level it starts with, and the open the editor does while no
// control panel installs its own.
#include <cstdint>

inline constexpr const char* kEditorLoadFailed = "The level file could not be loaded.";

// A new empty level made and prepared in the current World; 0 when either step fails.
int EditorStartNewLevel();
// The file dialog, the level read (a level that does not read leaves a new one, the path "unknown" and a
// notice), the view placed on it and its bookmarks cleared. 0 when cancelled.
std::uint16_t EditorPlainOpen();
// Installs the plain file commands: New and Save answer 0 (cancelled), Open is EditorPlainOpen.
void InstallEditorFileStandIns();
