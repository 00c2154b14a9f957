/*
 * Turns DirectSound calls into plain functions that answer 1 or 0, or a buffer or null, around a
 * single device and its primary buffer. OpenDirectSound has to succeed before a buffer can be
 * created or duplicated; the other buffer calls need just the buffer pointer and refuse null. A
 * static buffer is built by creating, locking, copying and unlocking in turn, and is released
 * again when the copy fails. The device kind is only stored here: opening and closing leave it as
 * it is.
 */
#include "engine/sound/sound_device.h"

#include <cstring>

namespace {

// Non-null means open: the open, close and create functions all test this pointer, so a failed
// open must leave it null.
platform::DirectSound* gDevice = nullptr;
platform::DirectSoundBuffer* gPrimary = nullptr;
SoundDeviceKind gKind = kSoundDeviceNone;

platform::WAVEFORMATEX PcmFormat(int channels, int bits, int rate) {
    platform::WAVEFORMATEX f;
    f.wFormatTag = platform::WAVE_FORMAT_PCM;
    f.nChannels = std::uint16_t(channels);
    f.nSamplesPerSec = std::uint32_t(rate);
    f.wBitsPerSample = std::uint16_t(bits);
    // Bits are rounded up to whole bytes: 16-bit stereo gives 2 * 2 = 4 bytes a frame, and 12-bit
    // mono gives 2.
    f.nBlockAlign = std::uint16_t(channels * ((bits + 7) / 8));
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

bool Ok(platform::HRESULT r) {
    return r == platform::DS_OK;
}

// A lost buffer is restored and the call tried once more; only a second failure counts.
template <typename Call> platform::HRESULT WithRestore(DsBuffer buffer, Call call) {
    platform::HRESULT r = call();
    // The result of Restore is not looked at: if the memory did not come back, the second call
    // fails and its code is returned. The buffer must not be null here, so callers test it first.
    if (r == platform::DSERR_BUFFERLOST) {
        buffer->Restore();
        r = call();
    }
    return r;
}

} // namespace

SoundDeviceKind GetSoundDeviceKind() {
    return gKind;
}

void SetSoundDeviceKind(SoundDeviceKind kind) {
    gKind = kind;
}

// When a device is open already the format arguments are ignored and the first format stays.
int OpenDirectSound(std::uint32_t window, int, int channels, int bits, int rate) {
    if (gDevice != nullptr) {
        return 1;
    }
    if (!Ok(platform::DirectSoundCreate(nullptr, &gDevice, nullptr))) {
        gDevice = nullptr;
        return 0;
    }
    platform::DSBUFFERDESC desc;
    desc.dwSize = platform::kDsBufferDescSize;
    desc.dwFlags = platform::DSBCAPS_PRIMARYBUFFER;
    platform::WAVEFORMATEX format = PcmFormat(channels, bits, rate);
    // The order matters: DirectSound lets SetFormat change the primary buffer only at priority
    // level or above. A failure at any of the three steps goes through CloseDirectSound, which
    // copes with a primary buffer that was not created.
    if (!Ok(gDevice->SetCooperativeLevel(window, platform::DSSCL_PRIORITY)) ||
        !Ok(gDevice->CreateSoundBuffer(&desc, &gPrimary, nullptr)) || !Ok(gPrimary->SetFormat(&format))) {
        CloseDirectSound();
        return 0;
    }
    return 1;
}

int CloseDirectSound() {
    if (gDevice == nullptr) {
        return 0;
    }
    if (gPrimary != nullptr) {
        gPrimary->Release();
        gPrimary = nullptr;
    }
    gDevice->Release();
    gDevice = nullptr;
    return 1;
}

int IsDirectSoundOpen() {
    return gDevice != nullptr ? 1 : 0;
}

DsBuffer CreateDirectSoundBuffer(std::uint32_t frames, int channels, int bits, int rate, int streaming) {
    if (gDevice == nullptr) {
        return nullptr;
    }
    platform::WAVEFORMATEX format = PcmFormat(channels, bits, rate);
    // The product is taken in 64 bits so that a huge request is refused, not wrapped: 0x40000000
    // frames of 4 bytes would come out as 0 in 32 bits.
    std::uint64_t bytes = std::uint64_t(frames) * format.nBlockAlign;
    if (bytes == 0 || bytes > 0xFFFFFFFFu) {
        return nullptr;
    }
    platform::DSBUFFERDESC desc;
    desc.dwSize = platform::kDsBufferDescSize;
    // Pan, volume and frequency can be set later only on a buffer created with these flags.
    desc.dwFlags = platform::DSBCAPS_CTRLFREQUENCY | platform::DSBCAPS_CTRLPAN | platform::DSBCAPS_CTRLVOLUME;
    if (streaming == 0) {
        desc.dwFlags |= platform::DSBCAPS_STATIC | platform::DSBCAPS_LOCSOFTWARE;
    }
    desc.dwBufferBytes = std::uint32_t(bytes);
    desc.lpwfxFormat = &format;
    DsBuffer buffer = nullptr;
    if (!Ok(gDevice->CreateSoundBuffer(&desc, &buffer, nullptr))) {
        return nullptr;
    }
    return buffer;
}

int CreateStaticDirectSoundBuffer(DsBuffer* out, const void* data, std::uint32_t frames, int channels, int bits,
                                  int rate) {
    if (out == nullptr) {
        return 0;
    }
    *out = CreateDirectSoundBuffer(frames, channels, bits, rate, 0);
    if (*out == nullptr) {
        return 0;
    }
    // Cannot wrap, as creation has already refused sizes above 32 bits. The caller's data must
    // hold this many bytes.
    std::uint32_t bytes = frames * std::uint32_t(channels * ((bits + 7) / 8));
    if (WriteDirectSoundBuffer(*out, data, 0, bytes) == 0) {
        ReleaseDirectSoundBuffer(out);
        return 0;
    }
    return 1;
}

// DirectSound duplicates share the sample memory of the original, so a write to one is heard in
// both; position, pan, volume and frequency are separate.
DsBuffer DuplicateDirectSoundBuffer(DsBuffer buffer) {
    DsBuffer copy = nullptr;
    if (gDevice == nullptr || buffer == nullptr || !Ok(gDevice->DuplicateSoundBuffer(buffer, &copy))) {
        return nullptr;
    }
    return copy;
}

// The buffer is circular, so a range that crosses its end comes back in two pieces: 300 bytes at
// offset 900 of a 1000-byte buffer give 100 bytes, then 200 from the start. Each successful lock
// needs an unlock with the same pointers.
int LockDirectSoundBuffer(DsBuffer buffer, std::uint32_t offset, std::uint32_t bytes, void** first,
                          std::uint32_t* firstBytes, void** second, std::uint32_t* secondBytes) {
    if (buffer == nullptr) {
        return 0;
    }
    return Ok(WithRestore(buffer,
                          [&] { return buffer->Lock(offset, bytes, first, firstBytes, second, secondBytes, 0); }))
               ? 1
               : 0;
}

int UnlockDirectSoundBuffer(DsBuffer buffer, void* first, std::uint32_t firstBytes, void* second,
                            std::uint32_t secondBytes) {
    return buffer != nullptr && Ok(buffer->Unlock(first, firstBytes, second, secondBytes)) ? 1 : 0;
}

int WriteDirectSoundBuffer(DsBuffer buffer, const void* source, std::uint32_t offset, std::uint32_t bytes) {
    if (source == nullptr) {
        return 0;
    }
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t firstBytes = 0;
    std::uint32_t secondBytes = 0;
    if (LockDirectSoundBuffer(buffer, offset, bytes, &first, &firstBytes, &second, &secondBytes) == 0) {
        return 0;
    }
    std::memcpy(first, source, firstBytes);
    // Null when the range did not wrap and the first piece held everything.
    if (second != nullptr) {
        std::memcpy(second, static_cast<const std::uint8_t*>(source) + firstBytes, secondBytes);
    }
    return UnlockDirectSoundBuffer(buffer, first, firstBytes, second, secondBytes);
}

int ReleaseDirectSoundBuffer(DsBuffer* buffer) {
    if (buffer == nullptr || *buffer == nullptr) {
        return 0;
    }
    (*buffer)->Release();
    *buffer = nullptr;
    return 1;
}

int PlayDirectSoundBuffer(DsBuffer buffer, int loop) {
    if (buffer == nullptr) {
        return 0;
    }
    std::uint32_t flags = loop != 0 ? platform::DSBPLAY_LOOPING : 0;
    return Ok(WithRestore(buffer, [&] { return buffer->Play(0, 0, flags); })) ? 1 : 0;
}

int StopDirectSoundBuffer(DsBuffer buffer) {
    return buffer != nullptr && Ok(buffer->Stop()) ? 1 : 0;
}

// Stop leaves the play cursor where it is, so a later Play goes on from that point.
int PauseDirectSoundBuffer(DsBuffer buffer) {
    return StopDirectSoundBuffer(buffer);
}

int ResumeDirectSoundBuffer(DsBuffer buffer) {
    std::uint32_t status = 0;
    if (buffer == nullptr || !Ok(buffer->GetStatus(&status))) {
        return 0;
    }
    return PlayDirectSoundBuffer(buffer, (status & platform::DSBSTATUS_LOOPING) != 0 ? 1 : 0);
}

int IsDirectSoundBufferPlaying(DsBuffer buffer) {
    std::uint32_t status = 0;
    return buffer != nullptr && Ok(buffer->GetStatus(&status)) && (status & platform::DSBSTATUS_PLAYING) != 0 ? 1 : 0;
}

// The offset is in bytes, not frames, and should fall on a frame boundary.
int SetDirectSoundBufferPosition(DsBuffer buffer, std::uint32_t bytes) {
    return buffer != nullptr && Ok(buffer->SetCurrentPosition(bytes)) ? 1 : 0;
}

int GetDirectSoundBufferPosition(DsBuffer buffer, std::uint32_t* play, std::uint32_t* write) {
    return buffer != nullptr && Ok(buffer->GetCurrentPosition(play, write)) ? 1 : 0;
}

int SetDirectSoundBufferPan(DsBuffer buffer, std::int32_t pan) {
    return buffer != nullptr && Ok(buffer->SetPan(pan)) ? 1 : 0;
}

int SetDirectSoundBufferVolume(DsBuffer buffer, std::int32_t volume) {
    return buffer != nullptr && Ok(buffer->SetVolume(volume)) ? 1 : 0;
}

// The rate is in Hz; 0 is DirectSound's value for going back to the buffer's original rate.
int SetDirectSoundBufferFrequency(DsBuffer buffer, std::uint32_t rate) {
    return buffer != nullptr && Ok(buffer->SetFrequency(rate)) ? 1 : 0;
}
