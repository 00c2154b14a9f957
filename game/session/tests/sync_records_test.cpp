/*
 * Exercises the byte records that carry changes of characters, volumes, skins, items and gold over
 * the network. Byte 0 holds a repeat count, byte 1 the kind, which fixes the record's size, and
 * the next six bytes a cell. The fixture writers are checked against literal bytes first and then
 * serve as the expected result for what real objects queue. Records are taken from a set, filled
 * and then inserted, and the set keeps them sorted and replaces an equal one.
 */
#include "game/session/sync_records.h"

#include <vector>

#include <gtest/gtest.h>

#include "game/session/net_mode.h"
#include "game/world/item_kinds.h"
#include "game/world/net_event_lists.h"
#include "game/world/tests/world_resources.h"
#include "game/world/volume.h"
#include "game/world/volume_skin.h"
#include "game/world/world_hooks.h"
#include "tools/fixtures/sync_record_writer.h"

namespace {

using fixtures::NetBytes;

NetBytes Bytes(const SyncRecord& r) {
    // The storage has one size for all kinds, so only the part that belongs to the kind in byte 1
    // is compared. A record of unknown kind gives an empty vector.
    return NetBytes(r.bytes.begin(), r.bytes.begin() + SyncRecordSize(r.bytes[1]));
}

SyncRecord Record(const NetBytes& bytes) {
    SyncRecord r;
    // The input may be at most 34 bytes long, the storage of a record. Shorter kinds fill only the
    // front of it.
    std::copy(bytes.begin(), bytes.end(), r.bytes.begin());
    return r;
}

class SyncRecordsTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        ResetWorldHooks();
        // The set hooks are installed after the general reset and before the event lists are
        // created, so that the lists get their sets through them.
        InstallSyncRecordSets();
        NewNetEventLists();
        NetEventListsStart(GetNetEventLists());
    }
    void TearDown() override {
        // The lists are deleted while the set hooks are still installed, the reverse of the order
        // in SetUp.
        DeleteNetEventLists();
        SetSyncRecordSetHooks(nullptr, nullptr);
        ResetWorldHooks();
        WorldResourceTest::TearDown();
    }
    static SyncRecordSet& Creations() { return *GetNetEventLists()->creations; }
};

TEST(SyncRecordLayout, KindsHaveTheirWireSizesAndUnknownKindsNone) {
    // The index is the kind: 1 is a player character, 2 a Monk, 3 a volume, 4 a skin, 5 an item
    // and 6 gold. Kinds 0 and 7 have no size, and the largest, 34, is also the storage of a
    // record.
    const std::vector<std::uint32_t> sizes = {0, 34, 22, 20, 16, 20, 12, 0};
    for (std::uint8_t kind = 0; kind < sizes.size(); ++kind) {
        EXPECT_EQ(SyncRecordSize(kind), sizes[kind]) << int(kind);
    }
    EXPECT_EQ(SyncRecordSize(0xFF), 0u);
}

