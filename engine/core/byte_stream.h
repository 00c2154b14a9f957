#pragma once

// A ByteStream reads or writes bytes through an open file or in a block of memory, so every object reader
// and writer works the same on files and on resources. Data files and tagged resources start with a
// FileTag; the stream's swap flag, set from the tag, makes the typed readers below reverse every 16- and
// 32-bit field of data written in the other byte order.
//
// A memory stream never reads, writes or seeks outside its block. Any transfer that cannot be done in
// full (either kind of stream) moves what it can and sets the stream's sticky failure flag, so a reader
// may read a run of fields and test ByteStreamFailed once, before it uses any count it read.
//
// The reading pattern:
//     ByteStream s;
//     ByteStreamOpenFile(s, id);
//     FileTag tag = 0;
//     if (ByteStreamReadTag(s, kTagKindConfig, tag) != FileTagStatus::kOk) { refuse }
//     std::uint16_t volume = ByteStreamReadU16(s);   // swapped when the tag said so
//     ...
//     if (ByteStreamFailed(s)) { refuse }
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/file_layer.h"
#include "engine/core/file_tag.h"
#include "engine/core/memory_handles.h"

inline constexpr std::uint16_t kByteStreamFile = 1;
inline constexpr std::uint16_t kByteStreamMemory = 2;

struct ByteStream {
    std::uint16_t kind = 0; // any other value than the two above: every operation does nothing
    FileId fileId = 0;
    std::uint8_t* base = nullptr; // memory: start of the block
    std::uint32_t size = 0;
    std::uint32_t position = 0;
    std::uint16_t reserved = 0;
    std::uint16_t swap = 0;
    std::uint16_t failed = 0;
    bool readOnly = false;
    MemHandle handle = 0; // memory over a handle: locked while open
};

void ByteStreamOpenFile(ByteStream& stream, FileId fileId);
void ByteStreamOpenMemory(ByteStream& stream, void* address, std::uint32_t size);
// A block that must not be changed (a locked resource): writes to it fail.
void ByteStreamOpenMemory(ByteStream& stream, const void* address, std::uint32_t size);
// Locks the handle for the stream's life; 0 when it cannot be locked (the stream is then of no kind).
int ByteStreamOpenHandle(ByteStream& stream, MemHandle handle);
// Unlocks the handle of ByteStreamOpenHandle; a file stays open (its owner closes it).
void ByteStreamClose(ByteStream& stream);

inline bool ByteStreamFailed(const ByteStream& stream) {
    return stream.failed != 0;
}

// Raw bytes, in the order they are stored. Both answer the bytes moved.
std::uint32_t ByteStreamRead(ByteStream& stream, void* buffer, std::uint32_t n);
std::uint32_t ByteStreamWrite(ByteStream& stream, const void* buffer, std::uint32_t n);
// Origin 0 start, 1 current, 2 end; answers the new position, or -1 (and the failure flag) when the
// position would leave the block or the file layer refuses.
std::int32_t ByteStreamSeek(ByteStream& stream, std::int32_t offset, int origin);
std::int32_t ByteStreamTell(ByteStream& stream);
// Bytes from the current position to the end: what a count read from the data may at most cover.
std::uint32_t ByteStreamRemaining(ByteStream& stream);

// Fields, honouring the swap flag. A read that runs out of data answers 0 and sets the failure flag.
std::uint8_t ByteStreamReadU8(ByteStream& stream);
std::int8_t ByteStreamReadI8(ByteStream& stream);
std::uint16_t ByteStreamReadU16(ByteStream& stream);
std::int16_t ByteStreamReadI16(ByteStream& stream);
std::uint32_t ByteStreamReadU32(ByteStream& stream);
std::int32_t ByteStreamReadI32(ByteStream& stream);
// Writers always write our own (little-endian) order; each answers the bytes written.
std::uint32_t ByteStreamWriteU8(ByteStream& stream, std::uint8_t value);
std::uint32_t ByteStreamWriteU16(ByteStream& stream, std::uint16_t value);
std::uint32_t ByteStreamWriteU32(ByteStream& stream, std::uint32_t value);

enum class FileTagStatus : std::uint8_t {
    kOk,
    kShort,     // fewer than four bytes
    kNotATag,   // the bytes do not XOR to 0xAA
    kWrongKind, // a valid tag of another kind
};
inline constexpr int kFileTagAnyKind = -1;

// Reads the tag, sets the swap flag from it and answers it in our byte order through tag. A tag of another
// kind than expectedKind (unless kFileTagAnyKind) is refused; the version is FileTagVersion (tag).
FileTagStatus ByteStreamReadTag(ByteStream& stream, int expectedKind, FileTag& tag);
std::uint32_t ByteStreamWriteTag(ByteStream& stream, std::uint8_t kind, std::uint8_t version);

// Length-prefixed strings: i16 length counting the NUL, then the bytes with the NUL; a null text is the
// length -1 alone.
inline constexpr std::int16_t kStringMaxStored = 0x7FFF;

// Answers the bytes written; a text too long for an i16 length is refused (0, failure flag).
std::uint32_t ByteStreamWriteString(ByteStream& stream, const char* text);
// A length below 1 reads nothing more, leaves the buffer as it was and is answered as it is. Otherwise the
// text goes into the buffer, cut to fit and always terminated; the bytes that did not fit are passed over
// so the fields after the string still line up. Answers the bytes of the text taken from the data: the
// stored length, or fewer when the data runs out (the failure flag is then set).
std::int16_t ByteStreamReadString(ByteStream& stream, std::span<char> buffer);
// A new text of exactly the stored length (terminated); null for a length below 1 or when the data
// runs out.
std::unique_ptr<char[]> ByteStreamReadNewString(ByteStream& stream);
