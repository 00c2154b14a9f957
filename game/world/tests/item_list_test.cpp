/*
 * Checks how an item list orders, searches, walks and streams its items. Most tests build items
 * with Scripted or At, insert them into the fixture's list, run one list function and compare the
 * result by pointer or through Cells. A sorted list runs from the greatest key to the least, so
 * the comparison tests at the top explain the positions expected further down. The item hooks and
 * the pass counter live outside the list, so the fixture resets them before a test starts. The
 * stream tests at the end build record bytes with the fixtures and pass them through ReadList.
 */
#include "game/world/item_list.h"

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "engine/core/random.h"
#include "game/world/item_kinds.h"
#include "game/world/tests/world_resources.h"
#include "tools/fixtures/item_record.h"

namespace {

using fixtures::ItemRecordSpec;

// An item whose update runs a test's script.
class ScriptedItem : public PlainItem {
public:
    // Runs before PlainItem::Update, so the base update already sees a cell or flag the script has
    // changed. Left empty, the item updates as a plain one.
    std::function<void(ScriptedItem&)> onUpdate;
    int updates = 0;
    void Update(std::uint32_t context) override {
        // Counted before the script runs, so a script sees 1 during its first update.
        ++updates;
        if (onUpdate) {
            onUpdate(*this);
        }
        PlainItem::Update(context);
    }
};

// Built directly rather than through CreateItem, because the pass has to call the overridden
// Update. The defaults give items that differ by cell alone.
ScriptedItem* Scripted(const CellPoint& cell, std::uint16_t kind = 2, std::uint16_t tag = 0) {
    auto* item = new ScriptedItem;
    item->kind = kind;
    item->tag = tag;
    item->cell = cell;
    return item;
}

Item* At(const CellPoint& cell, std::uint16_t kind, std::uint16_t argument = 0xFFFF, std::uint16_t tag = 0) {
    Item* item = CreateItem(static_cast<std::int16_t>(kind), argument);
    // Stored again after creation, so the key holds exactly the argument asked for, whatever
    // CreateItem made of it.
    item->argument = argument;
    item->tag = tag;
    item->cell = cell;
    return item;
}

// Reads the cells in list order, so one comparison checks both the order and the number of items.
std::vector<CellPoint> Cells(const ItemList& list) {
    std::vector<CellPoint> out;
    for (int i = 0; i < list.count; ++i) {
        out.push_back(list.Get(i)->cell);
    }
    return out;
}

// Gives a test an empty list and a pass counter started afresh. The base class sets up first and
// tears down last, so its resources are there while the hooks are reset.
class ItemListTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetItemHooks();
        ItemListResetPassCounter();
    }
    void TearDown() override {
        ResetItemHooks();
        WorldResourceTest::TearDown();
    }
    ItemList list{10, 5};
};

TEST(ItemOrder, ComparesByViewOrderThenKindArgumentAndTag) {
    struct Case {
        ItemKey a;
        ItemKey b;
        int less; // ItemOrderCompare's sign: a less than b
    };
    const Case cases[] = {
        {{{0, 0, 1}, 1, 0, 0}, {{0, 0, 2}, 1, 0, 0}, -1}, // smaller z is less (drawn later)
        {{{0, 5, 2}, 1, 0, 0}, {{0, 4, 2}, 1, 0, 0}, -1}, // larger y is less
        {{{3, 4, 2}, 1, 0, 0}, {{4, 4, 2}, 1, 0, 0}, -1}, // smaller x is less
        {{{4, 4, 2}, 5, 0, 0}, {{4, 4, 2}, 3, 0, 0}, -1}, // on one cell the larger kind is less
        {{{4, 4, 2}, 3, 9, 0}, {{4, 4, 2}, 3, 2, 0}, -1}, // then the larger argument
        {{{4, 4, 2}, 3, 2, 7}, {{4, 4, 2}, 3, 2, 1}, -1}, // then the larger tag
        {{{4, 4, 2}, 3, 2, 1}, {{4, 4, 2}, 3, 2, 1}, 0},  {{{4, 4, 2}, 3, 2, 1}, {{4, 4, 2}, 3, 2, 7}, 1},
    };
    for (const Case& c : cases) {
        // The last argument turns search wildcards off, so two stored keys are compared field by
        // field. The three predicates below must agree with the sign returned here.
        EXPECT_EQ(ItemOrderCompare(c.a, c.b, false), c.less);
        EXPECT_EQ(ItemOrderLess(c.a, c.b), c.less < 0);
        EXPECT_EQ(ItemOrderGreater(c.a, c.b), c.less > 0);
        EXPECT_EQ(ItemOrderEqual(c.a, c.b), c.less == 0);
    }
}

