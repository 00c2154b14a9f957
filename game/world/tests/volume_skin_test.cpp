/*
 * Checks skins, the animated pieces that make up a volume, from creation and stored records to
 * events and network state. The fixture opens a small set of in-memory resources and builds the
 * image registry from their table, so lookups by animation number work on known data. Most cases
 * then drive a skin directly through its event handler or the path-step functions and look at
 * which animation it starts or queues. World access goes through hooks, which are shared global
 * state, so tests install their own and the fixture resets them. The record tests also write
 * bytes, read them back and compare.
 */
#include "game/world/volume_skin.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/image_info.h"
#include "game/world/tests/volume_data.h"
#include "game/world/tests/world_resources.h"
#include "game/world/volume.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/volume_record.h"

namespace {

using namespace volume_data;

// A cycle is a block of ten animation numbers whose last digit is the phase, so 12343 is phase 3
// of this cycle. The number must end in 0 for sums such as kCycle + 4 to stay within the block.
constexpr std::uint32_t kCycle = 12340;

// Times run 100, 110 up to 150, so a keyframe that a step has retimed stands out from one left
// alone.
fixtures::SdtSequence SixKeyframes() {
    fixtures::SdtSequence seq;
    for (std::uint16_t i = 0; i < 6; ++i) {
        fixtures::SdtKeyframe k;
        k.label = static_cast<std::uint16_t>(i + 1);
        k.time = static_cast<std::uint16_t>(100 + i * 10); // past every test's clock: nothing fires
        k.event.kind = 99;
        seq.keyframes.push_back(k);
    }
    return seq;
}

class VolumeSkinTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        // Only bases 1000 and 3000 get table records here. Tests use other numbers, such as 3001,
        // where a lookup has to fail.
        fixtures::RdtRecord variant = SkinRecord(3000, 5000, 0x4000, 0x3F);
        OpenResources({
            fixtures::MakeResource("Rdt", kTable,
                                   fixtures::WriteRdt(6, {SkinRecord(1000, kPicture, 0x10 | 0x40, 0x3F), variant})),
            fixtures::MakeResource("XPK", kPicture, OnePixelPack()),
            fixtures::MakeResource("Sdt", kCycle + 4, fixtures::WriteSdt(SixKeyframes())),
            fixtures::MakeResource("Sdt", kCycle + 5, fixtures::WriteSdt(SixKeyframes(), true)),
        });
        // The registry has to exist before a file can be added, and the table resource must
        // already be open because the records come from it.
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(ImageInfoRegistryAddFile(kTable), 1);
    }
    void TearDown() override {
        // Hooks are global and some point at a test's own data, so they are cleared before the
        // next test can run into them.
        ResetWorldHooks();
        WorldResourceTest::TearDown();
    }

    // Builds a skin standing in the given phase of kCycle. Armed is left at its default, which
    // lets the skin step; a countdown of 0xFF sets no limit.
    static PathSkin Path(std::uint8_t countdown, std::uint16_t duration, std::uint32_t animation = kCycle) {
        PathSkin skin;
        skin.baseAnimation = kCycle;
        skin.countdown = countdown;
        skin.duration = duration;
        skin.animationId = animation;
        return skin;
    }
};

TEST_F(VolumeSkinTest, CreateSkinPicksTheClassByFlagsInOrder) {
    struct Case {
        std::uint32_t flags;
        std::uint16_t typeId;
    };
    // Each row keeps the lower-ranked bits set, which proves the order of the checks: 0x4000 wins
    // over 0x80, and 0x80 over 0x20. With none of the three the plain class 140 is made.
    for (const Case& c :
         std::vector<Case>{{0x4000 | 0x80 | 0x20, 143}, {0x80 | 0x20, 142}, {0x20, 141}, {0x1, 140}, {0x0, 140}}) {
        // Base 77 has no table record, so this also shows that creating a skin does not depend on
        // one.
        VolumeSkin* skin = CreateSkin(2, 77, 5, c.flags);
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->TypeId(), c.typeId) << c.flags;
        EXPECT_EQ(skin->slot, 2);
        EXPECT_EQ(skin->key, 5);
        EXPECT_EQ(skin->baseAnimation, 77u);
        EXPECT_EQ(skin->skinFlags, c.flags);
        EXPECT_EQ((skin->flags & kImageHidden) != 0, (c.flags & kSkinVisible) == 0) << c.flags;
        DeleteSkinRef(skin);
    }
    EmitterSkin emitter;
    EXPECT_EQ(emitter.skinFlags, kSkinEmitter);
}

