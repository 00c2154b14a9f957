#pragma once

// Reading layout records. Every field of an 'xui' record comes through these readers: they take the
// record's byte order from the caller's swap flag and never read past the resource block (the stream's
// sticky failure flag is set instead, and every run and list of records stops at it, so a cut-short
// layout builds what it holds). Typed records are built by the registered factory, reached through one
// hook so that the object classes need not know the factory that builds them. Nesting is counted here
// and capped: a layout nested deeper than kUiLayoutMaxDepth is refused as a whole.
#include <cstdint>

#include "engine/core/byte_stream.h"

class UiObject;

std::uint8_t UiReadU8(ByteStream& stream);
std::uint16_t UiReadU16(ByteStream& stream, std::uint16_t swap);
std::int16_t UiReadI16(ByteStream& stream, std::uint16_t swap);
// Swapped as a whole.
std::uint32_t UiReadU32(ByteStream& stream, std::uint16_t swap);

// Builds the object of the next typed record (its u16 code, then its record); null ends a run.
using UiCreateHook = UiObject* (*)(ByteStream& stream, std::uint16_t swap);
// Answers the previous hook.
UiCreateHook SetUiCreateHook(UiCreateHook hook);
// Null without a hook or once the stream has failed.
UiObject* UiCreateFromRecord(ByteStream& stream, std::uint16_t swap);

inline constexpr int kUiLayoutMaxDepth = 32;

// One level of nested records for the life of the object. A level past the cap fails the stream and
// marks the layout too deep; Ok() then answers false and the reader reads nothing more.
class UiLayoutLevel {
public:
    explicit UiLayoutLevel(ByteStream& stream);
    ~UiLayoutLevel();
    UiLayoutLevel(const UiLayoutLevel&) = delete;
    UiLayoutLevel& operator=(const UiLayoutLevel&) = delete;
    bool Ok() const { return ok_; }

private:
    bool ok_ = true;
};

int UiLayoutDepth();
// Set by a level past the cap; cleared when a layout starts loading.
bool UiLayoutTooDeep();
void UiLayoutClearTooDeep();
