#pragma once

// The memory-status line of the developer tools, measured against the free memory at start-up.
#include <cstddef>

// Takes the reference the physical-memory figure is measured from (at start-up).
void InitMemoryStatus();
// Formats into the buffer, cut to its size; with a null buffer the line is shown in a message box.
void MemoryStatusLine(char* buffer, std::size_t size);
