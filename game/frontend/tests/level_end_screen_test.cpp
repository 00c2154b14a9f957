/*
 * Checks what the end-of-level screen shows in each mode and when it reports its outcome.
 * LevelEndLookFor is a plain function and is tested by table; the screen itself is driven by Tick
 * and KeyUp, with hooks in place of the movie player. Tick is the only clock, so the limits are
 * checked to the exact tick. Outcome stays kNone until a movie is missing, stops or is skipped, or
 * a text has stood long enough, and kGameEnded also posts a game event.
 */
#include "game/frontend/level_end_screen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/frontend/front_end_hooks.h"
#include "game/frontend/tests/screen_fixture.h"
#include "game/session/game_events.h"

namespace {

TEST(LevelEndLookTest, ModeAndFlagsGiveTextsPicturesAndSamples) {
    struct Case {
        std::uint16_t mode;
        bool coop;
        bool versus;
        std::uint16_t picture;
        std::uint16_t widget;
        std::string text;
        std::uint16_t sample;
        bool continueShown;
        bool firstChild;
    };
    // Mode 18 has three looks: cooperative gives a text and sample 9000, versus another text
    // without a sample, and neither gives nothing. Mode 3 has no picture or text but keeps the
    // continue button, just as 13 and 14 do.
    for (const Case& c : std::vector<Case>{
             {13, false, false, 670, 0, "", 0, true, false},
             {14, false, false, 671, 0, "", 0, true, false},
             {17, false, true, 0, kLevelEndText2, "You Lose!", 0, false, false},
             {17, false, false, 0, 0, "", 0, false, false},
             {18, true, false, 0, kLevelEndText3, "Way to Cooperate!", 9000, false, false},
             {18, false, true, 0, kLevelEndText2, "You Win!", 0, false, false},
             {18, false, false, 0, 0, "", 0, false, false},
             {19, false, false, 0, 0, "", 0, false, true},
             {20, false, false, 0, 0, "", 0, false, true},
             {3, false, false, 0, 0, "", 0, true, false},
         }) {
        const LevelEndLook look = LevelEndLookFor(c.mode, c.coop, c.versus);
        EXPECT_EQ(look.picture, c.picture) << c.mode;
        EXPECT_EQ(look.textWidget, c.widget) << c.mode;
        // Looks without a text carry a null pointer, which std::string must not be built from, so
        // null is compared as "".
        EXPECT_EQ(look.text != nullptr ? std::string(look.text) : "", c.text) << c.mode;
        EXPECT_EQ(look.sample, c.sample) << c.mode;
        EXPECT_EQ(look.continueShown, c.continueShown) << c.mode;
        EXPECT_EQ(look.firstChildShown, c.firstChild) << c.mode;
    }
}

// Works in both directions: available and stopped are what the hooks answer to the screen, while
// started and closed record what the screen asked for.
struct MovieLog {
    std::vector<std::string> started;
    bool available = true;
    bool stopped = false;
    int closed = 0;
};
// A global, because the hook lambdas capture nothing. SetUp resets it before each test.
MovieLog gMovies;

class LevelEndScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        gMovies = MovieLog{};
        FrontEndHooks& h = GetFrontEndHooks();
        // The name is recorded even when the answer is 0, so a test can see which movie was tried
        // and found missing.
        h.playMovie = [](const char* name, const Rect16&) {
            gMovies.started.push_back(name);
            return gMovies.available ? 1 : 0;
        };
        h.movieStopped = [] { return gMovies.stopped; };
        h.closeMovie = [] { ++gMovies.closed; };
        h.playSample = [](std::uint32_t, std::int16_t, int) { return -1; };
    }
    void TearDown() override {
        FrontEndHooksReset();
        ScreenTest::TearDown();
    }
    static void Ticks(LevelEndScreen& s, int n) {
        for (int i = 0; i < n; ++i) {
            s.Tick();
        }
    }
};