TEST(ItemOrder, WildcardsBelongToTheSearchKeyOnly) {
    const ItemKey stored{{1, 1, 1}, 0, 0, 0};
    const ItemKey neighbour{{1, 1, 1}, 3, 0, 0};
    // A stored kind-0 item has its own place among the items of its cell.
    EXPECT_FALSE(ItemOrderEqual(stored, neighbour));
    // Asked both ways round, since a wildcard read from either operand would break the order
    // between stored items.
    EXPECT_FALSE(ItemOrderEqual(neighbour, stored));
    // As a search key, kind 0 and 0xFFFE match any item of the cell.
    EXPECT_TRUE(ItemOrderEqual(neighbour, stored, true));
    // The neighbour's argument and tag are 0 and the key asks for 5 and 5, so a wildcard kind also
    // sets those two fields aside. The cell still has to match, as the next line shows with x 2
    // against x 1.
    EXPECT_TRUE(ItemOrderEqual(neighbour, ItemKey{{1, 1, 1}, kAnyItemAtCell, 5, 5}, true));
    EXPECT_FALSE(ItemOrderEqual(neighbour, ItemKey{{2, 1, 1}, kAnyItemAtCell, 5, 5}, true));
}

// Inserts seven items out of order and sorts them once. The result by index is kinds 4 and 13 on
// {0,0,3}, kinds 1 and 3 on {2,1,3}, kind 1 on {1,1,3}, kind 5 on {0,2,3} and kind 1 on {0,0,1}.
// The searches below rely on these indices.
TEST_F(ItemListTest, SortPutsTheLowestLayerFirstAndFindsByCellKindAndWildcards) {
    list.sorted = 0; // taken as they come, then sorted
    list.Insert(At({0, 0, 1}, 1));
    list.Insert(At({2, 1, 3}, 3));
    list.Insert(At({1, 1, 3}, 1));
    list.Insert(At({2, 1, 3}, 1));
    list.Insert(At({0, 2, 3}, 5));
    list.Insert(At({0, 0, 3}, 13));
    list.Insert(At({0, 0, 3}, 4));
    list.sorted = 1;
    ItemListSort(list);
    // Layer 3 comes before layer 1. Within a layer the smaller y goes first, and within a row the
    // larger x, which puts {2,1,3} ahead of {1,1,3}.
    const std::vector<CellPoint> expected = {{0, 0, 3}, {0, 0, 3}, {2, 1, 3}, {2, 1, 3},
                                             {1, 1, 3}, {0, 2, 3}, {0, 0, 1}};
    EXPECT_EQ(Cells(list), expected);
    EXPECT_EQ(list.Get(0)->kind, 4); // the smaller kind of a cell first
    EXPECT_EQ(list.Get(2)->kind, 1);
    for (int i = 0; i < list.count; ++i) {
        EXPECT_FALSE(ItemListIsOutOfOrder(list, i)) << i;
    }

    Item* found = ItemListFind(list, {2, 1, 3}, 3, 0xFFFF, 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->kind, 3);
    EXPECT_EQ(ItemListFoundIndex(list), 3);
    // The item stored here has argument 0xFFFF while the search passes 0, so kind 0 matches
    // without looking at the argument.
    found = ItemListFind(list, {1, 1, 3}, 0, 0, 0); // any kind at the cell
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->cell, (CellPoint{1, 1, 3}));
    EXPECT_EQ(ItemListFind(list, {1, 1, 3}, 2, 0xFFFF, 0), nullptr);
    // A miss overwrites the index left by the find before it, so the index belongs to the latest
    // search alone.
    EXPECT_EQ(ItemListFoundIndex(list), kItemNotFound);
    found = ItemListFind(list, {2, 1, 3}, kAnyItemAtCell, 0xFFFF, 0xFFFF);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(ItemListFoundIndex(list), 2); // the first of the cell

    struct Nth {
        int n;
        std::uint16_t kind;
        int index; // -1: none
    };
    // n counts matches from 0. With markers left out, kinds 4 and 13 at indices 0 and 1 are
    // skipped, so n 0 gives index 2 and n 4 gives index 6. Kind 1 stands at indices 2, 4 and 6, so
    // n 1 gives 4 and n 3 finds nothing.
    const Nth nths[] = {{0, kFindAnyKind, 0},
                        {6, kFindAnyKind, 6},
                        {7, kFindAnyKind, -1},
                        {0, kFindAnyButMarkers, 2},
                        {4, kFindAnyButMarkers, 6},
                        {5, kFindAnyButMarkers, -1},
                        {1, 1, 4},
                        {3, 1, -1}};
    for (const Nth& c : nths) {
        // A null cell searches the whole list.
        Item* item = ItemListFindNth(list, c.n, nullptr, c.kind, 0xFFFF, 0xFFFF);
        EXPECT_EQ(ItemListFoundIndex(list), c.index) << c.n << " " << c.kind;
        EXPECT_EQ(item, c.index < 0 ? nullptr : list.Get(c.index));
    }
    // This cell holds kinds 4 and 13 and nothing else, so a search that skips markers comes back
    // empty although the cell is occupied.
    const CellPoint cell{0, 0, 3};
    EXPECT_EQ(ItemListFindNth(list, 0, &cell, kFindAnyButMarkers, 0xFFFF, 0xFFFF), nullptr);
}

