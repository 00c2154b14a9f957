// Mixing: 8 voices of 16-bit stereo pulled from the sound device stand-in, ns per output sample, beside
// SDL_MixAudioFormat adding the same 8 buffers; the resampling case (voices at half the output rate)
// is reported beside them. BM_MixerAgainstSdlPerSecondOfSound times both on the same samples in one run:
// the cost of a second of sound each, and "ratio" the mixer's over SDL's.
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/audio.h"
#include "platform/backend.h"

namespace {

constexpr int kVoices = 8;
constexpr std::uint32_t kVoiceFrames = 44100; // one second each, looping
constexpr std::uint32_t kPullFrames = 1024;

// One interleaved stereo ramp per voice, from -10000 to 9999, with a step that depends on the
// voice: 111 for voice 0, 370 for voice 7.
std::vector<std::int16_t> VoiceData(int voice) {
    std::vector<std::int16_t> data(kVoiceFrames * 2);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The sum is unsigned and wraps below zero; the narrowing to 16 bits brings the negative
        // value back, so i = 0 gives -10000.
        data[i] = std::int16_t(((i * (voice + 3) * 37) % 20000) - 10000);
    }
    return data;
}

// A rate divides the count by the time and kInvert turns it over, which leaves seconds per sample.
// One iteration counts 1024 * 2 = 2048 samples, both channels included.
void SetSamplesPerSecond(benchmark::State& state) {
    state.counters["time/sample"] = benchmark::Counter(double(state.iterations()) * kPullFrames * 2,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The device stand-in with the 8 voices looping at the rate; Release drops them with the device.
class EightVoices {
public:
    explicit EightVoices(std::uint32_t rate) {
        platform::ForceHeadless(true);
        platform::DirectSoundCreate(nullptr, &device_, nullptr);
        device_->SetCooperativeLevel(1, platform::DSSCL_PRIORITY);
        for (int v = 0; v < kVoices; ++v) {
            // Two channels of 16 bits make 4 bytes a frame, so 44100 Hz gives 176400 bytes a
            // second. The buffer keeps its 44100 frames at any rate, so at 22050 Hz one loop lasts
            // two seconds.
            platform::WAVEFORMATEX f{platform::WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
            platform::DSBUFFERDESC d{platform::kDsBufferDescSize, 0xE0, kVoiceFrames * 4, 0, &f};
            platform::DirectSoundBuffer* b = nullptr;
            device_->CreateSoundBuffer(&d, &b, nullptr);
            std::vector<std::int16_t> data = VoiceData(v);
            void* p1 = nullptr;
            void* p2 = nullptr;
            std::uint32_t n1 = 0, n2 = 0;
            // The lock starts at 0 and spans the whole buffer, so nothing wraps round and the
            // first piece takes all the data; the second is only handed back to Unlock.
            b->Lock(0, kVoiceFrames * 4, &p1, &n1, &p2, &n2, 0);
            std::memcpy(p1, data.data(), n1);
            b->Unlock(p1, n1, p2, n2);
            // The volume is in hundredths of a decibel: -300 is -3 dB, roughly 0.71 of the
            // amplitude, close to the 3/4 used on the SDL side.
            b->SetVolume(-300);
            b->Play(0, 0, platform::DSBPLAY_LOOPING);
            buffers_.push_back(b);
        }
    }
    // The buffers came from the device, so they are released before it.
    ~EightVoices() {
        for (platform::DirectSoundBuffer* b : buffers_) {
            b->Release();
        }
        device_->Release();
    }
    // A copy would hold the same pointers and release them a second time.
    EightVoices(const EightVoices&) = delete;
    EightVoices& operator=(const EightVoices&) = delete;

private:
    platform::DirectSound* device_ = nullptr;
    std::vector<platform::DirectSoundBuffer*> buffers_;
};

// SDL_MixAudioFormat adding the 8 voices' next block at 3/4 volume, as the voices' -300 mB come to.
class SdlEightVoices {
public:
    SdlEightVoices() {
        for (int v = 0; v < kVoices; ++v) {
            voices_.push_back(VoiceData(v));
        }
    }
    // out must hold at least kPullFrames stereo frames, 2048 samples, because the mixing length is
    // fixed and does not follow its size.
    void Mix(std::vector<std::int16_t>& out) {
        // SDL adds to what the buffer already holds, so without clearing it the previous block
        // would stay in the sum.
        std::memset(out.data(), 0, out.size() * 2);
        for (const auto& v : voices_) {
            // position_ counts frames: times 2 it indexes samples, while the length SDL takes is
            // in bytes, 1024 * 4 = 4096.
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                               reinterpret_cast<const Uint8*>(v.data() + std::size_t(position_) * 2), AUDIO_S16SYS,
                               kPullFrames * 4, SDL_MIX_MAXVOLUME * 3 / 4);
        }
        // The wrap at 44100 - 1024 = 43076 keeps a block from running past the end: the highest
        // start, 43075, ends at 44099. From 43008 the next start is 44032 % 43076 = 956.
        position_ = (position_ + kPullFrames) % (kVoiceFrames - kPullFrames);
    }

private:
    std::vector<std::vector<std::int16_t>> voices_;
    std::uint32_t position_ = 0;
};

void BM_MixEightVoices(benchmark::State& state) {
    EightVoices voices(std::uint32_t(state.range(0)));
    std::vector<std::int16_t> out(kPullFrames * 2);
    for (auto _ : state) {
        // The voices loop, so they do not run dry however many blocks the benchmark pulls.
        platform::AudioPull(out.data(), kPullFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetSamplesPerSecond(state);
}
BENCHMARK(BM_MixEightVoices)->ArgName("voiceRate")->Arg(44100)->Arg(22050);

void BM_SdlMixAudioFormatEightVoices(benchmark::State& state) {
    SdlEightVoices sdl;
    std::vector<std::int16_t> out(kPullFrames * 2);
    for (auto _ : state) {
        sdl.Mix(out);
        benchmark::DoNotOptimize(out.data());
    }
    SetSamplesPerSecond(state);
}
BENCHMARK(BM_SdlMixAudioFormatEightVoices);

void BM_MixerAgainstSdlPerSecondOfSound(benchmark::State& state) {
    EightVoices voices(44100);
    SdlEightVoices sdl;
    std::vector<std::int16_t> out(kPullFrames * 2);
    double mixerSeconds = 0;
    double sdlSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        platform::AudioPull(out.data(), kPullFrames);
        benchmark::DoNotOptimize(out.data());
        // One clock reading ends the mixer's share and starts SDL's, so no time falls between
        // them. The result is marked as used before the clock is read, which keeps the mixing
        // inside its own interval.
        const auto t1 = std::chrono::steady_clock::now();
        sdl.Mix(out);
        benchmark::DoNotOptimize(out.data());
        const auto t2 = std::chrono::steady_clock::now();
        mixerSeconds += std::chrono::duration<double>(t1 - t0).count();
        sdlSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // 1000 iterations are 1,024,000 frames, about 23.2 seconds of sound.
    const double soundSeconds = double(state.iterations()) * kPullFrames / 44100.0;
    // Both values are divisors below; with either at zero the counters are left out.
    if (soundSeconds > 0 && sdlSeconds > 0) {
        state.counters["mixer_ms_per_s"] = 1000 * mixerSeconds / soundSeconds;
        state.counters["sdl_ms_per_s"] = 1000 * sdlSeconds / soundSeconds;
        // Below 1 the mixer is the faster of the two.
        state.counters["ratio"] = mixerSeconds / sdlSeconds;
    }
}
BENCHMARK(BM_MixerAgainstSdlPerSecondOfSound);

} // namespace
