/*
 * Follows the title movie screen from its opening to the menu, screen 501, along each way out: the
 * movie ends, cannot start, or is interrupted. The tests advance the screen by ticks and read the
 * started movies and the log of stop and close calls.
 */
#include "game/frontend/title_movie_screen.h"

#include "engine/ui/cursor.h"
#include "game/frontend/tests/front_end_fixture.h"

namespace {

using fetest::FrontEndTest;

class TitleMovieTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        Start();
        ASSERT_NE(Show(508), nullptr);
        title = TopAs<TitleMovieScreen>();
        ASSERT_NE(title, nullptr);
    }
    TitleMovieScreen* title = nullptr;
};

TEST_F(TitleMovieTest, TheMovieStartsOnTheThirdTickAndItsEndOpensTheMenu) {
    EXPECT_EQ(title->GetMode(), kTitleMovieMode);
    EXPECT_EQ(CursorVisible(), 0);
    Ticks(2);
    EXPECT_TRUE(movies.empty());
    Ticks(1);
    EXPECT_EQ(movies, std::vector<std::string>{kTitleMovieName});
    // While the movie runs, ticks alone do not leave the screen.
    Ticks(20);
    EXPECT_EQ(Top(), 508u);
    movieEnded = true;
    Ticks(1);
    EXPECT_EQ(Top(), 501u);
    EXPECT_EQ(log, std::vector<std::string>{"close movie"});
    EXPECT_EQ(movies.size(), 1u);
    EXPECT_EQ(CursorVisible(), 1);
}

TEST_F(TitleMovieTest, AMovieThatCannotStartOpensTheMenuAtOnce) {
    // The start is tried on the third tick; when it fails, the movie is still closed before the
    // menu opens.
    movieStarts = false;
    Ticks(3);
    EXPECT_EQ(Top(), 501u);
    EXPECT_EQ(log, std::vector<std::string>{"close movie"});
}

TEST_F(TitleMovieTest, AKeyReleaseOrAClickStopsTheMovie) {
    const struct { std::uint32_t message; } cases[] = {{platform::WM_KEYUP}, {platform::WM_LBUTTONDOWN}};
    for (const auto& c : cases) {
        log.clear();
        // The second pass needs this, as the first one ended in the menu.
        Show(508);
        // Before the movie plays nothing is interrupted.
        Send(c.message, c.message == platform::WM_KEYUP ? 'A' : 1, uitest::MouseAt(320, 240));
        EXPECT_EQ(Top(), 508u);
        Ticks(3);
        Send(c.message, c.message == platform::WM_KEYUP ? 'A' : 1, uitest::MouseAt(320, 240));
        EXPECT_EQ(Top(), 501u) << c.message;
        // An interrupted movie is stopped before it is closed, whereas one that ended by itself is
        // only closed.
        EXPECT_EQ(log, (std::vector<std::string>{"stop movie", "close movie"})) << c.message;
    }
}

TEST_F(TitleMovieTest, AnotherModeIsUnexpected) {
    title->SetMode(3);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kUnexpectedModeText});
    // Five ticks are more than the three a start normally takes, so the movie is held back, not
    // merely late.
    Ticks(5);
    EXPECT_TRUE(movies.empty());
    EXPECT_EQ(Top(), 508u);
}

} // namespace
