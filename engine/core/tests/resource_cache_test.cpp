/*
 * Follows resource files as they are copied from a source folder into the user's cache folder and
 * opened from there. The fixture builds both folders in a temporary directory and puts the cache
 * ahead of the source on the search list. A test queues a name, then either runs the copies to the
 * end with FinishCacheCopies or steps a fake clock and calls ServiceResourceCache. Results are
 * judged mainly by what is on disk afterwards. Queue, search list and clock are global, so they
 * are set up and reset around each test.
 */
#include "engine/core/resource_cache.h"

#include "engine/core/chunk_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/resource_preloader.h"
#include "platform/testing.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ResourceCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileInit();
        ASSERT_EQ(MemHandleInit(200, 100), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        PathsInit();
        ResourceCacheReset();
        PreloaderReset();
        // From here time moves only when a test steps it, which makes the pace of the copier
        // exact.
        platform::testing::SetSteppedClock(100);
        fs::create_directories(dir_.File("cd"));
        fs::create_directories(dir_.File("user"));
        ASSERT_EQ(SetUserDataDir(dir_.File("user").c_str()), 0);
        // The engine is given these folders with a trailing backslash, while Cd and Cached name
        // the same places for direct access by the test.
        cdDir_ = dir_.File("cd") + "\\";
        cacheDir_ = dir_.File("user") + "\\Resource\\";
        const char* list[] = {cacheDir_.c_str(), cdDir_.c_str()};
        SetResourceSearchList(2, list);
    }
    void TearDown() override {
        ResourceCacheReset();
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        PathsInit();
        platform::testing::UseRealClock();
    }
    // Creates missing parent folders, because SetUp makes the user folder but not the Resource
    // folder below it.
    void Write(const std::string& path, const std::string& contents) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string Cd(const std::string& name) const { return dir_.File("cd/" + name); }
    std::string Cached(const std::string& name) const { return dir_.File("user/Resource/" + name); }

    fixtures::TempDir dir_;
    std::string cdDir_;
    std::string cacheDir_;
};

// Queuing a KVF name brings the KVD of the same base name along, and removing it takes both away
// again. Queued names are matched without regard to case.
TEST_F(ResourceCacheTest, AKvfNameQueuesItsDirectoryAndBothArriveWithTheSourceTimes) {
    Write(Cd("Data.KVF"), std::string(20000, 'f'));
    Write(Cd("Data.KVD"), "directory");
    ASSERT_EQ(QueueResourceFileCopy("Data.KVF"), 1);
    EXPECT_EQ(IsQueuedForCopy("Data.KVF"), 1);
    EXPECT_EQ(IsQueuedForCopy("data.kvd"), 1);
    EXPECT_EQ(IsQueuedForCopy("Other.KVF"), 0);
    EXPECT_EQ(IsCacheIdle(), 0);
    FinishCacheCopies();
    EXPECT_EQ(IsCacheIdle(), 1);
    EXPECT_EQ(Read(Cached("Data.KVF")), std::string(20000, 'f'));
    EXPECT_EQ(Read(Cached("Data.KVD")), "directory");
    // Times are kept to the second, as the stored form has them.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(fs::last_write_time(Cached("Data.KVF"))),
              std::chrono::floor<std::chrono::seconds>(fs::last_write_time(Cd("Data.KVF"))));
    EXPECT_EQ(IsResourceFileCached("Data.KVF"), 1);
    // 0 means success here, unlike the queue calls, which answer 1.
    EXPECT_EQ(RemoveCachedResourceFile("Data.KVF"), 0);
    EXPECT_FALSE(fs::exists(Cached("Data.KVF")));
    EXPECT_FALSE(fs::exists(Cached("Data.KVD")));
}

