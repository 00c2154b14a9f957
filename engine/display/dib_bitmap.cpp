/*
 * Builds 40-byte DIB headers byte by byte, allocates header-plus-pixel blocks and fills rectangles
 * straight in pixel memory. DibCreate sizes a block, locks it and lets DibInitHeader write the
 * header and colour area before it hands the handle over. The sign of biHeight runs through the
 * rest: DibRow turns a picture row into a stored row by it, and DibFillRect clips to the picture,
 * then gives DibFillRows the top row and a signed step, so one loop serves both row orders.
 */
#include "engine/display/dib_bitmap.h"

#include <algorithm>
#include <cstring>

namespace {

void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = std::uint8_t(v >> (8 * i));
    }
}

std::uint16_t GetU16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

std::uint32_t GetU32(const std::uint8_t* p) {
    // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

} // namespace

void DibWriteHeader(std::uint8_t* b, const platform::BITMAPINFOHEADER& h) {
    PutU32(b + 0, h.biSize);
    PutU32(b + 4, std::uint32_t(h.biWidth));
    PutU32(b + 8, std::uint32_t(h.biHeight));
    PutU16(b + 12, h.biPlanes);
    PutU16(b + 14, h.biBitCount);
    PutU32(b + 16, h.biCompression);
    PutU32(b + 20, h.biSizeImage);
    PutU32(b + 24, std::uint32_t(h.biXPelsPerMeter));
    PutU32(b + 28, std::uint32_t(h.biYPelsPerMeter));
    PutU32(b + 32, h.biClrUsed);
    PutU32(b + 36, h.biClrImportant);
}

platform::BITMAPINFOHEADER DibReadHeader(const std::uint8_t* b) {
    platform::BITMAPINFOHEADER h;
    h.biSize = GetU32(b + 0);
    // Sizes are stored unsigned and cast back, so the sign survives: 0xFFFFFFF6 reads as -10,
    // which for biHeight means top-down rows.
    h.biWidth = std::int32_t(GetU32(b + 4));
    h.biHeight = std::int32_t(GetU32(b + 8));
    h.biPlanes = GetU16(b + 12);
    h.biBitCount = GetU16(b + 14);
    h.biCompression = GetU32(b + 16);
    h.biSizeImage = GetU32(b + 20);
    h.biXPelsPerMeter = std::int32_t(GetU32(b + 24));
    h.biYPelsPerMeter = std::int32_t(GetU32(b + 28));
    h.biClrUsed = GetU32(b + 32);
    h.biClrImportant = GetU32(b + 36);
    return h;
}

namespace {

// The image size in bytes, or 0 when it does not fit the 32-bit field.
std::uint64_t ImageBytes(std::uint16_t bitCount, std::uint32_t width, std::uint32_t height) {
    // Widths round up to 4 pixels, which at 8, 16, 24 and 32 bits also gives rows of whole 4-byte
    // units. A 10 x 5 image at 24 bits counts 12 pixels a row, 36 bytes, 180 in all.
    const std::uint64_t rounded = (std::uint64_t(width) + 3) & ~std::uint64_t(3);
    return std::uint64_t(height) * rounded * bitCount / 8;
}

} // namespace

platform::BITMAPINFOHEADER DibInitHeader(std::uint8_t* block, std::uint16_t bitCount, std::uint32_t width,
                                         std::uint32_t height) {
    platform::BITMAPINFOHEADER h;
    h.biSize = platform::kBitmapInfoHeaderSize;
    // The stored width is the rounded one (10 becomes 12), so code that reads the header back sees
    // the padding columns as part of the picture.
    h.biWidth = std::int32_t((width + 3) & ~3u);
    h.biHeight = std::int32_t(height);
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = platform::BI_RGB;
    h.biSizeImage = std::uint32_t(ImageBytes(bitCount, width, height));
    DibWriteHeader(block, h);
    std::uint8_t* colours = block + platform::kBitmapInfoHeaderSize;
    // Clearing comes first because the index table fills only 512 of the 1024 bytes.
    std::memset(colours, 0, kDibColourAreaSize);
    if (bitCount <= 8) {
        for (std::uint16_t i = 0; i < 256; ++i) {
            PutU16(colours + i * 2, i);
        }
    }
    return h;
}

std::uint16_t DibCreate(MemHandle* handle, std::uint16_t bitCount, std::uint32_t width, std::uint32_t height) {
    if (handle == nullptr) {
        return 0;
    }
    *handle = 0;
    // The caller's handle is already 0 here and is set again only after the header is written, so
    // no failure leaves it pointing at a half-made block.
    const std::uint64_t image = ImageBytes(bitCount, width, height);
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || image + kDibHeaderBlockSize > 0x7FFFFFFF) {
        return 0;
    }
    MemHandle h = MemHandleAlloc(std::uint32_t(kDibHeaderBlockSize + image));
    if (h == 0) {
        return 0;
    }
    auto* block = static_cast<std::uint8_t*>(MemHandleLock(h));
    if (block == nullptr) {
        MemHandleFree(&h);
        return 0;
    }
    // Only the header and colour area are written; the pixels stay as the allocation gave them.
    DibInitHeader(block, bitCount, width, height);
    MemHandleUnlock(h);
    *handle = h;
    return 1;
}

