#pragma once

// Test controls of the display stand-in: the mode list, injected DirectDraw results, and a look at the
// screen (checksum, PNG dump).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

// Back to the start state: no device, the default modes (640x480 and 800x600 at 16 bits, 5-6-5), no
// injected results, a black 640x480 screen.
void DisplayTestReset();

// The modes the device lists, in order; the first is the desktop mode before any mode is set.
void DisplayTestSetModes(const std::vector<DisplayModeInfo>& modes);
std::vector<DisplayModeInfo> DisplayDefaultModes();
// The same two modes in 16-bit 5-5-5.
std::vector<DisplayModeInfo> DisplayModes555();

// The next calls of BltFast answer these results in order, without copying anything.
void DisplayTestQueueBltResults(const std::vector<HRESULT>& results);
// The next calls of Restore answer these results in order.
void DisplayTestQueueRestoreResults(const std::vector<HRESULT>& results);
// Every live surface becomes lost, as after another program took the display.
void DisplayTestLoseSurfaces();

enum class DisplayFailPoint { Create, CreateSurface, GetSurfaceDesc, Lock };
// The next call at that point fails (E_FAIL, or DDERR_OUTOFMEMORY for CreateSurface).
void DisplayTestFailNext(DisplayFailPoint point);

std::uint32_t DisplayTestBltCalls();
std::uint32_t DisplayTestRestoreCalls();
std::uint32_t DisplayTestPresentCount();
std::uint32_t DisplayTestLiveSurfaces();

// A checksum of the screen's visible pixels (row padding excluded); CRC-32 over the rows.
std::uint32_t DisplayTestScreenChecksum();
// The screen as an RGB PNG; false when the file cannot be written.
bool DisplayTestWriteScreenPng(const std::string& path);

// Writes rows of 16-bit pixels (given masks) as an RGB PNG. Used by the screen dump and by tools.
bool WritePng16(const std::string& path, const std::uint8_t* pixels, std::int32_t pitch, std::uint32_t width,
                std::uint32_t height, std::uint32_t rMask, std::uint32_t gMask, std::uint32_t bMask);
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

} // namespace platform
