/*
 * Maps numeric ids to sample data, each either a DirectSound buffer or a block behind a memory
 * handle. Creating and cloning both finish in Keep, which stores the entry and gives out its id;
 * the other calls look the id up again and answer zero or null when it is unknown. The branch
 * taken follows the kind stored in the entry, not the device's present state. Write and fill share
 * one path: lock the ring, touch one or two regions, unlock. The table and the id counter are
 * plain globals, so calls from several threads need outside synchronisation.
 */
#include "engine/sound/sample_buffer.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/core/memory_handles.h"

namespace {

// Either device or memory is in use, as kind tells; the other keeps its empty default.
struct Entry {
    SoundDeviceKind kind = kSoundDeviceNone;
    DsBuffer device = nullptr;
    MemHandle memory = 0;
    std::uint32_t bytes = 0;
};

std::unordered_map<SampleBuffer, Entry> gBuffers;
SampleBuffer gNextBuffer = 1;

SampleBuffer Keep(const Entry& e) {
    // After the largest 32-bit id the counter wraps to 0, which means no buffer, and may then meet
    // ids still alive. Both are stepped over, so a new id can't name an existing buffer.
    while (gNextBuffer == 0 || gBuffers.count(gNextBuffer) != 0) {
        ++gNextBuffer;
    }
    SampleBuffer id = gNextBuffer++;
    gBuffers.emplace(id, e);
    return id;
}

// The pointer leads into the map and holds until that entry is erased; adding other entries does
// not move it.
const Entry* Find(SampleBuffer buffer) {
    auto it = gBuffers.find(buffer);
    return it == gBuffers.end() ? nullptr : &it->second;
}

// The ring over a memory block, as two regions.
bool RingRegions(MemHandle memory, std::uint32_t offset, std::uint32_t bytes, void** first, std::uint32_t* firstBytes,
                 void** second, std::uint32_t* secondBytes) {
    std::uint32_t size = MemHandleSize(memory);
    auto* base = static_cast<std::uint8_t*>(MemHandleLock(memory));
    if (base == nullptr || size == 0) {
        // The caller does not unlock after a failure, so a lock taken on an empty block is undone
        // here.
        if (base != nullptr) {
            MemHandleUnlock(memory);
        }
        return false;
    }
    // The offset wraps and the length stops at one full turn, so no byte is covered twice.
    std::uint32_t o = offset % size;
    std::uint32_t n = std::min(bytes, size);
    *first = base + o;
    // The sum is 64-bit because it may pass 32 bits. With size 100, offset 80 and 50 bytes, the
    // first region is 20 bytes at 80 and the second 30 bytes at the base.
    if (o + std::uint64_t(n) <= size) {
        *firstBytes = n;
        *second = nullptr;
        *secondBytes = 0;
    } else {
        *firstBytes = size - o;
        *second = base;
        *secondBytes = n - (size - o);
    }
    // The block stays locked on success, until UnlockSampleBuffer is called.
    return true;
}

// Runs fill(region, bytes, done) over the locked ring regions; 1 on success.
template <typename Fill> int OverRegions(SampleBuffer buffer, std::uint32_t offset, std::uint32_t bytes, Fill fill) {
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t firstBytes = 0;
    std::uint32_t secondBytes = 0;
    if (LockSampleBuffer(buffer, offset, bytes, &first, &firstBytes, &second, &secondBytes) == 0) {
        return 0;
    }
    // The third argument is the number of bytes already handled, which lets a copy go on in its
    // source where the first region stopped.
    fill(first, firstBytes, 0u);
    if (second != nullptr) {
        fill(second, secondBytes, firstBytes);
    }
    return UnlockSampleBuffer(buffer, first, firstBytes, second, secondBytes);
}

} // namespace

SampleBuffer CreateSampleBuffer(std::uint32_t frames, int channels, int bits, int rate, int streaming) {
    if (frames == 0 || channels <= 0 || bits <= 0 || rate <= 0) {
        return 0;
    }
    // Bits round up to whole bytes: 100 stereo frames of 12 bits take 100 x 2 x 2 = 400 bytes.
    std::uint64_t bytes = std::uint64_t(frames) * std::uint32_t(channels) * std::uint32_t((bits + 7) / 8);
    if (bytes > 0xFFFFFFFFu) {
        return 0;
    }
    Entry e;
    e.bytes = std::uint32_t(bytes);
    e.kind = GetSoundDeviceKind();
    if (e.kind == kSoundDeviceDirectSound) {
        e.device = CreateDirectSoundBuffer(frames, channels, bits, rate, streaming);
        if (e.device == nullptr) {
            return 0;
        }
    } else {
        // Other device kinds are stored as none, so later calls need to test for DirectSound
        // alone.
        e.kind = kSoundDeviceNone;
        e.memory = MemHandleAllocFlags(std::uint32_t(bytes), kMemZeroFill);
        if (e.memory == 0) {
            return 0;
        }
    }
    return Keep(e);
}

