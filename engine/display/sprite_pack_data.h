#pragma once

// The bytes of an 'XPK' sprite pack: the check that a whole pack is sound, the one-time byte-order
// fix-up, and reads of a pack that is in machine order. Resource data is outside input, so the check
// runs once over everything the blitters will later walk without bounds tests: header, offsets, frame
// records, data-table entries, row lengths, code lengths, colour indexes and row widths.
//
// Layout: u32 FileTag, u16 format, u16 frame count, u32 offset of the frame records, u32 offset of
// the frame data table, then (0xB002) the 5-5-5 colour table up to the lower of the two offsets.
#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t kSpritePackWordCoded = 0xB001;
inline constexpr std::uint16_t kSpritePackByteCoded = 0xB002;
inline constexpr std::uint32_t kSpritePackHeaderSize = 16;
inline constexpr std::uint32_t kSpriteFrameRecordSize = 16;

enum class SpritePackCheck : std::uint8_t {
    kOk,
    kShort,       // smaller than the header
    kNotATag,     // the leading FileTag is not valid
    kBadFormat,   // neither 0xB001 nor 0xB002
    kBadOffsets,  // an offset below 16, or records or table reaching past the data
    kBadFrame,    // a negative stored-pixel width or height
    kBadRows,     // a row, or a code inside it, reaching past the data or its row
    kBadColour,   // a colour index not below the colour table's length
    kRowTooWide,  // a row producing more pixels than its frame's width
    kOverlapping, // fields that the fix-up would swap overlap other data
};

const char* SpritePackCheckText(SpritePackCheck check);

// Checks the whole pack in the byte order its tag shows.
SpritePackCheck SpritePackValidate(const std::uint8_t* data, std::size_t size);

// Converts a pack written in the other byte order to machine order in place, tag included. The pack is
// checked first and left untouched (answering the reason) when it is not sound; a pack already in
// machine order is left as it is.
SpritePackCheck SpritePackFixByteOrder(std::uint8_t* data, std::size_t size);

// True when the tag shows the data still needs the fix-up.
bool SpritePackNeedsFixUp(const std::uint8_t* data, std::size_t size);

// A frame record, eight i16.
struct SpriteFrameRecord {
    std::int16_t hotX = 0;
    std::int16_t hotY = 0;
    std::int16_t cellWidth = 0;
    std::int16_t cellHeight = 0;
    std::int16_t pixelX = 0;
    std::int16_t pixelY = 0;
    std::int16_t pixelWidth = 0;
    std::int16_t pixelHeight = 0;
};

// Reads of a checked pack in machine order.
std::uint16_t SpritePackDataFormat(const std::uint8_t* data);
std::uint16_t SpritePackDataFrameCount(const std::uint8_t* data);
SpriteFrameRecord SpritePackDataFrame(const std::uint8_t* data, std::uint16_t frame);
// The frame's first row, or null when its data-table entry is 0.
const std::uint8_t* SpritePackDataCodes(const std::uint8_t* data, std::uint16_t frame);
// The colour table (0xB002) and its length.
const std::uint16_t* SpritePackDataColours(const std::uint8_t* data);
std::uint32_t SpritePackDataColourCount(const std::uint8_t* data);
