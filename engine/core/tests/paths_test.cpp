/*
 * Covers the path, directory, CD search and file dialog helpers, mixing program paths that use
 * drives and backslashes with real files in a temporary folder. Path builders write into a
 * caller's buffer and answer the length written, or kPathOverflow when it does not fit. Start
 * folder, user data folder, CD root and volume lister are kept between calls, so the fixture
 * resets them around each test. Volumes and dialog answers come from the tests, set before the
 * call that uses them.
 */
#include "engine/core/paths.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/file_layer.h"
#include "platform/testing.h"
#include "tools/fixtures/temp_dir.h"

namespace {

using Buffer = std::array<char, kPathMax + 1>;

std::string Text(const Buffer& b) {
    return std::string(b.data());
}

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PathsInit();
        FileInit();
        platform::testing::ResetAll();
    }
    void TearDown() override {
        PathsInit();
        FileInit();
        platform::testing::ResetAll();
    }
    // Creates the file and returns its full path. Folders in the name must exist already, since
    // ofstream does not make them.
    std::string Touch(const std::string& name) {
        std::string path = dir.File(name);
        std::ofstream(path) << name;
        return path;
    }
    fixtures::TempDir dir;
};

TEST_F(PathsTest, SplitAndJoinBackAgain) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
    };
    // The drive keeps its colon and the folder its separators, while the extension loses its dot.
    // The last dot counts, so a.b.kvx gives a.b and kvx, but a dot in a folder name, as in dir.d,
    // does not.
    const Case cases[] = {
        {"C:\\games\\x\\level1.lvl", "C:", "\\games\\x\\", "level1", "lvl"},
        {"level1", "", "", "level1", ""},
        {"level1.lvl", "", "", "level1", "lvl"},
        {"a.b.kvx", "", "", "a.b", "kvx"},
        {"D:name.ext", "D:", "", "name", "ext"},
        {"Resource\\Movies\\", "", "Resource\\Movies\\", "", ""},
        {"/tmp/data/UI.KVX", "", "/tmp/data/", "UI", "KVX"},
        {"dir.d\\file", "", "dir.d\\", "file", ""},
    };
    for (const Case& c : cases) {
        Buffer drive{}, d{}, name{}, ext{};
        EXPECT_EQ(PathSplit(c.path, drive, d, name, ext), 0) << c.path;
        EXPECT_EQ(Text(drive), c.drive) << c.path;
        EXPECT_EQ(Text(d), c.dir) << c.path;
        EXPECT_EQ(Text(name), c.name) << c.path;
        EXPECT_EQ(Text(ext), c.ext) << c.path;
        Buffer joined{};
        PathJoin(joined, drive.data(), d.data(), name.data(), ext.data());
        EXPECT_EQ(Text(joined), c.path) << c.path;
    }
}

TEST_F(PathsTest, PartsOneByOne) {
    Buffer out{};
    EXPECT_EQ(PathDrive("C:\\a\\b.txt", out), 2);
    EXPECT_EQ(Text(out), "C:");
    EXPECT_EQ(PathDir("C:\\a\\b.txt", out), 3);
    EXPECT_EQ(Text(out), "\\a\\");
    EXPECT_EQ(PathName("C:\\a\\b.txt", out), 1);
    // Extensions are cut to three characters: game becomes gam.
    EXPECT_EQ(PathExt("x\\saved.game", out), 3);
    EXPECT_EQ(Text(out), "gam");
    EXPECT_EQ(PathFileName("C:\\a\\b.txt", out), 5);
    EXPECT_EQ(Text(out), "b.txt");
    EXPECT_EQ(PathFileName("C:b.txt", out), 5);
    // Empty spans skip the parts that are not wanted.
    EXPECT_EQ(PathSplit("C:\\a\\b.txt", {}, {}, out, {}), 0);
    EXPECT_EQ(Text(out), "b");
}

