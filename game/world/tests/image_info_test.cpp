/*
 * Checks that image info tables load in both byte orders, that damaged ones are refused, and that
 * the registry picks the right table for an animation. SetUp packs four table resources, of which
 * 50 and 51 hold the same records and 60 overlaps 50. The first tests load one table directly and
 * must release it; the registry tests add resources by id, and lookups then walk the tables with
 * the wanted table id until one names a picture. Memory checks after a removal show that
 * references are given back.
 */
#include "game/world/image_info.h"

#include <gtest/gtest.h>

#include "game/world/tests/world_resources.h"
#include "tools/fixtures/anim_tables.h"

namespace {

using fixtures::MakeResource;
using fixtures::RdtRecord;

// The fields are animation id, picture id, move, flags, image kind and extra values. Tests count
// on the ids ascending, on 30 having no picture and on the last record having exactly one extra.
std::vector<RdtRecord> Records() {
    return {
        {10, 1000, 0x000081, 0x0004, 4, {}},
        {20, 2000, 0x010203, 0x0041, 1, {0xAAAA, 0x1234, 0x5678, 0, 0x0B0A, 0x000C, 0x00DD}},
        {30, 0, 0, 0, 4, {}}, // names no picture
        {40, 4000, 0, 0, 2, {7}},
    };
}

class ImageInfoTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        OpenResources({
            MakeResource("Rdt", 50, fixtures::WriteRdt(0, Records())),
            MakeResource("Rdt", 51, fixtures::WriteRdt(0, Records(), true)),
            MakeResource("Rdt", 60, fixtures::WriteRdt(0, {{10, 1001, 0, 0, 4, {}}, {30, 3001, 5, 6, 4, {}}})),
            MakeResource("Rdt", 70, fixtures::WriteRdt(6, {{10, 1002, 0, 0, 4, {1}}})),
        });
    }
};

TEST_F(ImageInfoTest, RecordsReadFieldByFieldInBothOrders) {
    for (std::uint32_t id : {50u, 51u}) {
        SCOPED_TRACE(id);
        ImageInfoTable* t = LoadImageInfoTable(id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->tableId, 0);
        ASSERT_EQ(t->count, 4);
        const ImageInfoRecord* r = ImageInfoTableFind(t, 20);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->pictureId, 2000u);
        EXPECT_EQ(r->move, 0x010203u);
        EXPECT_EQ(r->flags, 0x41);
        EXPECT_EQ(r->imageKind, 1);
        ASSERT_EQ(r->extraCount, 7);
        // The skin values start at the second extra. 0x1234 is the low half and 0x5678 the high
        // half of the flags; the fifth extra, 0x0B0A, splits into overlay bytes 0x0A and 0x0B.
        EXPECT_EQ(ImageInfoSkinFlags(r), 0x56781234u);
        EXPECT_EQ(ImageInfoSkinOverlayLow(r), 0x0A);
        EXPECT_EQ(ImageInfoSkinOverlayHigh(r), 0x0B);
        EXPECT_EQ(ImageInfoSkinOverlayValue(r), 0x0C);
        EXPECT_EQ(ImageInfoSkinPassByte(r), 0xDD);
        // The record after the 7 extras lines up: records are unaligned.
        ASSERT_NE(ImageInfoTableFind(t, 40), nullptr);
        EXPECT_EQ(ImageInfoTableFind(t, 40)->pictureId, 4000u);
        EXPECT_EQ(ImageInfoExtraValue(ImageInfoTableFind(t, 40), 0), 7);
        EXPECT_EQ(ImageInfoTableFind(t, 25), nullptr);
        ReleaseImageInfoTable(t);
        EXPECT_FALSE(InMemory("Rdt", static_cast<std::uint16_t>(id)));
    }
}

TEST_F(ImageInfoTest, SkinQueriesPastTheExtrasAnswerZero) {
    ImageInfoTable* t = LoadImageInfoTable(50);
    ASSERT_NE(t, nullptr);
    // One extra value: every skin byte lies past it.
    const ImageInfoRecord* r = ImageInfoTableFind(t, 40);
    EXPECT_EQ(ImageInfoSkinFlags(r), 0u);
    EXPECT_EQ(ImageInfoSkinOverlayLow(r), 0);
    EXPECT_EQ(ImageInfoSkinPassByte(r), 0);
    EXPECT_EQ(ImageInfoExtraByte(r, 1), 0);
    EXPECT_EQ(ImageInfoExtraByte(r, 0), 7);
    EXPECT_EQ(ImageInfoExtraValue(r, -1), 0);
    // No extras at all, and no record.
    EXPECT_EQ(ImageInfoSkinFlags(ImageInfoTableFind(t, 10)), 0u);
    EXPECT_EQ(ImageInfoSkinPassByte(nullptr), 0);
    ReleaseImageInfoTable(t);
}

