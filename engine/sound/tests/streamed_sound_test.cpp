/*
 * Plays generated AIFF and AIFC tones through the streaming code and compares what the audio
 * device gives out, sample for sample, with the same data decoded in one go. Make builds a file
 * and its expected output, Start packs the file as a resource and takes the stream through create,
 * begin and a first service, and Pull then alternates 10 ms of output with servicing. The clock,
 * loop flag, loop mode and mixer are global, so the fixture sets them before each test and puts
 * them back after it. The sizing and loop style tests need none of this and check arithmetic
 * alone.
 */
#include "engine/sound/streamed_sound.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/sample_format.h"
#include "engine/sound/sample_layout.h"
#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_sources.h"
#include "engine/sound/tests/sound_resources.h"
#include "platform/audio.h"
#include "platform/testing.h"
#include "tools/fixtures/sound_writer.h"

namespace {

constexpr std::uint32_t kRate = 44100; // the output rate: the mixer passes frames through unchanged
constexpr std::uint32_t kStep = 441;   // frames pulled between services (10 ms)

// The channels differ in pitch, height and offset, so swapped channels or a slip of one frame
// would not match. Frame 0 is already 50 on the left and -70 on the right, which tells it from
// silence.
std::vector<std::int16_t> Tone(std::size_t frames) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < frames; ++i) {
        out.push_back(static_cast<std::int16_t>(8000.0 * std::sin(0.031 * static_cast<double>(i)) + 50));
        out.push_back(static_cast<std::int16_t>(6000.0 * std::sin(0.017 * static_cast<double>(i)) - 70));
    }
    return out;
}

struct Fixture {
    std::vector<std::uint8_t> file;
    std::vector<std::int16_t> decoded; // interleaved stereo, what the stream must deliver
};

// The expected samples come from decoding the stored file, not from the tone: ima4 is lossy, so
// its output differs from what went in. Callers that pass ima use multiples of 64 frames, the
// length of one ima4 packet.
Fixture Make(bool ima, std::size_t frames, std::uint32_t loopStart = 0, std::uint32_t loopEnd = 0) {
    fixtures::AiffSpec s;
    s.channels = 2;
    s.rate = kRate;
    const auto tone = Tone(frames);
    if (ima) {
        s.aifc = true;
        s.compression = "ima4";
        s.data = fixtures::EncodeIma4(tone, 2);
    } else {
        s.data = fixtures::BigEndianPcm16(tone);
    }
    // A loopEnd of 0 means no loop at all. Equal points other than 0 still write a loop, which is
    // how the test of an empty loop gets its file.
    if (loopEnd != 0) {
        s.markers = {{1, loopStart, "in"}, {2, loopEnd, "out"}};
        s.loop = fixtures::AiffLoop{1, 1, 2};
    }
    Fixture f;
    f.file = fixtures::BuildAiff(s);
    SampleSource source = SampleSource::Memory(f.file.data(), f.file.size());
    StoredSampleLayout layout;
    EXPECT_TRUE(ReadAiffLayout(source, layout));
    f.decoded.resize(static_cast<std::size_t>(LayoutFrames(layout)) * 2);
    ConvertBlocks(layout.format, f.decoded.data(), f.file.data() + layout.dataOffset, layout.storedBlocks);
    return f;
}

class StreamedSoundTest : public SoundResourceTest {
protected:
    void SetUp() override {
        SoundResourceTest::SetUp();
        platform::testing::SetSteppedClock(5000);
        ASSERT_EQ(InitSoundMixer(1, 8, 2, 16, 44100), 0);
        // Stops the test if the device runs at another rate, as resampling would break the exact
        // comparisons.
        ASSERT_EQ(platform::AudioOutputRate(), kRate);
        SetStreamLoopMode(0);
        SetSoundLoop(0);
    }
    void TearDown() override {
        ShutdownSoundMixer();
        platform::testing::UseRealClock();
        SetStreamLoopMode(0);
        SetSoundLoop(0);
        SoundResourceTest::TearDown();
    }

    // The loop flag and mode are set before CreateStreamedSound and the flag is cleared straight
    // after it, so a stream must settle its looping at creation. A new stream stays pending until
    // BeginStreamedSound, and one service call follows before any output is pulled. The caller has
    // to destroy the stream.
    std::uint32_t Start(const std::vector<std::uint8_t>& file, std::uint32_t ms, bool loop = false,
                        std::uint16_t mode = 0) {
        EXPECT_NE(Pack("Stream.KVX", {fixtures::MakeResource("AIF", 77, file)}), 0u);
        SetSoundLoop(loop ? 1 : 0);
        SetStreamLoopMode(mode);
        const std::uint32_t stream = CreateStreamedSound(kChannel, ms, 77);
        SetSoundLoop(0);
        EXPECT_NE(stream, 0u);
        EXPECT_EQ(IsStreamedSoundPending(stream), 1);
        EXPECT_EQ(BeginStreamedSound(stream), 1);
        ServiceStreamedSound(stream);
        return stream;
    }

