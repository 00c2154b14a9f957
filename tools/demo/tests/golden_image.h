/*
 * Reads a canvas into RGB scanlines and holds them against a stored PNG. The scanlines already
 * have the layout that PNG compresses, so encoding only deflates and wraps them, and decoding
 * gives back bytes that compare directly with a fresh picture. ExpectMatchesGolden ties the steps
 * together: it either writes the golden and skips, or decodes the stored one and compares. Pixels
 * are compared, not PNG files, so a different compression of the same picture still matches.
 */
#pragma once

// Golden pictures of the demo data's tests: a canvas's pixels as RGB scanlines, compared with a PNG kept
// beside the tests' sources. GP2_REBASELINE=1 writes the golden anew; a mismatch writes the picture drawn
// (name.actual.png in the working directory) and names both checksums.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/display/canvas.h"

namespace golden {

// A row takes 1 + 3 * width bytes, so pixel x of row y starts at y * (1 + 3 * width) + 1 + 3 * x.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> scanlines; // per row a filter byte 0 and width RGB triples
    int lit = 0;                         // pixels that are not black
};

// PNG stores its numbers with the high byte first: 640 becomes 00 00 02 80.
inline void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

// The length counts the data alone, while the CRC covers the four type letters and the data. A
// chunk is therefore 12 bytes longer than its data, which DecodePng relies on to step through the
// file.
inline void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    PutU32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutU32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// One compressed PNG; a golden stays a few kilobytes.
inline std::vector<std::uint8_t> EncodePng(const Picture& picture) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    PutU32(ihdr, static_cast<std::uint32_t>(picture.width));
    PutU32(ihdr, static_cast<std::uint32_t>(picture.height));
    // Eight bits a channel, colour type 2 (RGB), then the standard compression and filter methods
    // and no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    // Holds the worst case at first; compress2 replaces it with the length really used, and the
    // buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(picture.scanlines.size()));
    std::vector<std::uint8_t> packed(size);
    EXPECT_EQ(
        compress2(packed.data(), &size, picture.scanlines.data(), static_cast<uLong>(picture.scanlines.size()), 9),
        Z_OK);
    packed.resize(size);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

// The scanlines of a PNG written by EncodePng at that size; empty when it is not one.
inline std::vector<std::uint8_t> DecodePng(const std::vector<std::uint8_t>& png, int width, int height) {
    std::vector<std::uint8_t> packed;
    // Starts behind the 8-byte signature. An empty chunk takes 12 bytes, so the condition makes
    // sure that the length and type can be read.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                                     std::uint32_t{png[at + 2]} << 8 | png[at + 3];
        // A length that runs past the end of the file, as in one cut short, gives up here before
        // any data is copied.
        if (at + 12 + length > png.size()) {
            return {};
        }
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT") {
            packed.insert(packed.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    // The size comes from the caller, not from IHDR: 640 by 480 needs 480 * 1921 = 922080 bytes.
    // Data that unpacks to more makes uncompress fail, and data that unpacks to less is caught by
    // the size comparison.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * 3));
    uLongf size = static_cast<uLongf>(out.size());
    if (packed.empty() || uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        size != out.size()) {
        return {};
    }
    return out;
}

// The canvas's 16-bit (5-6-5) pixels in the area, in the canvas's own coordinates from 0.
inline Picture ReadCanvas(Canvas canvas, int width, int height) {
    Picture picture{width, height, {}, 0};
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 bounds;
    // The failure recorded here does not end the test: the caller gets a picture with its size set
    // but no scanlines.
    if (CanvasLockPixels(canvas, &pixels, &pitch, &depth, &bounds) != 1) {
        ADD_FAILURE() << "the canvas cannot be read";
        return picture;
    }
    EXPECT_EQ(depth, 16);
    for (int y = 0; y < height; ++y) {
        picture.scanlines.push_back(0);
        // The pitch is in bytes, so the row is found on a byte pointer before the cast to 16-bit
        // pixels.
        const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < width; ++x) {
            const std::uint16_t p = row[x];
            picture.lit += p != 0 ? 1 : 0;
            // The channels are shifted up and their low bits left at zero, so white 0xFFFF reads
            // as 248, 252, 248. No bits are lost, and two different pixels stay different.
            picture.scanlines.push_back(static_cast<std::uint8_t>((p >> 11) << 3));
            picture.scanlines.push_back(static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2));
            picture.scanlines.push_back(static_cast<std::uint8_t>((p & 0x1F) << 3));
        }
    }
    CanvasUnlockPixels(canvas);
    return picture;
}

inline std::uint32_t Checksum(const std::vector<std::uint8_t>& bytes) {
    return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

inline void ExpectMatchesGolden(const std::string& name, const Picture& picture) {
    const std::string golden = std::string(GP2_SOURCE_DIR) + "/tools/demo/tests/golden/" + name + ".png";
    const char* rebaseline = std::getenv("GP2_REBASELINE");
    if (rebaseline != nullptr && std::string(rebaseline) == "1") {
        const auto png = EncodePng(picture);
        std::ofstream(golden, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // The skip returns from this function only. A test that calls it in a loop goes on and
        // writes its remaining goldens in the same run.
        GTEST_SKIP() << "golden written: " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    // A file that cannot be opened leaves this empty, which DecodePng answers with an empty
    // result, so a missing golden and an unreadable one end at the same assertion.
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), {}};
    const auto expected = DecodePng(stored, picture.width, picture.height);
    ASSERT_FALSE(expected.empty()) << "no golden at " << golden << " (run with GP2_REBASELINE=1)";
    if (expected != picture.scanlines) {
        const std::string actual = name + ".actual.png";
        const auto png = EncodePng(picture);
        std::ofstream(actual, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        ADD_FAILURE() << "the picture differs from " << golden << ": checksum " << std::hex
                      << Checksum(picture.scanlines) << " against " << Checksum(expected) << "; what was drawn is in "
                      << actual << "; GP2_REBASELINE=1 writes the golden anew";
    }
}

} // namespace golden
