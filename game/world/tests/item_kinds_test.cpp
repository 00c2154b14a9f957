/*
 * Checks the item classes: which class and base animation a kind gets, how items are cloned,
 * numbered, read and written, and how bombs, pickups and linked items behave in a level.
 * ItemKindsTest resets the global hooks and counters around each test and can open animation
 * sequences so that clocks run. BombTest adds a small level whose volumes block or let through,
 * and a bomb that tests arm with ItemOnTaken and then drive with Update. Game effects such as
 * blasts and give-backs arrive through hooks, which the tests replace with recorders.
 */
#include "game/world/item_kinds.h"

#include <map>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "game/world/image_info.h"
#include "game/world/item_list.h"
#include "game/world/tests/world_resources.h"
#include "game/world/volume_skin.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/item_record.h"

namespace {

// The base is the kind times 100 except for three kinds: 0 uses 50, 13 starts on 1301, and 16 adds
// its argument to 1584, so 7 gives 1591. Kinds -1 and 21 lie just outside the range and give null.
TEST(CreateItem, BuildsTheClassOfEachKindOnItsBaseAnimation) {
    struct Case {
        std::int16_t kind;
        std::uint16_t typeId; // 0: none
        std::uint32_t base;
    };
    const Case cases[] = {
        {-1, 0, 0},      {0, 171, 50},    {1, 173, 100},   {2, 162, 200},   {3, 162, 300},   {4, 170, 400},
        {5, 173, 500},   {6, 173, 600},   {7, 173, 700},   {8, 173, 800},   {9, 173, 900},   {10, 173, 1000},
        {11, 173, 1100}, {12, 173, 1200}, {13, 172, 1301}, {14, 173, 1400}, {15, 167, 1500}, {16, 168, 1591},
        {17, 173, 1700}, {18, 173, 1800}, {19, 173, 1900}, {20, 173, 2000}, {21, 0, 0},
    };
    for (const Case& c : cases) {
        Item* item = CreateItem(c.kind, 7);
        if (c.typeId == 0) {
            EXPECT_EQ(item, nullptr) << c.kind;
            continue;
        }
        ASSERT_NE(item, nullptr) << c.kind;
        EXPECT_EQ(item->TypeId(), c.typeId) << c.kind;
        EXPECT_EQ(item->Category(), kCategoryItem);
        EXPECT_EQ(ObjectCategoryOf(item->TypeId()), kCategoryItem);
        EXPECT_EQ(item->kind, static_cast<std::uint16_t>(c.kind));
        EXPECT_EQ(item->BaseAnimationId(), c.base) << c.kind;
        // Only the bomb and the linked item keep the argument they are made with.
        EXPECT_EQ(item->argument, c.kind == 15 || c.kind == 16 ? 7 : 0xFFFF) << c.kind;
        EXPECT_EQ(item->IsMovable(), c.kind == 0 || c.kind == 4 || c.kind == 15 ? 1 : 0) << c.kind;
        EXPECT_EQ(item->ItemIsExcluded(), 0);
        DeleteItemRef(item);
    }
    // An argument of 0 is no pattern: the new bomb stores 1 instead.
    Item* bomb = CreateItem(15, 0);
    EXPECT_EQ(BombPattern(*static_cast<Bomb*>(bomb)), 1);
    EXPECT_EQ(bomb->argument, 1);
    DeleteItemRef(bomb);
    Item* hidden = CreateItem(0, 0);
    EXPECT_NE(hidden->flags & kImageHidden, 0);
    DeleteItemRef(hidden);
    Item* uses = CreateItem(14, 0);
    EXPECT_EQ(static_cast<PickupItem*>(uses)->uses, 3);
    DeleteItemRef(uses);
}

TEST(PathMarkItem, ShowsThePieceOfItsDirections) {
    struct Case {
        std::uint8_t bits;
        std::uint32_t animation;
    };
    // When several bits are set, the pair 1 and 4 goes before 1 and 2: bits 1, 2 and 4 together
    // show 1313, not 1310. No bits give 1314, and 64, which matches no piece, gives 1.
    const Case cases[] = {{1 | 8, 1308}, {1 | 4, 1313}, {1 | 2, 1310}, {1, 1301},        {8 | 4, 1312},   {8 | 2, 1311},
                          {8, 1304},     {2 | 4, 1307}, {2, 1302},     {4, 1303},        {16 | 32, 1309}, {16, 1305},
                          {32, 1306},    {0, 1314},     {64, 1},       {1 | 2 | 4, 1313}};
    for (const Case& c : cases) {
        PathMarkItem item;
        item.directions = c.bits;
        EXPECT_EQ(item.BaseAnimationId(), c.animation) << int(c.bits);
    }
}

// Hooks, cell point settings, item numbers and network lists are global, so they are reset before
// a test and, but for the numbers, again after it. TearDown does this before the base class takes
// the resources away.
class ItemKindsTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetItemHooks();
        ResetWorldHooks();
        CellPointReset();
        ResetItemNumbers();
    }
    void TearDown() override {
        CellPointReset();
        ResetItemHooks();
        ResetWorldHooks();
        DeleteNetEventLists();
        WorldResourceTest::TearDown();
    }
    // Sound triggers go to the change list of the network event lists.
    void StartChangeList() {
        NewNetEventLists();
        NetEventListsStart(GetNetEventLists());
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(NetChangeList(), nullptr);
    }
    // The sequences with a clock-only picture record for each in table 4, so their clocks run.
    void OpenSequences(const std::vector<std::pair<std::uint32_t, fixtures::SdtSequence>>& sequences) {
        std::vector<fixtures::RdtRecord> records;
        std::vector<fixtures::PackedResource> resources;
        for (const auto& [animation, sequence] : sequences) {
            fixtures::RdtRecord r;
            r.animationId = animation;
            // Must not be 0: a record with picture 0 counts as naming none, and the lookup would
            // pass it by.
            r.pictureId = 1;
            r.imageKind = kImageKindClock;
            records.push_back(r);
            // The sequence for an animation is stored under 6900 plus its id, so animation 100
            // becomes resource 7000. The sum has to fit 16 bits.
            resources.push_back(fixtures::MakeResource("Sdt", static_cast<std::uint16_t>(6900 + animation),
                                                       fixtures::WriteSdt(sequence)));
        }
        resources.push_back(fixtures::MakeResource("Rdt", 41, fixtures::WriteRdt(kImageTableItems, records)));
        OpenResources(resources);
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(ImageInfoRegistryAddFile(41), 1);
    }
    // Gives the values in list order, which need not be the order in which the sounds were
    // triggered. Without a list the result is empty.
    static std::vector<std::uint16_t> Sounds() {
        std::vector<std::uint16_t> out;
        ChangeRecordList* list = NetChangeList();
        for (int i = 0; list != nullptr && i < list->count; ++i) {
            out.push_back(list->Get(i)->value);
        }
        return out;
    }
};