TEST_F(ItemListTest, APassOverASortedListKeepsItsOrderEvenWithTwoItemsOnOneCell) {
    // Two items of one cell stored in the order a full sort would swap: the pass must not sort.
    list.sorted = 0;
    // Kind 3 sorts ahead of kind 5 on one cell, so a full sort would bring this item to index 1.
    // Staying at index 2 shows that the pass left the order alone.
    auto* second = Scripted({1, 1, 2}, 3);
    auto* first = Scripted({1, 1, 2}, 5);
    list.Insert(Scripted({0, 0, 3}));
    list.Insert(first);
    list.Insert(second);
    list.Insert(Scripted({0, 0, 1}));
    list.sorted = 1;
    ItemListTick(list);
    EXPECT_EQ(list.Get(1), first);
    EXPECT_EQ(list.Get(2), second);
}

TEST_F(ItemListTest, AnItemMovedOneLayerDownIsSortedAtTheEndOfThePass) {
    auto* mover = Scripted({1, 1, 1});
    list.Insert(Scripted({1, 1, 2}));
    list.Insert(mover);
    // Moves from layer 1 to layer 3 during the walk. Layer 3 comes before layer 2, so the mover
    // has to pass from index 1 to index 0 by the time the tick returns.
    mover->onUpdate = [](ScriptedItem& self) {
        if (self.updates == 1) {
            self.SetCell({1, 1, 3});
        }
    };
    ItemListTick(list);
    EXPECT_EQ(list.Get(0), mover);
    EXPECT_EQ(Cells(list), (std::vector<CellPoint>{{1, 1, 3}, {1, 1, 2}}));
}

