// Arbitrary bytes read through a memory ByteStream the way the format readers read them: a tag, then
// fields, strings and seeks chosen by the data itself. Nothing may be read or written outside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/byte_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x10000) {
        return 0;
    }
    // An exact-size copy, so reads past the end are caught by the sanitizer, not by slack in the input.
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size > 0 ? size : 1]);
    if (size > 0) {
        std::memcpy(block.get(), data, size);
    }
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(block.get()), static_cast<std::uint32_t>(size));
    FileTag tag = 0;
    FileTagStatus status = ByteStreamReadTag(s, kFileTagAnyKind, tag);
    if (status == FileTagStatus::kOk && (!FileTagValid(tag) || FileTagNeedsSwap(tag))) {
        __builtin_trap();
    }
    // Whatever the tag said, go on reading as a careless reader would.
    s.failed = 0;
    for (int step = 0; step < 256 && ByteStreamRemaining(s) > 0; ++step) {
        std::uint8_t op = ByteStreamReadU8(s);
        switch (op % 8) {
        case 0:
            ByteStreamReadU16(s);
            break;
        case 1:
            ByteStreamReadU32(s);
            break;
        case 2: {
            char small[32];
            std::span<char> buffer(small, 1u + (op >> 3));
            std::memset(small, 'x', sizeof small);
            std::uint32_t before = ByteStreamRemaining(s);
            std::int16_t length = ByteStreamReadString(s, buffer);
            if (length >= 1 && std::memchr(small, 0, buffer.size()) == nullptr) {
                __builtin_trap();
            }
            // The answer counts only bytes that were in the block behind the length.
            if (length >= 1 && static_cast<std::uint32_t>(length) + 2 > before) {
                __builtin_trap();
            }
            break;
        }
        case 3: {
            std::unique_ptr<char[]> text = ByteStreamReadNewString(s);
            if (text != nullptr && std::strlen(text.get()) > 0x7FFF) {
                __builtin_trap();
            }
            break;
        }
        case 4:
            ByteStreamSeek(s, static_cast<std::int16_t>(ByteStreamReadU16(s)), op >> 6);
            break;
        case 5: {
            std::uint8_t buffer[64];
            ByteStreamRead(s, buffer, op >> 2);
            break;
        }
        case 6:
            s.swap = static_cast<std::uint16_t>(op >> 7);
            break;
        default:
            // Writing to a read-only block must be refused.
            if (ByteStreamWriteU32(s, 0) != 0) {
                __builtin_trap();
            }
            break;
        }
        if (s.position > s.size) {
            __builtin_trap();
        }
    }
    return 0;
}