// The writer's bytes, field by field, are what every other test and the seeds rely on.
TEST(SyncRecordLayout, WriterGoldenBytesForEveryKind) {
    fixtures::CharacterSyncSpec player;
    player.repeat = 2;
    // Coordinates are signed 16-bit values with the low byte first, so -2 appears as 0xFE, 0xFF.
    // The image id 0x1234 likewise becomes 0x34, 0x12.
    player.cell = {1, -2, 3};
    player.imageId = 0x1234;
    player.frame = 5;
    player.imageFlags = 6;
    player.drawCell = {7, 8, 9};
    player.id = 10;
    player.drawOrder = 11;
    player.variant = 12;
    player.kindOrStatus = 2;
    player.gold = 0xABCD;
    for (int i = 0; i < 6; ++i) {
        player.counts[i] = std::uint8_t(20 + i);
    }
    player.selected = 3;
    player.lives = 4;
    player.carriedKind = 15;
    player.carriedCount = 1;
    EXPECT_EQ(fixtures::CharacterSyncBytes(player),
              (NetBytes{2, 1,  1,  0,  0xFE, 0xFF, 3,    0,  0x34, 0x12, 5,  6,  7,  0, 8, 0,  9,
                        0, 10, 11, 12, 2,    0xCD, 0xAB, 20, 21,   22,   23, 24, 25, 3, 4, 15, 1}));
    // The same values written as a Monk change the kind to 2 and stop after the kindOrStatus byte.
    // Gold, counts, lives and the carried item are left out, which shortens 34 bytes to 22.
    player.monk = true;
    EXPECT_EQ(fixtures::CharacterSyncBytes(player),
              (NetBytes{2, 2, 1, 0, 0xFE, 0xFF, 3, 0, 0x34, 0x12, 5, 6, 7, 0, 8, 0, 9, 0, 10, 11, 12, 2}));

    fixtures::VolumeSyncSpec volume{0, {3, 4, 5}, 7, 0x11223344, 0x5566, 8, 50, 9};
    // The fields take 19 bytes and a closing zero makes 20. Skin and gold records are filled up in
    // the same way, from 15 to 16 and from 11 to 12.
    EXPECT_EQ(fixtures::VolumeSyncBytes(volume),
              (NetBytes{0, 3, 3, 0, 4, 0, 5, 0, 7, 0, 0x44, 0x33, 0x22, 0x11, 0x66, 0x55, 8, 50, 9, 0}));

    fixtures::SkinSyncSpec skin{1, {3, 4, 5}, 0x0102, 2, 9, 0x0304, 8};
    EXPECT_EQ(fixtures::SkinSyncBytes(skin), (NetBytes{1, 4, 3, 0, 4, 0, 5, 0, 2, 1, 2, 9, 4, 3, 8, 0}));

    fixtures::ItemSyncSpec item{0, {3, 4, 5}, 15, 2, 0x0708, 0x0900, 0x21, 4, 0x0506, 7, 0x53};
    EXPECT_EQ(fixtures::ItemSyncBytes(item),
              (NetBytes{0, 5, 3, 0, 4, 0, 5, 0, 15, 2, 8, 7, 0, 9, 0x21, 4, 6, 5, 7, 0x53}));

    // Gold belongs to no cell, so the six cell bytes keep the unset value 0xFF. The total 300 is
    // 0x012C and is written as 0x2C, 0x01.
    EXPECT_EQ(fixtures::GoldSyncBytes(0, 300, 12),
              (NetBytes{0, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 12, 0}));
}

TEST_F(SyncRecordsTest, ANewRecordHasTheRepeatCountAndAnUnsetCell) {
    SyncRecord* r = SyncRecordTake(&Creations(), 3);
    ASSERT_NE(r, nullptr);
    NetBytes expected(34, 0);
    expected[0] = 3;
    // Bytes 2 to 7 are the three coordinates, each -1 until an object writes its cell. Everything
    // else after the repeat count starts at zero, including the kind.
    for (int i = 2; i < 8; ++i) {
        expected[i] = 0xFF;
    }
    EXPECT_EQ(NetBytes(r->bytes.begin(), r->bytes.end()), expected);
    // A record no object filled has no kind and is refused.
    EXPECT_EQ(SyncRecordInsert(&Creations(), r), 0);
    EXPECT_EQ(Creations().count, 0);
}

