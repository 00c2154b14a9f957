/*
 * Tests the list that keeps characters in drawing order, from the comparison of two keys up to
 * reading and writing whole lists. Inserting sorts by cell and id, but moving a character
 * afterwards does not, so the list has to be sorted again before its order can be relied on.
 * Lookups leave the found index in the list itself, where the next lookup overwrites it. The box
 * walk relies on the same order to know where to start and stop, and deletes marked characters as
 * it passes them.
 */
#include "game/world/character_list.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "game/world/tests/character_fixture.h"
#include "tools/fixtures/character_record.h"

namespace {

// The character goes to the list it is inserted in, which is why no test deletes one itself.
TestCharacter* At(const CellPoint& cell, std::uint16_t id, std::uint8_t kind = kCharacterMonk) {
    auto* c = new TestCharacter;
    c->position = cell;
    c->id = id;
    c->kind = kind;
    return c;
}

std::vector<std::uint16_t> Ids(const CharacterList& list) {
    std::vector<std::uint16_t> out;
    for (int i = 0; i < list.count; ++i) {
        out.push_back(list.Get(i)->id);
    }
    return out;
}

class CharacterListTest : public ::testing::Test {
protected:
    // Reading a list creates characters by kind through the factory, so kinds 1 to 3 need a
    // constructor here. Kind 4 is left without one.
    void SetUp() override { RegisterTestCharacters(); }
    void TearDown() override {
        ResetCharacterConstructors();
        DeleteCharacterList(list);
    }
    CharacterList* list = NewCharacterList(0, 0, 10, 5);
};

// All six answers are spelled out because they are not simply opposites of each other: with the
// wildcard id, equal and notEqual are both true.
struct OrderCase {
    CharacterKey a;
    CharacterKey b;
    bool less, lessEqual, equal, notEqual, greater, greaterEqual;
};

// Greater means earlier in the list. The wildcard 0xFFFF, which is -1 in 16 bits, works only on
// the right-hand side: id 5 against it is equal, while it against id 5 is just greater.
TEST(CharacterOrder, PredicatesByCellThenIdWithTheWildcard) {
    const OrderCase cases[] = {
        // A lower layer (greater z) comes first: it is the greater one.
        {{{0, 0, 2}, 1}, {{0, 0, 1}, 1}, false, false, false, true, true, true},
        {{{0, 0, 1}, 1}, {{0, 0, 2}, 1}, true, true, false, true, false, false},
        // Then y ascending, then x descending.
        {{{0, 1, 1}, 1}, {{0, 2, 1}, 1}, false, false, false, true, true, true},
        {{{3, 1, 1}, 1}, {{2, 1, 1}, 1}, false, false, false, true, true, true},
        {{{-1, 1, 1}, 1}, {{2, 1, 1}, 1}, true, true, false, true, false, false},
        // One cell: ascending id.
        {{{1, 1, 1}, 2}, {{1, 1, 1}, 5}, false, false, false, true, true, true},
        {{{1, 1, 1}, 5}, {{1, 1, 1}, 5}, false, true, true, false, false, true},
        // The key's -1 matches any id of the cell; a character's -1 is only its own id.
        {{{1, 1, 1}, 5}, {{1, 1, 1}, 0xFFFF}, false, true, true, true, false, true},
        {{{1, 1, 1}, 0xFFFF}, {{1, 1, 1}, 5}, false, false, false, true, true, true},
        {{{1, 1, 2}, 5}, {{1, 1, 1}, 0xFFFF}, false, false, false, true, true, true},
    };
    for (const OrderCase& c : cases) {
        const auto where = ::testing::Message()
                           << c.a.cell.x << "," << c.a.cell.y << "," << c.a.cell.z << "#" << c.a.id << " vs "
                           << c.b.cell.x << "," << c.b.cell.y << "," << c.b.cell.z << "#" << c.b.id;
        EXPECT_EQ(CharacterOrderLess(c.a, c.b), c.less) << where;
        EXPECT_EQ(CharacterOrderLessEqual(c.a, c.b), c.lessEqual) << where;
        EXPECT_EQ(CharacterOrderEqual(c.a, c.b), c.equal) << where;
        EXPECT_EQ(CharacterOrderNotEqual(c.a, c.b), c.notEqual) << where;
        EXPECT_EQ(CharacterOrderGreater(c.a, c.b), c.greater) << where;
        EXPECT_EQ(CharacterOrderGreaterEqual(c.a, c.b), c.greaterEqual) << where;
    }
}

TEST_F(CharacterListTest, InsertKeepsCellOrderAndFindsByCellIdAndKind) {
    ASSERT_EQ(list->Insert(At({1, 1, 1}, 7)), 1);
    ASSERT_EQ(list->Insert(At({1, 1, 1}, 3, kCharacterPlayerA)), 1);
    ASSERT_EQ(list->Insert(At({0, 0, 2}, 9)), 1);
    ASSERT_EQ(list->Insert(At({2, 0, 0}, 4, kCharacterPlayerB)), 1);
    // Layer 2 comes first with 9, then the shared cell in layer 1 with 3 before 7, and last layer
    // 0 with 4.
    EXPECT_EQ(Ids(*list), (std::vector<std::uint16_t>{9, 3, 7, 4}));
    // A character of a held cell and id replaces the held one.
    ASSERT_EQ(list->Insert(At({1, 1, 1}, 7, kCharacterPlayerB)), 1);
    // The count stays at 4, and the new character takes the place of the old one at index 2.
    EXPECT_EQ(list->count, 4);
    EXPECT_EQ(list->Get(2)->kind, kCharacterPlayerB);

    // Two characters share this cell and either may be found, so only the position and the index
    // are checked.
    Character* found = CharacterListFindAt(*list, {1, 1, 1});
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->position, (CellPoint{1, 1, 1}));
    EXPECT_EQ(list->Get(CharacterListFoundIndex(*list)), found);
    EXPECT_EQ(CharacterListFindAt(*list, {1, 1, 0}), nullptr);
    // A failed lookup resets the index too, so it never points at the previous find.
    EXPECT_EQ(CharacterListFoundIndex(*list), kCharacterNotFound);
    EXPECT_EQ(CharacterListFindById(*list, 4)->position, (CellPoint{2, 0, 0}));
    EXPECT_EQ(CharacterListFoundIndex(*list), 3);
    EXPECT_EQ(CharacterListFindById(*list, 5), nullptr);
    EXPECT_EQ(CharacterListFindKindAt(*list, {1, 1, 1}, kCharacterPlayerB)->id, 7);
    EXPECT_EQ(CharacterListFindKindAt(*list, {1, 1, 1}, kCharacterMonk), nullptr);
    // Kind 0 counts all characters. Only id 9 is still a Monk, since the replacement made id 7 a
    // player.
    EXPECT_EQ(CharacterListCountKind(*list, 0), 4);
    EXPECT_EQ(CharacterListCountMonks(*list), 1);
    EXPECT_EQ(CharacterListCountPlayers(*list), 3);

