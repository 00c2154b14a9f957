/*
 * Exercises GameObject's animation playback, event handling, change and net-state queueing, and
 * version-dependent writing. Animations come from small 'Sdt' sequences that the fixture builds
 * and opens before its tests; a recording subclass logs what the object is handed. The playback
 * tests mostly start an animation, step it with Update, and compare the log with the clock (time
 * in the sequence), the cursor frameIndex (next keyframe to fire) and frameStep (direction, 1 or
 * -1). The net-event lists and record hooks are set globally, so a test that registers its own
 * local lists unregisters them before it returns.
 */
#include "game/world/game_object.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "engine/core/random.h"
#include "game/world/tests/world_resources.h"
#include "tools/fixtures/anim_tables.h"

namespace {

using fixtures::MakeResource;
using fixtures::SdtKeyframe;
using fixtures::SdtSequence;

// Event kinds only the test object knows: recorded and otherwise ignored.
constexpr std::uint16_t kMark = 50;
constexpr std::uint16_t kQueueNext = 56; // queues the argument as the next animation

// An object whose animation id is its 'Sdt' id, that records every event and change it is handed, and
// whose transitions come from a small table.
class TestObject : public GameObject {
public:
    // Logs before dispatching, so an event raised while another is handled appears after the one
    // that caused it; the order checks below rely on this. Apart from kQueueNext, events also go
    // to the base class, so event 2 really does start or stop animations here.
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override {
        events.emplace_back(kind, argument);
        if (kind == kQueueNext) {
            QueueAnimation(argument, 0);
            return 0;
        }
        return GameObject::HandleEvent(kind, argument);
    }
    std::uint32_t SequenceId(std::uint32_t animation) override { return animation; }
    // Treats each table entry as requested animation, then replacement. The first match wins and
    // is not followed further: with {102, 100} and {101, 102}, a request for 101 gives 102, not
    // 100. On a miss both arguments keep their values.
    std::uint16_t LookupTransition(std::uint32_t* animation, std::uint16_t* label) override {
        for (const auto& [to, via] : transitions) {
            if (*animation == to) {
                *animation = via;
                *label = 0;
                return 1;
            }
        }
        return 0;
    }
    // Only notes the call and does not touch the list, so tests can compare the list pointer
    // without reading records back.
    void QueueChange(ChangeRecordList* list, std::uint32_t value, std::uint8_t mode) override {
        changes.push_back({list, value, mode});
    }
    // Ignores the record on purpose: the record hook in the net-state test returns a pointer that
    // is not a real SyncRecord and must not be written through.
    void FillNetState(std::uint16_t list, SyncRecord*) override { filled.push_back(list); }

    std::size_t Count(std::uint16_t kind) const {
        std::size_t n = 0;
        for (const auto& e : events) {
            n += e.first == kind ? 1 : 0;
        }
        return n;
    }

