/*
 * Checks opening, looking up and loading from resource files in three forms: the sequential KVF,
 * its directory cache KVD and the packed KVX with its directory in front. A KVF is scanned record
 * by record unless a KVD beside it can be trusted, and a scan writes a new KVD. Tests build files
 * with the packer, damage or re-date them, open them and compare entries, bytes and the last
 * error. An open yields a slot, a lookup in that slot yields a handle, and loading that handle
 * yields a memory block.
 */
#include "engine/core/resource_file.h"

#include "engine/core/file_layer.h"
#include "engine/core/memory_blocks.h"
#include "tools/fixtures/resource_packer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fixtures::MakeResource;
using fixtures::PackedResource;

// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary and closes at the end of the statement, so the bytes are in the file
// before the next open.
void WriteFile(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Low byte first. Access through at() throws when the place lies outside the file, so a wrong
// offset cannot write past the vector.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    Put16(b, at, static_cast<std::uint16_t>(v));
    Put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}
std::uint16_t Get16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
// Offset of directory entry i: the entries start at byte 144 and take 24 bytes each, so entry 1 is
// at 168 and entry 16 at 528.
std::size_t Entry(std::size_t i) {
    return 144 + i * 24;
}

// The types differ in case and one ends in a space, so lookups with upper-case names depend on
// types comparing loosely.
std::vector<PackedResource> Three() {
    return {MakeResource("XPK", 1000, {1, 2, 3}), MakeResource("xui ", 5, {9, 8}), MakeResource("Sdt", 12, {7})};
}

class ResourceFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side out of each other's folder.
        dir_ = fs::temp_directory_path() / ("gp2_resfile_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        FileInit();
        ResourceFileInit();
    }
    void TearDown() override {
        ResourceFileInit();
        FileInit();
        fs::remove_all(dir_);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Bytes of a resource as loaded through the slot.
    std::vector<std::uint8_t> Load(int slot, const char* type, std::uint16_t id) {
        const ResourceHandle h = FindResourceEntry(slot, ResourceTypeTag(type), id);
        if (h == 0) {
            return {};
        }
        const MemBlock block = LoadResourceData(h);
        if (block == 0) {
            return {};
        }
        const auto* p = static_cast<const std::uint8_t*>(MemBlockLock(block));
        std::vector<std::uint8_t> out(p, p + ResourceEntrySize(h));
        MemBlockUnlock(block);
        return out;
    }
    fs::path dir_;
};

TEST_F(ResourceFileTest, FirstOpenScansAndWritesCacheSecondOpenTrustsIt) {
    const std::string kvf = Path("DATA.KVF");
    WriteFile(kvf, fixtures::BuildKvf(Three()));
    int slot = OpenResourceFile(kvf.c_str(), 0, nullptr);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(Load(slot, "XPK", 1000), (std::vector<std::uint8_t>{1, 2, 3}));
    CloseResourceFile(slot);
    ASSERT_TRUE(fs::exists(Path("DATA.KVD")));
    // The cache a scan writes is the one the packer makes for the same list.
    auto cache = ReadFile(Path("DATA.KVD"));
    EXPECT_EQ(cache, fixtures::BuildKvd(Three()));

    // Same size, but a scan would now find "XPQ": the cache still says "XPK", so it was used.
    auto changed = fixtures::BuildKvf(Three());
    // The first record starts at byte 48, right after the header, with its type. Changing the
    // third letter turns XPK into XPQ without changing the size of the file.
    changed[48 + 2] = 'Q';
    WriteFile(kvf, changed);
    // Rewriting made the KVF newer than its cache; an hour is taken off so that the cache is
    // trusted again.
    fs::last_write_time(kvf, fs::last_write_time(Path("DATA.KVD")) - std::chrono::hours(1));
    slot = OpenResourceFile(kvf.c_str(), 0, nullptr);
    ASSERT_NE(slot, 0);
    EXPECT_NE(FindResourceEntry(slot, ResourceTypeTag("XPK"), 1000), 0u);
    EXPECT_EQ(FindResourceEntry(slot, ResourceTypeTag("XPQ"), 1000), 0u);
    CloseResourceFile(slot);

    // A sequential file newer than its cache is scanned again and the cache rewritten.
    fs::last_write_time(kvf, fs::last_write_time(Path("DATA.KVD")) + std::chrono::hours(1));
    slot = OpenResourceFile(kvf.c_str(), 0, nullptr);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(FindResourceEntry(slot, ResourceTypeTag("XPK"), 1000), 0u);
    EXPECT_NE(FindResourceEntry(slot, ResourceTypeTag("XPQ"), 1000), 0u);
    CloseResourceFile(slot);
    EXPECT_NE(ReadFile(Path("DATA.KVD")), cache);
}

