#pragma once

// DIB headers and the direct pixel fill that offscreen canvases use. A header block is the 40-byte
// BITMAPINFOHEADER, then room for 256 colour entries, then (for DibCreate) the pixels.
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/display/geometry.h"
#include "platform/gdi.h"

inline constexpr std::uint32_t kDibColourAreaSize = 1024;
inline constexpr std::uint32_t kDibHeaderBlockSize = platform::kBitmapInfoHeaderSize + kDibColourAreaSize;

// The header as made here: biWidth rounded up to a multiple of 4, biHeight positive (rows
// bottom-up), biSizeImage in bytes; for bit counts up to 8 the colour area holds the 256 u16 values
// 0 .. 255 (a palette-index table), else it is zero. Answers the header it wrote.
platform::BITMAPINFOHEADER DibInitHeader(std::uint8_t* block, std::uint16_t bitCount, std::uint32_t width,
                                         std::uint32_t height);

// The header's fields, read and written in their stored little-endian order.
platform::BITMAPINFOHEADER DibReadHeader(const std::uint8_t* block);
void DibWriteHeader(std::uint8_t* block, const platform::BITMAPINFOHEADER& header);

// A header block with room for the pixels; 0 (and handle 0) when no memory or the size cannot be held.
std::uint16_t DibCreate(MemHandle* handle, std::uint16_t bitCount, std::uint32_t width, std::uint32_t height);
void DibFree(MemHandle* handle);

std::uint32_t DibRowBytes(std::uint16_t width, const platform::BITMAPINFOHEADER& header);
std::uint32_t DibStride(const platform::BITMAPINFOHEADER& header);
// Where picture row y starts, following the header's row order.
std::uint8_t* DibRow(void* pixels, const platform::BITMAPINFOHEADER& header, int y);

// Fills a rect (local pixel coordinates) with the value, doubled to 16 bits for bit counts up to 8
// and to 32 bits for bit counts up to 16. An empty rect fills nothing; the rect is kept inside the
// header's picture.
void DibFillRect(void* pixels, const platform::BITMAPINFOHEADER& header, const Rect16& rect, std::uint32_t value);
// The same fill over rows given by the picture's top row and the signed distance to the next row;
// the rect must already lie inside the picture.
void DibFillRows(std::uint8_t* topRow, std::int32_t pitch, std::uint16_t bitCount, const Rect16& rect,
                 std::uint32_t value);
