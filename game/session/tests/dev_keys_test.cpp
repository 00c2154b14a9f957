/*
 * Plays a scripted keyboard to PollDevHotKeys and checks what the developer keys and the Monk
 * inspector do. A test puts the keys that are down into gKeys and calls Frames, one poll per
 * frame; the hooks installed by SetUp answer from the globals and write down each call there. A
 * frame without a key stands for its release, which is what lets the same key act again. The
 * inspector tests call its functions directly and read back the character, the lines or the calls.
 */
#include "game/session/dev_keys.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/world.h"
#include "platform/window.h"

namespace {

// The hooks set in SetUp capture nothing, so what they read and record lives in these globals.
// SetUp empties them, because they outlast a single test.
std::set<std::uint32_t> gKeys;
std::vector<std::string> gMessages;
std::vector<char> gCommands;
std::set<std::uint16_t> gMonks;
std::vector<std::string> gGroup;
Character* gLocal = nullptr;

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
        gGroup.clear();
        gLocal = nullptr;
        DevKeyHooks& h = GetDevKeyHooks();
        h.keyDown = [](std::uint32_t key) { return gKeys.count(key) != 0; };
        h.showMessage = [](const char* text) { gMessages.emplace_back(text); };
        h.setPlayCommand = [](char c) { gCommands.push_back(c); };
        // The count and the existence check answer from the same set, so one assignment to gMonks
        // changes both together.
        h.monkCount = [] { return int(gMonks.size()); };
        h.characterExists = [](std::uint16_t id) { return gMonks.count(id) != 0; };
        h.localCharacter = [] { return gLocal; };
        h.changeForm = [](Character&) { gGroup.push_back("form"); };
        h.itemEffect = [](Character&, int kind) { gGroup.push_back("effect " + std::to_string(kind)); };
        h.fillInventories = [] { gGroup.push_back("fill"); };
        h.setControlledCharacter = [](std::uint16_t id) { gGroup.push_back("control " + std::to_string(id)); };
        h.showMonkPath = [](std::uint16_t id, bool on) {
            gGroup.push_back("path " + std::to_string(id) + (on ? " on" : " off"));
        };
        MainLoopReset();
        // Set after the main loop reset, so that the reset cannot take the playing state away
        // again.
        SetRunFlags(kRunFlagsPlaying);
    }
    void TearDown() override {
        DevKeysReset();
        GameViewReset();
    }
    // Keys do not change between these polls, so Frames(4) is a key held for four frames, not four
    // presses.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            PollDevHotKeys();
        }
    }
};

// Four polls with the keys down must give one toggle and one message. The empty frame is the
// release; without it the second press would count as the first one still held.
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

// SetDevHotKeysEnabled is never called here, so Alt+S and F4 must leave both scrolling and the
// play commands alone.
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

    // F2 follows F3 without an empty frame between them: a different key acts at once, and only
    // the same key has to go up first. The exact message list also shows that F3 and F4 put up no
    // text.
    gKeys = {platform::VK_F2};
    Frames(4);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"Glimmerpit2 v1.00"}));
}

// A scripted run tells from the trace whether the player moved: F11's line goes to stderr with the local
// player's cell once per press, and only when tracing is on.
TEST_F(DevKeysTest, F11TracesTheLocalPlayersCellOncePerPressWhenTracing) {
    // The developer keys stay off in this test, so F11 works without them. The message is shown in
    // all three cases, even with tracing off; only the line on stderr depends on GP2_TRACE.
    Character local;
    local.position = {3, -1, 12};
    struct Case {
        const char* trace;
        Character* player;
        const char* expected;
    };
    const Case cases[] = {{"1", &local, "gp2: F11: \"\" cell 3,-1,12\n"},
                          {"1", nullptr, "gp2: F11: \"\" no player\n"},
                          {"0", &local, ""}};
    for (const Case& c : cases) {
        setenv("GP2_TRACE", c.trace, 1);
        gLocal = c.player;
        gMessages.clear();
        gKeys = {platform::VK_F11};
        ::testing::internal::CaptureStderr();
        Frames(3);
        gKeys.clear();
        // The release is polled before the capture ends, so a second line printed when the key
        // goes up would be caught as well. It also makes the next case a new press.
        Frames(1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected) << c.trace;
        EXPECT_EQ(gMessages, std::vector<std::string>{""});
    }
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that run later.
    unsetenv("GP2_TRACE");
}