// The KVF has four records and its cache describes three. The times would let the cache pass, so
// only the size can give it away.
TEST_F(ResourceFileTest, CacheOfAnotherSizeIsRebuilt) {
    const std::string kvf = Path("DATA.KVF");
    auto list = Three();
    list.push_back(MakeResource("NEW", 1, {5}));
    WriteFile(kvf, fixtures::BuildKvf(list));
    WriteFile(Path("DATA.KVD"), fixtures::BuildKvd(Three()));
    fs::last_write_time(kvf, fs::last_write_time(Path("DATA.KVD")) - std::chrono::hours(1));
    const int slot = OpenResourceFile(kvf.c_str(), 0, nullptr);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(Load(slot, "NEW", 1), (std::vector<std::uint8_t>{5}));
    EXPECT_EQ(ReadFile(Path("DATA.KVD")), fixtures::BuildKvd(list));
}

TEST_F(ResourceFileTest, NoCacheWhenSwitchedOff) {
    WriteFile(Path("A.KVF"), fixtures::BuildKvf(Three()));
    // The setter answers the previous value: 1 here, and 0 when it is switched on again below.
    EXPECT_EQ(SetWriteDirectoryCache(0), 1);
    const int slot = OpenResourceFile(Path("A.KVF").c_str(), 0, nullptr);
    ASSERT_NE(slot, 0);
    EXPECT_FALSE(fs::exists(Path("A.KVD")));
    EXPECT_EQ(SetWriteDirectoryCache(1), 0);
}

// Damage to the header and damage to a record give different errors. A signature has to match in
// full, so both a longer one and a mere beginning are refused; with no signature given it is not
// compared.
TEST_F(ResourceFileTest, HeaderAndRecordChecks) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* signature;
        std::uint16_t error; // 0: opens
    };
    auto good = fixtures::BuildKvf(Three(), {"MYSIG"});
    auto byte31 = good;
    byte31[31] = 0;
    auto truncatedRecord = good;
    truncatedRecord.pop_back();
    auto stray = good;
    // Three bytes are too few for another record and must not be passed over as an end of file.
    stray.insert(stray.end(), {1, 2, 3});
    auto shortHeader = std::vector<std::uint8_t>(good.begin(), good.begin() + 40);
    auto hugeSize = good;
    // Added to an offset in 32 bits this size wraps round: 48 + 0xFFFFFFF0 gives 32, which would
    // look as if it fitted the file.
    Put32(hugeSize, 48 + 24, 0xFFFFFFF0);
    const Case cases[] = {
        {"good", good, nullptr, 0},
        {"signature", good, "MYSIG", 0},
        {"other signature", good, "MYSIGX", kResourceErrHeader},
        {"signature prefix", good, "MYSI", kResourceErrHeader},
        {"byte 31", byte31, nullptr, kResourceErrHeader},
        {"short header", shortHeader, nullptr, kResourceErrHeader},
        {"truncated record", truncatedRecord, nullptr, kResourceErrRecord},
        {"stray bytes", stray, nullptr, kResourceErrRecord},
        {"size past the end", hugeSize, nullptr, kResourceErrRecord},
        {"header only", fixtures::BuildKvfHeader(), nullptr, 0},
    };
    // All cases use the same file name, so a cache written for one of them could answer for the
    // next.
    SetWriteDirectoryCache(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("H.KVF"), c.bytes);
        const int slot = OpenResourceFile(Path("H.KVF").c_str(), 0, c.signature);
        EXPECT_EQ(ResourceFileLastError(), c.error);
        EXPECT_EQ(slot != 0, c.error == 0);
        CloseResourceFile(slot);
    }
    EXPECT_EQ(OpenResourceFile(Path("MISSING.KVF").c_str(), 0, nullptr), 0);
    EXPECT_EQ(ResourceFileLastError(), kResourceErrIo);
}

