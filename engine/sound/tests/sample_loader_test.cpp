/*
 * Loads samples by id from packed resource files, from a resource handle and from an open host
 * file, and checks the resulting headers and buffers. Buffer contents are compared with an
 * independent decoder, so reading and conversion are tested together. A second load of the same id
 * makes a new sample on the same buffer, which lives until the last sample using it is freed. For
 * that reason several tests end by counting live buffers after FreeSample. The last test reads
 * headers without making a buffer.
 */
#include "engine/sound/sample_loader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sound/sample_buffer.h"
#include "engine/sound/sample_format.h"
#include "engine/sound/tests/sound_resources.h"
#include "tools/fixtures/sndfile_reference.h"
#include "tools/fixtures/sound_writer.h"

namespace {

// The second channel runs at twice the pitch of the first, so mixed-up channels change the bytes.
std::vector<std::int16_t> Tone(std::size_t frames, int channels) {
    std::vector<std::int16_t> out;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            out.push_back(static_cast<std::int16_t>(9000.0 * std::sin(0.05 * (c + 1) * static_cast<double>(i))));
        }
    }
    return out;
}

std::vector<std::uint8_t> Pcm16Aiff(std::size_t frames, std::uint16_t channels, std::uint32_t rate = 22050) {
    fixtures::AiffSpec s;
    s.channels = channels;
    s.rate = rate;
    s.data = fixtures::BigEndianPcm16(Tone(frames, channels));
    return fixtures::BuildAiff(s);
}

// The callers pass multiples of 64 frames, so the data is made of full packets and has the same
// length after decoding.
std::vector<std::uint8_t> ImaAiff(std::size_t frames, std::uint16_t channels) {
    fixtures::AiffSpec s;
    s.aifc = true;
    s.compression = "ima4";
    s.channels = channels;
    s.data = fixtures::EncodeIma4(Tone(frames, channels), channels);
    return fixtures::BuildAiff(s);
}

