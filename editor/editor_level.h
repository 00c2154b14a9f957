#pragma once

// The editor's level in the World: the empty level it starts with.
#include <cstdint>

inline constexpr const char* kEditorLoadFailed = "The level file could not be loaded.";

// A new empty level made and prepared in the current World; 0 when either step fails.
int EditorStartNewLevel();