// Case and the space at the end do not count, so three spellings lead to the same handle. The id
// has to match exactly.
TEST_F(ResourceFileTest, TypesCompareWithoutCase) {
    WriteFile(Path("T.KVF"), fixtures::BuildKvf({MakeResource("xui ", 7, {1})}));
    const int slot = OpenResourceFile(Path("T.KVF").c_str(), 0, nullptr);
    ASSERT_NE(slot, 0);
    const ResourceHandle a = FindResourceEntry(slot, ResourceTypeTag("xui "), 7);
    EXPECT_NE(a, 0u);
    EXPECT_EQ(FindResourceEntry(slot, ResourceTypeTag("XUI"), 7), a);
    EXPECT_EQ(FindResourceEntry(slot, ResourceTypeTag("Xui"), 7), a);
    EXPECT_EQ(FindResourceEntry(slot, ResourceTypeTag("XUI"), 8), 0u);
    EXPECT_EQ(ResourceFileLastError(), kResourceErrNotFound);
}

// "A" and "a" are one key. Both records stay in the directory and are counted, but a lookup meets
// the later one first.
TEST_F(ResourceFileTest, LaterRecordWithSameKeyIsFoundFirst) {
    WriteFile(Path("D.KVF"), fixtures::BuildKvf({MakeResource("A", 1, {1}), MakeResource("a", 1, {2})}));
    const int slot = OpenResourceFile(Path("D.KVF").c_str(), 0, nullptr);
    EXPECT_EQ(Load(slot, "A", 1), (std::vector<std::uint8_t>{2}));
    EXPECT_EQ(ResourceFileEntryCount(slot), 2);
}

// The directory has room for 16 entries and doubles to 32 when a 17th arrives. The capacity is
// read back from byte 138 of the cache, and exactly 16 entries do not make it grow.
TEST_F(ResourceFileTest, SeventeenthEntryGrowsTheDirectory) {
    std::vector<PackedResource> list;
    for (std::uint16_t i = 0; i < 17; ++i) {
        list.push_back(MakeResource("N", i, {static_cast<std::uint8_t>(i)}));
    }
    WriteFile(Path("G.KVF"), fixtures::BuildKvf(list));
    WriteFile(Path("S.KVF"), fixtures::BuildKvf({list.begin(), list.begin() + 16}));
    int slot = OpenResourceFile(Path("G.KVF").c_str(), 0, nullptr);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(ResourceFileEntryCount(slot), 17);
    EXPECT_EQ(Load(slot, "N", 16), (std::vector<std::uint8_t>{16}));
    EXPECT_EQ(Get16(ReadFile(Path("G.KVD")), 138), 32);
    slot = OpenResourceFile(Path("S.KVF").c_str(), 0, nullptr);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(Get16(ReadFile(Path("S.KVD")), 138), 16);
}