TEST_F(ItemKindsTest, ACloneOfEveryKindKeepsItsClassAndTypeIdAndStartsOnItsBase) {
    for (std::int16_t kind = 0; kind <= 20; ++kind) {
        Item* item = CreateItem(kind, 3);
        item->tag = 44;
        item->cell = {1, 2, 3};
        Item* copy = item->Clone();
        ASSERT_NE(copy, nullptr);
        // Compares the dynamic types, so a clone cut down to a base class is caught even where the
        // type ids agree.
        EXPECT_EQ(typeid(*copy), typeid(*item)) << kind;
        EXPECT_EQ(copy->TypeId(), item->TypeId());
        EXPECT_EQ(copy->kind, item->kind);
        EXPECT_EQ(copy->argument, item->argument);
        EXPECT_EQ(copy->tag, 44);
        EXPECT_EQ(copy->cell, item->cell);
        EXPECT_EQ(copy->animationId, copy->BaseAnimationId()) << kind;
        DeleteItemRef(copy);
        DeleteItemRef(item);
    }
    Bomb bomb(2);
    bomb.grade = 5;
    bomb.reach = 3;
    bomb.owner = 7;
    Item* copy = bomb.Clone();
    auto* bombCopy = static_cast<Bomb*>(copy);
    EXPECT_EQ(bombCopy->grade, 5);
    EXPECT_EQ(bombCopy->reach, 3);
    EXPECT_EQ(bombCopy->owner, 7);
    DeleteItemRef(copy);
}