// The objects' own state, queued through the installed sets, comes out as the writer's bytes.
TEST_F(SyncRecordsTest, ObjectsQueueTheLayoutsOfVolumesSkinsAndBombs) {
    Volume* volume = CreateVolume(0, 7, 0x11223344);
    ASSERT_NE(volume, nullptr);
    VolumeSetPosition(*volume, {3, 4, 5});
    VolumeSetShading(*volume, 50, 8);
    volume->overlay = 9;
    volume->QueueNetState(0, 0);
    ASSERT_EQ(Creations().count, 1);
    // The flags and the extra word are read back from the volume, so the comparison does not
    // depend on what creation made of the value passed in.
    fixtures::VolumeSyncSpec v{0, {3, 4, 5}, 7, volume->volumeFlags, volume->GetExtraWord(), 8, 50, 9};
    EXPECT_EQ(Bytes(*Creations().Get(0)), fixtures::VolumeSyncBytes(v));

    VolumeSkin* skin = CreateSkin(2, 0x0102, 8, 0x0304);
    ASSERT_NE(skin, nullptr);
    skin->cell = {3, 4, 5};
    skin->imageFrame = 9;
    // The first argument selects the list: 2 leads to the state changes, where the volume's 0 led
    // to the creations. The second argument becomes the repeat count in byte 0.
    skin->QueueNetState(2, 1);
    SyncRecordSet& states = *GetNetEventLists()->stateChanges;
    ASSERT_EQ(states.count, 1);
    fixtures::SkinSyncSpec s{1, {3, 4, 5}, std::uint16_t(skin->animationId), 2, 9, skin->flags, 8};
    EXPECT_EQ(Bytes(*states.Get(0)), fixtures::SkinSyncBytes(s));

    Item* item = CreateItem(15, 2);
    ASSERT_NE(item, nullptr);
    // Kind 15 has to be created as a Bomb, because the reach and index that make up the record's
    // last byte are set on that type.
    auto* bomb = dynamic_cast<Bomb*>(item);
    ASSERT_NE(bomb, nullptr);
    item->cell = {6, 4, 5};
    ItemSetTag(*item, 0x0708);
    BombSetReach(*bomb, 5);
    bomb->index = 3;                // as a loaded variant pack leaves it
    item->FillNetState(0, nullptr); // a null record is left alone
    SyncRecord filled;
    SyncRecordInit(filled, 0);
    item->FillNetState(0, &filled);
    // The reach takes the upper four bits and the index the lower four: 5 * 16 + 3 = 0x53.
    EXPECT_EQ(filled.bytes[19], 0x53);
    fixtures::ItemSyncSpec i{0,
                             {6, 4, 5},
                             15,
                             2,
                             0x0708,
                             std::uint16_t(item->animationId),
                             item->itemFlags,
                             item->imageFrame,
                             item->flags,
                             item->spriteFrame,
                             0x53};
    EXPECT_EQ(Bytes(filled), fixtures::ItemSyncBytes(i));

    DeleteVolumeRef(volume);
    DeleteSkinRef(skin);
    DeleteItemRef(item);
}

