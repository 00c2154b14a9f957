/*
 * Checks how level files are read, written, recognised and refused in the game. One sample
 * description is turned into bytes by the fixtures, read into a level through a memory stream and
 * written back, so saved bytes can be compared with the fixture's own. Damage is done either to
 * the description or to the finished bytes, and the reader must then answer null. Files on disk
 * come in where saving to a path and recognising a file are tested. A test deletes the levels it
 * gets.
 */
#include "game/world/level_file.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/item_list.h"
#include "game/world/tests/level_data.h"

namespace {

using fixtures::LevelFileSpec;

class LevelFileTest : public LevelTestBase {
protected:
    // Two layers with a gap between, rows with and without gaps, a hub, an item, every header field.
    static LevelFileSpec Sample(int version = 23) {
        // Layer 12 gets row 3 with x 5 and 4 and, after a gap, row 6 with x 9; layer 13 stays
        // empty and layer 14 gets row 1. The damage cases index into this order: layers[0] is z
        // 12, layers[2] is z 14, and rows[0].volumes[0] is the volume at x 5.
        LevelFileSpec spec = fixtures::LevelOfVolumes(
            {Block(5, 3, 12), Block(4, 3, 12), Block(9, 6, 12, 1001), Block(2, 1, 14), Block(7, 1, 14)}, version);
        spec.theme = 4;
        spec.background = 11002;
        spec.reserved = 0xA5A5A5A5;
        spec.viewLocked = 1;
        spec.viewX = -300;
        spec.viewY = 120;
        fixtures::ItemRecordSpec gold;
        // z 11 lies one below the lowest layer of the table and the file still loads, so items are
        // not bound to the layer range.
        gold.cell = {4, 3, 11};
        spec.items = std::vector<fixtures::ItemRecordSpec>{gold};
        spec.layers[0].growth = 7;
        spec.layers[0].rows[0].growth = 12;
        return spec;
    }

    static std::vector<std::uint8_t> Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(LevelFileTest, AVersion23FileWritesBackByteForByteFromEitherByteOrder) {
    const std::vector<std::uint8_t> ours = fixtures::LevelFileBytes(Sample());
    for (bool otherOrder : {false, true}) {
        // Both inputs must give the same output: the byte order is settled while reading and
        // leaves no trace in what the level writes.
        Level* level = Read(fixtures::LevelFileBytes(Sample(), otherOrder));
        ASSERT_NE(level, nullptr) << otherOrder;
        EXPECT_EQ(Write(*level), ours) << otherOrder;
        EXPECT_EQ(VolumeMapCountVolumes(*level), 5u);
        EXPECT_EQ(level->background, 11002u);
        EXPECT_EQ(level->viewLockX, -300);
        EXPECT_EQ(level->viewLockY, 120);
        ASSERT_NE(level->items, nullptr);
        EXPECT_EQ(level->items->count, 1);
        DeleteLevel(level);
    }
}

TEST_F(LevelFileTest, AFileWrittenFromTheLayoutReadsToItsObjects) {
    // Written field by field instead of through LevelFileBytes, so that a mistake shared by
    // fixture and reader cannot hide. Box corner A holds the highest z, 9, and B the lowest, 7,
    // which gives the three layers 7, 8 and 9.
    fixtures::TaggedWriter out(27, 23);
    out.I16(6).I16(2).I16(9).I16(6).I16(2).I16(7);                                     // box A (6, 2, 9), B (6, 2, 7)
    out.U16(3).U16(1).U32(11000).U32(0);                                               // three layers, theme 1
    out.U16(0).I16(0).I16(0);                                                          // view lock off at (0, 0)
    // -1 in place of a count means no list at all, so the level's pointer stays null instead of
    // pointing to an empty list.
    out.I16(-1);                                                                       // no characters
    out.I16(-1);                                                                       // no items
    out.U16(1).U16(10).I16(7);                                                         // layer z 7: one row
    out.U16(1).U16(10).I16(2);                                                         // row y 2: one volume
    out.U16(112).U16(5).U32(0x14).I16(6).I16(2).I16(7).U8(0).U8(0).U8(0).U8(0).U16(5); // a hub, word 5
    // 0xFFFF in place of a row count marks an empty layer. No growth or z follows it, so its z
    // comes from its place in the sequence: 7 + 1 = 8 for the second layer.
    out.U16(0xFFFF).U16(0xFFFF);                                                       // layers 8 and 9 empty
    Level* level = Read(out.Data());
    ASSERT_NE(level, nullptr);
    Volume* hub = FindVolumeAt(*level, {6, 2, 7});
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->TypeId(), kTypeVolume112);
    // The target is the stored word less 2: 5 - 2 = 3.
    EXPECT_EQ(VolumeHubTarget(*hub), 3);
    EXPECT_EQ(level->theme, 1);
    EXPECT_EQ(level->characters, nullptr);
    EXPECT_EQ(level->items, nullptr);
    EXPECT_EQ(level->lowestZ, 7);
    EXPECT_EQ(level->highestZ, 9);
    DeleteLevel(level);
}

TEST_F(LevelFileTest, TheGameTableCoversTheStoredBoxOnly) {
    std::vector<fixtures::VolumeRecordSpec> volumes;
    for (std::int16_t z = 40; z <= 45; ++z) {
        volumes.push_back(Block(1, 1, z));
    }
    Level* level = Read(fixtures::LevelFileBytes(fixtures::LevelOfVolumes(volumes)));
    ASSERT_NE(level, nullptr);
    // The volumes end at z 45 but the table reaches 47, so its range is that of the box in the
    // header and not that of the layers which hold volumes.
    EXPECT_EQ(level->lowestZ, 40);
    EXPECT_EQ(level->highestZ, 47);
    const std::vector<std::uint8_t> saved = Write(*level);
    DeleteLevel(level);
    // Saved and read again, the box has not grown.
    level = Read(saved);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->lowestZ, 40);
    EXPECT_EQ(level->highestZ, 47);
    EXPECT_EQ(Write(*level), saved);
    DeleteLevel(level);
}

