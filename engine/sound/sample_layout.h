#pragma once

// Readers of the two stored sample layouts, 'SND' (the program's own) and AIFF/AIFC, from memory or from
// a region of an open file. They find where the sound data is and how it is laid out, without reading the
// data; sample loading and streaming both start here. Every size, count and offset in the header is
// checked against the region before it is used.
#include <cstdint>

#include "engine/core/file_layer.h"
#include "engine/sound/sample_format.h"

// The bytes of a stored sample: a block of memory, or an open file from its position at creation on for
// `size` bytes. Reads past the region's end are short and zero-fill the rest of the caller's buffer.
class SampleSource {
public:
    static SampleSource Memory(const void* data, std::uint64_t size);
    static SampleSource File(FileId fileId, std::uint64_t size);

    std::uint64_t Size() const { return size_; }
    std::uint64_t Position() const { return position_; }
    // Null for a file source, or when offset is past the end.
    const std::uint8_t* MemoryAt(std::uint64_t offset) const;

    bool Seek(std::uint64_t position);
    // Answers the bytes read.
    std::uint32_t Read(void* buffer, std::uint32_t n);

private:
    const std::uint8_t* memory_ = nullptr;
    FileId fileId_ = 0;
    std::uint64_t fileStart_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t position_ = 0;
};

// What a header says about its data.
struct StoredSampleLayout {
    SampleFormat format = 0;
    std::uint32_t storedBlocks = 0; // PCM frames, IMA4 packets
    std::uint16_t fileRate = 0;
    std::uint32_t loopStart = 0;  // blocks
    std::uint32_t loopEnd = 0;    // blocks, at most storedBlocks
    std::uint64_t dataOffset = 0; // from the start of the source
};

// 'SND' kinds 3 and 4 (little-endian, 8-bit unsigned mono); the loop is the whole sound.
bool ReadSndLayout(SampleSource& source, StoredSampleLayout& layout);
// AIFF and AIFC ("none" or "ima4"), 1 or 2 channels, 8- or 16-bit PCM.
bool ReadAiffLayout(SampleSource& source, StoredSampleLayout& layout);

// Buffer frames of a layout (IMA4: packets x 64).
std::uint32_t LayoutFrames(const StoredSampleLayout& layout);

// The largest number of markers an AIFF's MARK chunk contributes; the rest are passed over.
inline constexpr int kAiffMaxMarkers = 16;
