/*
 * Builds the text of the editor's message boxes, shows them over the main window and turns what
 * the user pressed into something the caller can act on. The two save prompts share AskSaving,
 * which reduces the answer to 1 (go on) or 0 (stop) and does the saving itself through SaveLevel.
 * The notices only show text and drop the answer.
 */
#include "editor/editor_boxes.h"

#include <array>
#include <cstdio>

#include "editor/editor_document.h"
#include "engine/core/paths.h"
#include "platform/window.h"

namespace {

// Only Cancel and a failed or cancelled save give 0. No falls to the default and gives 1 without
// saving. SaveLevel also answers 0 while no save hook is installed, so Yes then stops the caller
// too.
std::uint16_t AskSaving(const std::string& text, std::uint32_t flags, std::uint16_t ask) {
    switch (EditorMessageBox(text.c_str(), kEditorBoxTitle, flags)) {
    case kEditorAnswerCancel:
        return 0;
    case kEditorAnswerYes:
        return SaveLevel(ask) != 0 ? 1 : 0;
    default:
        return 1;
    }
}

// Text past 511 characters is cut off, since snprintf keeps the last byte for the terminator.
// Arguments go through C varargs, so pass char pointers for %s, not std::string.
template <class... A> std::string Format(const char* format, A... args) {
    std::array<char, 512> line{};
    std::snprintf(line.data(), line.size(), format, args...);
    return line.data();
}

// Both ends count: from 3 to 7 gives 5, and equal ends give 1.
int Side(int from, int to) {
    return static_cast<std::int16_t>(to - from + 1);
}

} // namespace

std::uint16_t EditorMapBoxAnswer(int systemAnswer) {
    switch (systemAnswer) {
    case platform::IDOK:
        return kEditorAnswerOk;
    case platform::IDABORT:
        return kEditorAnswerAbort;
    case platform::IDRETRY:
        return kEditorAnswerRetry;
    case platform::IDIGNORE:
        return kEditorAnswerIgnore;
    case platform::IDYES:
        return kEditorAnswerYes;
    case platform::IDNO:
        return kEditorAnswerNo;
    // A box that could not be shown returns 0 and lands here as well, so a save prompt then stops
    // the action rather than losing changes.
    default:
        return kEditorAnswerCancel;
    }
}

std::uint16_t EditorMessageBox(const char* text, const char* title, std::uint32_t flags) {
    return EditorMapBoxAnswer(
        platform::MessageBox(text != nullptr ? text : "", title != nullptr ? title : kEditorBoxTitle, flags));
}

std::uint16_t PromptSaveChanges(const char* path) {
    std::array<char, kEditorPathSize> name{};
    // With no usable name the question is still asked, with nothing after "to".
    if (path == nullptr || PathName(path, name) < 0) {
        name[0] = '\0';
    }
    return AskSaving(Format("Would you like to save changes to %s?", name.data()), kEditorBoxSaveQuestion, 0);
}

std::uint16_t PromptLargeSelection(std::int32_t count, std::int32_t limit) {
    // The second number is the excess over the limit: 1200 selected with a limit of 1000 reads
    // "200 more".
    const std::string text = Format("The number of volumes you have selected is quite large.You have selected %d "
                                    "which is %d more than the maximum number of volumes which can be selected and "
                                    "manipulated safely.\n\nWould you like to save your work before you continue?",
                                    static_cast<int>(count), static_cast<int>(count - limit));
    return AskSaving(text, kEditorBoxLargeSelection, 1);
}

void ShowScrollLockNotice(std::uint16_t unlocked) {
    EditorMessageBox(unlocked != 0 ? "The scroll field is unlocked." : "The scroll field is locked.", kEditorBoxTitle,
                     kEditorBoxNotice);
}

std::string EditorStatisticsText(std::int16_t volumes, std::int16_t monks, std::int16_t gold, std::uint32_t size,
                                 const CellPoint& maximum, const CellPoint& minimum, const char* themeName) {
    std::string text = Format("%d volume(s)\n", volumes);
    text += Format("%d bungling(s)\n", monks);
    text += Format("%d gold\n", gold);
    text += Format("level dimensions:\n\tX = %d\n\tY = %d\n\tZ = %d\n", Side(minimum.x, maximum.x),
                   Side(maximum.y, minimum.y), Side(minimum.z, maximum.z));
    text += Format("level size = %u\n", static_cast<unsigned>(size));
    text += Format("World: %s\n", themeName != nullptr ? themeName : "");
    return text;
}

void ShowStatisticsBox(std::int16_t volumes, std::int16_t monks, std::int16_t gold, std::uint32_t size,
                       const CellPoint& maximum, const CellPoint& minimum, const char* themeName) {
    EditorMessageBox(EditorStatisticsText(volumes, monks, gold, size, maximum, minimum, themeName).c_str(),
                     kEditorBoxTitle, kEditorBoxNotice);
}
