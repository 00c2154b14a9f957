/*
 * Exercises a pointer list for order, growth, ownership, iteration under change and its stored
 * form. Elements count their destructor calls in globals, so a test can tell whether the list
 * deleted something or left it to the caller; the fixture zeroes these counters before a test
 * starts. Small subclasses supply key, order and equality, while the base class finds places,
 * replaces, removes and deletes. Ownership hangs on notOwner: at 0 the list deletes what it drops,
 * so it must be given heap objects, and at 1 the caller keeps that duty.
 */
#include "engine/core/ptr_array.h"

#include "engine/core/byte_stream.h"

#include <gtest/gtest.h>

#include <array>

#include <vector>

namespace {

// Counts stack objects as well when they leave scope, so a check has to come before the end of the
// block that holds them.
int gDeletes = 0;

struct Num {
    explicit Num(int v) : value(v) {}
    ~Num() { ++gDeletes; }
    int value;
};

// Ascending by value. The order is strict, so two equal values precede each other neither way and
// only Same reports the match.
class NumList : public SortedPtrList<Num, int> {
public:
    using SortedPtrList::SortedPtrList;

protected:
    int KeyOf(const Num& n) const override { return n.value; }
    bool Precedes(const int& a, const int& b) const override { return a < b; }
    bool Same(const int& a, const int& b) const override { return a == b; }
};

// The destructor is virtual because a list typed on Shape deletes through a Shape pointer; without
// it ~Circle would not be reached.
struct Shape {
    explicit Shape(int k) : key(k) {}
    virtual ~Shape() = default;
    int key;
};
// Raised only by ~Circle, so a count here proves that the derived destructor ran, not just the one
// of Shape.
int gDerivedDeletes = 0;
struct Circle : Shape {
    using Shape::Shape;
    ~Circle() override { ++gDerivedDeletes; }
};

class ShapeList : public SortedPtrList<Shape, int> {
protected:
    int KeyOf(const Shape& s) const override { return s.key; }
    bool Precedes(const int& a, const int& b) const override { return a < b; }
    bool Same(const int& a, const int& b) const override { return a == b; }
};

// Copies the values in slot order, from 0 to count - 1. The elements are dereferenced without a
// null check, so they must still be alive and the slots filled.
std::vector<int> Values(const NumList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.count; ++i) {
        out.push_back(list.Get(i)->value);
    }
    return out;
}

class PtrArrayTest : public ::testing::Test {
protected:
    // The counters are globals and would otherwise carry over from a test run earlier in the same
    // process.
    void SetUp() override {
        gDeletes = 0;
        gDerivedDeletes = 0;
    }
};

// The fourth insert has the same key as the third: the new 4 takes the slot of the old one and the
// count stays 3. An owning list deletes the displaced element at once (1 delete) and the other
// three when it goes out of scope (4 in all). A list that is not the owner deletes none of them.
TEST_F(PtrArrayTest, SortedInsertKeepsOrderAndEqualKeyReplaces) {
    for (int notOwner : {0, 1}) {
        SCOPED_TRACE(notOwner);
        // Two rounds run inside one test, so the reset in SetUp covers only the first.
        gDeletes = 0;
        // Declared outside the inner block so that it outlives the list; the elements of a list
        // that does not own them are freed from here.
        std::vector<Num*> made;
        {
            NumList list(4, 2);
            list.notOwner = static_cast<std::uint16_t>(notOwner);
            for (int v : {5, 3, 4, 4}) {
                made.push_back(new Num(v));
                ASSERT_EQ(list.Insert(made.back()), 1);
            }
            EXPECT_EQ(Values(list), (std::vector<int>{3, 4, 5}));
            // Compares pointers, not values: a list that kept the old 4 and dropped the new one
            // would pass the value check above.
            EXPECT_EQ(list.Get(1), made[3]);
            EXPECT_EQ(gDeletes, notOwner ? 0 : 1);
        }
        EXPECT_EQ(gDeletes, notOwner ? 0 : 4);
        if (notOwner) {
            // Includes the displaced element made[2], which is no longer in the list and can be
            // reached only through this vector.
            for (Num* n : made) {
                delete n;
            }
        }
    }
}

