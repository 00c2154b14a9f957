/*
 * Turns stored AIFF and SND sounds into playable samples, each a header in a memory handle with a
 * buffer of converted frames. Resource handles, open files, paths and sample ids all lead to
 * ParseFrom, which reads the layout, makes the header and buffer, and has FillBuffer convert the
 * data. LoadSample first clones a sample already loaded under the id, then tries resources in
 * memory, then the resource file. The finished sample no longer needs the resource or file it came
 * from. InstallSampleSources hands the loading functions to the channel layer.
 */
#include "engine/sound/sample_loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/error_handler.h"
#include "engine/core/resource_manager.h"
#include "engine/sound/sample_buffer.h"
#include "engine/sound/sample_format.h"
#include "engine/sound/sound_sources.h"

namespace {

bool ReadLayout(SampleSource& source, SampleKind kind, StoredSampleLayout& layout) {
    return kind == SampleKind::kAiff ? ReadAiffLayout(source, layout) : ReadSndLayout(source, layout);
}

// Where converted frames go: the buffer's two locked regions, one after the other.
struct Regions {
    std::uint8_t* first = nullptr;
    std::uint32_t firstBytes = 0;
    std::uint8_t* second = nullptr;
    std::uint32_t secondBytes = 0;

    // Null when the range crosses from one region to the other or runs past the second. With
    // regions of 1000 and 500 bytes, 100 bytes at 900 go to first + 900, 200 bytes at 1000 go to
    // the start of second, and 100 bytes at 950 give null.
    std::uint8_t* Direct(std::uint64_t at, std::uint64_t bytes) const {
        if (at + bytes <= firstBytes) {
            return first + at;
        }
        if (at >= firstBytes && at - firstBytes + bytes <= secondBytes) {
            return second + (at - firstBytes);
        }
        return nullptr;
    }
    // Goes byte by byte so that a range may cross the boundary: with a first region of 1000 bytes,
    // 100 bytes at 950 put 50 at its end and 50 at the start of the second. Bytes past both
    // regions are dropped.
    void Copy(std::uint64_t at, const std::uint8_t* from, std::uint64_t bytes) const {
        for (std::uint64_t i = 0; i < bytes; ++i, ++at) {
            if (at < firstBytes) {
                first[at] = from[i];
            } else if (at - firstBytes < secondBytes) {
                second[at - firstBytes] = from[i];
            }
        }
    }
};

// Converts `blocks` stored blocks into the regions at byte `at`: straight in when they land inside one
// region, else through scratch.
std::uint32_t ConvertInto(const Regions& r, std::uint64_t at, const SoundSample& h, const std::uint8_t* in,
                          std::uint32_t blocks, std::vector<std::uint8_t>& scratch) {
    // Widened before multiplying, so the product is taken in 64 bits. Ten blocks of 64 frames at 2
    // bytes a frame come to 1280 bytes.
    const std::uint64_t bytes = static_cast<std::uint64_t>(blocks) * h.framesPerBlock * h.frameSize;
    if (std::uint8_t* direct = r.Direct(at, bytes)) {
        return ConvertBlocks(h.format, direct, in, blocks);
    }
    // The vector belongs to the caller, so its storage is reused from one piece to the next.
    scratch.resize(static_cast<std::size_t>(bytes));
    const std::uint32_t frames = ConvertBlocks(h.format, scratch.data(), in, blocks);
    r.Copy(at, scratch.data(), bytes);
    return frames;
}

// Converts the sample's data from the source into its buffer; answers the frames converted.
std::uint32_t FillBuffer(const SoundSample& h, SampleSource& source, std::uint64_t dataOffset) {
    const std::uint32_t bytes = h.frames * h.frameSize;
    void* first = nullptr;
    void* second = nullptr;
    Regions r;
    // The lock covers the whole buffer and may answer in two parts. The 0 returned on failure
    // makes ParseFrom discard the sample.
    if (LockSampleBuffer(h.buffer, 0, bytes, &first, &r.firstBytes, &second, &r.secondBytes) == 0) {
        return 0;
    }
    r.first = static_cast<std::uint8_t*>(first);
    r.second = static_cast<std::uint8_t*>(second);
    std::vector<std::uint8_t> scratch;
    std::uint32_t frames = 0;
    const std::uint64_t blockOut = static_cast<std::uint64_t>(h.framesPerBlock) * h.frameSize;
    // A memory source is converted in one call; MemoryAt answers null for a file, which is read
    // piece by piece below.
    if (const std::uint8_t* in = source.MemoryAt(dataOffset)) {
        frames = ConvertInto(r, 0, h, in, h.storedBlocks, scratch);
    } else if (source.Seek(dataOffset)) {
        std::vector<std::uint8_t> piece(kSampleReadPiece);
        // Whole blocks only, so none is split between two reads: 34-byte blocks give 481 a read,
        // 16354 of the 16384 bytes. A block larger than the piece is read singly, and the resize
        // below makes room for it.
        const std::uint32_t perRead = std::max<std::uint32_t>(1, kSampleReadPiece / h.blockSize);
        piece.resize(std::max<std::size_t>(kSampleReadPiece, h.blockSize));
        std::uint32_t done = 0;
        while (done < h.storedBlocks) {
            const std::uint32_t want = std::min(perRead, h.storedBlocks - done);
            // The division drops an incomplete block at the end: 100 bytes of 34-byte blocks count
            // as 2.
            const std::uint32_t got = source.Read(piece.data(), want * h.blockSize) / h.blockSize;
            frames += ConvertInto(r, done * blockOut, h, piece.data(), got, scratch);
            done += got;
            if (got < want) {
                break; // a short read ends the conversion
            }
        }
    }
    // Reached on each path after a successful lock, a failed seek included, with the pointers and
    // sizes the lock gave out.
    UnlockSampleBuffer(h.buffer, first, r.firstBytes, second, r.secondBytes);
    return frames;
}

// The layout is read first, so a bad header costs no allocation. The caller owns the handle
// returned; on failure everything made here is freed.
MemHandle ParseFrom(SampleSource& source, SampleKind kind) {
    StoredSampleLayout layout;
    if (!ReadLayout(source, kind, layout)) {
        return 0;
    }
    MemHandle handle = MemHandleAllocFlags(sizeof(SoundSample), kMemZeroFill);
    SoundSample* h = LockSample(handle);
    if (h == nullptr) {
        MemHandleFree(&handle);
        return 0;
    }
    *h = SampleHeaderFromLayout(layout);
    h->buffer = CreateSampleBuffer(h->frames, FormatChannels(h->format), FormatBits(h->format), h->playbackRate, 0);
    // A sample cut short by a short read is kept as long as one frame was converted; none at all
    // counts as failure.
    const bool good = h->buffer != 0 && FillBuffer(*h, source, layout.dataOffset) > 0;
    UnlockSample(handle);
    if (!good) {
        // Not MemHandleFree as above, because the header may hold a buffer by now.
        FreeSample(&handle);
        return 0;
    }
    return handle;
}

// The resource stays locked through the parse because the source points into its memory. It is not
// released here; that is left to the caller.
MemHandle ParseResource(MemHandle resource, SampleKind kind) {
    const void* data = MemHandleLock(resource);
    if (data == nullptr) {
        return 0;
    }
    SampleSource source = SampleSource::Memory(data, MemHandleSize(resource));
    MemHandle sample = ParseFrom(source, kind);
    MemHandleUnlock(resource);
    return sample;
}

// Matches the name and tag that LoadSample sets, on clones too, so several handles can answer to
// one id.
MemHandle FindLoaded(std::uint32_t sampleId) {
    return MemHandleFind(0, kSampleHandleName, &sampleId);
}

// The longest text is 13 + 10 + 15 = 38 characters, which fits the 64-byte buffer.
void ReportBadSample(std::uint32_t sampleId) {
    char text[64];
    std::snprintf(text, sizeof text, "Sound sample %u cannot be read", static_cast<unsigned>(sampleId));
    ReportErrorCode(kErrorSound, kErrorWarning, kSoundErrorBadSample, text);
}

// The resource of the id through the manager, into memory, parsed and released again.
MemHandle LoadThroughManager(ResourceType type, std::uint32_t sampleId, SampleKind kind) {
    // The resource is looked up by the low 16 bits of the id.
    MemHandle resource = GetResource(type, static_cast<std::uint16_t>(sampleId));
    if (resource == 0) {
        return 0;
    }
    MemHandle sample = ParseResource(resource, kind);
    ReleaseResource(&resource);
    // Only data that cannot be parsed is reported; a resource that was not obtained gave a quiet 0
    // above.
    if (sample == 0) {
        ReportBadSample(sampleId);
    }
    return sample;
}

// Read straight from the resource file; a file that already streams one resource is read through the
// manager instead, so that a stream does not silence the other samples of its file.
MemHandle LoadLocated(ResourceType type, std::uint32_t sampleId, SampleKind kind) {
    const auto id = static_cast<std::uint16_t>(sampleId);
    FileId file = 0;
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    const ResourceLocator locator = LocateResource(type, id, file, position, size);
    if (locator == 0) {
        // A size other than 0 shows that the resource exists although no locator was given.
        // Otherwise the quiet 0 lets LoadSample go on to the next type.
        return GetResourceSize(type, id) != 0 ? LoadThroughManager(type, sampleId, kind) : 0;
    }
    MemHandle sample = 0;
    // Must come before the source is made, since a file source starts at the file's position at
    // that moment.
    if (FileSeek(file, static_cast<std::int32_t>(position), kFileSeekStart) >= 0) {
        SampleSource source = SampleSource::File(file, size);
        sample = ParseFrom(source, kind);
    }
    // Held until the parse is over, because ParseFrom reads the file, and given back after a
    // failed seek too.
    ReleaseResourceLocator(locator);
    if (sample == 0) {
        ReportBadSample(sampleId);
    }
    return sample;
}

// On failure the header is left untouched. An offset above 32 bits is refused because the answer
// could not hold it.
std::uint32_t ReadHeader(SoundSample& header, FileId file, std::uint32_t size, SampleKind kind) {
    SampleSource source = SampleSource::File(file, size);
    StoredSampleLayout layout;
    if (!ReadLayout(source, kind, layout) || layout.dataOffset > 0xFFFFFFFFu) {
        return 0;
    }
    header = SampleHeaderFromLayout(layout);
    return static_cast<std::uint32_t>(layout.dataOffset);
}

} // namespace

