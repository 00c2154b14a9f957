/*
 * Checks the file layer against real files in a temporary directory. Make and Contents reach those
 * files through the standard library, so what the layer reports can be compared with what is
 * really on disk. The tests work with the layer's ids and result codes, and ask FileLastError when
 * a return value alone does not tell the reason. The slot table is shared by the whole layer, so
 * FileInit runs around each test; the exact ids expected here depend on that fresh start.
 */
#include "engine/core/file_layer.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tools/fixtures/temp_dir.h"

namespace {

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override { FileInit(); }
    // Several tests end with files still open. The fixture's directory object is destroyed only
    // after this call, so the layer is reset while the directory is still there.
    void TearDown() override { FileInit(); }

    std::string Make(const std::string& name, const std::string& contents) {
        std::string path = dir.File(name);
        // The stream is a temporary that closes at the end of this statement, so the contents are
        // written out before the path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static std::string Contents(const std::string& path) {
        // A file that cannot be opened also reads as an empty string, so a test expecting "" has
        // to check separately that the file exists.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fixtures::TempDir dir;
};

TEST_F(FileLayerTest, IdsCarrySerialAndSlotAndAreRefusedOnceStale) {
    std::string a = Make("a.bin", "aaaa");
    std::string b = Make("b.bin", "bbbb");
    FileId first = FileOpen(a.c_str(), kFileRead);
    FileId second = FileOpen(b.c_str(), kFileRead);
    // The low byte is the slot and the part above it the serial, which reads 1, 3 and 5 over the
    // three opens here. 0x301 is therefore serial 3 in slot 1, and 0x500 is slot 0 used again.
    EXPECT_EQ(first, 0x100u);
    EXPECT_EQ(second, 0x301u);
    EXPECT_EQ(FileClose(first), kFileErrorNone);
    // Slot 0 is taken again with the next serial: the old id must not reach the new file.
    FileId third = FileOpen(b.c_str(), kFileRead);
    EXPECT_EQ(third, 0x500u);
    char byte = 0;
    EXPECT_EQ(FileRead(first, &byte, 1), 0u);
    EXPECT_EQ(FileLastError(), kFileErrorBadId);
    EXPECT_EQ(FileClose(first), kFileErrorBadId);
    EXPECT_EQ(FileTell(third), 0);
}

TEST_F(FileLayerTest, TheSeventeenthOpenFindsNoSlot) {
    std::string a = Make("a.bin", "x");
    for (std::uint32_t i = 0; i < kFileSlotCount; ++i) {
        ASSERT_NE(FileOpen(a.c_str(), kFileRead), 0u) << i;
    }
    // 0 means that the open failed, so no valid id may be 0. Slot 0 with a serial of 0 would give
    // just that, which is why serials start above it.
    EXPECT_EQ(FileOpen(a.c_str(), kFileRead), 0u);
    EXPECT_EQ(FileLastError(), kFileErrorNoSlot);
    FileCloseAll();
    EXPECT_NE(FileOpen(a.c_str(), kFileRead), 0u);
}

TEST_F(FileLayerTest, BadIdsForPositionCalls) {
    struct Case {
        FileId id;
        std::int32_t answer;
    };
    // Only id 0 answers -1. The others answer 0, which is also a valid position, so a caller must
    // look at FileLastError. 0x10 names slot 16, one past the last, and 0x301 names a slot where
    // nothing is open.
    const Case cases[] = {{0u, -1}, {0x10u, 0}, {0x301u, 0}, {0xFFFFFFFFu, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(FileTell(c.id), c.answer) << std::hex << c.id;
        EXPECT_EQ(FileLastError(), kFileErrorBadId);
        EXPECT_EQ(FileSeek(c.id, 4, kFileSeekStart), c.answer) << std::hex << c.id;
        EXPECT_EQ(FileLastError(), kFileErrorBadId);
    }
}

TEST_F(FileLayerTest, AShortReadGivesTheBytesThereAndError6) {
    std::string path = Make("data.bin", std::string(1000, 'z'));
    FileId id = FileOpen(path.c_str(), kFileRead);
    // 1000 - 40 = 960 leaves 40 bytes, so the read of 100 below comes back short.
    EXPECT_EQ(FileSeek(id, -40, kFileSeekEnd), 960);
    std::array<char, 100> buffer{};
    EXPECT_EQ(FileRead(id, buffer.data(), 100), 40u);
    EXPECT_EQ(FileLastError(), kFileErrorShort);
    // Asking for no bytes succeeds even at the end of the file and clears the error left by the
    // short read.
    EXPECT_EQ(FileRead(id, buffer.data(), 0), 0u);
    EXPECT_EQ(FileLastError(), kFileErrorNone);
    EXPECT_EQ(FileRead(id, nullptr, 4), 0u);
    EXPECT_EQ(FileLastError(), kFileErrorBadArgument);
    EXPECT_EQ(FileSize(id), 1000u);
}

TEST_F(FileLayerTest, CreateRefusesAnExistingFileAndLeavesItAlone) {
    std::string path = Make("keep.dat", "precious");
    EXPECT_EQ(FileCreate(path.c_str(), kFileAttributeNormal), kFileErrorExists);
    // The host lookup ignores letter case, as the stored names expect.
    std::string other = dir.File("KEEP.DAT");
    EXPECT_EQ(FileCreate(other.c_str(), kFileAttributeNormal), kFileErrorExists);
    EXPECT_EQ(Contents(path), "precious");
    std::string fresh = dir.File("fresh.dat");
    EXPECT_EQ(FileCreate(fresh.c_str(), kFileAttributeNormal), kFileErrorNone);
    // Needed beside the contents check, because Contents gives "" for a missing file as well.
    EXPECT_EQ(FileExists(fresh.c_str()), 1);
    EXPECT_EQ(Contents(fresh), "");
}

TEST_F(FileLayerTest, NamesThatAreRefused) {
    // The last part alone has kFileNameMax characters, so with the directory in front the whole
    // path is over the limit.
    std::string tooLong = dir.Path() + "/" + std::string(kFileNameMax, 'n');
    std::string missing = dir.File("missing.bin");
    const char* names[] = {nullptr, "", tooLong.c_str(), missing.c_str(), dir.Path().c_str()};
    for (const char* name : names) {
        EXPECT_EQ(FileOpen(name, kFileRead), 0u) << (name ? name : "(null)");
        EXPECT_EQ(FileLastError(), kFileErrorBadArgument);
        // The question itself does not fail: each of these names is simply answered with 0, and
        // the error left by FileOpen is cleared.
        EXPECT_EQ(FileExists(name), 0);
        EXPECT_EQ(FileLastError(), kFileErrorNone);
    }
    EXPECT_EQ(FileCreate(nullptr, kFileAttributeNormal), kFileErrorBadArgument);
    EXPECT_EQ(FileCreate(tooLong.c_str(), kFileAttributeNormal), kFileErrorBadArgument);
    EXPECT_EQ(FileDelete(nullptr), kFileErrorBadArgument);
    // A well-formed name with no file behind it is a system error here, while FileOpen reports the
    // same name as a bad argument.
    EXPECT_EQ(FileDelete(missing.c_str()), kFileErrorSystem);
}

TEST_F(FileLayerTest, ProgramPathsWithBackslashesAndOtherCaseFindTheFile) {
    std::filesystem::create_directory(dir.File("Levels"));
    Make("Levels/Level1.LVL", "L1");
    // Both the directory and the file name differ in case from what is on disk, so the lookup has
    // to match every part of the path.
    std::string programPath = dir.Path() + "\\levels\\LEVEL1.lvl";
    FileId id = FileOpen(programPath.c_str(), kFileRead);
    ASSERT_NE(id, 0u);
    // Zeroed and one byte longer than the read, so that the two characters end in a terminator for
    // the comparison.
    char text[3] = {};
    EXPECT_EQ(FileRead(id, text, 2), 2u);
    EXPECT_STREQ(text, "L1");
    std::array<char, kFileNameMax + 1> name{};
    EXPECT_EQ(FileGetName(id, name), kFileErrorNone);
    // The layer gives back the name as the program passed it, not the host path it was matched to.
    EXPECT_EQ(std::string(name.data()), programPath);
    // A buffer too small for the name is refused, not filled with a cut one.
    char small[4];
    EXPECT_EQ(FileGetName(id, small), kFileErrorBadArgument);
}

TEST_F(FileLayerTest, WritesSeeksAndTruncation) {
    std::string path = Make("w.bin", "");
    FileId id = FileOpen(path.c_str(), kFileRead | kFileWrite);
    EXPECT_EQ(FileWrite(id, "0123456789", 10), 10u);
    EXPECT_EQ(FileTell(id), 10);
    EXPECT_EQ(FileSeek(id, 2, kFileSeekStart), 2);
    EXPECT_EQ(FileWrite(id, "AB", 2), 2u);
    // Writing two bytes at 2 left the position at 4, so one back is 3. Going 20 back from there
    // would land before the start and is refused with -1.
    EXPECT_EQ(FileSeek(id, -1, kFileSeekCurrent), 3);
    EXPECT_EQ(FileSeek(id, -20, kFileSeekCurrent), -1);
    EXPECT_EQ(FileLastError(), kFileErrorSeek);
    // The file is closed before its contents are read from outside the layer and before it is
    // truncated by path.
    EXPECT_EQ(FileClose(id), kFileErrorNone);
    EXPECT_EQ(Contents(path), "01AB456789");
    EXPECT_EQ(FileTruncate(path.c_str(), 4), kFileErrorNone);
    EXPECT_EQ(Contents(path), "01AB");
    EXPECT_EQ(FileTruncate(dir.File("none").c_str(), 4), kFileErrorSystem);
}

TEST_F(FileLayerTest, RenameKeepsTheDirectoryAndRefusesAnExistingTarget) {
    std::string from = Make("b.txt", "B");
    std::string from2 = dir.Path() + "\\b.txt";
    EXPECT_EQ(FileRename(from2.c_str(), "x.dat"), kFileErrorNone);
    EXPECT_EQ(Contents(dir.File("x.dat")), "B");
    EXPECT_EQ(FileExists(from.c_str()), 0);
    // A directory in the new name is ignored: the file stays where it was.
    std::string x = dir.File("x.dat");
    EXPECT_EQ(FileRename(x.c_str(), "C:\\elsewhere\\y.dat"), kFileErrorNone);
    EXPECT_EQ(Contents(dir.File("y.dat")), "B");
    Make("z.dat", "Z");
    std::string y = dir.File("y.dat");
    // "Z.DAT" counts as the existing z.dat, since names are matched without regard to case.
    EXPECT_EQ(FileRename(y.c_str(), "Z.DAT"), kFileErrorExists);
    EXPECT_EQ(Contents(dir.File("z.dat")), "Z");
    EXPECT_EQ(Contents(y), "B");
    // Here the name that matches is the file's own, so changing only its case is not a clash.
    EXPECT_EQ(FileRename(y.c_str(), "Y.DAT"), kFileErrorNone);
    EXPECT_EQ(Contents(dir.File("Y.DAT")), "B");
}

TEST_F(FileLayerTest, AnUnsharedOpenExcludesOtherOpeners) {
    std::string path = Make("lock.bin", "l");
    FileId sole = FileOpen(path.c_str(), kFileRead | kFileNoReadShare | kFileNoWriteShare);
    ASSERT_NE(sole, 0u);
    // Even a plain read is turned away while the unshared open lasts. Without those flags, as
    // below, a reader and a writer can hold the file together.
    EXPECT_EQ(FileOpen(path.c_str(), kFileRead), 0u);
    EXPECT_EQ(FileLastError(), kFileErrorSystem);
    FileClose(sole);
    FileId a = FileOpen(path.c_str(), kFileRead);
    FileId b = FileOpen(path.c_str(), kFileRead | kFileWrite);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
}

TEST_F(FileLayerTest, TimesAreTheFilesOwn) {
    std::string path = Make("t.bin", "t");
    // Sets the write time from the host's clock, so that the year checked below does not depend on
    // how the file was made.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
    FileId id = FileOpen(path.c_str(), kFileRead);
    std::array<std::uint16_t, 6> created{};
    std::array<std::uint16_t, 6> written{};
    EXPECT_EQ(FileGetTimes(id, created.data(), written.data()), 1);
    EXPECT_GE(written[0], 2024);
    EXPECT_GE(created[0], 2024);
    EXPECT_TRUE(written[1] >= 1 && written[1] <= 12);
    EXPECT_TRUE(written[2] >= 1 && written[2] <= 31);
    // Either output may be null when the caller does not want that time.
    EXPECT_EQ(FileGetTimes(id, nullptr, nullptr), 1);
    EXPECT_EQ(FileGetTimes(0x301u, written.data(), nullptr), 0);
    EXPECT_EQ(FileLastError(), kFileErrorBadId);
}

TEST_F(FileLayerTest, FreeBytesSaturateAt32Bits) {
    struct Case {
        std::uint64_t host;
        std::uint32_t answer;
    };
    // The second row is the largest value that fits. The low 32 bits of 1 << 40 are all 0, so
    // cutting the value instead of capping it would report a full drive.
    const Case cases[] = {{12345u, 12345u}, {0xFFFFFFFFull, 0xFFFFFFFFu}, {1ull << 40, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        platform::testing::SetFreeDiskBytes(c.host);
        EXPECT_EQ(DriveFreeBytes(0), c.answer);
    }
    platform::testing::ResetAll();
}

TEST_F(FileLayerTest, AReplacementPutsItsFileInPlaceOnlyWhenCommitted) {
    std::string path = Make("Config", "old contents");
    FileReplacement replacement;
    FileId id = FileReplaceOpen(replacement, path.c_str());
    ASSERT_NE(id, 0u);
    FileWrite(id, "half", 4);
    FileReplaceAbandon(replacement);
    // The written half is dropped with the replacement, and the same object can then be opened
    // again.
    EXPECT_EQ(Contents(path), "old contents");

    id = FileReplaceOpen(replacement, path.c_str());
    FileWrite(id, "new", 3);
    EXPECT_EQ(Contents(path), "old contents");
    EXPECT_EQ(FileReplaceCommit(replacement), kFileErrorNone);
    EXPECT_EQ(Contents(path), "new");
    // One entry means that neither the abandoned nor the committed round left a working file
    // beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST_F(FileLayerTest, AFailedReplacementLeavesTheTargetAsItWas) {
    // A directory in the target's place makes the final rename fail.
    std::string target = dir.File("Saved");
    std::filesystem::create_directory(target);
    Make("Saved/inside", "kept");
    FileReplacement replacement;
    FileId id = FileReplaceOpen(replacement, target.c_str());
    // The open succeeds even though the target is a directory; the failure shows only at the
    // commit.
    ASSERT_NE(id, 0u);
    FileWrite(id, "data", 4);
    EXPECT_EQ(FileReplaceCommit(replacement), kFileErrorSystem);
    EXPECT_EQ(Contents(dir.File("Saved/inside")), "kept");
    // Only the target directory is left, so a failed commit removes its working file too.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    // The failed commit also ended the replacement, so a second one finds no open file and cannot
    // be used as a retry.
    EXPECT_EQ(FileReplaceCommit(replacement), kFileErrorBadId);
}

} // namespace
