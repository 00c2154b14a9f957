/*
 * Tests which CD track goes with a world and how the music is started, switched, limited, paused
 * and stopped. The selector asks for theme, volume and profile through hooks, which the fixture
 * answers from globals. A test typically makes a disc, sets a global, calls PlayWorldMusic and
 * then reads the player, the current track or the shown message boxes. The disc has to exist
 * before the music starts.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/random.h"
#include "engine/sound/cd_audio.h"
#include "engine/sound/cd_track_player.h"
#include "engine/sound/music_hooks.h"
#include "engine/sound/music_selector.h"
#include "engine/sound/tests/cd_disc.h"
#include "platform/media.h"
#include "platform/media_testing.h"
#include "platform/testing.h"

namespace {

// Profile entries under "section/key". MusicSelectorReset doesn't touch them, so a test can act
// out a second run with the same profile.
std::map<std::string, std::string> gProfile;
int gTheme = kNoWorld;
int gVolume = 128;

class MusicSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::testing::SetSteppedClock(1000);
        CdAudioReset();
        CdPlayersReset();
        MusicSelectorReset();
        MusicHooksReset();
        // A fixed seed makes random choices repeat from run to run.
        SeedRandomWith(3);
        gProfile.clear();
        gTheme = kNoWorld;
        gVolume = 128;
        MusicHooks& h = GetMusicHooks();
        // The hooks read the globals at each call, so a test can change a value between two calls.
        h.worldTheme = [] { return gTheme; };
        h.musicVolume = [] { return gVolume; };
        h.profileGet = [](const char* s, const char* k, const char* d) {
            auto it = gProfile.find(std::string(s) + "/" + k);
            return it != gProfile.end() ? it->second : std::string(d);
        };
        h.profileSet = [](const char* s, const char* k, const char* v) {
            gProfile[std::string(s) + "/" + k] = v;
            return true;
        };
        InitCdPlayers();
    }
    void TearDown() override {
        // StopMusic runs this hook while it fades out, and a test may have left one that refers to
        // its own locals. Those are gone by now, so the hook is replaced first.
        GetMusicHooks().serviceBackground = [] {};
        StopMusic();
        CdPlayersReset();
        MusicSelectorReset();
        MusicHooksReset();
        CdAudioReset();
        platform::testing::ResetAll();
    }
    static std::uint16_t PlayingTrack() {
        CdPlayer p = GetMusicPlayer();
        // 0 stands for nothing playing, so one comparison covers both the state and the track.
        return IsCdPlaying(p) != 0 ? GetCdCurrentTrack(p) : 0;
    }
};

TEST(WorldTrack, ThemeTable) {
    // Themes 3, 5 and 7 have no music and give 0, as do numbers past the table. kNoWorld is a case
    // of its own with track 2.
    const int expected[] = {4, 6, 7, 0, 3, 0, 5, 0, 9, 8};
    for (int theme = 0; theme < 10; ++theme) {
        EXPECT_EQ(WorldTrack(theme), expected[theme]) << theme;
    }
    EXPECT_EQ(WorldTrack(kNoWorld), 2);
    EXPECT_EQ(WorldTrack(10), 0);
    EXPECT_EQ(WorldTrack(200), 0);
}

TEST_F(MusicSelectorTest, PlayWorldMusicChoosesTheTrack) {
    struct Case {
        const char* what;
        const char* label; // nullptr: no CD at all
        int theme;
        int low, high; // the track playing, in [low, high]; 0, 0: none
    } cases[] = {
        {"own disc", "GP2", 0, 4, 4},
        {"own disc, another theme", "GP2", 8, 9, 9},
        {"own disc, no World", "GP2", kNoWorld, 2, 2},
        {"own disc, theme 3", "GP2", 3, 0, 0},
        {"foreign disc", "OTHER", 0, 2, 9},
        {"foreign disc, theme 3", "OTHER", 3, 0, 0},
        {"no CD", nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so no case inherits the disc of the one before.
        std::unique_ptr<cdtest::Disc> disc;
        if (c.label != nullptr) {
            disc = std::make_unique<cdtest::Disc>(c.label, 2, 9, 2000);
        } else {
            ::setenv("GP2_CD_ROOT", "/nonexistent/GP2", 1);
        }
        gTheme = c.theme;
        PlayWorldMusic();
        std::uint16_t track = PlayingTrack();
        // On the game's own disc the range is a single track. A foreign disc may play anything
        // from 2 to 9, but a theme without music stays silent there too.
        EXPECT_GE(track, c.low) << c.what;
        EXPECT_LE(track, c.high) << c.what;
        EXPECT_EQ(MusicOnOwnDisc(), c.label != nullptr && std::string(c.label) == "GP2") << c.what;
        EXPECT_TRUE(platform::testing::ShownBoxes().empty()) << c.what;
        StopMusic();
        ::unsetenv("GP2_CD_ROOT");
    }
}

TEST_F(MusicSelectorTest, TheSameWorldKeepsItsTrackPlaying) {
    cdtest::Disc disc("GP2", 2, 9, 3000);
    gTheme = 1;
    PlayWorldMusic();
    CdPlayer first = GetMusicPlayer();
    ASSERT_EQ(PlayingTrack(), 6);
    PlayWorldMusic();
    // The same player shows that the second call kept the music instead of opening it anew.
    EXPECT_EQ(GetMusicPlayer(), first);
    gTheme = 3; // a world without music stops the current one
    PlayWorldMusic();
    EXPECT_EQ(PlayingTrack(), 0);
}

TEST_F(MusicSelectorTest, VolumeIsLimitedAndARaiseFromZeroStartsTheMusic) {
    cdtest::Disc disc("GP2", 2, 9, 3000);
    gVolume = 0;
    gTheme = 0;
    PlayWorldMusic();
    EXPECT_EQ(PlayingTrack(), 0);
    // The track is remembered although nothing plays at volume 0; the raise below starts it.
    EXPECT_EQ(GetMusicTrack(), 4);
    // One more than a byte holds: without the limit, 256 would wrap to 0.
    SetMusicVolume(256);
    std::uint8_t l = 0, r = 0;
    GetCdTargetVolume(GetMusicPlayer(), l, r);
    EXPECT_EQ(l, 255);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(GetCdMusicVolume(), 255);
    EXPECT_EQ(PlayingTrack(), 4);
    // Limited to 0, where a wrapped byte would give 251.
    SetMusicVolume(-5);
    GetCdTargetVolume(GetMusicPlayer(), l, r);
    EXPECT_EQ(l, 0);
}

TEST_F(MusicSelectorTest, PauseMusicHoldsThePlayer) {
    cdtest::Disc disc("GP2", 2, 9, 3000);
    gTheme = 0;
    PlayWorldMusic();
    PauseMusic(true);
    EXPECT_EQ(IsCdPaused(GetMusicPlayer()), 1);
    PauseMusic(false);
    EXPECT_EQ(IsCdPaused(GetMusicPlayer()), 0);
}

TEST_F(MusicSelectorTest, NoVolumeControlIsToldOncePerProfile) {
    platform::testing::SetCdVolumeControl(false);
    cdtest::Disc disc("GP2", 2, 9, 3000);
    EXPECT_EQ(CheckCdVolumeControl(), 0); // no player yet: nothing to tell
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
    gTheme = 0;
    PlayWorldMusic();
    EXPECT_EQ(PlayingTrack(), 4); // at the system's volume
    ASSERT_EQ(platform::testing::ShownBoxes().size(), 1u);
    EXPECT_EQ(platform::testing::ShownBoxes()[0].text, kNoVolumeControlText);
    EXPECT_EQ(platform::testing::ShownBoxes()[0].title, "GP2");
    EXPECT_EQ(gProfile["Startup/ComplainRedbook"], "FALSE");
    // This forgets what the run has already told, so only the stored "FALSE" can hold back a
    // second box.
    MusicSelectorReset(); // a new run with the same profile
    gTheme = 1;
    PlayWorldMusic();
    EXPECT_EQ(platform::testing::ShownBoxes().size(), 1u);
}

std::uint32_t NoPlay(const std::string& command, char* reply, std::size_t size) {
    // Searching from position 0 can match only at the start, so just the play commands fail. The
    // others go to the real device, and the disc still opens and answers.
    if (command.rfind("play", 0) == 0) {
        return platform::MCIERR_HARDWARE;
    }
    return platform::mciSendString(command, reply, size, 0);
}

TEST_F(MusicSelectorTest, ADiscThatCannotPlayIsToldOncePerRun) {
    cdtest::Disc disc("GP2", 2, 9, 3000);
    CdSetSender(NoPlay);
    gTheme = 0;
    PlayWorldMusic();
    // Another theme means another track, so the second call really tries to play and fails again,
    // yet only one box may appear.
    gTheme = 1;
    PlayWorldMusic();
    ASSERT_EQ(platform::testing::ShownBoxes().size(), 1u);
    EXPECT_EQ(platform::testing::ShownBoxes()[0].text, kUnableToPlayText);
    EXPECT_EQ(GetMusicTrack(), 6); // current all the same
    // The sender outlives the test body, so it is put back before TearDown stops the music.
    CdSetSender(nullptr);
}

TEST_F(MusicSelectorTest, StopMusicFromTheServicesOfItsOwnFadeOut) {
    cdtest::Disc disc("GP2", 2, 9, 3000);
    gTheme = 0;
    PlayWorldMusic();
    ASSERT_EQ(PlayingTrack(), 4);
    int passes = 0;
    GetMusicHooks().serviceBackground = [&passes] {
        // Stops the music again from the third service pass of the outer fade. The count goes up
        // before the inner call, so passes during that call see 3 or more and don't nest further.
        if (passes++ == 2) {
            StopMusic();
        }
    };
    StopMusic();
    // More than two passes prove that the inner stop ran. After both stops the player and track
    // are cleared, and the device name is no longer known.
    EXPECT_GT(passes, 2);
    EXPECT_EQ(GetMusicPlayer(), nullptr);
    EXPECT_EQ(GetMusicTrack(), 0);
    EXPECT_EQ(platform::mciSendString("status 667 mode", nullptr, 0, 0), platform::MCIERR_INVALID_DEVICE_NAME);
}

TEST_F(MusicSelectorTest, TheFirstTrackEndsAndOthersRepeat) {
    cdtest::Disc disc("GP2", 2, 9, 1000);
    gTheme = kNoWorld;
    PlayWorldMusic();
    // Without a world the track plays once; a world's track also carries the repeat flag.
    EXPECT_EQ(GetCdPlayerFlags(GetMusicPlayer()), kCdOneTrack | kCdFadeOut | kCdPlaying);
    gTheme = 0;
    PlayWorldMusic();
    EXPECT_EQ(GetCdPlayerFlags(GetMusicPlayer()), kCdOneTrack | kCdFadeOut | kCdRepeat | kCdPlaying);
}

TEST_F(MusicSelectorTest, AmbientSlotFadesOnlyWhatWasStarted) {
    int fades = 0, stops = 0, started = 0;
    GetMusicHooks().ambientFadeOut = [&fades] { ++fades; };
    GetMusicHooks().ambientStop = [&stops] { ++stops; };
    GetMusicHooks().ambientStart = [&started](int id) { started = id; };
    FadeOutAmbientSound();
    StopMusic();
    // Nothing was started, so neither hook may run; the sum checks both at once.
    EXPECT_EQ(fades + stops, 0);
    StartAmbientSound(42);
    EXPECT_EQ(started, 42);
    FadeOutAmbientSound();
    StopMusic();
    // After a start, the same two calls reach each hook exactly once.
    EXPECT_EQ(fades, 1);
    EXPECT_EQ(stops, 1);
}

} // namespace
