/*
 * Decodes the fields of layout records and keeps the state shared by nested loads: the factory
 * hook, the current depth and the too-deep mark. Each reader tests the stream's failure flag
 * before and after reading, so once a load has failed, every later field reads as zero.
 */
#include "engine/ui/ui_layout.h"

namespace {

UiCreateHook gCreate = nullptr;
int gDepth = 0;
bool gTooDeep = false;

} // namespace

std::uint8_t UiReadU8(ByteStream& stream) {
    std::uint8_t b = 0;
    if (!ByteStreamFailed(stream)) {
        ByteStreamRead(stream, &b, 1);
    }
    return ByteStreamFailed(stream) ? 0 : b;
}

std::uint16_t UiReadU16(ByteStream& stream, std::uint16_t swap) {
    std::uint8_t b[2] = {};
    if (!ByteStreamFailed(stream)) {
        ByteStreamRead(stream, b, 2);
    }
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    // The first byte is the low one: 0x34, 0x12 give 0x1234, or 0x3412 with swap set.
    const auto v = static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    return swap != 0 ? Reverse16(v) : v;
}

std::int16_t UiReadI16(ByteStream& stream, std::uint16_t swap) {
    return static_cast<std::int16_t>(UiReadU16(stream, swap));
}

std::uint32_t UiReadU32(ByteStream& stream, std::uint16_t swap) {
    std::uint8_t b[4] = {};
    if (!ByteStreamFailed(stream)) {
        ByteStreamRead(stream, b, 4);
    }
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    // Bytes are widened before shifting, since a top byte of 0x80 or more shifted by 24 would
    // overflow a signed int.
    const std::uint32_t v =
        b[0] | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) | (std::uint32_t(b[3]) << 24);
    return swap != 0 ? Reverse32(v) : v;
}

UiCreateHook SetUiCreateHook(UiCreateHook hook) {
    UiCreateHook previous = gCreate;
    gCreate = hook;
    return previous;
}

UiObject* UiCreateFromRecord(ByteStream& stream, std::uint16_t swap) {
    if (gCreate == nullptr || ByteStreamFailed(stream)) {
        return nullptr;
    }
    return gCreate(stream, swap);
}

UiLayoutLevel::UiLayoutLevel(ByteStream& stream) {
    // Counted even when the level is refused, because the destructor takes one off in either case.
    // With a cap of 32, the 33rd nested level fails.
    ++gDepth;
    if (gDepth > kUiLayoutMaxDepth) {
        ok_ = false;
        gTooDeep = true;
        stream.failed = 1;
    }
}

UiLayoutLevel::~UiLayoutLevel() {
    --gDepth;
}

int UiLayoutDepth() {
    return gDepth;
}

bool UiLayoutTooDeep() {
    return gTooDeep;
}

void UiLayoutClearTooDeep() {
    gTooDeep = false;
}
