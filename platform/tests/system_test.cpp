/*
 * Checks the platform layer's clock, machine facts, path mapping, INI-style profiles and
 * single-instance lock against real files and processes. The fixture resets injected state around
 * each test, and file tests work in a TempDir whose destructor removes the folder. Profile tests
 * write raw bytes with WriteAll, go through the profile calls, then compare bytes with ReadAll.
 * Cases that need another process or user fork a child, which reports its result through its exit
 * status. Environment variables and the current directory belong to the whole process, so tests
 * that change them put them back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/internal.h"
#include "platform/system.h"
#include "platform/testing.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temp dir, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "gp2-platform-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, so it needs a writable, NUL-terminated
        // copy of the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        char* made = mkdtemp(buffer.data());
        path_ = made != nullptr ? made : "";
    }
    ~TempDir() {
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    // Plain joining without normalising, so a trailing slash in "Resource/" survives and can be
    // compared literally.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Binary mode keeps "\r\n" intact for byte comparisons. A file that cannot be opened reads as an
// empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces existing content. The stream closes on return, so the text is on file before the code
// under test opens it.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

class SystemTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps an injected clock or machine fact from leaking in from an
    // earlier test or out to a later one.
    void SetUp() override { testing::ResetAll(); }
    void TearDown() override { testing::ResetAll(); }
};

// ---- Clock ----

TEST_F(SystemTest, SteppedClockMovesOnlyWhenSteppedAndWraps) {
    // Starts 16 ms before the 32-bit wrap: adding 0x20 passes zero and lands on 0x10.
    testing::SetSteppedClock(0xFFFFFFF0u);
    EXPECT_EQ(TimeMs(), 0xFFFFFFF0u);
    // A second read with the same answer shows that reading does not advance the clock.
    EXPECT_EQ(TimeMs(), 0xFFFFFFF0u);
    testing::StepClock(0x20);
    EXPECT_EQ(TimeMs(), 0x10u);
    std::uint32_t before = 0xFFFFFFF0u;
    // 0x10 - 0xFFFFFFF0 is 0x20 modulo 2^32, so elapsed time stays right as long as both operands
    // are unsigned.
    EXPECT_EQ(TimeMs() - before, 0x20u) << "unsigned differences survive the wrap";
    SleepMs(5);
    EXPECT_EQ(TimeMs(), 0x15u) << "waiting on a stepped clock steps it";
}

TEST_F(SystemTest, RealClockIsMonotonic) {
    testing::UseRealClock();
    std::uint32_t a = TimeMs();
    SleepMs(3);
    std::uint32_t b = TimeMs();
    EXPECT_GE(b - a, 3u);
    // The wide limit allows for a busy machine. It also catches a clock that ran backwards, since
    // the unsigned difference would then be huge.
    EXPECT_LT(b - a, 1000u);
}

// ---- Machine facts ----

TEST_F(SystemTest, MachineFactsPassTheStartUpChecksUnlessInjected) {
    EXPECT_EQ(ProcessorType(), 586u);
    // The version check looks at the low byte. The value injected below, 0x5F03, has 3 there and
    // would fall under this limit.
    EXPECT_GE(SystemVersion() & 0xFF, 4u);
    testing::SetProcessorType(486);
    testing::SetSystemVersion(0x5F03);
    testing::SetFreePhysicalMemory(1234);
    testing::SetFreeDiskBytes(99);
    EXPECT_EQ(ProcessorType(), 486u);
    EXPECT_EQ(SystemVersion(), 0x5F03u);
    EXPECT_EQ(FreePhysicalMemory(), 1234u);
    // An injected figure is answered in place of the real free space of the path.
    EXPECT_EQ(FreeDiskBytes("/"), 99u);
    testing::ResetAll();
    EXPECT_EQ(ProcessorType(), 586u);
    EXPECT_GT(FreePhysicalMemory(), 0u);
    EXPECT_GT(FreeDiskBytes(fs::temp_directory_path().string()), 0u);
    // A path that does not exist counts as no free space.
    EXPECT_EQ(FreeDiskBytes("/no/such/place/at/all"), 0u);
}

TEST_F(SystemTest, CurrentDirectoryRoundTrips) {
    TempDir dir;
    std::string before = GetCurrentDirectory();
    ASSERT_TRUE(SetCurrentDirectory(dir.path()));
    // canonical resolves symbolic links, so the test holds even where the temp dir is reached
    // through one.
    EXPECT_EQ(fs::path(GetCurrentDirectory()), fs::canonical(dir.path()));
    EXPECT_FALSE(SetCurrentDirectory(dir / "missing"));
    // Leaves the folder before TempDir removes it, so later tests do not start in a deleted
    // directory.
    ASSERT_TRUE(SetCurrentDirectory(before));
}

// ---- Paths ----

TEST_F(SystemTest, HostPathFindsComponentsInAnyCase) {
    TempDir dir;
    fs::create_directories(dir / "Resource/Movies");
    WriteAll(dir / "Resource/Movies/Intro.AVI", "x");
    struct Case {
        std::string in;
        std::string out;
    };
    // The cases cover a full match in the wrong case, a path already right, a missing tail and a
    // trailing separator. In the third, "resource" takes the spelling on disk while "New
    // Folder\\File.txt" keeps its own, since there is nothing to match it with.
    const Case cases[] = {
        {dir.path() + "\\RESOURCE\\movies\\intro.avi", dir / "Resource/Movies/Intro.AVI"},
        {dir.path() + "/Resource/Movies/Intro.AVI", dir / "Resource/Movies/Intro.AVI"},
        {dir.path() + "\\resource\\New Folder\\File.txt", dir / "Resource/New Folder/File.txt"},
        {dir.path() + "\\resource\\", dir / "Resource/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostPath(c.in), c.out) << c.in;
    }
}

TEST_F(SystemTest, HostPathKeepsRelativePathsAndDropsDrives) {
    TempDir dir;
    fs::create_directories(dir / "Override");
    std::string before = GetCurrentDirectory();
    // Relative paths are matched against the current directory, so the test has to stand in the
    // folder that holds "Override".
    ASSERT_TRUE(SetCurrentDirectory(dir.path()));
    EXPECT_EQ(HostPath(".\\override\\"), "./Override/");
    EXPECT_EQ(HostPath("override\\A.KVX"), "Override/A.KVX");
    SetCurrentDirectory(before);
    // The drive letter is dropped whichever it is, and what remains starts at the host's root.
    EXPECT_EQ(HostPath("C:\\"), "/");
    EXPECT_EQ(HostPath("d:\\no\\such"), "/no/such");
}

TEST_F(SystemTest, VolumesStartWithTheCdRootFolder) {
    TempDir dir;
    fs::create_directories(dir / "GP2");
    // The variable must be set before ListVolumes runs, and is cleared right after so that later
    // tests do not see it.
    setenv("GP2_CD_ROOT", (dir / "GP2").c_str(), 1);
    std::vector<Volume> volumes = ListVolumes();
    unsetenv("GP2_CD_ROOT");
    ASSERT_FALSE(volumes.empty());
    // The root gains a trailing slash the variable did not have, while the label is the bare
    // folder name.
    EXPECT_EQ(volumes[0].root, dir / "GP2/");
    EXPECT_EQ(volumes[0].label, "GP2");
    for (const Volume& v : volumes) {
        EXPECT_FALSE(v.root.empty());
        EXPECT_EQ(v.root.back(), '/');
    }
}

// ---- Profiles ----

TEST_F(SystemTest, ProfileReadsIgnoreCaseAndFallBackToDefaults) {
    TempDir dir;
    std::string file = dir / "GP2.DAT";
    // One file holds the awkward forms: a comment, spaces around the equals sign, a quoted value,
    // blank lines and a number with letters behind it.
    WriteAll(file,
             "; settings\r\n[Startup]\r\nComplainRedbook = 0\r\nName=\"  spaced  \"\r\n\r\n[Other]\r\nx=-12abc\r\n");
    EXPECT_EQ(GetPrivateProfileString("startup", "COMPLAINREDBOOK", "1", file), "0");
    // The quotes are removed but the spaces inside them stay.
    EXPECT_EQ(GetPrivateProfileString("Startup", "Name", "", file), "  spaced  ");
    EXPECT_EQ(GetPrivateProfileString("Startup", "Missing", "def", file), "def");
    // A null default is answered as an empty string.
    EXPECT_EQ(GetPrivateProfileString("NoSection", "x", nullptr, file), "");
    EXPECT_EQ(GetPrivateProfileInt("Startup", "ComplainRedbook", 1, file), 0);
    // Parsing stops at the first character that is not part of the number, so "-12abc" gives -12.
    EXPECT_EQ(GetPrivateProfileInt("other", "X", 5, file), -12);
    // Text with no number in it gives the default, not zero.
    EXPECT_EQ(GetPrivateProfileInt("Startup", "Name", 5, file), 5);
    EXPECT_EQ(GetPrivateProfileInt("Startup", "x", 1, dir / "missing.ini"), 1);
    // A null key lists the section's keys, each ended by a NUL. The length is explicit because a
    // plain literal would stop at the first NUL: 15 + 1 + 4 + 1 = 21.
    EXPECT_EQ(GetPrivateProfileString("Startup", nullptr, "", file), std::string("ComplainRedbook\0Name\0", 21));
    // A null section lists the section names in the same form: 7 + 1 + 5 + 1 = 14.
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", file), std::string("Startup\0Other\0", 14));
}

TEST_F(SystemTest, ProfileWritesCreateReplaceAndDelete) {
    TempDir dir;
    std::string file = dir / "GP2.DAT";
    ASSERT_TRUE(WritePrivateProfileString("Startup", "ComplainRedbook", "1", file));
    EXPECT_EQ(ReadAll(file), "[Startup]\r\nComplainRedbook=1\r\n");
    // The match ignores case and only the value changes: the spelling first stored stays in the
    // file.
    ASSERT_TRUE(WritePrivateProfileString("STARTUP", "complainredbook", "0", file));
    ASSERT_TRUE(WritePrivateProfileString("Startup", "Second", "2", file));
    ASSERT_TRUE(WritePrivateProfileString("Other", "k", "v", file));
    EXPECT_EQ(ReadAll(file), "[Startup]\r\nComplainRedbook=0\r\nSecond=2\r\n[Other]\r\nk=v\r\n");
    // A null value deletes the key. A null key, further down, deletes the whole section with its
    // header.
    ASSERT_TRUE(WritePrivateProfileString("Startup", "Second", nullptr, file));
    EXPECT_EQ(GetPrivateProfileString("Startup", "Second", "gone", file), "gone");
    ASSERT_TRUE(WritePrivateProfileString("Startup", nullptr, nullptr, file));
    EXPECT_EQ(ReadAll(file), "[Other]\r\nk=v\r\n");
    EXPECT_FALSE(fs::exists(file + ".tmp~"));
}

TEST_F(SystemTest, AFailedProfileWriteLeavesTheFileAsItWas) {
    TempDir dir;
    std::string file = dir / "GP2.DAT";
    ASSERT_TRUE(WritePrivateProfileString("Startup", "k", "1", file));
    fs::create_directory(file + ".tmp~"); // the temporary name is taken: the write cannot go through
    EXPECT_FALSE(WritePrivateProfileString("Startup", "k", "2", file));
    EXPECT_EQ(GetPrivateProfileString("Startup", "k", "", file), "1");
    EXPECT_FALSE(WritePrivateProfileString("Startup", "k", "2", dir / "no/such/dir/GP2.DAT"));
}

// Runs fn in a child process that cannot read files it does not own (root drops to nobody);
// answers the child's exit status, -1 when it could not run.
int AsUnprivilegedChild(int (*fn)(const std::string&), const std::string& arg) {
    pid_t pid = fork();
    if (pid == 0) {
        // The group is dropped first, because a process that has given up root may no longer
        // change it. Status 100 tells the caller that the drop failed.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(100);
        }
        // _exit ends the child here, so it never returns into the test body and removes the
        // parent's TempDir.
        _exit(fn(arg));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Answers 0 when the write was refused, 1 when it went through and 2 when the file was readable.
int WriteOverUnreadable(const std::string& file) {
    if (GetPrivateProfileString("Startup", "ComplainRedbook", "unread", file) != "unread") {
        return 2; // the file could be read after all: the case is not set up
    }
    return WritePrivateProfileString("Startup", "ComplainRedbook", "1", file) ? 1 : 0;
}

TEST_F(SystemTest, AProfileThatCannotBeReadIsNotWrittenOver) {
    TempDir dir;
    std::string file = dir / "GP2.DAT";
    const std::string stored = "[Startup]\r\nComplainRedbook=0\r\n[Other]\r\nk=v\r\n";
    WriteAll(file, stored);
    // mkdtemp makes the folder private to its owner. Opening it up means that a refused write
    // cannot be put down to the folder's permissions.
    chmod(dir.path().c_str(), 0777);
    // Write-only: a plain open for writing would succeed, so only the failed read gives a reason
    // to refuse.
    chmod(file.c_str(), 0222);
    int status = AsUnprivilegedChild(WriteOverUnreadable, file);
    // Reading is allowed again before the checks, since ReadAll below needs it.
    chmod(file.c_str(), 0600);
    if (status == 100 || status == 2) {
        GTEST_SKIP() << "cannot make a file this process is unable to read";
    }
    EXPECT_EQ(status, 0) << "the write is refused";
    EXPECT_EQ(ReadAll(file), stored);
}

// ---- Single instance ----

// Child: try to take the name; exit 0 when we got it, 1 when it was held, 2 on failure. With hold set,
// keep it until killed.
[[noreturn]] void ChildTake(const std::string& name, bool hold, int readyFd) {
    // Start as a new program would: no lock of our own, and the descriptor inherited from the parent
    // closed, so only another process's lock can refuse us.
    detail::ReleaseAllInstances();
    InstanceResult r = AcquireSingleInstance(name);
    int code = r == InstanceResult::kFirst ? 0 : r == InstanceResult::kAlreadyExists ? 1 : 2;
    if (hold) {
        // The digit is sent after the attempt, so a parent that has read it knows the name is
        // already taken or refused.
        char c = static_cast<char>('0' + code);
        (void)!write(readyFd, &c, 1);
        // pause returns after a handled signal, hence the loop.
        for (;;) {
            pause();
        }
    }
    _exit(code);
}

int TakeInChild(const std::string& name) {
    pid_t pid = fork();
    if (pid == 0) {
        ChildTake(name, false, -1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SystemTest, SingleInstanceRefusesASecondProcessUntilTheFirstDies) {
    // The process id keeps test runs going on at the same time from competing for one name.
    std::string name = "GP2Mapping-test-" + std::to_string(getpid());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        ChildTake(name, true, ready[1]);
    }
    // With the parent's write end closed, a holder that dies early makes the read return 0 instead
    // of blocking for good.
    close(ready[1]);
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    close(ready[0]);
    EXPECT_EQ(got, '0') << "the first process gets the name";

    EXPECT_EQ(AcquireSingleInstance(name), InstanceResult::kAlreadyExists);
    EXPECT_EQ(TakeInChild(name), 1);

    // SIGKILL cannot be caught, so the holder gets no chance to clean up. Waiting for it makes
    // sure it is gone before the name is tried again.
    kill(holder, SIGKILL);
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_EQ(TakeInChild(name), 0) << "a killed holder leaves nothing behind";

    EXPECT_EQ(AcquireSingleInstance(name), InstanceResult::kFirst);
    // The name is refused even to the process that already holds it.
    EXPECT_EQ(AcquireSingleInstance(name), InstanceResult::kAlreadyExists);
    EXPECT_EQ(TakeInChild(name), 1);
    ReleaseSingleInstance(name);
    EXPECT_EQ(TakeInChild(name), 0);
    unlink(SingleInstancePath(name).c_str());
}

TEST_F(SystemTest, SingleInstanceNamesIgnoreCase) {
    EXPECT_EQ(SingleInstancePath("GP2Mapping"), SingleInstancePath("gp2mapping"));
    // The search starts where the file name begins, found from the path for "x". No slash after
    // that point means a name cannot lead into another folder.
    EXPECT_EQ(SingleInstancePath("a/b").find('/', SingleInstancePath("x").rfind('/') + 1), std::string::npos);
}

TEST_F(SystemTest, SingleInstanceLockIsPerUserAndNeverALinkOrAnotherUsersFile) {
    const std::string name = "GP2Mapping-owner-" + std::to_string(getpid());
    const std::string path = SingleInstancePath(name);
    const std::string suffix = "-" + std::to_string(geteuid()) + ".lock";
    // Guards the unsigned subtraction below, which would wrap for a path shorter than the suffix.
    ASSERT_GE(path.size(), suffix.size());
    EXPECT_EQ(path.substr(path.size() - suffix.size()), suffix);

    const std::string target = path + ".target";
    // The link points at nothing, so an open that followed it and created the file would leave the
    // target behind.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_EQ(AcquireSingleInstance(name), InstanceResult::kFailed);
    EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link's target was not created";
    unlink(path.c_str());

    // Giving a file to another user takes root, so this half runs only then.
    if (geteuid() == 0) {
        const int fd = open(path.c_str(), O_CREAT | O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        close(fd);
        EXPECT_EQ(AcquireSingleInstance(name), InstanceResult::kFailed);
        unlink(path.c_str());
    }
    // With the obstacles gone the same name can be taken, which ties the failures above to the
    // link and the owner.
    EXPECT_EQ(AcquireSingleInstance(name), InstanceResult::kFirst);
    ReleaseSingleInstance(name);
    unlink(path.c_str());
}

} // namespace
} // namespace platform
