/*
 * Tests the DirectSound-style layer: ring locks, play cursors, duplicates, argument checks and
 * lifetimes. The fixture opens the silent device under a stepped clock, so cursor positions follow
 * from the milliseconds stepped and can be compared exactly. Buffers are gathered in one list and
 * released at the end of each fixture test, where a count of live buffers shows leaks. The last
 * test works without the fixture, because it opens devices itself under different SDL drivers.
 */
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/audio_testing.h"
#include "platform/system.h"
#include "platform/testing.h"

namespace platform {
namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::ResetAll();
        // The clock is stepped before the device exists, so no cursor is ever measured against
        // real time.
        testing::SetSteppedClock(5000);
        AudioTestReset();
        ASSERT_EQ(DirectSoundCreate(nullptr, &device_, nullptr), DS_OK);
        ASSERT_EQ(device_->SetCooperativeLevel(1, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override {
        // Buffers go before the device, and the live count is read before the audio reset, so that
        // a leaked reference is seen rather than cleared away.
        for (DirectSoundBuffer* b : made_) {
            b->Release();
        }
        if (device_ != nullptr) {
            device_->Release();
        }
        EXPECT_EQ(AudioTestLiveBuffers(), 0u);
        AudioTestReset();
        testing::ResetAll();
    }
    // A 16-bit stereo buffer of frames at rate.
    DirectSoundBuffer* Make(std::uint32_t frames, std::uint32_t rate, std::uint32_t flags = 0xE0) {
        // One frame is 2 channels of 2 bytes, so 4 bytes: the byte rate is rate * 4 and the buffer
        // takes frames * 4 bytes. The default flags let volume, pan and frequency calls get as far
        // as their range checks.
        WAVEFORMATEX f{WAVE_FORMAT_PCM, 2, rate, rate * 4, 4, 16, 0};
        DSBUFFERDESC d{kDsBufferDescSize, flags, frames * 4, 0, &f};
        DirectSoundBuffer* b = nullptr;
        EXPECT_EQ(device_->CreateSoundBuffer(&d, &b, nullptr), DS_OK);
        made_.push_back(b);
        return b;
    }
    // The cursor is a byte offset, not a frame number, which is why the expected values below are
    // multiplied by 4.
    static std::uint32_t PlayCursor(DirectSoundBuffer* b) {
        std::uint32_t play = 0;
        b->GetCurrentPosition(&play, nullptr);
        return play;
    }
    DirectSound* device_ = nullptr;
    std::vector<DirectSoundBuffer*> made_;
};

TEST_F(AudioTest, HeadlessOpensTheSilentDevice) {
    EXPECT_FALSE(AudioDeviceIsReal());
    EXPECT_EQ(AudioOutputRate(), 44100u);
    // The fixture already holds the device, so a second open is refused while the first one lives.
    DirectSound* second = nullptr;
    EXPECT_EQ(DirectSoundCreate(nullptr, &second, nullptr), DSERR_ALLOCATED);
}

// One lock request, then the expected answer: where the first region starts, counted from the
// ring's start, and how many bytes fall before and after the wrap.
struct LockCase {
    std::uint32_t offset, bytes;
    HRESULT result;
    std::uint32_t firstAt, firstBytes, secondBytes;
};

TEST_F(AudioTest, LockHandsOutTheRingAsTwoRegions) {
    DirectSoundBuffer* b = Make(25, 22050); // 100 bytes
    // A request for 20 bytes at 90 gets the 10 up to the end at 100, then 10 more from the start.
    // At offset 99 the split is 1 and 99. An offset equal to the size, a length above it and a
    // length of zero are all refused.
    const std::vector<LockCase> cases = {
        {0, 100, DS_OK, 0, 100, 0},
        {90, 20, DS_OK, 90, 10, 10},
        {99, 100, DS_OK, 99, 1, 99},
        {100, 1, DSERR_INVALIDPARAM, 0, 0, 0},
        {0, 101, DSERR_INVALIDPARAM, 0, 0, 0},
        {0, 0, DSERR_INVALIDPARAM, 0, 0, 0},
    };
    void* base = nullptr;
    void* second = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    // A lock at offset 0 yields the address of the ring's start, the base for the pointer
    // differences in the loop.
    ASSERT_EQ(b->Lock(0, 1, &base, &n1, &second, &n2, 0), DS_OK);
    for (const LockCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.bytes));
        void* first = nullptr;
        ASSERT_EQ(b->Lock(c.offset, c.bytes, &first, &n1, &second, &n2, 0), c.result);
        if (c.result != DS_OK) {
            continue;
        }
        EXPECT_EQ(static_cast<std::uint8_t*>(first) - static_cast<std::uint8_t*>(base), c.firstAt);
        EXPECT_EQ(n1, c.firstBytes);
        EXPECT_EQ(n2, c.secondBytes);
        // A wrapped region begins at the ring's start; without a wrap the second pointer must be
        // null.
        EXPECT_EQ(second, c.secondBytes != 0 ? base : nullptr);
        b->Unlock(first, n1, second, n2);
    }
    // A lost buffer refuses locks until Restore succeeds.
    b->MarkLost();
    EXPECT_EQ(b->Lock(0, 4, &base, &n1, &second, &n2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(b->Restore(), DS_OK);
    EXPECT_EQ(b->Lock(0, 4, &base, &n1, &second, &n2, 0), DS_OK);
}

TEST_F(AudioTest, SilentCursorsFollowTheClockAndAOneShotStopsAtItsEnd) {
    DirectSoundBuffer* b = Make(4410, 44100); // 100 ms
    ASSERT_EQ(b->Play(0, 0, 0), DS_OK);
    testing::StepClock(50);
    // 50 ms at 44100 frames a second is 2205 frames, or byte 8820.
    EXPECT_EQ(PlayCursor(b), 2205u * 4);
    // This makes 99 ms, one short of the end; the next step reaches 100 ms exactly and must clear
    // the playing flag.
    testing::StepClock(49);
    std::uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING);
    testing::StepClock(1);
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);