TEST_F(PathsTest, JoinAddsTheSeparatorsThePartsLack) {
    struct Case {
        const char* drive;
        const char* dir;
        const char* name;
        const char* ext;
        const char* joined;
    };
    // A missing backslash after the folder or dot before the extension is added, and a present one
    // is not doubled. Of the drive text the first letter is used, so Cdrom becomes C:. Null parts
    // count as empty.
    const Case cases[] = {
        {nullptr, "data", "file", "kv", "data\\file.kv"}, {"", "data\\", "file", ".kv", "data\\file.kv"},
        {"Cdrom", "\\GP2", "x", nullptr, "C:\\GP2\\x"},   {nullptr, nullptr, "n", "e", "n.e"},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        Buffer out{};
        EXPECT_EQ(PathJoin(out, c.drive, c.dir, c.name, c.ext), static_cast<int>(std::strlen(c.joined)));
        EXPECT_EQ(Text(out), c.joined);
    }
}

TEST_F(PathsTest, APathThatDoesNotFitIsNeverWrittenCut) {
    // Room for seven characters and the terminating zero, so 1234567 fits below and 12345678 does
    // not.
    char small[8];
    EXPECT_EQ(PathJoin(small, "C", "\\games", "level", "lvl"), kPathOverflow);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(PathFileName("C:\\a\\longname.txt", small), kPathOverflow);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(PathCopy(small, "1234567"), 7);
    EXPECT_EQ(PathCopy(small, "12345678"), kPathOverflow);
    SetStartDir("C:\\GP2");
    EXPECT_EQ(MakeStartDirPath("Resource\\UI.KVX", small), kPathOverflow);
    EXPECT_STREQ(small, "");
    Buffer drive{}, name{};
    EXPECT_EQ(PathSplit("C:\\dir\\averyveryverylongname.x", drive, {}, std::span<char>(name.data(), 5), {}),
              kPathOverflow);
    // The result is an overflow because the name got 5 bytes, yet the drive, which fits, is still
    // written.
    EXPECT_EQ(Text(drive), "C:");
}