// Size and time alone decide. Both texts are 12 bytes long, so the second round has nothing to
// tell them apart and leaves the cached one.
TEST_F(ResourceCacheTest, AnEqualSizeAndTimeIsNotCopiedAndAnotherTimeIs) {
    Write(Cd("Art.KVX"), "source bytes");
    ASSERT_EQ(QueueResourceFileCopy("Art.KVX"), 1);
    FinishCacheCopies();
    ASSERT_EQ(Read(Cached("Art.KVX")), "source bytes");
    // Same size, same time: taken for the same file, whatever is inside.
    const auto when = fs::last_write_time(Cd("Art.KVX"));
    Write(Cached("Art.KVX"), "cached bytes");
    // Writing gave the cached file a new time; without setting it back the file would count as
    // different and be copied over.
    fs::last_write_time(Cached("Art.KVX"), when);
    ASSERT_EQ(QueueResourceFileCopy("Art.KVX"), 1);
    FinishCacheCopies();
    EXPECT_EQ(Read(Cached("Art.KVX")), "cached bytes");
    fs::last_write_time(Cd("Art.KVX"), when + std::chrono::seconds(10));
    ASSERT_EQ(QueueResourceFileCopy("Art.KVX"), 1);
    FinishCacheCopies();
    EXPECT_EQ(Read(Cached("Art.KVX")), "source bytes");
}

TEST_F(ResourceCacheTest, ADiskFullCopyLeavesTheOldCachedFile) {
    Write(Cached("Big.KVX"), "old cached copy");
    Write(Cd("Big.KVX"), std::string(40000, 'n'));
    // A file-size limit makes writes past 10000 bytes fail as a full disk would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, so the old value can be restored without special rights.
    small.rlim_cur = 10000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_EQ(QueueResourceFileCopy("Big.KVX"), 1);
    FinishCacheCopies();
    // Restored before the checks, since the limit holds for the whole process and would also hit
    // later tests.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(IsCacheIdle(), 1);
    EXPECT_EQ(Read(Cached("Big.KVX")), "old cached copy");
    EXPECT_FALSE(fs::exists(Cached("Big.KVX~"))) << "no partial copy is left behind";
}

// The file goes over in pieces of 8192, 8192 and 3616 bytes, the last one being 20000 - 16384. A
// piece is due once more than 70 ms have passed since the one before.
TEST_F(ResourceCacheTest, TheCopierMovesOneChunkPerInterval) {
    Write(Cd("Slow.KVX"), std::string(20000, 's'));
    ASSERT_EQ(QueueResourceFileCopy("Slow.KVX"), 1);
    EXPECT_EQ(CopierIsIdle(), 0) << "an idle copier starts the first copy at once";
    const fs::path temp = Cached("Slow.KVX~");
    struct Row {
        std::uint32_t advance;
        std::uintmax_t written;
    };
    // At 70 ms nothing is written yet, and 1 ms more brings the first piece. The next 71 ms bring
    // the second, and 10 ms after that nothing is due.
    const Row rows[] = {{70, 0}, {1, 8192}, {71, 16384}, {10, 16384}};
    for (const Row& row : rows) {
        platform::testing::StepClock(row.advance);
        EXPECT_EQ(ServiceResourceCache(), 1);
        EXPECT_EQ(fs::file_size(temp), row.written) << "after " << row.advance << " ms more";
    }
    // With the 10 ms already waited this makes 71, so the last piece is written and the file takes
    // its final name.
    platform::testing::StepClock(61);
    ServiceResourceCache();
    EXPECT_EQ(Read(Cached("Slow.KVX")), std::string(20000, 's'));
    EXPECT_EQ(CopierIsIdle(), 1);
    EXPECT_EQ(ServiceResourceCache(), 0) << "the queue is cleared after the last copy";
}