// Keys 2, 1, 1: the third Circle displaces the second, which gives one delete, and the end of the
// block deletes the remaining two, which makes three.
TEST_F(PtrArrayTest, PolymorphicElementsAreDeletedThroughTheirDestructor) {
    {
        ShapeList list;
        list.Insert(new Circle(2));
        list.Insert(new Circle(1));
        list.Insert(new Circle(1));
        EXPECT_EQ(gDerivedDeletes, 1);
    }
    EXPECT_EQ(gDerivedDeletes, 3);
}

// Starts with 2 slots and a growth of 3, so the third element takes the capacity to 2 + 3 = 5.
TEST_F(PtrArrayTest, GrowsByItsGrowthWhenFull) {
    NumList list;
    ASSERT_EQ(list.InitSlots(2, 3), 1);
    list.Insert(new Num(1));
    list.Insert(new Num(2));
    // Filling the last slot does not grow the list; only an insert that finds no room does.
    EXPECT_EQ(list.capacity, 2);
    list.Insert(new Num(3));
    EXPECT_EQ(list.capacity, 5);
    EXPECT_EQ(list.count, 3);
}

// A full list has to grow before it shifts elements aside, or the last one would move past the end
// of the slots. The position varies because an insert at the front shifts everything, one at the
// end nothing, and a replacement needs no new slot at all.
TEST_F(PtrArrayTest, InsertIntoFullSortedList) {
    struct Case {
        const char* name;
        std::vector<int> before;
        int inserted;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"at the end", {1, 2}, 9, {1, 2, 9}},
        {"in the middle", {1, 9}, 5, {1, 5, 9}},
        {"at the front", {4, 9}, 1, {1, 4, 9}},
        {"replacing in a full list", {1, 9}, 9, {1, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NumList list;
        ASSERT_EQ(list.InitSlots(2, 1), 1);
        for (int v : c.before) {
            list.Insert(new Num(v));
        }
        // Guards the premise: with a free slot left, the case would no longer test an insert into
        // a full list.
        ASSERT_EQ(list.count, list.capacity);
        EXPECT_EQ(list.Insert(new Num(c.inserted)), 1);
        EXPECT_EQ(Values(list), c.after);
        // A count above the capacity would mean that the insert wrote outside the array.
        EXPECT_LE(list.count, list.capacity);
    }
}

// A growth of 0 must not make an insert fail. How many slots the list gains is left open; the test
// asks only that both elements fit and come out sorted.
TEST_F(PtrArrayTest, ListWithoutSlotsOrGrowthStillTakesElements) {
    NumList list; // no InitSlots, growth 0
    EXPECT_EQ(list.Insert(new Num(7)), 1);
    EXPECT_EQ(list.Insert(new Num(6)), 1);
    EXPECT_EQ(Values(list), (std::vector<int>{6, 7}));
}

// With sorting off a new key goes to the end, but an equal key still replaces in place: the second
// 3 takes index 1, where the first 3 was, and three elements remain.
TEST_F(PtrArrayTest, UnsortedListKeepsInsertionOrder) {
    NumList list(2, 2);
    list.sorted = 0;
    for (int v : {5, 3, 4, 3}) {
        list.Insert(new Num(v));
    }
    EXPECT_EQ(Values(list), (std::vector<int>{5, 3, 4}));
}

// Emptying the list or giving it new slots drops the elements but keeps sorted and notOwner.
// RemoveAll keeps the growth too, whereas InitSlots takes a new one as its argument.
TEST_F(PtrArrayTest, RemoveAllAndInitSlotsKeepHowTheListWasMade) {
    NumList list(4, 3);
    list.sorted = 0;
    // Must be set before the first insert, because a and b live on the stack and must not be
    // deleted by the list.
    list.notOwner = 1;
    Num a(1);
    Num b(2);
    // The larger value goes in first, so a list that had fallen back to sorting would put a at
    // index 0.
    list.Insert(&b);
    list.Insert(&a);
    list.RemoveAll();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.sorted, 0);
    EXPECT_EQ(list.notOwner, 1);
    EXPECT_EQ(list.growth, 3);
    EXPECT_EQ(gDeletes, 0);
    list.Insert(&b);
    list.Insert(&a);
    EXPECT_EQ(list.Get(0), &b);
    // The list still holds b and a at this point; new slots start out with a count of 0.
    ASSERT_EQ(list.InitSlots(8, 2), 1);
    ASSERT_EQ(list.InitSlots(4, 2), 1); // the first array must not leak (sanitizer build)
    EXPECT_EQ(list.sorted, 0);
    EXPECT_EQ(list.notOwner, 1);
    EXPECT_EQ(list.capacity, 4);
    EXPECT_EQ(list.count, 0);
}