TEST_F(ResourceFileTest, PackedFileDataIsReadAfterItsDirectory) {
    auto list = Three();
    // Two of these flags describe loading at run time and must not survive from the file; after
    // opening only 0x100 is left.
    list[0].flags = kResourceNotRead | kResourceLoadedSince | 0x100;
    WriteFile(Path("P.KVX"), fixtures::BuildKvx(list, {"0123456789ABCDEF"}));
    // Opened by its sequential name: the packed file beside it wins.
    const int slot = OpenResourceFile(Path("P.KVF").c_str(), kResourceKeepOpen, nullptr);
    ASSERT_NE(slot, 0);
    EXPECT_EQ(Load(slot, "XPK", 1000), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Load(slot, "XUI", 5), (std::vector<std::uint8_t>{9, 8}));
    EXPECT_EQ(Load(slot, "SDT", 12), (std::vector<std::uint8_t>{7}));
    const ResourceHandle h = FindResourceEntry(slot, ResourceTypeTag("XPK"), 1000);
    EXPECT_EQ(ResourceEntryFlags(h), 0x100);
    // The first resource starts directly behind a directory block made for 16 entries.
    EXPECT_EQ(ResourceEntryPosition(h), fixtures::DirectoryBlockSize(16));
    // The last four of the sixteen header characters, read as a number with the low byte first.
    EXPECT_EQ(ResourceFileHeaderWord(slot), static_cast<std::uint32_t>('C' | 'D' << 8 | 'E' << 16 | 'F' << 24));
    EXPECT_EQ(ResourceFileFlags(slot), kResourceKeepOpen);
    // The slot's own open file is handed out for streaming, positioned at the data.
    const FileId f = OpenResourceEntryFile(h, kFileRead);
    ASSERT_NE(f, 0u);
    EXPECT_EQ(FileTell(f), static_cast<std::int32_t>(fixtures::DirectoryBlockSize(16)));
    CloseResourceEntryFile(h, f);
    // The file still answers after the close call: a slot opened with the keep-open flag lends its
    // own file and does not give it up.
    EXPECT_EQ(FileTell(f), static_cast<std::int32_t>(fixtures::DirectoryBlockSize(16)));
    EXPECT_FALSE(fs::exists(Path("P.KVD")));
}

// The directory holds linked chains of used and free entries, so one bad link could lead outside
// the table or round in a circle. Each case changes a single field of a good file, and the whole
// file must be refused.
TEST_F(ResourceFileTest, CorruptPackedDirectoriesAreRefused) {
    const auto good = fixtures::BuildKvx(Three());
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        bool wide;
    };
    const Case cases[] = {
        {"huge capacity", 138, 0xFFFF, false},
        {"chain link out of range", Entry(1), 17, false},
        {"chain cycle", Entry(3), 2, false},
        {"chain back to itself", Entry(2), 2, false},
        {"free entry out of range", 142, 40, false},
        {"free chain cycle", Entry(16), 4, false},
        {"free entry also used", 142, 1, false},
        {"data past the end", Entry(1) + 20, 1000, true},
        {"position past the end", Entry(2) + 8, 0xFFFFFFF0, true},
        {"byte 31", 31, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bad = good;
        if (c.wide) {
            Put32(bad, c.at, c.value);
        } else if (c.at == 31) {
            // Writing 16 bits here would change byte 32 as well, so this one is set alone.
            bad[31] = 0;
        } else {
            Put16(bad, c.at, static_cast<std::uint16_t>(c.value));
        }
        WriteFile(Path("C.KVX"), bad);
        EXPECT_EQ(OpenResourceFile(Path("C.KVX").c_str(), 0, nullptr), 0);
        EXPECT_EQ(ResourceFileLastError(), kResourceErrHeader);
    }
    // 100 bytes end before the first directory entry at 144.
    WriteFile(Path("C.KVX"), std::vector<std::uint8_t>(good.begin(), good.begin() + 100));
    EXPECT_EQ(OpenResourceFile(Path("C.KVX").c_str(), 0, nullptr), 0);
    // The undamaged file opens under the same name, so the refusals came from the changes.
    WriteFile(Path("C.KVX"), good);
    EXPECT_NE(OpenResourceFile(Path("C.KVX").c_str(), 0, nullptr), 0);
}