TEST_F(DevKeysTest, AnAltCombinationIsUsedUntilAltGoesUp) {
    SetDevHotKeysEnabled(1);
    int starts = 0;
    // The hook captures nothing and reaches the local counter through this static pointer.
    static int* startsPtr = nullptr;
    startsPtr = &starts;
    GetDevKeyHooks().chooseAndStartLevel = [] { ++*startsPtr; };
    gKeys = {platform::VK_MENU, 'L'};
    Frames(2);
    EXPECT_EQ(starts, 1);
    gKeys = {platform::VK_MENU, 'S'}; // Alt still down: used
    Frames(2);
    EXPECT_EQ(GameViewIsScrolling(), 1);
    // Alt goes up while S stays down, and that is enough: with Alt pressed again the combination
    // acts, although S was never released.
    gKeys = {'S'};
    Frames(1);
    gKeys = {platform::VK_MENU, 'S'};
    Frames(1);
    EXPECT_EQ(GameViewIsScrolling(), 0);
}

// The developer keys are off here too, so the nudge does not depend on them.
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
        // Each case starts from released keys, which end the nudge of the case before it;
        // otherwise the first origin would already be shifted.
        gKeys.clear();
        Frames(1);
        EXPECT_FALSE(GameViewNudgeActive());
        GameViewFollowCell(CellPoint{5, 5, 1});
        LevelPixel before;
        GetViewOrigin(before);
        gKeys = {platform::VK_MENU, c.key};
        Frames(1);
        EXPECT_TRUE(GameViewNudgeActive());
        // The nudge reaches the view origin when the view is tracked, so this call has to come
        // before the second reading.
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

// Down from 0 gives 255 and up from 255 gives 0. Three held frames still make one step; three
// steps would end at 253.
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

// Monk ids start at 100, and three Monks give 100 to 102: one up from 102 is 100, one down from
// 100 is 102. From 0, nobody inspected, a step up enters at the first id and a step down at the
// last.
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
    // Without Monks there is nothing to step to, and the inspected character becomes 0.
    gMonks.clear();
    InspectorSetCharacter(101);
    InspectorStepMonk(1);
    EXPECT_EQ(InspectedCharacter(), 0);
    gMonks = {100, 102}; // 101 gone: the step skips it
    InspectorSetCharacter(100);
    InspectorStepMonk(1);
    EXPECT_EQ(InspectedCharacter(), 100) << "with two Monks the ids wrap at 102";
}

// Unlike Alt+L followed by Alt+S, these keys can follow each other while Alt stays down; each
// needs only its own release.
TEST_F(DevKeysTest, TheCharacterGroupActsOnTheLocalCharacterOncePerKeyWhileAltIsHeld) {
    Character local;
    local.position = {3, 3, 5};
    gLocal = &local;
    SetDevHotKeysEnabled(1);
    gKeys = {platform::VK_MENU};
    struct Case {
        std::uint32_t key;
        const char* call; // null: the character's own queue
    };
    const Case cases[] = {{'B', "form"}, {'I', "effect 18"}, {'K', "effect 19"}, {'8', "fill"}};
    for (const Case& c : cases) {
        gGroup.clear();
        gKeys.insert(c.key);
        Frames(3);
        gKeys.erase(c.key); // Alt stays down: the next key of the group acts at once
        Frames(1);
        EXPECT_EQ(gGroup, std::vector<std::string>{c.call}) << char(c.key);
    }
    gKeys.insert('T');
    Frames(2);
    // T calls no hook: it queues the teleport state plus the character's facing on the character
    // itself.
    EXPECT_EQ(local.queuedAnimation, kStateTeleport + CharacterGetFacing(local, 0));
    gKeys.erase('T');
    Frames(1);
    local.queuedAnimation = 0;
    // T was released before this press, so only the running teleport can be what keeps the queue
    // empty.
    local.animationId = kStateTeleport + 2; // already on its way
    gKeys.insert('T');
    Frames(1);
    EXPECT_EQ(local.queuedAnimation, 0u);
}