// Removing shifts the later elements down by one, so the position has to follow. Forward, standing
// on 3 at index 2 and removing 1, the 4 moves to index 2; a plain step to index 3 would skip it.
// Backward, standing on 4 at index 3 and removing 2, the 4 itself moves to index 2 and a plain
// step down would visit it twice. An element removed before its turn is missing from the visited
// values.
TEST_F(PtrArrayTest, RemoveDuringOwnIteration) {
    struct Case {
        const char* name;
        std::uint16_t direction;
        int standOn; // value the iteration stands on when removing
        int removed;
        std::vector<int> visited;
    };
    // List 1..5; each iteration visits every element once, whichever element is removed under it.
    const Case cases[] = {
        {"forward, removing the current", kPtrArrayForward, 2, 2, {1, 2, 3, 4, 5}},
        {"forward, removing an earlier one", kPtrArrayForward, 3, 1, {1, 2, 3, 4, 5}},
        {"forward, removing a later one", kPtrArrayForward, 2, 4, {1, 2, 3, 5}},
        {"backward, removing the current", kPtrArrayBackward, 4, 4, {5, 4, 3, 2, 1}},
        {"backward, removing a later one", kPtrArrayBackward, 4, 2, {5, 4, 3, 1}},
        {"backward, removing an earlier one", kPtrArrayBackward, 3, 5, {5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NumList list(5, 1);
        for (int v = 1; v <= 5; ++v) {
            list.Insert(new Num(v));
        }
        std::vector<int> visited;
        // Next is given nothing but the list, so the position is kept with the list and Remove can
        // correct it. Two such iterations over one list would share that position.
        for (void* p = PtrArraySelfFirst(list, c.direction); p != nullptr; p = PtrArraySelfNext(list)) {
            // Read before Remove, which deletes the element when the current one is removed; p
            // must not be dereferenced after that.
            const int v = static_cast<Num*>(p)->value;
            visited.push_back(v);
            if (v == c.standOn) {
                ASSERT_EQ(list.Remove(c.removed), 1);
            }
        }
        PtrArraySelfEnd(list);
        EXPECT_EQ(visited, c.visited);
    }
}

// Standing on 4 at index 1, the insert of 1 pushes it to index 2. Without a correction the next
// step would land on 4 again. The new element lies behind the position and is therefore not
// visited.
TEST_F(PtrArrayTest, InsertDuringOwnIterationDoesNotRepeat) {
    NumList list(4, 4);
    for (int v : {2, 4, 6}) {
        list.Insert(new Num(v));
    }
    std::vector<int> visited;
    for (void* p = PtrArraySelfFirst(list, kPtrArrayForward); p != nullptr; p = PtrArraySelfNext(list)) {
        visited.push_back(static_cast<Num*>(p)->value);
        if (visited.size() == 2) {
            list.Insert(new Num(1)); // lands before the current element
        }
    }
    EXPECT_EQ(visited, (std::vector<int>{2, 4, 6}));
}

TEST_F(PtrArrayTest, RemoveOfAbsentKeyAnswersZero) {
    NumList list(2, 2);
    list.Insert(new Num(1));
    EXPECT_EQ(list.Remove(2), 0);
    EXPECT_EQ(list.Remove(1), 1);
    EXPECT_EQ(list.count, 0);
    // Index 0 is no longer below the count, and Get answers null for it.
    EXPECT_EQ(list.Get(0), nullptr);
}

// Direction 1 walks up and 0xFFFF walks down. A start of 0xFFFF means the natural end for the
// direction: value 1 going up, value 3 going down; the direction 7 starts at the last element too.
// Another start is an index, so 1 gives value 2 and 3 is past the end of three elements and gives
// null.
TEST_F(PtrArrayTest, IteratorFirst) {
    // Has slots but no elements, so null must come from the count and not from a missing array.
    NumList empty(2, 2);
    NumList three(3, 1);
    for (int v : {1, 2, 3}) {
        three.Insert(new Num(v));
    }
    struct Case {
        PtrArray* list;
        std::uint16_t direction;
        std::uint16_t start;
        int expected; // 0 = null
    };
    const Case cases[] = {
        {&empty, 1, 0xFFFF, 0},      {&empty, 0xFFFF, 0xFFFF, 0}, {&three, 1, 0xFFFF, 1},
        {&three, 0xFFFF, 0xFFFF, 3}, {&three, 7, 0xFFFF, 3},      {&three, 1, 1, 2},
        {&three, 1, 3, 0},           {&three, 0xFFFF, 2, 3},      {nullptr, 1, 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " " << c.start);
        PtrArrayIter it(c.list);
        void* got = PtrArrayIterFirst(it, c.direction, c.start);
        // Null is mapped to 0, which cannot be mistaken for an element because the values start at
        // 1.
        EXPECT_EQ(got ? static_cast<Num*>(got)->value : 0, c.expected);
    }
    // Walks with the member functions, where the cases above use the free function.
    PtrArrayIter it(&three);
    std::vector<int> seen;
    for (void* p = it.First(0xFFFF, 0xFFFF); p != nullptr; p = it.Next()) {
        seen.push_back(static_cast<Num*>(p)->value);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
}

// First switches to the pending collection before it starts, so it answers 2 from b although the
// iterator was made for a. Setting a collection later takes effect on the iterator at once, and
// setting null leaves the present one in place.
TEST_F(PtrArrayTest, PendingIteratorTakesOverAtFirst) {
    NumList a(1, 1);
    NumList b(1, 1);
    a.Insert(new Num(1));
    b.Insert(new Num(2));
    PtrArrayPendingIter it(&a);
    it.pending = &b;
    EXPECT_EQ(static_cast<Num*>(it.First(1, 0xFFFF))->value, 2);
    PtrArrayPendingIterSet(it, &a);
    EXPECT_EQ(it.collection, &a);
    PtrArrayPendingIterSet(it, nullptr);
    EXPECT_EQ(it.collection, &a);
    // Called through the base reference to show that Detach is virtual: the pending iterator hands
    // back its collection and lets go of it, after which First finds nothing.
    PtrArrayIter& base = it;
    EXPECT_EQ(base.Detach(), &a);
    EXPECT_EQ(it.First(1, 0xFFFF), nullptr);
    // The plain iterator's Detach does nothing.
    PtrArrayIter plain(&a);
    EXPECT_EQ(plain.Detach(), nullptr);
    EXPECT_EQ(plain.collection, &a);
}

// The plain array stores void pointers, so the template argument alone decides which destructor
// runs. Both variants release the slots and keep notOwner, sorted and growth.
TEST_F(PtrArrayTest, RemoveAllVariantsDeleteOnlyWhatTheListOwns) {
    struct Case {
        bool destroy; // PtrArrayDestroyAll, else PtrArrayRemoveAll
        std::uint16_t notOwner;
        int deletes;
    };
    const Case cases[] = {{false, 0, 2}, {false, 1, 0}, {true, 0, 2}, {true, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.destroy << " " << c.notOwner);
        // Reset in each round, because the stack objects below raise the counters when the round
        // ends, after the check has been made.
        gDeletes = 0;
        gDerivedDeletes = 0;
        Num kept[2] = {Num(1), Num(2)};
        Circle keptShapes[2] = {Circle(1), Circle(2)};
        PtrArray list;
        ASSERT_EQ(PtrArrayAllocSlots(list, 4, 2), 1);
        list.notOwner = c.notOwner;
        list.sorted = 0;
        for (int i = 0; i < 2; ++i) {
            // The pointer becomes a Shape pointer before it becomes void, since the array turns it
            // back into a Shape pointer. Going from Circle straight to void would be valid only
            // where both addresses happen to agree.
            void* element = c.notOwner ? (c.destroy ? static_cast<void*>(static_cast<Shape*>(&keptShapes[i]))
                                                    : static_cast<void*>(&kept[i]))
                                       : (c.destroy ? static_cast<void*>(static_cast<Shape*>(new Circle(i)))
                                                    : static_cast<void*>(new Num(i)));
            ASSERT_EQ(PtrArrayPutAt(list, element, i), 1);
        }
        if (c.destroy) {
            PtrArrayDestroyAll<Shape>(list);
        } else {
            PtrArrayRemoveAll<Num>(list);
        }
        EXPECT_EQ(c.destroy ? gDerivedDeletes : gDeletes, c.deletes);
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.slots, nullptr);
        EXPECT_EQ(list.notOwner, c.notOwner);
        EXPECT_EQ(list.sorted, 0);
        EXPECT_EQ(list.growth, 2);
    }
}

// Overwriting slot 0 leaves the count at 1. The index may run from 0 to capacity - 1, so 3 and -1
// are refused.
TEST_F(PtrArrayTest, PutAtCountsOnlyNewlyFilledSlots) {
    PtrArray list;
    ASSERT_EQ(PtrArrayAllocSlots(list, 3, 1), 1);
    int x = 0;
    int y = 0;
    EXPECT_EQ(PtrArrayPutAt(list, &x, 0), 1);
    EXPECT_EQ(PtrArrayPutAt(list, &y, 0), 1);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(PtrArrayPutAt(list, &y, 3), 0);
    EXPECT_EQ(PtrArrayPutAt(list, &y, -1), 0);
    // The next free slot after one element is slot 1, and the cursor moves there with it.
    EXPECT_EQ(PtrArrayAppendSlot(list), &list.slots[1]);
    EXPECT_EQ(list.cursor, 1);
}

// The full step would pass the limit, so the first growth is cut to the one slot still allowed and
// succeeds. At the limit growing answers 0 and leaves the capacity as it was.
TEST_F(PtrArrayTest, GrowthStopsAtTheLargestCount) {
    PtrArray list;
    ASSERT_EQ(PtrArrayAllocSlots(list, kPtrArrayMaxSlots - 1, 0xFFFF), 1);
    EXPECT_EQ(PtrArrayGrow(list), 1);
    EXPECT_EQ(list.capacity, kPtrArrayMaxSlots);
    EXPECT_EQ(PtrArrayGrow(list), 0);
    EXPECT_EQ(list.capacity, kPtrArrayMaxSlots);
}

struct Cell {
    CellKey key;
};
// Supplies only the key; the order comes from the base class.
class CellList : public CellKeyedList<Cell> {
public:
    CellList() : CellKeyedList<Cell>(20, 3) {}

protected:
    CellKey KeyOf(const Cell& c) const override { return c.key; }
};

// The key with z = -3 must come last; an unsigned compare would put it first. The same holds for y
// = -2, which comes before 0.
TEST_F(PtrArrayTest, CellKeyedListRunsBackToFront) {
    // Inserted shuffled; expected: z descending, y ascending, x descending, w ascending, signed compares.
    const CellKey sortedKeys[] = {
        {0, 0, 5, 0}, {3, -2, 1, 0}, {9, 0, 1, 0}, {-1, 0, 1, 0}, {-1, 0, 1, 4}, {0, 7, 1, 0}, {0, 0, -3, 0},
    };
    // Holds each index from 0 to 6 once. The keys are all different, so no insert replaces another
    // and seven elements remain.
    const int order[] = {4, 0, 6, 2, 5, 1, 3};
    CellList list;
    for (int i : order) {
        list.Insert(new Cell{sortedKeys[i]});
    }
    ASSERT_EQ(list.count, 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(CellKeySame(list.Get(i)->key, sortedKeys[i]));
    }
}

// A header is a 16-bit count followed by a 16-bit growth. A null list is stored as the count -1
// alone, with no growth after it. A count of 5 with two bytes left is refused, while a count of 2
// with two bytes left passes.
TEST_F(PtrArrayTest, HeaderRoundTrip) {
    NumList list(4, 3);
    list.Insert(new Num(1));
    list.Insert(new Num(2));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes; // header, then padding standing in for elements
        bool swap;
        int ok;
        std::int16_t count;
        std::uint16_t growth;
    };
    const Case cases[] = {
        {"plain", {2, 0, 3, 0, 0xAA, 0xBB}, false, 1, 2, 3},
        {"swapped", {0, 2, 0, 3, 0xAA, 0xBB}, true, 1, 2, 3},
        {"null", {0xFF, 0xFF}, false, 1, -1, 77},
        {"count beyond the data", {5, 0, 3, 0, 1, 2}, false, 0, 5, 0},
        {"short", {2}, false, 0, 0, 0},
        {"no growth", {0, 0}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream in;
        ByteStreamOpenMemory(in, static_cast<const void*>(c.bytes.data()), static_cast<std::uint32_t>(c.bytes.size()));
        in.swap = c.swap ? 1 : 0;
        std::int16_t count = 0;
        // A marker: for a null list the reader must leave the growth untouched, so 77 is still
        // there afterwards.
        std::uint16_t growth = 77;
        EXPECT_EQ(PtrArrayReadHeader(in, count, growth), c.ok);
        if (c.ok) {
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(growth, c.growth);
        }
    }
    std::array<std::uint8_t, 8> buffer{};
    ByteStream out;
    ByteStreamOpenMemory(out, buffer.data(), 8);
    EXPECT_EQ(PtrArrayWriteHeader(&list, out), 1);
    EXPECT_EQ(PtrArrayWriteHeader(nullptr, out), 1);
    // The list takes four bytes and the null list two, so the last two bytes keep their zeros.
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 8>{2, 0, 3, 0, 0xFF, 0xFF, 0, 0}));
}