TEST_F(VolumeSkinTest, RecordsAre16BytesBeforeVersion23And12From) {
    fixtures::SkinRecordSpec spec;
    spec.slot = 1;
    spec.flags = 0x00020081;
    spec.key = 8;
    spec.baseAnimation = 1000;
    // Before version 23 only the low half of the flags is stored, so 0x00020081 comes back as
    // 0x81. Version 10 is shorter than 22 by two bytes.
    for (const auto& [version, size, flags] : std::vector<std::tuple<int, std::size_t, std::uint32_t>>{
             {22, 16, 0x81}, {23, 12, 0x00020081}, {10, 14, 0x81}}) {
        for (bool big : {false, true}) {
            fixtures::TaggedWriter w(big);
            fixtures::WriteSkinRecord(w, spec, version);
            EXPECT_EQ(w.Size(), size) << version;
            std::vector<std::uint8_t> bytes = w.Data();
            ByteStream s;
            ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            s.swap = big ? 1 : 0;
            VolumeSkin* skin = ReadSkinRecord(s, static_cast<std::uint8_t>(version));
            ASSERT_NE(skin, nullptr) << version;
            // The reader must stop exactly at the end of the record, or the next skin in a volume
            // would be read from the wrong offset.
            EXPECT_EQ(s.position, size);
            EXPECT_EQ(skin->TypeId(), kTypeEmitterSkin);
            EXPECT_EQ(skin->slot, 1);
            EXPECT_EQ(skin->key, 8);
            EXPECT_EQ(skin->baseAnimation, 1000u);
            EXPECT_EQ(skin->skinFlags, flags) << version;
            DeleteSkinRef(skin);
        }
    }
}

TEST_F(VolumeSkinTest, PathSkinRecordsKeepTheirPathAndTiming) {
    fixtures::SkinRecordSpec spec;
    spec.typeId = 141;
    spec.key = 12;
    spec.baseAnimation = kCycle;
    spec.path = std::vector<fixtures::CellSpec>{{4, 5, 6}, {1, 2, 3}}; // in the set's order
    spec.pathKind = 13;
    spec.command = 2;
    spec.countdown = 4;
    spec.duration = 9;
    fixtures::TaggedWriter w(true);
    fixtures::WriteSkinRecord(w, spec, 23);
    std::vector<std::uint8_t> bytes = w.Data();
    ByteStream s;
    ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    s.swap = 1;
    // The cast gives null unless the stored type id 141 really produced a path skin.
    auto* skin = dynamic_cast<PathSkin*>(ReadSkinRecord(s, 23));
    ASSERT_NE(skin, nullptr);
    ASSERT_NE(skin->path, nullptr);
    EXPECT_EQ(skin->path->count, 2);
    EXPECT_TRUE(skin->path->Contains({4, 5, 6}));
    EXPECT_EQ(skin->kind, 13);
    EXPECT_EQ(skin->command, 2);
    EXPECT_EQ(skin->countdown, 4);
    EXPECT_EQ(skin->duration, 9);
    // Outside a World the path is written as it is, not dropped as unusable.
    std::vector<std::uint8_t> out(64);
    // This stream leaves swap alone, so the record read as big-endian is written little-endian.
    // The byte comparison below therefore covers both the fields and their order in the record.
    ByteStream o;
    ByteStreamOpenMemory(o, out.data(), static_cast<std::uint32_t>(out.size()));
    ASSERT_EQ(skin->Write(o, 23), 1);
    out.resize(o.position);
    fixtures::TaggedWriter little(false);
    fixtures::WriteSkinRecord(little, spec, 23);
    EXPECT_EQ(out, little.Data());
    delete skin;
}

TEST_F(VolumeSkinTest, InsideTheWorldUnusablePathCellsAreDroppedOnWriting) {
    WorldHooks hooks;
    hooks.skinInWorld = [](const VolumeSkin&) { return true; };
    hooks.findItem = [](const CellPoint& cell, std::int16_t kind) {
        // The pointer is a mere non-null marker and must not be dereferenced. It makes {4, 5, 6}
        // the one cell with a usable item.
        return kind == 15 && cell == CellPoint{4, 5, 6} ? reinterpret_cast<GameObject*>(1) : nullptr;
    };
    SetWorldHooks(hooks);
    PathSkin skin;
    PathSkinAddPoint(skin, {1, 2, 3});
    PathSkinAddPoint(skin, {4, 5, 6});
    // Adding the same cell twice must still leave one entry in the path.
    PathSkinAddPoint(skin, {4, 5, 6});
    std::vector<std::uint8_t> out(64);
    ByteStream o;
    ByteStreamOpenMemory(o, out.data(), static_cast<std::uint32_t>(out.size()));
    // Writing changes the skin itself: {1, 2, 3} is removed from its path, not just left out of
    // the bytes.
    skin.Write(o, 23);
    ASSERT_NE(skin.path, nullptr);
    ASSERT_EQ(skin.path->count, 1);
    EXPECT_EQ(*skin.path->At(0), (CellPoint{4, 5, 6}));
}