    struct Change {
        ChangeRecordList* list;
        std::uint32_t value;
        std::uint8_t mode;
    };
    std::vector<std::pair<std::uint16_t, std::uint32_t>> events;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> transitions;
    std::vector<Change> changes;
    // List numbers as GameObject passes them on, which can differ from the number given to
    // QueueNetState: 3 arrives as 2.
    std::vector<std::uint16_t> filled;
};

SdtSequence Keys(std::vector<SdtKeyframe> keyframes, std::vector<fixtures::SdtEvent> starts = {},
                 std::vector<fixtures::SdtEvent> ends = {}) {
    SdtSequence s;
    s.keyframes = std::move(keyframes);
    s.startEvents = std::move(starts);
    s.endEvents = std::move(ends);
    return s;
}

class GameObjectTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        // A keyframe reads label, time, a value left at 0 here, then event kind and argument.
        // Event 2 starts the animation named by its argument, or stops playback when that is 0.
        // Many tests depend on these exact times and on their order, so add a sequence rather than
        // change one.
        const std::pair<std::uint16_t, SdtSequence> sequences[] = {
            // Labels 1-4 at times 2, 4, 4, 8; one start event.
            {100, Keys({{1, 2, 0, {kMark, 1}}, {2, 4, 0, {kMark, 2}}, {3, 4, 0, {kMark, 3}}, {4, 8, 0, {kMark, 4}}},
                       {{kMark, 100}})},
            // Stops itself at time 1, before its last keyframe fires.
            {101, Keys({{1, 0, 0, {}}, {2, 1, 0, {2, 0}}, {3, 1, 0, {kMark, 9}}})},
            {102, Keys({{1, 0, 0, {}}, {2, 50, 0, {}}})},
            // A pair that restarts each other at one time, forever.
            {200, Keys({{1, 0, 0, {}}, {2, 0, 0, {2, 201}}})},
            {201, Keys({{1, 0, 0, {}}, {2, 0, 0, {2, 200}}})},
            // A start event that replaces the animation whose start events are being run.
            {300, Keys({{1, 0, 0, {}}}, {{2, 301}, {kMark, 300}})},
            {301, Keys({{1, 0, 0, {}}}, {{kMark, 301}})},
            // Start events that start each other.
            {400, Keys({{1, 0, 0, {}}}, {{2, 401}})},
            {401, Keys({{1, 0, 0, {}}}, {{2, 400}})},
            // An end event that starts another animation.
            {500, Keys({{1, 0, 0, {}}}, {}, {{2, 502}, {kMark, 500}})},
            {501, Keys({{1, 0, 0, {}}}, {{kMark, 501}})},
            {502, Keys({{1, 0, 0, {}}}, {{kMark, 502}})},
            // A start event that queues the next animation.
            {600, Keys({{1, 0, 0, {}}}, {{kQueueNext, 601}})},
            {601, Keys({{1, 0, 0, {}}})},
            {700, Keys({})},
            {701, Keys({{1, 5, 0, {kMark, 7}}})},
        };
        std::vector<fixtures::PackedResource> list;
        for (const auto& [id, s] : sequences) {
            // Odd ids are written with the writer's flag set and even ids without it, so both
            // forms get loaded, 100 with false and 101 with true for instance.
            list.push_back(MakeResource("Sdt", id, fixtures::WriteSdt(s, id % 2 == 1)));
        }
        OpenResources(list);
    }
};

TEST_F(GameObjectTest, NewObjectAndCopy) {
    GameObject* plain = NewGameObject();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->TypeId(), kTypeGameObject);
    EXPECT_EQ(plain->Category(), kCategoryObject);
    EXPECT_EQ(plain->frameStep, 0);
    EXPECT_EQ(plain->imageKind, 0);
    EXPECT_EQ(plain->SequenceId(100), 0u);
    // Without a sequence id the animation runs on the clock with no keyframes.
    EXPECT_EQ(plain->SetAnimation(100, 0, kAnimForward, 0), 1);
    EXPECT_EQ(plain->animationId, 100u);
    EXPECT_EQ(plain->sequence, nullptr);
    EXPECT_EQ(plain->imageKind, kImageKindClock);
    DeleteGameObjectRef(plain);
    EXPECT_EQ(plain, nullptr);

    TestObject source;
    // Played backward so that the source differs from a fresh object: the step is -1 rather than
    // 0, and the clock starts at 8. The copy keeps the step and image kind but drops the
    // animation, sequence, clock and no-network setting.
    source.SetAnimation(100, 0, kAnimBackward, 0);
    GameObjectSetNoNetwork(source, 1);
    TestObject copy(source);
    EXPECT_EQ(copy.frameStep, -1);
    EXPECT_EQ(copy.imageKind, kImageKindClock);
    EXPECT_EQ(copy.animationId, 0u);
    EXPECT_EQ(copy.sequence, nullptr);
    EXPECT_EQ(copy.clock, 0);
    EXPECT_EQ(GameObjectNoNetwork(copy), 0);
}

