/*
 * Checks which calls an emitter makes to the sound layer, and in what order, as its effects are
 * added, moved, paused, removed or destroyed with it. The fixture installs a table of lambdas that
 * append their requests to gCalls as text, and a test compares that list with the one it expects.
 * The lambdas capture nothing, so they share the file's globals, which SetUp clears before each
 * fixture test. The final test runs without the table.
 */
#include "game/world/sound_emitter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A recording double of the sound layer: effects with bit 0 set loop, each on channel (effect & 0xF).
std::vector<std::string> gCalls;
// The channels paused at the moment. A test may add one by hand to act as another pauser.
std::vector<int> gPaused;

// The queries and forget leave no line in gCalls, so an expected list names only moves, removals,
// detachments, pauses and resumes.
SoundEmitterSoundOps RecordingOps() {
    SoundEmitterSoundOps ops{};
    ops.move = [](const void*, std::uint32_t e, std::int16_t x, std::int16_t y, std::int16_t z) {
        gCalls.push_back("move " + std::to_string(e) + " " + std::to_string(x) + "," + std::to_string(y) + "," +
                         std::to_string(z));
        return 1;
    };
    ops.remove = [](const void*, std::uint32_t e) {
        gCalls.push_back("remove " + std::to_string(e));
        return 1;
    };
    ops.detach = [](const void*, std::uint32_t e) { gCalls.push_back("detach " + std::to_string(e)); };
    ops.forget = [](const void*) {};
    // For example 0x80000015 has bit 0 set, so it loops, and its low four bits give channel 5.
    // 0x80000004 has bit 0 clear, so it does not loop.
    ops.isLooping = [](std::uint32_t e) { return static_cast<int>(e & 1); };
    ops.channelOf = [](std::uint32_t e) { return static_cast<int>(e & 0xF); };
    ops.pauseChannel = [](int c) {
        gCalls.push_back("pause " + std::to_string(c));
        gPaused.push_back(c);
        return 1;
    };
    ops.resumeChannel = [](int c) {
        gCalls.push_back("resume " + std::to_string(c));
        std::erase(gPaused, c);
        return 1;
    };
    ops.isChannelPaused = [](int c) { return std::find(gPaused.begin(), gPaused.end(), c) != gPaused.end() ? 1 : 0; };
    return ops;
}

class SoundEmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gPaused.clear();
        SoundEmitterSetSoundOps(&ops_);
    }
    // The installed pointer refers to the member ops_, so it has to be withdrawn before the
    // fixture object is destroyed.
    void TearDown() override { SoundEmitterSetSoundOps(nullptr); }

    // Gives the effects in slot order, and an empty vector for an emitter that has no set yet.
    static std::vector<std::uint32_t> Effects(const SoundEmitter& e) {
        std::vector<std::uint32_t> out;
        for (int i = 0; e.entries != nullptr && i < e.entries->count; ++i) {
            out.push_back(e.entries->Get(i)->effect);
        }
        return out;
    }

    SoundEmitterSoundOps ops_ = RecordingOps();
};

// The second add also returns 1, but overwrites the first entry: sound 7 becomes 9 and keep 0
// becomes 1.
TEST_F(SoundEmitterTest, TheSameEffectTwiceKeepsOneEntryWithTheLaterValues) {
    SoundEmitter e;
    EXPECT_EQ(SoundEmitterCount(e), 0);
    EXPECT_EQ(SoundEmitterAdd(e, 0x80000010u, 7, 0), 1);
    EXPECT_EQ(SoundEmitterAdd(e, 0x80000010u, 9, 1), 1);
    ASSERT_EQ(SoundEmitterCount(e), 1);
    EXPECT_EQ(e.entries->Get(0)->soundId, 9u);
    EXPECT_EQ(e.entries->Get(0)->keep, 1);
    EXPECT_EQ(e.entries->capacity, kSoundEntrySetCapacity);
    EXPECT_EQ(e.entries->growth, kSoundEntrySetGrowth);
}

