/*
 * Moves bytes between callers and either an open file or a memory block. Only the raw calls (read,
 * write, seek, tell, remaining) tell the two kinds apart; fields, tags and strings are built on
 * them. Opening resets the whole stream, so the tag has to be read after it and before the fields
 * that depend on the swap flag. A failure is recorded but does not block later calls, which go on
 * from wherever the position stands.
 */
#include "engine/core/byte_stream.h"

#include <algorithm>
#include <cstring>

namespace {

// Passes the count through so that callers can flag a shortfall and return in one statement. The
// flag stays set until the stream is opened again or closed.
std::uint32_t Fail(ByteStream& stream, std::uint32_t moved) {
    stream.failed = 1;
    return moved;
}

// Reads exactly n bytes or fails; the bytes that were not there are zero.
bool ReadExact(ByteStream& stream, std::uint8_t* out, std::uint32_t n) {
    std::uint32_t got = ByteStreamRead(stream, out, n);
    if (got < n) {
        // The typed readers ignore the result and decode the whole buffer, so the missing tail
        // must not stay uninitialized.
        std::memset(out + got, 0, n - got);
        return false;
    }
    return true;
}

// Joining the bytes by shifts gives the same value whatever the host's byte order.
std::uint16_t Get16(const std::uint8_t* b) {
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Passes over n bytes by reading them, so that running out of data is noticed as it would be for a read;
// answers the bytes passed over.
std::uint32_t Skip(ByteStream& stream, std::uint32_t n) {
    std::uint8_t scratch[256];
    std::uint32_t done = 0;
    while (done < n) {
        // At most 256 bytes a turn: skipping 600 reads 256, 256 and 88.
        std::uint32_t chunk = std::min<std::uint32_t>(n - done, sizeof scratch);
        std::uint32_t got = ByteStreamRead(stream, scratch, chunk);
        done += got;
        // At the end of the data a read moves nothing, so without this exit the loop would never
        // finish.
        if (got < chunk) {
            break;
        }
    }
    return done;
}

} // namespace

void ByteStreamOpenFile(ByteStream& stream, FileId fileId) {
    stream = ByteStream{};
    stream.kind = kByteStreamFile;
    stream.fileId = fileId;
}

void ByteStreamOpenMemory(ByteStream& stream, void* address, std::uint32_t size) {
    stream = ByteStream{};
    stream.kind = kByteStreamMemory;
    stream.base = static_cast<std::uint8_t*>(address);
    // A null block gets size 0, so later transfers come up short before base is touched.
    stream.size = address != nullptr ? size : 0;
}

void ByteStreamOpenMemory(ByteStream& stream, const void* address, std::uint32_t size) {
    // The block is only ever read through this stream: writes are refused below.
    ByteStreamOpenMemory(stream, const_cast<void*>(address), size);
    // Set after the call, because opening resets this field too.
    stream.readOnly = true;
}

int ByteStreamOpenHandle(ByteStream& stream, MemHandle handle) {
    stream = ByteStream{};
    void* address = MemHandleLock(handle);
    if (address == nullptr) {
        return 0;
    }
    ByteStreamOpenMemory(stream, address, MemHandleSize(handle));
    // Stored only now, since ByteStreamOpenMemory has just cleared it; ByteStreamClose unlocks by
    // this value.
    stream.handle = handle;
    return 1;
}

void ByteStreamClose(ByteStream& stream) {
    if (stream.handle != 0) {
        MemHandleUnlock(stream.handle);
    }
    // The reset also clears the handle, so closing twice unlocks once.
    stream = ByteStream{};
}

std::uint32_t ByteStreamRead(ByteStream& stream, void* buffer, std::uint32_t n) {
    if (stream.kind == kByteStreamFile) {
        std::uint32_t got = FileRead(stream.fileId, buffer, n);
        return got < n ? Fail(stream, got) : got;
    }
    if (stream.kind != kByteStreamMemory) {
        return 0;
    }
    if (buffer == nullptr) {
        return Fail(stream, 0);
    }
    // Read, write and seek keep position at or below size, and this subtraction relies on it. With
    // size 10 and position 7, a read of 5 moves 3 bytes and sets the flag.
    std::uint32_t take = std::min(n, stream.size - stream.position);
    if (take > 0) {
        std::memcpy(buffer, stream.base + stream.position, take);
        stream.position += take;
    }
    return take < n ? Fail(stream, take) : take;
}

std::uint32_t ByteStreamWrite(ByteStream& stream, const void* buffer, std::uint32_t n) {
    if (stream.kind == kByteStreamFile) {
        std::uint32_t put = FileWrite(stream.fileId, buffer, n);
        return put < n ? Fail(stream, put) : put;
    }
    if (stream.kind != kByteStreamMemory) {
        return 0;
    }
    if (buffer == nullptr || stream.readOnly) {
        return Fail(stream, 0);
    }
    std::uint32_t put = std::min(n, stream.size - stream.position);
    if (put > 0) {
        // memmove, because the caller's buffer may overlap the block being written.
        std::memmove(stream.base + stream.position, buffer, put);
        stream.position += put;
    }
    return put < n ? Fail(stream, put) : put;
}

std::int32_t ByteStreamSeek(ByteStream& stream, std::int32_t offset, int origin) {
    if (stream.kind == kByteStreamFile) {
        std::int32_t at = FileSeek(stream.fileId, offset, origin);
        // The error is checked besides the position, so one reported along with a non-negative
        // position still fails.
        if (at < 0 || FileLastError() != kFileErrorNone) {
            Fail(stream, 0);
            return -1;
        }
        return at;
    }
    if (stream.kind != kByteStreamMemory) {
        return 0;
    }
    // The sum is made in 64 bits so that a large size plus an offset cannot overflow before the
    // bounds test. Landing exactly on size is allowed: it is the end, with nothing remaining.
    std::int64_t from = origin == kFileSeekStart ? 0 : origin == kFileSeekEnd ? stream.size : stream.position;
    std::int64_t to = from + offset;
    if (to < 0 || to > static_cast<std::int64_t>(stream.size)) {
        Fail(stream, 0);
        return -1;
    }
    stream.position = static_cast<std::uint32_t>(to);
    return static_cast<std::int32_t>(to);
}

std::int32_t ByteStreamTell(ByteStream& stream) {
    if (stream.kind == kByteStreamFile) {
        return FileTell(stream.fileId);
    }
    return stream.kind == kByteStreamMemory ? static_cast<std::int32_t>(stream.position) : 0;
}

std::uint32_t ByteStreamRemaining(ByteStream& stream) {
    if (stream.kind == kByteStreamFile) {
        std::int32_t at = FileTell(stream.fileId);
        std::uint32_t size = FileSize(stream.fileId);
        // The position is compared first, because one past the end would make the subtraction wrap
        // to a huge count.
        return at < 0 || static_cast<std::uint32_t>(at) > size ? 0 : size - static_cast<std::uint32_t>(at);
    }
    return stream.kind == kByteStreamMemory ? stream.size - stream.position : 0;
}

std::uint8_t ByteStreamReadU8(ByteStream& stream) {
    std::uint8_t b = 0;
    ReadExact(stream, &b, 1);
    return b;
}

std::int8_t ByteStreamReadI8(ByteStream& stream) {
    return static_cast<std::int8_t>(ByteStreamReadU8(stream));
}

std::uint16_t ByteStreamReadU16(ByteStream& stream) {
    std::uint8_t b[2];
    ReadExact(stream, b, 2);
    std::uint16_t v = Get16(b);
    // Get16 takes the low byte first, so the bytes 12 34 (hex) join to 0x3412, and the swap turns
    // that into 0x1234.
    return stream.swap != 0 ? Reverse16(v) : v;
}

std::int16_t ByteStreamReadI16(ByteStream& stream) {
    return static_cast<std::int16_t>(ByteStreamReadU16(stream));
}

std::uint32_t ByteStreamReadU32(ByteStream& stream) {
    std::uint8_t b[4];
    ReadExact(stream, b, 4);
    std::uint32_t v = Get32(b);
    return stream.swap != 0 ? Reverse32(v) : v;
}

std::int32_t ByteStreamReadI32(ByteStream& stream) {
    return static_cast<std::int32_t>(ByteStreamReadU32(stream));
}

std::uint32_t ByteStreamWriteU8(ByteStream& stream, std::uint8_t value) {
    return ByteStreamWrite(stream, &value, 1);
}

std::uint32_t ByteStreamWriteU16(ByteStream& stream, std::uint16_t value) {
    // Low byte first: 0x1234 goes out as 34 12. The swap flag plays no part in writing.
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    return ByteStreamWrite(stream, b, 2);
}

std::uint32_t ByteStreamWriteU32(ByteStream& stream, std::uint32_t value) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return ByteStreamWrite(stream, b, 4);
}