    // Pulls and services until the stream ends or `frames` frames have come out.
    std::vector<std::int16_t> Pull(std::uint32_t stream, std::size_t frames, int* ends = nullptr) {
        std::vector<std::int16_t> out;
        std::vector<std::int16_t> step(kStep * 2);
        bool wasPlaying = IsStreamedSoundPlaying(stream) != 0;
        while (out.size() < frames * 2) {
            platform::AudioPull(step.data(), kStep);
            out.insert(out.end(), step.begin(), step.end());
            ServiceStreamedSound(stream);
            MixerServiceChannel(kChannel);
            const bool playing = IsStreamedSoundPlaying(stream) != 0;
            // Counts changes from playing to not playing rather than idle steps, so a stream that
            // ended, restarted and ended again would give 2.
            if (wasPlaying && !playing && ends != nullptr) {
                ++*ends;
            }
            wasPlaying = playing;
            // A paused stream also reports that it is not playing. Without the second test Pull
            // would leave after one step instead of collecting the silence of the pause.
            if (!playing && !IsStreamedSoundPaused(stream)) {
                break;
            }
        }
        return out;
    }

    static constexpr int kChannel = 3;
};

TEST(StreamSizingTest, ChunksBuffersAndHalves) {
    SoundSample pcm;
    pcm.format = kFormatS16BeStereo;
    pcm.framesPerBlock = 1;
    pcm.blockSize = 4;
    pcm.frameSize = 4;
    pcm.playbackRate = 22050;
    // At 22050 Hz, 1000 ms is 22050 blocks of one frame, and at 4 bytes each a chunk is 88200
    // bytes. For PCM the read buffer holds two such chunks.
    const StreamSizing a = ComputeStreamSizing(pcm, 1000, kStreamNoLoop);
    EXPECT_EQ(a.chunkBlocks, 22050u);
    EXPECT_EQ(a.chunkBytes, 88200u);
    EXPECT_EQ(a.readBufferBytes, 176400u);
    EXPECT_EQ(a.deviceChunkBytes, 88200u);
    EXPECT_EQ(a.halfFrames, 22050u); // a device buffer of 2 x 22050 frames

    SoundSample ima = pcm;
    ima.format = kFormatIma4Stereo;
    ima.framesPerBlock = 64;
    ima.blockSize = 68;
    const StreamSizing b = ComputeStreamSizing(ima, 1000, kStreamNoLoop);
    EXPECT_EQ(b.chunkBlocks, 345u); // (32 + 22050) / 64
    // For ima4 the read buffer holds one packed chunk; the room for two chunks is in the decoded
    // data instead, 690 blocks of 64 frames at 4 bytes a frame.
    EXPECT_EQ(b.readBufferBytes, 345u * 68);
    EXPECT_EQ(b.decodedBytes, 4u * 690 * 64);
    EXPECT_EQ(b.halfFrames, 345u * 64);

    // Loop style 1 holds whole loop lengths: 10 blocks a chunk and a loop of 7 give 14.
    SoundSample looped = pcm;
    looped.playbackRate = 10000;
    looped.loopStart = 3;
    looped.loopEnd = 10;
    EXPECT_EQ(ComputeStreamSizing(looped, 1, kStreamLoopFromMemory).chunkBlocks, 14u);
    // Looping from the file does not need whole loops in a chunk, so the 10 blocks stay as they
    // are.
    EXPECT_EQ(ComputeStreamSizing(looped, 1, kStreamLoopFromFile).chunkBlocks, 10u);
}

// The mode picks a style only for a looping sound, and mode 2 makes even a looping sound play
// once.
TEST(StreamSizingTest, LoopStyleFromLoopAndMode) {
    EXPECT_EQ(StreamLoopStyle(false, 1), kStreamNoLoop);
    EXPECT_EQ(StreamLoopStyle(true, 0), kStreamLoopFromMemory);
    EXPECT_EQ(StreamLoopStyle(true, 1), kStreamLoopFromFile);
    EXPECT_EQ(StreamLoopStyle(true, 2), kStreamNoLoop);
}