    DirectSoundBuffer* loop = Make(4410, 22050); // 200 ms at its rate
    ASSERT_EQ(loop->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    testing::StepClock(250);
    // 250 ms at 22050 is 5512.5 frames; less one round of 4410 that leaves 1102.5, and the half
    // frame is dropped.
    EXPECT_EQ(PlayCursor(loop), 1102u * 4) << "50 ms into the second round";
    loop->GetStatus(&status);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    loop->Stop();
    testing::StepClock(1000);
    EXPECT_EQ(PlayCursor(loop), 1102u * 4) << "a stopped buffer keeps its place";
}

TEST_F(AudioTest, ADuplicateSharesTheBytesAndPlaysAtItsOwnRate) {
    DirectSoundBuffer* b = Make(100, 44100);
    void* first = nullptr;
    void* second = nullptr;
    std::uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(0, 400, &first, &n1, &second, &n2, 0), DS_OK);
    auto* s = static_cast<std::int16_t*>(first);
    for (int i = 0; i < 200; ++i) {
        // Both samples of frame k hold k * 10, so a pulled value tells which source frame it came
        // from.
        s[i] = std::int16_t(i / 2 * 10);
    }
    b->Unlock(first, n1, second, n2);
    DirectSoundBuffer* copy = nullptr;
    ASSERT_EQ(device_->DuplicateSoundBuffer(b, &copy), DS_OK);
    // The copy is a buffer with its own reference, released in TearDown with the others.
    made_.push_back(copy);
    ASSERT_EQ(copy->SetFrequency(88200), DS_OK);
    ASSERT_EQ(copy->Play(0, 0, 0), DS_OK);
    std::int16_t out[8];
    // At 88200 against an output of 44100, each output frame moves two source frames on. Left
    // samples sit at even indexes, so out[2] is source frame 2 with value 20, and out[6] is source
    // frame 6 with value 60. Only the copy is playing, so nothing else is mixed in.
    AudioPull(out, 4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 20);
    EXPECT_EQ(out[6], 60);
    std::uint32_t freq = 0;
    b->GetFrequency(&freq);
    EXPECT_EQ(freq, 44100u) << "the original keeps its rate";
}

TEST_F(AudioTest, ControlsAndRangesAreChecked) {
    DirectSoundBuffer* plain = Make(10, 44100, DSBCAPS_STATIC);
    EXPECT_EQ(plain->SetVolume(-100), DSERR_CONTROLUNAVAIL);
    DirectSoundBuffer* b = Make(10, 44100);
    // The values here lie just outside the limits: volume runs from -10000 to 0, pan ends at 10000
    // and frequency begins at 100. Position 40 is the first byte past 10 frames of 4 bytes.
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetCurrentPosition(40), DSERR_INVALIDPARAM);
    // Sizes agree with three channels (6 bytes a frame, 60 for ten frames), leaving the channel
    // count as the reason for refusal.
    WAVEFORMATEX bad{WAVE_FORMAT_PCM, 3, 44100, 44100 * 6, 6, 16, 0};
    DSBUFFERDESC d{kDsBufferDescSize, 0xE0, 60, 0, &bad};
    DirectSoundBuffer* none = nullptr;
    EXPECT_EQ(device_->CreateSoundBuffer(&d, &none, nullptr), DSERR_BADFORMAT);
    // The format is still the bad one, so this answer also shows that the descriptor's size is
    // checked before the format.
    d.dwSize = 24;
    EXPECT_EQ(device_->CreateSoundBuffer(&d, &none, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(AudioTest, BuffersOutliveTheirDeviceAsDeadObjects) {
    DirectSoundBuffer* b = Make(10, 44100);
    device_->Release();
    // Cleared so that TearDown does not release the device again; the buffer stays listed and must
    // still accept its Release.
    device_ = nullptr;
    EXPECT_NE(b->Play(0, 0, 0), DS_OK);
    std::uint32_t status = 0;
    EXPECT_NE(b->GetStatus(&status), DS_OK);
}

// The real backend under SDL's dummy driver, and a driver that does not exist: one notice, then silence.
TEST(AudioBackendTest, RealBackendOpensAndAMissingDriverFallsBackOnce) {
    testing::ResetAll();
    AudioTestReset();
    AudioTestTryRealBackend(true);
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
    std::string savedDriver = saved != nullptr ? saved : "";

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DirectSound* device = nullptr;
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
    EXPECT_TRUE(AudioDeviceIsReal());
    AudioService();
    // Released before the next open, which would otherwise be refused as already allocated.
    device->Release();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    // Both opens succeed on the silent device, yet the captured text must hold a single newline:
    // the second fallback adds no notice.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(DirectSoundCreate(nullptr, &device, nullptr), DS_OK);
        EXPECT_FALSE(AudioDeviceIsReal());
        device->Release();
    }
    std::string notice = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 1) << notice;
    EXPECT_NE(notice.find("no audio device"), std::string::npos) << notice;

    setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    AudioTestReset();
}

} // namespace
} // namespace platform