// The four items share a row and a layer, so the larger x goes first and a, b, c, d take indices 0
// to 3. The insert and the two removals must not make the walk skip or repeat a survivor.
TEST_F(ItemListTest, APassRemovesTheRightItemsWhenAnUpdateInsertsAndAnotherItemLeaves) {
    auto* a = Scripted({3, 0, 3}, 2, 1);
    auto* b = Scripted({2, 0, 3}, 2, 2);
    auto* c = Scripted({1, 0, 3}, 2, 3);
    auto* d = Scripted({0, 0, 3}, 2, 4);
    for (Item* item : {static_cast<Item*>(a), static_cast<Item*>(b), static_cast<Item*>(c), static_cast<Item*>(d)}) {
        list.Insert(item);
    }
    ScriptedItem* added = nullptr;
    // b inserts an item ahead of itself and is used up; c is used up too.
    b->onUpdate = [&](ScriptedItem& self) {
        // x 4 sorts ahead of a, so the insert shifts b from index 1 to index 2 while b is still
        // being updated. A walk that went on using index 1 for b would now mean a, and would drop
        // the wrong item.
        added = Scripted({4, 0, 3}, 2, 9);
        list.Insert(added);
        self.itemFlags |= kItemRemove;
    };
    c->onUpdate = [](ScriptedItem& self) { self.itemFlags |= kItemRemove; };
    ItemListTick(list);
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.Get(0), added);
    EXPECT_EQ(list.Get(1), a);
    EXPECT_EQ(list.Get(2), d);
    EXPECT_EQ(a->updates, 1);
    // d stands behind both removed items, so a count of 1 shows that closing the gaps neither
    // skipped it nor visited it twice.
    EXPECT_EQ(d->updates, 1);
    EXPECT_EQ(added->updates, 0); // it came in ahead of the walk
}

// Both items carry the remove flag when the display tick runs. The gold leaves and the bomb stays,
// so on this path the flag alone does not take a bomb out of the list.
TEST_F(ItemListTest, TheDisplaySideLeavesBombsToTheNetwork) {
    Item* bomb = At({1, 1, 1}, kItemKindBomb, 1);
    Item* gold = At({2, 1, 1}, kItemKindGold);
    bomb->itemFlags |= kItemRemove;
    gold->itemFlags |= kItemRemove;
    list.Insert(bomb);
    list.Insert(gold);
    ItemListTickDisplay(list);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.Get(0), bomb);
}

TEST_F(ItemListTest, TheIdleGoesToTheNthUntaggedGoldAndNothingWhenItIsNotThere) {
    // Static, so the hook's lambda can read it without a capture while the test changes it between
    // calls.
    static std::uint16_t count = 0;
    ItemHooks hooks;
    hooks.levelKind1Count = [] { return count; };
    SetItemHooks(hooks);
    list.Insert(At({1, 0, 1}, kItemKindGold, 0xFFFF, 0));
    // The larger x goes first, so this tagged item takes index 0 and the untagged one index 1.
    list.Insert(At({2, 0, 1}, kItemKindGold, 0xFFFF, 7)); // tagged: not a candidate
    count = 0;
    ItemListRandomIdle(list);
    EXPECT_EQ(list.Get(0)->queuedAnimation, 0u);
    EXPECT_EQ(list.Get(1)->queuedAnimation, 0u);
    // With a count of 1 the draw can only be 0, which names the first untagged gold whatever the
    // random state.
    count = 1;
    ItemListRandomIdle(list);
    EXPECT_EQ(list.Get(1)->queuedAnimation, kAnimGoldIdle);
    EXPECT_EQ(list.Get(0)->queuedAnimation, 0u);
    // The count also holds the tagged one: draws past the untagged ones find nothing.
    list.Get(1)->queuedAnimation = 0;
    count = 2;
    // Many seeds are tried because the draw now has two outcomes. The tagged item must stay idle
    // for both.
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        SeedRandomWith(seed);
        ItemListRandomIdle(list);
    }
    EXPECT_EQ(list.Get(0)->queuedAnimation, 0u);
}