TEST_F(ItemKindsTest, NewBombsAndMarkersAreNumberedAndTheNumberRestartsAfter32767) {
    // Both bombs are temporaries, gone at the end of their line; their numbers are not handed out
    // again.
    EXPECT_EQ(Bomb(1).tag, 1);
    EXPECT_EQ(Bomb(1).tag, 2);
    // Two numbers are used up, and these 32764 calls take 3 to 32766, so the next one is 32767.
    for (int i = 0; i < 32767 - 3; ++i) {
        NextItemNumber();
    }
    EXPECT_EQ(NextItemNumber(), 32767);
    EXPECT_EQ(NextItemNumber(), 0); // 32768 would be negative
    EXPECT_EQ(NextItemNumber(), 1);
}

TEST_F(ItemKindsTest, BombRecordsOfVersions18To23KeepPatternAndGrade) {
    struct Case {
        std::uint8_t version;
        bool bigEndian;
        std::uint16_t pattern;
        std::uint16_t grade;
    };
    // Version 17 carries neither value, so the bomb gets 0xFFFF and 1. From 18 the pattern is
    // read, from 20 the grade as well.
    const Case cases[] = {{17, false, 0xFFFF, 1}, {18, false, 4, 1}, {18, true, 4, 1}, {19, false, 4, 1},
                          {20, false, 4, 5},      {23, false, 4, 5}, {23, true, 4, 5}};
    for (const Case& c : cases) {
        fixtures::ItemRecordSpec spec;
        spec.typeId = 167;
        spec.kind = 15;
        spec.argument = 4;
        spec.grade = 5;
        spec.cell = {3, -2, 7};
        fixtures::TaggedWriter out(c.bigEndian);
        fixtures::WriteItemRecord(out, spec, c.version);
        const auto bytes = out.Data();
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        s.swap = c.bigEndian ? 1 : 0;
        Item* item = ReadItemRecord(s, c.version);
        ASSERT_NE(item, nullptr) << int(c.version);
        // The reader must stop exactly at the end: a field read for the wrong version would leave
        // the position elsewhere.
        EXPECT_EQ(s.position, bytes.size());
        auto* bomb = static_cast<Bomb*>(item);
        EXPECT_EQ(bomb->cell, (CellPoint{3, -2, 7}));
        EXPECT_EQ(bomb->argument, c.pattern) << int(c.version);
        EXPECT_EQ(bomb->grade, c.grade) << int(c.version);
        EXPECT_EQ(BombPattern(*bomb), c.pattern == 0xFFFF ? 1 : c.pattern);
        // The new stream writes without swapping, so its bytes can be compared with the
        // little-endian records alone.
        if (!c.bigEndian) {
            std::vector<std::uint8_t> written(64);
            ByteStream w;
            ByteStreamOpenMemory(w, written.data(), static_cast<std::uint32_t>(written.size()));
            ASSERT_EQ(bomb->Write(w, c.version), 1);
            written.resize(w.position);
            EXPECT_EQ(written, bytes) << int(c.version);
        }
        DeleteItemRef(item);
        // Cut short, the record is refused.
        ByteStream cut;
        ByteStreamOpenMemory(cut, bytes.data(), static_cast<std::uint32_t>(bytes.size() - 1));
        cut.swap = s.swap;
        EXPECT_EQ(ReadItemRecord(cut, c.version), nullptr);
    }
}

TEST_F(ItemKindsTest, TheBombsPictureFollowsItsPatternAndAPatternOutsideOneToSixIsOne) {
    fixtures::RdtRecord record;
    record.animationId = kBombLying;
    record.pictureId = 9000;
    record.imageKind = 4;
    OpenResources({fixtures::MakeResource("Rdt", 40, fixtures::WriteRdt(kImageTableItems, {record}))});
    ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
    ASSERT_EQ(ImageInfoRegistryAddFile(40), 1);
    // The one record names picture 9000, and the pattern adds to it: 3 gives 9000 + 3 - 1 = 9002.
    // 7 and 0xFFFF are outside 1 to 6 and count as 1.
    const std::pair<std::uint16_t, std::uint32_t> cases[] = {
        {1, 9000}, {3, 9002}, {6, 9005}, {0xFFFF, 9000}, {7, 9000}};
    for (const auto& [pattern, picture] : cases) {
        Bomb bomb(1);
        bomb.argument = pattern;
        bomb.animationId = kBombLying;
        EXPECT_EQ(bomb.LookUpImage(), picture) << pattern;
    }
    Bomb none(1);
    none.animationId = 1234; // no record: no picture
    EXPECT_EQ(none.LookUpImage(), 0u);
}