TEST(SyncRecordOrder, PrecedesAndEqualsByKind) {
    using fixtures::CellSpec;
    auto vol = [](CellSpec c) { return Record(fixtures::VolumeSyncBytes({0, c, 1, 0, 0, 0, 0, 0})); };
    auto skin = [](CellSpec c, std::uint8_t slot, std::uint8_t key) {
        return Record(fixtures::SkinSyncBytes({0, c, 1, slot, 0, 0, key}));
    };
    auto item = [](CellSpec c, std::uint8_t kind, std::uint8_t arg, std::uint16_t tag) {
        return Record(fixtures::ItemSyncBytes({0, c, kind, arg, tag, 0, 0, 0, 0, 0, 0}));
    };
    // The Monk flag changes the record's kind from 1 to 2, and the kind is compared before the id.
    // That is why player 9 comes before Monk 1.
    auto character = [](std::uint8_t id, bool monk, CellSpec c) {
        fixtures::CharacterSyncSpec s;
        s.id = id;
        s.monk = monk;
        s.cell = c;
        return Record(fixtures::CharacterSyncBytes(s));
    };
    auto gold = [](std::int16_t total) { return Record(fixtures::GoldSyncBytes(0, total, 0)); };
    struct Case {
        const char* what;
        SyncRecord a;
        SyncRecord b;
        // For two different records exactly one direction may precede. For equal ones neither
        // does, which is how the set tells a replacement from a new entry.
        bool precedes;
        bool reverse;
        bool equal;
    };
    // Volumes, skins and items compare z downwards, y upwards and x downwards before looking at
    // their own keys. An item's argument counts as signed, so 0xFF is -1 and comes before 0. Gold
    // records are equal whatever their totals, so a set holds at most one.
    const std::vector<Case> cases = {
        {"kind first", gold(1), vol({0, 0, 0}), false, true, false},
        {"character by id, not cell", character(1, false, {9, 9, 9}), character(2, false, {0, 0, 0}), true, false,
         false},
        {"same character id", character(4, false, {1, 1, 1}), character(4, false, {2, 2, 2}), false, false, true},
        {"player before Monk", character(9, false, {}), character(1, true, {}), true, false, false},
        {"z descending", vol({0, 0, 5}), vol({0, 0, 4}), true, false, false},
        {"then y ascending", vol({0, 1, 4}), vol({0, 2, 4}), true, false, false},
        {"then x descending", vol({3, 1, 4}), vol({2, 1, 4}), true, false, false},
        {"volume by cell", vol({3, 1, 4}), vol({3, 1, 4}), false, false, true},
        {"skin slot", skin({1, 1, 1}, 0, 9), skin({1, 1, 1}, 1, 0), true, false, false},
        {"skin key", skin({1, 1, 1}, 1, 2), skin({1, 1, 1}, 1, 3), true, false, false},
        {"same skin", skin({1, 1, 1}, 1, 3), skin({1, 1, 1}, 1, 3), false, false, true},
        {"item kind", item({1, 1, 1}, 3, 0, 0), item({1, 1, 1}, 4, 0, 0), true, false, false},
        {"item argument signed", item({1, 1, 1}, 3, 0xFF, 0), item({1, 1, 1}, 3, 0, 0), true, false, false},
        {"item tag", item({1, 1, 1}, 3, 1, 5), item({1, 1, 1}, 3, 1, 6), true, false, false},
        {"same item", item({1, 1, 1}, 3, 1, 6), item({1, 1, 1}, 3, 1, 6), false, false, true},
        {"item cell first", item({1, 1, 2}, 9, 0, 0), item({1, 1, 1}, 3, 0, 0), true, false, false},
        {"gold records are one", gold(1), gold(2), false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncRecordPrecedes(c.a, c.b), c.precedes) << c.what;
        EXPECT_EQ(SyncRecordPrecedes(c.b, c.a), c.reverse) << c.what;
        EXPECT_EQ(SyncRecordEquals(c.a, c.b), c.equal) << c.what;
    }
}

TEST_F(SyncRecordsTest, AnEqualRecordReplacesTheQueuedOneAndTheSetStaysInOrder) {
    SyncRecordSet& set = Creations();
    const std::vector<NetBytes> records = {
        fixtures::VolumeSyncBytes({0, {1, 1, 1}, 1, 0, 0, 0, 0, 0}),
        fixtures::GoldSyncBytes(0, 10, 10),
        fixtures::VolumeSyncBytes({0, {1, 1, 3}, 1, 0, 0, 0, 0, 0}),
        fixtures::VolumeSyncBytes({0, {1, 1, 1}, 2, 0, 0, 0, 0, 0}), // the later state of the first
        fixtures::GoldSyncBytes(0, 10, 9),
    };
    for (const NetBytes& bytes : records) {
        auto* r = SyncRecordTake(&set, 0);
        // The record is filled before it is inserted, because its kind and keys decide its place.
        // The copy also overwrites the repeat count given to SyncRecordTake.
        std::copy(bytes.begin(), bytes.end(), r->bytes.begin());
        ASSERT_EQ(SyncRecordInsert(&set, r), 1);
    }
    // Five inserts leave three records. The volume at z 3 moves ahead of the one at z 1, the
    // fourth record replaces the first at the same cell, and the second gold record replaces the
    // earlier one. Replacing also returns 1, like a new entry.
    ASSERT_EQ(set.count, 3);
    EXPECT_EQ(Bytes(*set.Get(0)), records[2]);
    EXPECT_EQ(Bytes(*set.Get(1)), records[3]);
    EXPECT_EQ(Bytes(*set.Get(2)), records[4]);
}

} // namespace