// Alt+B stays down while one condition after another is changed: keys off, then a network game,
// then no character. Each must be enough to stop the group by itself.
TEST_F(DevKeysTest, TheCharacterGroupNeedsTheKeysSinglePlayAndACharacter) {
    Character local;
    gKeys = {platform::VK_MENU, 'B'};
    gLocal = &local;
    Frames(1);
    EXPECT_TRUE(gGroup.empty()) << "developer keys off";
    SetDevHotKeysEnabled(1);
    GetDevKeyHooks().networkGame = [] { return true; };
    Frames(1);
    EXPECT_TRUE(gGroup.empty()) << "network game";
    GetDevKeyHooks().networkGame = [] { return false; };
    gLocal = nullptr;
    Frames(1);
    EXPECT_TRUE(gGroup.empty()) << "no character";
    // B was refused, so Alt is still unused and Alt+S acts. The second Alt+S comes without Alt
    // having gone up and must do nothing, so one message is expected.
    gKeys = {platform::VK_MENU, 'S'};
    Frames(1);
    gKeys = {platform::VK_MENU};
    Frames(1);
    gKeys = {platform::VK_MENU, 'S'};
    Frames(1);
    EXPECT_EQ(gMessages, std::vector<std::string>{"Scrolling Disabled"})
        << "Alt used by Alt+S stays used until Alt goes up, whatever the group does";
}

TEST_F(DevKeysTest, InspectorOperationsAndLines) {
    World* world = NewWorld();
    ASSERT_NE(world, nullptr);
    auto* monk = new Character;
    monk->id = 101;
    monk->position = {4, 5, 6};
    // The Monk goes into the World's actors and is not deleted by the test.
    ASSERT_EQ(world->actors->Insert(monk), 1);
    char lines[5][64];
    // Until the monkInfo hook is set further down, the inspector has only the character to go by:
    // id and cell are filled, both ranges read Full and the home line is empty.
    InspectorFormatLines(lines);
    for (const auto& line : lines) {
        EXPECT_STREQ(line, "") << "nobody inspected";
    }
    InspectorSetCharacter(101);
    InspectorFormatLines(lines);
    EXPECT_STREQ(lines[0], "101");
    EXPECT_STREQ(lines[1], "V = Full");
    EXPECT_STREQ(lines[2], "M = Full");
    EXPECT_STREQ(lines[3], "C = 4 5 6");
    EXPECT_STREQ(lines[4], "");
    GetDevKeyHooks().monkInfo = [](std::uint16_t, InspectorMonkInfo& info) {
        info.viewMode = 1;
        info.viewRange[0] = 3;
        info.viewRange[1] = 4;
        info.viewRange[2] = 1;
        info.bounded = true;
        info.canBreak = true;
        info.moveRange[0] = 5;
        info.moveRange[1] = 6;
        info.moveRange[2] = 2;
        info.home[0] = 7;
        info.home[1] = 8;
        info.home[2] = 9;
        return true;
    };
    InspectorFormatLines(lines);
    EXPECT_STREQ(lines[1], "V = 3 4 1");
    EXPECT_STREQ(lines[2], "M = 5 6 2 CanBreak");
    EXPECT_STREQ(lines[4], "H = 7 8 9");

    InspectorQueueMonkAnimation();
    EXPECT_EQ(monk->queuedAnimation, kInspectorAnimation);
    InspectorControlMonk();
    InspectorShowMonkPath(true);
    // Releasing control goes back to the local character, so its id is fixed first; it then shows
    // up in both the recorded call and the followed id.
    SetLocalCharacterId(0);
    InspectorReleaseControl();
    EXPECT_EQ(gGroup, (std::vector<std::string>{"control 101", "path 101 on", "control 0"}));
    EXPECT_TRUE(GameViewIsFollowing(0));
    DeleteWorld(world);
}

} // namespace