FileTagStatus ByteStreamReadTag(ByteStream& stream, int expectedKind, FileTag& tag) {
    std::uint8_t b[4];
    tag = 0;
    if (!ReadExact(stream, b, 4)) {
        return FileTagStatus::kShort;
    }
    FileTag read = Get32(b);
    if (!FileTagValid(read)) {
        // All four bytes arrived, so no transfer has raised the flag; it has to be done here.
        Fail(stream, 0);
        return FileTagStatus::kNotATag;
    }
    std::uint16_t swap = FileTagNeedsSwap(read) ? 1 : 0;
    FileTag ours = swap != 0 ? Reverse32(read) : read;
    // The XOR alone lets through words whose marker stands in neither place; reversing those does not
    // make them tags.
    if (FileTagNeedsSwap(ours)) {
        Fail(stream, 0);
        return FileTagStatus::kNotATag;
    }
    // Both are set before the kind is compared, so after kWrongKind the caller can still see which
    // tag was met. The earlier refusals leave tag at 0 and the swap flag as it was.
    stream.swap = swap;
    tag = ours;
    if (expectedKind != kFileTagAnyKind && FileTagType(tag) != expectedKind) {
        Fail(stream, 0);
        return FileTagStatus::kWrongKind;
    }
    return FileTagStatus::kOk;
}