TEST_F(StreamedSoundTest, TheStreamedOutputIsTheWholeSampleThenItEndsOnce) {
    for (bool ima : {false, true}) {
        SCOPED_TRACE(ima ? "ima4" : "pcm");
        // 2.3 half-buffers' worth: the last half is short and padded.
        const Fixture f = Make(ima, 64 * 320);
        const std::uint32_t stream = Start(f.file, 200);
        const std::size_t frames = f.decoded.size() / 2;
        int ends = 0;
        // The limit of three times the length lies beyond the bound checked below, so a stream
        // that failed to stop by itself would be caught there.
        const auto out = Pull(stream, frames * 3, &ends);
        ASSERT_GE(out.size(), f.decoded.size());
        EXPECT_TRUE(std::equal(f.decoded.begin(), f.decoded.end(), out.begin()));
        EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(f.decoded.size()), out.end(),
                                [](std::int16_t v) { return v == 0; }));
        EXPECT_EQ(ends, 1);
        // It ends within the half after the data.
        const std::uint32_t half = GetStreamedSoundSizing(stream).halfFrames;
        EXPECT_LE(out.size() / 2, frames + 2 * half);
        // The position leaves out the padding of the last half: 20480 * 1000 / 44100 gives 464 ms.
        EXPECT_EQ(GetStreamedSoundPositionMs(stream), frames * 1000 / kRate);
        // Pull takes one step before it sees that the stream has ended, hence one step of samples
        // and not none.
        EXPECT_EQ(Pull(stream, 10 * kStep).size(), kStep * 2u); // nothing more plays
        std::uint32_t handle = stream;
        DestroyStreamedSound(&handle);
        EXPECT_EQ(handle, 0u);
        CloseResourceFileRef(ResourceChainTop());
    }
    EXPECT_EQ(StreamedSoundCount(), 0u);
    EXPECT_EQ(LiveSampleBufferCount(), 0u);
}

TEST_F(StreamedSoundTest, LoopingStreamsRepeatTheirLoopWithoutAGap) {
    struct Case {
        const char* what;
        bool ima;
        std::uint16_t mode;
        // The style expected after playing, not the one chosen at creation: StreamLoopStyle
        // answers kStreamLoopFromMemory for mode 0, and the stream moves on to
        // kStreamLoopInMemory.
        std::uint16_t style;
    } const cases[] = {
        {"pcm from memory", false, 0, kStreamLoopInMemory},
        {"pcm from the file", false, 1, kStreamLoopFromFile},
        {"ima4 from the file", true, 1, kStreamLoopFromFile},
        {"ima4 from memory", true, 0, kStreamLoopInMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The loop is not a multiple of the half, and the data runs on past it.
        const std::uint32_t loopStart = 64 * 37;
        const std::uint32_t loopEnd = 64 * 150;
        const Fixture f = Make(c.ima, 64 * 200, loopStart, loopEnd);
        const std::uint32_t stream = Start(f.file, 120, true, c.mode);
        // The sound up to the loop end is 9600 frames, and three more rounds of 7232 make 31296.
        // The 3200 frames stored past the loop end must not be heard.
        std::vector<std::int16_t> expected(f.decoded.begin(), f.decoded.begin() + 2 * loopEnd);
        while (expected.size() < 2u * (loopEnd + 3 * (loopEnd - loopStart))) {
            expected.insert(expected.end(), f.decoded.begin() + 2 * loopStart, f.decoded.begin() + 2 * loopEnd);
        }
        const auto out = Pull(stream, expected.size() / 2);
        ASSERT_GE(out.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
        EXPECT_EQ(IsStreamedSoundPlaying(stream), 1);
        // Replaying from memory, once the loop section is held.
        EXPECT_EQ(GetStreamedSoundLoopStyle(stream), c.style);
        std::uint32_t handle = stream;
        DestroyStreamedSound(&handle);
        CloseResourceFileRef(ResourceChainTop());
    }
}

TEST_F(StreamedSoundTest, ALoopOfNoLengthPlaysOnce) {
    // Start and end are both frame 1000. The loop flag is on, yet all 3000 frames must play once,
    // including those after the loop points.
    const Fixture f = Make(false, 3000, 1000, 1000);
    const std::uint32_t stream = Start(f.file, 20, true, 0);
    EXPECT_EQ(GetStreamedSoundLoopStyle(stream), kStreamNoLoop);
    const auto out = Pull(stream, 100000);
    EXPECT_TRUE(std::equal(f.decoded.begin(), f.decoded.end(), out.begin()));
    EXPECT_EQ(IsStreamedSoundPlaying(stream), 0);
    std::uint32_t handle = stream;
    DestroyStreamedSound(&handle);
}

TEST_F(StreamedSoundTest, PauseAndResumeKeepThePosition) {
    const Fixture f = Make(false, 30000);
    const std::uint32_t stream = Start(f.file, 100);
    auto first = Pull(stream, 6000);
    ASSERT_EQ(PauseStreamedSound(stream), 1);
    EXPECT_EQ(IsStreamedSoundPaused(stream), 1);
    EXPECT_EQ(IsStreamedSoundPlaying(stream), 0);
    const std::uint32_t at = GetStreamedSoundPositionMs(stream);
    // The 14 steps pulled are 6174 frames, exactly 140 ms.
    EXPECT_EQ(at, first.size() / 2 * 1000 / kRate);
    const auto silent = Pull(stream, 5000);
    EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](std::int16_t v) { return v == 0; }));
    EXPECT_EQ(GetStreamedSoundPositionMs(stream), at);
    ASSERT_EQ(ResumeStreamedSound(stream), 1);
    const auto rest = Pull(stream, 100000);
    // Joined without the silence between them, the two parts must give the whole sample; a frame
    // lost or repeated around the pause would break the match.
    first.insert(first.end(), rest.begin(), rest.end());
    ASSERT_GE(first.size(), f.decoded.size());
    EXPECT_TRUE(std::equal(f.decoded.begin(), f.decoded.end(), first.begin()));
    std::uint32_t handle = stream;
    DestroyStreamedSound(&handle);
}

