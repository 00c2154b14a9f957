/*
 * Checks a whole sprite pack in its stored byte order, converts it in place when that order is
 * foreign, and answers plain field reads afterwards. One walk does both jobs: Check reads through
 * a PackView that swaps on the fly while a SwapPlan records which bytes form which field, and the
 * bytes change only after the walk has passed. The SpritePackData readers swap nothing and test no
 * bounds, so they need a pack that has already been through SpritePackFixByteOrder with kOk.
 */
#include "engine/display/sprite_pack_data.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/file_tag.h"

namespace {

// Copies the bytes instead of casting the pointer because fields can sit at odd offsets, for
// example the row that follows a byte-coded row of odd length.
std::uint16_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Field reads in the byte order of the pack as stored.
struct PackView {
    const std::uint8_t* data;
    std::size_t size;
    bool swap;

    std::uint16_t U16(std::size_t at) const {
        const std::uint16_t v = Load16(data + at);
        return swap ? Reverse16(v) : v;
    }
    std::uint32_t U32(std::size_t at) const {
        const std::uint32_t v = Load32(data + at);
        return swap ? Reverse32(v) : v;
    }
    // Testing `at` first keeps `size - at` from wrapping below zero. A length of 0 is accepted
    // even at the very end of the data.
    bool Fits(std::uint64_t at, std::uint64_t n) const { return at <= size && n <= size - at; }
};

// What the fix-up does to each byte. Swapped fields may be shared only by identical fields (two
// frames pointing at the same rows); anything else overlapping them would be changed under the
// reader's feet, so such a pack is refused before it is swapped.
class SwapPlan {
public:
    // The start marks carry the field's width, which is all Apply needs; kInside covers the
    // field's other bytes. kRaw bytes are read but keep their order.
    enum Mark : std::uint8_t { kFree, kRaw, kStart16, kStart32, kInside };

    // An inactive plan holds no marks and agrees to everything, so overlaps are refused only in
    // packs that need swapping.
    explicit SwapPlan(std::size_t size, bool active) : active_(active), marks_(active ? size : 0, kFree) {}

    // Claims a field for one swap. The caller must have checked that it fits, as marks_ is indexed
    // without a test. A 4-byte field over an existing 2-byte one at the same offset is refused,
    // since the start marks differ.
    bool Field(std::size_t at, unsigned width) {
        if (!active_) {
            return true;
        }
        const Mark start = width == 2 ? kStart16 : kStart32;
        if (marks_[at] == start) {
            return true; // the same field again
        }
        for (unsigned i = 0; i < width; ++i) {
            if (marks_[at + i] != kFree) {
                return false;
            }
        }
        marks_[at] = start;
        for (unsigned i = 1; i < width; ++i) {
            marks_[at + i] = kInside;
        }
        return true;
    }

    // Raw bytes may overlap other raw bytes, so frames can share byte codes, but never a swapped
    // field. A refusal can leave some bytes marked, which does no harm because the plan is applied
    // only after a full pass.
    bool Raw(std::size_t at, std::size_t n) {
        if (!active_) {
            return true;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (marks_[at + i] != kFree && marks_[at + i] != kRaw) {
                return false;
            }
            marks_[at + i] = kRaw;
        }
        return true;
    }