// Uses the count hook as the sign that the idle ran, since it is asked even when the list is
// empty. 164 passes are two periods of 82, hence two calls.
TEST_F(ItemListTest, TheIdleRunsOnEveryEightySecondPass) {
    static int asked = 0;
    ItemHooks hooks;
    hooks.levelKind1Count = [] {
        ++asked;
        return std::uint16_t{0};
    };
    SetItemHooks(hooks);
    // The static outlives the test, so it is cleared here for a repeated run in the same process.
    asked = 0;
    for (int i = 0; i < 164; ++i) {
        ItemListTick(list);
    }
    EXPECT_EQ(asked, 2);
}

TEST_F(ItemListTest, BombsOnTheCellAboveHearOfTheirSupport) {
    struct Case {
        std::uint32_t state;
        std::uint16_t mode;
        std::uint32_t queued;
    };
    // Mode 1 reaches bombs that are resting or landing and queues the opened state. Mode 2 brings
    // falling or opened ones back to resting. Any other pairing here queues nothing, so a bomb
    // already in the matching state is not restarted.
    const Case cases[] = {
        {kBombResting, 1, kBombSupportOpened},
        {kBombLanding, 1, kBombSupportOpened},
        {kBombFalling, 1, 0},
        {kBombSupportOpened, 1, 0},
        {kBombLying, 1, 0},
        {kBombFalling, 2, kBombResting},
        {kBombSupportOpened, 2, kBombResting},
        {kBombResting, 2, 0},
    };
    for (const Case& c : cases) {
        ItemList bombs(10, 5);
        // Items above the cell's layer come later in the list: the walk must reach them.
        bombs.Insert(At({2, 2, 3}, 1));
        Item* onTop = At({2, 2, 2}, kItemKindBomb, 1, 1);
        // Same row and layer as the bomb on top but one column over, so it must hear nothing in
        // any case.
        Item* beside = At({3, 2, 2}, kItemKindBomb, 1, 2);
        onTop->animationId = c.state;
        beside->animationId = c.state;
        bombs.Insert(onTop);
        bombs.Insert(beside);
        // The cell passed is the support's own, on layer 3. The bombs addressed are on layer 2, as
        // a smaller z lies higher.
        ItemListNotifyBombs(bombs, {2, 2, 3}, c.mode);
        EXPECT_EQ(onTop->queuedAnimation, c.queued) << c.state << " " << c.mode;
        EXPECT_EQ(beside->queuedAnimation, 0u);
    }
}

// ---- the stream ----

std::vector<ItemRecordSpec> SampleItems() {
    ItemRecordSpec gold;
    gold.cell = {1, 2, 3};
    ItemRecordSpec bomb;
    bomb.typeId = 167;
    bomb.kind = 15;
    bomb.argument = 4;
    bomb.cell = {5, 0, 2};
    bomb.grade = 1;
    ItemRecordSpec linked;
    linked.typeId = 168;
    linked.kind = 16;
    linked.argument = 20;
    linked.cell = {0, 0, 2};
    return {gold, bomb, linked};
}

// Returns the reader's own result, 1 for success and 0 for refusal. The stream reads straight from
// bytes, so a temporary vector is enough, as it lives until the call ends.
int ReadList(const std::vector<std::uint8_t>& bytes, std::uint8_t version, bool swap, ItemList*& out) {
    ByteStream s;
    ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    s.swap = swap ? 1 : 0;
    return ItemListRead(s, version, out);
}