// The buffer is left for the caller to set. Frames are converted but the loop points stay in
// stored blocks: 10 IMA4 packets give 640 frames, while a loop end of 10 remains 10.
SoundSample SampleHeaderFromLayout(const StoredSampleLayout& layout) {
    SoundSample h;
    h.format = layout.format;
    h.framesPerBlock = FormatFramesPerBlock(layout.format);
    h.blockSize = FormatBlockSize(layout.format);
    h.frameSize = FormatFrameSize(layout.format);
    h.storedBlocks = layout.storedBlocks;
    h.frames = LayoutFrames(layout);
    h.fileRate = layout.fileRate;
    h.playbackRate = ScaleRate(layout.fileRate);
    h.loopStart = layout.loopStart;
    h.loopEnd = layout.loopEnd;
    return h;
}

// A resource other than 0 wins, and file and size are then ignored. The resource is not released
// and the file is not closed.
MemHandle ParseSample(MemHandle resource, FileId file, std::uint32_t size, SampleKind kind) {
    if (resource != 0) {
        return ParseResource(resource, kind);
    }
    SampleSource source = SampleSource::File(file, size);
    return ParseFrom(source, kind);
}

MemHandle LoadSndFromHandle(MemHandle resource) {
    return ParseSample(resource, 0, 0, SampleKind::kSnd);
}

