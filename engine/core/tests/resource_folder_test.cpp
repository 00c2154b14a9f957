/*
 * Checks how a folder of loose files serves as a set of resources: opening it lists the names, a
 * name yields id, type and keep flag, and later calls address the entries by index. Tests write
 * their files first and open the folder afterwards, then look entries up, load them into memory
 * blocks or open them as files. The file layer and the handle layer are global state, so the
 * fixture starts them before a test and resets them after it.
 */
#include "engine/core/resource_folder.h"

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class ResourceFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run in parallel processes out of each
        // other's directory.
        dir_ =
            fs::temp_directory_path() / ("gp2_folder_" + std::to_string(getpid()) + "_" +
                                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
    }
    void TearDown() override {
        MemHandleShutdown();
        FileInit();
        fs::remove_all(dir_);
    }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Put returns.
    void Put(const std::string& name, const std::string& body) const {
        std::ofstream(dir_ / name, std::ios::binary) << body;
    }
    // Needs a loaded entry. The bytes are copied with an explicit length while the block is
    // locked, since file data carries no terminator.
    std::string Data(ResourceFolder& folder, int index) {
        const MemBlock block = FolderEntryDataBlock(folder, index);
        const auto* p = static_cast<const char*>(MemBlockLock(block));
        std::string out(p, FolderEntryDataSize(folder, index));
        MemBlockUnlock(block);
        return out;
    }
    fs::path dir_;
};

TEST_F(ResourceFolderTest, Listing) {
    struct Case {
        const char* file;
        const char* type; // null: ignored
        std::uint32_t id;
        bool keep;
    };
    // An optional R in either case comes before the digits, a # after them sets keep, and the dot
    // may be missing: r7abc is id 7, type ABC. Ids must fit 16 bits, so 65536 is ignored, as are
    // an empty type and one that is too long.
    const Case cases[] = {
        {"1000.XPK", "XPK", 1000, false},
        {"R1001.xpk", "XPK", 1001, false},
        {"12#.Sdt", "SDT", 12, true},
        {"13#Tsd", "TSD", 13, true},
        {"r7abc", "ABC", 7, false},
        {"5.xui ", "XUI", 5, false},
        {"readme.txt", nullptr, 0, false},
        {"65536.XPK", nullptr, 0, false},
        {"14.TOOLONG", nullptr, 0, false},
        {"15.", nullptr, 0, false},
        {"1aaaaaaaaaaaaaaaaaaaaaaaaaaaa.XP", nullptr, 0, false}, // 32 characters
    };
    for (const Case& c : cases) {
        // The body repeats the name, so the expected size is the name's length: 1000.XPK holds 8
        // bytes.
        Put(c.file, c.file);
    }
    fs::create_directories(dir_ / "99.DIR"); // directories are not resources
    ResourceFolder* folder = OpenResourceFolder(dir_.string().c_str());
    ASSERT_NE(folder, nullptr);
    int taken = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.type == nullptr) {
            continue;
        }
        ++taken;
        const int i = FolderFind(*folder, ResourceTypeTag(c.type), c.id);
        ASSERT_GE(i, 0);
        EXPECT_STREQ(FolderEntryName(*folder, i), c.file);
        EXPECT_EQ((FolderEntryFlags(*folder, i) & kFolderKeep) != 0, c.keep);
        EXPECT_EQ(FolderEntryFileSize(*folder, i), std::strlen(c.file));
    }
    // Six cases carry a type; an equal count proves that the five other files and the directory
    // added no entry.
    EXPECT_EQ(FolderEntryCount(*folder), taken);
    EXPECT_EQ(FolderFind(*folder, ResourceTypeTag("XPK"), 1002), -1);
    CloseResourceFolder(folder);
    EXPECT_EQ(folder, nullptr);
}

TEST_F(ResourceFolderTest, RepeatedResourceTakesTheFirstNameInOrder) {
    // In byte order 2 (0x32) comes before R (0x52) and r (0x72). The files are written in another
    // order so that creation order cannot give the same answer.
    Put("r20.xpk", "second");
    Put("20.XPK", "first");
    Put("R20.XPK", "third");
    ResourceFolder* folder = OpenResourceFolder(dir_.string().c_str());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(FolderEntryCount(*folder), 1);
    EXPECT_STREQ(FolderEntryName(*folder, FolderFind(*folder, ResourceTypeTag("xpk"), 20)), "20.XPK");
    CloseResourceFolder(folder);
}

TEST_F(ResourceFolderTest, EmptyAndMissingFolders) {
    ResourceFolder* folder = OpenResourceFolder(dir_.string().c_str());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(FolderEntryCount(*folder), 0);
    EXPECT_EQ(FolderFind(*folder, ResourceTypeTag("XPK"), 1), -1);
    CloseResourceFolder(folder);
    EXPECT_EQ(OpenResourceFolder((dir_ / "absent").string().c_str()), nullptr);
    EXPECT_EQ(OpenResourceFolder(std::string(240, 'a').c_str()), nullptr);
}