// The buffer's bytes.
std::vector<std::uint8_t> BufferBytes(MemHandle sample) {
    SoundSample* h = LockSample(sample);
    // A handle that cannot be locked gives an empty vector, which the size checks of the tests
    // then catch.
    if (h == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> out(GetSampleBufferBytes(h->buffer));
    void* a = nullptr;
    void* b = nullptr;
    std::uint32_t na = 0, nb = 0;
    // A lock may hand the range back in two pieces, the second one null when the range is
    // contiguous. The pieces are copied one after the other, and the same pointers and sizes go
    // back to the unlock.
    if (LockSampleBuffer(h->buffer, 0, static_cast<std::uint32_t>(out.size()), &a, &na, &b, &nb) != 0) {
        std::memcpy(out.data(), a, na);
        if (b != nullptr) {
            std::memcpy(out.data() + na, b, nb);
        }
        UnlockSampleBuffer(h->buffer, a, na, b, nb);
    }
    // The header is unlocked last, because h->buffer is still read for the buffer's unlock.
    UnlockSample(sample);
    return out;
}

// Locks one byte just to learn where the data lies. The address is for comparison only, since the
// buffer is unlocked again on return, and the sample must be valid because the lock is not
// checked.
const void* BufferAddress(MemHandle sample) {
    SoundSample* h = LockSample(sample);
    void* a = nullptr;
    void* b = nullptr;
    std::uint32_t na = 0, nb = 0;
    LockSampleBuffer(h->buffer, 0, 1, &a, &na, &b, &nb);
    UnlockSampleBuffer(h->buffer, a, na, b, nb);
    UnlockSample(sample);
    return a;
}

// Returns a copy, so tests can look at the fields without holding a lock. If the lock fails, the
// copy is a default one.
SoundSample Header(MemHandle sample) {
    SoundSample copy;
    if (SoundSample* h = LockSample(sample)) {
        copy = *h;
        UnlockSample(sample);
    }
    return copy;
}

class SampleLoaderTest : public SoundResourceTest {
protected:
    // The rate factor is global and outlives the test. Resetting it here also covers a test that
    // leaves early through a failed ASSERT.
    void TearDown() override {
        SetSampleRateFactor(0x10000);
        SoundResourceTest::TearDown();
    }
};

TEST_F(SampleLoaderTest, ASampleByIdFromItsResourceFile) {
    const auto aiff = Pcm16Aiff(500, 2);
    ASSERT_NE(Pack("S.KVX", {fixtures::MakeResource("AIF", 40, aiff),
                             fixtures::MakeResource(
                                 "SND", 41, fixtures::BuildSnd(3, 8000, std::vector<std::uint8_t>(1000, 0x90)))}),
              0u);
    EXPECT_EQ(IsSampleInMemory(40), 0);
    MemHandle a = LoadSample(40);
    ASSERT_NE(a, 0u);
    EXPECT_STREQ(MemHandleName(a), "XSND");
    EXPECT_EQ(MemHandleTag(a), 40u);
    EXPECT_EQ(IsSampleLoaded(40), 1);
    EXPECT_EQ(IsSampleInMemory(40), 1);
    const SoundSample h = Header(a);
    // The header keeps the stored format, big-endian, although the buffer already holds converted
    // samples. Code that reads the buffer must not swap the bytes again.
    EXPECT_EQ(h.format, kFormatS16BeStereo);
    EXPECT_EQ(h.frames, 500u);
    EXPECT_EQ(h.frameSize, 4);
    EXPECT_EQ(h.playbackRate, 22050);
    const fixtures::ReferenceSound ref = fixtures::DecodeWithSndfile(aiff);
    const auto bytes = BufferBytes(a);
    ASSERT_EQ(bytes.size(), ref.samples.size() * 2);
    // The raw comparison works on a little-endian machine, where the reference's 16-bit values lie
    // in memory as the converter writes them.
    EXPECT_EQ(std::memcmp(bytes.data(), ref.samples.data(), bytes.size()), 0);

    MemHandle s = LoadSample(41);
    ASSERT_NE(s, 0u);
    EXPECT_EQ(Header(s).format, kFormatU8Mono);
    EXPECT_EQ(Header(s).frames, 1000u);
    EXPECT_EQ(BufferBytes(s), std::vector<std::uint8_t>(1000, 0x90));
    // No resource has id 42, and a missing one gives the null handle.
    EXPECT_EQ(LoadSample(42), 0u);
    FreeSample(&a);
    FreeSample(&s);
    EXPECT_EQ(IsSampleLoaded(40), 0);
    EXPECT_EQ(LiveSampleBufferCount(), 0u);
}

TEST_F(SampleLoaderTest, ASecondLoadClonesAndSharesTheData) {
    ASSERT_NE(Pack("S.KVX", {fixtures::MakeResource("AIF", 1, Pcm16Aiff(300, 1))}), 0u);
    MemHandle first = LoadSample(1);
    ASSERT_NE(first, 0u);
    // Changed between the two loads to show that the playback rate is worked out for each sample
    // when it is loaded: the clone gets 22050 x 0.5 = 11025 and the first keeps its own.
    SetSampleRateFactor(0x8000);
    MemHandle second = LoadSample(1);
    ASSERT_NE(second, 0u);
    EXPECT_NE(second, first);
    // Separate handles, one block of sample data.
    EXPECT_EQ(BufferAddress(second), BufferAddress(first));
    EXPECT_EQ(Header(second).playbackRate, 11025);
    EXPECT_EQ(Header(first).playbackRate, 22050);
    EXPECT_EQ(MemHandleTag(second), 1u);
    FreeSample(&first);
    // 300 mono frames of 2 bytes.
    EXPECT_EQ(BufferBytes(second).size(), 600u); // still there for the clone
    FreeSample(&second);
    EXPECT_EQ(LiveSampleBufferCount(), 0u);
}

TEST_F(SampleLoaderTest, MemoryAndFileGiveTheSameBuffersAcrossReadPieces) {
    // More than one 16384-byte piece, and block sizes that do not divide it.
    const std::vector<std::vector<std::uint8_t>> files = {Pcm16Aiff(9000, 2), ImaAiff(64 * 700, 1),
                                                          ImaAiff(64 * 300, 2)};
    for (const auto& file : files) {
        ASSERT_NE(Pack("M.KVX", {fixtures::MakeResource("AIF", 9, file)}), 0u);
        MemHandle resource = GetResource(kAiffResourceType, 9);
        ASSERT_NE(resource, 0u);
        MemHandle fromMemory = LoadAiffFromHandle(resource);
        // Released before the buffers are compared, so the sample has to stand on its own data and
        // not on the resource.
        ReleaseResource(&resource);
        const FileId f = FileOpen(WriteHostFile("loose.aif", file).c_str(), kFileRead);
        MemHandle fromFile = LoadSampleFromFile(f, FileSize(f));
        FileClose(f);
        ASSERT_NE(fromMemory, 0u);
        ASSERT_NE(fromFile, 0u);
        EXPECT_EQ(BufferBytes(fromMemory), BufferBytes(fromFile));
        const fixtures::ReferenceSound ref = fixtures::DecodeWithSndfile(file);
        const auto bytes = BufferBytes(fromFile);
        ASSERT_EQ(bytes.size(), ref.samples.size() * 2);
        EXPECT_EQ(std::memcmp(bytes.data(), ref.samples.data(), bytes.size()), 0);
        FreeSample(&fromMemory);
        FreeSample(&fromFile);
        // Each round packs id 9 into M.KVX again, so this round's file is closed before the next
        // one is made.
        CloseResourceFileRef(ResourceChainTop());
    }
}

TEST_F(SampleLoaderTest, AFileThatAlreadyStreamsStillLoadsItsOtherSamples) {
    ASSERT_NE(Pack("S.KVX", {fixtures::MakeResource("AIF", 1, Pcm16Aiff(300, 1)),
                             fixtures::MakeResource("AIF", 2, Pcm16Aiff(200, 1))}),
              0u);
    FileId file = 0;
    std::uint32_t position = 0, size = 0;
    // The locator is held until the end of the test, as a playing stream would hold it, while the
    // other sample is loaded from the same resource file.
    const ResourceLocator stream = LocateResource(kAiffResourceType, 1, file, position, size);
    ASSERT_NE(stream, 0u);
    MemHandle other = LoadSample(2);
    ASSERT_NE(other, 0u);
    EXPECT_EQ(Header(other).frames, 200u);
    EXPECT_EQ(IsResourceInMemory(kAiffResourceType, 2), 0); // released again
    FreeSample(&other);
    ReleaseResourceLocator(stream);
}

TEST_F(SampleLoaderTest, ABadSampleIsReportedAndLeavesNothing) {
    auto broken = Pcm16Aiff(100, 1);
    broken.resize(broken.size() - 10); // COMM claims more frames than SSND holds
    ASSERT_NE(Pack("S.KVX", {fixtures::MakeResource("AIF", 3, broken),
                             fixtures::MakeResource("SND", 4, fixtures::BuildSnd(5, 8000, {1, 2, 3}))}),
              0u);
    // Taken after packing, so handles that belong to the open resource file are part of the
    // baseline and only leaks from the failed loads would raise the count.
    const std::uint32_t handles = HandleCount();
    EXPECT_EQ(LoadSample(3), 0u);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(LoadSample(4), 0u);
    EXPECT_EQ(reports, 2);
    MemHandle resource = GetResource(kAiffResourceType, 3);
    // The loader does not take over the resource, so the caller releases it after a failure too.
    EXPECT_EQ(LoadAiffFromHandle(resource), 0u);
    ReleaseResource(&resource);
    EXPECT_EQ(HandleCount(), handles);
    EXPECT_EQ(LiveSampleBufferCount(), 0u);
}

TEST_F(SampleLoaderTest, HeadersAloneGiveTheDataOffset) {
    const auto aiff = Pcm16Aiff(100, 1);
    const auto snd = fixtures::BuildSnd(4, 11025, std::vector<std::uint8_t>(64, 7));
    std::vector<std::uint8_t> both = aiff;
    both.insert(both.end(), snd.begin(), snd.end());
    const FileId f = FileOpen(WriteHostFile("both.bin", both).c_str(), kFileRead);
    SoundSample h;
    const std::uint32_t offset = ReadAiffHeader(h, f, static_cast<std::uint32_t>(aiff.size()));
    // The samples are the last 200 bytes, 100 frames of 2 bytes, so the offset is what comes
    // before them.
    EXPECT_EQ(offset, aiff.size() - 200);
    EXPECT_EQ(h.frames, 100u);
    EXPECT_EQ(h.buffer, 0u);
    // Header reads begin at the file's current position, so it has to be set to the second sound
    // first. The offset of 8 returned below counts from that sound's start and not from the
    // file's.
    FileSeek(f, static_cast<std::int32_t>(aiff.size()), kFileSeekStart);
    EXPECT_EQ(ReadSndHeader(h, f, static_cast<std::uint32_t>(snd.size())), 8u);
    EXPECT_EQ(h.frames, 64u);
    EXPECT_EQ(h.fileRate, 11025);
    FileSeek(f, 0, kFileSeekStart);
    // The bytes here are the start of the AIFF, which is no kind of SND, and 0 reports the
    // failure.
    EXPECT_EQ(ReadSndHeader(h, f, 100), 0u);
    FileClose(f);
}

} // namespace