TEST_F(VolumeSkinTest, ACountdownLimitsThePathSteps) {
    struct Case {
        std::uint8_t countdown;
        std::vector<std::uint32_t> queued; // per step
        std::uint8_t after;
    };
    // A countdown of 3 allows three steps and ends at 0, and one that is already 0 allows none.
    // 0xFF is not counted down.
    for (const Case& c : std::vector<Case>{{1, {kCycle + 1, 0, 0}, 0},
                                           {0xFF, {kCycle + 1, kCycle + 1, kCycle + 1}, 0xFF},
                                           {0, {0, 0, 0}, 0},
                                           {3, {kCycle + 1, kCycle + 1, kCycle + 1}, 0}}) {
        PathSkin skin = Path(c.countdown, 0);
        for (std::uint32_t expected : c.queued) {
            // Cleared before each step, since a number left from the step before would look like a
            // new one.
            skin.queuedAnimation = 0;
            PathSkinStep(skin);
            EXPECT_EQ(skin.queuedAnimation, expected) << int(c.countdown);
        }
        EXPECT_EQ(skin.countdown, c.after);
    }
    PathSkin unarmed = Path(0xFF, 0);
    unarmed.armed = 0;
    PathSkinStep(unarmed);
    EXPECT_EQ(unarmed.queuedAnimation, 0u);
    // A step leaves a resting phase: 0 leads to 1 and 2 leads to 3. Phase 1 is already on its way,
    // so nothing is queued for it.
    PathSkin phase2 = Path(0xFF, 0, kCycle + 2);
    PathSkinStep(phase2);
    EXPECT_EQ(phase2.queuedAnimation, kCycle + 3);
    PathSkin phase1 = Path(0xFF, 0, kCycle + 1);
    PathSkinStep(phase1);
    EXPECT_EQ(phase1.queuedAnimation, 0u);
}

TEST_F(VolumeSkinTest, ADurationStretchesTheLastKeyframesOfTheCycle) {
    struct Case {
        std::uint32_t phase;
        std::uint16_t duration;
        std::uint32_t animation;
        std::vector<std::uint16_t> times;
        std::uint16_t eventKind; // of keyframes 1-3
    };
    // With a duration the step starts phase 4 from 0, or 5 from 2, at once instead of queueing 1
    // or 3. The last keyframe moves to 15 times the duration, and those before it are spaced 8
    // apart: 4 gives 60, then 60, 52, 44 and 36 going back. 5000 would give 75000 and is held at
    // 65535. For 2 the five keyframes all land on 30 and the events of keyframes 1 to 3 are
    // cleared.
    for (const Case& c : std::vector<Case>{{0, 2, kCycle + 4, {100, 30, 30, 30, 30, 30}, 0},
                                           {2, 4, kCycle + 5, {100, 36, 44, 52, 60, 60}, 99},
                                           {0, 5000, kCycle + 4, {100, 65511, 65519, 65527, 65535, 65535}, 99}}) {
        PathSkin skin = Path(0xFF, c.duration, kCycle + c.phase);
        PathSkinStep(skin);
        ASSERT_EQ(skin.animationId, c.animation) << c.duration;
        ASSERT_NE(skin.sequence, nullptr);
        std::vector<std::uint16_t> times;
        for (int i = 0; i < skin.sequence->keyframeCount; ++i) {
            times.push_back(AnimKeyframeTime(skin.sequence, i));
        }
        EXPECT_EQ(times, c.times) << c.duration;
        EXPECT_EQ(AnimKeyframeEventKind(skin.sequence, 2), c.eventKind);
        // The stretch covers the last five keyframes, so the first of six keeps its time and its
        // event.
        EXPECT_EQ(AnimKeyframeEventKind(skin.sequence, 0), 99);
    }
}