TEST_F(GameObjectTest, StartPositions) {
    struct Case {
        std::uint32_t animation;
        std::uint16_t label;
        std::uint16_t direction;
        std::uint16_t clock;
        std::uint16_t frameIndex;
    };
    // The cursor is 16 bits wide and count - 2 may wrap. Sequence 100 has four keyframes, so
    // backward play starts at 4 - 2 = 2; with none, 0 - 2 gives 0xFFFE.
    const Case cases[] = {
        {100, 0, kAnimForward, 2, 1},         // time of keyframe 0, cursor 1
        {100, 0, kAnimBackward, 8, 2},        // time of the last keyframe, count - 2
        {100, 3, kAnimForward, 4, 2},         // a label: its keyframe
        {100, 99, kAnimForward, 0, kNoFrame}, // a missing label: outside the table, time 0
        {700, 0, kAnimForward, 0, 1},         // no keyframes
        {700, 0, kAnimBackward, 0, 0xFFFE},
        {701, 0, kAnimBackward, 5, kNoFrame}, // one keyframe played backward: count - 2 lies outside
        {999, 0, kAnimForward, 0, 0},         // no such sequence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.animation << " label " << c.label << " dir " << c.direction);
        TestObject o;
        // A missing label or a missing sequence still counts as a successful start, so the return
        // value does not tell whether keyframes will play.
        EXPECT_EQ(o.SetAnimation(c.animation, c.label, c.direction, 0), 1);
        EXPECT_EQ(o.animationId, c.animation);
        EXPECT_EQ(o.clock, c.clock);
        EXPECT_EQ(o.frameIndex, c.frameIndex);
        EXPECT_EQ(o.frameStep, c.direction == kAnimBackward ? -1 : 1);
        // Outside the table nothing fires, whatever the clock does.
        for (int i = 0; i < 3 && c.frameIndex > 3; ++i) {
            o.Update(0);
        }
        if (c.frameIndex > 3) {
            // Sequence 100 contributes its start mark. 701 contributes nothing, even though its
            // single keyframe carries a mark at time 5, the very time the clock starts from.
            EXPECT_EQ(o.Count(kMark), c.animation == 100 ? 1u : 0u) << "only the start event";
        }
    }
}

TEST_F(GameObjectTest, SameAnimationNeitherRestartsNorRefiresStartEvents) {
    TestObject o;
    o.SetAnimation(100, 0, kAnimForward, 0);
    o.Update(0);
    EXPECT_EQ(o.clock, 3);
    EXPECT_EQ(o.SetAnimation(100, 0, kAnimForward, 0), 1);
    EXPECT_EQ(o.clock, 3);
    // The cursor is at 1, so this asks for label 2, whose time is 4. The clock staying at 3 shows
    // that naming the keyframe under the cursor does not seek either.
    EXPECT_EQ(o.SetAnimation(100, GameObjectFrameLabel(o, 0), kAnimForward, 0), 1);
    EXPECT_EQ(o.clock, 3);
    // Another label of the same animation seeks there, and the start events still do not fire again.
    EXPECT_EQ(o.SetAnimation(100, 4, kAnimForward, 0), 1);
    EXPECT_EQ(o.clock, 8);
    EXPECT_EQ(o.frameIndex, 3);
    // The one mark is the start event. Starting at a keyframe or seeking to one does not fire that
    // keyframe's own event.
    EXPECT_EQ(o.Count(kMark), 1u);
}

TEST_F(GameObjectTest, KeyframesOfOneTimeFireInOneUpdate) {
    TestObject o;
    o.SetAnimation(100, 0, kAnimForward, 0);
    // Drops the start mark so that the log holds keyframe events only.
    o.events.clear();
    o.Update(0); // clock 3
    EXPECT_TRUE(o.events.empty());
    o.Update(0); // clock 4: labels 2 and 3
    EXPECT_EQ(o.events, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{kMark, 2}, {kMark, 3}}));
    EXPECT_EQ(o.frameIndex, 3);
    // Four steps take the clock from 4 to 8, the time of label 4.
    for (int i = 0; i < 4; ++i) {
        o.Update(0);
    }
    EXPECT_EQ(o.events.back(), (std::pair<std::uint16_t, std::uint32_t>{kMark, 4}));
    EXPECT_EQ(o.frameIndex, 4) << "past the end";
    o.events.clear();
    // Playback does not loop by itself: once the cursor is past the last keyframe the clock may
    // run on, but nothing fires.
    for (int i = 0; i < 3; ++i) {
        o.Update(0);
    }
    EXPECT_TRUE(o.events.empty());
}

