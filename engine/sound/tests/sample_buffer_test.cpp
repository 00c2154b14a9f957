/*
 * Checks sample buffers as rings of bytes, first in plain memory and then on the sound device. The
 * memory tests start and shut down the handle memory themselves, while the device test takes its
 * setup from SoundTest. Locks, writes and fills are tried across the end of the buffer, and clones
 * and late frees show who keeps the bytes alive and how each kind is released.
 */
#include "engine/sound/sample_buffer.h"

#include <cstring>
#include <vector>

#include "engine/sound/tests/sound_fixture.h"

namespace {

struct RingCase {
    std::uint32_t offset, bytes;
    std::uint32_t firstAt, firstBytes; // firstAt: offset of the first region from the buffer's start
    std::uint32_t secondBytes;         // the second region, when any, starts at the buffer's start
};

// Plain memory is a ring of its size: the offset wraps and at most the whole buffer is handed out.
TEST(SampleBufferMemoryTest, LockHandsOutTheRingAsTwoRegions) {
    ASSERT_EQ(MemHandleInit(50, 50), 1);
    SampleBuffer b = CreateSampleBuffer(50, 1, 16, 22050, 0); // 100 bytes
    ASSERT_NE(b, 0u);
    EXPECT_EQ(GetSampleBufferKind(b), kSoundDeviceNone);
    void* base = nullptr;
    void* second = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    // This lock at offset 0 only fetches the start of the buffer, from which the loop measures
    // each first region.
    ASSERT_EQ(LockSampleBuffer(b, 0, 1, &base, &n1, &second, &n2), 1);
    UnlockSampleBuffer(b, base, n1, second, n2);
    // Offset 250 wraps to 50 in the 100 bytes. A request for 200 from 60 is cut to 100: 40 bytes
    // up to the end and 60 from the start. The byte at 99 ends exactly at the edge, so it needs no
    // second region.
    const std::vector<RingCase> cases = {
        {0, 100, 0, 100, 0}, {90, 20, 90, 10, 10}, {250, 30, 50, 30, 0}, {60, 200, 60, 40, 60}, {99, 1, 99, 1, 0}};
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.offset);
        void* first = nullptr;
        ASSERT_EQ(LockSampleBuffer(b, c.offset, c.bytes, &first, &n1, &second, &n2), 1);
        EXPECT_EQ(static_cast<std::uint8_t*>(first) - static_cast<std::uint8_t*>(base), c.firstAt);
        EXPECT_EQ(n1, c.firstBytes);
        EXPECT_EQ(n2, c.secondBytes);
        // The variable may still hold the pointer of the case before, so the lock has to write
        // null itself when there is no second region.
        EXPECT_EQ(second, c.secondBytes != 0 ? base : nullptr);
        UnlockSampleBuffer(b, first, n1, second, n2);
    }
    EXPECT_EQ(FreeSampleBuffer(&b), 1);
    EXPECT_EQ(b, 0u);
    MemHandleShutdown();
}

TEST(SampleBufferMemoryTest, WriteAndFillWrapAndAClonesSharesTheBytes) {
    ASSERT_EQ(MemHandleInit(50, 50), 1);
    SampleBuffer b = CreateSampleBuffer(8, 1, 8, 11025, 0);
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(WriteSampleBuffer(b, 6, 4, data), 1);
    EXPECT_EQ(FillSampleBuffer(b, 2, 2, 0x80), 1);
    SampleBuffer c = CloneSampleBuffer(b, 0);
    ASSERT_NE(c, 0u);
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(LockSampleBuffer(c, 0, 8, &first, &n1, &second, &n2), 1);
    // The write puts 1, 2 at offsets 6 and 7 and wraps 3, 4 to 0 and 1; the fill covers 2 and 3.
    // Nothing writes 4 and 5, so their zeros show that a new buffer starts cleared.
    const std::uint8_t expected[8] = {3, 4, 0x80, 0x80, 0, 0, 1, 2};
    EXPECT_EQ(std::memcmp(first, expected, 8), 0);
    UnlockSampleBuffer(c, first, n1, second, n2);
    FreeSampleBuffer(&b);
    ASSERT_EQ(LockSampleBuffer(c, 0, 8, &first, &n1, &second, &n2), 1) << "the clone keeps the memory alive";
    UnlockSampleBuffer(c, first, n1, second, n2);
    FreeSampleBuffer(&c);
    // The count reaches zero only when both the original and its clone have been freed.
    EXPECT_EQ(LiveSampleBufferCount(), 0u);
    EXPECT_EQ(CreateSampleBuffer(0, 1, 8, 11025, 0), 0u) << "an empty buffer is refused";
    MemHandleShutdown();
}

class SampleBufferDeviceTest : public SoundTest {};

// A device buffer freed after the device closed is released as a device buffer, not as memory.
TEST_F(SampleBufferDeviceTest, EachBufferKeepsItsKindAcrossShutDown) {
    SampleBuffer device = CreateSampleBuffer(100, 2, 16, kRate, 1);
    ASSERT_EQ(GetSampleBufferKind(device), kSoundDeviceDirectSound);
    EXPECT_EQ(GetSampleBufferBytes(device), 400u);
    const std::int16_t frame[2] = {7, -7};
    // Valid offsets are 0 to 399, as 100 frames of two 16-bit channels make 400 bytes. Plain
    // memory would wrap 400 to 0, but a device buffer refuses it. From 398 two bytes go at the end
    // and two at the start.
    EXPECT_EQ(WriteSampleBuffer(device, 400, 4, frame), 0) << "a device lock from past its end is refused";
    EXPECT_EQ(WriteSampleBuffer(device, 398, 4, frame), 1) << "the device's ring wraps as well";
    SampleBuffer copy = CloneSampleBuffer(device, 22050);
    ASSERT_NE(copy, 0u);
    // The device closes while the buffer and its clone are still held, so freeing must go by the
    // kind stored in each buffer, not by the device open at that moment.
    ShutdownSoundMixer();
    SampleBuffer memory = CreateSampleBuffer(100, 2, 16, kRate, 0);
    EXPECT_EQ(GetSampleBufferKind(memory), kSoundDeviceNone);
    std::uint32_t before = platform::AudioTestLiveBuffers();
    EXPECT_EQ(FreeSampleBuffer(&device), 1);
    EXPECT_EQ(FreeSampleBuffer(&copy), 1);
    // The clone counts as a device buffer of its own, hence two fewer.
    EXPECT_EQ(platform::AudioTestLiveBuffers(), before - 2);
    EXPECT_EQ(FreeSampleBuffer(&memory), 1);
}

} // namespace
