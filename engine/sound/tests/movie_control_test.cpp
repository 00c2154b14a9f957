/*
 * Tests movie playback from opening a file to the repaint after closing it. The fixture writes a
 * ten-frame movie below the user data directory, where calls by bare name find it, and makes a
 * dirty rectangle list current, in which a close shows up as an added area. Run moves the clock
 * and services the media; a frame sink or the back buffer then shows where the pictures land.
 * PollMovie reports the completion, and after that the movie is closed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/display/canvas.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/screen.h"
#include "engine/sound/movie_control.h"
#include "engine/sound/music_hooks.h"
#include "platform/media.h"
#include "platform/testing.h"
#include "platform/window.h"
#include "tools/fixtures/temp_dir.h"
#include "tools/media/movie_writer.h"

namespace {

// Last rectangle given to the sink and the number of frames delivered, held in globals because the
// sink is a plain function.
platform::RECT gShownRect;
int gFramesShown = 0;
void Sink(const std::uint16_t*, std::int32_t, const platform::RECT& rect) {
    gShownRect = rect;
    ++gFramesShown;
}

int CursorCount() {
    // ShowCursor changes a display counter and returns the new value, so the counter can be read
    // only by raising it and lowering it again. Taking 1 off gives the value it had before.
    int count = platform::ShowCursor(true);
    platform::ShowCursor(false);
    return count - 1;
}

class MovieControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::testing::SetSteppedClock(1000);
        MemHandleInit(64, 64);
        MovieControlReset();
        MusicHooksReset();
        gFramesShown = 0;
        gShownRect = {};
        ::mkdir(data.File("Resource").c_str(), 0755);
        ::mkdir(data.File("Resource/Movies").c_str(), 0755);
        fixtures::MovieSpec spec;
        // Ten frames of 40 ms make a movie of 0.4 seconds.
        spec.frames = 10;
        ASSERT_TRUE(fixtures::WriteMovieFile(data.File("Resource/Movies/Title.mov"), spec));
        ASSERT_EQ(SetUserDataDir(data.Path().c_str()), 0);
        dirty = DirtyRectCreate(16, Rect16{0, 0, 640, 480});
        DirtyRectSetCurrent(dirty);
    }
    void TearDown() override {
        // Closing a movie adds to the current dirty list, so this comes before the list is
        // destroyed, and the list goes before the memory handles.
        ShutdownMovieControl();
        MovieControlReset();
        DirtyRectSetCurrent(0);
        DirtyRectDestroy(&dirty);
        MemHandleShutdown();
        platform::testing::ResetAll();
    }
    void Run(std::uint32_t ms) {
        // A step is half of a frame's 40 ms, so no step jumps over a frame and the exact frame
        // count holds.
        for (std::uint32_t t = 0; t < ms; t += 20) {
            platform::testing::StepClock(20);
            platform::MediaService();
        }
    }
    std::uint16_t DirtyCount() {
        Rect16 rects[16];
        return DirtyRectGetAddSet(rects, 16);
    }
    fixtures::TempDir data;
    DirtyRectList dirty = 0;
};

TEST_F(MovieControlTest, EverythingAnswersZeroBeforeInit) {
    // The file exists, so the zeros come from the skipped InitMovieControl alone.
    EXPECT_EQ(OpenMovie(data.File("Resource/Movies/Title.mov").c_str()), 0);
    EXPECT_EQ(PlayMovie(), 0);
    EXPECT_EQ(PollMovie(), 0);
    EXPECT_EQ(PlayMovieInWidget("Title.mov", Rect16{0, 0, 640, 480}), 0);
    EXPECT_EQ(IsMovieStopped(), 1);
}

TEST_F(MovieControlTest, AMovieIsCentredInItsWidgetAndRunsToCompletion) {
    ASSERT_EQ(InitMovieControl(), 1);
    int cursor = CursorCount();
    ASSERT_EQ(PlayMovieInWidget("Title.mov", Rect16{0, 0, 640, 480}), 1);
    // Set after playback has begun, yet all ten frames are counted below, so none may be delivered
    // before the first service pass.
    platform::SetMovieFrameSink(Sink);
    // Playing hides the cursor by one count, which the close must give back.
    EXPECT_EQ(CursorCount(), cursor - 1);
    Rect16 own;
    ASSERT_EQ(GetMovieRect(own), 1);
    EXPECT_EQ(own.right, 320);
    EXPECT_EQ(own.bottom, 240);
    EXPECT_EQ(IsMovieRunning(), 1);
    EXPECT_EQ(IsMovieStopped(), 0);
    EXPECT_EQ(GetMovieDuration(), 0u); // 0.4 s in whole seconds
    Run(100);
    // The 320 by 240 picture is centred in 640 by 480: left is (640 - 320) / 2 = 160 and top is
    // (480 - 240) / 2 = 120.
    EXPECT_EQ(gShownRect.left, 160);
    EXPECT_EQ(gShownRect.top, 120);
    EXPECT_EQ(gShownRect.right, 480);
    EXPECT_EQ(gShownRect.bottom, 360);
    EXPECT_EQ(PollMovie(), 0);
    // Empties the list, so the one rectangle found at the end comes from the close.
    DirtyRectFlush();
    Run(600);
    EXPECT_EQ(gFramesShown, 10);
    // The completion reaches the main window's handler, which polls.
    EXPECT_EQ(PollMovie(), 1);
    EXPECT_EQ(IsMovieOpen(), 0);
    EXPECT_EQ(IsMovieStopped(), 1);
    EXPECT_EQ(CursorCount(), cursor);
    Rect16 rects[16];
    ASSERT_EQ(DirtyRectGetAddSet(rects, 16), 1);
    EXPECT_EQ(rects[0].right, 640);
    EXPECT_EQ(rects[0].bottom, 480);
}

TEST_F(MovieControlTest, ASecondOpenIsRefusedAndLeavesTheFirst) {
    ASSERT_EQ(InitMovieControl(), 1);
    std::string path = data.File("Resource/Movies/Title.mov");
    ASSERT_EQ(OpenMovie(path.c_str()), 1);
    // The refused open must not disturb the first movie, whose size can still be read.
    EXPECT_EQ(OpenMovie(path.c_str()), 0);
    EXPECT_EQ(IsMovieOpen(), 1);
    Rect16 own;
    EXPECT_EQ(GetMovieRect(own), 1);
    EXPECT_EQ(own.right, 320);
}

TEST_F(MovieControlTest, MissingDamagedOrLongNamesLeaveNothingOpen) {
    ASSERT_EQ(InitMovieControl(), 1);
    // The first quarter of a good movie.
    std::vector<std::uint8_t> whole = fixtures::MovieFileBytes(fixtures::MovieSpec{});
    std::FILE* f = std::fopen(data.File("Resource/Movies/Cut.mov").c_str(), "wb");
    std::fwrite(whole.data(), 1, whole.size() / 4, f);
    std::fclose(f);
    int cursor = CursorCount();
    // A missing file, a truncated one and a name of 300 characters. Each must fail without leaving
    // a movie open or the cursor hidden.
    struct Case {
        std::string name;
    } cases[] = {{"Victory.mov"}, {"Cut.mov"}, {std::string(300, 'a')}};
    for (const Case& c : cases) {
        EXPECT_EQ(PlayMovieInWidget(c.name.c_str(), Rect16{0, 0, 640, 480}), 0) << c.name;
        EXPECT_EQ(IsMovieOpen(), 0);
        EXPECT_EQ(IsMovieStopped(), 1);
    }
    EXPECT_EQ(CursorCount(), cursor);
    std::string longPath = data.Path() + "/" + std::string(300, 'b');
    EXPECT_EQ(OpenMovie(longPath.c_str()), 0);
}

TEST_F(MovieControlTest, AFailedPlaceClosesSoTheNextOpenWorks) {
    ASSERT_EQ(InitMovieControl(), 1);
    std::string path = data.File("Resource/Movies/Title.mov");
    ASSERT_EQ(OpenMovie(path.c_str()), 1);
    // A rectangle without width or height can't be placed. Were the movie left open, the next
    // OpenMovie would be refused as a second one.
    EXPECT_EQ(PlaceMovie(Rect16{10, 10, 10, 10}), 0);
    EXPECT_EQ(IsMovieOpen(), 0);
    EXPECT_EQ(OpenMovie(path.c_str()), 1);
}

TEST_F(MovieControlTest, StopPauseAndClose) {
    ASSERT_EQ(InitMovieControl(), 1);
    ASSERT_EQ(OpenMovie(data.File("Resource/Movies/Title.mov").c_str()), 1);
    ASSERT_EQ(PlaceMovie(Rect16{0, 0, 320, 240}), 1);
    ASSERT_EQ(PlayMovie(), 1);
    Run(200);
    EXPECT_EQ(PauseMovie(), 1);
    EXPECT_EQ(IsMoviePaused(), 1);
    // Stopping ends the playback but keeps the movie open; CloseMovie is what releases it and asks
    // for the repaint.
    EXPECT_EQ(StopMovie(), 1);
    EXPECT_EQ(IsMovieRunning(), 0);
    EXPECT_EQ(IsMovieStopped(), 1);
    EXPECT_EQ(IsMovieOpen(), 1);
    DirtyRectFlush();
    CloseMovie();
    EXPECT_EQ(IsMovieOpen(), 0);
    EXPECT_EQ(DirtyCount(), 1); // the screen is drawn again where the movie was
    ShutdownMovieControl();
    EXPECT_EQ(OpenMovie(data.File("Resource/Movies/Title.mov").c_str()), 0);
}

} // namespace

namespace {

TEST_F(MovieControlTest, FramesLandInTheBackBufferAtThePlacedRect) {
    // Set before the back buffer is created, which has to be 16 bits deep for the pixel reads
    // below.
    CanvasSetDefaultDepth(16);
    ScreenSetWindowHooks(nullptr, nullptr);
    SetScreenRect(Rect16{0, 0, 640, 480});
    ASSERT_EQ(BackBufferCreate(), 0);
    ASSERT_EQ(InitMovieControl(), 1);
    ASSERT_EQ(PlayMovieInWidget("Title.mov", Rect16{0, 0, 640, 480}), 1);
    Run(20); // the first picture: the square at the movie's left edge, half way down
    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 bounds;
    ASSERT_NE(CanvasLockPixels(GetBackBuffer(), &pixels, &pitch, &depth, &bounds), 0);
    ASSERT_EQ(depth, 16);
    auto at = [&](int x, int y) {
        std::uint16_t v = 0;
        // The pitch counts bytes, so the row offset isn't scaled, while x is doubled for two-byte
        // pixels.
        std::memcpy(&v, static_cast<std::uint8_t*>(pixels) + std::ptrdiff_t(y) * pitch + x * 2, 2);
        return v;
    };
    // A running hash of the placed rectangle. It stays 0 as long as each pixel is 0, so an undrawn
    // black area fails the check.
    std::uint64_t sum = 0;
    for (int y = 120; y < 360; ++y) {
        for (int x = 160; x < 480; ++x) {
            sum = sum * 31 + at(x, y);
        }
    }
    // x = 180 is 20 pixels inside the movie's left edge at 160, and x = 100 lies outside it. Both
    // are read while the pixels are locked.
    std::uint16_t square = at(160 + 20, 240);
    std::uint16_t outside = at(100, 240);
    CanvasUnlockPixels(GetBackBuffer());
    // The top five bits are red, at most 31, so more than 26 is close to full.
    EXPECT_GT(square >> 11, 26); // white
    EXPECT_EQ(outside, 0);
    EXPECT_NE(sum, 0u);
    CloseMovie();
    BackBufferDestroy();
}

} // namespace