TEST_F(LevelFileTest, HeaderFieldsFollowTheirVersions) {
    struct Case {
        int version;
        bool otherOrder;
        std::uint32_t background;
        std::uint32_t reserved;
        std::uint16_t locked;
        std::int16_t x;
        std::int16_t y;
    };
    // The spec sets the optional fields for all versions; the expected values show which of them
    // the file carries. Background and reserved are read from version 12 on, while version 11 gets
    // 11000 and 0. The view lock is read from version 19 on, and 18 still gives zeros for it.
    for (const Case& c : std::vector<Case>{{11, false, 11000, 0, 0, 0, 0},
                                           {12, false, 12345, 77, 0, 0, 0},
                                           {18, true, 12345, 77, 0, 0, 0},
                                           {19, false, 12345, 77, 1, -5, 9},
                                           {19, true, 12345, 77, 1, -5, 9},
                                           {23, true, 12345, 77, 1, -5, 9}}) {
        LevelFileSpec spec = fixtures::LevelOfVolumes({Block(1, 2, 3)}, c.version);
        spec.background = 12345;
        spec.reserved = 77;
        spec.viewLocked = 1;
        spec.viewX = -5;
        spec.viewY = 9;
        Level* level = Read(fixtures::LevelFileBytes(spec, c.otherOrder));
        ASSERT_NE(level, nullptr) << c.version;
        EXPECT_EQ(level->version, c.version);
        EXPECT_EQ(level->background, c.background) << c.version;
        EXPECT_EQ(level->reserved, c.reserved) << c.version;
        EXPECT_EQ(level->viewLocked, c.locked) << c.version;
        EXPECT_EQ(level->viewLockX, c.x) << c.version << c.otherOrder;
        EXPECT_EQ(level->viewLockY, c.y) << c.version << c.otherOrder;
        // Finding the volume shows that the header was read at its right length: a field too many
        // or too few for the version would shift the layers behind it.
        EXPECT_NE(FindVolumeAt(*level, {1, 2, 3}), nullptr) << c.version;
        DeleteLevel(level);
    }
}

TEST_F(LevelFileTest, ZeroWordsBeforeALayerCountAreSkipped) {
    LevelFileSpec spec = fixtures::LevelOfVolumes({Block(1, 1, 5), Block(1, 2, 5), Block(1, 4, 5)});
    spec.layers[0].zeroWords = 2; // 0, 0, 0, 3, growth, z
    spec.layers[0].growth = 6;
    const std::vector<std::uint8_t> bytes = fixtures::LevelFileBytes(spec);
    Level* level = Read(bytes);
    ASSERT_NE(level, nullptr);
    const VolumeLayer* layer = VolumeMapLayerAt(*level, 5);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->count, 3);
    EXPECT_EQ(layer->growth, 6);
    DeleteLevel(level);
}

