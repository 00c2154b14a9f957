#pragma once

// Loading samples: by sample id from the 'AIF' or 'SND' resource of that id (in memory, or read
// straight from its resource file), from a resource handle, or from an open file. A loaded sample's
// handle is named "XSND" and tagged with its id, which is how a second play of the same id finds it
// and shares its data through a clone instead of reading it again.
#include <cstdint>

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/sound/sample_layout.h"
#include "engine/sound/sound_sample.h"

inline constexpr ResourceType kAiffResourceType = ResourceTypeTag("AIF");
inline constexpr ResourceType kSndResourceType = ResourceTypeTag("SND");
inline constexpr const char* kSampleHandleName = "XSND";
// File data is converted through a scratch block of this size.
inline constexpr std::uint32_t kSampleReadPiece = 16384;

enum class SampleKind : std::uint8_t { kSnd = 0, kAiff = 1 };

// Codes of the warnings reported (category kErrorSound) for a sample whose data cannot be used.
inline constexpr std::uint16_t kSoundErrorBadSample = 1;

// 0 when the id has no readable sample.
MemHandle LoadSample(std::uint32_t sampleId);
// A resource of the id is in memory, or a loaded sample of the id exists.
int IsSampleInMemory(std::uint32_t sampleId);
int IsSampleLoaded(std::uint32_t sampleId);
// A new header sharing the data, playing at the file rate scaled by the current rate factor; 0 when
// the buffer cannot be shared.
MemHandle CloneSample(MemHandle sample);

// From a locked resource's data, or from an open file's current position for size bytes.
MemHandle ParseSample(MemHandle resource, FileId file, std::uint32_t size, SampleKind kind);
MemHandle LoadSndFromHandle(MemHandle resource);
MemHandle LoadAiffFromHandle(MemHandle resource);
MemHandle LoadSndFromFile(FileId file, std::uint32_t size);
MemHandle LoadSampleFromFile(FileId file, std::uint32_t size);
// Opens the file, reads an AIFF sample from its whole length and closes it.
MemHandle LoadSampleFromPath(const char* path);

// Fill a header (no buffer) from a file's current position without reading the data; the answer is
// the data's offset from that position, 0 on failure.
std::uint32_t ReadSndHeader(SoundSample& header, FileId file, std::uint32_t size);
std::uint32_t ReadAiffHeader(SoundSample& header, FileId file, std::uint32_t size);
// The header fields of a layout, at the current rate factor.
SoundSample SampleHeaderFromLayout(const StoredSampleLayout& layout);

// Puts loading by id and from files into the channel layer's sound sources.
void InstallSampleSources();