TEST_F(SoundEmitterTest, StopTransientRemovesTheUnkeptFromTheLastSlot) {
    SoundEmitter e;
    SoundEmitterAdd(e, 0x80000001u, 1, 0);
    SoundEmitterAdd(e, 0x80000002u, 2, 1);
    SoundEmitterAdd(e, 0x80000003u, 3, 0);
    SoundEmitterStopTransient(e);
    // These are 0x80000003 and then 0x80000001. Going from the last slot down means a removal does
    // not shift the slots still to be visited.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"remove 2147483651", "remove 2147483649"}));
    EXPECT_EQ(Effects(e), (std::vector<std::uint32_t>{0x80000002u}));
}

TEST_F(SoundEmitterTest, DestructionStopsTheTransientAndDetachesTheKept) {
    {
        SoundEmitter e;
        SoundEmitterAdd(e, 0x80000005u, 1, 1);
        SoundEmitterAdd(e, 0x80000006u, 2, 0);
        SoundEmitterAdd(e, 0x80000007u, 3, 1);
    }
    // The unkept 0x80000006 is removed first; the kept 0x80000005 and 0x80000007 are then detached
    // in slot order.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"remove 2147483654", "detach 2147483653", "detach 2147483655"}));
}

TEST_F(SoundEmitterTest, RemoveAndMoveWalkTheEntries) {
    SoundEmitter e;
    SoundEmitterRemove(e, 5); // no set: nothing
    SoundEmitterAdd(e, 0x80000002u, 1, 0);
    SoundEmitterAdd(e, 0x80000001u, 1, 0);
    SoundEmitterRemove(e, 0); // 0 is never an effect
    EXPECT_EQ(SoundEmitterCount(e), 2);
    SoundEmitterMoveTo(e, {3, -4, 5});
    // Effect 0x80000002 was added first but is moved second, so the entries are ordered by effect
    // and not by time of adding.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"move 2147483649 3,-4,5", "move 2147483650 3,-4,5"}));
    SoundEmitterRemove(e, 0x80000001u);
    EXPECT_EQ(Effects(e), (std::vector<std::uint32_t>{0x80000002u}));
    gCalls.clear();
}

TEST_F(SoundEmitterTest, PauseTwicePausesEachLoopingChannelOnceAndResumeOnlyThePaused) {
    SoundEmitter e;
    SoundEmitterAdd(e, 0x80000003u, 1, 1); // loops on channel 3
    SoundEmitterAdd(e, 0x80000004u, 1, 1); // does not loop
    SoundEmitterAdd(e, 0x80000015u, 1, 1); // loops on channel 5
    gPaused.push_back(3);                  // paused by someone else already
    SoundEmitterPause(e, 1);
    SoundEmitterPause(e, 1);
    // Channel 3 was paused beforehand and channel 5 is paused by the first call, so the second
    // call finds nothing left to pause.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"pause 5"}));
    gCalls.clear();
    // Channel 3 is released from outside, so the resume finds only channel 5 paused and must leave
    // 3 alone.
    std::erase(gPaused, 3);
    SoundEmitterPause(e, 0);
    SoundEmitterPause(e, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"resume 5"}));
    gCalls.clear();
}

TEST_F(SoundEmitterTest, EveryOperationWithoutASetDoesNothing) {
    SoundEmitter e;
    SoundEmitterStopTransient(e);
    SoundEmitterPause(e, 1);
    SoundEmitterMoveTo(e, {1, 2, 3});
    EXPECT_EQ(SoundEmitterCount(e), 0);
    EXPECT_TRUE(gCalls.empty());
}

// A plain TEST, so the recording table is not installed. The unkept entry still has to leave the
// set when the transient sounds are stopped.
TEST(SoundEmitterStandInTest, TheSoundLayerStandInsChangeNothing) {
    SoundEmitter e;
    SoundEmitterAdd(e, 0x80000001u, 1, 0);
    SoundEmitterPause(e, 1);
    SoundEmitterMoveTo(e, {0, 0, 0});
    SoundEmitterStopTransient(e);
    EXPECT_EQ(SoundEmitterCount(e), 0);
}

} // namespace