// ---- the bomb with a level ----

struct FakeVolume {
    std::uint32_t flags = 0;
};

using Key = std::tuple<int, int, int>;

// Box x 0..9, y 0..9, z 0..9: a closed volume blocks every step, an open one lets all through.
class FakeLevel : public CellQuery {
public:
    // A std::map keeps its elements in place when others are added, so pointers from VolumeAt stay
    // valid until clear.
    std::map<Key, FakeVolume> volumes;

    // The corners are not a minimum and a maximum: x and z run from 9 down to 0, y from 0 up to 9.
    // A user of the bounds has to order each axis.
    void LevelBounds(CellPoint& a, CellPoint& b) const override {
        a = {9, 0, 9};
        b = {0, 9, 0};
    }
    GameObject* VolumeAt(const CellPoint& c) const override {
        auto it = volumes.find({c.x, c.y, c.z});
        return it == volumes.end() ? nullptr : reinterpret_cast<GameObject*>(const_cast<FakeVolume*>(&it->second));
    }
    GameObject* CharacterAt(const CellPoint&) const override { return nullptr; }
    std::uint32_t VolumeFlags(const GameObject& v) const override {
        return reinterpret_cast<const FakeVolume*>(&v)->flags;
    }
    std::uint8_t VolumePassMask(const GameObject&) const override { return 0; }
    bool IsKind4(const GameObject&) const override { return false; }
    bool IsKind5(const GameObject&) const override { return false; }
    bool VolumeHasKey8Toward(const GameObject&, std::uint8_t) const override { return false; }
    bool VolumeHasKey8Skin(const GameObject&, int) const override { return false; }

    void Close(const CellPoint& c) { volumes[{c.x, c.y, c.z}].flags = 0; }
    // Closing or opening a cell without a volume creates one; on an existing volume it just
    // changes the flags. Flag 0x40 is what lets a step through.
    void Open(const CellPoint& c) { volumes[{c.x, c.y, c.z}].flags = 0x40; }
};

class BombTest : public ItemKindsTest {
protected:
    void SetUp() override {
        ItemKindsTest::SetUp();
        // Armed states last long enough for the fuse; landing ends in the resting state.
        const fixtures::SdtSequence armed{{}, {}, {{1, 0, 0, {}}, {2, 200, 0, {2, kBombResting}}}};
        const fixtures::SdtSequence landing{{}, {}, {{1, 0, 0, {}}, {2, 2, 0, {2, kBombResting}}}};
        OpenSequences({{kBombLying, armed},
                       {kBombResting, armed},
                       {kBombSupportOpened, armed},
                       {kBombFalling, armed},
                       {kBombLanding, landing},
                       {kBombComingBack, armed},
                       {kBombDisarmed, armed}});
        SetCellQuery(&level);
        bomb.cell = {4, 4, 4};
        // Differs from the cell, so that a return to the start can be seen.
        bomb.startCell = {1, 1, 4};
    }
    // Steps until the bomb is removed or the steps run out.
    int StepsToExplosion(int limit) {
        for (int i = 1; i <= limit; ++i) {
            bomb.Update(0);
            if ((bomb.itemFlags & kItemRemove) != 0 || bomb.animationId == kBombComingBack) {
                return i;
            }
        }
        return -1;
    }
    FakeLevel level;
    Bomb bomb{1};
};

TEST_F(BombTest, ArmingRestsOnABlockedCellAndFallsOtherwise) {
    // The cell below has the larger z. A closed volume there holds the bomb at z 4.
    level.Close({4, 4, 5});
    bomb.animationId = kBombLying;
    bomb.ItemOnTaken();
    EXPECT_EQ(bomb.animationId, kBombResting);
    EXPECT_EQ(bomb.IsTakeable(), 0);

    Bomb loose(1);
    loose.cell = {6, 6, 4};
    loose.animationId = kBombLying;
    EXPECT_EQ(loose.IsTakeable(), 1);
    loose.ItemOnTaken();
    EXPECT_EQ(loose.animationId, kBombSupportOpened);
}

