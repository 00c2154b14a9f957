/*
 * Checks the character object: its ids, its stored records, and how it changes state, moves, draws
 * and is copied. A state is an animation number, and a transition such as 5100 counts as the state
 * its sequence starts next, so the fixture supplies small sequences whose events make those links.
 * Keyframe events drive movement and follow-up states, while installed rules can choose a state or
 * veto a move. The id counter, the rules and the registered constructors are shared between tests,
 * so set-up puts them in a known condition and teardown resets the rules and constructors.
 */
#include "game/world/character.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "game/world/character_list.h"
#include "game/world/tests/character_fixture.h"
#include "game/world/tests/world_resources.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/character_record.h"

namespace {

int gReports = 0;
// Stands in for the default error handler and counts its calls, so a test can tell one report from
// several.
std::int16_t CountReport(ErrorReport*) {
    ++gReports;
    return 1;
}

// Builds one keyframe. By default it has no event and accepts the 25 action bits 0 to 24, so a
// frame narrows the actions only when given its own mask.
fixtures::SdtKeyframe Frame(std::uint16_t label, std::uint16_t time, fixtures::SdtEvent event = {},
                            std::uint32_t actions = 0x1FFFFFF) {
    return {label, time, actions, event};
}

class CharacterTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetCharacterRules();
        ResetCharacterIds();
        RegisterTestCharacters();
        std::vector<fixtures::PackedResource> resources;
        // The turns before a bar: two frames, the last one naming the next animation.
        for (std::uint16_t id = 1000; id <= 1003; ++id) {
            resources.push_back(fixtures::MakeResource(
                "Sdt", id, fixtures::WriteSdt({{}, {}, {Frame(1, 0), Frame(2, 2, {kEventStartAnimation, 1001})}})));
        }
        // Transitions that lead to a bar (5100), a fall (5101), a death (5102), and two that lead to each other.
        const std::pair<std::uint16_t, std::uint32_t> links[] = {
            {5100, 501}, {5101, 301}, {5102, 720}, {5200, 5201}, {5201, 5200}};
        // Each link is a two-frame sequence whose second frame, at time 4, starts the paired
        // animation. The lookup of a transition reads that event, so 5100 can resolve to 501
        // without being played.
        for (const auto& [id, next] : links) {
            resources.push_back(fixtures::MakeResource(
                "Sdt", id, fixtures::WriteSdt({{}, {}, {Frame(1, 0), Frame(2, 4, {kEventStartAnimation, next})}})));
        }
        // A step that accepts actions 0 and 6 only, and one that accepts action 0 only.
        resources.push_back(
            fixtures::MakeResource("Sdt", 120, fixtures::WriteSdt({{}, {}, {Frame(1, 0), Frame(2, 9, {}, 0x41)}})));
        resources.push_back(
            fixtures::MakeResource("Sdt", 121, fixtures::WriteSdt({{}, {}, {Frame(1, 0), Frame(2, 9, {}, 0x1)}})));
        // Moves the character by a packed cell offset (0x000102: x -2, y +1) when it plays.
        resources.push_back(fixtures::MakeResource(
            "Sdt", 1001, fixtures::WriteSdt({{}, {}, {Frame(1, 0), Frame(2, 0, {kEventCharacterMove, 0x000001})}})));
        OpenResources(resources);
    }
    void TearDown() override {
        ResetCharacterRules();
        ResetCharacterConstructors();
        WorldResourceTest::TearDown();
    }
};

// The 32767 quiet calls hand out ids 0 to 32766. The next call still returns the valid id 32767
// but reports, and the counter then restarts at 2000 instead of 0, without a second report.
TEST_F(CharacterTest, IdsRunTo32767ThenReportOnceAndRestartAt2000) {
    gReports = 0;
    SetDefaultErrorHandler(CountReport);
    for (int i = 0; i < 32767; ++i) {
        ASSERT_EQ(AllocCharacterId(), i);
    }
    EXPECT_EQ(gReports, 0);
    EXPECT_EQ(AllocCharacterId(), 32767);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(AllocCharacterId(), 2000);
    EXPECT_EQ(gReports, 1);
    ResetCharacterIds();
    EXPECT_EQ(AllocCharacterId(), 0);
}

