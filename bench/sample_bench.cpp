// Decoding stored sample data into the device layout: our converter (header read and whole-sample
// conversion, from memory) against libsndfile reading the same file from memory, in the same run.
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/sound/sample_format.h"
#include "engine/sound/sample_layout.h"
#include "tools/fixtures/sndfile_reference.h"
#include "tools/fixtures/sound_writer.h"

namespace {

// One second of a stereo chord at 44100 Hz.
const std::vector<std::uint8_t>& Fixture(bool ima) {
    // Builds one AIFF file in memory. The tone is interleaved, left then right, so 44100 frames
    // make 88200 samples.
    static const auto make = [](bool compressed) {
        std::vector<std::int16_t> tone;
        for (int i = 0; i < 44100; ++i) {
            // The two sines peak at 13000 together, well inside 16 bits, so the cast never
            // overflows.
            tone.push_back(static_cast<std::int16_t>(9000.0 * std::sin(0.0627 * i) + 4000.0 * std::sin(0.0941 * i)));
            tone.push_back(static_cast<std::int16_t>(9000.0 * std::sin(0.0790 * i)));
        }
        fixtures::AiffSpec s;
        s.channels = 2;
        s.rate = 44100;
        s.aifc = compressed;
        // The compression name and the encoding of the data are chosen by the same flag and must
        // agree, or the header would describe other data.
        s.compression = compressed ? "ima4" : "none";
        s.data = compressed ? fixtures::EncodeIma4(tone, 2) : fixtures::BigEndianPcm16(tone);
        return fixtures::BuildAiff(s);
    };
    // Both files are made on the first call, whichever is asked for. The benchmarks call this
    // before their loops, so the encoding is not timed.
    static const std::vector<std::uint8_t> pcm = make(false);
    static const std::vector<std::uint8_t> compressed = make(true);
    return ima ? compressed : pcm;
}

void BM_ConvertBlocks(benchmark::State& state) {
    const auto& file = Fixture(state.range(0) != 0);
    std::int64_t frames = 0;
    for (auto _ : state) {
        // Source, layout and output buffer are made anew in each iteration, so the header read and
        // the allocation count towards the time.
        SampleSource source = SampleSource::Memory(file.data(), file.size());
        StoredSampleLayout layout;
        ReadAiffLayout(source, layout);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(LayoutFrames(layout)) * FormatFrameSize(layout.format));
        // dataOffset counts from the start of the file, so it can be added straight to the
        // in-memory bytes that the layout was read from.
        frames = ConvertBlocks(layout.format, out.data(), file.data() + layout.dataOffset, layout.storedBlocks);
        benchmark::DoNotOptimize(out.data());
    }
    // Items are frames, not samples: a left and right pair counts once. BM_SndfileRead counts the
    // same way, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_ConvertBlocks)->Arg(0)->Arg(1)->ArgName("ima4");

void BM_SndfileRead(benchmark::State& state) {
    const auto& file = Fixture(state.range(0) != 0);
    std::int64_t frames = 0;
    for (auto _ : state) {
        // The decoded sound is created and destroyed within the iteration, so its storage is part
        // of the cost here too.
        const fixtures::ReferenceSound sound = fixtures::DecodeWithSndfile(file);
        frames = sound.frames;
        benchmark::DoNotOptimize(sound.samples.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_SndfileRead)->Arg(0)->Arg(1)->ArgName("ima4");

} // namespace