TEST_F(BombTest, ItsSupportOpeningMakesItFallAndAClosedVolumeLandsIt) {
    level.Close({4, 4, 5});
    bomb.animationId = kBombLying;
    bomb.ItemOnTaken();
    ItemList items(4, 4);
    // The bomb is a member of the fixture, so the list must not delete it.
    items.notOwner = 1;
    items.Insert(&bomb);
    level.Open({4, 4, 5});
    ItemListNotifyBombs(items, {4, 4, 5}, 1);
    bomb.Update(0);
    EXPECT_EQ(bomb.animationId, kBombSupportOpened);

    // One layer down: the next cell has a closed volume under it, so the step lands the bomb.
    level.Close({4, 4, 6});
    // The step leads into the opened cell {4, 4, 5}, with the closed {4, 4, 6} below it.
    bomb.HandleEvent(kEventMove, PackCellOffset({0, 0, 1}));
    EXPECT_EQ(bomb.animationId, kBombLanding);
    EXPECT_EQ(bomb.cell, (CellPoint{4, 4, 4})); // the landing animation moves it
    for (int i = 0; i < 4 && bomb.animationId != kBombResting; ++i) {
        bomb.Update(0);
    }
    EXPECT_EQ(bomb.animationId, kBombResting);
}

// The step goes from {4, 4, 4} to {5, 4, 4}. A result other than 0 is the animation that replaces
// it: a blocked step rests the bomb even with a floor below, a missing floor makes a resting bomb
// fall, and a floor makes a falling one land. 0 lets the step happen.
TEST_F(BombTest, StepChecksReplaceTheStepWhileItFallsOrLosesItsFloor) {
    struct Case {
        std::uint32_t state;
        bool stepBlocked; // a closed volume on the step's target
        bool floorBelow;  // a closed volume under the target
        std::uint32_t result;
    };
    const Case cases[] = {
        {kBombFalling, true, false, kBombResting},
        {kBombSupportOpened, true, true, kBombResting},
        {kBombResting, false, false, kBombFalling},
        {kBombFalling, false, true, kBombLanding},
        {kBombFalling, false, false, 0},
        {kBombResting, false, true, 0},
    };
    for (const Case& c : cases) {
        level.volumes.clear();
        if (c.stepBlocked) {
            level.Close({5, 4, 4});
        }
        if (c.floorBelow) {
            level.Close({5, 4, 5});
        }
        bomb.animationId = c.state;
        EXPECT_EQ(bomb.MovableItemBlockedMove({1, 0, 0}, kDirPlusX), c.result) << c.state << c.stepBlocked;
    }
    // At the level's edge the probe answers "outside": a falling bomb does not land on it.
    bomb.cell = {4, 4, 9};
    bomb.animationId = kBombFalling;
    EXPECT_EQ(bomb.MovableItemBlockedMove({0, 0, 1}, kDirDown), 0u);
}

TEST_F(BombTest, TheFuseSoundsAtClockOneAndTheBombExplodesAtThirty) {
    StartChangeList();
    // The lambda captures nothing and can reach only a static vector. It outlives the test, so it
    // is cleared before use.
    static std::vector<std::uint16_t> blasts;
    blasts.clear();
    ItemHooks hooks;
    hooks.blastScan = [](Bomb& exploding) { blasts.push_back(BombPattern(exploding)); };
    SetItemHooks(hooks);
    level.Close({4, 4, 5});
    bomb.animationId = kBombLying;
    bomb.ItemOnTaken();
    ASSERT_NE(bomb.sequence, nullptr);
    EXPECT_EQ(bomb.frameStep, 1);
    EXPECT_TRUE(Sounds().empty());
    bomb.Update(0);
    EXPECT_EQ(bomb.clock, 1);
    EXPECT_EQ(Sounds(), std::vector<std::uint16_t>{7170});
    // The first update has already brought the clock to 1, so 29 more bring it to 30.
    EXPECT_EQ(StepsToExplosion(40), 29);
    EXPECT_EQ(bomb.clock, 30);
    EXPECT_EQ(blasts, std::vector<std::uint16_t>{1});
    // The fuse, 7170, sounded first, but the list puts the blast at the same cell before it.
    EXPECT_EQ(Sounds(), (std::vector<std::uint16_t>{7130, 7170}));
    EXPECT_EQ(bomb.itemFlags & kItemExploding, 0);

    // Other patterns sound the larger blast; a clock moved past 30 still sets it off.
    Bomb big(4);
    big.cell = {2, 2, 2};
    big.animationId = kBombLying;
    big.ItemOnTaken();
    // The clock is set by hand and the check called directly. It has passed 1 as well, so this
    // bomb adds a blast but no fuse sound.
    big.clock = 40;
    EXPECT_EQ(big.AfterClockStep(), 1);
    EXPECT_NE(big.itemFlags & kItemRemove, 0);
    EXPECT_EQ(blasts, (std::vector<std::uint16_t>{1, 4}));
    EXPECT_EQ(Sounds(), (std::vector<std::uint16_t>{7130, 7170, 7131})); // in view order of their cells
}