TEST_F(CharacterTest, RecordsOfEveryVersionAndByteOrderReadAndWriteBack) {
    // The fields are type id, kind, position, start point and start animation. The layers 3 and 0
    // differ so that the list has something to sort.
    const std::vector<fixtures::CharacterRecordSpec> stored = {
        {202, 1, {1, 2, 3}, {4, 5, 6}, 800},
        {204, 3, {-1, 7, 0}, {-1, 7, 0}, 808},
    };
    for (const std::uint8_t version : {10, 13, 14, 23}) {
        for (const bool bigEndian : {false, true}) {
            const auto bytes = fixtures::CharacterListBytes(stored, version, bigEndian);
            ByteStream in;
            ByteStreamOpenMemory(in, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            // The stream reverses multi-byte values when this is set, so both byte orders must
            // load into the same fields.
            in.swap = bigEndian ? 1 : 0;
            CharacterList* list = nullptr;
            ASSERT_EQ(ReadCharacterList(in, version, list), 1) << int(version) << bigEndian;
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count, 2);
            // Cell order: layer 3 lies below layer 0, so it comes first.
            const Character& a = *list->Get(0);
            const Character& b = *list->Get(1);
            EXPECT_EQ(a.kind, 1);
            EXPECT_EQ(a.position, (CellPoint{1, 2, 3}));
            EXPECT_EQ(a.previousPosition, (CellPoint{1, 2, 3}));
            EXPECT_EQ(a.startPoint, (CellPoint{4, 5, 6}));
            // Loading does not draw an id from the counter.
            EXPECT_EQ(a.id, kCharacterNoId);
            EXPECT_EQ(b.kind, 3);
            EXPECT_EQ(b.position, (CellPoint{-1, 7, 0}));
            // Here 0 means "use the stored value". Before version 14 the start animation loads as
            // 1001 whatever the record was given, so both 800 and 808 turn into 1001.
            const std::uint32_t expected = version < 14 ? 1001 : 0;
            EXPECT_EQ(a.startAnimation, expected != 0 ? expected : 800u) << int(version);
            EXPECT_EQ(b.startAnimation, expected != 0 ? expected : 808u) << int(version);

            // Written back in our order; the type id is the class's own (200 for the test class).
            std::vector<fixtures::CharacterRecordSpec> ours = stored;
            for (auto& c : ours) {
                c.typeId = kTypeCharacter;
                c.startAnimation = version < 14 ? 1001 : c.startAnimation;
            }
            // The 8 spare bytes let an overlong write finish, and trimming to the stream position
            // then shows it as a size mismatch.
            std::vector<std::uint8_t> out(bytes.size() + 8);
            ByteStream s;
            ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
            ASSERT_EQ(WriteCharacterList(list, s, version), 1);
            out.resize(s.position);
            EXPECT_EQ(out, fixtures::CharacterListBytes(ours, version)) << int(version) << bigEndian;
            DeleteCharacterList(list);
        }
    }
}

TEST_F(CharacterTest, ShortRecordsAndFullStreamsFail) {
    TestCharacter c;
    c.kind = 1;
    const auto bytes = fixtures::CharacterListBytes(std::vector<fixtures::CharacterRecordSpec>{{}}, 23);
    // The record without its last byte: header 4, type id and kind 4, cells 12, start animation 4.
    ByteStream in;
    // Skipping 8 bytes passes the list header and the type id and kind. Taking 9 off the size
    // allows for those 8 and cuts one byte from the end.
    ByteStreamOpenMemory(in, bytes.data() + 8, static_cast<std::uint32_t>(bytes.size() - 9));
    EXPECT_EQ(c.Read(in, 23), 0);

    // Ten bytes are fewer than the 12 that the cells alone need.
    std::vector<std::uint8_t> small(10);
    ByteStream out;
    ByteStreamOpenMemory(out, small.data(), static_cast<std::uint32_t>(small.size()));
    EXPECT_EQ(c.Write(out, 23), 0);
}

struct MoveCase {
    std::uint32_t packed;
    std::int8_t frameStep;
    std::uint32_t veto;
    CellPoint position;
    std::uint8_t bits;
    std::uint16_t movePending;
    std::uint16_t meetingChecked;
    std::uint16_t result;
};

// Globals, because the rule below captures nothing: the loop sets the veto, and the rule leaves
// behind the bits it was asked about.
std::uint8_t gAskedBits = 0;
std::uint32_t gVeto = 0;