TEST_F(GameObjectTest, BackwardPlayFiresInReverse) {
    TestObject o;
    o.SetAnimation(100, 0, kAnimBackward, 0);
    o.events.clear();
    // The clock goes from 8 to 2 in six steps. Labels 3 and 2 fire together at 4 and label 1 fires
    // at 2. Label 4 stays silent because the cursor starts at index 2, below the last keyframe.
    // Stepping down from index 0 leaves kNoFrame.
    for (int i = 0; i < 6; ++i) {
        o.Update(0);
    }
    EXPECT_EQ(o.clock, 2);
    EXPECT_EQ(o.events, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{kMark, 3}, {kMark, 2}, {kMark, 1}}));
    EXPECT_EQ(o.frameIndex, kNoFrame);
    EXPECT_EQ(GameObjectFrameLabel(o, 0), 1) << "a cursor past keyframe 0 reads keyframe 0";
}

TEST_F(GameObjectTest, EventTwoWithZeroStops) {
    TestObject o;
    o.SetAnimation(101, 0, kAnimForward, 0);
    o.Update(0);
    EXPECT_EQ(o.animationId, 0u);
    EXPECT_EQ(o.sequence, nullptr);
    EXPECT_EQ(o.Count(kMark), 0u) << "the keyframe loop ended";
    // Event 2 naming the running animation does not restart it.
    o.SetAnimation(102, 0, kAnimForward, 0);
    o.Update(0);
    // One update has taken the clock from 0 to 1, so a restart would show as 0. The result is 0
    // when the named animation already runs and 1 for the stop that follows.
    EXPECT_EQ(o.HandleEvent(2, 102), 0);
    EXPECT_EQ(o.clock, 1);
    EXPECT_EQ(o.HandleEvent(2, 0), 1);
}

TEST_F(GameObjectTest, ClockEvents) {
    // A fixed seed makes the draws below the same on every run.
    SeedRandomWith(7);
    TestObject o;
    o.SetAnimation(102, 0, kAnimForward, 0);
    for (std::uint32_t argument : {0u, 1u}) {
        // Event 10 adds to the current clock, so the clock is put back before each call. Arguments
        // 0 and 1 add nothing, while 4 adds 0 to 3.
        o.clock = 20;
        o.HandleEvent(10, argument);
        EXPECT_EQ(o.clock, 20) << argument;
    }
    for (int i = 0; i < 20; ++i) {
        o.clock = 20;
        o.HandleEvent(10, 4);
        EXPECT_GE(o.clock, 20);
        EXPECT_LE(o.clock, 23);
    }
    // Event 9 sets the clock and, on a clock-timed object, moves the cursor to that time.
    o.frameIndex = 0;
    o.HandleEvent(9, 30);
    EXPECT_EQ(o.clock, 30);
    EXPECT_EQ(o.frameIndex, 1);
}

TEST_F(GameObjectTest, SeekFrameAndFrameLabel) {
    TestObject o;
    o.SetAnimation(100, 0, kAnimForward, 0);
    struct Case {
        std::int8_t step;
        std::uint16_t time;
        std::uint16_t frameIndex;
    };
    // With times 2, 4, 4, 8, a forward seek takes the first keyframe at or after the time,
    // starting from index 1: time 0 gives 1, not 0. A backward seek takes the last one at or
    // before the time, starting from count - 2: time 9 gives 2, not 3.
    const Case cases[] = {
        {1, 0, 1},  {1, 3, 1},  {1, 4, 1},  {1, 5, 3},  {1, 8, 3},   {1, 9, 77},
        {-1, 9, 2}, {-1, 4, 2}, {-1, 3, 0}, {-1, 2, 0}, {-1, 1, 77},
    };
    for (const Case& c : cases) {
        o.frameStep = c.step;
        // A value no seek can produce, so a row expecting 77 proves that a failed search leaves
        // the cursor alone.
        o.frameIndex = 77;
        o.SeekFrame(c.time);
        EXPECT_EQ(o.frameIndex, c.frameIndex) << int(c.step) << " " << c.time;
    }
    // Argument 0 reads the keyframe at the cursor. Another value acts as a table index, not as an
    // offset from the cursor: 1 gives label 2, the keyframe at index 1, although the cursor is 2.
    // Out-of-range values clamp, -5 to the first keyframe and 40 to the last.
    o.frameIndex = 2;
    EXPECT_EQ(GameObjectFrameLabel(o, 0), 3);
    EXPECT_EQ(GameObjectFrameLabel(o, -5), 1);
    EXPECT_EQ(GameObjectFrameLabel(o, 1), 2);
    EXPECT_EQ(GameObjectFrameLabel(o, 40), 4);
    // An out-of-range cursor clamps as well, to the last label here. An object without a sequence
    // reports label 0.
    o.frameIndex = 9;
    EXPECT_EQ(GameObjectFrameLabel(o, 0), 4);
    TestObject none;
    EXPECT_EQ(GameObjectFrameLabel(none, 0), 0);
}

