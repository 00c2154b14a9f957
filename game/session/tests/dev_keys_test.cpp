#include "game/session/dev_keys.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "platform/window.h"

namespace {

std::set<std::uint32_t> gKeys;
std::vector<std::string> gMessages;
std::vector<char> gCommands;
std::set<std::uint16_t> gMonks;

class DevKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        DevKeysReset();
        GameViewReset();
        ProjectionReset();
        gKeys.clear();
        gMessages.clear();
        gCommands.clear();
        gMonks.clear();
        DevKeyHooks& h = GetDevKeyHooks();
        h.keyDown = [](std::uint32_t key) { return gKeys.count(key) != 0; };
        h.showMessage = [](const char* text) { gMessages.emplace_back(text); };
        h.setPlayCommand = [](char c) { gCommands.push_back(c); };
        h.monkCount = [] { return int(gMonks.size()); };
        h.characterExists = [](std::uint16_t id) { return gMonks.count(id) != 0; };
        MainLoopReset();
        SetRunFlags(kRunFlagsPlaying);
    }
    void TearDown() override {
        DevKeysReset();
        GameViewReset();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            PollDevHotKeys();
        }
    }
};

TEST_F(DevKeysTest, HeldAltSTogglesScrollingOnceAndAgainAfterARelease) {
    SetDevHotKeysEnabled(1);
    gKeys = {platform::VK_MENU, 'S'};
    Frames(4);
    EXPECT_EQ(GameViewIsScrolling(), 0);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"Scrolling Disabled"}));
    gKeys.clear();
    Frames(1);
    gKeys = {platform::VK_MENU, 'S'};
    Frames(3);
    EXPECT_EQ(GameViewIsScrolling(), 1);
    EXPECT_EQ(gMessages.back(), "Scrolling Enabled");
    EXPECT_EQ(gMessages.size(), 2u);
}

TEST_F(DevKeysTest, WorldCommandsNeedTheDeveloperKeys) {
    gKeys = {platform::VK_MENU, 'S'};
    Frames(2);
    gKeys = {platform::VK_F4};
    Frames(2);
    EXPECT_EQ(GameViewIsScrolling(), 1);
    EXPECT_TRUE(gCommands.empty());
}

TEST_F(DevKeysTest, HeldFunctionKeysActOncePerPress) {
    SetDevHotKeysEnabled(1);
    gKeys = {platform::VK_F4};
    Frames(5);
    EXPECT_EQ(gCommands, (std::vector<char>{'*'}));
    gKeys.clear();
    Frames(1);
    gKeys = {platform::VK_F3};
    Frames(3);
    EXPECT_EQ(gCommands, (std::vector<char>{'*', ','}));

    gKeys = {platform::VK_F2};
    Frames(4);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"Glimmerpit2 v1.00"}));
}

TEST_F(DevKeysTest, AnAltCombinationIsUsedUntilAltGoesUp) {
    SetDevHotKeysEnabled(1);
    int starts = 0;
    static int* startsPtr = nullptr;
    startsPtr = &starts;
    GetDevKeyHooks().chooseAndStartLevel = [] { ++*startsPtr; };
    gKeys = {platform::VK_MENU, 'L'};
    Frames(2);
    EXPECT_EQ(starts, 1);
    gKeys = {platform::VK_MENU, 'S'}; // Alt still down: used
    Frames(2);
    EXPECT_EQ(GameViewIsScrolling(), 1);
    gKeys = {'S'};
    Frames(1);
    gKeys = {platform::VK_MENU, 'S'};
    Frames(1);
    EXPECT_EQ(GameViewIsScrolling(), 0);
}

TEST_F(DevKeysTest, AltArrowsNudgeTheViewByTwentyAndReleaseResets) {
    struct Case {
        std::uint32_t key;
        int dx;
        int dy;
    };
    const Case cases[] = {{platform::VK_LEFT, -20, 0},
                          {platform::VK_RIGHT, 20, 0},
                          {platform::VK_UP, 0, -20},
                          {platform::VK_DOWN, 0, 20}};
    for (const Case& c : cases) {
        gKeys.clear();
        Frames(1);
        EXPECT_FALSE(GameViewNudgeActive());
        GameViewFollowCell(CellPoint{5, 5, 1});
        LevelPixel before;
        GetViewOrigin(before);
        gKeys = {platform::VK_MENU, c.key};
        Frames(1);
        EXPECT_TRUE(GameViewNudgeActive());
        GameViewTrack(0);
        LevelPixel after;
        GetViewOrigin(after);
        EXPECT_EQ(after.x - before.x, c.dx) << c.key;
        EXPECT_EQ(after.y - before.y, c.dy) << c.key;
    }
    gKeys = {platform::VK_LEFT};
    Frames(1);
    EXPECT_FALSE(GameViewNudgeActive()) << "arrows without Alt do not nudge";
}

TEST_F(DevKeysTest, MaskSelectionStepsModulo256) {
    SetDevHotKeysEnabled(1);
    GameViewSelectMask(0);
    gKeys = {platform::VK_MENU, platform::VK_F7};
    Frames(3);
    EXPECT_EQ(GameViewSelectedMask(), 255);
    gKeys.clear();
    Frames(1);
    gKeys = {platform::VK_MENU, platform::VK_F8};
    Frames(1);
    EXPECT_EQ(GameViewSelectedMask(), 0);
}

TEST_F(DevKeysTest, InspectorWrapsOverTheMonks) {
    gMonks = {100, 101, 102};
    struct Case {
        std::uint16_t from;
        int step;
        std::uint16_t to;
    };
    const Case cases[] = {{102, 1, 100}, {100, -1, 102}, {0, 1, 100}, {0, -1, 102}, {101, 1, 102}};
    for (const Case& c : cases) {
        InspectorSetCharacter(c.from);
        InspectorStepMonk(c.step);
        EXPECT_EQ(InspectedCharacter(), c.to) << c.from << " by " << c.step;
        EXPECT_TRUE(GameViewIsFollowing(c.to));
    }
    gMonks.clear();
    InspectorSetCharacter(101);
    InspectorStepMonk(1);
    EXPECT_EQ(InspectedCharacter(), 0);
    gMonks = {100, 102}; // 101 gone: the step skips it
    InspectorSetCharacter(100);
    InspectorStepMonk(1);
    EXPECT_EQ(InspectedCharacter(), 100) << "with two Monks the ids wrap at 102";
}

} // namespace