TEST_F(VolumeSkinTest, ACycleOfFewerThanFiveKeyframesIsNotStretched) {
    PathSkin skin = Path(0xFF, 2, kCycle + 7);
    // The size is a 10-byte header plus six keyframes of 14 bytes, 94 in all.
    skin.sequence = ParseAnimSequence(fixtures::WriteSdt(SixKeyframes()).data(), 10 + 14 * 6);
    ASSERT_NE(skin.sequence, nullptr);
    // With four keyframes, the last five would begin at index -1, so the step has to leave the
    // table as it is.
    skin.sequence->keyframeCount = 4;
    PathSkinStep(skin); // ASan reports a read before the table
    EXPECT_EQ(AnimKeyframeTime(skin.sequence, 0), 100);
    EXPECT_EQ(AnimKeyframeTime(skin.sequence, 3), 130);
}

TEST_F(VolumeSkinTest, KindTwoEventsNameAPhaseOfTheSkinsOwnCycle) {
    struct Case {
        std::uint32_t argument;
        std::uint32_t animation;
    };
    // Arguments in the 10800 block keep their last digit and move to the skin's own cycle: 10801
    // becomes 12340 + 1. Other numbers, 0 included, are taken as they are.
    for (const Case& c : std::vector<Case>{{10801, 12341}, {10800, 12340}, {5, 5}, {0, 0}}) {
        PathSkin skin = Path(0xFF, 0);
        skin.animationId = 1;
        skin.HandleEvent(kEventStartAnimation, c.argument);
        EXPECT_EQ(skin.animationId, c.animation) << c.argument;
    }
}

// Filled by the hooks below, which capture nothing and so need a global. It must be cleared before
// each check.
std::vector<std::string> gTouched;

TEST_F(VolumeSkinTest, TouchAllPicksTheCommandByPhase) {
    WorldHooks hooks;
    hooks.touchCell = [](const CellPoint& c, std::uint16_t command) {
        gTouched.push_back(std::to_string(c.x) + ":" + std::to_string(command));
    };
    hooks.signalCell = [](const CellPoint& c, std::uint16_t command) {
        gTouched.push_back("s" + std::to_string(c.x) + ":" + std::to_string(command));
    };
    SetWorldHooks(hooks);
    struct Case {
        std::uint32_t base;
        std::uint32_t phase;
        const char* command;
    };
    // Command 1 goes out when the phase leads away from the base's resting phase, command 2 when
    // it leads back. From base digit 0, phases 1 and 4 lead away and 3 leads back; from digit 2 it
    // is 3 and 5 against 1.
    for (const Case& c : std::vector<Case>{
             {12340, 1, "1"}, {12340, 4, "1"}, {12340, 3, "2"}, {12342, 3, "1"}, {12342, 5, "1"}, {12342, 1, "2"}}) {
        gTouched.clear();
        PathSkin skin;
        skin.baseAnimation = c.base;
        skin.animationId = c.base - c.base % 10 + c.phase;
        PathSkinAddPoint(skin, {7, 0, 0});
        EXPECT_EQ(skin.HandleEvent(kEventCommand, kCommandTouchPath), 0);
        EXPECT_EQ(gTouched, (std::vector<std::string>{std::string("7:") + c.command})) << c.base << " " << c.phase;
    }
    gTouched.clear();
    PathSkin skin;
    skin.command = 2;
    PathSkinAddPoint(skin, {2, 0, 0});
    PathSkinAddPoint(skin, {3, 0, 0});
    // Signalling sends the skin's own command and ignores the phase. The cells come out as 3 then
    // 2, although 2 was added first.
    PathSkinSignalAll(skin);
    EXPECT_EQ(gTouched, (std::vector<std::string>{"s3:2", "s2:2"}));
    gTouched.clear();
}

TEST_F(VolumeSkinTest, AVariantSkinOffsetsItsPicture) {
    VariantSkin skin;
    skin.baseAnimation = 3000;
    skin.animationId = 3000;
    VariantSkinSetVariant(skin, 2);
    // The record for 3000 names picture 5000, and variant 2 is added to it.
    EXPECT_EQ(skin.LookUpImage(), 5002u);
    skin.animationId = 3001; // no record
    EXPECT_EQ(skin.LookUpImage(), 0u);
}

