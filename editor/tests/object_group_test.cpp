/*
 * Checks the editor's object groups against a small live level and against pieces encoded in
 * memory. A group is filled either by collecting what stands in marked cells or by reading bytes,
 * and is then pasted, hidden, turned back into markers, cloned or written out. Ownership runs
 * through all the tests: a group made with 1 refers to the level's own objects, one made with 0
 * holds copies that it must destroy, and a successful read makes the group an owner. The shared
 * fixture supplies the level, the character constructors and the marked cells, and restores them
 * after each test.
 */
#include "editor/object_group.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "editor/tests/edit_world.h"
#include "engine/core/byte_stream.h"
#include "game/world/cell_marker_set.h"
#include "game/world/character_list.h"
#include "game/world/item_list.h"
#include "game/world/object_factory.h"
#include "tools/fixtures/object_group.h"

namespace {

// The kind is a template argument rather than a parameter, so each instantiation is a distinct
// function without arguments that can be registered as a constructor.
template <std::uint8_t Kind> GameObject* MakeCharacter() {
    Character* character = NewCharacter();
    character->kind = Kind;
    return character;
}

// The constructors are registered after the base set-up and reset before the base tear-down, so
// they are in force for the whole test body and do not carry over into the next test.
class ObjectGroupTest : public EditWorldTest {
protected:
    void SetUp() override {
        EditWorldTest::SetUp();
        SetCharacterConstructor(1, MakeCharacter<1>);
        SetCharacterConstructor(2, MakeCharacter<2>);
        SetCharacterConstructor(3, MakeCharacter<3>);
    }
    void TearDown() override {
        CellMarkerSetClear(marks);
        ResetCharacterConstructors();
        EditWorldTest::TearDown();
    }