TEST_F(BombTest, ItComesBackOnlyInNetworkPlayWithFlagEight) {
    static std::uint16_t mode = 1;
    static int givenBack = 0;
    ItemHooks hooks;
    hooks.netMode = [] { return mode; };
    hooks.giveBack = [](std::uint16_t, Item&) { ++givenBack; };
    SetItemHooks(hooks);
    struct Case {
        std::uint16_t netMode;
        bool comesBack;
        bool respawns;
    };
    // Mode 2 is network play. Both it and kItemComesBack are needed to return; in the other three
    // cases the bomb is removed and given back once.
    const Case cases[] = {{1, false, false}, {1, true, false}, {2, false, false}, {2, true, true}};
    for (const Case& c : cases) {
        mode = c.netMode;
        givenBack = 0;
        Bomb b(1);
        b.cell = {4, 4, 4};
        b.startCell = {1, 1, 4};
        b.owner = 3;
        b.itemFlags = static_cast<std::uint8_t>(b.itemFlags | (c.comesBack ? kItemComesBack : 0));
        b.animationId = kBombResting;
        // Called directly, so no fuse has to run. A returning bomb goes to its start cell at once,
        // the others stay where they blew up.
        BombExplode(b);
        EXPECT_EQ(b.animationId == kBombComingBack, c.respawns) << c.netMode << c.comesBack;
        EXPECT_EQ((b.itemFlags & kItemRemove) != 0, !c.respawns);
        EXPECT_EQ(givenBack, c.respawns ? 0 : 1);
        EXPECT_EQ(b.cell, c.respawns ? b.startCell : (CellPoint{4, 4, 4}));
        EXPECT_EQ(b.IsRespawning(), c.respawns ? 1 : 0);
        EXPECT_EQ(b.IsTakeable(), 0);
    }
}

TEST_F(BombTest, TouchSetsOffALyingBombAndSignalDisarmsIt) {
    bomb.animationId = kBombResting;
    EXPECT_EQ(bomb.Touch(1), 0);
    EXPECT_EQ(bomb.itemFlags & kItemRemove, 0); // armed: the touch does nothing
    // The signal is followed by an update before the new state is read. A disarmed bomb cannot be
    // taken, but unlike an armed one it goes off when touched.
    bomb.Signal(1);
    bomb.Update(0);
    EXPECT_EQ(bomb.animationId, kBombDisarmed);
    EXPECT_EQ(bomb.IsTakeable(), 0);
    bomb.Touch(1);
    EXPECT_NE(bomb.itemFlags & kItemRemove, 0);
}

TEST_F(BombTest, AnOwnerThatHasGoneIsNoOwnerAtGiveBack) {
    static std::vector<std::uint16_t> asked;
    asked.clear();
    ItemHooks hooks;
    hooks.giveBack = [](std::uint16_t id, Item&) { asked.push_back(id); };
    // Knows character 3 alone; the return value tells whether the id exists.
    hooks.characterVariant = [](std::uint16_t id, std::int8_t& v) {
        v = 5;
        return id == 3;
    };
    SetItemHooks(hooks);
    BombSetOwner(bomb, 3);
    EXPECT_EQ(bomb.owner, 3);
    BombSetOwner(bomb, 9); // no such character: the colours of variant 2 are asked for
    // The unknown owner 9 is still stored and passed to the hook. After kNoCharacter the hook is
    // not called, so the count stays at 1.
    bomb.GiveBack();
    EXPECT_EQ(asked, std::vector<std::uint16_t>{9});
    BombSetOwner(bomb, kNoCharacter);
    bomb.GiveBack();
    EXPECT_EQ(asked.size(), 1u);
}