// Each packed byte is one axis, with 0x80 as a sign over a plain magnitude. 0x018100 reads as x 0,
// y -1, layer +1, so (5, 5, 5) becomes (5, 4, 6). A frameStep of -1 negates that, giving (5, 6,
// 4), and the rule is asked about the reversed direction.
TEST_F(CharacterTest, MoveEventsStepByTheirOffsetBackwardWhenPlayedBackAndMayBeVetoed) {
    CharacterRules rules;
    rules.stateForMove = [](Character&, std::uint8_t bits) {
        gAskedBits = bits;
        return gVeto;
    };
    SetCharacterRules(rules);
    // Packed offsets: x in the low byte, 0x80 the sign.
    const MoveCase cases[] = {
        {0x000001, 1, 0, {6, 5, 5}, kDirPlusX, 0, 0, 1},
        {0x000001, -1, 0, {4, 5, 5}, kDirMinusX, 0, 0, 1},
        {0x018100, 1, 0, {5, 4, 6}, kDirMinusY | kDirDown, 0, 0, 1},
        {0x018100, -1, 0, {5, 6, 4}, kDirPlusY | kDirUp, 0, 0, 1},
        {0x000001, 1, 300, {5, 5, 5}, kDirPlusX, 1, 1, 0},
        // No offset: nothing moved, so the flags stay.
        {0x000000, 1, 0, {5, 5, 5}, 0, 1, 1, 0},
    };
    for (const MoveCase& m : cases) {
        TestCharacter c;
        c.position = {5, 5, 5};
        c.meetingChecked = 1;
        c.frameStep = m.frameStep;
        // A nonzero answer from the rule cancels the step and becomes the new animation, so the
        // veto of 300 leaves the position alone and shows up in animationId.
        gVeto = m.veto;
        EXPECT_EQ(c.HandleEvent(kEventCharacterMove, m.packed), m.result) << m.packed;
        // `gAskedBits` is not cleared between rows, so the 0 expected in the last row means the
        // rule is asked even when the offset is empty.
        EXPECT_EQ(gAskedBits, m.bits) << m.packed;
        EXPECT_EQ(c.position, m.position) << m.packed;
        EXPECT_EQ(c.movePending, m.movePending) << m.packed;
        EXPECT_EQ(c.meetingChecked, m.meetingChecked) << m.packed;
        EXPECT_EQ(c.animationId, m.veto) << m.packed;
        if (m.position != CellPoint{5, 5, 5}) {
            EXPECT_EQ(c.previousPosition, (CellPoint{5, 5, 5}));
        }
    }
}

// The turn is 1000 plus the running facing, and its last keyframe is redirected to the link. From
// 100 to 506 the character plays 1000, whose second event now names 5414 instead of the stored
// 1001. A run already facing along the bar, such as 101 to 501, needs no turn.
TEST_F(CharacterTest, RunningOntoABarTurnsFirstAndTheTurnFlowsIntoTheLink) {
    // Rows: the running states 100-103; columns: the new states 500-506; 0 = started plainly.
    const std::uint32_t links[4][7] = {
        {0, 5402, 5402, 0, 5412, 5414, 5414},
        {5400, 0, 5402, 0, 5412, 5414, 0},
        {5400, 5402, 0, 0, 5412, 5414, 5414},
        {5400, 5402, 5402, 0, 0, 5414, 5414},
    };
    for (std::uint32_t from = 100; from <= 103; ++from) {
        for (std::uint32_t to = 500; to <= 506; ++to) {
            TestCharacter c;
            ASSERT_EQ(c.SetAnimation(from, 0, kAnimForward, 0), 1);
            // The last argument asks for smoothing. Without it the new state starts directly.
            ASSERT_EQ(c.SetAnimation(to, 0, kAnimForward, 1), 1);
            const std::uint32_t link = links[from - 100][to - 500];
            if (link == 0) {
                EXPECT_EQ(c.animationId, to) << from << " -> " << to;
                continue;
            }
            EXPECT_EQ(c.animationId, 1000 + from - 100) << from << " -> " << to;
            ASSERT_NE(c.sequence, nullptr);
            EXPECT_EQ(AnimKeyframeEventArgument(c.sequence, 1), link) << from << " -> " << to;
        }
    }
    // Without smoothing nothing turns.
    TestCharacter plain;
    plain.SetAnimation(100, 0, kAnimForward, 0);
    plain.SetAnimation(506, 0, kAnimForward, 0);
    EXPECT_EQ(plain.animationId, 506u);

    TestCharacter c;
    c.SetAnimation(100, 0, kAnimForward, 0);
    c.SetAnimation(506, 0, kAnimForward, 1);
    EXPECT_EQ(c.animationId, 1000u);
    // The turn's second keyframe is at time 2, so a few updates reach it. The limit keeps a turn
    // that never ends from hanging the test.
    for (int i = 0; i < 4 && c.animationId == 1000; ++i) {
        c.Update(0);
    }
    // There is no sequence 5414 in the fixture, but the state number is still recorded.
    EXPECT_EQ(c.animationId, 5414u);
}

