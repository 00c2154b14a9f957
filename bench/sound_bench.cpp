// Mixing: 8 voices of 16-bit stereo pulled from the sound device stand-in, ns per output sample, beside
// SDL_MixAudioFormat adding the same 8 buffers; the resampling case (voices at half the output rate)
// is reported beside them.
#include <SDL.h>

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/audio.h"
#include "platform/backend.h"

namespace {

constexpr int kVoices = 8;
constexpr std::uint32_t kVoiceFrames = 44100; // one second each, looping
constexpr std::uint32_t kPullFrames = 1024;

std::vector<std::int16_t> VoiceData(int voice) {
    std::vector<std::int16_t> data(kVoiceFrames * 2);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = std::int16_t(((i * (voice + 3) * 37) % 20000) - 10000);
    }
    return data;
}

void SetSamplesPerSecond(benchmark::State& state) {
    state.counters["time/sample"] = benchmark::Counter(double(state.iterations()) * kPullFrames * 2,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_MixEightVoices(benchmark::State& state) {
    platform::ForceHeadless(true);
    const std::uint32_t rate = std::uint32_t(state.range(0));
    platform::DirectSound* device = nullptr;
    platform::DirectSoundCreate(nullptr, &device, nullptr);
    device->SetCooperativeLevel(1, platform::DSSCL_PRIORITY);
    std::vector<platform::DirectSoundBuffer*> buffers;
    for (int v = 0; v < kVoices; ++v) {
        platform::WAVEFORMATEX f{platform::WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
        platform::DSBUFFERDESC d{platform::kDsBufferDescSize, 0xE0, kVoiceFrames * 4, 0, &f};
        platform::DirectSoundBuffer* b = nullptr;
        device->CreateSoundBuffer(&d, &b, nullptr);
        std::vector<std::int16_t> data = VoiceData(v);
        void* p1 = nullptr;
        void* p2 = nullptr;
        std::uint32_t n1 = 0, n2 = 0;
        b->Lock(0, kVoiceFrames * 4, &p1, &n1, &p2, &n2, 0);
        std::memcpy(p1, data.data(), n1);
        b->Unlock(p1, n1, p2, n2);
        b->SetVolume(-300);
        b->Play(0, 0, platform::DSBPLAY_LOOPING);
        buffers.push_back(b);
    }
    std::vector<std::int16_t> out(kPullFrames * 2);
    for (auto _ : state) {
        platform::AudioPull(out.data(), kPullFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetSamplesPerSecond(state);
    for (platform::DirectSoundBuffer* b : buffers) {
        b->Release();
    }
    device->Release();
}
BENCHMARK(BM_MixEightVoices)->ArgName("voiceRate")->Arg(44100)->Arg(22050);

void BM_SdlMixAudioFormatEightVoices(benchmark::State& state) {
    std::vector<std::vector<std::int16_t>> voices;
    for (int v = 0; v < kVoices; ++v) {
        voices.push_back(VoiceData(v));
    }
    std::vector<std::int16_t> out(kPullFrames * 2);
    std::uint32_t position = 0;
    for (auto _ : state) {
        std::memset(out.data(), 0, out.size() * 2);
        for (const auto& v : voices) {
            SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()),
                               reinterpret_cast<const Uint8*>(v.data() + std::size_t(position) * 2), AUDIO_S16SYS,
                               kPullFrames * 4, SDL_MIX_MAXVOLUME * 3 / 4);
        }
        position = (position + kPullFrames) % (kVoiceFrames - kPullFrames);
        benchmark::DoNotOptimize(out.data());
    }
    SetSamplesPerSecond(state);
}
BENCHMARK(BM_SdlMixAudioFormatEightVoices);

} // namespace