    // Works from the marks and not from the frames, so rows shared by two frames are reversed
    // once; reversing them per frame would undo the first swap.
    void Apply(std::uint8_t* data) const {
        for (std::size_t at = 0; at < marks_.size(); ++at) {
            if (marks_[at] == kStart16) {
                CopyReversed16(data + at, data + at);
            } else if (marks_[at] == kStart32) {
                CopyReversed32(data + at, data + at);
            }
        }
    }

private:
    bool active_;
    std::vector<std::uint8_t> marks_;
};

bool ReadTag(const std::uint8_t* data, std::size_t size, bool& swap) {
    if (size < kSpritePackHeaderSize) {
        return false;
    }
    const FileTag tag = Load32(data);
    if (!FileTagValid(tag)) {
        return false;
    }
    swap = FileTagNeedsSwap(tag);
    return true;
}

// Walks one frame's rows as stored, checking everything the decoders rely on.
SpritePackCheck CheckRows(const PackView& v, std::size_t at, std::uint16_t format, int width, int height,
                          std::uint32_t colourCount, SwapPlan& plan) {
    // The row's leading count is in 16-bit codes for the word format and in bytes for the other,
    // so a count of 5 spans 10 or 5 bytes.
    const bool words = format == kSpritePackWordCoded;
    for (int row = 0; row < height; ++row) {
        if (!v.Fits(at, 2)) {
            return SpritePackCheck::kBadRows;
        }
        if (!plan.Field(at, 2)) {
            return SpritePackCheck::kOverlapping;
        }
        const std::size_t count = v.U16(at);
        at += 2;
        const std::size_t bytes = words ? count * 2 : count;
        if (!v.Fits(at, bytes)) {
            return SpritePackCheck::kBadRows;
        }
        long pixels = 0;
        if (words) {
            for (std::size_t k = 0; k < count; ++k) {
                if (!plan.Field(at + 2 * k, 2)) {
                    return SpritePackCheck::kOverlapping;
                }
                const std::uint16_t w = v.U16(at + 2 * k);
                // With the top bit set, the low ten bits give the number of pixels: 0x8005 counts
                // 5. Any other word is a single pixel.
                pixels += (w & 0x8000) != 0 ? (w & 0x3FF) : 1;
            }
        } else {
            if (!plan.Raw(at, bytes)) {
                return SpritePackCheck::kOverlapping;
            }
            const std::uint8_t* p = v.data + at;
            std::size_t k = 0;
            while (k < count) {
                const std::uint8_t c = p[k++];
                // The low six bits hold a length less one and the top two choose the kind. 0x42
                // gives 3 pixels from 3 index bytes, 0x82 gives 4 pixels from one index, and 0xC5
                // gives one pixel from one index whatever its low bits.
                const int n = (c & 0x3F) + 1;
                std::size_t indexes = 0;
                switch (c >> 6) {
                case 0:
                    pixels += n;
                    break;
                case 1:
                    pixels += n;
                    indexes = static_cast<std::size_t>(n);
                    break;
                case 2:
                    pixels += n + 1;
                    indexes = 1;
                    break;
                default:
                    pixels += 1;
                    indexes = 1;
                    break;
                }
                // k has not passed count here, so the subtraction cannot wrap. The test must come
                // before the loop below, which would otherwise read indexes past the row.
                if (indexes > count - k) {
                    return SpritePackCheck::kBadRows;
                }
                for (std::size_t i = 0; i < indexes; ++i) {
                    if (p[k++] >= colourCount) {
                        return SpritePackCheck::kBadColour;
                    }
                }
            }
        }
        // Only too many pixels are refused; a row may produce fewer than the width.
        if (pixels > width) {
            return SpritePackCheck::kRowTooWide;
        }
        at += bytes;
    }
    return SpritePackCheck::kOk;
}

// A plan passed in must have been built for this size and this byte order; without one a local
// plan does the overlap test and is dropped. swapOut is written only once the tag has been
// accepted.
SpritePackCheck Check(const std::uint8_t* data, std::size_t size, SwapPlan* planOut, bool& swapOut) {
    bool swap = false;
    // ReadTag also refuses short data, but with the same answer as a bad tag; testing here keeps
    // the two reasons apart.
    if (data == nullptr || size < kSpritePackHeaderSize) {
        return SpritePackCheck::kShort;
    }
    if (!ReadTag(data, size, swap)) {
        return SpritePackCheck::kNotATag;
    }
    swapOut = swap;
    const PackView v{data, size, swap};
    const std::uint16_t format = v.U16(4);
    if (format != kSpritePackWordCoded && format != kSpritePackByteCoded) {
        return SpritePackCheck::kBadFormat;
    }
    const std::uint16_t frames = v.U16(6);
    const std::uint32_t recordsAt = v.U32(8);
    const std::uint32_t tableAt = v.U32(12);
    // Offsets under 16 must be refused before the colour count is derived, or its subtraction
    // would wrap. Three frames need 48 bytes of records and 12 of table.
    if (recordsAt < kSpritePackHeaderSize || tableAt < kSpritePackHeaderSize ||
        !v.Fits(recordsAt, std::uint64_t{kSpriteFrameRecordSize} * frames) ||
        !v.Fits(tableAt, std::uint64_t{4} * frames)) {
        return SpritePackCheck::kBadOffsets;
    }
    SwapPlan local(size, swap);
    SwapPlan& plan = planOut != nullptr ? *planOut : local;
    // These results can be ignored: the plan is still empty, the header fields do not touch each
    // other, and the colours lie between the header and the lower offset.
    plan.Field(0, 4);
    plan.Field(4, 2);
    plan.Field(6, 2);
    plan.Field(8, 4);
    plan.Field(12, 4);
    std::uint32_t colourCount = 0;
    if (format == kSpritePackByteCoded) {
        // With records at 20 and the table at 52 there are (20 - 16) / 2 = 2 colours; an odd byte
        // left over is not counted.
        colourCount = (std::min(recordsAt, tableAt) - kSpritePackHeaderSize) / 2;
        for (std::uint32_t i = 0; i < colourCount; ++i) {
            plan.Field(kSpritePackHeaderSize + 2 * i, 2);
        }
    }
    for (std::uint16_t i = 0; i < frames; ++i) {
        const std::size_t record = recordsAt + std::size_t{kSpriteFrameRecordSize} * i;
        for (unsigned k = 0; k < 8; ++k) {
            if (!plan.Field(record + 2 * k, 2)) {
                return SpritePackCheck::kOverlapping;
            }
        }
        // Read as signed, so a stored 0xFFFF is -1 and is refused.
        const auto width = static_cast<std::int16_t>(v.U16(record + 12));
        const auto height = static_cast<std::int16_t>(v.U16(record + 14));
        if (width < 0 || height < 0) {
            return SpritePackCheck::kBadFrame;
        }
        const std::size_t entryAt = tableAt + std::size_t{4} * i;
        if (!plan.Field(entryAt, 4)) {
            return SpritePackCheck::kOverlapping;
        }
        const std::uint32_t entry = v.U32(entryAt);
        if (entry == 0) {
            continue;
        }
        // Entries count from the start of the table. One that lands exactly on the end passes
        // here, but CheckRows then refuses it unless the frame's height is 0.
        if (!v.Fits(std::uint64_t{tableAt} + entry, 0)) {
            return SpritePackCheck::kBadRows;
        }
        const SpritePackCheck rows =
            CheckRows(v, tableAt + std::size_t{entry}, format, width, height, colourCount, plan);
        if (rows != SpritePackCheck::kOk) {
            return rows;
        }
    }
    return SpritePackCheck::kOk;
}

} // namespace