// A damaged cache is no error as long as the KVF is there: the file is scanned, opened normally
// and a correct cache written in place of the bad one.
TEST_F(ResourceFileTest, CorruptCacheIsReplacedByAScan) {
    const std::string kvf = Path("K.KVF");
    WriteFile(kvf, fixtures::BuildKvf(Three()));
    const auto good = fixtures::BuildKvd(Three());
    const std::size_t places[][2] = {{138, 0xFFFF}, {Entry(1), 17}, {Entry(3), 2}, {Entry(1) + 20, 1000}, {142, 99}};
    for (const auto& place : places) {
        SCOPED_TRACE(place[0]);
        auto bad = good;
        // The size of an entry takes 32 bits; the other damaged places are 16 bits wide.
        if (place[0] == Entry(1) + 20) {
            Put32(bad, place[0], static_cast<std::uint32_t>(place[1]));
        } else {
            Put16(bad, place[0], static_cast<std::uint16_t>(place[1]));
        }
        WriteFile(Path("K.KVD"), bad);
        // Keeps the cache newer than the KVF, so its age gives no reason to scan and the damage
        // has to be noticed.
        fs::last_write_time(kvf, fs::last_write_time(Path("K.KVD")) - std::chrono::hours(1));
        const int slot = OpenResourceFile(kvf.c_str(), 0, nullptr);
        ASSERT_NE(slot, 0);
        EXPECT_EQ(Load(slot, "XUI", 5), (std::vector<std::uint8_t>{9, 8}));
        CloseResourceFile(slot);
        EXPECT_EQ(ReadFile(Path("K.KVD")), good);
    }
}

// Slots are given out from the highest number down to 1. Opening the same file again takes a new
// slot each time, so one file can use them all up.
TEST_F(ResourceFileTest, TwentyFirstOpenFindsNoSlot) {
    WriteFile(Path("M.KVX"), fixtures::BuildKvx(Three()));
    for (int i = 0; i < kResourceFileSlots; ++i) {
        EXPECT_EQ(OpenResourceFile(Path("M.KVX").c_str(), 0, nullptr), kResourceFileSlots - i);
    }
    EXPECT_EQ(OpenResourceFile(Path("M.KVX").c_str(), 0, nullptr), 0);
    EXPECT_EQ(ResourceFileLastError(), kResourceErrNoSlot);
}

// A lock or the keep flag holds data in memory through an unload. Closing the file is stricter: it
// frees kept data and leaves only locked data behind.
TEST_F(ResourceFileTest, UnloadAndCloseRespectLocksAndKeep) {
    WriteFile(Path("U.KVX"), fixtures::BuildKvx(Three()));
    const int slot = OpenResourceFile(Path("U.KVX").c_str(), 0, nullptr);
    const ResourceHandle a = FindResourceEntry(slot, ResourceTypeTag("XPK"), 1000);
    const ResourceHandle b = FindResourceEntry(slot, ResourceTypeTag("XUI"), 5);
    ResourceEntrySetFlags(a, kResourceMarkLoads | kResourceMark, 1);
    const MemBlock blockA = LoadResourceData(a);
    ASSERT_NE(blockA, 0u);
    EXPECT_EQ(LoadResourceData(a), blockA);
    EXPECT_NE(ResourceEntryFlags(a) & kResourceLoadedSince, 0);
    EXPECT_EQ(ResourceEntryIncrementLock(a), 1);
    UnloadResourceData(a); // locked: stays
    EXPECT_EQ(ResourceEntryDataBlock(a), blockA);
    // Although the data stays, the unload clears both marks.
    EXPECT_EQ(ResourceEntryFlags(a) & (kResourceLoadedSince | kResourceMark), 0);
    ResourceEntrySetFlags(b, kResourceKeep, 1);
    const MemBlock blockB = LoadResourceData(b);
    UnloadResourceData(b); // kept: stays
    EXPECT_EQ(ResourceEntryDataBlock(b), blockB);
    // The count is already 0, so lowering it answers -1.
    EXPECT_EQ(ResourceEntryDecrementLock(b), -1);
    // 65534 is the highest count; one more lock is refused with -1.
    ResourceEntrySetLockCount(b, 65534);
    EXPECT_EQ(ResourceEntryIncrementLock(b), -1);
    // Back to 0, or closing would treat this entry as locked and leave its block behind.
    ResourceEntrySetLockCount(b, 0);

    EXPECT_EQ(CloseResourceFile(slot), 1);
    EXPECT_EQ(CloseResourceFile(slot), 0);
    // The locked entry's data outlives the file; whoever holds it frees it.
    ASSERT_NE(MemBlockLock(blockA), nullptr);
    // Locks the block a second time, which is why two unlocks follow.
    EXPECT_EQ(static_cast<std::uint8_t*>(MemBlockLock(blockA))[2], 3);
    MemBlockUnlock(blockA);
    MemBlockUnlock(blockA);
    MemBlock owned = blockA;
    EXPECT_EQ(MemBlockFree(&owned), 1);
    EXPECT_EQ(MemBlockSize(blockB), 0u); // gone with the file
}

