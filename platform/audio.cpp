/*
 * Mixes secondary buffers in software to 16-bit stereo and either queues the result to SDL, hands
 * it to a caller, or just moves the cursors by the clock. All calls share one Device, g, and
 * g_states, the list of buffer states that the mixer walks; no lock guards them, so calls must not
 * overlap across threads. A caller creates the device, sets a cooperative level, creates buffers,
 * fills them through Lock and starts them with Play, after which AudioService has to run
 * regularly. Play, Stop, SetCurrentPosition and SetFrequency service the device before changing a
 * buffer, so elapsed time counts under the old settings.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_internal.h"
#include "platform/audio_testing.h"
#include "platform/backend.h"
#include "platform/system.h"

namespace platform {

// Held through a shared_ptr by a buffer and its duplicates, so the samples live until the last of
// them is released. The primary buffer has a format here but no bytes.
struct SoundBufferData {
    std::vector<std::uint8_t> bytes;
    WAVEFORMATEX format;
};

// Owned by its DirectSoundBuffer and also listed in g_states, from which Release must remove it
// before deleting it. Position, volume, pan and frequency belong to one buffer; only data is
// shared with duplicates.
struct DirectSoundBuffer::State {
    std::shared_ptr<SoundBufferData> data;
    std::uint32_t device = 0; // serial of the device that made it; a closed device's buffers are dead
    bool primary = false;
    std::uint32_t flags = 0;
    bool playing = false;
    bool looping = false;
    // Set by MarkLost and cleared by Restore; while it is set, Play and Lock answer
    // DSERR_BUFFERLOST.
    bool lost = false;
    std::uint64_t position = 0; // frames, 32.32 fixed point
    std::int32_t volume = 0;
    std::int32_t pan = 0;
    std::uint32_t frequency = 0; // 0: the format's own rate
    std::uint32_t refs = 1;
};

namespace {

constexpr std::uint32_t kDefaultRate = 44100;
constexpr std::uint32_t kMaxBufferBytes = 0x0FFFFFFF;
// One whole frame in 32.32 fixed point, which is also the step of a buffer whose rate equals the
// output rate.
constexpr std::uint64_t kOne = std::uint64_t(1) << 32;

// The single open device. A null object means none is open, and serial goes up with each creation
// so that buffers of an earlier device can be told apart from those of the present one.
struct Device {
    DirectSound* object = nullptr;
    std::uint32_t serial = 0;
    bool real = false;
    std::uint32_t rate = kDefaultRate;
    std::uint32_t cooperative = 0;
    // Not an owning pointer: the buffer clears it in its own Release, and the device clears it
    // when it closes.
    DirectSoundBuffer* primary = nullptr;
    std::uint32_t lastMs = 0;
    std::uint64_t msCarry = 0; // frames x 1000 not yet advanced by the silent clock
};
Device g;
std::vector<DirectSoundBuffer::State*> g_states; // every live buffer object, of any device
// Scratch space kept between calls to save allocations: g_mix holds the 32-bit sums, g_push the
// clamped samples on their way to SDL.
std::vector<std::int32_t> g_mix;
std::vector<std::int16_t> g_push;

bool g_noticeGiven = false;
int g_tryReal = -1; // -1: real unless headless

struct Injection {
    AudioFailPoint point;
    HRESULT result;
};
std::vector<Injection> g_injections;

// An injected failure for this point, or DS_OK.
HRESULT Injected(AudioFailPoint point) {
    // The first match is used once and erased, so several failures set for the same point come out
    // in the order they were added.
    for (auto it = g_injections.begin(); it != g_injections.end(); ++it) {
        if (it->point == point) {
            HRESULT r = it->result;
            g_injections.erase(it);
            return r;
        }
    }
    return DS_OK;
}

// Besides the ranges, the block size must agree with the channels and bits: 16-bit stereo needs 2
// * 16 / 8 = 4. This also keeps zero out of the divisions by nBlockAlign for secondary buffers.
bool ValidPcm(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
           f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
}

// The primary buffer has no bytes and so counts 0 frames, a case that callers test before they
// wrap or index.
std::uint32_t FrameCount(const DirectSoundBuffer::State& s) {
    return s.data->format.nBlockAlign == 0
               ? 0
               : static_cast<std::uint32_t>(s.data->bytes.size() / s.data->format.nBlockAlign);
}

// Source frames to move per output frame, in 32.32 fixed point. A 22050 Hz buffer on a 44100 Hz
// output gives 0x80000000, half a frame. It is worked out on each use, so a new frequency or
// output rate takes effect at once.
std::uint64_t Step(const DirectSoundBuffer::State& s) {
    std::uint32_t rate = s.frequency != 0 ? s.frequency : s.data->format.nSamplesPerSec;
    return (std::uint64_t(rate) << 32) / g.rate;
}

// Hundredths of a decibel as a 16.16 gain; the floor of the range is silence.
std::int32_t Gain(std::int32_t centibels) {
    if (centibels <= DSBVOLUME_MIN) {
        return 0;
    }
    if (centibels >= 0) {
        return 65536;
    }
    // 2000 units are a factor of ten in amplitude: -2000 gives 0.1 * 65536, rounded to 6554.
    return static_cast<std::int32_t>(std::lround(std::pow(10.0, centibels / 2000.0) * 65536.0));
}

// Widens both sample sizes to the signed 16-bit range. 8-bit samples are unsigned around 128, so
// 128 becomes 0 and 255 becomes 32512. The 16-bit path copies with memcpy because a frame pointer
// into a byte array promises no alignment.
std::int32_t SampleAt(const std::uint8_t* frame, std::uint16_t bits, int side) {
    if (bits == 8) {
        return (std::int32_t(frame[side]) - 128) << 8;
    }
    std::int16_t v;
    std::memcpy(&v, frame + 2 * side, 2);
    return v;
}

// Moves a playing buffer on by frames output frames without producing sound.
void Advance(DirectSoundBuffer::State& s, std::uint64_t frames) {
    std::uint32_t total = FrameCount(s);
    if (total == 0) {
        s.playing = false;
        return;
    }
    // The product needs 128 bits: the step alone can exceed 32 bits, and a long gap between
    // service calls makes frames large.
    unsigned __int128 pos = static_cast<unsigned __int128>(frames) * Step(s) + s.position;
    unsigned __int128 end = static_cast<unsigned __int128>(total) << 32;
    // With 100 frames, position 90 and 20 frames to move at unity rate, the sum is 110: a looping
    // buffer goes on at 10, a one-shot stops and rewinds to 0.
    if (pos >= end) {
        if (s.looping) {
            pos %= end;
        } else {
            s.playing = false;
            pos = 0;
        }
    }
    s.position = static_cast<std::uint64_t>(pos);
}

// Adds frames of a playing buffer into acc (interleaved stereo), resampled to the output rate.
void MixInto(DirectSoundBuffer::State& s, std::int32_t* acc, std::uint32_t frames) {
    const SoundBufferData& d = *s.data;
    std::uint32_t total = FrameCount(s);
    if (total == 0) {
        s.playing = false;
        return;
    }
    std::int32_t gain = Gain(s.volume);
    // Pan only ever weakens the opposite side: a pan of 2000 leaves the right gain alone and
    // multiplies the left by 6554 / 65536, about a tenth. The product is taken before the shift,
    // which returns it to 16.16.
    std::int64_t gl = std::int64_t(gain) * Gain(s.pan > 0 ? -s.pan : 0) >> 16;
    std::int64_t gr = std::int64_t(gain) * Gain(s.pan < 0 ? s.pan : 0) >> 16;
    const std::uint8_t* base = d.bytes.data();
    const std::uint16_t bits = d.format.wBitsPerSample;
    const std::uint16_t align = d.format.nBlockAlign;
    // A mono frame has only side 0, so both outputs read the same sample.
    const int rightSide = d.format.nChannels == 2 ? 1 : 0;
    const std::uint64_t step = Step(s);
    const std::uint64_t end = std::uint64_t(total) << 32;
    std::uint32_t i = 0;
    // The fraction must be zero as well as the step being one; a buffer that stopped between two
    // frames still needs interpolation.
    if (step == kOne && (s.position & 0xFFFFFFFFu) == 0) {
        // Unity rate: whole frames, no interpolation.
        std::uint32_t idx = static_cast<std::uint32_t>(s.position >> 32);
        while (i < frames) {
            // Each run ends at the output's end or the buffer's, whichever comes first. Looping
            // over 100 frames from 90 with 30 wanted takes a run of 10, then one of 20 from the
            // start, and leaves the position at 20.
            std::uint32_t run = std::min(frames - i, total - idx);
            const std::uint8_t* p = base + std::size_t(idx) * align;
            if (bits == 16 && rightSide == 1) {
                for (std::uint32_t k = 0; k < run; ++k, p += 4) {
                    std::int16_t lr[2];
                    std::memcpy(lr, p, 4);
                    acc[2 * (i + k)] += static_cast<std::int32_t>((lr[0] * gl) >> 16);
                    acc[2 * (i + k) + 1] += static_cast<std::int32_t>((lr[1] * gr) >> 16);
                }
            } else {
                for (std::uint32_t k = 0; k < run; ++k, p += align) {
                    acc[2 * (i + k)] += static_cast<std::int32_t>((SampleAt(p, bits, 0) * gl) >> 16);
                    acc[2 * (i + k) + 1] += static_cast<std::int32_t>((SampleAt(p, bits, rightSide) * gr) >> 16);
                }
            }
            i += run;
            idx += run;
            if (idx >= total) {
                idx = 0;
                // Checked even when the output is full, so a one-shot that ends exactly with the
                // request is already stopped on return.
                if (!s.looping) {
                    s.playing = false;
                    s.position = 0;
                    return;
                }
            }
        }
        s.position = std::uint64_t(idx) << 32;
        return;
    }
    std::uint64_t pos = s.position;
    for (; i < frames; ++i) {
        std::uint32_t idx = static_cast<std::uint32_t>(pos >> 32);
        // The last frame blends towards frame 0 when looping, for a smooth seam; a one-shot blends
        // with itself, since there is no frame after it.
        std::uint32_t next = idx + 1 < total ? idx + 1 : (s.looping ? 0 : idx);
        std::int32_t frac = static_cast<std::int32_t>((pos >> 16) & 0xFFFF);
        const std::uint8_t* p0 = base + std::size_t(idx) * align;
        const std::uint8_t* p1 = base + std::size_t(next) * align;
        for (int side = 0; side < 2; ++side) {
            int src = side == 0 ? 0 : rightSide;
            std::int32_t a = SampleAt(p0, bits, src);
            std::int32_t b = SampleAt(p1, bits, src);
            // Linear interpolation with the top 16 bits of the fraction: halfway between 100 and
            // 200, frac is 32768 and v is 150. The 64-bit product is needed because b - a can
            // reach 65535.
            std::int32_t v = a + static_cast<std::int32_t>((std::int64_t(b - a) * frac) >> 16);
            acc[2 * i + side] += static_cast<std::int32_t>((v * (side == 0 ? gl : gr)) >> 16);
        }
        pos += step;
        // A loop rather than one subtraction, because at a high rate a single step can be longer
        // than a very short buffer.
        while (pos >= end) {
            if (!s.looping) {
                s.playing = false;
                s.position = 0;
                return;
            }
            pos -= end;
        }
    }
    s.position = pos;
}

// Tells whether a buffer belongs to the device now open. Comparing serials keeps a buffer of a
// closed device dead even after a new device is created.
bool Alive(const DirectSoundBuffer::State* s) {
    return s != nullptr && g.object != nullptr && s->device == g.serial;
}

// Sums every playing secondary buffer at 32 bits and clamps only at the end, so loud voices that
// cancel each other are not clipped first. out must have room for frames * 2 samples.
void MixAll(std::int16_t* out, std::uint32_t frames) {
    g_mix.assign(std::size_t(frames) * 2, 0);
    for (DirectSoundBuffer::State* s : g_states) {
        if (Alive(s) && s->playing && !s->primary) {
            MixInto(*s, g_mix.data(), frames);
        }
    }
    for (std::size_t i = 0; i < g_mix.size(); ++i) {
        out[i] = static_cast<std::int16_t>(std::clamp(g_mix[i], -32768, 32767));
    }
}

bool TryReal() {
    // A test setting of 0 or 1 overrides the headless check in either direction.
    return g_tryReal < 0 ? !IsHeadless() : g_tryReal != 0;
}

// Opens SDL for the rate, falling back to the silent device with one notice.
void OpenBackend(std::uint32_t rate) {
    g.real = false;
    if (TryReal()) {
        std::string error;
        if (detail::SdlAudioOpen(rate, error)) {
            g.real = true;
        } else if (!g_noticeGiven) {
            g_noticeGiven = true;
            std::fprintf(stderr, "sound: no audio device (%s); running without sound\n", error.c_str());
        }
    }
    // Starts the silent clock from now, so time before the opening does not move any cursor.
    g.lastMs = TimeMs();
    g.msCarry = 0;
}

void CloseBackend() {
    if (g.real) {
        detail::SdlAudioClose();
        g.real = false;
    }
}

// The play cursor lags the mixed position by what SDL still holds.
std::uint32_t PlayFrame(const DirectSoundBuffer::State& s) {
    std::uint32_t total = FrameCount(s);
    std::uint64_t pos = s.position;
    if (g.real && s.playing && total != 0) {
        // Queued output frames are turned into source frames with the buffer's step, since the
        // position counts source frames.
        std::uint64_t lag = std::uint64_t(detail::SdlAudioQueuedFrames()) * Step(s);
        std::uint64_t end = std::uint64_t(total) << 32;
        if (lag <= pos) {
            pos -= lag;
        } else if (s.looping) {
            // A lag can span several rounds of a short loop, so whole rounds are dropped first. In
            // a loop of 1000 frames, position 100 with lag 300 gives 100 + 1000 - 300 = 800.
            lag %= end;
            pos = lag <= pos ? pos - lag : pos + end - lag;
        } else {
            pos = 0;
        }
    }
    return static_cast<std::uint32_t>(pos >> 32);
}

} // namespace

void AudioService() {
    if (g.object == nullptr) {
        return;
    }
    if (g.real) {
        // A tenth of a second: at 44100 Hz the target is 4410 frames, so with 3000 still queued
        // 1410 are mixed. Mixing only the shortfall keeps changes audible soon.
        std::uint32_t target = g.rate / 10;
        std::uint32_t queued = detail::SdlAudioQueuedFrames();
        if (queued < target) {
            std::uint32_t n = target - queued;
            g_push.resize(std::size_t(n) * 2);
            MixAll(g_push.data(), n);
            detail::SdlAudioQueue(g_push.data(), n);
        }
        return;
    }
    std::uint32_t now = TimeMs();
    // The remainder is carried so that frequent calls lose no time: 1 ms at 44100 Hz is 44 frames
    // with 100 left over, and ten such calls yield the 441st frame. The unsigned difference stays
    // right when the millisecond counter wraps.
    std::uint64_t carry = std::uint64_t(now - g.lastMs) * g.rate + g.msCarry;
    g.lastMs = now;
    std::uint64_t frames = carry / 1000;
    g.msCarry = carry % 1000;
    if (frames == 0) {
        return;
    }
    for (DirectSoundBuffer::State* s : g_states) {
        if (Alive(s) && s->playing && !s->primary) {
            Advance(*s, frames);
        }
    }
}

// Without a device it fills out with silence, 4 bytes a frame.
void AudioPull(std::int16_t* out, std::uint32_t frames) {
    if (g.object == nullptr) {
        std::memset(out, 0, std::size_t(frames) * 4);
        return;
    }
    MixAll(out, frames);
}

bool AudioDeviceIsReal() {
    return g.object != nullptr && g.real;
}

std::uint32_t AudioOutputRate() {
    return g.object != nullptr ? g.rate : 0;
}

// ---- DirectSound ----

HRESULT DirectSoundCreate(const void* guid, DirectSound** out, void* outer) {
    if (out == nullptr || guid != nullptr || outer != nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (g.object != nullptr) {
        return DSERR_ALLOCATED;
    }
    // Tested before anything changes, so an injected failure leaves no device behind. The other
    // calls place their injection points ahead of their changes in the same way.
    if (HRESULT r = Injected(AudioFailPoint::Create); r != DS_OK) {
        return r;
    }
    g.object = new DirectSound();
    ++g.serial;
    g.rate = kDefaultRate;
    g.cooperative = 0;
    g.primary = nullptr;
    OpenBackend(g.rate);
    *out = g.object;
    return DS_OK;
}

// Has to succeed before any buffer can be created; SetFormat later asks for at least
// DSSCL_PRIORITY.
HRESULT DirectSound::SetCooperativeLevel(std::uint32_t window, std::uint32_t level) {
    if (window == 0 || level < DSSCL_NORMAL || level > DSSCL_EXCLUSIVE) {
        return DSERR_INVALIDPARAM;
    }
    if (HRESULT r = Injected(AudioFailPoint::SetCooperativeLevel); r != DS_OK) {
        return r;
    }
    g.cooperative = level;
    return DS_OK;
}

HRESULT DirectSound::CreateSoundBuffer(const DSBUFFERDESC* desc, DirectSoundBuffer** out, void* outer) {
    if (desc == nullptr || out == nullptr || outer != nullptr || desc->dwSize != kDsBufferDescSize) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (g.cooperative == 0) {
        return DSERR_PRIOLEVELNEEDED;
    }
    auto data = std::make_shared<SoundBufferData>();
    bool primary = (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
    if (primary) {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) {
            return DSERR_INVALIDPARAM;
        }
        // There is one primary buffer per device: asking again returns the same object with one
        // more reference, which the caller must release too.
        if (g.primary != nullptr) {
            g.primary->AddRef();
            *out = g.primary;
            return DS_OK;
        }
        data->format = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, g.rate, g.rate * 4, 4, 16, 0};
    } else {
        if (desc->lpwfxFormat == nullptr || !ValidPcm(*desc->lpwfxFormat)) {
            return DSERR_BADFORMAT;
        }
        if (desc->dwBufferBytes < desc->lpwfxFormat->nBlockAlign || desc->dwBufferBytes > kMaxBufferBytes) {
            return DSERR_INVALIDPARAM;
        }
        data->format = *desc->lpwfxFormat;
        // A size that is not a whole number of frames is rounded down: 1003 bytes at 4 a frame
        // become 250 frames, or 1000 bytes. The fill is silence, which for unsigned 8-bit samples
        // is 0x80.
        std::uint32_t frames = desc->dwBufferBytes / data->format.nBlockAlign;
        data->bytes.assign(std::size_t(frames) * data->format.nBlockAlign, data->format.wBitsPerSample == 8 ? 0x80 : 0);
    }
    if (HRESULT r = Injected(AudioFailPoint::CreateBuffer); r != DS_OK) {
        return r;
    }
    auto* buffer = new DirectSoundBuffer();
    buffer->state_ = new DirectSoundBuffer::State();
    buffer->state_->data = std::move(data);
    buffer->state_->device = g.serial;
    buffer->state_->primary = primary;
    buffer->state_->flags = desc->dwFlags;
    g_states.push_back(buffer->state_);
    if (primary) {
        g.primary = buffer;
    }
    *out = buffer;
    return DS_OK;
}

// The copy shares the sample bytes, so a write through either buffer's Lock is heard in both. It
// takes over volume, pan and frequency but starts stopped, at position 0, with its own reference
// count.
HRESULT DirectSound::DuplicateSoundBuffer(DirectSoundBuffer* original, DirectSoundBuffer** out) {
    if (original == nullptr || out == nullptr || !Alive(original->state_) || original->state_->primary) {
        return DSERR_INVALIDPARAM;
    }
    *out = nullptr;
    if (HRESULT r = Injected(AudioFailPoint::Duplicate); r != DS_OK) {
        return r;
    }
    const DirectSoundBuffer::State& from = *original->state_;
    auto* buffer = new DirectSoundBuffer();
    buffer->state_ = new DirectSoundBuffer::State();
    DirectSoundBuffer::State& to = *buffer->state_;
    to.data = from.data;
    to.device = from.device;
    to.flags = from.flags;
    to.volume = from.volume;
    to.pan = from.pan;
    to.frequency = from.frequency;
    g_states.push_back(buffer->state_);
    *out = buffer;
    return DS_OK;
}

std::uint32_t DirectSound::Release() {
    if (--refs_ != 0) {
        return refs_;
    }
    // Buffers outlive the device as dead objects: every call on them fails until their own release.
    for (DirectSoundBuffer::State* s : g_states) {
        if (s->device == g.serial) {
            s->playing = false;
        }
    }
    CloseBackend();
    // From here Alive is false for all buffers. Their states stay in g_states, because each buffer
    // still has to be released by its holder.
    g.object = nullptr;
    g.primary = nullptr;
    delete this;
    return 0;
}

// ---- Buffers ----

HRESULT DirectSoundBuffer::GetStatus(std::uint32_t* status) {
    if (status == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *status = 0;
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    if (HRESULT r = Injected(AudioFailPoint::GetStatus); r != DS_OK) {
        return r;
    }
    // Serviced first so that a one-shot whose end has been reached is reported as stopped. The
    // primary buffer reports playing whether or not Play was called on it.
    AudioService();
    if (state_->lost) {
        *status = DSBSTATUS_BUFFERLOST;
    } else if (state_->primary || state_->playing) {
        *status = DSBSTATUS_PLAYING | (state_->looping ? DSBSTATUS_LOOPING : 0);
    }
    return DS_OK;
}

HRESULT DirectSoundBuffer::Play(std::uint32_t reserved, std::uint32_t, std::uint32_t flags) {
    if (reserved != 0) {
        return DSERR_INVALIDPARAM;
    }
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    if (state_->lost) {
        return DSERR_BUFFERLOST;
    }
    if (HRESULT r = Injected(AudioFailPoint::Play); r != DS_OK) {
        return r;
    }
    AudioService(); // what was queued before this start plays without it
    // The position is not touched: a buffer stopped midway resumes there, and Play on one already
    // playing only changes its looping.
    state_->playing = true;
    state_->looping = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT DirectSoundBuffer::Stop() {
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    if (HRESULT r = Injected(AudioFailPoint::Stop); r != DS_OK) {
        return r;
    }
    // Frames already queued to SDL stay queued, so sound mixed before the stop is still heard.
    AudioService();
    state_->playing = false;
    return DS_OK;
}

HRESULT DirectSoundBuffer::Lock(std::uint32_t offset, std::uint32_t bytes, void** first, std::uint32_t* firstBytes,
                                void** second, std::uint32_t* secondBytes, std::uint32_t) {
    if (first == nullptr || firstBytes == nullptr || state_ == nullptr || state_->primary) {
        return DSERR_INVALIDPARAM;
    }
    *first = nullptr;
    *firstBytes = 0;
    if (second != nullptr) {
        *second = nullptr;
    }
    if (secondBytes != nullptr) {
        *secondBytes = 0;
    }
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    std::vector<std::uint8_t>& data = state_->data->bytes;
    std::uint32_t size = static_cast<std::uint32_t>(data.size());
    if (offset >= size || bytes == 0 || bytes > size) {
        return DSERR_INVALIDPARAM;
    }
    if (state_->lost) {
        return DSERR_BUFFERLOST;
    }
    if (HRESULT r = Injected(AudioFailPoint::Lock); r != DS_OK) {
        return r;
    }
    // For 1000 bytes, offset 900 and a request of 300, the first region has 100 bytes and the
    // second 200 from the start. A request that wraps is refused unless the caller passed both
    // second-region pointers.
    std::uint32_t head = std::min(bytes, size - offset);
    if (head < bytes && (second == nullptr || secondBytes == nullptr)) {
        return DSERR_INVALIDPARAM;
    }
    *first = data.data() + offset;
    *firstBytes = head;
    if (head < bytes) {
        *second = data.data();
        *secondBytes = bytes - head;
    }
    return DS_OK;
}

// Lock hands out pointers straight into the sample bytes, so there is nothing to copy back here.
HRESULT DirectSoundBuffer::Unlock(void* first, std::uint32_t, void*, std::uint32_t) {
    if (first == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    return Alive(state_) ? DS_OK : DSERR_GENERIC;
}

// The write cursor is the position mixed so far and the play cursor trails it by the queued sound;
// on the silent device the two are equal.
HRESULT DirectSoundBuffer::GetCurrentPosition(std::uint32_t* play, std::uint32_t* write) {
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    AudioService();
    std::uint32_t align = state_->data->format.nBlockAlign;
    if (play != nullptr) {
        *play = PlayFrame(*state_) * align;
    }
    if (write != nullptr) {
        *write = static_cast<std::uint32_t>(state_->position >> 32) * align;
    }
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetCurrentPosition(std::uint32_t position) {
    if (!Alive(state_) || state_->primary) {
        return DSERR_GENERIC;
    }
    if (position >= state_->data->bytes.size()) {
        return DSERR_INVALIDPARAM;
    }
    if (HRESULT r = Injected(AudioFailPoint::SetPosition); r != DS_OK) {
        return r;
    }
    AudioService();
    // Rounded down to a whole frame, which also clears the fraction: byte 1003 at 4 a frame
    // becomes frame 250.
    state_->position = std::uint64_t(position / state_->data->format.nBlockAlign) << 32;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetVolume(std::int32_t volume) {
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    if ((state_->flags & DSBCAPS_CTRLVOLUME) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
        return DSERR_INVALIDPARAM;
    }
    if (HRESULT r = Injected(AudioFailPoint::SetVolume); r != DS_OK) {
        return r;
    }
    // Used from the next mix on; frames already queued keep the old volume. Cursors do not depend
    // on it, so the device is not serviced first.
    state_->volume = volume;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetVolume(std::int32_t* volume) {
    if (volume == nullptr || !Alive(state_)) {
        return DSERR_INVALIDPARAM;
    }
    *volume = state_->volume;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetPan(std::int32_t pan) {
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    if ((state_->flags & DSBCAPS_CTRLPAN) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
        return DSERR_INVALIDPARAM;
    }
    if (HRESULT r = Injected(AudioFailPoint::SetPan); r != DS_OK) {
        return r;
    }
    state_->pan = pan;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetPan(std::int32_t* pan) {
    if (pan == nullptr || !Alive(state_)) {
        return DSERR_INVALIDPARAM;
    }
    *pan = state_->pan;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFrequency(std::uint32_t frequency) {
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    if ((state_->flags & DSBCAPS_CTRLFREQUENCY) == 0) {
        return DSERR_CONTROLUNAVAIL;
    }
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)) {
        return DSERR_INVALIDPARAM;
    }
    if (HRESULT r = Injected(AudioFailPoint::SetFrequency); r != DS_OK) {
        return r;
    }
    // Without this, the silent clock would move the cursor for the time already passed at the new
    // rate.
    AudioService();
    state_->frequency = frequency;
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFrequency(std::uint32_t* frequency) {
    if (frequency == nullptr || !Alive(state_)) {
        return DSERR_INVALIDPARAM;
    }
    *frequency = state_->frequency != 0 ? state_->frequency : state_->data->format.nSamplesPerSec;
    return DS_OK;
}

HRESULT DirectSoundBuffer::SetFormat(const WAVEFORMATEX* format) {
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    if (!state_->primary) {
        return DSERR_INVALIDCALL;
    }
    if (format == nullptr || !ValidPcm(*format) ||
        format->nAvgBytesPerSec != format->nSamplesPerSec * format->nBlockAlign) {
        return DSERR_BADFORMAT;
    }
    if (g.cooperative < DSSCL_PRIORITY) {
        return DSERR_PRIOLEVELNEEDED;
    }
    if (HRESULT r = Injected(AudioFailPoint::SetFormat); r != DS_OK) {
        return r;
    }
    // Changes no other buffer's format, since the primary cannot be duplicated and so shares its
    // data with none.
    state_->data->format = *format;
    if (format->nSamplesPerSec != g.rate) {
        // The mix is always 16-bit stereo; only the rate reaches the device.
        CloseBackend();
        // Secondary positions count source frames and stay valid; their steps follow the new rate
        // by themselves.
        g.rate = format->nSamplesPerSec;
        OpenBackend(g.rate);
    }
    return DS_OK;
}

HRESULT DirectSoundBuffer::GetFormat(WAVEFORMATEX* format, std::uint32_t size, std::uint32_t* written) {
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    if (format != nullptr && size >= sizeof(WAVEFORMATEX)) {
        *format = state_->data->format;
    }
    if (written != nullptr) {
        *written = sizeof(WAVEFORMATEX);
    }
    return DS_OK;
}

HRESULT DirectSoundBuffer::Restore() {
    if (!Alive(state_)) {
        return DSERR_GENERIC;
    }
    // Only lifts the mark: the samples and position were kept, and the buffer stays stopped until
    // Play is called.
    state_->lost = false;
    return DS_OK;
}

std::uint32_t DirectSoundBuffer::AddRef() {
    return ++state_->refs;
}

// Works on buffers of a closed device too. The state leaves g_states before it is deleted, as the
// mixer would otherwise follow a dangling pointer.
std::uint32_t DirectSoundBuffer::Release() {
    if (--state_->refs != 0) {
        return state_->refs;
    }
    g_states.erase(std::remove(g_states.begin(), g_states.end(), state_), g_states.end());
    if (g.primary == this) {
        g.primary = nullptr;
    }
    delete state_;
    delete this;
    return 0;
}

void DirectSoundBuffer::MarkLost() {
    state_->lost = true;
    state_->playing = false;
}

// ---- Test controls ----

void AudioTestReset() {
    // Leaves the open device and its buffers as they are.
    g_injections.clear();
    g_tryReal = -1;
    g_noticeGiven = false;
}

void AudioTestFailNext(AudioFailPoint point, HRESULT result) {
    g_injections.push_back({point, result});
}

void AudioTestTryRealBackend(bool on) {
    // Read when a backend opens, so it does not affect one already open.
    g_tryReal = on ? 1 : 0;
}

// Counts the primary buffer and buffers of closed devices as well, until each is released.
std::uint32_t AudioTestLiveBuffers() {
    return static_cast<std::uint32_t>(g_states.size());
}

std::uint32_t AudioTestPlayingBuffers() {
    std::uint32_t n = 0;
    for (const DirectSoundBuffer::State* s : g_states) {
        n += Alive(s) && s->playing && !s->primary ? 1 : 0;
    }
    return n;
}

} // namespace platform
