#pragma once

// The 32-bit word at the head of every data file and tagged resource. It tells the data's kind and
// version, and by where its 0x7E byte stands, whether the data was written in the other byte order.
// In the file its bytes are: version, kind, 0x7E, kind ^ version ^ 0xD4; the four always XOR to 0xAA.
#include <cstdint>

using FileTag = std::uint32_t;

// Kinds and versions in use.
inline constexpr std::uint8_t kTagKindAnimSequence = 1; // 'Sdt' and 'Rdt'
inline constexpr std::uint8_t kTagVersionAnimSequence = 1;
inline constexpr std::uint8_t kTagKindAnimTransitions = 2; // 'Tsd'
inline constexpr std::uint8_t kTagVersionAnimTransitions = 1;
inline constexpr std::uint8_t kTagKindSoundSet = 4; // 'Ssa'
inline constexpr std::uint8_t kTagVersionSoundSet = 1;
inline constexpr std::uint8_t kTagKindLevelFile = 27;
inline constexpr std::uint8_t kTagVersionLevelFile = 23;
// Kind 28 heads two formats, told apart by their version.
inline constexpr std::uint8_t kTagKindLevelSet = 28;
inline constexpr std::uint8_t kTagVersionLevelSet = 11;
inline constexpr std::uint8_t kTagKindObjectGroup = 28; // 'mlt'
inline constexpr std::uint8_t kTagVersionObjectGroup = 23;
inline constexpr std::uint8_t kTagKindConfig = 30;
inline constexpr std::uint8_t kTagVersionConfig = 12;
inline constexpr std::uint8_t kTagKindSavedGame = 40;
inline constexpr std::uint8_t kTagVersionSavedGame = 23;
inline constexpr std::uint8_t kTagKindHiScores = 41;
inline constexpr std::uint8_t kTagVersionHiScores = 10;

inline constexpr std::uint8_t kFileTagMarker = 0x7E;
inline constexpr std::uint8_t kFileTagXor = 0xAA;

constexpr FileTag FileTagMake(std::uint8_t kind, std::uint8_t version) {
    return (static_cast<std::uint32_t>(kind ^ version ^ 0xD4) << 24) |
           (static_cast<std::uint32_t>(kFileTagMarker) << 16) | (static_cast<std::uint32_t>(kind) << 8) | version;
}
constexpr std::uint8_t FileTagType(FileTag tag) {
    return static_cast<std::uint8_t>(tag >> 8);
}
constexpr std::uint8_t FileTagVersion(FileTag tag) {
    return static_cast<std::uint8_t>(tag);
}
constexpr bool FileTagValid(FileTag tag) {
    return ((tag ^ (tag >> 8) ^ (tag >> 16) ^ (tag >> 24)) & 0xFFu) == kFileTagXor;
}
// The marker must stand in bits 16-23 of the word read in our order; a marker in bits 8-15 as well means
// the word is a reversed one.
constexpr bool FileTagNeedsSwap(FileTag tag) {
    return ((tag >> 16) & 0xFFu) != kFileTagMarker || ((tag >> 8) & 0xFFu) == kFileTagMarker;
}

constexpr std::uint16_t Reverse16(std::uint16_t v) {
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}
constexpr std::uint32_t Reverse32(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

// The value byte-reversed when the tag shows the other byte order, else unchanged.
constexpr std::uint16_t FileTagSwap16(FileTag tag, std::uint16_t value) {
    return FileTagNeedsSwap(tag) ? Reverse16(value) : value;
}
constexpr std::uint32_t FileTagSwap32(FileTag tag, std::uint32_t value) {
    return FileTagNeedsSwap(tag) ? Reverse32(value) : value;
}

// Byte-reversing copies for the in-place fix-up of resources written in the other byte order; out may be
// the same as in.
void CopyReversed16(void* out, const void* in);
void CopyReversed32(void* out, const void* in);
void CopyReversed32Pair(void* out, const void* in);
