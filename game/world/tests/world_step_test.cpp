/*
 * Checks the order in which StepWorld runs its parts and how volumes enter and leave the animated
 * list it walks. The hooks write to a shared log or hand out the fixture's lists, so one
 * comparison of the log shows both what ran and in which order.
 */
#include "game/world/world_step.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/volume.h"
#include "game/world/world_hooks.h"

namespace {

std::vector<std::string> gLog;
// The hooks are lambdas without captures, so they reach the fixture's lists through these globals,
// which SetUp points at the current test's members.
VolumeList* gAnimated = nullptr;
SkinList* gSkins = nullptr;
std::uint16_t gSimulating = 1;

// Logs its x on each update and can then leave the animated list, or leave and rejoin, in the
// middle of the walk.
class LoggingVolume : public Volume {
public:
    explicit LoggingVolume(std::int16_t x, bool leave = false, bool rejoin = false) : leave_(leave), rejoin_(rejoin) {
        cell = {x, 0, 0};
    }
    void Update(std::uint32_t) override {
        gLog.push_back("volume " + std::to_string(cell.x));
        if (leave_) {
            VolumeLeaveAnimated(*this);
        }
        if (rejoin_) {
            VolumeJoinAnimated(*this);
        }
    }

private:
    bool leave_;
    bool rejoin_;
};

class LoggingSkin : public VolumeSkin {
public:
    void Update(std::uint32_t) override { gLog.push_back("skin " + std::to_string(key)); }
};

class WorldStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        gSimulating = 1;
        gAnimated = &animated_;
        gSkins = &skins_;
        WorldHooks hooks;
        hooks.simulating = [] { return gSimulating; };
        hooks.characterStep = [](const PlayerControlMap*) { gLog.push_back("characters"); };
        hooks.itemListTick = [] { gLog.push_back("items"); };
        hooks.itemListTickDisplay = [] { gLog.push_back("items shown"); };
        hooks.animatedVolumes = [] { return gAnimated; };
        hooks.activeSkins = [] { return gSkins; };
        SetWorldHooks(hooks);
    }
    void TearDown() override {
        animated_.RemoveAll();
        skins_.RemoveAll();
        ResetWorldHooks();
    }

    VolumeList animated_{4, 4};
    SkinList skins_{4, 4};
};

TEST_F(WorldStepTest, TheSimulatingSideStepsEverythingInOrder) {
    LoggingVolume a(2);
    LoggingVolume b(1);
    VolumeJoinAnimated(a);
    VolumeJoinAnimated(b);
    LoggingSkin s;
    s.key = 4;
    skins_.Insert(&s);
    StepWorld(nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"characters", "items", "volume 2", "volume 1", "skin 4"}));
}

// The volume is in the list, yet its update must not appear in the log.
TEST_F(WorldStepTest, ASideThatDoesNotSimulateOnlyShowsItsItems) {
    LoggingVolume a(2);
    VolumeJoinAnimated(a);
    gSimulating = 0;
    StepWorld(nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"items shown"}));
}

// Removing an entry moves the later ones up, so a plain index walk would skip a volume. Volume 3
// leaves for good, 2 returns and 1 stays, which makes the final count 2.
TEST_F(WorldStepTest, AVolumeLeavingDuringItsUpdateDoesNotMakeTheNextMissItsTurn) {
    LoggingVolume a(3, true);
    LoggingVolume b(2, true, true); // leaves and comes back: still one update
    LoggingVolume c(1);
    for (Volume* v : {static_cast<Volume*>(&a), static_cast<Volume*>(&b), static_cast<Volume*>(&c)}) {
        VolumeJoinAnimated(*v);
    }
    StepWorld(nullptr);
    EXPECT_EQ(gLog, (std::vector<std::string>{"characters", "items", "volume 3", "volume 2", "volume 1"}));
    EXPECT_EQ(animated_.count, 2);
}

TEST_F(WorldStepTest, AnimationsJoinAndLeaveTheAnimatedList) {
    Volume v;
    VolumeSetPosition(v, {5, 5, 5});
    // Queuing joins the list at once, but the id 400 takes effect only at the next Update.
    VolumeQueueAnimation(v, 400);
    EXPECT_EQ(animated_.count, 1);
    v.Update(0);
    EXPECT_EQ(v.animationId, 400u);
    EXPECT_EQ(animated_.count, 1);
    // Animation id 0 means none, so the volume leaves; a nonzero id brings it back.
    v.SetAnimation(0, 0, kAnimForward, 0);
    EXPECT_EQ(animated_.count, 0);
    v.SetAnimation(401, 0, kAnimForward, 0);
    EXPECT_EQ(animated_.count, 1);
    // Shares v's cell without having joined, so removal has to match the volume itself and not its
    // cell.
    Volume twin;
    VolumeSetPosition(twin, {5, 5, 5});
    VolumeLeaveAnimated(twin); // another volume of the cell keeps its entry
    EXPECT_EQ(animated_.count, 1);
}

// Without this, the list would keep a pointer to freed memory for the next step to call.
TEST_F(WorldStepTest, ADeletedVolumeLeavesTheAnimatedList) {
    auto* v = new Volume();
    VolumeJoinAnimated(*v);
    ASSERT_EQ(animated_.count, 1);
    delete v;
    EXPECT_EQ(animated_.count, 0);
}

} // namespace