const char* SpritePackCheckText(SpritePackCheck check) {
    switch (check) {
    case SpritePackCheck::kOk:
        return "sound";
    case SpritePackCheck::kShort:
        return "shorter than its header";
    case SpritePackCheck::kNotATag:
        return "no valid file tag";
    case SpritePackCheck::kBadFormat:
        return "unknown frame format";
    case SpritePackCheck::kBadOffsets:
        return "frame records or data table outside the data";
    case SpritePackCheck::kBadFrame:
        return "a frame of negative size";
    case SpritePackCheck::kBadRows:
        return "frame rows outside the data";
    case SpritePackCheck::kBadColour:
        return "a colour index outside the colour table";
    case SpritePackCheck::kRowTooWide:
        return "a row wider than its frame";
    case SpritePackCheck::kOverlapping:
        return "overlapping fields";
    }
    return "unknown fault";
}

SpritePackCheck SpritePackValidate(const std::uint8_t* data, std::size_t size) {
    bool swap = false;
    return Check(data, size, nullptr, swap);
}

// False also covers null, short or untagged data, so it does not mean that the pack is sound.
bool SpritePackNeedsFixUp(const std::uint8_t* data, std::size_t size) {
    bool swap = false;
    return data != nullptr && ReadTag(data, size, swap) && swap;
}

// The byte order is found before the check because the plan needs it when it is built. The tag is
// one of the planned fields, so it is reversed along with the rest.
SpritePackCheck SpritePackFixByteOrder(std::uint8_t* data, std::size_t size) {
    bool swap = SpritePackNeedsFixUp(data, size);
    SwapPlan plan(size, swap);
    const SpritePackCheck check = Check(data, size, &plan, swap);
    if (check == SpritePackCheck::kOk && swap) {
        plan.Apply(data);
    }
    return check;
}

std::uint16_t SpritePackDataFormat(const std::uint8_t* data) {
    return Load16(data + 4);
}

std::uint16_t SpritePackDataFrameCount(const std::uint8_t* data) {
    return Load16(data + 6);
}

// The frame must be below the count. Records at 20 put frame 2 at 20 + 32 = 52, and its eight
// fields are read in the order the struct declares them.
SpriteFrameRecord SpritePackDataFrame(const std::uint8_t* data, std::uint16_t frame) {
    const std::uint8_t* r = data + Load32(data + 8) + std::size_t{kSpriteFrameRecordSize} * frame;
    auto field = [&](int k) { return static_cast<std::int16_t>(Load16(r + 2 * k)); };
    return {field(0), field(1), field(2), field(3), field(4), field(5), field(6), field(7)};
}

// With the table at 52, frame 1 has its entry at 56; an entry of 8 places the rows at 60.
const std::uint8_t* SpritePackDataCodes(const std::uint8_t* data, std::uint16_t frame) {
    const std::uint32_t tableAt = Load32(data + 12);
    const std::uint32_t entry = Load32(data + tableAt + std::size_t{4} * frame);
    return entry == 0 ? nullptr : data + tableAt + entry;
}

// Points into the pack itself, so it lasts only while the data stays in place, and the data must
// start at an even address. Ask SpritePackDataColourCount first: the word-coded format has no
// table here.
const std::uint16_t* SpritePackDataColours(const std::uint8_t* data) {
    return reinterpret_cast<const std::uint16_t*>(data + kSpritePackHeaderSize);
}

// Must stay the same formula as in Check, whose limit on colour indexes is this count.
std::uint32_t SpritePackDataColourCount(const std::uint8_t* data) {
    if (SpritePackDataFormat(data) != kSpritePackByteCoded) {
        return 0;
    }
    return (std::min(Load32(data + 8), Load32(data + 12)) - kSpritePackHeaderSize) / 2;
}
