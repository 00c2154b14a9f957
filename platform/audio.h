#pragma once

// The sound device as the program expects DirectSound to give it: one device object, a primary buffer
// that sets the output format, and secondary buffers (static or streaming) with play and write cursors,
// two-region ring locks, looping, volume in hundredths of a decibel, pan and frequency. Numbers have
// DirectSound's own values.
//
// Playing buffers are mixed in software (resampled to the output rate, volume and pan as gains) into
// 16-bit stereo at the primary rate. Nothing runs behind the program's back: AudioService pushes what
// the device needs, and every status or cursor query services the device first.
//  - Real backend: an SDL audio device without a callback; the service keeps about 100 ms queued. The
//    play cursor is the mixed position less what SDL still holds.
//  - Silent device: headless, or when no audio device opens; the cursors advance with the (test) clock.
// AudioPull mixes frames on demand into the caller's buffer, for tests and benchmarks.
#include <cstdint>

namespace platform {

using HRESULT = std::int32_t;

inline constexpr HRESULT DS_OK = 0;
inline constexpr HRESULT DSERR_GENERIC = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DSERR_INVALIDPARAM = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DSERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
inline constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = static_cast<HRESULT>(0x88780046u);
inline constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
inline constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
inline constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);

// Cooperative levels.
inline constexpr std::uint32_t DSSCL_NORMAL = 1;
inline constexpr std::uint32_t DSSCL_PRIORITY = 2;
inline constexpr std::uint32_t DSSCL_EXCLUSIVE = 3;

// Buffer capabilities.
inline constexpr std::uint32_t DSBCAPS_PRIMARYBUFFER = 0x01;
inline constexpr std::uint32_t DSBCAPS_STATIC = 0x02;
inline constexpr std::uint32_t DSBCAPS_LOCSOFTWARE = 0x08;
inline constexpr std::uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
inline constexpr std::uint32_t DSBCAPS_CTRLPAN = 0x40;
inline constexpr std::uint32_t DSBCAPS_CTRLVOLUME = 0x80;

inline constexpr std::uint32_t DSBPLAY_LOOPING = 0x1;

inline constexpr std::uint32_t DSBSTATUS_PLAYING = 0x1;
inline constexpr std::uint32_t DSBSTATUS_BUFFERLOST = 0x2;
inline constexpr std::uint32_t DSBSTATUS_LOOPING = 0x4;

inline constexpr std::int32_t DSBVOLUME_MIN = -10000;
inline constexpr std::int32_t DSBVOLUME_MAX = 0;
inline constexpr std::int32_t DSBPAN_LEFT = -10000;
inline constexpr std::int32_t DSBPAN_RIGHT = 10000;
inline constexpr std::uint32_t DSBFREQUENCY_ORIGINAL = 0;
inline constexpr std::uint32_t DSBFREQUENCY_MIN = 100;
inline constexpr std::uint32_t DSBFREQUENCY_MAX = 100000;

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

inline constexpr std::uint32_t kDsBufferDescSize = 20;

struct WAVEFORMATEX {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
};

struct DSBUFFERDESC {
    std::uint32_t dwSize = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwBufferBytes = 0;
    std::uint32_t dwReserved = 0;
    const WAVEFORMATEX* lpwfxFormat = nullptr;
};

struct SoundBufferData; // the bytes behind a buffer, shared by its duplicates

class DirectSoundBuffer {
public:
    HRESULT GetStatus(std::uint32_t* status);
    HRESULT Play(std::uint32_t reserved, std::uint32_t priority, std::uint32_t flags);
    HRESULT Stop();
    // The ring from offset for bytes: the first region runs to the buffer's end at most, the second
    // (null, 0 when not needed) goes on from its start.
    HRESULT Lock(std::uint32_t offset, std::uint32_t bytes, void** first, std::uint32_t* firstBytes, void** second,
                 std::uint32_t* secondBytes, std::uint32_t flags);
    HRESULT Unlock(void* first, std::uint32_t firstBytes, void* second, std::uint32_t secondBytes);
    // Byte offsets; either pointer may be null.
    HRESULT GetCurrentPosition(std::uint32_t* play, std::uint32_t* write);
    HRESULT SetCurrentPosition(std::uint32_t position);
    HRESULT SetVolume(std::int32_t volume);
    HRESULT GetVolume(std::int32_t* volume);
    HRESULT SetPan(std::int32_t pan);
    HRESULT GetPan(std::int32_t* pan);
    HRESULT SetFrequency(std::uint32_t frequency);
    HRESULT GetFrequency(std::uint32_t* frequency);
    // Primary buffer only: the output format (PCM, 1 or 2 channels, 8 or 16 bits).
    HRESULT SetFormat(const WAVEFORMATEX* format);
    HRESULT GetFormat(WAVEFORMATEX* format, std::uint32_t size, std::uint32_t* written);
    HRESULT Restore();
    std::uint32_t AddRef();
    std::uint32_t Release();

    // The stand-in's own: marks the buffer lost, as when another program takes the device.
    void MarkLost();

    struct State;

private:
    friend class DirectSound;
    DirectSoundBuffer() = default;
    State* state_ = nullptr;
};

// The sound device. Only one exists at a time; DirectSoundCreate answers DSERR_ALLOCATED while another
// lives.
class DirectSound {
public:
    HRESULT SetCooperativeLevel(std::uint32_t window, std::uint32_t level);
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, DirectSoundBuffer** out, void* outer);
    HRESULT DuplicateSoundBuffer(DirectSoundBuffer* original, DirectSoundBuffer** out);
    std::uint32_t Release();

private:
    friend HRESULT DirectSoundCreate(const void* guid, DirectSound** out, void* outer);
    DirectSound() = default;
    std::uint32_t refs_ = 1;
};

// guid must be null (the default device). Opens the real backend unless headless; when SDL opens no
// audio device it says so once on stderr and opens the silent device instead.
HRESULT DirectSoundCreate(const void* guid, DirectSound** out, void* outer);

// Keeps the device fed (real backend) or moves the cursors to the clock (silent device).
void AudioService();

// Mixes frames (16-bit stereo at the output rate) of every playing buffer into out, moving their cursors
// as playing them would. Works on either backend; the real one is not fed by it.
void AudioPull(std::int16_t* out, std::uint32_t frames);

// Whether the open device is the real backend (false when none is open or it is the silent device).
bool AudioDeviceIsReal();
// The output rate of the open device (0 when none).
std::uint32_t AudioOutputRate();

} // namespace platform
