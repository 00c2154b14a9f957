/*
 * Checks how the level choice steps through its entries and how the screen shows a level set and
 * hands it to the session roster. A free function does the stepping and is tested by table. For
 * the screen, hooks replace the loading of level sets with small made-up ones, and clicks are sent
 * as events that carry a button's id. Removing an id from Loadable makes that set fail to load,
 * which is how the failure path is reached.
 */
#include "game/frontend/level_choice_screen.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "game/frontend/tests/screen_fixture.h"
#include "game/world/level_set.h"

namespace {

// Choosing alone runs through entries 0 to 6. In a network game the rows stay on 7, or on 8 when
// it is versus, whatever the delta, and a versus start from 0 jumps to 8. Viewing runs from 2 to
// 6; index 0 lies below that range and counts as 2, so one step forward gives 3.
TEST(StepLevelChoiceEntryTest, EachModeStepsThroughItsEntriesAndWraps) {
    struct Case {
        int index;
        int delta;
        std::uint16_t mode;
        bool network;
        bool versus;
        int result;
    };
    for (const Case& c : std::vector<Case>{
             {0, 1, kLevelChoiceChoosing, false, false, 1},
             {6, 1, kLevelChoiceChoosing, false, false, 0},
             {0, -1, kLevelChoiceChoosing, false, false, 6},
             {7, 1, kLevelChoiceChoosing, true, false, 7},
             {8, 1, kLevelChoiceChoosing, true, true, 8},
             {8, -1, kLevelChoiceChoosing, true, true, 8},
             {0, 1, kLevelChoiceChoosing, true, true, 8},
             {6, 1, kLevelChoiceViewing, false, false, 2},
             {2, -1, kLevelChoiceViewing, false, false, 6},
             {0, 1, kLevelChoiceViewing, false, false, 3},
         }) {
        EXPECT_EQ(StepLevelChoiceEntry(c.index, c.delta, c.mode, c.network, c.versus), c.result)
            << c.index << " " << c.delta << " " << c.mode << c.network << c.versus;
    }
}

// Shared by all tests of this program, so SetUp fills it anew and a test may erase from it freely.
std::set<std::uint32_t>& Loadable() {
    static std::set<std::uint32_t> ids;
    return ids;
}

// Gives the caller a new set to own, which goes back through the destroy hook, or null when the id
// is not loadable. Set 18008 gets the levels 180080 to 180082, named L0 to L2.
LevelSet* LoadNamed(std::uint32_t id) {
    if (Loadable().count(id) == 0) {
        return nullptr;
    }
    auto* set = new LevelSet();
    set->id = id;
    LevelSetSetTitle(*set, ("Set " + std::to_string(id)).c_str());
    LevelSetSetCount(*set, 3);
    for (int i = 0; i < 3; ++i) {
        LevelSetSetEntry(*set, i, id * 10 + std::uint32_t(i), ("L" + std::to_string(i)).c_str());
    }
    return set;
}

class LevelChoiceScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ResetLevelSetProgress();
        // Written in the order of the entries, so 18008 is entry 0, 18010 entry 1, 18002 entry 6
        // and 18006 entry 8. The std::set itself does not keep that order.
        Loadable() = {18008, 18010, 18000, 18001, 18003, 18004, 18002, 18005, 18006};
        RosterLevelSetHooks h;
        h.load = LoadNamed;
        h.destroy = [](LevelSet* set) { DeleteLevelSet(set); };
        h.setId = [](const LevelSet* set) { return LevelSetGetId(*set); };
        SetRosterLevelSetHooks(h);
        screen_ = new LevelChoiceScreen();
        for (std::uint16_t id : {kChoiceSetTitle, kChoiceLevelLine}) {
            // No layout is loaded here, so the parts that the screen writes to are added by hand.
            AddTextPart(*screen_, id);
        }
        AddPicturePart(*screen_, kChoicePicture);
    }
    void TearDown() override {
        screen_->Release();
        // The roster is cleared while the hooks are still installed, because the set it holds is
        // destroyed through them.
        SessionRosterClear(GetSessionRoster());
        SetRosterLevelSetHooks(RosterLevelSetHooks{});
        ScreenTest::TearDown();
    }
    void Click(std::uint16_t id) {
        // The screen acts on the sender's id, so a bare widget on the stack can stand for a button
        // that the screen does not contain.
        Widget button(id);
        screen_->HandleEvent(UiEvent(&button, kUiClicked));
    }
    LevelChoiceScreen* screen_ = nullptr;
};

TEST_F(LevelChoiceScreenTest, LevelsWrapSetsStepAndASetThatFailsChangesNothing) {
    screen_->SetMode(kLevelChoiceChoosing);
    screen_->Activate();
    ASSERT_NE(screen_->Shown(), nullptr);
    EXPECT_EQ(LevelSetGetId(*screen_->Shown()), 18008u) << "the hub set in single play";
    EXPECT_STREQ(TextOf(*screen_, kChoiceLevelLine), "1) L0");
    // From level index 0 one step back wraps to index 2, which is shown counted from one as "3)".
    Click(kChoicePrevious);
    EXPECT_STREQ(TextOf(*screen_, kChoiceLevelLine), "3) L2");

    Click(kChoiceNextSet);
    EXPECT_EQ(LevelSetGetId(*screen_->Shown()), 18010u);
    EXPECT_STREQ(TextOf(*screen_, kChoiceSetTitle), "Set 18010");
    // 18000 is the next entry after 18010, so the following click meets a failed load and both set
    // and index have to stay.
    Loadable().erase(18000);
    Click(kChoiceNextSet);
    EXPECT_EQ(LevelSetGetId(*screen_->Shown()), 18010u) << "nothing changes";
    EXPECT_EQ(screen_->ProgressIndex(), 1);
    // The first click goes from entry 1 to 0, the second wraps from 0 to 6.
    Click(kChoicePreviousSet);
    Click(kChoicePreviousSet);
    EXPECT_EQ(LevelSetGetId(*screen_->Shown()), 18002u) << "wrapped to entry 6";

    Click(kChoiceTake);
    const LevelSet* taken = SessionRosterGetLevelSet(GetSessionRoster());
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken, screen_->Shown()) << "the roster gets its own copy";
    EXPECT_EQ(LevelSetGetId(*taken), 18002u);
}

TEST_F(LevelChoiceScreenTest, AVersusGameCyclesOnlyThroughItsOneSet) {
    NetSetMode(4);
    GetSessionRoster().options[0] = 1;
    screen_->SetMode(kLevelChoiceChoosing);
    screen_->Activate();
    ASSERT_NE(screen_->Shown(), nullptr);
    EXPECT_EQ(LevelSetGetId(*screen_->Shown()), 18006u);
    // The other ids are loadable here, so staying on 18006 comes from the stepping and not from a
    // failed load.
    for (std::uint16_t id : {kChoiceNextSet, kChoicePreviousSet, kChoiceNextSet}) {
        Click(id);
        EXPECT_EQ(LevelSetGetId(*screen_->Shown()), 18006u);
        EXPECT_EQ(screen_->ProgressIndex(), 8);
    }
}

} // namespace