TEST_F(ResourceFolderTest, TreeFindsEveryEntry) {
    for (int id = 0; id < 70; ++id) {
        // Since 7 and 101 share no factor, the 70 ids all differ, and they are created out of
        // order: 0, 7, up to 98, then 4.
        Put(std::to_string(id * 7 % 101) + (id % 2 ? ".AAA" : ".BBB"), std::to_string(id));
    }
    ResourceFolder* folder = OpenResourceFolder(dir_.string().c_str());
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(FolderEntryCount(*folder), 70);
    for (int id = 0; id < 70; ++id) {
        const int i =
            FolderFind(*folder, ResourceTypeTag(id % 2 ? "aaa" : "bbb"), static_cast<std::uint32_t>(id * 7 % 101));
        ASSERT_GE(i, 0) << id;
        EXPECT_EQ(FolderEntryId(*folder, i), static_cast<std::uint32_t>(id * 7 % 101));
    }
    EXPECT_EQ(FolderFind(*folder, ResourceTypeTag("AAA"), 1000), -1);
    CloseResourceFolder(folder);
}

TEST_F(ResourceFolderTest, LoadUnloadAndKeep) {
    Put("1.XPK", "plain");
    Put("2#.XPK", "kept");
    ResourceFolder* folder = OpenResourceFolder(dir_.string().c_str());
    ASSERT_NE(folder, nullptr);
    const int plain = FolderFind(*folder, ResourceTypeTag("XPK"), 1);
    const int kept = FolderFind(*folder, ResourceTypeTag("XPK"), 2);
    ASSERT_EQ(FolderLoad(*folder, plain), 0);
    ASSERT_EQ(FolderLoad(*folder, kept), 0);
    EXPECT_EQ(Data(*folder, plain), "plain");
    EXPECT_EQ(Data(*folder, kept), "kept");
    EXPECT_NE(FolderEntryFlags(*folder, plain) & kFolderLoaded, 0);
    EXPECT_EQ(FolderFindByData(*folder, FolderEntryDataBlock(*folder, kept)), kept);
    // Extra flags are set before the unload so that the zero below shows it clears them along with
    // kFolderLoaded.
    FolderEntrySetFlags(*folder, plain, kFolderNotRead | kFolderMark, 1);
    EXPECT_EQ(FolderUnload(*folder, plain), 1);
    EXPECT_EQ(FolderEntryDataBlock(*folder, plain), 0u);
    EXPECT_EQ(FolderEntryFlags(*folder, plain), 0);
    EXPECT_EQ(FolderUnload(*folder, kept), 0);
    EXPECT_NE(FolderEntryDataBlock(*folder, kept), 0u);
    // A discarded block is read again into the same block.
    const MemBlock block = FolderEntryDataBlock(*folder, kept);
    ASSERT_EQ(MemBlockDiscard(block), 1);
    ASSERT_EQ(FolderLoad(*folder, kept), 0);
    EXPECT_EQ(FolderEntryDataBlock(*folder, kept), block);
    EXPECT_EQ(Data(*folder, kept), "kept");
    // The file vanished: the load fails and the entry keeps its block.
    fs::remove(dir_ / "2#.XPK");
    EXPECT_EQ(FolderLoad(*folder, kept), 1);
    EXPECT_EQ(FolderEntryDataBlock(*folder, kept), block);
    EXPECT_EQ(FolderLoad(*folder, 5), 1);
    CloseResourceFolder(folder);
}

TEST_F(ResourceFolderTest, EntryFileAndPath) {
    Put("3.SND", "sound bytes");
    ResourceFolder* folder = OpenResourceFolder(dir_.string().c_str());
    ASSERT_NE(folder, nullptr);
    char path[300];
    ASSERT_GT(FolderEntryPath(*folder, 0, path), 0);
    // The folder and the name are joined by a backslash even where the host's own separator is a
    // slash.
    EXPECT_EQ(std::string(path), dir_.string() + "\\3.SND");
    // Eight bytes cannot hold the path; the caller gets -1 and an empty string, not a cut-off
    // path.
    char tiny[8];
    EXPECT_EQ(FolderEntryPath(*folder, 0, tiny), -1);
    EXPECT_EQ(tiny[0], '\0');
    const FileId f = FolderOpenEntryFile(*folder, 0);
    ASSERT_NE(f, 0u);
    char buf[5] = {};
    EXPECT_EQ(FileRead(f, buf, 4), 4u);
    EXPECT_STREQ(buf, "soun");
    FileClose(f);
    EXPECT_EQ(FolderOpenEntryFile(*folder, 1), 0u);
    CloseResourceFolder(folder);
}

} // namespace
