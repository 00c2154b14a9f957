#pragma once

// The editor's document: the level's file path beside the level's own modified flag, and the four file
// commands (new, open, save, statistics) reached through one table, so that the control panel that
// owns them can install its own while the shell keeps working without it.
#include <cstddef>
#include <cstdint>
#include <functional>

inline constexpr std::size_t kEditorPathSize = 260;
inline constexpr const char* kEditorUnknownPath = "unknown";

// Each answers 0 when cancelled. A missing entry answers 0 (and does nothing).
struct EditorFileHooks {
    std::function<std::uint16_t()> newLevel;
    std::function<std::uint16_t()> openLevel;
    // ask 1: always asks for a file name.
    std::function<std::uint16_t(std::uint16_t ask)> saveLevel;
    std::function<void()> showLevelStatistics;
};
EditorFileHooks& GetEditorFileHooks();

std::uint16_t NewLevel();
std::uint16_t OpenLevel();
std::uint16_t SaveLevel(std::uint16_t ask);
void ShowLevelStatistics();

// The current level's path: "unknown" for a level never saved.
const char* EditorGetLevelPath();
// A path of kEditorPathSize characters or more is refused (the old one stays); 1 when stored.
int EditorSetLevelPath(const char* path);

// The current level's modified flag reads 1 while the level is unchanged; without a level it counts as
// unchanged (there is nothing to save).
bool EditorLevelChanged();
void EditorMarkLevelChanged(bool changed);

// Test reset: no hooks, path "unknown".
void EditorDocumentReset();
