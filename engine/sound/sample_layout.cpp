/*
 * Parses two kinds of sound file header into a StoredSampleLayout: format, rate, data offset,
 * block count and a loop counted in blocks. SampleSource gives both parsers the same bounded view
 * of memory or of an open file. ReadSndLayout takes a short little-endian header at fixed places,
 * while ReadAiffLayout walks big-endian chunks, collects their fields in an AiffScan and judges
 * them together afterwards. The caller's layout is assigned only as the last step of success, so a
 * failed parse leaves it as it was, though the source's position will have moved.
 */
#include "engine/sound/sample_layout.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Packs the four characters in file order, so the result compares directly with Be32: "FORM" is
// 0x464F524D.
constexpr std::uint32_t Id(const char (&text)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

std::uint16_t Be16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
std::uint32_t Be32(const std::uint8_t* p) {
    // The cast comes before the shift because a byte promotes to signed int, where a high top byte
    // would reach the sign bit.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(Le16(p)) | (static_cast<std::uint32_t>(Le16(p + 2)) << 16);
}

// Reads exactly n bytes at position; false when the region ends first.
bool ReadAt(SampleSource& source, std::uint64_t position, void* buffer, std::uint32_t n) {
    return source.Seek(position) && source.Read(buffer, n) == n;
}

// The position counts sample frames, not bytes or blocks.
struct Marker {
    std::uint16_t id = 0;
    std::uint32_t position = 0;
};

// Raw chunk fields, kept until the walk ends, because COMM, MARK and INST are separate chunks and
// need each other to be understood.
struct AiffScan {
    bool haveComm = false;
    bool haveSsnd = false;
    std::uint16_t channels = 0;
    std::uint32_t frames = 0;
    std::uint16_t bits = 0;
    std::uint32_t rate = 0;
    // Stays in force for plain AIFF, whose COMM chunk has no compression field.
    std::uint32_t compression = Id("none");
    int markerCount = 0; // -1 until a MARK chunk was read
    std::array<Marker, kAiffMaxMarkers> markers{};
    bool haveLoop = false;
    std::uint16_t loopBegin = 0;
    std::uint16_t loopEnd = 0;
    // Counted from the start of the source, past the SSND header and its offset bytes.
    std::uint64_t dataStart = 0;
    std::uint64_t dataBytes = 0;
};

bool ReadComm(SampleSource& source, std::uint64_t body, std::uint32_t size, bool aifc, AiffScan& scan) {
    std::uint8_t b[22];
    // Channels, frames, bits and the 10-byte rate take 2 + 4 + 2 + 10 = 18 bytes; AIFC adds a
    // 4-byte compression code. What follows, such as the compression name, is not read.
    const std::uint32_t need = aifc ? 22 : 18;
    if (size < need || !ReadAt(source, body, b, need)) {
        return false;
    }
    scan.channels = Be16(b);
    scan.frames = Be32(b + 2);
    scan.bits = Be16(b + 6);
    scan.rate = ExtendedToU32(b + 8);
    if (aifc) {
        scan.compression = Be32(b + 18);
    }
    scan.haveComm = true;
    return true;
}

bool ReadMark(SampleSource& source, std::uint64_t body, std::uint32_t size, AiffScan& scan) {
    std::uint8_t b[7];
    if (size < 2 || !ReadAt(source, body, b, 2)) {
        return false;
    }
    const std::uint16_t count = Be16(b);
    const std::uint64_t end = body + size;
    std::uint64_t at = body + 2;
    // Replaces the -1 that means no MARK yet, and makes a second MARK chunk start the list afresh.
    scan.markerCount = 0;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Seven bytes are the id (2), the position (4) and the name's length byte (1).
        if (at + 7 > end || !ReadAt(source, at, b, 7)) {
            return false;
        }
        // The name is a pstring padded so that its length byte and text take an even number of bytes.
        const std::uint32_t nameBytes = (1u + b[6] + 1u) & ~1u;
        // A name of 4 characters takes 1 + 4 bytes, padded to 6, so its record is 12 bytes long
        // and must end inside the chunk.
        if (at + 6 + nameBytes > end) {
            return false;
        }
        // Markers past the array's capacity are still walked and checked but not kept, so a loop
        // that names one won't find it.
        if (scan.markerCount < kAiffMaxMarkers) {
            scan.markers[static_cast<std::size_t>(scan.markerCount++)] = {Be16(b), Be32(b + 2)};
        }
        at += 6 + nameBytes;
    }
    return true;
}

bool ReadInst(SampleSource& source, std::uint64_t body, std::uint32_t size, AiffScan& scan) {
    std::uint8_t b[20];
    if (size < 20 || !ReadAt(source, body, b, 20)) {
        return false;
    }
    // Markers are only known when MARK came earlier; a loop naming markers not yet read is ignored.
    if (Be16(b + 8) == 1 && scan.markerCount >= 0) {
        // Only the sustain loop is used, and only in play mode 1, forward looping. The ids are
        // kept as they are and turned into positions after the walk.
        scan.haveLoop = true;
        scan.loopBegin = Be16(b + 10);
        scan.loopEnd = Be16(b + 12);
    }
    return true;
}