    // Opens the stream over the caller's bytes and passes on the reader's result, 1 for success
    // and 0 for a rejected piece. A temporary vector is fine as the argument, because it lives
    // until the full call expression ends.
    static int Read(ObjectGroup& group, const std::vector<std::uint8_t>& bytes) {
        ByteStream stream;
        ByteStreamOpenMemory(stream, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return ObjectGroupRead(group, stream);
    }

    // The cells that the collecting tests gather from. Collecting leaves them in place, so one set
    // can fill several groups in turn.
    CellMarkerSet marks;
};

// Sends the release through DeleteObjectGroup, also when an ASSERT leaves a test early. Groups
// held this way are locals of the test body, so they are gone before TearDown runs.
struct GroupDeleter {
    void operator()(ObjectGroup* group) const { DeleteObjectGroup(group); }
};
using GroupPtr = std::unique_ptr<ObjectGroup, GroupDeleter>;

TEST_F(ObjectGroupTest, CollectingTakesTheFirstRealItemTheCharacterAndTheVolumeOfEachMarkedCell) {
    Volume* onlyVolume = AddVolume({20, 20, 20});
    // This cell holds only a marker item beside its volume, so it must add to the volumes but not
    // to the items.
    AddItem({20, 20, 20}, kItemKindMarker);
    Volume* volume = AddVolume({21, 20, 20});
    Item* gold = AddItem({21, 20, 20}, kItemKindGold);
    Character* monk = AddCharacter({21, 20, 20}, kCharacterMonk, 7);
    CellMarkerSetAdd(marks, {20, 20, 20}, 0);
    CellMarkerSetAdd(marks, {21, 20, 20}, 0);
    CellMarkerSetAdd(marks, {22, 20, 20}, 0); // an empty cell adds nothing

    // Made with 1, the group must hold the very pointers that stand in the level, which is why the
    // checks below compare addresses.
    GroupPtr refs(NewObjectGroup(1));
    ObjectGroupCollectAt(*refs, marks, *world);
    ASSERT_EQ(refs->items->count, 1) << "the marker items of the cells are no object of the level";
    EXPECT_EQ(refs->items->Get(0), gold);
    ASSERT_EQ(refs->characters->count, 1);
    EXPECT_EQ(refs->characters->Get(0), monk);
    ASSERT_EQ(refs->volumes->count, 2);
    // The order of the collected volumes is not part of what is promised, so either index may hold
    // either volume.
    EXPECT_TRUE(refs->volumes->Get(0) == onlyVolume || refs->volumes->Get(1) == onlyVolume);
    EXPECT_TRUE(refs->volumes->Get(0) == volume || refs->volumes->Get(1) == volume);

    // Made with 0, the group must hold different objects with the same cell and kind, hence the
    // unequal pointers and equal values.
    GroupPtr copies(NewObjectGroup(0));
    ObjectGroupCollectAt(*copies, marks, *world);
    ASSERT_EQ(copies->items->count, 1);
    EXPECT_NE(copies->items->Get(0), gold);
    EXPECT_EQ(copies->items->Get(0)->cell, gold->cell);
    EXPECT_EQ(copies->items->Get(0)->kind, kItemKindGold);
    ASSERT_EQ(copies->characters->count, 1);
    EXPECT_NE(copies->characters->Get(0), monk);
    EXPECT_EQ(copies->characters->Get(0)->position, monk->position);
    EXPECT_EQ(copies->volumes->count, 2);
    EXPECT_TRUE(ObjectGroupHasAt(*copies, {21, 20, 20}));
    // The cell is marked but empty, so the answer has to come from the objects in the group and
    // not from the marks.
    EXPECT_FALSE(ObjectGroupHasAt(*copies, {22, 20, 20}));
}

TEST_F(ObjectGroupTest, ClearDestroysOnlyOwnedObjectsAndForgetDestroysNone) {
    Volume* volume = AddVolume({20, 20, 20});
    Item* gold = AddItem({20, 20, 20}, kItemKindGold);
    CellMarkerSetAdd(marks, {20, 20, 20}, 0);

    GroupPtr refs(NewObjectGroup(1));
    ObjectGroupCollectAt(*refs, marks, *world);
    ObjectGroupClear(*refs);
    EXPECT_TRUE(ObjectGroupIsEmpty(*refs));
    EXPECT_EQ(VolumeAt({20, 20, 20}), volume) << "a not-owning group leaves the level's objects alone";
    EXPECT_EQ(ItemAt({20, 20, 20}), gold);

    GroupPtr copies(NewObjectGroup(0));
    ObjectGroupCollectAt(*copies, marks, *world);
    // The raw pointers are taken before the group forgets them, since afterwards nothing else
    // leads to the copies.
    Item* copiedItem = copies->items->Get(0);
    Volume* copiedVolume = copies->volumes->Get(0);
    ObjectGroupForget(*copies);
    EXPECT_TRUE(ObjectGroupIsEmpty(*copies));
    // Forgotten, not destroyed: the copies are still whole and now ours.
    EXPECT_EQ(copiedItem->kind, kItemKindGold);
    EXPECT_EQ(copiedVolume->cell, (CellPoint{20, 20, 20}));
    delete copiedItem;
    delete copiedVolume;

    // The forgotten group is filled again to show that it stays usable; clearing it then destroys
    // these new copies while the level's volume remains.
    ObjectGroupCollectAt(*copies, marks, *world);
    EXPECT_FALSE(ObjectGroupIsEmpty(*copies));
    ObjectGroupClear(*copies);
    EXPECT_TRUE(ObjectGroupIsEmpty(*copies));
    EXPECT_EQ(VolumeAt({20, 20, 20}), volume);
}

// What the paste callbacks saw: the target cells by object type, the character handed back, and
// the offset passed to the path hook.
struct PasteLog {
    std::vector<CellPoint> items, characters, volumes;
    Character* placedMonk = nullptr;
    std::vector<int> pathMoves;
};
// The callbacks capture nothing, so they reach the log through this global; the test resets it
// before each round of pastes.
PasteLog gPaste;

TEST_F(ObjectGroupTest, PasteShiftsEveryObjectSkipsCellsOutsideTheGridAndMovesAMonksPath) {
    AddItem({20, 20, 20}, kItemKindGold);
    AddCharacter({21, 20, 20}, kCharacterMonk, 3);
    AddVolume({22, 20, 20});
    AddVolume({22, 20, 205});
    for (const CellPoint& cell :
         {CellPoint{20, 20, 20}, CellPoint{21, 20, 20}, CellPoint{22, 20, 20}, CellPoint{22, 20, 205}}) {
        CellMarkerSetAdd(marks, cell, 0);
    }
    GroupPtr group(NewObjectGroup(0));
    ObjectGroupCollectAt(*group, marks, *world);

    gPaste = PasteLog{};
    MonkEditHooks monks;
    // The path must be moved on the newly placed character, not on the source in the group, so the
    // hook compares the address with the one the placer returned.
    monks.movePathBy = [](Character& monk, std::int16_t dx, std::int16_t dy, std::int16_t dz) {
        EXPECT_EQ(&monk, gPaste.placedMonk);
        gPaste.pathMoves = {dx, dy, dz};
    };
    SetMonkEditHooks(monks);
    // Static so that the character callback can use it without a capture. It is assigned
    // separately, because an initializer would run only once in the process while the test deletes
    // the object each time.
    static Character* placed = nullptr;
    placed = NewCharacter();
    GroupPlacer placer;
    placer.item = [](void*, const Item&, const CellPoint& cell) -> Item* {
        gPaste.items.push_back(cell);
        // Returning null places nothing, and the paste has to go on with the remaining objects all
        // the same.
        return nullptr;
    };
    placer.character = [](void*, const Character& source, const CellPoint& cell) -> Character* {
        gPaste.characters.push_back(cell);
        placed->kind = source.kind;
        gPaste.placedMonk = placed;
        return placed;
    };
    placer.volume = [](void*, const Volume&, const CellPoint& cell) -> Volume* {
        gPaste.volumes.push_back(cell);
        return nullptr;
    };
    // The item at (20, 20, 20) goes to (25, 17, 26). The volume at z 205 would land on 211, so its
    // callback must not be called at all.
    ObjectGroupPaste(*group, 5, -3, 6, placer);
    EXPECT_EQ(gPaste.items, (std::vector<CellPoint>{{25, 17, 26}}));
    EXPECT_EQ(gPaste.characters, (std::vector<CellPoint>{{26, 17, 26}}));
    EXPECT_EQ(gPaste.volumes, (std::vector<CellPoint>{{27, 17, 26}})) << "z 211 is outside the editor's layers";
    EXPECT_EQ(gPaste.pathMoves, (std::vector<int>{5, -3, 6}));

    // Offsets that leave the grid on the low side or past 16 bits place nothing.
    gPaste = PasteLog{};
    // From y 20 this gives 9, below the grid's lower edge.
    ObjectGroupPaste(*group, 0, -11, 0, placer);
    // From x 20 this gives 40020, above the signed 16-bit limit of 32767; narrowed before the
    // range check, it would wrap to -25516.
    ObjectGroupPaste(*group, 40000, 0, 0, placer);
    EXPECT_TRUE(gPaste.items.empty() && gPaste.characters.empty() && gPaste.volumes.empty());
    delete placed;
}

TEST_F(ObjectGroupTest, MarkersAndHidingCoverEveryObject) {
    AddItem({20, 20, 20}, kItemKindGold);
    AddCharacter({21, 20, 20}, kCharacterMonk, 3);
    Volume* volume = AddVolume({22, 20, 20});
    for (const CellPoint& cell : {CellPoint{20, 20, 20}, CellPoint{21, 20, 20}, CellPoint{22, 20, 20}}) {
        CellMarkerSetAdd(marks, cell, 0);
    }
    GroupPtr group(NewObjectGroup(1));
    ObjectGroupCollectAt(*group, marks, *world);
    // Emptied first so that the markers made next can only come from the objects in the group.
    CellMarkerSetClear(marks);

    CellMarkerSet* markers = ObjectGroupToMarkers(*group);
    ASSERT_NE(markers, nullptr);
    EXPECT_EQ(CellMarkerSetCount(*markers), 3);
    EXPECT_TRUE(CellMarkerSetHas(*markers, {21, 20, 20}));
    // The returned set belongs to the caller, who empties it and then deletes it.
    CellMarkerSetClear(*markers);
    delete markers;

    ObjectGroupHideAll(*group, 1);
    EXPECT_NE(group->items->Get(0)->flags & kImageHidden, 0);
    EXPECT_NE(group->characters->Get(0)->flags & kImageHidden, 0);
    // Volumes are hidden by full translucency instead of the image flag used for items and
    // characters, and showing them sets it back to 0.
    EXPECT_EQ(volume->translucency, 100);
    ObjectGroupHideAll(*group, 0);
    EXPECT_EQ(group->items->Get(0)->flags & kImageHidden, 0);
    EXPECT_EQ(volume->translucency, 0);
}

// One piece with all three lists filled: two items in neighbouring layers, one character and two
// volumes. The second volume differs in type and kind and carries an extra word, so a misread
// record length or field shows up in the checks.
fixtures::ObjectGroupSpec Piece(int version) {
    fixtures::ObjectGroupSpec spec;
    spec.version = version;
    spec.items =
        std::vector<fixtures::ItemRecordSpec>{{173, 1, 0xFFFF, {30, 31, 32}, 1}, {171, 4, 0xFFFF, {30, 31, 33}, 1}};
    spec.characters = std::vector<fixtures::CharacterRecordSpec>{{204, 3, {40, 41, 42}, {40, 41, 42}, 1001}};
    fixtures::VolumeRecordSpec volume;
    volume.cell = {50, 51, 52};
    volume.flags = 0x2;
    fixtures::VolumeRecordSpec hub;
    hub.typeId = 112;
    hub.kind = 5;
    hub.cell = {50, 52, 52};
    hub.extraWord = 7;
    spec.volumes = std::vector<fixtures::VolumeRecordSpec>{volume, hub};
    return spec;
}

TEST_F(ObjectGroupTest, PiecesOfBothRecordVersionsReadInEitherByteOrder) {
    for (int version : {18, 23}) {
        for (bool otherOrder : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "version " << version << (otherOrder ? " swapped" : ""));
            // Starts as a group that does not own its objects, so the ownership check after the
            // read proves that reading changed this.
            GroupPtr group(NewObjectGroup(1));
            ASSERT_EQ(Read(*group, fixtures::ObjectGroupBytes(Piece(version), otherOrder)), 1);
            EXPECT_FALSE(ObjectGroupIsNotOwner(*group)) << "what was read belongs to the group";
            ASSERT_EQ(group->items->count, 2);
            EXPECT_TRUE(ObjectGroupHasAt(*group, {30, 31, 32}));
            EXPECT_TRUE(ObjectGroupHasAt(*group, {30, 31, 33}));
            ASSERT_EQ(group->characters->count, 1);
            EXPECT_EQ(group->characters->Get(0)->kind, kCharacterMonk);
            EXPECT_EQ(group->characters->Get(0)->position, (CellPoint{40, 41, 42}));
            ASSERT_EQ(group->volumes->count, 2);
            // Finds the volume of kind 5 at either index, as the list order after a read is not
            // relied on.
            const Volume* hub = group->volumes->Get(group->volumes->Get(0)->kind == 5 ? 0 : 1);
            EXPECT_EQ(hub->kind, 5);
            EXPECT_EQ(hub->GetExtraWord(), 7);
        }
    }
}

TEST_F(ObjectGroupTest, AStoredNoListBecomesAnEmptyList) {
    fixtures::ObjectGroupSpec spec;
    // A reset list is stored as absent, which differs from a stored list with no entries; the
    // reader must still leave a usable list object behind.
    spec.items.reset();
    spec.characters.reset();
    spec.volumes.reset();
    GroupPtr group(NewObjectGroup(0));
    ASSERT_EQ(Read(*group, fixtures::ObjectGroupBytes(spec)), 1);
    ASSERT_NE(group->items, nullptr);
    ASSERT_NE(group->characters, nullptr);
    ASSERT_NE(group->volumes, nullptr);
    EXPECT_TRUE(ObjectGroupIsEmpty(*group));
}

TEST_F(ObjectGroupTest, ATruncatedOrDamagedPieceLeavesTheGroupAsItWas) {
    GroupPtr group(NewObjectGroup(0));
    fixtures::ObjectGroupSpec small;
    small.items = std::vector<fixtures::ItemRecordSpec>{{173, 1, 0xFFFF, {12, 12, 12}, 1}};
    ASSERT_EQ(Read(*group, fixtures::ObjectGroupBytes(small)), 1);
    // The address is kept because a count of 1 alone would not reveal that a failed read had
    // swapped the item for another.
    const Item* kept = group->items->Get(0);

    std::vector<std::vector<std::uint8_t>> bad;
    for (int version : {18, 23}) {
        // Version 18 is cut in the swapped byte order and version 23 in the plain one, so both
        // orders meet truncation without doubling the cases.
        const std::vector<std::uint8_t> whole = fixtures::ObjectGroupBytes(Piece(version), version == 18);
        // Takes every proper prefix, from no bytes up to one byte short of the whole, so the data
        // ends once inside each field.
        for (std::size_t n = 0; n < whole.size(); ++n) {
            bad.emplace_back(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    fixtures::ObjectGroupSpec lying = Piece(23);
    std::vector<std::uint8_t> bytes = fixtures::ObjectGroupBytes(lying);
    bytes[4] = 0x40; // an item count far beyond the data
    bad.push_back(bytes);
    bytes = fixtures::ObjectGroupBytes(lying);
    // An exclusive or with a nonzero value is certain to change the byte, whatever the tag holds.
    bytes[0] ^= 0x55; // no tag
    bad.push_back(bytes);
    for (const auto& piece : bad) {
        // The same group takes all the bad pieces in a row, so any partial change left by one
        // failed read would show at once.
        ASSERT_EQ(Read(*group, piece), 0) << piece.size() << " bytes";
        ASSERT_EQ(group->items->count, 1);
        ASSERT_EQ(group->items->Get(0), kept);
        ASSERT_EQ(group->characters->count, 0);
        ASSERT_EQ(group->volumes->count, 0);
    }
}

TEST_F(ObjectGroupTest, AWrittenGroupReadsBackAndAClonedOneHoldsOwnCopies) {
    GroupPtr group(NewObjectGroup(0));
    ASSERT_EQ(Read(*group, fixtures::ObjectGroupBytes(Piece(23))), 1);
    GroupPtr clone(ObjectGroupClone(*group));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(clone->items->count, 2);
    // Different addresses show that the clone does not share its items, so both groups can be
    // destroyed independently.
    EXPECT_NE(clone->items->Get(0), group->items->Get(0));
    EXPECT_EQ(clone->characters->count, 1);
    EXPECT_EQ(clone->volumes->count, 2);

    std::vector<std::uint8_t> out(512);
    ByteStream stream;
    ByteStreamOpenMemory(stream, out.data(), static_cast<std::uint32_t>(out.size()));
    ASSERT_EQ(ObjectGroupWrite(*clone, stream, 23), 1);
    // The buffer is larger than needed; cutting it at the write position leaves the reader exactly
    // the bytes that were written.
    out.resize(stream.position);
    GroupPtr again(NewObjectGroup(0));
    ASSERT_EQ(Read(*again, out), 1);
    EXPECT_EQ(again->items->count, 2);
    EXPECT_EQ(again->characters->count, 1);
    EXPECT_EQ(again->volumes->count, 2);
}

} // namespace