TEST_F(ItemListTest, RecordsOfEveryVersionAndByteOrderReadToTheSameList) {
    struct Case {
        std::uint8_t version;
        bool bigEndian;
        std::uint16_t linkedArgument; // absent before 19
    };
    const Case cases[] = {{10, false, 0xFFFF}, {18, false, 0xFFFF}, {19, false, 20},
                          {23, false, 20},     {23, true, 20},      {10, true, 0xFFFF}};
    for (const Case& c : cases) {
        ItemList* read = nullptr;
        ASSERT_EQ(
            ReadList(fixtures::ItemListBytes(SampleItems(), c.version, c.bigEndian), c.version, c.bigEndian, read), 1)
            << int(c.version);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->count, 3);
        // The growth comes from the stream, not from the reader; the fixture stores 3 when a call
        // names none.
        EXPECT_EQ(read->growth, 3);
        EXPECT_EQ(read->notOwner, 0);
        EXPECT_EQ(Cells(*read), (std::vector<CellPoint>{{1, 2, 3}, {5, 0, 2}, {0, 0, 2}}));
        const Item* bomb = read->Get(1);
        EXPECT_EQ(bomb->TypeId(), kTypeBomb);
        // Before 18 no record held the pattern.
        EXPECT_EQ(bomb->argument, c.version < 18 ? 0xFFFF : 4) << int(c.version);
        EXPECT_EQ(read->Get(2)->argument, c.linkedArgument);
        EXPECT_EQ(read->Get(0)->TypeId(), kTypeItem173);
        DeleteItemList(read);
    }
}

TEST_F(ItemListTest, ListsWriteBackTheBytesTheyWereReadFrom) {
    for (const std::uint8_t version : {10, 18, 19, 20, 23}) {
        const auto bytes = fixtures::ItemListBytes(SampleItems(), version);
        ItemList* read = nullptr;
        ASSERT_EQ(ReadList(bytes, version, false, read), 1);
        // The spare 16 bytes let a writer that produces too much show up as a length difference.
        // The buffer is then cut to the position reached, so the comparison covers length as well
        // as content.
        std::vector<std::uint8_t> out(bytes.size() + 16);
        ByteStream s;
        ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
        ASSERT_EQ(ItemListWrite(read, s, version), 1);
        out.resize(s.position);
        EXPECT_EQ(out, bytes) << int(version);
        DeleteItemList(read);
    }
}

TEST_F(ItemListTest, CountMinusOneIsNoListAndBadListsAreRefused) {
    // Starts from a non-null pointer, so the null found afterwards must have been written by the
    // reader. A count of -1 succeeds with no list, unlike the refusals below, which return 0.
    ItemList* read = reinterpret_cast<ItemList*>(&list);
    EXPECT_EQ(ReadList(fixtures::ItemListBytes(std::nullopt, 23), 23, false, read), 1);
    EXPECT_EQ(read, nullptr);

    fixtures::TaggedWriter minusTwo;
    minusTwo.I16(-2).U16(3);
    EXPECT_EQ(ReadList(minusTwo.Data(), 23, false, read), 0);
    EXPECT_EQ(read, nullptr);

    auto truncated = fixtures::ItemListBytes(SampleItems(), 23);
    truncated.resize(truncated.size() - 3); // the last record's cell cut short
    EXPECT_EQ(ReadList(truncated, 23, false, read), 0);
    EXPECT_EQ(read, nullptr);

    std::vector<ItemRecordSpec> unknown = SampleItems();
    // The bad kind sits in the second record, after a good one has been read. The whole list is
    // refused and no partly filled list is handed out.
    unknown[1].kind = 21;
    EXPECT_EQ(ReadList(fixtures::ItemListBytes(unknown, 23), 23, false, read), 0);
    EXPECT_EQ(read, nullptr);
}

TEST_F(ItemListTest, AStoredGrowthOfZeroStillLetsTheListGrow) {
    ItemList* read = nullptr;
    ASSERT_EQ(ReadList(fixtures::ItemListBytes(SampleItems(), 23, false, 0), 23, false, read), 1);
    // A stored 0 is raised to 1, because a list that grew by nothing could not make room. The
    // insert below then takes the count from 3 to 4.
    EXPECT_EQ(read->growth, 1);
    EXPECT_EQ(read->Insert(At({9, 9, 9}, 2)), 1);
    EXPECT_EQ(read->count, 4);
    DeleteItemList(read);
}

} // namespace
