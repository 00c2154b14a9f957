// A frame of the demo's title movie as the title screen shows it over the whole screen. The clock is
// stepped, so the frame shown after three seconds is the same in every run; every fourth pixel is compared
// with a small golden picture (GP2_REBASELINE=1 writes it anew).
#include "engine/display/canvas.h"
#include "engine/display/direct_draw.h"
#include "engine/display/screen.h"
#include "engine/sound/movie_control.h"
#include "game/frontend/title_movie_screen.h"
#include "platform/media.h"
#include "platform/testing.h"
#include "tools/demo/tests/demo_game_fixture.h"
#include "tools/demo/tests/golden_image.h"

namespace {

constexpr int kStep = 4;

golden::Picture EveryStepthPixel(const golden::Picture& whole, int step) {
    golden::Picture part{whole.width / step, whole.height / step, {}, 0};
    const std::size_t rowBytes = 1 + std::size_t(whole.width) * 3;
    for (int y = 0; y < part.height; ++y) {
        part.scanlines.push_back(0);
        const std::uint8_t* row = whole.scanlines.data() + std::size_t(y * step) * rowBytes + 1;
        for (int x = 0; x < part.width; ++x) {
            const std::uint8_t* p = row + std::size_t(x * step) * 3;
            part.scanlines.insert(part.scanlines.end(), p, p + 3);
            part.lit += (p[0] | p[1] | p[2]) != 0 ? 1 : 0;
        }
    }
    return part;
}

class DemoTitleMovieTest : public DemoGameTest {
protected:
    void SetUp() override {
        DemoGameTest::SetUp();
        DisplayReset();
        CanvasReset();
        ScreenReset();
        CanvasSetDefaultDepth(16);
    }
    void TearDown() override {
        ShutdownMovieControl();
        MovieControlReset();
        BackBufferDestroy();
        ScreenReset();
        CanvasReset();
        DisplayReset();
        platform::testing::UseRealClock();
        DemoGameTest::TearDown();
    }
};

TEST_F(DemoTitleMovieTest, ThreeSecondsIntoTheTitleMovie) {
    platform::testing::SetSteppedClock(1000);
    SetScreenRect(Rect16{0, 0, 640, 480});
    ASSERT_EQ(BackBufferCreate(), 0);
    ASSERT_EQ(InitMovieControl(), 1);
    ASSERT_EQ(PlayMovieInWidget(kTitleMovieName, Rect16{0, 0, 640, 480}), 1);
    for (int ms = 0; ms < 3000; ms += 40) {
        platform::testing::StepClock(40);
        platform::MediaService();
    }
    EXPECT_GT(platform::MovieFramesShown(), 60u);
    const golden::Picture picture = EveryStepthPixel(golden::ReadCanvas(GetBackBuffer(), 640, 480), kStep);
    // The movie is smaller than the screen and shows centred; most of it is lit.
    EXPECT_GT(picture.lit, picture.width * picture.height / 5);
    golden::ExpectMatchesGolden("title_movie", picture);
}

} // namespace