struct LayerCase {
    std::uint32_t state;
    bool above;
    bool below;
};

// 5100, 5101 and 5102 are judged by where they lead: a bar and a death draw above, a fall below.
// The 5000-range states without a sequence, such as 5505 and 5510, are judged by their own
// numbers. Neighbouring states can differ too, as 503 belongs to neither layer while 500 and 506
// draw above.
TEST_F(CharacterTest, DrawLayerFollowsTheStateOrWhereItsTransitionLeads) {
    const LayerCase cases[] = {
        {5204, true, false}, {5450, true, false}, {517, true, false},  {521, true, false},  {5404, true, false},
        {5510, true, false}, {500, true, false},  {506, true, false},  {707, true, false},  {722, true, false},
        {5100, true, false}, {5102, true, false}, {5505, false, true}, {5408, false, true}, {350, false, true},
        {805, false, true},  {5101, false, true}, {503, false, false}, {100, false, false}, {711, false, false},
    };
    for (const LayerCase& l : cases) {
        TestCharacter c;
        ASSERT_EQ(c.SetAnimation(l.state, 0, kAnimForward, 0), 1);
        EXPECT_EQ(CharacterDrawsLayerAbove(c), l.above) << l.state;
        EXPECT_EQ(CharacterDrawsLayerBelow(c), l.below) << l.state;
    }
}

// Playing 5100 stores 501 as the resolved state, and StateClass(0) reads the current state through
// it. CharacterResolveState with a last argument of 0 skips the links and gives 5100 back.
TEST_F(CharacterTest, TransitionsResolveThroughTheirLinksAndCirclesEnd) {
    TestCharacter c;
    c.SetAnimation(5100, 0, kAnimForward, 0);
    EXPECT_EQ(c.resolvedState, 501u);
    EXPECT_EQ(c.StateClass(0), kStateClassBar);
    EXPECT_EQ(c.StateClass(5101), kStateClassFalling);
    EXPECT_EQ(CharacterResolveState(c, 0, 0), 5100u);
    // Transitions that name each other stop after the fixed number of links, still a transition.
    EXPECT_GE(CharacterLinkedState(c, 5200), 5200u);
    // A transition whose sequence is missing stands for itself: 5000-5004 are running states.
    EXPECT_EQ(CharacterLinkedState(c, 5003), 5003u);
    EXPECT_EQ(c.StateClass(5003), kStateClassGround);
}

// These classes are separate from the movement classes: 501 counts as a bar here, but
// MovementClass treats it as ground. The families have gaps, so 800, 805 and 808 share class 6
// while 801 has none. State 0 means the current one, and a new character has none, which gives 0.
TEST_F(CharacterTest, StateClassesByFamily) {
    const std::pair<std::uint32_t, std::uint16_t> cases[] = {
        {1001, 2}, {150, 2}, {5004, 2}, {204, 2},  {612, 2},  {399, 3}, {405, 4},  {646, 4},
        {520, 5},  {606, 5}, {638, 5},  {800, 6},  {805, 6},  {808, 6}, {801, 0},  {903, 7},
        {1205, 8}, {790, 1}, {700, 1},  {1300, 0}, {1500, 0}, {609, 0}, {5005, 0}, {0, 0},
    };
    for (const auto& [state, expected] : cases) {
        TestCharacter c;
        EXPECT_EQ(c.StateClass(state), expected) << state;
    }
}