    EXPECT_TRUE(CharacterListRemoveCharacter(*list, list->Get(1)));
    EXPECT_EQ(Ids(*list), (std::vector<std::uint16_t>{9, 7, 4}));
    // Lives on the stack and was never inserted, so the list must refuse it and leave it alone.
    TestCharacter stranger;
    EXPECT_FALSE(CharacterListRemoveCharacter(*list, &stranger));
}

TEST_F(CharacterListTest, AMovedCharacterIsOutOfOrderUntilSorted) {
    list->Insert(At({0, 0, 2}, 1));
    list->Insert(At({0, 1, 2}, 2));
    list->Insert(At({0, 2, 2}, 3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(CharacterListIsOutOfOrder(*list, i, *list->Get(i)));
    }
    Character* first = list->Get(0);
    // Now in one cell with id 2, and id 1 still sorts before it.
    first->position = {0, 1, 2}; // beside its successor: still in order
    EXPECT_FALSE(CharacterListIsOutOfOrder(*list, 0, *first));
    first->position = {0, 3, 2};
    EXPECT_TRUE(CharacterListIsOutOfOrder(*list, 0, *first));
    Character* last = list->Get(2);
    // A lower layer belongs at the end, so the last place is still right for it.
    last->position = {0, 0, 1};
    EXPECT_FALSE(CharacterListIsOutOfOrder(*list, 2, *last));
    last->position = {0, 0, 2};
    // Id 3 now belongs before id 2. Either of the two neighbours may be the one reported, so the
    // check accepts both.
    EXPECT_TRUE(CharacterListIsOutOfOrder(*list, 1, *list->Get(1)) || CharacterListIsOutOfOrder(*list, 2, *last));
    CharacterListSortByPosition(*list);
    // By y in layer 2 this is id 3 at 0, id 2 at 1 and id 1 at 3.
    EXPECT_EQ(Ids(*list), (std::vector<std::uint16_t>{3, 2, 1}));

    // The drawing order puts one cell's characters by their draw-order byte.
    list->Get(1)->position = {0, 0, 2};
    list->Get(1)->drawOrder = 9;
    list->Get(0)->drawOrder = 1;
    // Ids 3 and 2 now share a cell. By id 2 would lead, but the draw orders 1 and 9 keep 3 in
    // front; raising 3 to 10 then swaps them.
    CharacterListSortForDraw(*list);
    EXPECT_EQ(Ids(*list), (std::vector<std::uint16_t>{3, 2, 1}));
    list->Get(0)->drawOrder = 10;
    CharacterListSortForDraw(*list);
    EXPECT_EQ(Ids(*list), (std::vector<std::uint16_t>{2, 3, 1}));
}

// Overwrites the pointer passed in without freeing what it pointed to. The tests use this by
// passing the fixture's own list, which TearDown still deletes.
int ReadFrom(const std::vector<std::uint8_t>& bytes, std::uint8_t version, CharacterList*& out) {
    ByteStream s;
    ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return ReadCharacterList(s, version, out);
}

TEST_F(CharacterListTest, CountMinusOneIsNoListAndZeroAnEmptyOne) {
    // Starts as a real list, so a null afterwards shows that the reader set it.
    CharacterList* read = list;
    EXPECT_EQ(ReadFrom(fixtures::CharacterListBytes(std::nullopt, 23), 23, read), 1);
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(
        ReadFrom(fixtures::CharacterListBytes(std::vector<fixtures::CharacterRecordSpec>{}, 23, false, 0), 23, read),
        1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->count, 0);
    // A stored growth of 0 could never make room.
    EXPECT_EQ(read->growth, 1);
    DeleteCharacterList(read);

    // Nothing is written for no list but the count.
    std::vector<std::uint8_t> out(8);
    ByteStream s;
    ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
    EXPECT_EQ(WriteCharacterList(nullptr, s, 23), 1);
    // Cuts the buffer to the bytes actually written, so stray output would fail the comparison.
    out.resize(s.position);
    EXPECT_EQ(out, fixtures::CharacterListBytes(std::nullopt, 23));
}

TEST_F(CharacterListTest, TwoCharactersOfOneCellSurviveAWriteAndARead) {
    const std::vector<fixtures::CharacterRecordSpec> stored = {
        {200, 3, {1, 1, 1}, {1, 1, 1}, 808}, {200, 3, {1, 1, 1}, {2, 2, 2}, 1001}, {200, 1, {0, 0, 0}, {0, 0, 0}, 800}};
    const auto bytes = fixtures::CharacterListBytes(stored, 23);
    CharacterList* read = nullptr;
    ASSERT_EQ(ReadFrom(bytes, 23, read), 1);
    // The first two share the cell {1, 1, 1}. A count of 3 shows that neither replaced the other,
    // and the start animations show that they kept their stored order.
    ASSERT_EQ(read->count, 3);
    EXPECT_EQ(read->Get(0)->startAnimation, 808u);
    EXPECT_EQ(read->Get(1)->startAnimation, 1001u);
    // The 8 spare bytes leave room for a write that is too long, which then shows as a difference
    // from the input.
    std::vector<std::uint8_t> out(bytes.size() + 8);
    ByteStream s;
    ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
    ASSERT_EQ(WriteCharacterList(read, s, 23), 1);
    out.resize(s.position);
    EXPECT_EQ(out, bytes);
    CharacterList* again = nullptr;
    ASSERT_EQ(ReadFrom(out, 23, again), 1);
    EXPECT_EQ(again->count, 3);
    DeleteCharacterList(read);
    DeleteCharacterList(again);
}

TEST_F(CharacterListTest, BadListsAreRefusedWithNothingLeft) {
    const std::vector<fixtures::CharacterRecordSpec> one = {{200, 1, {1, 1, 1}, {1, 1, 1}, 800}};
    auto truncated = fixtures::CharacterListBytes(one, 23);
    // Two bytes short, so the only record breaks off before its end.
    truncated.resize(truncated.size() - 2);
    fixtures::TaggedWriter minusTwo;
    minusTwo.I16(-2).U16(3);
    fixtures::TaggedWriter huge;
    // Announces 32766 characters but holds one, so the read runs out of data at the second.
    huge.I16(0x7FFE).U16(3);
    fixtures::WriteCharacterRecord(huge, one[0], 23);
    const std::vector<fixtures::CharacterRecordSpec> unknown = {{200, 4, {1, 1, 1}, {1, 1, 1}, 800}};
    // Every negative count stands for no list.
    CharacterList* none = list;
    EXPECT_EQ(ReadFrom(minusTwo.Data(), 23, none), 1);
    EXPECT_EQ(none, nullptr);
    const std::vector<std::vector<std::uint8_t>> cases = {
        truncated, huge.Data(), fixtures::CharacterListBytes(unknown, 23), {0x01}};
    // The last case is a single byte, too short even for the 16-bit count. Each failure must
    // return 0 and leave a null pointer, not a list filled halfway.
    for (const auto& bytes : cases) {
        CharacterList* read = list;
        EXPECT_EQ(ReadFrom(bytes, 23, read), 0) << bytes.size();
        EXPECT_EQ(read, nullptr);
    }
}

// Handed to the visitor through the context pointer. The default stopAt matches no id used here,
// so such a walk runs to the end of the box.
struct Walk {
    std::vector<std::uint16_t> seen;
    std::uint16_t stopAt = 0xFFFF;
    CharacterList* list = nullptr;
};

// The list order is 1, 2, 4, 5, 3, 6, 7, because x runs downwards within a row. Corner A is
// therefore the box's first cell in that order, with the larger x, and B its last.
TEST_F(CharacterListTest, ABoxWalkVisitsTheBoxAndDeletesMarkedCharactersOnTheWay) {
    list->Insert(At({0, 0, 2}, 1));
    list->Insert(At({1, 0, 1}, 2));
    list->Insert(At({-1, 1, 1}, 3)); // passed on the way, outside the box in x
    list->Insert(At({1, 1, 1}, 4));
    list->Insert(At({1, 1, 1}, 5));
    list->Insert(At({0, 2, 1}, 6));
    list->Insert(At({0, 3, 1}, 7)); // beyond corner B
    // Id 5 is inside the box and is still visited before it is deleted. Id 3 is deleted without a
    // visit, and 7 keeps its mark because the walk ends before it.
    for (const std::uint16_t id : {3, 5, 7}) {
        CharacterSetFlags(*CharacterListFindById(*list, id), kCharacterRemove);
    }
    // Box x 0-1, y 0-2, layer 1 only: A = (1, 0, 1), B = (0, 2, 1).
    Walk walk;
    walk.list = list;
    CharacterListWalkBox(
        *list, {1, 0, 1}, {0, 2, 1},
        [](Character& c, void* context) {
            auto* w = static_cast<Walk*>(context);
            w->seen.push_back(c.id);
            // A visit may mark the one it visits.
            if (c.id == 4) {
                CharacterSetFlags(c, kCharacterRemove);
            }
            // Returning 0 ends the walk at this character.
            return c.id == w->stopAt ? 0 : 1;
        },
        &walk);
    EXPECT_EQ(walk.seen, (std::vector<std::uint16_t>{2, 4, 5, 6}));
    // 3 was passed (outside the box) and 4 and 5 marked; 7 lies past the box and stays.
    EXPECT_EQ(Ids(*list), (std::vector<std::uint16_t>{1, 2, 6, 7}));

    walk.seen.clear();
    // The larger box would also hold 6 and 7, but the walk stops at 2, so the marked 7 is not
    // reached this time either.
    walk.stopAt = 2;
    CharacterListWalkBox(
        *list, {1, 0, 2}, {0, 3, 1},
        [](Character& c, void* context) {
            auto* w = static_cast<Walk*>(context);
            w->seen.push_back(c.id);
            return c.id == w->stopAt ? 0 : 1;
        },
        &walk);
    EXPECT_EQ(walk.seen, (std::vector<std::uint16_t>{1, 2}));
    // Stopping early must still close the iteration, or the list would go on counting as being
    // walked.
    EXPECT_EQ(list->iterDirection, 0);
}

TEST_F(CharacterListTest, TheStepCounterResets) {
    // Moves the counter away from 0 first, so that the reset has something to undo.
    SetCharacterStepCounter(12);
    EXPECT_EQ(CharacterStepCounter(), 12);
    ResetCharacterStepCounter();
    EXPECT_EQ(CharacterStepCounter(), 0);
}

} // namespace
