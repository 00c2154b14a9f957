/*
 * Checks level sets, which list level ids with their names and carry a title and the name of a
 * file, together with the table that records which sets were entered or completed. Fixture bytes
 * are read into a set through a memory stream, and its getters and saved bytes are compared with
 * the description. One test builds resource files on disk, loads sets from them and opens the file
 * a set names. The progress table lives outside the sets, so it is reset after each test.
 */
#include "game/world/level_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "game/world/tests/world_resources.h"
#include "tools/fixtures/level_file.h"

namespace {

class LevelSetTest : public WorldResourceTest {
protected:
    void TearDown() override {
        ResetLevelSetProgress();
        WorldResourceTest::TearDown();
    }

    static fixtures::LevelSetSpec Sample() {
        fixtures::LevelSetSpec spec;
        spec.fileName = "World1.KVX";
        spec.title = "Mona";
        spec.flags = kLevelSetOneLife | kLevelSetNoHub;
        spec.entries = {{30001, "First"}, {30002, "Second"}, {30003, "Third"}};
        return spec;
    }
    static int Read(LevelSet& set, std::vector<std::uint8_t> bytes) {
        // The bytes are a copy that ends with this call, so what the tests look at later must be
        // held by the set itself.
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        return set.Read(s);
    }
    static std::vector<std::uint8_t> Written(const LevelSet& set) {
        std::vector<std::uint8_t> out(1 << 16);
        ByteStream s;
        ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
        EXPECT_EQ(set.Write(s), 1);
        out.resize(s.position);
        return out;
    }
};

TEST_F(LevelSetTest, ReadsFromEitherByteOrderAndWritesBackAsStored) {
    for (bool otherOrder : {false, true}) {
        LevelSet set;
        ASSERT_EQ(Read(set, fixtures::LevelSetBytes(Sample(), otherOrder)), 1);
        EXPECT_STREQ(LevelSetGetFileName(set), "World1.KVX");
        EXPECT_STREQ(LevelSetGetTitle(set), "Mona");
        EXPECT_EQ(LevelSetGetCount(set), 3);
        EXPECT_EQ(LevelSetGetLevelId(set, 2), 30003u);
        EXPECT_STREQ(LevelSetGetEntryName(set, 1), "Second");
        EXPECT_TRUE(LevelSetTestFlags(set, kLevelSetOneLife));
        EXPECT_FALSE(LevelSetTestFlags(set, kLevelSetTenLives));
        EXPECT_EQ(Written(set), fixtures::LevelSetBytes(Sample()));
        LevelSet* copy = LevelSetCopyCtor(set);
        EXPECT_EQ(Written(*copy), Written(set));
        // Takes the pointer by reference and clears it, which the next check relies on.
        DeleteLevelSet(copy);
        EXPECT_EQ(copy, nullptr);
    }
}

TEST_F(LevelSetTest, LongTextsAreCutToTheirFields) {
    fixtures::LevelSetSpec spec = Sample();
    // The texts are longer than their fields: 31 of 40 characters are kept for an entry's name, 32
    // of 50 for the title and 254 of 300 for the file name. Reading has to step over the dropped
    // characters as well, or the next entry's id would come from the middle of a text.
    spec.entries[0].second = std::string(40, 'n');
    spec.title = std::string(50, 't');
    spec.fileName = std::string(300, 'f');
    LevelSet set;
    ASSERT_EQ(Read(set, fixtures::LevelSetBytes(spec)), 1);
    EXPECT_EQ(std::string(LevelSetGetEntryName(set, 0)), std::string(31, 'n'));
    EXPECT_EQ(std::string(LevelSetGetTitle(set)), std::string(32, 't'));
    EXPECT_EQ(std::string(LevelSetGetFileName(set)), std::string(254, 'f'));
    EXPECT_EQ(LevelSetGetLevelId(set, 1), 30002u); // the fields after still line up
    EXPECT_EQ(LevelSetSetEntry(set, 2, 5, std::string(40, 'x').c_str()), 1);
    EXPECT_EQ(std::string(LevelSetGetEntryName(set, 2)), std::string(31, 'x'));
}

TEST_F(LevelSetTest, BadResourcesAreRefused) {
    fixtures::LevelSetSpec tooMany = Sample();
    tooMany.count = 60000;
    std::vector<std::uint8_t> otherKind = fixtures::LevelSetBytes(Sample());
    otherKind[1] = 27;
    // The fourth tag byte is the exclusive or of the first two and 0xD4. It is worked out again
    // after the kind has changed, so the tag stays well formed and the kind alone is the reason
    // for the refusal.
    otherKind[3] = static_cast<std::uint8_t>(27 ^ otherKind[0] ^ 0xD4);
    std::vector<std::uint8_t> truncated = fixtures::LevelSetBytes(Sample());
    truncated.resize(truncated.size() - 3);
    for (const auto& bytes : {fixtures::LevelSetBytes(tooMany), otherKind, truncated, std::vector<std::uint8_t>{}}) {
        LevelSet set;
        EXPECT_EQ(Read(set, bytes), 0);
    }
}

TEST_F(LevelSetTest, EntriesOutsideTheSetAnswerNothing) {
    LevelSet set;
    ASSERT_EQ(Read(set, fixtures::LevelSetBytes(Sample())), 1);
    EXPECT_EQ(LevelSetGetLevelId(set, 3), 0u);
    EXPECT_EQ(LevelSetGetLevelId(set, -1), 0u);
    EXPECT_STREQ(LevelSetGetEntryName(set, 3), "");
    // A refused index leaves the current entry alone; with three entries the valid ones are 0 to
    // 2.
    EXPECT_EQ(LevelSetSetCurrent(set, 3), 0);
    EXPECT_EQ(LevelSetGetCurrent(set), 0);
    EXPECT_EQ(LevelSetSetCurrent(set, 2), 1);
    EXPECT_EQ(LevelSetGetCurrentLevelId(set), 30003u);
    EXPECT_STREQ(LevelSetGetCurrentName(set), "Third");
    EXPECT_TRUE(LevelSetIsLast(set));
    EXPECT_EQ(LevelSetSetEntry(set, 3, 1, "x"), 0);
}

TEST_F(LevelSetTest, Stepping) {
    struct Case {
        int count;
        int start;
        int delta;
        bool wrapped;
        int result;
    };
    // A wrapped step that leaves the set lands on the opposite end and does not carry the
    // remainder: 1 - 3 = -2 gives 4, not 3, and 2 + 7 = 9 gives 0, not 4. A clamped step stops at
    // the nearer end, so 4 + 1 stays 4. A set without entries stays at 0 either way.
    for (const Case& c : std::vector<Case>{{5, 1, -3, false, 0},
                                           {5, 1, -3, true, 4},
                                           {5, 3, 1, false, 4},
                                           {5, 4, 1, false, 4},
                                           {5, 4, 1, true, 0},
                                           {5, 2, 7, true, 0},
                                           {5, 0, 0, true, 0},
                                           {1, 0, 1, true, 0},
                                           {0, 0, -1, true, 0},
                                           {0, 0, 1, false, 0}}) {
        LevelSet set;
        LevelSetSetCount(set, static_cast<std::uint16_t>(c.count));
        set.current = static_cast<std::uint16_t>(c.start);
        if (c.wrapped) {
            LevelSetStepWrapped(set, c.delta);
        } else {
            LevelSetStepClamped(set, c.delta);
        }
        EXPECT_EQ(LevelSetGetCurrent(set), c.result) << c.count << " " << c.start << " " << c.delta << c.wrapped;
    }
}

TEST_F(LevelSetTest, LoadsFromLevelsKvxAndOpensOnlyBareFileNames) {
    fixtures::LevelSetSpec escape = Sample();
    escape.fileName = "../World1.KVX";
    auto write = [this](const std::string& name, const std::vector<fixtures::PackedResource>& resources) {
        const auto bytes = fixtures::BuildKvx(resources);
        std::ofstream(dir_.File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // 18000 is stored in the other byte order, 18001 is well formed but names a file outside the
    // folder, and 18002 is shorter than the 4-byte tag. 18003 is left out, for the lookup of an id
    // that is not there.
    write("Levels.KVX", {fixtures::MakeResource("lvs", 18000, fixtures::LevelSetBytes(Sample(), true)),
                         fixtures::MakeResource("lvs", 18001, fixtures::LevelSetBytes(escape)),
                         fixtures::MakeResource("lvs", 18002, {1, 2, 3})});
    write("World1.KVX", {fixtures::MakeResource("lvl", 30001, {0})});
    const std::string folder = dir_.Path() + "/";
    const char* dirs[] = {folder.c_str()};
    SetResourceSearchList(1, dirs);
    LevelSet* set = LoadLevelSet(18000);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(LevelSetGetId(*set), 18000u);
    EXPECT_EQ(LevelSetGetCount(*set), 3);
    EXPECT_EQ(LevelSetOpenFile(*set), 1);
    EXPECT_NE(set->fileRef, 0u);
    LevelSetCloseFile(*set);
    EXPECT_EQ(set->fileRef, 0u);
    LevelSet* other = LoadLevelSet(18001);
    // The set loads in spite of its file name; the name is judged when the file is opened.
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(LevelSetOpenFile(*other), 0);
    // Parent folder, current folder, empty name, subfolder with either slash and drive prefix: a
    // name must be a plain file name to be opened.
    for (const char* name : {"..", ".", "", "sub/World1.KVX", "C:World1.KVX", "a\\World1.KVX"}) {
        LevelSetSetFileName(*other, name);
        EXPECT_EQ(LevelSetOpenFile(*other), 0) << name;
    }
    EXPECT_EQ(LoadLevelSet(18002), nullptr);
    EXPECT_EQ(LoadLevelSet(18003), nullptr);
    DeleteLevelSet(set);
    DeleteLevelSet(other);
}

TEST_F(LevelSetTest, ProgressRecordsInEitherByteOrder) {
    // The table is not sorted by id: 18008 comes first and 18006 last, at index 8 of nine records,
    // in the order of the records listed below.
    EXPECT_EQ(LevelSetProgressIndex(18008), 0);
    EXPECT_EQ(LevelSetProgressIndex(18006), 8);
    EXPECT_EQ(LevelSetProgressIndex(17999), kNoProgressIndex);
    EXPECT_EQ(FindLevelSetProgressByKind(2)->setId, 18005u);
    EXPECT_EQ(FindLevelSetProgressByKind(9), nullptr);
    LevelSetProgressSetEntered(18003, 1);
    LevelSetProgressSetCompleted(18004, 1);
    std::vector<std::uint8_t> saved(kLevelSetProgressBytes);
    ByteStream s;
    ByteStreamOpenMemory(s, saved.data(), static_cast<std::uint32_t>(saved.size()));
    ASSERT_EQ(LevelSetProgressWrite(s), 1);
    // The fields after the id are the kind, the entered mark and the completed mark, so the two
    // setters above show up in the records of 18003 and 18004.
    std::vector<fixtures::LevelSetProgressSpec> records = {{18008, 4, 0, 0}, {18010, 6, 0, 0}, {18000, 1, 0, 0},
                                                           {18001, 1, 0, 0}, {18003, 1, 1, 0}, {18004, 1, 0, 1},
                                                           {18002, 1, 0, 0}, {18005, 2, 0, 0}, {18006, 3, 0, 0}};
    EXPECT_EQ(saved, fixtures::LevelSetProgressBytes(records));
    std::vector<std::uint8_t> swapped = fixtures::LevelSetProgressBytes(records, true);
    ResetLevelSetProgress();
    EXPECT_EQ(LevelSetProgressIsCompleted(18004), 0);
    ByteStreamOpenMemory(s, swapped.data(), static_cast<std::uint32_t>(swapped.size()));
    // Set by hand after opening, since this block is in the other byte order.
    s.swap = 1;
    ASSERT_EQ(LevelSetProgressRead(s), 1);
    EXPECT_EQ(LevelSetProgressIsCompleted(18004), 1);
    EXPECT_EQ(FindLevelSetProgress(18003)->entered, 1);
    // A short block changes nothing.
    std::vector<std::uint8_t> shortBlock(kLevelSetProgressBytes - 1, 0);
    // One byte short and all zero: a reader that applied records as they came would have cleared
    // the mark of 18004, the sixth of nine, before it ran out of bytes.
    ByteStreamOpenMemory(s, shortBlock.data(), static_cast<std::uint32_t>(shortBlock.size()));
    EXPECT_EQ(LevelSetProgressRead(s), 0);
    EXPECT_EQ(LevelSetProgressIsCompleted(18004), 1);
}

TEST_F(LevelSetTest, AllWorldsCompletedAsksTheFiveWorldSetsOnly) {
    for (std::uint32_t id : {18000, 18001, 18002, 18003}) {
        LevelSetProgressSetCompleted(id, 1);
    }
    // Stays false until the fifth world, 18004, is completed, and then turns true with 18005 still
    // open.
    EXPECT_FALSE(LevelSetProgressAllWorldsCompleted());
    LevelSetProgressSetCompleted(18004, 1);
    EXPECT_TRUE(LevelSetProgressAllWorldsCompleted());
    EXPECT_EQ(LevelSetProgressIsCompleted(18005), 0);
    LevelSetProgressSetAllCompleted(0);
    EXPECT_FALSE(LevelSetProgressAllWorldsCompleted());
    LevelSetProgressSetAllCompleted(1);
    // Setting all reaches past the five worlds, so 18006 is marked as well.
    EXPECT_EQ(LevelSetProgressIsCompleted(18006), 1);
    ResetLevelSetProgress();
    EXPECT_EQ(LevelSetProgressIsCompleted(18006), 0);
}

} // namespace
