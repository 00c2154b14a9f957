/*
 * Checks how seconds turn into text and how a finished level's result is spread over the screen's
 * widgets. Each case builds a screen by hand from the parts it needs, calls FindParts once they
 * exist, and then fills it.
 */
#include "game/frontend/best_times_screen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/frontend/tests/screen_fixture.h"

namespace {

TEST(BestTimeTextTest, NoPreviousBestShowsDashesElseMinutesAndSeconds) {
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // Zero and negative times count as no time. 754 seconds are 12 minutes and 34 seconds, and
    // seconds below ten get a leading zero.
    for (const Case& c :
         std::vector<Case>{{0, "-----"}, {-1, "-----"}, {1, "0:01"}, {59, "0:59"}, {60, "1:00"}, {754, "12:34"}}) {
        EXPECT_STREQ(BestTimeText(c.seconds).data(), c.text) << c.seconds;
    }
}

class BestTimesScreenTest : public ScreenTest {};

TEST_F(BestTimesScreenTest, FillsTextsAndShowsPlacesOnlyForPlacesZeroToFour) {
    struct Case {
        int place;
        const char* text;
        std::uint16_t shown;
    };
    for (const Case& c : std::vector<Case>{{0, "1st", 1}, {2, "3rd", 1}, {4, "5th", 1}, {5, "", 0}, {-1, "", 0}}) {
        auto* screen = new BestTimesScreen();
        for (std::uint16_t id : {kBestTimesLevelName, kBestTimesPrevious, kBestTimesNew, kBestTimesPlace}) {
            AddTextPart(*screen, id);
        }
        for (int i = 0; i < kBestTimesPlaces; ++i) {
            AddPlainPart(*screen, std::uint16_t(kBestTimesFirstPlace + i));
        }
        screen->FindParts();
        screen->Fill("Glass Steps", 0, 125, c.place);
        EXPECT_STREQ(TextOf(*screen, kBestTimesLevelName), "Glass Steps");
        EXPECT_STREQ(TextOf(*screen, kBestTimesPrevious), "-----");
        EXPECT_STREQ(TextOf(*screen, kBestTimesNew), "2:05");
        EXPECT_STREQ(TextOf(*screen, kBestTimesPlace), c.text) << c.place;
        // The place widgets appear or vanish together, whichever place was reached.
        for (int i = 0; i < kBestTimesPlaces; ++i) {
            EXPECT_EQ(screen->FindWidget(std::uint16_t(kBestTimesFirstPlace + i))->IsVisible(), c.shown) << c.place;
        }
        // A second fill of the same screen must replace the dashes with a real time: 61 seconds
        // give 1:01.
        screen->Fill("Glass Steps", 61, 30, c.place);
        EXPECT_STREQ(TextOf(*screen, kBestTimesPrevious), "1:01");
        screen->Release();
    }
}

} // namespace