TEST_F(VolumeSkinTest, EmitterSkinsQueueTheirSoundTriggers) {
    fixtures::SkinRecordSpec spec;
    spec.typeId = 140;
    spec.slot = 2;
    spec.key = 9;
    spec.baseAnimation = 1000;
    fixtures::TaggedWriter w;
    fixtures::WriteSkinRecord(w, spec, 23);
    std::vector<std::uint8_t> bytes = w.Data();
    ByteStream s;
    ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    VolumeSkin* skin = ReadSkinRecord(s, 23);
    ASSERT_NE(skin, nullptr);
    VolumeSkinSetCell(*skin, {1, 1, 1});
    NetEventLists lists;
    lists.changes = CreateChangeRecordList(1, 4, 4);
    SetNetEventLists(&lists);
    skin->HandleEvent(kEventSoundPlay, 7170);
    // Taken back before the assertions, because a failed one returns early and would leave the
    // global pointing at a dead local.
    SetNetEventLists(nullptr);
    ASSERT_EQ(lists.changes->count, 1);
    const ChangeRecord& r = *lists.changes->Get(0);
    EXPECT_EQ(r.objectClass, kChangeOwnerSkin);
    EXPECT_EQ(r.value, 7170);
    EXPECT_EQ(r.mode, kChangePlay);
    // The key is in the high byte and the slot in the low one: key 9 and slot 2 give 0x0902.
    EXPECT_EQ(r.objectWord, 0x0902);
    EXPECT_EQ(r.cell, (CellPoint{1, 1, 1}));
    DeleteSkinRef(skin);
    VolumeSkin plain;
    ChangeRecordList* list = CreateChangeRecordList(1, 4, 4);
    // A plain skin accepts the call but adds no record, unlike the emitter skin above.
    plain.QueueChange(list, 1, 2);
    EXPECT_EQ(list->count, 0);
    DeleteChangeRecordList(list);
}

TEST_F(VolumeSkinTest, KindTwentyJumpsToALaterNeighbour) {
    // Static so that the hook can reach it without a capture.
    static VolumeSkin neighbour;
    neighbour.clock = 40;
    WorldHooks hooks;
    hooks.baseSkinAt = [](const CellPoint& c) { return c == CellPoint{2, 0, 0} ? &neighbour : nullptr; };
    SetWorldHooks(hooks);
    VolumeSkin skin;
    VolumeSkinSetCell(skin, {1, 0, 0});
    skin.clock = 10;
    // The argument is a packed offset from the skin's own cell, so {1, 0, 0} plus {1, 0, 0} finds
    // the neighbour at {2, 0, 0}. The clock only moves forward: 10 becomes 40, but 50 stays.
    skin.HandleEvent(kEventSyncNeighbour, PackCellOffset({1, 0, 0}));
    EXPECT_EQ(skin.clock, 40);
    skin.clock = 50;
    skin.HandleEvent(kEventSyncNeighbour, PackCellOffset({1, 0, 0}));
    EXPECT_EQ(skin.clock, 50);
    // This offset leads to {0, 0, 0}, where the hook returns null, and the clock is left alone.
    skin.HandleEvent(kEventSyncNeighbour, PackCellOffset({-1, 0, 0}));
    EXPECT_EQ(skin.clock, 50);
}

TEST_F(VolumeSkinTest, SkinListsRunByCellThenSlotThenKey) {
    SkinList list(4, 4);
    VolumeSkin a, b, c, d;
    a.cell = b.cell = c.cell = {0, 0, 1};
    d.cell = {0, 0, 2};
    a.slot = 1;
    b.slot = 0;
    b.key = 8;
    c.slot = 0;
    c.key = 0;
    d.slot = 2;
    for (VolumeSkin* s : {&a, &b, &c, &d}) {
        ASSERT_EQ(list.Insert(s), 1);
    }
    // d comes first despite its slot 2, because the greater z outranks the slot. b precedes a
    // despite its key 8, because the slot outranks the key.
    EXPECT_EQ(list.Get(0), &d);
    EXPECT_EQ(list.Get(1), &c);
    EXPECT_EQ(list.Get(2), &b);
    EXPECT_EQ(list.Get(3), &a);
}

} // namespace

namespace {

TEST(VolumeSkinRecordTest, AStateRecordCarriesTheSkinsPlaceAndLook) {
    VolumeSkin skin;
    skin.slot = 2;
    skin.key = 12;
    VolumeSkinSetCell(skin, {0x102, 3, -1});
    skin.animationId = 0x12345;
    skin.imageFrame = 7;
    skin.flags = 0x0405;
    SyncRecord r;
    skin.FillNetState(3, &r);
    const std::vector<std::uint8_t> bytes(r.bytes.begin(), r.bytes.begin() + 15);
    // Words are little-endian. After the two leading bytes come the cell as three words, the low
    // 16 bits of the animation (0x12345 is cut to 0x2345), slot, frame, flags and key.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 4, 2, 1, 3, 0, 0xFF, 0xFF, 0x45, 0x23, 2, 7, 5, 4, 12}));
}

} // namespace