TEST_F(LevelFileTest, DamagedFilesAreRefusedWithNothingLeftBehind) {
    int reports = 0;
    // A lambda without captures cannot reach the local count, so the handler goes through this
    // static pointer.
    static int* counter;
    counter = &reports;
    SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t {
        ++*counter;
        return 1;
    });
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    auto with = [](auto change) {
        LevelFileSpec spec = Sample();
        change(spec);
        return fixtures::LevelFileBytes(spec);
    };
    auto raw = [](auto change) {
        std::vector<std::uint8_t> bytes = fixtures::LevelFileBytes(Sample());
        change(bytes);
        return bytes;
    };
    // Flipping the low bit of byte 0 turns version 23 into 22, a number in the readable range, so
    // the refusal has to come from the tag's own check. The order cases break what a file must
    // keep: z ascends from layer to layer, y ascends from row to row, x descends within a row, and
    // a cell occurs once.
    std::vector<Case> cases = {
        {"not a tag", raw([](auto& b) { b[0] ^= 1; })},
        {"another kind", raw([](auto& b) { b = fixtures::TaggedWriter(28, 11).U16(0).Data(); })},
        {"version 24", with([](LevelFileSpec& s) { s.version = 24; })},
        {"inverted box", with([](LevelFileSpec& s) { s.a.x = static_cast<std::int16_t>(s.b.x - 1); })},
        {"huge box", with([](LevelFileSpec& s) {
             // Corner A holds the high x, the low y and the high z, so this box is not inverted.
             // It spans 32001 by 32001 by 401 cells and is refused for its size.
             s.a = {32000, 0, 400};
             s.b = {0, 32000, 0};
         })},
        {"layer below the table", with([](LevelFileSpec& s) { s.layers[0].z = 11; })},
        {"layer above the table", with([](LevelFileSpec& s) { s.layers[2].z = 15; })},
        {"layer repeated", with([](LevelFileSpec& s) { s.layers[2].z = 12; })},
        {"layers out of order", with([](LevelFileSpec& s) { std::swap(s.layers[0], s.layers[2]); })},
        {"rows out of order", with([](LevelFileSpec& s) { std::swap(s.layers[0].rows[0], s.layers[0].rows[1]); })},
        {"volume off its row", with([](LevelFileSpec& s) { s.layers[0].rows[0].volumes[0].cell.y = 4; })},
        {"volume off its layer", with([](LevelFileSpec& s) { s.layers[0].rows[0].volumes[0].cell.z = 13; })},
        {"duplicate cell", with([](LevelFileSpec& s) { s.layers[0].rows[0].volumes[1].cell.x = 5; })},
        {"x ascending",
         with([](LevelFileSpec& s) { std::swap(s.layers[0].rows[0].volumes[0], s.layers[0].rows[0].volumes[1]); })},
        {"unknown volume kind", with([](LevelFileSpec& s) { s.layers[0].rows[0].volumes[0].kind = 7; })},
        {"unknown item kind", with([](LevelFileSpec& s) { (*s.items)[0].kind = 40; })},
        {"a character", raw([](auto& b) {
             // Byte 34 follows the 4-byte tag, 12 bytes of box and 18 bytes of layer count, theme,
             // background, reserved word and view lock. The absent list there is a single word,
             // which eight bytes replace.
             b.erase(b.begin() + 34, b.begin() + 36); // the character list: one record of kind 1
             const std::uint8_t list[] = {1, 0, 3, 0, 202, 0, 1, 0};
             b.insert(b.begin() + 34, std::begin(list), std::end(list));
         })},
        {"layer count 0xFFFE", with([](LevelFileSpec& s) { s.layerCount = 0xFFFE; })},
        {"row count 0xFFFE", with([](LevelFileSpec& s) { s.layers[0].count = 0xFFFE; })},
        {"volume count 0xFFFE", with([](LevelFileSpec& s) { s.layers[0].rows[0].count = 0xFFFE; })},
        {"zero words to the end", raw([](auto& b) { b.resize(b.size() + 64, 0); })},
    };
    // A file is refused whatever its length is cut to (the last case ends in layers of zero words).
    const std::vector<std::uint8_t> whole = fixtures::LevelFileBytes(Sample());
    for (std::size_t n = 0; n < whole.size(); ++n) {
        cases.push_back({"truncated", std::vector<std::uint8_t>(whole.begin(), whole.begin() + n)});
    }
    for (const Case& c : cases) {
        if (std::string(c.what) == "zero words to the end") {
            // Trailing bytes after a complete file are not read at all.
            Level* level = Read(c.bytes);
            EXPECT_NE(level, nullptr);
            DeleteLevel(level);
            continue;
        }
        // Taken before the read so that a refusal which reports twice, or not at all, is noticed.
        const int before = reports;
        EXPECT_EQ(Read(c.bytes), nullptr) << c.what << " " << c.bytes.size();
        EXPECT_EQ(reports, before + 1) << c.what;
    }
}