TEST_F(ImageInfoTest, DamagedTablesAreRefused) {
    auto extraPast = fixtures::WriteRdt(0, Records());
    // The count of extras is one byte, followed here by a single 2-byte value, so it sits 3 bytes
    // from the end. Being one byte, it has the same place in the big-endian table below.
    extraPast[extraPast.size() - 3] = 2; // the last record claims 2 extras with 1 there
    auto countPast = fixtures::WriteRdt(0, Records(), true);
    // In big-endian order offset 7 is the low byte of the record count: the table claims 5 records
    // and holds 4.
    countPast[7] = 5;
    auto extraPastBig = fixtures::WriteRdt(0, Records(), true);
    extraPastBig[extraPastBig.size() - 3] = 2;
    OpenResources({MakeResource("Rdt", 80, extraPast), MakeResource("Rdt", 81, countPast),
                   MakeResource("Rdt", 82, extraPastBig), MakeResource("Rdt", 83, {0x01, 0x01, 0x7E, 0xD4, 0})},
                  "DAMAGED.KVX");
    for (std::uint32_t id : {80u, 81u, 82u, 83u}) {
        EXPECT_EQ(LoadImageInfoTable(id), nullptr) << id;
    }
}

TEST_F(ImageInfoTest, LookupWalksTablesOfTheIdInRegistryOrder) {
    // A value no table uses, so that it shows whether the lookup wrote to it. Without a registry
    // or tables it stays 9; a miss among existing tables sets it to 2.
    std::uint8_t kind = 9;
    EXPECT_EQ(ImageInfoLookup(10, 0, nullptr, nullptr, &kind), 0u) << "no registry";
    EXPECT_EQ(kind, 9);
    ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
    EXPECT_EQ(ImageInfoLookup(10, 0, nullptr, nullptr, &kind), 0u) << "no tables";
    EXPECT_EQ(kind, 9);
    // Added out of order: the registry sorts by resource id, so 50 comes before 60.
    EXPECT_EQ(ImageInfoRegistryAddFile(70), 1);
    EXPECT_EQ(ImageInfoRegistryAddFile(60), 1);
    EXPECT_EQ(ImageInfoRegistryAddFile(50), 1);
    // There is no resource 999, so the add fails and the registry keeps its three tables.
    EXPECT_EQ(ImageInfoRegistryAddFile(999), 0);

    std::uint32_t move = 0;
    std::uint16_t flags = 0;
    EXPECT_EQ(ImageInfoLookup(10, 0, &move, &flags, &kind), 1000u) << "the smaller resource id wins";
    EXPECT_EQ(move, 0x81u);
    EXPECT_EQ(flags, 4);
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(ImageInfoLookup(30, 0, &move, &flags, &kind), 3001u) << "picture 0 falls through to the next table";
    EXPECT_EQ(move, 5u);
    EXPECT_EQ(ImageInfoLookup(10, 6, nullptr, nullptr, &kind), 1002u);
    // Reset, because a successful lookup wrote to it; the 2 below then has to come from the miss.
    kind = 4;
    EXPECT_EQ(ImageInfoLookup(10, 3, &move, &flags, &kind), 0u) << "no table has id 3";
    EXPECT_EQ(kind, 2);
    kind = 4;
    EXPECT_EQ(ImageInfoLookup(99, 0, nullptr, nullptr, &kind), 0u);
    EXPECT_EQ(kind, 2);
    ASSERT_NE(ImageInfoFindRecord(30, 0), nullptr);
    // The record search skips a record without a picture too: table 50 has animation 30, but the
    // answer comes from 60.
    EXPECT_EQ(ImageInfoFindRecord(30, 0)->pictureId, 3001u);
    EXPECT_EQ(ImageInfoFindRecord(99, 0), nullptr);

    EXPECT_EQ(ImageInfoRegistryRemoveFile(50), 1);
    EXPECT_FALSE(InMemory("Rdt", 50));
    EXPECT_EQ(ImageInfoLookup(10, 0, nullptr, nullptr, nullptr), 1001u);
    EXPECT_EQ(ImageInfoRegistryRemoveFile(50), 0);
    DeleteImageInfoRegistry();
    EXPECT_FALSE(InMemory("Rdt", 60));
    EXPECT_FALSE(InMemory("Rdt", 70));
}

TEST_F(ImageInfoTest, AddingAFileAgainReplacesItsTable) {
    ASSERT_EQ(NewImageInfoRegistry(1, 2, 2), 1);
    ASSERT_EQ(ImageInfoRegistryAddFile(60), 1);
    // The second add takes another reference to the same resource. The old table must release its
    // own, or one removal would leave the resource in memory.
    ASSERT_EQ(ImageInfoRegistryAddFile(60), 1);
    EXPECT_EQ(GetImageInfoRegistry()->count, 1);
    EXPECT_EQ(ImageInfoRegistryRemoveFile(60), 1);
    EXPECT_FALSE(InMemory("Rdt", 60)) << "the replaced table gave its reference back";
}

TEST_F(ImageInfoTest, AnUnsortedRegistryKeepsTheOrderOfAdding) {
    // The first argument switches sorting off. Table 60 was added first and therefore answers
    // before 50, until it is removed.
    ASSERT_EQ(NewImageInfoRegistry(0, 4, 4), 1);
    ASSERT_EQ(ImageInfoRegistryAddFile(60), 1);
    ASSERT_EQ(ImageInfoRegistryAddFile(50), 1);
    EXPECT_EQ(ImageInfoLookup(10, 0, nullptr, nullptr, nullptr), 1001u);
    EXPECT_EQ(ImageInfoRegistryRemoveFile(60), 1);
    EXPECT_EQ(ImageInfoLookup(10, 0, nullptr, nullptr, nullptr), 1000u);
}

} // namespace