int gDone = 0;
// A streamed sound reports its end with no sample handle, so sample must be 0.
void CountDone(int, std::uint32_t, MemHandle sample, std::uintptr_t) {
    EXPECT_EQ(sample, 0u);
    ++gDone;
}

TEST_F(StreamedSoundTest, TheChannelLayerHearsAStreamedSoundEndOnce) {
    ResetSoundChannels();
    ResetSoundSources();
    InstallStreamSources();
    const Fixture f = Make(true, 64 * 100);
    ASSERT_NE(Pack("Stream.KVX", {fixtures::MakeResource("AIF", 12, f.file)}), 0u);
    gDone = 0;
    // The callback is set only while the sound starts. gDone still has to reach 1 later, so the
    // channel must keep the callback it started with.
    SetChannelDoneCallback(CountDone);
    const int channel = PlaySampleStreamed(12, 0, 1024, 0);
    SetChannelDoneCallback(nullptr);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(IsChannelStreamed(channel), 1);
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> step(kStep * 2);
    // 300 steps are 3 s of output for a sound of about 145 ms, long enough for a second end to
    // show in gDone. RunSoundChannelService is the only service call here, so it has to feed the
    // stream, notice its end and destroy it.
    for (int i = 0; i < 300; ++i) {
        platform::AudioPull(step.data(), kStep);
        out.insert(out.end(), step.begin(), step.end());
        RunSoundChannelService();
    }
    EXPECT_TRUE(std::equal(f.decoded.begin(), f.decoded.end(), out.begin()));
    EXPECT_EQ(gDone, 1);
    EXPECT_EQ(IsChannelStreamed(channel), 0);
    EXPECT_EQ(StreamedSoundCount(), 0u);
    ResetSoundSources();
}

TEST_F(StreamedSoundTest, WhatCannotStreamIsRefusedAndLeavesNothing) {
    // Resource 5 is a FORM whose size covers just the type AIFF, with no chunks after it; resource
    // 6 is a good file.
    EXPECT_NE(Pack("S.KVX", {fixtures::MakeResource("AIF", 5, {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'A', 'I', 'F', 'F'}),
                             fixtures::MakeResource("AIF", 6, Make(false, 500).file)}),
              0u);
    // Counted after Pack, so that only what a refused create leaves behind can change it.
    const std::uint32_t handles = HandleCount();
    EXPECT_EQ(CreateStreamedSound(kChannel, 100, 5), 0u);  // a bad header
    EXPECT_EQ(CreateStreamedSound(kChannel, 100, 99), 0u); // no resource
    EXPECT_EQ(CreateStreamedSound(16, 100, 6), 0u);        // no such channel
    EXPECT_EQ(HandleCount(), handles);
    EXPECT_EQ(LiveSampleBufferCount(), 0u);
    // The locator of the failed tries went back: the file can stream again.
    std::uint32_t stream = CreateStreamedSound(kChannel, 100, 6);
    EXPECT_NE(stream, 0u);
    DestroyStreamedSound(&stream);
    // TearDown shuts the mixer down again, so ShutdownSoundMixer has to bear a second call.
    ShutdownSoundMixer();
    EXPECT_EQ(CreateStreamedSound(kChannel, 100, 6), 0u); // no device
}

} // namespace