TEST_F(LevelFileTest, ALayerOfZeroWordsToTheEndStopsAtTheEnd) {
    LevelFileSpec spec = Sample();
    spec.layers[0].zeroWords = 5000; // no count word ever comes
    std::vector<std::uint8_t> bytes = fixtures::LevelFileBytes(spec);
    bytes.resize(bytes.size() - 100);
    EXPECT_EQ(Read(bytes), nullptr);
}

TEST_F(LevelFileTest, SaveLevelFileReplacesTheFileOnlyWhenComplete) {
    const std::string path = dir_.File("LEVEL.LVL");
    Level* level = Read(fixtures::LevelFileBytes(Sample()));
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(SaveLevelFile(*level, nullptr, level->items, path.c_str()), 0);
    const std::vector<std::uint8_t> saved = Slurp(path);
    EXPECT_EQ(saved, fixtures::LevelFileBytes(Sample()));
    EXPECT_TRUE(IsLevelFile(path.c_str()));

    // A character list that fails halfway through its bytes.
    CharacterListHooks failing = GetCharacterListHooks();
    // Writes one word and then answers 0, so the save fails when part of the data is already out.
    // SaveLevelFile must answer the characters' code and leave the earlier file as it was.
    failing.write = [](const PtrArray*, ByteStream& stream, std::uint8_t) {
        ByteStreamWriteU16(stream, 3);
        return 0;
    };
    SetCharacterListHooks(failing);
    // The extra volume, in the empty layer 13, makes the level differ from the saved one. Without
    // it an overwritten file could equal the old one and the comparison would prove nothing.
    Volume* extra = CreateVolume(0, 1, 0);
    VolumeSetPosition(*extra, {8, 8, 13});
    ASSERT_EQ(VolumeMapAddVolume(*level, extra), 1);
    EXPECT_EQ(SaveLevelFile(*level, nullptr, level->items, path.c_str()), kLevelWriteCharacters);
    EXPECT_EQ(Slurp(path), saved);
    ResetCharacterListHooks();

    EXPECT_EQ(SaveLevelFile(*level, nullptr, level->items, dir_.File("NO_DIR/X.LVL").c_str()), kLevelWriteFileFailed);
    DeleteLevel(level);
}

TEST_F(LevelFileTest, IsLevelFileTakesEitherByteOrderOnly) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool level;
    };
    // The last case holds the first two bytes of a version 23 level tag, 0x17 = 23 and 0x1B = 27,
    // and ends before the other two: a tag cut short is not a level.
    for (const Case& c : std::vector<Case>{{fixtures::LevelFileBytes(Sample()), true},
                                           {fixtures::LevelFileBytes(Sample(), true), true},
                                           {fixtures::TaggedWriter(28, 11).Data(), false},
                                           {{0x17, 0x1B}, false}}) {
        const std::string path = dir_.File("TEST.LVL");
        fixtures::TaggedWriter(false).Bytes(c.bytes).WriteFile(path);
        EXPECT_EQ(IsLevelFile(path.c_str()), c.level);
    }
    EXPECT_FALSE(IsLevelFile(dir_.File("MISSING.LVL").c_str()));
}

TEST_F(LevelFileTest, WriteCodesNameTheSectionThatFailed) {
    Level* level = Read(fixtures::LevelFileBytes(Sample()));
    ASSERT_NE(level, nullptr);
    const std::size_t whole = Write(*level).size();
    // Stream blocks ending in the header, the item list and the layers.
    struct Case {
        std::size_t size;
        int code;
    };
    // The header takes 34 bytes, so a block of 10 ends inside it, and that failure is answered
    // with the characters' code. 36 bytes hold the header and the one word for no characters, so
    // the items are the first to fail. One byte less than the whole fails in the layers.
    for (const Case& c : std::vector<Case>{{10, kLevelWriteCharacters},
                                           {36, kLevelWriteItems},
                                           {whole - 1, kLevelWriteLayers},
                                           {whole, kLevelWriteOk}}) {
        std::vector<std::uint8_t> out(c.size);
        ByteStream s;
        ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
        EXPECT_EQ(level->WriteMap(s, nullptr, level->items), c.code) << c.size;
    }
    // Any element: until the characters bring their writer, a list with characters is refused.
    PtrArray characters(0, 3);
    ASSERT_EQ(PtrArrayAllocSlots(characters, 1, 1), 1);
    characters.slots[0] = level;
    characters.count = 1;
    std::vector<std::uint8_t> out(1 << 16);
    ByteStream s;
    ByteStreamOpenMemory(s, out.data(), static_cast<std::uint32_t>(out.size()));
    EXPECT_EQ(level->WriteMap(s, &characters, level->items), kLevelWriteCharacters);
    // The slot merely borrows the level, so the array is emptied before the level is deleted.
    characters.count = 0;
    DeleteLevel(level);
}

} // namespace