// Discarding drops the contents but keeps the block's handle. The next load fills that same block,
// so handles kept elsewhere stay usable.
TEST_F(ResourceFileTest, DiscardedDataIsReadAgainIntoTheSameBlock) {
    WriteFile(Path("R.KVX"), fixtures::BuildKvx(Three()));
    const int slot = OpenResourceFile(Path("R.KVX").c_str(), 0, nullptr);
    const ResourceHandle h = FindResourceEntry(slot, ResourceTypeTag("XUI"), 5);
    const MemBlock block = LoadResourceData(h);
    ASSERT_EQ(MemBlockDiscard(block), 1);
    EXPECT_EQ(LoadResourceData(h), block);
    EXPECT_EQ(Load(slot, "XUI", 5), (std::vector<std::uint8_t>{9, 8}));
    EXPECT_EQ(FindResourceEntryByData(slot, block), h);
    EXPECT_EQ(FindResourceEntryByData(slot, block + 999), 0u);
}

TEST_F(ResourceFileTest, ShortReadFailsTheLoad) {
    const std::string kvf = Path("Q.KVF");
    WriteFile(kvf, fixtures::BuildKvf(Three()));
    SetWriteDirectoryCache(0);
    const int slot = OpenResourceFile(kvf.c_str(), 0, nullptr);
    const ResourceHandle h = FindResourceEntry(slot, ResourceTypeTag("SDT"), 12);
    // The SDT record is the last in the file, so the byte cut off belongs to its data. The file
    // was whole when it was opened, and the loss shows only on loading.
    fs::resize_file(kvf, fs::file_size(kvf) - 1);
    EXPECT_EQ(LoadResourceData(h), 0u);
    EXPECT_EQ(ResourceFileLastError(), kResourceErrIo);
    // A failed read leaves no half-filled block on the entry.
    EXPECT_EQ(ResourceEntryDataBlock(h), 0u);
}

// No file is open in this test, so a handle or slot number can lead nowhere; the calls answer 0
// instead of reaching into an empty slot or past the table.
TEST_F(ResourceFileTest, UnknownHandlesAnswerNothing) {
    EXPECT_EQ(LoadResourceData(0x00050001), 0u);
    EXPECT_EQ(ResourceEntryFlags(0x00150001), 0);
    EXPECT_EQ(FindResourceEntry(0, ResourceTypeTag("A"), 1), 0u);
    EXPECT_EQ(FindResourceEntry(99, ResourceTypeTag("A"), 1), 0u);
    EXPECT_EQ(ResourceFileEntryAt(3, 0), 0u);
    EXPECT_EQ(OpenResourceFile(nullptr, 0, nullptr), 0);
}

} // namespace
