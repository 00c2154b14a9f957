#pragma once

// The editor's level file commands: a new level, opening a level file, saving the level and the level's
// statistics. They keep the document's path and the level's modified flag, and the control panel's
// choices and file-name label, in step with the level in the World. A save never answers done when the
// file was not written, so a close, New or Open that asked to save first stops instead of losing the work.
#include <cstdint>
#include <string>

#include "game/world/cell_point.h"

struct World;

inline constexpr const char* kSaveLevelTitle = "Save Level";
inline constexpr const char* kSaveCompleted = "Save Completed";
inline constexpr const char* kSaveFailedFormat = "Save Failed %d";
inline constexpr const char* kNoFileChooser =
    "No file chooser is installed (zenity or kdialog), so no file can be chosen.";
inline constexpr const char* kPathTooLong = "The path of the chosen file is too long.";

// Each answers 1 when done and 0 when the user cancelled (or, for a save, when nothing was written).
std::uint16_t EditorNewLevel();
std::uint16_t EditorOpenLevel();
std::uint16_t EditorSaveLevel(std::uint16_t ask);
void EditorShowLevelStatistics();

struct LevelStatistics {
    std::int16_t volumes = 0;
    std::int16_t monks = 0;
    std::int16_t gold = 0;
    std::uint32_t size = 0;
    CellPoint maximum;
    CellPoint minimum;
    // "" for a theme outside the table.
    const char* themeName = "";
};
// Of the World's current level (all zero without one).
LevelStatistics GatherLevelStatistics(World& world);
std::string LevelStatisticsText(World& world);

// Installs the four commands as the document's file commands.
void InstallLevelFileCommands();