TEST_F(CharacterTest, FrameMasksNarrowTheActionsBeforeTheRulesChoose) {
    static std::uint32_t seen = 0;
    CharacterRules rules;
    rules.stateForActions = [](Character&, std::uint32_t mask) {
        seen = mask;
        // Returns 0, meaning no change, for action 0 alone. PreUpdate returns 1 when a state was
        // chosen and 0 when it was not.
        return mask == 0x1 ? std::uint32_t{0} : std::uint32_t{150};
    };
    SetCharacterRules(rules);
    TestCharacter c;
    c.SetAnimation(120, 0, kAnimForward, 0);
    EXPECT_EQ(c.PreUpdate(0xFFFFFFFF), 1);
    // The frame accepts bits 0 and 6. Bits 17 to 24 pass although the frame does not list them,
    // bits 13 to 16 come along with bit 6, and bits 25 and up are dropped.
    EXPECT_EQ(seen, 0x41u | 0x1E000u | 0x1FE0000u);
    EXPECT_EQ(c.animationId, 150u);

    c.SetAnimation(121, 0, kAnimForward, 0);
    EXPECT_EQ(c.PreUpdate(0x1 | (1u << 13) | (1u << 20)), 1);
    // This frame lacks bit 6, so bit 13 is removed, while bit 20 still passes.
    EXPECT_EQ(seen, 0x1u | (1u << 20));
    // Without a sequence the mask passes whole.
    TestCharacter bare;
    EXPECT_EQ(bare.PreUpdate(0x1), 0);
    EXPECT_EQ(seen, 0x1u);
}

// Records each queued animation and then forwards the call, so the character behaves as usual
// while the test sees what was asked for.
class QueueWatch : public TestCharacter {
public:
    void QueueAnimation(std::uint32_t animation, std::uint16_t label) override {
        queued.push_back(animation);
        TestCharacter::QueueAnimation(animation, label);
    }
    std::vector<std::uint32_t> queued;
};

// With kCharacterNoId the character takes the next free id, here 0 after the reset. An id passed
// in, such as 42, is used as it is.
TEST_F(CharacterTest, PlacingInTheGameQueuesTheStartAndRunsOneUpdate) {
    QueueWatch c;
    // A position other than the placed one, so the later checks show that placing overwrites it
    // before the first step is taken.
    c.position = {1, 1, 1};
    ResetCharacterIds();
    CharacterPlace(c, {2, 3, 4}, 1001, kCharacterNoId);
    EXPECT_EQ(c.queued, std::vector<std::uint32_t>{1001});
    EXPECT_EQ(c.animationId, 1001u);
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(c.startAnimation, 1001u);
    // The update fired the start's keyframe at time 0: one step along +x from the placed cell.
    EXPECT_EQ(c.position, (CellPoint{3, 3, 4}));
    EXPECT_EQ(c.previousPosition, (CellPoint{2, 3, 4}));
    CharacterPlace(c, {0, 0, 0}, 1000, 42);
    EXPECT_EQ(c.id, 42);
}

TEST_F(CharacterTest, PlacementSetsTheDrawCellFromTheSequencesOffset) {
    TestCharacter c;
    c.position = {2, 3, 1};
    c.SetAnimation(1000, 0, kAnimForward, 0);
    ASSERT_NE(c.sequence, nullptr);
    // Written into the loaded sequence directly, so that the offset is known: (2, 3, 1) plus (1,
    // -1, 0) gives the draw cell (3, 2, 1).
    c.sequence->move = PackCellOffset({1, -1, 0});
    c.SetPlaced(1);
    EXPECT_EQ(c.drawCell, (CellPoint{3, 2, 1}));
    LevelPixel p;
    ProjectCell({3, 2, 1}, p);
    EXPECT_EQ(c.screenOffsetX, p.x);
    EXPECT_EQ(c.screenOffsetY, p.y);
    // Mirrored pictures sit a box further right; an element that is not placed takes the offset itself.
    c.flags |= kImageMirrored;
    c.SetPlaced(0);
    EXPECT_EQ(c.drawCell, (CellPoint{1, -1, 0}));
    ProjectCell({1, -1, 0}, p);
    EXPECT_EQ(c.screenOffsetX, p.x + 40);
}

// Drawing, invalidating and hit testing may shift the point by the screen offset while they work,
// but have to put it back. Three rounds make a shift that is left behind add up.
TEST_F(CharacterTest, DrawingLeavesTheElementsPointWhereItWas) {
    TestCharacter c;
    c.x = 7;
    c.y = 9;
    c.screenOffsetX = 100;
    c.screenOffsetY = 50;
    for (int i = 0; i < 3; ++i) {
        c.Draw(nullptr);
        c.Invalidate();
        EXPECT_EQ(c.HitTest(nullptr), 0);
    }
    EXPECT_EQ(c.x, 7);
    EXPECT_EQ(c.y, 9);
}