std::uint32_t ByteStreamWriteTag(ByteStream& stream, std::uint8_t kind, std::uint8_t version) {
    return ByteStreamWriteU32(stream, FileTagMake(kind, version));
}

std::uint32_t ByteStreamWriteString(ByteStream& stream, const char* text) {
    if (text == nullptr) {
        // ByteStreamReadI16 turns 0xFFFF back into -1.
        return ByteStreamWriteU16(stream, 0xFFFF);
    }
    // Counting the NUL gives an empty text length 1, which keeps it apart from a null one.
    std::size_t n = std::strlen(text) + 1;
    // A longer text would store a negative length, which reads back as a null string and leaves its
    // bytes to be taken for the next fields.
    if (n > static_cast<std::size_t>(kStringMaxStored)) {
        return Fail(stream, 0);
    }
    std::uint32_t written = ByteStreamWriteU16(stream, static_cast<std::uint16_t>(n));
    // The answer includes the two length bytes: "abc" gives 2 + 4 = 6.
    return written + ByteStreamWrite(stream, text, static_cast<std::uint32_t>(n));
}

std::int16_t ByteStreamReadString(ByteStream& stream, std::span<char> buffer) {
    std::int16_t length = ByteStreamReadI16(stream);
    if (length < 1) {
        return length;
    }
    auto stored = static_cast<std::uint32_t>(length);
    // Handled first, because size() - 1 below would wrap for an empty buffer.
    if (buffer.empty()) {
        return static_cast<std::int16_t>(Skip(stream, stored));
    }
    // One byte is kept for the terminator. A stored length of 10 and a buffer of 8 read 7 bytes,
    // put the NUL at index 7, skip 3 and answer 10.
    std::uint32_t take = std::min<std::uint32_t>(stored, static_cast<std::uint32_t>(buffer.size() - 1));
    std::uint32_t got = ByteStreamRead(stream, buffer.data(), take);
    buffer[got] = '\0';
    if (got < take) {
        return static_cast<std::int16_t>(got);
    }
    return static_cast<std::int16_t>(take + Skip(stream, stored - take));
}

std::unique_ptr<char[]> ByteStreamReadNewString(ByteStream& stream) {
    std::int16_t length = ByteStreamReadI16(stream);
    if (length < 1) {
        return nullptr;
    }
    auto stored = static_cast<std::uint32_t>(length);
    // The length is a positive i16, so damaged data can ask for 32767 bytes at most.
    auto text = std::make_unique<char[]>(stored);
    if (ByteStreamRead(stream, text.get(), stored) < stored) {
        return nullptr;
    }
    // Forces the last byte to NUL, so text stored without one still ends inside the allocation.
    text[stored - 1] = '\0';
    return text;
}