MemHandle LoadAiffFromHandle(MemHandle resource) {
    return ParseSample(resource, 0, 0, SampleKind::kAiff);
}

MemHandle LoadSndFromFile(FileId file, std::uint32_t size) {
    return file == 0 ? 0 : ParseSample(0, file, size, SampleKind::kSnd);
}

// Reads AIFF data only; SND data goes through LoadSndFromFile.
MemHandle LoadSampleFromFile(FileId file, std::uint32_t size) {
    return file == 0 ? 0 : ParseSample(0, file, size, SampleKind::kAiff);
}

MemHandle LoadSampleFromPath(const char* path) {
    const FileId file = FileOpen(path, kFileRead);
    if (file == 0) {
        return 0;
    }
    MemHandle sample = LoadSampleFromFile(file, FileSize(file));
    FileClose(file);
    return sample;
}

std::uint32_t ReadSndHeader(SoundSample& header, FileId file, std::uint32_t size) {
    return ReadHeader(header, file, size, SampleKind::kSnd);
}

std::uint32_t ReadAiffHeader(SoundSample& header, FileId file, std::uint32_t size) {
    return ReadHeader(header, file, size, SampleKind::kAiff);
}

MemHandle CloneSample(MemHandle sample) {
    const SoundSample* from = LockSample(sample);
    if (from == nullptr) {
        return 0;
    }
    // A local copy lets the original be unlocked before anything is allocated.
    SoundSample copy = *from;
    UnlockSample(sample);
    // Worked out afresh from the file rate, so a playback rate changed on the original is not
    // inherited.
    copy.playbackRate = ScaleRate(copy.fileRate);
    copy.buffer = CloneSampleBuffer(copy.buffer, copy.playbackRate);
    if (copy.buffer == 0) {
        return 0;
    }
    MemHandle clone = MemHandleAllocFlags(sizeof(SoundSample), kMemZeroFill);
    SoundSample* h = LockSample(clone);
    if (h == nullptr) {
        // The new buffer has no header to own it yet, so it is freed separately.
        FreeSampleBuffer(&copy.buffer);
        MemHandleFree(&clone);
        return 0;
    }
    *h = copy;
    UnlockSample(clone);
    return clone;
}