TEST_F(GameObjectTest, TransitionToTheRunningAnimationReversesIt) {
    TestObject o;
    o.SetAnimation(100, 0, kAnimForward, 0);
    o.Update(0);
    o.Update(0); // clock 4, cursor 3
    // The first entry maps the request for 102 back to the running 100, which triggers the
    // reversal. The second would turn 101 into 102, so reaching 101 below proves that a last
    // argument of 0 skips the table.
    o.transitions = {{102, 100}, {101, 102}};
    EXPECT_EQ(o.SetAnimation(102, 0, kAnimForward, 1), 1);
    EXPECT_EQ(o.animationId, 100u);
    EXPECT_EQ(o.frameStep, -1);
    EXPECT_EQ(o.frameIndex, 2) << "seeks back from the time it had";
    EXPECT_EQ(o.clock, 4);
    // Without the lookup the transition is not asked.
    EXPECT_EQ(o.SetAnimation(101, 0, kAnimForward, 0), 1);
    EXPECT_EQ(o.animationId, 101u);
    // With it, an in-between animation starts in its place.
    TestObject p;
    p.transitions = {{101, 102}};
    // Event 16 starts an animation with the transition lookup on, unlike event 2, which the
    // sequences use to switch directly.
    EXPECT_EQ(p.HandleEvent(16, 101), 0);
    EXPECT_EQ(p.animationId, 102u);
}

TEST_F(GameObjectTest, CyclicRestartsStopAtTheCap) {
    TestObject o;
    // A queued animation starts inside Update, and its keyframes at time 0 fire in that same call.
    // Each one starts the other sequence, again at time 0, so only the cap on frame events ends
    // the update.
    o.QueueAnimation(200, 0);
    o.Update(0);
    EXPECT_EQ(o.Count(2), std::size_t(kFrameEventsPerUpdate));
    // Which of the two is left running depends on whether the cap is odd or even, so either is
    // accepted.
    EXPECT_TRUE(o.animationId == 200 || o.animationId == 201);
    // The next update has a budget of its own.
    o.events.clear();
    o.clock = 0xFFFF; // the next step brings it back to 0
    // Index 1 is the keyframe holding event 2, so the cycle resumes as soon as the clock wraps to
    // 0.
    o.frameIndex = 1;
    o.Update(0);
    EXPECT_EQ(o.Count(2), std::size_t(kFrameEventsPerUpdate));
}

TEST_F(GameObjectTest, StartEventThatReplacesItsAnimation) {
    TestObject o;
    EXPECT_EQ(o.SetAnimation(300, 0, kAnimForward, 0), 1);
    EXPECT_EQ(o.animationId, 301u);
    ASSERT_NE(o.sequence, nullptr);
    EXPECT_EQ(o.sequence->resourceId, 301);
    // The rest of the old list still runs, from its copy.
    EXPECT_EQ(o.events, (std::vector<std::pair<std::uint16_t, std::uint32_t>>{{2, 301}, {kMark, 301}, {kMark, 300}}));
    // The replaced sequence is released even though its start list was still being run, which is
    // why that list has to be a copy.
    EXPECT_FALSE(InMemory("Sdt", 300));
}

