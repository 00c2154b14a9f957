#pragma once

// Sound-effect definitions: 'SID' resources that name a sample and say how to play it (priority, allowed
// channels, rate, volume, pan, looping or streaming), with an optional volume-and-pan envelope over time,
// an optional name and a few numeric parameters for positional sound. Definitions are tagged resources,
// stored in either byte order; the loader converts the other order in place once.
//
// Record (offsets from its start; our byte order once loaded):
//   0 FileTag, 4 u32 sample id, 8 u16 flags, 10 i16 priority, 12 u32 channel mask, 16 u32 rate factor
//   (16.16), 20 u16 volume, 22 i16 pan, 24 u16 (unused), 26 u16 envelope point count, 28 u32 envelope
//   offset (0 none), 32 u32 name offset (0 none, NUL-terminated), 36 u16 (unused, never swapped),
//   38 u16 parameter count and 40 u32 parameters (tag version 1 and above).
//   Envelope point: u16 volume, i16 pan, u32 duration in ms.
#include <cstdint>
#include <span>

#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"

inline constexpr ResourceType kSidResourceType = ResourceTypeTag("SID");
inline constexpr std::uint8_t kSidTagKind = 3;
inline constexpr std::uint8_t kSidTagVersion = 1;

inline constexpr std::uint16_t kSidStreamed = 0x8000;
inline constexpr std::uint16_t kSidLooping = 0x4000;
inline constexpr std::uint16_t kSidStreamLoopMode1 = 0x2000; // with both flags above
inline constexpr std::uint16_t kSidEnvelopeRepeats = 0x0080;

// Parameters positional sound reads (cells; the volume factor is 16.16, 0 = none).
inline constexpr int kSidParamInnerRadius = 0;
inline constexpr int kSidParamOuterRadius = 1;
inline constexpr int kSidParamVolumeFactor = 2;
inline constexpr int kSidParamPanRadius = 3;

// The byte-order callback: checks every count and offset of a record in the other byte order, then
// converts it in place; 0 refuses the record (nothing changed).
int SidConvertByteOrder(void* data, std::uint32_t size);
// Whether a record in our byte order holds together (what every getter relies on).
bool SidRecordFits(const std::uint8_t* data, std::uint32_t size);

// The definition's resource handle; 0 when missing, badly tagged or malformed.
MemHandle GetSoundEffectDef(std::uint16_t id);
void ReleaseSoundEffectDef(MemHandle* def);

// Getters answer 0 for a null or unusable handle.
std::uint32_t GetSidSampleId(MemHandle def);
std::uint16_t GetSidFlags(MemHandle def);
std::int16_t GetSidPriority(MemHandle def);
std::uint32_t GetSidChannelMask(MemHandle def);
std::uint32_t GetSidRateFactor(MemHandle def);
std::uint16_t GetSidVolume(MemHandle def);
std::int16_t GetSidPan(MemHandle def);
bool SidHasEnvelope(MemHandle def);
// Copies the name, cut to the buffer and terminated; an empty text when there is none.
void GetSidName(MemHandle def, std::span<char> buffer);
std::uint16_t GetSidParamCount(MemHandle def);
std::uint32_t GetSidParam(MemHandle def, int index);
// 1 when set; an index not below the count is refused.
int SetSidParam(MemHandle def, int index, std::uint32_t value);

struct EnvelopeLevel {
    std::int32_t volume = 0;
    std::int32_t pan = 0;
};
// The envelope's volume and pan t ms after the start (the definition's own without an envelope).
EnvelopeLevel EnvelopeAt(MemHandle def, std::uint32_t t);
EnvelopeLevel EnvelopeAtRecord(const std::uint8_t* data, std::uint32_t size, std::uint32_t t);
std::int32_t GetSidEnvelopePan(MemHandle def, std::uint32_t ms);