// A name is accepted without looking for the file, so these missing files can fill the queue.
TEST_F(ResourceCacheTest, TheQueueRefusesAnEleventhNameAndOverlongNames) {
    // Held, so that the names stay queued.
    EXPECT_EQ(SetCacheCopiesPaused(1), 0);
    for (int i = 0; i < kCacheQueueSize; ++i) {
        EXPECT_EQ(QueueResourceFileCopy(("Missing" + std::to_string(i) + ".KVX").c_str()), 1);
    }
    EXPECT_EQ(QueueResourceFileCopy("Eleventh.KVX"), 0);
    CancelCacheCopies();
    EXPECT_EQ(IsCacheIdle(), 1);
    // The queue is empty again at this point, so the length alone is the reason for the refusal.
    EXPECT_EQ(QueueResourceFileCopy(std::string(256, 'n').c_str()), 0);
    // Leaves a single place free, too few for a KVF that brings its KVD along.
    for (int i = 0; i < kCacheQueueSize - 1; ++i) {
        QueueResourceFileCopy(("Missing" + std::to_string(i) + ".KVX").c_str());
    }
    EXPECT_EQ(QueueResourceFileCopy("Pair.KVF"), 0) << "a pair needs two places";
}

TEST_F(ResourceCacheTest, FoldersAreCopiedFileByFileButNeverOntoThemselves) {
    Write(Cd("Loose/1.XPK"), "one");
    Write(Cd("Loose/2.XPK"), "two");
    ASSERT_EQ(QueueResourceFileCopy("Loose"), 1);
    FinishCacheCopies();
    EXPECT_EQ(Read(Cached("Loose/1.XPK")), "one");
    EXPECT_EQ(Read(Cached("Loose/2.XPK")), "two");
    EXPECT_EQ(IsResourceFileCached("Loose"), 1);

    // With only the cache on the search list, the cached folder is all there is: nothing to copy.
    const char* onlyCache[] = {cacheDir_.c_str()};
    SetResourceSearchList(1, onlyCache);
    // Queuing still answers 1; that source and target are the same folder only matters when the
    // copy runs.
    ASSERT_EQ(QueueResourceFileCopy("Loose"), 1);
    FinishCacheCopies();
    EXPECT_EQ(IsCacheIdle(), 1);
    EXPECT_EQ(Read(Cached("Loose/1.XPK")), "one");

    EXPECT_EQ(RemoveCachedResourceFile("Loose"), 0);
    EXPECT_FALSE(fs::exists(Cached("Loose")));
    // The folder is already gone, and a second removal reports that with 1.
    EXPECT_EQ(RemoveCachedResourceFile("Loose"), 1);
}

TEST_F(ResourceCacheTest, TheCachedCopyOpensBeforeTheSearchList) {
    // Builds a file holding a single DAT resource with id 1, whose bytes are the text without its
    // ending zero.
    const auto pack = [](const char* text) {
        const auto bytes = fixtures::BuildKvx({fixtures::MakeResource("DAT", 1, {text, text + std::strlen(text)})});
        return std::string(bytes.begin(), bytes.end());
    };
    Write(Cd("Only.KVX"), pack("from the cd"));
    Write(Cached("Only.KVX"), pack("from the cache"));
    // GetResource is not told which file to look in, so each call closes its file again; left
    // open, it could answer for the next one. The text is copied while the handle is locked,
    // before it is released.
    const auto textOf = [](ResourceFileRef ref) {
        MemHandle h = GetResource(ResourceTypeTag("DAT"), 1);
        const auto* p = static_cast<const char*>(MemHandleLock(h));
        std::string text = p != nullptr ? std::string(p, MemHandleSize(h)) : "";
        MemHandleUnlock(h);
        ReleaseResource(&h);
        CloseResourceFileRef(ref);
        return text;
    };
    EXPECT_EQ(textOf(OpenCachedResourceFile("Only.KVX")), "from the cache");
    // Without a cached copy the same name falls through to the search list and finds the source
    // file.
    fs::remove(Cached("Only.KVX"));
    EXPECT_EQ(textOf(OpenCachedResourceFile("Only.KVX")), "from the cd");
    EXPECT_EQ(OpenCachedResourceFile("Nowhere.KVX"), 0u);
}

} // namespace