TEST_F(GameObjectTest, StartEventsThatStartEachOtherEnd) {
    TestObject o;
    EXPECT_EQ(o.SetAnimation(400, 0, kAnimForward, 0), 1);
    // Each start runs inside the previous one's start events, so the limit here is on nesting
    // depth, not on events per update.
    EXPECT_LE(o.Count(2), std::size_t(kAnimEventNesting));
    EXPECT_TRUE(o.animationId == 400 || o.animationId == 401);
    ASSERT_NE(o.sequence, nullptr);
    // However the chain ends, the loaded sequence must belong to the animation id the object
    // reports.
    EXPECT_EQ(o.sequence->resourceId, o.animationId);
}

TEST_F(GameObjectTest, EndEventsFireOnceWhenReplaced) {
    TestObject o;
    o.SetAnimation(500, 0, kAnimForward, 0);
    // Replacing 500 runs its end events, which start 502 in the middle of the switch. The
    // requested 501 must still win, and replacing 500 by 502 on the way must not run the same end
    // events again, hence a single event 2.
    o.SetAnimation(501, 0, kAnimForward, 0);
    EXPECT_EQ(o.animationId, 501u);
    ASSERT_NE(o.sequence, nullptr);
    EXPECT_EQ(o.sequence->resourceId, 501);
    EXPECT_EQ(o.Count(2), 1u);
    EXPECT_EQ(o.Count(kMark), 3u) << "500's end mark, 502's and 501's start marks";
    EXPECT_FALSE(InMemory("Sdt", 500));
    EXPECT_FALSE(InMemory("Sdt", 502));
}

TEST_F(GameObjectTest, AnimationQueuedWhileOneStartsIsKept) {
    TestObject o;
    o.QueueAnimation(600, 0);
    o.Update(0);
    EXPECT_EQ(o.animationId, 600u);
    // The queue slot has to be free before the queued animation starts. Clearing it afterwards
    // would wipe out 601, which 600's start event has just queued.
    EXPECT_EQ(o.queuedAnimation, 601u);
    o.Update(0);
    EXPECT_EQ(o.animationId, 601u);
    EXPECT_EQ(o.queuedAnimation, 0u);
}

TEST_F(GameObjectTest, SoundEventsQueueChangesOnlyWithAChangeList) {
    struct Case {
        std::uint16_t kind;
        std::uint8_t mode;
    };
    // Pairs each event kind with the mode expected in QueueChange; the event's argument is passed
    // through as the value.
    const Case cases[] = {{5, 2}, {7, 1}, {8, 3}, {18, 4}};
    TestObject o;
    for (const Case& c : cases) {
        EXPECT_EQ(o.HandleEvent(c.kind, 4321), 0);
    }
    EXPECT_EQ(o.HandleEvent(6, 12), 0);
    EXPECT_TRUE(o.changes.empty()) << "no lists";

    NetEventLists lists;
    SetNetEventLists(&lists);
    o.HandleEvent(5, 1);
    EXPECT_TRUE(o.changes.empty()) << "lists without a change list";
    // Ownership passes to the lists with the assignment below, so the test must not delete this
    // itself.
    ChangeRecordList* changes = CreateChangeRecordList(1, 4, 4); // the lists delete it
    lists.changes = changes;
    for (const Case& c : cases) {
        o.HandleEvent(c.kind, 4321);
        ASSERT_FALSE(o.changes.empty());
        EXPECT_EQ(o.changes.back().list, changes);
        EXPECT_EQ(o.changes.back().value, 4321u);
        EXPECT_EQ(o.changes.back().mode, c.mode) << c.kind;
    }
    o.changes.clear();
    o.HandleEvent(6, 12);
    EXPECT_TRUE(o.changes.empty()) << "no sound sets";
    // The lists are a local variable, so the global pointer has to be cleared before they go out
    // of scope.
    SetNetEventLists(nullptr);
}

struct Queued {
    SyncRecordSet* set;
    std::uint8_t value;
};
// Kept at file scope because the hooks are plain functions with no object to store into; the test
// clears it before use.
std::vector<Queued> gQueued;
// Returns a non-null pointer purely as a token for a record. Nothing may dereference it as a
// SyncRecord, and both InsertRecord and the FillNetState override leave it alone.
SyncRecord* TakeRecord(SyncRecordSet* set, std::uint8_t value) {
    gQueued.push_back({set, value});
    return reinterpret_cast<SyncRecord*>(&gQueued);
}
int InsertRecord(SyncRecordSet*, SyncRecord*) {
    return 1;
}