int FreeSampleBuffer(SampleBuffer* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    auto it = gBuffers.find(*buffer);
    *buffer = 0;
    if (it == gBuffers.end()) {
        return 0;
    }
    // Copied out first, because erasing destroys the entry while its handle is still needed for
    // the release.
    Entry e = it->second;
    gBuffers.erase(it);
    if (e.kind == kSoundDeviceDirectSound) {
        ReleaseDirectSoundBuffer(&e.device);
    } else {
        MemHandleFree(&e.memory);
    }
    return 1;
}

SampleBuffer CloneSampleBuffer(SampleBuffer buffer, std::uint32_t rate) {
    const Entry* from = Find(buffer);
    if (from == nullptr) {
        return 0;
    }
    Entry e = *from;
    if (e.kind == kSoundDeviceDirectSound) {
        e.device = DuplicateDirectSoundBuffer(from->device);
        if (e.device == nullptr) {
            return 0;
        }
        // A rate of 0 leaves the duplicate's frequency alone. On failure the duplicate is not in
        // the table yet, so it must be released here or nothing would hold it.
        if (rate != 0 && SetDirectSoundBufferFrequency(e.device, rate) == 0) {
            ReleaseDirectSoundBuffer(&e.device);
            return 0;
        }
    } else {
        // Registering the block again gives one more reference to the same entry.
        MemBlock block = MemHandleBlock(e.memory);
        // Plain memory has no playback rate, so the rate argument plays no part in this branch.
        e.memory = MemHandleRegister(block, MemHandleSize(e.memory), 0);
        if (e.memory == 0) {
            return 0;
        }
    }
    return Keep(e);
}

int LockSampleBuffer(SampleBuffer buffer, std::uint32_t offset, std::uint32_t bytes, void** first,
                     std::uint32_t* firstBytes, void** second, std::uint32_t* secondBytes) {
    const Entry* e = Find(buffer);
    if (e == nullptr || first == nullptr || firstBytes == nullptr || second == nullptr || secondBytes == nullptr) {
        return 0;
    }
    if (e->kind == kSoundDeviceDirectSound) {
        return LockDirectSoundBuffer(e->device, offset, bytes, first, firstBytes, second, secondBytes);
    }
    return RingRegions(e->memory, offset, bytes, first, firstBytes, second, secondBytes) ? 1 : 0;
}

int UnlockSampleBuffer(SampleBuffer buffer, void* first, std::uint32_t firstBytes, void* second,
                       std::uint32_t secondBytes) {
    const Entry* e = Find(buffer);
    if (e == nullptr) {
        return 0;
    }
    if (e->kind == kSoundDeviceDirectSound) {
        return UnlockDirectSoundBuffer(e->device, first, firstBytes, second, secondBytes);
    }
    // The region arguments are not needed for memory: one unlock answers one lock, even when the
    // ring was split.
    MemHandleUnlock(e->memory);
    return 1;
}

// The offset applies to the buffer only; the source is read from its first byte and must hold as
// many bytes as the lock hands out.
int WriteSampleBuffer(SampleBuffer buffer, std::uint32_t offset, std::uint32_t bytes, const void* source) {
    if (source == nullptr) {
        return 0;
    }
    const auto* from = static_cast<const std::uint8_t*>(source);
    return OverRegions(buffer, offset, bytes, [from](void* region, std::uint32_t n, std::uint32_t done) {
        std::memcpy(region, from + done, n);
    });
}

int FillSampleBuffer(SampleBuffer buffer, std::uint32_t offset, std::uint32_t bytes, std::uint8_t value) {
    return OverRegions(buffer, offset, bytes,
                       [value](void* region, std::uint32_t n, std::uint32_t) { std::memset(region, value, n); });
}

SoundDeviceKind GetSampleBufferKind(SampleBuffer buffer) {
    const Entry* e = Find(buffer);
    return e != nullptr ? e->kind : kSoundDeviceNone;
}

DsBuffer GetSampleBufferDevice(SampleBuffer buffer) {
    const Entry* e = Find(buffer);
    return e != nullptr ? e->device : nullptr;
}

std::uint32_t GetSampleBufferBytes(SampleBuffer buffer) {
    const Entry* e = Find(buffer);
    if (e == nullptr) {
        return 0;
    }
    return e->bytes;
}

// A clone counts as a buffer of its own, although it shares its data.
std::uint32_t LiveSampleBufferCount() {
    return static_cast<std::uint32_t>(gBuffers.size());
}