bool ReadSsnd(SampleSource& source, std::uint64_t body, std::uint32_t size, AiffScan& scan) {
    std::uint8_t b[8];
    if (size < 8 || !ReadAt(source, body, b, 8)) {
        return false;
    }
    const std::uint64_t offset = Be32(b);
    // The size is known to be at least 8 here, so the subtraction can't wrap.
    if (offset > size - 8u) {
        return false;
    }
    // For a body at 100 with size 1000 and offset 16, the data starts at 124 and has 1000 - 8 - 16
    // = 976 bytes.
    scan.dataStart = body + 8 + offset;
    scan.dataBytes = size - 8u - offset;
    scan.haveSsnd = true;
    return true;
}

// The first of several markers with the same id wins. A count of -1 or 0 skips the loop and gives
// null.
const Marker* FindMarker(const AiffScan& scan, std::uint16_t id) {
    for (int i = 0; i < scan.markerCount; ++i) {
        if (scan.markers[static_cast<std::size_t>(i)].id == id) {
            return &scan.markers[static_cast<std::size_t>(i)];
        }
    }
    return nullptr;
}

// The buffer of a layout is sized in 32 bits.
bool FitsBuffer(const StoredSampleLayout& layout) {
    // Both products are taken in 64 bits, since the block count alone may fill 32.
    const std::uint64_t frames = static_cast<std::uint64_t>(layout.storedBlocks) * FormatFramesPerBlock(layout.format);
    return frames * FormatFrameSize(layout.format) <= 0xFFFFFFFFu;
}

} // namespace

SampleSource SampleSource::Memory(const void* data, std::uint64_t size) {
    // The source borrows the pointer, so the data must outlive it. Null data counts as empty
    // whatever size was passed.
    SampleSource s;
    s.memory_ = static_cast<const std::uint8_t*>(data);
    s.size_ = data == nullptr ? 0 : size;
    return s;
}

SampleSource SampleSource::File(FileId fileId, std::uint64_t size) {
    SampleSource s;
    s.fileId_ = fileId;
    // Positions are relative to where the file stands now, so a sound lying inside a larger file
    // can be read as if it began at 0.
    const std::int32_t at = FileTell(fileId);
    if (fileId == 0 || at < 0) {
        s.fileId_ = 0;
        return s;
    }
    s.fileStart_ = static_cast<std::uint64_t>(at);
    // The size is taken on the caller's word; a file that ends sooner shows up as a short count
    // from Read.
    s.size_ = size;
    return s;
}

// An offset equal to the size gives the end pointer, which must not be read through. A file source
// gives null.
const std::uint8_t* SampleSource::MemoryAt(std::uint64_t offset) const {
    if (memory_ == nullptr || offset > size_) {
        return nullptr;
    }
    return memory_ + offset;
}

bool SampleSource::Seek(std::uint64_t position) {
    // Keeps the position at or below the size; Read subtracts the two unsigned values and would
    // wrap otherwise. The file itself is not moved until Read.
    if (position > size_) {
        return false;
    }
    position_ = position;
    return true;
}

std::uint32_t SampleSource::Read(void* buffer, std::uint32_t n) {
    const std::uint32_t wanted = n;
    n = static_cast<std::uint32_t>(std::min<std::uint64_t>(n, size_ - position_));
    std::uint32_t got = 0;
    if (memory_ != nullptr) {
        std::memcpy(buffer, memory_ + position_, n);
        got = n;
    } else if (fileId_ != 0 && n > 0) {
        const std::uint64_t at = fileStart_ + position_;
        // Seeks before each read, so other users of the same file id may move it in between. The
        // bound is there because FileSeek is passed a signed 32-bit offset.
        if (at <= 0x7FFFFFFFu && FileSeek(fileId_, static_cast<std::int32_t>(at), kFileSeekStart) >= 0) {
            got = FileRead(fileId_, buffer, n);
        }
    }
    position_ += got;
    // A short read leaves zeros in the rest of the buffer, and the position moves only by what was
    // really read.
    std::memset(static_cast<std::uint8_t*>(buffer) + got, 0, wanted - got);
    return got;
}

// Blocks times frames per block: 100 IMA4 blocks make 6400 frames.
std::uint32_t LayoutFrames(const StoredSampleLayout& layout) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(layout.storedBlocks) *
                                      FormatFramesPerBlock(layout.format));
}