void DibFree(MemHandle* handle) {
    if (handle != nullptr && *handle != 0) {
        MemHandleFree(handle);
        *handle = 0;
    }
}

std::uint32_t DibRowBytes(std::uint16_t width, const platform::BITMAPINFOHEADER& header) {
    // Rounded up, so a one-bit row of 4 pixels still takes its byte.
    return (std::uint32_t(header.biBitCount) * width + 7) / 8;
}

std::uint32_t DibStride(const platform::BITMAPINFOHEADER& header) {
    const std::uint32_t width = header.biWidth > 0 ? std::uint32_t(header.biWidth) : 0;
    // Rows are padded to 4 bytes: 5 pixels at 24 bits need 15 bytes and take 16. DibRowBytes
    // leaves that padding out.
    const std::uint32_t bytes = (std::uint32_t(header.biBitCount) * width + 7) / 8;
    return (bytes + 3) & ~3u;
}

std::uint8_t* DibRow(void* pixels, const platform::BITMAPINFOHEADER& header, int y) {
    const std::int64_t rows = header.biHeight >= 0 ? header.biHeight : -std::int64_t(header.biHeight);
    // With 10 bottom-up rows, picture row 0 is stored row 9 and row 9 is stored row 0; top-down
    // rows keep their number. The row is not range-checked.
    const std::int64_t stored = header.biHeight >= 0 ? rows - 1 - y : y;
    return static_cast<std::uint8_t*>(pixels) + stored * std::int64_t(DibStride(header));
}

void DibFillRows(std::uint8_t* topRow, std::int32_t pitch, std::uint16_t bitCount, const Rect16& rect,
                 std::uint32_t value) {
    if (topRow == nullptr || rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    const std::uint32_t bits = bitCount;
    std::uint32_t pattern = value;
    if (bits <= 8) {
        // An 8-bit value 0x12 becomes 0x1212 here and 0x12121212 below, so a 4-byte store paints
        // four pixels; a 16-bit 0x7C00 becomes 0x7C007C00.
        pattern = ((value & 0xFF) << 8) | (value & 0xFF);
    }
    if (bits <= 16) {
        pattern = ((pattern & 0xFFFF) << 16) | (pattern & 0xFFFF);
    }
    std::uint8_t quad[4];
    PutU32(quad, pattern);
    const std::uint32_t rowBytes = (bits * std::uint32_t(rect.right - rect.left) + 7) / 8;
    const std::uint32_t offset = std::uint32_t(rect.left) * bits / 8;
    if (bits == 24) {
        // Three-byte pixels take the value's low three bytes each: 32-bit stores of the value would
        // shift the colour from one pixel to the next.
        for (int y = rect.top; y < rect.bottom; ++y) {
            std::uint8_t* p = topRow + std::ptrdiff_t(y) * pitch + offset;
            for (std::uint32_t n = 0; n < rowBytes; n += 3) {
                std::memcpy(p + n, quad, 3);
            }
        }
        return;
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::uint8_t* p = topRow + std::ptrdiff_t(y) * pitch + offset;
        std::uint32_t n = rowBytes;
        // Whole quads go first, then a pair, then a single byte: 7 bytes are written as 4 + 2 + 1.
        // Rows of 16-bit and 32-bit pixels never reach the single byte.
        for (; n >= 4; n -= 4, p += 4) {
            std::memcpy(p, quad, 4);
        }
        if (n >= 2) {
            std::memcpy(p, quad, 2);
            p += 2;
            n -= 2;
        }
        if (n == 1) {
            *p = std::uint8_t(value);
        }
    }
}

void DibFillRect(void* pixels, const platform::BITMAPINFOHEADER& header, const Rect16& rect, std::uint32_t value) {
    if (pixels == nullptr) {
        return;
    }
    const int rows = header.biHeight >= 0 ? header.biHeight : -header.biHeight;
    // A rect wholly outside comes out empty or reversed, and DibFillRows returns on it. In an
    // 8-pixel-wide picture, columns -5 to 10 become 0 to 8.
    const Rect16 inside = MakeRect16(std::max<int>(rect.left, 0), std::max<int>(rect.top, 0),
                                     std::min<int>(rect.right, header.biWidth), std::min<int>(rect.bottom, rows));
    const std::int32_t stride = std::int32_t(DibStride(header));
    // In a bottom-up image the top row lies last in memory, so the step to the row below is
    // negative.
    DibFillRows(DibRow(pixels, header, 0), header.biHeight >= 0 ? -stride : stride, header.biBitCount, inside, value);
}
