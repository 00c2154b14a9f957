// The demo data set's movie and CD, played headless as the game plays them. Runs from demo_media.sh,
// which builds the set and names it in GP2_DEMO_DATA; skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/sound/cd_audio.h"
#include "engine/sound/cd_track_player.h"
#include "engine/sound/movie_control.h"
#include "engine/sound/music_hooks.h"
#include "engine/sound/music_selector.h"
#include "platform/media.h"
#include "platform/media_testing.h"
#include "platform/testing.h"

namespace {

// Loudest absolute sample from each media source, indexed by the source's enum value. It isn't
// cleared during the run, so a check proves only that the source was loud at some point before it.
std::int32_t gPeak[3] = {};
void Tap(platform::testing::MediaSource source, const std::int16_t* frames, std::size_t count) {
    // A frame is a left and right pair, hence twice as many samples as frames.
    for (std::size_t i = 0; i < count * 2; ++i) {
        gPeak[int(source)] = std::max<std::int32_t>(gPeak[int(source)], std::abs(frames[i]));
    }
}

void RunFor(std::uint32_t ms) {
    // A length that is no multiple of 40 is rounded up: 1500 takes 38 steps, or 1520 ms.
    for (std::uint32_t t = 0; t < ms; t += 40) {
        platform::testing::StepClock(40);
        platform::MediaService();
        ServiceCdPlayers();
    }
}

TEST(DemoMedia, TitleMovieThenTheWorldsTracks) {
    const char* data = std::getenv("GP2_DEMO_DATA");
    if (data == nullptr) {
        GTEST_SKIP() << "run by demo_media.sh";
    }
    platform::testing::ResetAll();
    platform::testing::SetSteppedClock(1000);
    platform::testing::SetPcmTap(Tap);
    MemHandleInit(64, 64);
    ASSERT_EQ(SetUserDataDir(data), 0);
    ::setenv("GP2_CD_ROOT", (std::string(data) + "/GP2").c_str(), 1);
    MusicHooksReset();
    int theme = kNoWorld;
    // Captures the local by reference, so a later change to theme is seen at the next call without
    // setting the hook again.
    GetMusicHooks().worldTheme = [&theme] { return theme; };

    ASSERT_EQ(InitMovieControl(), 1);
    ASSERT_EQ(PlayMovieInWidget("Title.mov", Rect16{0, 0, 640, 480}), 1);
    EXPECT_EQ(GetMovieDuration(), 5u);
    // 125 pictures in 5 seconds are 25 a second, one per 40 ms step; the other 200 ms carry the
    // run past the end, so that the poll finds the movie complete.
    RunFor(5200);
    EXPECT_EQ(platform::MovieFramesShown(), 125u);
    EXPECT_EQ(PollMovie(), 1);
    EXPECT_EQ(IsMovieStopped(), 1);
    EXPECT_GT(gPeak[int(platform::testing::MediaSource::kMovie)], 1000);

    // The menu's music: no World plays track 2 of the game's own disc.
    InitCdPlayers();
    PlayWorldMusic();
    EXPECT_TRUE(MusicOnOwnDisc());
    EXPECT_EQ(GetCdCurrentTrack(GetMusicPlayer()), 2);
    RunFor(1500);
    EXPECT_GT(gPeak[int(platform::testing::MediaSource::kCd)], 1000);
    theme = 2; // and a level of theme 2 its track
    PlayWorldMusic();
    EXPECT_EQ(GetCdCurrentTrack(GetMusicPlayer()), 7);
    EXPECT_EQ(IsCdPlaying(GetMusicPlayer()), 1);
    StopMusic();
    ShutdownMovieControl();
    MovieControlReset();
    CdPlayersReset();
    MusicSelectorReset();
    MusicHooksReset();
    ::unsetenv("GP2_CD_ROOT");
    platform::testing::SetPcmTap(nullptr);
    MemHandleShutdown();
    platform::testing::ResetAll();
}

} // namespace