class StoredNums : public StoredPtrList<Num, int> {
public:
    using StoredPtrList::StoredPtrList;
    // The value read cannot tell failure from data, so the stream is asked after the read. Null
    // reports the failure, and no element is allocated for it.
    Num* ReadElement(ByteStream& stream, int) override {
        const std::uint16_t v = ByteStreamReadU16(stream);
        return ByteStreamFailed(stream) ? nullptr : new Num(v);
    }
    int WriteElement(ByteStream& stream, const Num& n) override {
        // Stores the low 16 bits only, so a value outside 0 to 65535 would not come back the same.
        // The answer is 1 only when both bytes were written.
        return ByteStreamWriteU16(stream, static_cast<std::uint16_t>(n.value)) == 2 ? 1 : 0;
    }

protected:
    int KeyOf(const Num& n) const override { return n.value; }
    bool Precedes(const int& a, const int& b) const override { return a < b; }
    bool Same(const int& a, const int& b) const override { return a == b; }
};

TEST_F(PtrArrayTest, StoredListRoundTrip) {
    StoredNums list(2, 5);
    for (int v : {30, 10, 20}) {
        list.Insert(new Num(v));
    }
    // Exactly the size needed: four bytes of header and three elements of two bytes each.
    std::array<std::uint8_t, 10> buffer{};
    ByteStream out;
    ByteStreamOpenMemory(out, buffer.data(), 10);
    ASSERT_EQ(list.Write(out), 1);
    ByteStream in;
    ByteStreamOpenMemory(in, static_cast<const void*>(buffer.data()), 10);
    StoredNums back;
    ASSERT_EQ(back.Read(in, 1), 1);
    ASSERT_EQ(back.count, 3);
    EXPECT_EQ(back.Get(2)->value, 30);
    // The receiving list was made without a growth, so the 5 can only come from the header.
    EXPECT_EQ(back.growth, 5);
    // A header promising more elements than the data holds is refused before anything is read.
    buffer[0] = 9;
    ByteStreamOpenMemory(in, static_cast<const void*>(buffer.data()), 10);
    EXPECT_EQ(back.Read(in, 1), 0);
}

} // namespace
