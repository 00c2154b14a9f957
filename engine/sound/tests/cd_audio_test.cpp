/*
 * Checks the CD command layer against a simulated drive whose disc is a folder of short wave
 * files. Time conversions are tested alone; the other tests start from a reset layer and platform,
 * then use either a substituted command sender or a drive opened through CdOpen, whose alias the
 * later calls need.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sound/cd_audio.h"
#include "engine/sound/tests/cd_disc.h"
#include "platform/media.h"
#include "platform/testing.h"

namespace {

class CdAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::testing::SetSteppedClock(1000);
        CdAudioReset();
    }
    void TearDown() override {
        CdAudioReset();
        platform::testing::ResetAll();
    }
};

// Whole frames are kept and the rest dropped: the 500 ms left over in 61500 are 37.5 frames,
// written as 37 and read back as 493 ms.
TEST(CdTimeText, TrackAndTimeBothWays) {
    struct Case {
        std::uint16_t track;
        std::uint32_t ms;
        const char* text;
        std::uint32_t readBack; // frames are 1/75 s, so the ms come back rounded down to a frame
    } cases[] = {
        {3, 61500, "03:01:01:37", 61493},
        {0, 0, "00:00:00:00", 0},
        {12, 59999, "12:00:59:74", 59986},
        {99, 3599000, "99:59:59:00", 3599000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CdTimeText(c.track, c.ms), c.text);
        std::uint16_t track = 0;
        std::uint32_t ms = 0;
        CdReadTmsf(c.text, track, ms);
        EXPECT_EQ(track, c.track) << c.text;
        EXPECT_EQ(ms, c.readBack) << c.text;
    }
    // Numbers end at the first other character.
    EXPECT_EQ(CdReadMsf("04:05:15"), 245200u);
    // Missing fields count as zero, so a lone 4 means four minutes, 240000 ms.
    EXPECT_EQ(CdReadMsf("4"), 240000u);
    EXPECT_EQ(CdReadMsf(""), 0u);
}

std::vector<std::string> gSent;
int gFailures = 0;
// Stands in for the device: records the command text, uses up one planned failure per call and
// answers 7 when none is left.
std::uint32_t Flaky(const std::string& command, char* reply, std::size_t size) {
    gSent.push_back(command);
    if (gFailures > 0) {
        --gFailures;
        return platform::MCIERR_HARDWARE;
    }
    std::snprintf(reply, size, "7");
    return 0;
}

// Three failures still end in success on the fourth try; four or nine give the error back after
// the same four sends.
TEST_F(CdAudioTest, CommandsAreTriedFourTimes) {
    CdSetSender(Flaky);
    struct Case {
        int failures;
        std::uint32_t error;
        std::size_t sent;
    } cases[] = {{0, 0, 1}, {3, 0, 4}, {4, platform::MCIERR_HARDWARE, 4}, {9, platform::MCIERR_HARDWARE, 4}};
    for (const Case& c : cases) {
        gSent.clear();
        gFailures = c.failures;
        EXPECT_EQ(CdCommand("status %d number of tracks", 667), c.error) << c.failures;
        EXPECT_EQ(gSent.size(), c.sent);
        EXPECT_EQ(gSent.front(), "status 667 number of tracks");
    }
    // The nine-failure case leaves five unused, enough to make the track count fail too.
    gFailures = 0;
    EXPECT_EQ(CdTrackCount(667), 7);
}

// A disc whose files start at track 2 counts as a data disc, and the track count is the last
// track's number: files 2 to 9 give 9, not 8.
TEST_F(CdAudioTest, OpensTheDriveAndTellsDataFromAudioDiscs) {
    struct Case {
        int first;
        int last;
        int dataDisc;
        std::uint16_t tracks;
    } cases[] = {{2, 9, 1, 9}, {1, 3, 0, 3}};
    for (const Case& c : cases) {
        cdtest::Disc disc("GP2", c.first, c.last, 300);
        std::uint16_t alias = 0;
        ASSERT_EQ(CdOpen(0, alias), 1);
        EXPECT_EQ(alias, 667);
        EXPECT_EQ(IsDataDisc(alias), c.dataDisc);
        EXPECT_EQ(CdTrackCount(alias), c.tracks);
        EXPECT_EQ(CdTrackLength(alias, 2), 293u); // 300 ms, to the frame below
        EXPECT_EQ(CdCanEject(alias), 0);
        EXPECT_EQ(CdOpenDoor(alias), 0);
        EXPECT_EQ(CdClose(alias), 1);
        std::uint16_t other = 0;
        EXPECT_EQ(CdOpen(1, other), 0); // one drive
    }
}

TEST_F(CdAudioTest, NoDiscInTheDriveOpensNothing) {
    ::setenv("GP2_CD_ROOT", "/nonexistent/GP2", 1);
    std::uint16_t alias = 0;
    EXPECT_EQ(CdOpen(0, alias), 0);
    EXPECT_EQ(platform::mciSendString("status 667 mode", nullptr, 0, 0), platform::MCIERR_INVALID_DEVICE_NAME);
    ::unsetenv("GP2_CD_ROOT");
}

TEST_F(CdAudioTest, PlayPositionAndVolume) {
    cdtest::Disc disc("GP2", 1, 3, 1000);
    std::uint16_t alias = 0;
    ASSERT_EQ(CdOpen(0, alias), 1);
    ASSERT_EQ(CdPlay(alias, 2, 200, false), 1);
    platform::testing::StepClock(300);
    platform::MediaService();
    std::uint16_t track = 0;
    std::uint32_t ms = 0;
    ASSERT_EQ(CdPosition(alias, track, ms), 1);
    EXPECT_EQ(track, 2);
    // Starting 200 ms into the track and stepping 300 gives 500; the tolerance is just over one
    // frame of 13.3 ms.
    EXPECT_NEAR(double(ms), 500.0, 14.0);
    EXPECT_EQ(CdPause(alias, true), 1);
    EXPECT_EQ(CdPause(alias, false), 1);
    EXPECT_EQ(CdSeek(alias, 3, 0), 1);
    EXPECT_EQ(CdStop(alias), 1);

    std::uint8_t left = 0, right = 0;
    bool has = false, lr = false;
    ASSERT_EQ(CdVolumeCaps(alias, left, right, has, lr), 1);
    EXPECT_TRUE(has);
    EXPECT_TRUE(lr);
    EXPECT_EQ(left, 255);
    ASSERT_EQ(CdSetVolume(alias, 10, 200), 1);
    std::uint32_t raw = 0;
    ASSERT_EQ(platform::auxGetVolume(CdAuxDevice(alias), raw), platform::MMSYSERR_NOERROR);
    // Left sits in bits 8 to 15 and right in bits 24 to 31.
    EXPECT_EQ(raw, 10u << 8 | 200u << 24);
    ASSERT_EQ(CdGetVolume(alias, left, right), 1);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, 200);
}

} // namespace