// What describes the character in the level is copied, including its kind, cells, status and
// current animation. What belongs to one live instance starts again: the id comes from the counter
// instead of 77, and flags, gold and draw order return to 0. The previous position is set to the
// copied position.
TEST_F(CharacterTest, ClonesKeepTheLevelFieldsAndStartAfresh) {
    TestCharacter source;
    source.kind = kCharacterMonk;
    source.position = {1, 2, 3};
    source.startPoint = {4, 5, 6};
    source.startAnimation = 808;
    source.statusFlags = 8;
    source.effectCountdown = 9;
    source.index = 2;
    source.characterFlags = kCharacterRemove;
    source.gold = 3;
    source.drawOrder = 4;
    source.id = 77;
    source.SetAnimation(5100, 0, kAnimForward, 0);
    // Makes the copy's id predictable: the next one handed out is 0.
    ResetCharacterIds();
    Character* copy = source.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind, kCharacterMonk);
    EXPECT_EQ(copy->position, source.position);
    EXPECT_EQ(copy->previousPosition, source.position);
    EXPECT_EQ(copy->startPoint, source.startPoint);
    EXPECT_EQ(copy->startAnimation, 808u);
    EXPECT_EQ(copy->statusFlags, 8);
    EXPECT_EQ(copy->effectCountdown, 9);
    EXPECT_EQ(copy->GetSpriteVariant(), 2);
    EXPECT_EQ(copy->id, 0);
    EXPECT_EQ(copy->characterFlags, 0);
    EXPECT_EQ(copy->gold, 0);
    EXPECT_EQ(copy->drawOrder, 0);
    EXPECT_EQ(copy->drawCell, kUnsetCell);
    EXPECT_EQ(copy->animationId, 5100u);
    EXPECT_EQ(copy->resolvedState, 501u);
    EXPECT_EQ(copy->TypeId(), kTypeCharacter);
    EXPECT_EQ(copy->Category(), kCategoryCharacter);
    // The caller owns the clone.
    delete copy;
}

// The first call changes 0 to 4 and tells, the second changes nothing, and the third changes the
// value without asking to tell. The flags end as 8 and not 12, so the call replaces the whole
// value instead of adding bits.
TEST_F(CharacterTest, StatusFlagsTellTheStatusBarOnlyOfAChangeAskedToBeTold) {
    static std::vector<std::uint16_t> told;
    told.clear();
    CharacterRules rules;
    rules.statusChanged = [](std::uint16_t id) { told.push_back(id); };
    SetCharacterRules(rules);
    TestCharacter c;
    c.id = 5;
    CharacterSetStatusFlags(c, 4, 1);
    CharacterSetStatusFlags(c, 4, 1);
    CharacterSetStatusFlags(c, 8, 0);
    EXPECT_EQ(c.statusFlags, 8);
    EXPECT_EQ(told, std::vector<std::uint16_t>{5});
}

TEST_F(CharacterTest, FacingsAndDirectionBits) {
    const std::uint8_t bits[4] = {kDirPlusX, kDirPlusY, kDirMinusY, kDirMinusX};
    for (std::uint16_t f = 0; f < 4; ++f) {
        EXPECT_EQ(FacingToDirectionBit(f), bits[f]);
        EXPECT_EQ(DirectionBitToFacing(bits[f]), f);
        EXPECT_EQ(StateFacing(1000 + f), f);
        EXPECT_EQ(StateFacing(404 + f), f);
    }
    // 4 means that no single horizontal facing fits, either because the bit is not one of the four
    // or because two are set at once.
    EXPECT_EQ(DirectionBitToFacing(16), 4);
    EXPECT_EQ(DirectionBitToFacing(3), 4);
    TestCharacter c;
    c.SetAnimation(1202, 0, kAnimForward, 0);
    EXPECT_TRUE(CharacterFacesMinusY(c));
    EXPECT_EQ(CharacterFacingBit(c), kDirMinusY);
    // The state decides this: 1202 can be hurt, while 800 and 745 cannot, and the null argument
    // does not matter in these three states.
    EXPECT_TRUE(c.CanBeHurtBy(nullptr));
    c.SetAnimation(800, 0, kAnimForward, 0);
    EXPECT_FALSE(c.CanBeHurtBy(nullptr));
    c.SetAnimation(745, 0, kAnimForward, 0);
    EXPECT_FALSE(c.CanBeHurtBy(nullptr));
}

} // namespace
