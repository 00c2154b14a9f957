/*
 * Drives the CD player through whole plays on a simulated disc: track ends, repeat, shuffle,
 * nested pauses, fades, resume and device failures. Tests open a player on a folder of short tone
 * tracks, start it with a set of flags and let Run move time on, since the player notices track
 * ends and fade steps only when serviced. Some replace the background hook or the command sender
 * to act in the middle of an operation. The fixture resets the state these tests share, so none
 * depends on another.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "engine/core/random.h"
#include "engine/sound/cd_audio.h"
#include "engine/sound/cd_track_player.h"
#include "engine/sound/music_hooks.h"
#include "engine/sound/tests/cd_disc.h"
#include "platform/media.h"
#include "platform/system.h"
#include "platform/testing.h"

namespace {

class CdPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        // The start is 4096 ms before the 32-bit clock returns to zero, so longer tests, such as
        // the one with a 5000 ms pause, cross the wrap.
        platform::testing::SetSteppedClock(0xFFFFF000u); // the clock wraps during the tests
        CdAudioReset();
        CdPlayersReset();
        MusicHooksReset();
        // A fixed seed makes the shuffled order the same on each run.
        SeedRandomWith(7);
        InitCdPlayers();
    }
    void TearDown() override {
        CloseAllCdPlayers();
        CdPlayersReset();
        MusicHooksReset();
        CdAudioReset();
        platform::testing::ResetAll();
    }
    // Steps the clock in passes of 50 ms, servicing the devices and players after each.
    static void Run(std::uint32_t ms) {
        // The devices are serviced before the players, so a player sees the device state for the
        // new time. A length that is no multiple of 50 is rounded up to a whole pass.
        for (std::uint32_t t = 0; t < ms; t += 50) {
            platform::testing::StepClock(50);
            platform::MediaService();
            ServiceCdPlayers();
        }
    }
    static std::uint32_t AuxVolume(CdPlayer p) {
        std::uint32_t v = 0;
        platform::auxGetVolume(CdAuxDevice(p->alias), v);
        return v;
    }
};

TEST_F(CdPlayerTest, OpenFillsTheCapabilities) {
    cdtest::Disc disc("GP2", 2, 5, 300);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(GetCdTrackCount(p), 5);
    EXPECT_EQ(IsCdDataDisc(p), 1);
    EXPECT_EQ(HasCdVolume(p), 1);
    EXPECT_EQ(CanCdEject(p), 0);
    EXPECT_EQ(IsSameCd(p), 1);
    std::uint8_t l = 0, r = 0;
    GetCdTargetVolume(p, l, r);
    EXPECT_EQ(l, 255);
    EXPECT_EQ(r, 255);
    CloseCdPlayer(p);
    // Closing takes the handle by reference and clears it.
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(OpenCdPlayerByLabel("OTHER"), nullptr);
}

// The track lasts 1000 ms, so it still plays at 900 and has ended by 1100. With repeat, 2600 ms
// falls inside the third round.
TEST_F(CdPlayerTest, OneTrackStopsOrRepeatsAtItsEnd) {
    cdtest::Disc disc("GP2", 1, 3, 1000);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PlayCdTrack(p, 2, kCdOneTrack), 1);
    Run(900);
    EXPECT_EQ(IsCdPlaying(p), 1);
    Run(200);
    EXPECT_EQ(IsCdPlaying(p), 0);

    ASSERT_EQ(PlayCdTrack(p, 2, kCdOneTrack | kCdRepeat), 1);
    Run(2600);
    EXPECT_EQ(IsCdPlaying(p), 1);
    EXPECT_EQ(GetCdCurrentTrack(p), 2);
    EXPECT_EQ(GetCdPlayerFlags(p), kCdOneTrack | kCdRepeat | kCdPlaying);
}

TEST_F(CdPlayerTest, AdvanceGoesThroughTheDiscAndWrapsWithRepeat) {
    cdtest::Disc disc("GP2", 2, 4, 1000); // audio tracks 2..4
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    struct Case {
        std::uint32_t flags;
        std::vector<int> tracks; // current track after each second
    } cases[] = {
        {kCdAdvance, {3, 4, 0}},
        {kCdAdvance | kCdRepeat, {3, 4, 2, 3}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(PlayCdTrack(p, 2, c.flags), 1);
        // Moves the checks 100 ms past the track changes: they fall at 1100, 2100 and 3100 ms,
        // clear of the boundaries. A 0 in the table means the player has stopped.
        Run(100);
        for (int expected : c.tracks) {
            Run(1000);
            EXPECT_EQ(IsCdPlaying(p) != 0 ? GetCdCurrentTrack(p) : 0, expected) << c.flags;
        }
        StopCdPlayer(p);
    }
}

TEST_F(CdPlayerTest, NineShuffledTracksPlayOnceEachThenStop) {
    cdtest::Disc disc("GP2", 1, 9, 1000);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    const std::uint32_t flags = kCdAdvance | kCdShuffle;
    // The first track is drawn from the shuffle too, so it counts as one of the nine.
    ASSERT_EQ(PlayCdTrack(p, NextCdTrack(p, flags), flags), 1);
    std::vector<int> played = {GetCdCurrentTrack(p)};
    Run(100);
    // The limit of 12 is above the nine tracks, so a shuffle that failed to stop would show up as
    // extra entries instead of looping forever.
    for (int i = 0; i < 12 && IsCdPlaying(p) != 0; ++i) {
        Run(1000);
        if (IsCdPlaying(p) != 0) {
            played.push_back(GetCdCurrentTrack(p));
        }
    }
    EXPECT_EQ(IsCdPlaying(p), 0);
    ASSERT_EQ(played.size(), 9u);
    EXPECT_EQ(std::set<int>(played.begin(), played.end()).size(), 9u);
    // With repeat the order is dealt again.
    EXPECT_NE(NextCdTrack(p, flags | kCdRepeat), 0);
}

// Paused time does not count towards the track's end: 500 ms played before the pause and 400 after
// make 900, still playing; 200 more pass the 1000 ms length.
TEST_F(CdPlayerTest, PausesNestAndMoveTheEnd) {
    cdtest::Disc disc("GP2", 1, 2, 1000);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PlayCdTrack(p, 1, kCdOneTrack), 1);
    Run(500);
    ASSERT_EQ(PauseCdPlayer(p, true), 1);
    ASSERT_EQ(PauseCdPlayer(p, true), 1);
    Run(5000);
    EXPECT_EQ(IsCdPaused(p), 1);
    ASSERT_EQ(PauseCdPlayer(p, false), 1);
    EXPECT_EQ(IsCdPaused(p), 1); // one pause is still held
    ASSERT_EQ(PauseCdPlayer(p, false), 1);
    EXPECT_EQ(IsCdPaused(p), 0);
    Run(400);
    EXPECT_EQ(IsCdPlaying(p), 1);
    Run(200);
    EXPECT_EQ(IsCdPlaying(p), 0);
}

// The rise is linear over about a second and each side keeps its own target: at 500 ms, 200 and
// 100 stand at 100 and 50. Once the target is reached the flag is cleared.
TEST_F(CdPlayerTest, FadeInRisesToTheTargetOverTheFadeTime) {
    cdtest::Disc disc("GP2", 1, 2, 3000);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(SetCdPlayerVolume(p, 200, 100), 1);
    ASSERT_EQ(PlayCdTrack(p, 1, kCdOneTrack | kCdFadeIn), 1);
    EXPECT_EQ(AuxVolume(p), 0u);
    Run(500);
    std::uint32_t v = AuxVolume(p);
    EXPECT_NEAR(double(v >> 8 & 0xFF), 100.0, 3.0);
    EXPECT_NEAR(double(v >> 24), 50.0, 3.0);
    Run(600);
    EXPECT_EQ(AuxVolume(p), 200u << 8 | 100u << 24);
    EXPECT_EQ(GetCdPlayerFlags(p) & kCdFadeIn, 0u);
}

int gBackgroundPasses = 0;
std::vector<std::uint8_t> gLevels;

TEST_F(CdPlayerTest, FadeOutOnStopBlocksWhileTheServicesRun) {
    cdtest::Disc disc("GP2", 1, 2, 3000);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(SetCdPlayerVolume(p, 200, 200), 1);
    ASSERT_EQ(PlayCdTrack(p, 1, kCdOneTrack | kCdFadeOut), 1);
    gBackgroundPasses = 0;
    gLevels.clear();
    GetMusicHooks().serviceBackground = [p] {
        ++gBackgroundPasses;
        gLevels.push_back(std::uint8_t(AuxVolume(p) >> 8));
    };
    std::uint32_t before = platform::TimeMs();
    ASSERT_EQ(StopCdPlayer(p), 1);
    // The unsigned difference, read as signed, stays right even if the clock wraps during the
    // fade.
    EXPECT_GE(std::int32_t(platform::TimeMs() - before), 990);
    EXPECT_GT(gBackgroundPasses, 50);
    ASSERT_FALSE(gLevels.empty());
    EXPECT_GT(gLevels.front(), 190);
    EXPECT_LT(gLevels.back(), 10);
    // Sorted when read backwards means the level never rises during the fade.
    EXPECT_TRUE(std::is_sorted(gLevels.rbegin(), gLevels.rend()));
    EXPECT_EQ(AuxVolume(p), 200u << 8 | 200u << 24); // the target again for the next play
    EXPECT_EQ(IsCdPlaying(p), 0);
}

CdPlayer gOuter = nullptr;
TEST_F(CdPlayerTest, ACloseFromTheServicesOfAFadeWaitsForIt) {
    cdtest::Disc disc("GP2", 1, 2, 3000);
    gOuter = OpenCdPlayer();
    ASSERT_NE(gOuter, nullptr);
    ASSERT_EQ(PlayCdTrack(gOuter, 1, kCdOneTrack | kCdFadeOut), 1);
    gBackgroundPasses = 0;
    GetMusicHooks().serviceBackground = [] {
        // Acts on the fourth pass only, while the fade is still inside the player's code; closing
        // at once would take the player away from under it.
        if (gBackgroundPasses++ == 3) {
            CloseAllCdPlayers();
        }
    };
    // The stop at the track's end fades; the close asked meanwhile happens after it.
    Run(3100);
    EXPECT_GT(gBackgroundPasses, 3);
    // CloseAllCdPlayers is given no handle to clear, so gOuter keeps its old value and the check
    // has to cope with a closed player.
    EXPECT_FALSE(IsCdPlayerOpen(gOuter));
    EXPECT_EQ(platform::mciSendString("status 667 mode", nullptr, 0, 0), platform::MCIERR_INVALID_DEVICE_NAME);
}

TEST_F(CdPlayerTest, ResumeContinuesFromTheRememberedPosition) {
    cdtest::Disc disc("GP2", 1, 2, 3000);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PlayCdTrack(p, 2, kCdOneTrack | kCdResume), 1);
    Run(1000);
    ASSERT_EQ(StopCdPlayer(p), 1);
    std::uint16_t track = 0;
    std::uint32_t ms = 0;
    GetCdRememberedPosition(track, ms);
    EXPECT_EQ(track, 2);
    EXPECT_NEAR(double(ms), 1000.0, 20.0);
    ASSERT_EQ(PlayCdTrack(p, 2, kCdOneTrack | kCdResume), 1);
    Run(100);
    ASSERT_EQ(CdPosition(p->alias, track, ms), 1);
    EXPECT_NEAR(double(ms), 1100.0, 20.0);
    // The remaining 1.9 s end the play.
    Run(1900);
    EXPECT_EQ(IsCdPlaying(p), 0);
    // Without the resume flag a stop forgets the position.
    ASSERT_EQ(PlayCdTrack(p, 1, kCdOneTrack), 1);
    StopCdPlayer(p);
    GetCdRememberedPosition(track, ms);
    EXPECT_EQ(track, 0);
}

std::uint32_t Dead(const std::string&, char*, std::size_t) {
    return platform::MCIERR_HARDWARE;
}

// The track lasts 30 s, so its end cannot explain the stop; the flags drop to 0 because a position
// poll within the 2100 ms fails.
TEST_F(CdPlayerTest, AFailedPositionPollStopsFollowingThePlayer) {
    cdtest::Disc disc("GP2", 1, 2, 30000);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PlayCdTrack(p, 1, kCdOneTrack), 1);
    Run(100);
    EXPECT_EQ(IsCdPlaying(p), 1);
    CdSetSender(Dead);
    Run(2100);
    EXPECT_EQ(GetCdPlayerFlags(p), 0u);
    // Dead must be out before TearDown closes the player, as it fails every command.
    CdSetSender(nullptr);
}

TEST_F(CdPlayerTest, ADiscTakenOutDuringPlayEndsTheMusicQuietly) {
    cdtest::Disc disc("GP2", 1, 3, 500);
    CdPlayer p = OpenCdPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(PlayCdTrack(p, 1, kCdAdvance), 1);
    Run(100);
    ASSERT_EQ(IsCdPlaying(p), 1);
    std::filesystem::remove_all(disc.Root());
    // The track under way may play out; the next one is not there, so the player stops and stays usable.
    Run(5000);
    EXPECT_EQ(IsCdPlaying(p), 0);
    // Starting a track whose file is gone reports 0 and leaves the player stopped, still fit to be
    // closed.
    EXPECT_EQ(PlayCdTrack(p, 2, kCdOneTrack), 0);
    Run(100);
    EXPECT_EQ(IsCdPlaying(p), 0);
    CloseCdPlayer(p);
}

} // namespace