TEST_F(LevelEndScreenTest, AMissingMovieEndsItsModeAtOnce) {
    struct Case {
        std::uint16_t mode;
        const char* movie;
        LevelEndOutcome outcome;
        // Number of the tick that gives the outcome. One tick earlier it still has to be kNone, so
        // for mode 20 the 19th tick gives nothing and the 20th ends it.
        int ticks;
    };
    for (const Case& c : std::vector<Case>{{18, "Victory.mov", LevelEndOutcome::kGameEnded, 2},
                                           {19, "JumpM.mov", LevelEndOutcome::kRestart, 2},
                                           {20, "Extra1.mov", LevelEndOutcome::kMainMenu, 20}}) {
        // A fresh log in each round keeps the names of earlier modes out of the comparison with a
        // single movie.
        gMovies = MovieLog{};
        gMovies.available = false;
        auto* screen = new LevelEndScreen();
        screen->SetMode(c.mode);
        Ticks(*screen, c.ticks - 1);
        EXPECT_EQ(screen->Outcome(), LevelEndOutcome::kNone) << c.mode;
        screen->Tick();
        ASSERT_EQ(gMovies.started, std::vector<std::string>{c.movie});
        EXPECT_EQ(screen->Outcome(), c.outcome) << c.mode;
        // Restart and main menu are reported through Outcome alone, and the event is then 0.
        EXPECT_EQ(TakeEvent(), c.outcome == LevelEndOutcome::kGameEnded ? kGameEventGameEnded : 0) << c.mode;
        screen->Release();
    }
}

TEST_F(LevelEndScreenTest, AMovieIsSkippedOnlyAfterFortyOneTicks) {
    auto* screen = new LevelEndScreen();
    screen->SetMode(18);
    // The movie has started by the second tick. The 40 ticks that follow are counted from there,
    // not from the creation of the screen.
    Ticks(*screen, 2);
    ASSERT_EQ(gMovies.started.size(), 1u);
    Ticks(*screen, 40);
    screen->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, {}, 'A', 0));
    EXPECT_EQ(screen->Outcome(), LevelEndOutcome::kNone) << "40 ticks of the movie";
    // This is the movie's 41st tick, from which on the same key is accepted. The skip also has to
    // close the movie.
    screen->Tick();
    screen->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, {}, 'A', 0));
    EXPECT_EQ(screen->Outcome(), LevelEndOutcome::kGameEnded);
    EXPECT_EQ(gMovies.closed, 1);
    EXPECT_EQ(TakeEvent(), kGameEventGameEnded);
    screen->Release();
}

TEST_F(LevelEndScreenTest, VersusTextsEndAfterAHundredTicksAndAStoppedMovieEndsItsMode) {
    // Net mode 4 with option 0 set makes the game versus, so mode 17 shows "You Lose!" and runs on
    // the text's time.
    NetSetMode(4);
    GetSessionRoster().options[0] = 1;
    GetSessionRoster().options[1] = 0;
    auto* text = new LevelEndScreen();
    text->SetMode(17);
    Ticks(*text, 100);
    EXPECT_EQ(text->Outcome(), LevelEndOutcome::kNone);
    // The text stands for a full 100 ticks and the 101st ends it.
    text->Tick();
    EXPECT_EQ(text->Outcome(), LevelEndOutcome::kGameEnded);
    text->Release();

    NetSetMode(kNetModeSingle);
    auto* movie = new LevelEndScreen();
    movie->SetMode(19);
    Ticks(*movie, 5);
    EXPECT_EQ(movie->Outcome(), LevelEndOutcome::kNone);
    gMovies.stopped = true;
    // The screen asks the hook during Tick, so a stopped movie takes effect on the next tick.
    movie->Tick();
    EXPECT_EQ(movie->Outcome(), LevelEndOutcome::kRestart);
    // The log was not reset since the start of the test, so a count of 1 also shows that the text
    // screen closed no movie. A movie that stopped by itself is still closed.
    EXPECT_EQ(gMovies.closed, 1);
    movie->Release();
}

} // namespace