// ---- pickups ----

TEST_F(ItemKindsTest, PickupsAreTakenByKindAndComeBackThroughTheirReturnAnimation) {
    struct Take {
        std::uint16_t kind;
        std::uint32_t animation;
        std::uint16_t takeable;
    };
    // Kind and animation both matter: 8 and 14 can be taken on their base animation but not on 101
    // and 1401, while gold, kind 1, cannot be taken even on its base.
    const Take takes[] = {{8, 800, 1},   {8, 101, 0}, {14, 1400, 1}, {14, 1401, 0}, {9, 900, 1},
                          {19, 1900, 1}, {1, 100, 0}, {11, 1100, 0}, {12, 150, 0}};
    for (const Take& t : takes) {
        PickupItem item(t.kind);
        item.animationId = t.animation;
        EXPECT_EQ(item.IsTakeable(), t.takeable) << t.kind << " " << t.animation;
    }

    static std::uint16_t mode = 2;
    ItemHooks hooks;
    hooks.netMode = [] { return mode; };
    SetItemHooks(hooks);
    PickupItem gold(1);
    gold.itemFlags |= kItemComesBack;
    // Mode and flag are right, but no sequences are open yet, so there is no return animation to
    // play and the respawn is refused.
    EXPECT_EQ(gold.Respawn(), 0); // animation 150 has no keyframes here
    EXPECT_EQ(gold.IsRespawning(), 0);

    // The last key stands at 3 and names animation 0, which leads to the item's base animation.
    // Five updates are enough to get there.
    const fixtures::SdtSequence back{{}, {}, {{1, 0, 0, {}}, {2, 3, 0, {2, 0}}}};
    const fixtures::SdtSequence lying{{}, {}, {{1, 0, 0, {}}, {2, 100, 0, {2, 100}}}};
    OpenSequences({{kAnimComingBack, back}, {100, lying}});
    EXPECT_EQ(gold.Respawn(), 1);
    EXPECT_EQ(gold.IsRespawning(), 1);
    for (int i = 0; i < 5 && gold.animationId == kAnimComingBack; ++i) {
        gold.Update(0);
    }
    EXPECT_EQ(gold.animationId, 100u); // the return ends on the base animation

    // The sequences are open now, so each refusal has one cause: single is not in network play,
    // and once lacks kItemComesBack.
    mode = 1;
    PickupItem single(1);
    single.itemFlags |= kItemComesBack;
    EXPECT_EQ(single.Respawn(), 0);
    mode = 2;
    PickupItem once(1);
    EXPECT_EQ(once.Respawn(), 0);
}

// ---- linked items ----

TEST_F(ItemKindsTest, LinkedItemsTakeTheirCharactersColoursAndApplyTheirAreaEffects) {
    static std::vector<std::uint32_t> effects;
    effects.clear();
    ItemHooks hooks;
    hooks.areaEffect = [](Item&, std::uint32_t command) { effects.push_back(command); };
    SetItemHooks(hooks);
    LinkedItem low(16);
    LinkedItem high(43);
    EXPECT_EQ(low.SpriteVariantBaseId(), 8570u);
    EXPECT_EQ(high.SpriteVariantBaseId(), 8580u);
    // The argument is added to 1584, so 16 gives 1600.
    EXPECT_EQ(low.BaseAnimationId(), 1600u);
    // Command 23 has its effect at once. 24 flips the toggle and acts when that sets it, so the
    // second 24 adds nothing and leaves the toggle at 0.
    low.HandleEvent(kEventCommand, 23);
    low.HandleEvent(kEventCommand, 24); // toggle set: effect
    low.HandleEvent(kEventCommand, 24); // cleared: none
    EXPECT_EQ(effects, (std::vector<std::uint32_t>{23, 24}));
    EXPECT_EQ(low.toggle, 0);
    LinkedItemSetCharacter(low, 12);
    EXPECT_EQ(low.character, 12);
}

} // namespace