bool ReadSndLayout(SampleSource& source, StoredSampleLayout& layout) {
    std::uint8_t b[8];
    const std::uint64_t size = source.Size();
    if (size < 6 || !ReadAt(source, 0, b, 6)) {
        return false;
    }
    StoredSampleLayout out;
    out.format = kFormatU8Mono;
    const std::uint16_t kind = Le16(b);
    // Kind 3 has no length field, so all bytes after the six-byte header are samples, one byte to
    // a block.
    if (kind == 3) {
        out.fileRate = Le16(b + 4);
        out.dataOffset = 6;
        if (size - 6 > 0xFFFFFFFFu) {
            return false;
        }
        out.storedBlocks = static_cast<std::uint32_t>(size - 6);
    } else if (kind == 4) {
        if (size < 8 || !ReadAt(source, 0, b, 8)) {
            return false;
        }
        // Kind 4 stores its count at byte 2 and its rate at byte 6. Bytes left over after the
        // counted data are accepted, but a count beyond the source is refused.
        out.storedBlocks = Le32(b + 2);
        out.fileRate = Le16(b + 6);
        out.dataOffset = 8;
        if (out.storedBlocks > size - 8) {
            return false;
        }
    } else {
        return false;
    }
    if (out.fileRate == 0 || out.storedBlocks == 0) {
        return false;
    }
    // Without loop data of its own, the format gets a loop end at the end of the sound.
    out.loopEnd = out.storedBlocks;
    layout = out;
    return true;
}

bool ReadAiffLayout(SampleSource& source, StoredSampleLayout& layout) {
    std::uint8_t b[12];
    if (!ReadAt(source, 0, b, 12) || Be32(b) != Id("FORM")) {
        return false;
    }
    const std::uint32_t formType = Be32(b + 8);
    if (formType != Id("AIFF") && formType != Id("AIFC")) {
        return false;
    }
    const bool aifc = formType == Id("AIFC");
    // The FORM size leaves out the eight bytes of id and size: 100 stored means the form ends at
    // 108. It must at least cover the form type, which ends at byte 12.
    const std::uint64_t formEnd = 8 + static_cast<std::uint64_t>(Be32(b + 4));
    if (formEnd > source.Size() || formEnd < 12) {
        return false;
    }
    AiffScan scan;
    // Lets ReadInst tell "no MARK yet" from "MARK with no markers".
    scan.markerCount = -1;
    std::uint64_t at = 12;
    // The walk stops at the sound data, so COMM, MARK and INST take effect only when they come
    // before SSND.
    while (!scan.haveSsnd && at + 8 <= formEnd) {
        if (!ReadAt(source, at, b, 8)) {
            return false;
        }
        const std::uint32_t id = Be32(b);
        const std::uint32_t size = Be32(b + 4);
        const std::uint64_t body = at + 8;
        // The sum is 64-bit, so a huge chunk size fails this test instead of wrapping to a small
        // position.
        if (body + size > formEnd) {
            return false;
        }
        // Chunks with other ids stay ok and are stepped over.
        bool ok = true;
        if (id == Id("COMM")) {
            ok = ReadComm(source, body, size, aifc, scan);
        } else if (id == Id("MARK")) {
            ok = ReadMark(source, body, size, scan);
        } else if (id == Id("INST")) {
            ok = ReadInst(source, body, size, scan);
        } else if (id == Id("SSND")) {
            ok = ReadSsnd(source, body, size, scan);
        }
        if (!ok) {
            return false;
        }
        // Chunk bodies are padded to an even length.
        at = body + size + (size & 1u);
    }
    if (!scan.haveComm || !scan.haveSsnd || scan.channels < 1 || scan.channels > 2) {
        return false;
    }
    StoredSampleLayout out;
    const bool stereo = scan.channels == 2;
    // The bit depth is not looked at for ima4; it decides only between the two uncompressed
    // widths.
    if (scan.compression == Id("ima4")) {
        out.format = stereo ? kFormatIma4Stereo : kFormatIma4Mono;
    } else if (scan.compression == Id("none") && scan.bits == 8) {
        out.format = stereo ? kFormatS8Stereo : kFormatS8Mono;
    } else if (scan.compression == Id("none") && scan.bits == 16) {
        out.format = stereo ? kFormatS16BeStereo : kFormatS16BeMono;
    } else {
        return false;
    }
    if (scan.rate == 0 || scan.rate > 65535 || scan.frames == 0) {
        return false;
    }
    out.fileRate = static_cast<std::uint16_t>(scan.rate);
    // For ima4 the COMM count is in packets per channel, and for PCM a block is one frame, so it
    // serves as the block count in both cases.
    out.storedBlocks = scan.frames;
    out.dataOffset = scan.dataStart;
    // Ten stereo IMA4 blocks need 10 x 68 = 680 stored bytes. More data than needed is accepted.
    if (static_cast<std::uint64_t>(out.storedBlocks) * FormatBlockSize(out.format) > scan.dataBytes ||
        !FitsBuffer(out)) {
        return false;
    }
    const std::uint16_t perBlock = FormatFramesPerBlock(out.format);
    out.loopEnd = out.storedBlocks;
    if (scan.haveLoop) {
        if (const Marker* begin = FindMarker(scan, scan.loopBegin)) {
            // Marker frames round down to whole blocks: frame 200 in IMA4 gives block 3, which
            // starts at frame 192. The cap keeps a marker past the end inside the sound.
            out.loopStart = std::min(begin->position / perBlock, out.storedBlocks);
        }
        // The two ends are looked up separately; one whose marker is not found keeps its default.
        if (const Marker* end = FindMarker(scan, scan.loopEnd)) {
            out.loopEnd = std::min(end->position / perBlock, out.storedBlocks);
        }
    }
    layout = out;
    return true;
}
