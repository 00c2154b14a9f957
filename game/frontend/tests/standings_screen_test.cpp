/*
 * Checks how scores become ordered player and team rows, and how the standings screen shows them.
 * The first tests call ComputeStandings directly on entries built by Make. The screen test instead
 * supplies entries and names through the standings source, builds the rows by hand and reads back
 * their texts and visibility, then releases F1 to see when the game resumes.
 */
#include "game/frontend/standings_screen.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/frontend/player_slot_widget.h"
#include "game/frontend/tests/screen_fixture.h"
#include "game/session/game_events.h"
#include "platform/window.h"

namespace {

using Entries = std::array<StandingsEntry, kStandingsPlayers>;

// The position in the list is the player's id. Slots beyond the list stay value-initialised and
// count as not playing.
Entries Make(const std::vector<std::pair<int, std::uint16_t>>& scoresAndColours) {
    Entries e{};
    for (std::size_t i = 0; i < scoresAndColours.size(); ++i) {
        e[i] = StandingsEntry{true, scoresAndColours[i].first, scoresAndColours[i].second};
    }
    return e;
}

TEST(ComputeStandingsTest, PlayersAreSortedHighestFirstAndOnlyPlayersGetRows) {
    Entries e = Make({{2, 0}, {5, 1}, {-1, 2}, {5, 3}});
    // A score of 9 would come first, but the slot is not playing and so gets no row.
    e[5] = StandingsEntry{false, 9, 0};
    const Standings s = ComputeStandings(e, false);
    ASSERT_EQ(s.playerRows, 4);
    std::vector<std::uint16_t> ids;
    for (int i = 0; i < s.playerRows; ++i) {
        ids.push_back(s.players[std::size_t(i)].id);
    }
    // Players 1 and 3 both have 5 points and keep the order of their ids; then come player 0 with
    // 2 and player 2 with -1.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{1, 3, 0, 2}));
    EXPECT_EQ(s.players[3].score, -1);
    EXPECT_EQ(s.teamRows, 0) << "no team rows unless the game counts teams";
}

TEST(ComputeStandingsTest, TwoPlayersOfOneColourMakeOneTeamRow) {
    struct Case {
        Entries entries;
        std::vector<StandingsRow> teams;
    };
    // In the first case colour 4 adds up 2 and 3 to 5. The second has five colours but only four
    // team rows, so colour 3, last among the equal scores, drops out. In the third, colour 9 gets
    // no team row despite its 7 points.
    for (const Case& c : std::vector<Case>{
             {Make({{2, 4}, {3, 4}, {1, 6}}), {{4, 5}, {6, 1}}},
             {Make({{1, 0}, {1, 1}, {1, 2}, {1, 3}, {9, 4}}), {{4, 9}, {0, 1}, {1, 1}, {2, 1}}},
             {Make({{7, 9}, {1, 2}}), {{2, 1}}},
         }) {
        const Standings s = ComputeStandings(c.entries, true);
        ASSERT_EQ(s.teamRows, int(c.teams.size()));
        for (std::size_t i = 0; i < c.teams.size(); ++i) {
            EXPECT_EQ(s.teams[i].id, c.teams[i].id) << i;
            EXPECT_EQ(s.teams[i].score, c.teams[i].score) << i;
        }
    }
}

class StandingsScreenTest : public ScreenTest {
protected:
    void TearDown() override {
        StandingsSourceReset();
        ScreenTest::TearDown();
    }
};

TEST_F(StandingsScreenTest, RowsFollowTheOptionAndF1OpeningIsForgotten) {
    // Only ids 0 and 1 play, with 0 and 3 points and the same colour. Bob therefore stands above
    // Ann, and their team has 3 points.
    GetStandingsSource().entry = [](std::uint16_t id) {
        return id < 2 ? StandingsEntry{true, int(id) * 3, 5} : StandingsEntry{};
    };
    GetStandingsSource().name = [](std::uint16_t id) { return id == 0 ? "Ann" : "Bob"; };
    auto* screen = new StandingsScreen();
    for (std::uint16_t id = 1; id <= 12; ++id) {
        // Parts by place, with ids of their own: the rows take 1-12.
        auto* row = new PlayerSlotWidget(id);
        AddTextPart(*row, 2004);
        AddTextPart(*row, 2003);
        AddPlainPart(*row, 2002);
        AddPicturePart(*row, 2001);
        AddPicturePart(*row, kSlotPictureButton);
        screen->AddChild(row);
    }
    // With option 0 the first team row, row 9, is shown; with 1 it is hidden. Row 10 stays hidden
    // in both passes, as there is only one team.
    for (std::uint16_t option2 : {0, 1}) {
        GetSessionRoster().options[2] = option2;
        // F1 is held while the screen opens, so its first release belongs to the opening and gives
        // no event. The second release resumes the game. The second pass shows that activating the
        // same screen again repeats this.
        Keys()[platform::VK_F1] = true;
        screen->Activate();
        EXPECT_STREQ(TextOf(*screen->FindWidget(1), 2003), "Bob");
        EXPECT_STREQ(TextOf(*screen->FindWidget(1), 2004), "3");
        EXPECT_STREQ(TextOf(*screen->FindWidget(2), 2003), "Ann");
        EXPECT_EQ(screen->FindWidget(3)->IsVisible(), 0);
        EXPECT_EQ(screen->FindWidget(9)->IsVisible(), option2 == 0 ? 1 : 0);
        EXPECT_EQ(screen->FindWidget(10)->IsVisible(), 0);
        if (option2 == 0) {
            EXPECT_STREQ(TextOf(*screen->FindWidget(9), 2004), "3");
        }
        screen->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, {}, platform::VK_F1, 0));
        EXPECT_EQ(TakeEvent(), 0);
        screen->KeyUp(UiEvent(platform::WM_KEYUP, nullptr, {}, platform::VK_F1, 0));
        EXPECT_EQ(TakeEvent(), kGameEventResume);
    }
    screen->Release();
}

} // namespace
