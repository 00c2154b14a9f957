#pragma once

// Scripted runs: a text file of window messages that the layer posts at their times, so a whole
// program can be driven without a desktop. One message a line:
//   <ms after start> <message> <wParam> <lParam>
// The message is a number or a WM_ name; wParam and lParam are numbers (decimal, 0x hex, negative)
// or one of the layer's constant names (VK_, WA_, SIZE_, MK_, WM_). '#' starts a comment.
// A line "BOX <answer>" (a number or IDOK, IDCANCEL, IDYES, IDNO ...) queues the answer of the next
// message box when the script loads, in file order; a box that comes before the first window (the
// second-copy question) takes it too. A line "FILE <host path>" likewise queues the answer of the next
// file dialog (the rest of the line, spaces and all; "FILE" alone cancels it).
// A line "<ms> SHOT <name>" prints "script: shot <name> <checksum>" on stdout at that time, the checksum of
// the screen as shown (CRC-32 of its visible pixels); a name ending in ".png" also writes the screen there,
// or with "<ms> SHOT <name> <left>,<top>,<right>,<bottom>,<step>" only that part, every step-th pixel.
// A line "<ms> WAIT <host path>" holds the script at that time until the path exists; the lines after it
// keep their distance from it, so two programs (or a program and its test) can meet at a point.
// A line "<ms> HEAP" prints "script: heap <bytes> movable <bytes>" on stdout: the bytes the program holds
// on the heap (the sanitizer allocator's count in a sanitizer build, where the resident set mostly shows
// the allocator's own caches and quarantine) and those in movable blocks.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform {

struct ScriptedMessage {
    std::uint32_t timeMs = 0;
    std::uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    int line = 0;              // 1-based line in the script
    std::string shot;          // a SHOT line's name: no message is posted
    std::array<int, 5> crop{}; // a SHOT line's part: left, top, right, bottom, step; a step of 0 is all
    std::string wait;          // a WAIT line's path: no message is posted
    bool heap = false;         // a HEAP line: no message is posted
};

struct MessageScript {
    std::vector<ScriptedMessage> messages; // in time order; equal times keep their file order
    std::vector<std::string> errors;       // "line N: why"; bad lines are left out
    std::vector<int> boxAnswers;           // BOX lines, in file order
    std::vector<std::string> fileAnswers;  // FILE lines, in file order
};

MessageScript ParseMessageScript(const std::string& text);

// A constant of the layer by its name; false when unknown.
bool MessageConstantByName(const std::string& name, std::uint32_t& value);

// Loads the script GP2_SCRIPT names (when set) at the first pump; its times count from then.
// Messages go to the active window, else the first window; none is posted while no window exists.
// Reading errors are reported on stderr and the bad lines skipped.
void LoadMessageScript(const MessageScript& script);

} // namespace platform