MemHandle LoadSample(std::uint32_t sampleId) {
    MemHandle sample = 0;
    if (MemHandle loaded = FindLoaded(sampleId); loaded != 0) {
        // A failed clone gives 0; the data is not read again from the resource.
        sample = CloneSample(loaded);
    } else {
        const auto id = static_cast<std::uint16_t>(sampleId);
        if (IsResourceInMemory(kAiffResourceType, id)) {
            sample = LoadThroughManager(kAiffResourceType, sampleId, SampleKind::kAiff);
        } else if (IsResourceInMemory(kSndResourceType, id)) {
            sample = LoadThroughManager(kSndResourceType, sampleId, SampleKind::kSnd);
        } else {
            sample = LoadLocated(kAiffResourceType, sampleId, SampleKind::kAiff);
            // An AIFF that is absent or unreadable still leaves the SND of the same id to be
            // tried.
            if (sample == 0) {
                sample = LoadLocated(kSndResourceType, sampleId, SampleKind::kSnd);
            }
        }
    }
    if (sample != 0) {
        // Clones are named as well, so the id can still be found after the first handle is gone.
        MemHandleSetName(sample, kSampleHandleName, sampleId);
    }
    return sample;
}

int IsSampleLoaded(std::uint32_t sampleId) {
    return FindLoaded(sampleId) != 0 ? 1 : 0;
}

int IsSampleInMemory(std::uint32_t sampleId) {
    const auto id = static_cast<std::uint16_t>(sampleId);
    return IsResourceInMemory(kAiffResourceType, id) || IsResourceInMemory(kSndResourceType, id) ||
                   IsSampleLoaded(sampleId)
               ? 1
               : 0;
}

void InstallSampleSources() {
    // Starts from the current table, so entries not set here keep their values.
    SoundSources sources = GetSoundSources();
    sources.isSampleInMemory = IsSampleInMemory;
    sources.loadSample = LoadSample;
    sources.loadSampleFile = LoadSampleFromPath;
    SetSoundSources(sources);
}
