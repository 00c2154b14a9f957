#pragma once

// The editor's questions and notices: system message boxes over the main window, titled "GP2 Editor"
// and system modal, whose system answers are mapped to the editor's own answer codes.
#include <cstdint>
#include <string>

#include "game/world/cell_point.h"

inline constexpr const char* kEditorBoxTitle = "GP2 Editor";
inline constexpr std::uint32_t kEditorBoxSystemModal = 0x1000;
inline constexpr std::uint32_t kEditorBoxSaveQuestion = 0x1033;
inline constexpr std::uint32_t kEditorBoxLargeSelection = 0x1133;
inline constexpr std::uint32_t kEditorBoxNotice = 0x1040;

// The editor's answer codes.
inline constexpr std::uint16_t kEditorAnswerAbort = 0;
inline constexpr std::uint16_t kEditorAnswerCancel = 1;
inline constexpr std::uint16_t kEditorAnswerIgnore = 2;
inline constexpr std::uint16_t kEditorAnswerNo = 3;
inline constexpr std::uint16_t kEditorAnswerOk = 4;
inline constexpr std::uint16_t kEditorAnswerRetry = 5;
inline constexpr std::uint16_t kEditorAnswerYes = 6;

// A system answer as an editor answer; anything unknown (Cancel among them) is Cancel.
std::uint16_t EditorMapBoxAnswer(int systemAnswer);
// The box over the main window (the owner is the main window whatever is given).
std::uint16_t EditorMessageBox(const char* text, const char* title, std::uint32_t flags);

// Cancel 0; No 1; Yes saves (without asking for a name) and answers 1 when the save was not cancelled.
std::uint16_t PromptSaveChanges(const char* path);
// As PromptSaveChanges, but Yes saves under a name asked for first.
std::uint16_t PromptLargeSelection(std::int32_t count, std::int32_t limit);
void ShowScrollLockNotice(std::uint16_t unlocked);

// The statistics text: counts, the box's dimensions (each side as a 16-bit value), size, world name.
std::string EditorStatisticsText(std::int16_t volumes, std::int16_t monks, std::int16_t gold, std::uint32_t size,
                                 const CellPoint& maximum, const CellPoint& minimum, const char* themeName);
void ShowStatisticsBox(std::int16_t volumes, std::int16_t monks, std::int16_t gold, std::uint32_t size,
                       const CellPoint& maximum, const CellPoint& minimum, const char* themeName);