TEST_F(PathsTest, DriveNumbers) {
    struct Case {
        const char* path;
        int number;
        const char* rest;
    };
    // Numbers run from 1 for A to 26 for Z in either case; 0 means the path has no drive.
    const Case cases[] = {
        {"A:\\x", 1, "\\x"}, {"c:\\x", 3, "\\x"}, {"Z:", 26, ""}, {"\\x\\y", 0, "\\x\\y"}, {"x.dat", 0, "x.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathDriveNumber(c.path), c.number) << c.path;
        int n = -1;
        Buffer rest{};
        PathSplitDriveNumber(c.path, n, rest);
        EXPECT_EQ(n, c.number);
        EXPECT_EQ(Text(rest), c.rest);
        Buffer back{};
        PathWithDriveNumber(back, n, rest.data());
        EXPECT_EQ(PathDriveNumber(back.data()), c.number);
        // Skips the two characters of the drive when there is one. The letter is checked by number
        // above, as its case need not come back the same.
        EXPECT_EQ(Text(back).substr(n == 0 ? 0 : 2), c.rest);
    }
    Buffer out{};
    EXPECT_EQ(DriveText(out, 4), 2);
    EXPECT_EQ(Text(out), "D:");
    EXPECT_EQ(DriveText(out, 0), 0);
    EXPECT_EQ(DriveText(out, 27), 0);
}

TEST_F(PathsTest, NamesFromOutsideMustBeBareFileNames) {
    struct Case {
        const char* name;
        bool accepted;
    };
    // Separators, colons, control characters and 0x7F are refused, as are the empty name, . and ..
    // themselves. Three dots are an ordinary name.
    const Case cases[] = {
        {"level1.lvl", true}, {"My Level.LVL", true}, {"...", true},       {"", false},        {".", false},
        {"..", false},        {"..\\x", false},       {"a\\b.lvl", false}, {"a/b.lvl", false}, {"C:x.lvl", false},
        {"a\x01.lvl", false}, {"tab\there", false},   {"del\x7F", false},
    };
    for (const Case& c : cases) {
        Buffer out{};
        // Filled beforehand to show that a refused name empties the buffer.
        out[0] = 'q';
        int n = PathBareName(c.name, out);
        EXPECT_EQ(n >= 0, c.accepted) << c.name;
        EXPECT_EQ(Text(out), c.accepted ? c.name : "") << c.name;
    }
}

TEST_F(PathsTest, UserDataDirectory) {
    Buffer out{};
    out[0] = 'u';
    // With no folder set yet, the call answers the overflow code and leaves the buffer as it was.
    EXPECT_EQ(MakeUserDataPath("GP2.DAT", out), kPathOverflow);
    EXPECT_EQ(out[0], 'u');
    // 1 means nothing is left after blanks are dropped, 2 that the folder is too long. Either way
    // the earlier setting stays.
    EXPECT_EQ(SetUserDataDir("   "), 1);
    EXPECT_EQ(SetUserDataDir(std::string(kPathMax, 'd').c_str()), 2);
    EXPECT_FALSE(UserDataDirIsSet());
    EXPECT_EQ(SetUserDataDir("  C:\\Users\\gp2"), 0);
    EXPECT_TRUE(UserDataDirIsSet());
    EXPECT_STREQ(UserDataDir(), "C:\\Users\\gp2");
    // 12 characters of folder, one added backslash and 7 of file name.
    EXPECT_EQ(MakeUserDataPath("GP2.DAT", out), 20);
    EXPECT_EQ(Text(out), "C:\\Users\\gp2\\GP2.DAT");
    EXPECT_EQ(SetUserDataDir(""), 1);
    EXPECT_STREQ(UserDataDir(), "C:\\Users\\gp2");
    SetDataCdRoot("/media/cd/");
    MakeDataCdPath("Resource\\Movies\\intro.mpg", out);
    EXPECT_EQ(Text(out), "/media/cd/Resource\\Movies\\intro.mpg");
}

TEST_F(PathsTest, DirectoriesAndTheirWalks) {
    std::string sub = dir.File("Downloaded Levels");
    EXPECT_EQ(DirExists(sub.c_str()), 0);
    EXPECT_EQ(DirCreate(sub.c_str()), 0);
    EXPECT_EQ(DirCreate(sub.c_str()), 1);
    EXPECT_EQ(DirExists(sub.c_str()), 1);
    Touch("Downloaded Levels/b.lvl");
    Touch("Downloaded Levels/a.lvl");
    std::filesystem::create_directory(sub + "/nested");
    Touch("Downloaded Levels/nested/c.lvl");

    // Other separators and other letter case must still find the real folder, and the walk returns
    // names under the spelling given here.
    std::string programDir = dir.Path() + "\\downloaded levels";
    DirWalk outer;
    DirWalk inner;
    ASSERT_EQ(DirWalkStart(outer, programDir.c_str()), 0);
    Buffer file{};
    // b.lvl was created first, but a.lvl comes first; the nested folder is not reported.
    ASSERT_EQ(DirWalkNext(outer, file), 0);
    EXPECT_EQ(Text(file), programDir + "\\a.lvl");
    // A second walk does not disturb the first.
    ASSERT_EQ(DirWalkStart(inner, (sub + "/nested").c_str()), 0);
    ASSERT_EQ(DirWalkNext(inner, file), 0);
    EXPECT_EQ(DirWalkNext(inner, file), 1);
    ASSERT_EQ(DirWalkNext(outer, file), 0);
    EXPECT_EQ(Text(file), programDir + "\\b.lvl");
    EXPECT_EQ(DirWalkNext(outer, file), 1);
    EXPECT_EQ(DirWalkStart(outer, dir.File("none").c_str()), 1);
    EXPECT_EQ(DirWalkNext(outer, file), 1);

    // The nested folder keeps the directory alive after its files are gone.
    EXPECT_EQ(DirRemoveFiles(sub.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(sub + "/a.lvl"));
    // Removing the nested folder first leaves the outer one empty, so the next call can remove it
    // too and answer 0.
    EXPECT_EQ(DirRemoveFiles((sub + "/nested").c_str()), 0);
    EXPECT_EQ(DirRemoveFiles(sub.c_str()), 0);
    EXPECT_EQ(DirExists(sub.c_str()), 0);
    EXPECT_EQ(DirRemoveFiles(sub.c_str()), 1);
    EXPECT_EQ(DirRemove(sub.c_str()), 1);
}

// Two traps: a disk that carries the wanted label but is no CD, and a CD label in lower case.
std::vector<platform::Volume> FakeVolumes() {
    return {
        {"/", "root", false},
        {"/media/cd0/", "MUSIC", true},
        {"/media/cd1/", "gp2", true},
        {"/mnt/GP2/", "GP2", false},
    };
}

TEST_F(PathsTest, TheDataCdIsFoundByItsLabelAmongTheCdDrives) {
    PathsSetVolumeLister(FakeVolumes);
    Buffer root{};
    // The answer is the position in the volume list, counted from 0. The device index below counts
    // CD drives alone, so the same disc is 2 here and 1 there.
    EXPECT_EQ(FindCdDriveByLabel("GP2", root), 2);
    EXPECT_EQ(Text(root), "/media/cd1/");
    EXPECT_EQ(FirstCdDrive(), 1);
    std::uint16_t device = 0;
    EXPECT_EQ(FindCdDeviceIndex("Gp2", device), 1);
    EXPECT_EQ(device, 1);
    EXPECT_EQ(FindCdDeviceIndex("music", device), 1);
    EXPECT_EQ(device, 0);
}

TEST_F(PathsTest, ANonMatchingSearchLeavesTheRootAlone) {
    PathsSetVolumeLister(FakeVolumes);
    Buffer root{};
    PathCopy(root, "C:\\start");
    EXPECT_EQ(FindCdDriveByLabel("OTHER", root), kNoDrive);
    EXPECT_EQ(Text(root), "C:\\start");
    std::uint16_t device = 0;
    EXPECT_EQ(FindCdDeviceIndex("OTHER", device), 0);
    // Device 0 is a real CD drive, so a failed search stores kNoDrive instead of leaving 0 there.
    EXPECT_EQ(device, kNoDrive);
    PathsSetVolumeLister([]() { return std::vector<platform::Volume>{{"/", "GP2", false}}; });
    EXPECT_EQ(FindCdDriveByLabel("GP2", root), kNoDrive);
    EXPECT_EQ(FirstCdDrive(), kNoDrive);
}

TEST_F(PathsTest, TheCdFolderFromTheEnvironmentCountsAsTheDataCd) {
    std::string cd = dir.File("GP2");
    std::filesystem::create_directory(cd);
    setenv("GP2_CD_ROOT", cd.c_str(), 1);
    Buffer root{};
    EXPECT_EQ(FindCdDriveByLabel("GP2", root), 0);
    // Unset before the check on the root so that the variable does not reach later tests.
    unsetenv("GP2_CD_ROOT");
    EXPECT_EQ(Text(root), cd + "/");
}

TEST_F(PathsTest, SaveDialogGivesThePathAndItsFileTitle) {
    std::string chosen = dir.File("mine.lvl");
    platform::testing::AnswerNextFileDialog(chosen);
    Buffer path{};
    // The path goes in as well as out: its file name, unknown, becomes the dialog's suggestion.
    PathCopy(path, "C:\\levels\\unknown");
    Buffer title{};
    EXPECT_NE(AskSaveFileName(path, title, "Save Level"), 0);
    EXPECT_EQ(Text(path), chosen);
    EXPECT_EQ(Text(title), "mine.lvl");
    ASSERT_FALSE(platform::testing::FileDialogRequests().empty());
    const platform::FileDialogRequest& asked = platform::testing::FileDialogRequests().back();
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.title, "Save Level");
    EXPECT_EQ(asked.fileName, "unknown");

    // An empty answer stands for a cancelled dialog, which keeps the earlier path.
    platform::testing::AnswerNextFileDialog("");
    EXPECT_EQ(AskSaveFileName(path, title, "Save Level"), 0);
    EXPECT_EQ(Text(path), chosen);
}

TEST_F(PathsTest, OpenDialogTakesOnlyAFileThatExists) {
    Buffer path{};
    platform::testing::AnswerNextFileDialog(dir.File("missing.lvl"));
    // A chosen file that does not exist counts as no choice, and the path stays empty.
    EXPECT_EQ(AskOpenFileName(path), 0);
    EXPECT_EQ(Text(path), "");
    std::string there = Touch("there.lvl");
    platform::testing::AnswerNextFileDialog(there);
    EXPECT_NE(AskOpenFileName(path), 0);
    EXPECT_EQ(Text(path), there);
}

} // namespace