TEST_F(GameObjectTest, NetStateGoesToTheListsSetUnlessNoNetwork) {
    gQueued.clear();
    // The addresses of these ints serve as distinct set identities and are only compared. The
    // removal set stays unset, so list 1 has nowhere to go.
    int sets[3] = {};
    NetEventLists lists;
    lists.creations = reinterpret_cast<SyncRecordSet*>(&sets[0]);
    lists.stateChanges = reinterpret_cast<SyncRecordSet*>(&sets[2]);
    SetSyncRecordHooks(TakeRecord, InsertRecord);
    TestObject o;
    o.QueueNetState(2, 1);
    EXPECT_TRUE(gQueued.empty()) << "no lists";
    SetNetEventLists(&lists);
    o.QueueNetState(0, 1);
    o.QueueNetState(1, 0); // no removal set
    o.QueueNetState(3, 0);
    // List 7 matches no set and is dropped. Of the four calls only lists 0 and 3 take a record,
    // and 3 goes to the state-change set.
    o.QueueNetState(7, 0);
    ASSERT_EQ(gQueued.size(), 2u);
    EXPECT_EQ(gQueued[0].set, lists.creations);
    EXPECT_EQ(gQueued[0].value, 1);
    EXPECT_EQ(gQueued[1].set, lists.stateChanges) << "list 3 is list 2";
    EXPECT_EQ(o.filled, (std::vector<std::uint16_t>{0, 2}));

    gQueued.clear();
    // The setting blocks lists that worked a moment ago, so an empty log comes from the flag and
    // not from missing sets.
    GameObjectSetNoNetwork(o, 1);
    for (std::uint16_t list = 0; list < 4; ++list) {
        o.QueueNetState(list, 1);
    }
    EXPECT_TRUE(gQueued.empty());
    SetNetEventLists(nullptr);
}

TEST_F(GameObjectTest, WriteCarriesTheTypeIdFromVersion11) {
    // 10 and 11 straddle the change: below 11 nothing is written, from 11 on the two-byte type id,
    // low byte first, so 100 becomes 100, 0.
    for (std::uint8_t version : {std::uint8_t(0), std::uint8_t(10), std::uint8_t(11), std::uint8_t(23)}) {
        std::uint8_t buffer[8] = {};
        ByteStream s;
        ByteStreamOpenMemory(s, buffer, sizeof buffer);
        GameObject o;
        EXPECT_EQ(o.Write(s, version), 1);
        EXPECT_EQ(s.position, version >= 11 ? 2u : 0u) << int(version);
        if (version >= 11) {
            EXPECT_EQ(buffer[0], 100);
            EXPECT_EQ(buffer[1], 0);
        }
        // Reopening puts the position back to 0. Read then consumes nothing, even when the type id
        // is in the buffer, so Write and Read of the base object are not symmetric.
        ByteStreamOpenMemory(s, buffer, sizeof buffer);
        EXPECT_EQ(o.Read(s, version), 1);
        EXPECT_EQ(s.position, 0u);
    }
}

TEST(ObjectCategoryTest, EveryClassOfTheTree) {
    // Categories do not follow from number ranges: 112 and 114 belong to category 2 while 113
    // between them is unknown. The unknown rows cover such gaps and the ids just outside both
    // ends, 99 and 205.
    const std::pair<std::uint16_t, std::uint16_t> cases[] = {
        {100, 0},
        {101, 1},
        {110, 2},
        {111, 2},
        {112, 2},
        {114, 2},
        {140, 3},
        {143, 3},
        {160, 4},
        {162, 4},
        {167, 4},
        {169, 4},
        {173, 4},
        {200, 5},
        {204, 5},
        {113, kCategoryUnknown},
        {161, kCategoryUnknown},
        {163, kCategoryUnknown},
        {99, kCategoryUnknown},
        {205, kCategoryUnknown},
        {144, kCategoryUnknown},
    };
    for (const auto& [type, category] : cases) {
        EXPECT_EQ(ObjectCategoryOf(type), category) << type;
    }
}

} // namespace
