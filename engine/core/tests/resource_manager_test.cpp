/*
 * Drives resource requests on real files: packed files and folders of loose files form one chain,
 * a request by type and id is answered by the topmost holder, normally the one opened last, and
 * the data comes back as a counted memory handle. Tests build and open their files, request, and
 * then lock, discard, release or close in varying order to see what happens to the data and the
 * counts. The layers below keep global state, so every test runs between a full start and a full
 * shutdown. Byte-order conversion and mask lists are tested on top of the same handles.
 */
#include "engine/core/resource_manager.h"

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/file_tag.h"
#include "engine/core/memory_handles.h"
#include "platform/request_log.h"
#include "tools/fixtures/fixtures.h"
#include "tools/fixtures/resource_packer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using fixtures::MakeResource;
using fixtures::PackedResource;

constexpr ResourceType kXpk = ResourceTypeTag("XPK");

std::vector<std::uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

int gReports = 0;
// Not cleared by SetUp, so it says something about the current test only after gReports has risen.
std::uint16_t gLastCode = 0;
std::int16_t CountReports(ErrorReport* report) {
    ++gReports;
    gLastCode = report->code;
    return 1;
}

class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() / ("gp2_resmgr_" + std::to_string(getpid()) + "_" +
                                         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler(CountReports);
        gReports = 0;
    }
    void TearDown() override {
        // The manager shuts down while the handle and file layers still run, since a test may
        // leave resource files and located streams open.
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        SetDefaultErrorHandler(nullptr);
        fs::remove_all(dir_);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Missing parent directories are created, so a name like loose/2.XPK also makes the folder; an
    // existing file is replaced.
    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The new file goes to the top of the chain. A failed open is not asserted here; the caller
    // sees it as a reference of 0.
    ResourceFileRef Pack(const std::string& name, const std::vector<PackedResource>& list,
                         std::uint16_t flags = 0) const {
        WriteFile(name, fixtures::BuildKvx(list));
        return OpenResourceFileRef(Path(name).c_str(), flags);
    }
    // The lock comes before the size query because a discarded handle has size 0 until a lock
    // reads the data again. A failed lock gives a marker text, which keeps it apart from an empty
    // resource.
    static std::string Text(MemHandle h) {
        const auto* p = static_cast<const char*>(MemHandleLock(h));
        if (p == nullptr) {
            return "<null>";
        }
        std::string s(p, MemHandleSize(h));
        MemHandleUnlock(h);
        return s;
    }
    fs::path dir_;
};

TEST_F(ResourceManagerTest, LaterFileOverridesAndClosingRevealsTheOlder) {
    const ResourceFileRef older =
        Pack("A.KVX", {MakeResource("XPK", 1, Bytes("older")), MakeResource("XPK", 2, Bytes("only a"))});
    // Type names are folded: lower case with a trailing space is still found under XPK.
    const ResourceFileRef newer = Pack("B.KVX", {MakeResource("xpk ", 1, Bytes("newer"))});
    ASSERT_NE(older, 0u);
    ASSERT_NE(newer, 0u);
    // A reference has two halves. The upper one is 1 for the first file and 3 for the second; the
    // lower one is compared with itself, so its value is not fixed here.
    EXPECT_EQ(older, 0x00010000u | (older & 0xFFFF));
    EXPECT_EQ(newer >> 16, 3u);
    MemHandle h = GetResource(kXpk, 1);
    EXPECT_EQ(Text(h), "newer");
    EXPECT_STREQ(MemHandleName(h), "XPK");
    EXPECT_EQ(MemHandleTag(h), 1u);
    EXPECT_EQ(ReleaseResource(&h), 1);
    EXPECT_EQ(h, 0u);
    MemHandle two = GetResource(kXpk, 2);
    EXPECT_EQ(Text(two), "only a");
    ReleaseResource(&two);
    // Closing the overriding file uncovers the older resource; a second close of the same
    // reference finds nothing and returns 0.
    EXPECT_EQ(CloseResourceFileRef(newer), 1);
    EXPECT_EQ(CloseResourceFileRef(newer), 0);
    h = GetResource(kXpk, 1);
    EXPECT_EQ(Text(h), "older");
    ReleaseResource(&h);
    EXPECT_EQ(GetResource(kXpk, 3), 0u);
}

TEST_F(ResourceManagerTest, FileInTheChainBeforeAFolder) {
    // Only the whole extension "KVF" or "KVX" makes a resource file; this is a folder.
    WriteFile("loose.KVXA/1.XPK", Bytes("loose"));
    ASSERT_NE(OpenResourceFileRef(Path("loose.KVXA").c_str(), 0), 0u);
    MemHandle h = GetResource(kXpk, 1);
    EXPECT_EQ(Text(h), "loose");
    ReleaseResource(&h);
    ASSERT_NE(Pack("P.KVX", {MakeResource("XPK", 1, Bytes("packed"))}), 0u);
    h = GetResource(kXpk, 1);
    EXPECT_EQ(Text(h), "packed");
    ReleaseResource(&h);
}

TEST_F(ResourceManagerTest, SearchListTakesOverrideFirstAndFilesBeforeFolders) {
    WriteFile("Override/UI.KVX", fixtures::BuildKvx({MakeResource("XUI", 1, Bytes("override"))}));
    WriteFile("Resource/UI.KVX", fixtures::BuildKvx({MakeResource("XUI", 1, Bytes("resource"))}));
    // A folder named like the file in an earlier directory does not hide the file.
    WriteFile("Override/Pack.KVX/1.XUI", Bytes("folder"));
    WriteFile("Resource/Pack.KVX", fixtures::BuildKvx({MakeResource("XUI", 1, Bytes("file"))}));
    WriteFile("Resource/Loose/1.XUI", Bytes("loose"));
    const std::string over = Path("Override") + "/";
    const std::string res = Path("Resource") + "/";
    // The repeated directory is kept as given, so the count is 3, not 2.
    const char* list[] = {over.c_str(), res.c_str(), res.c_str()};
    SetResourceSearchList(3, list);
    EXPECT_EQ(ResourceSearchListCount(), 3);
    EXPECT_STREQ(ResourceSearchListDir(0), over.c_str());
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {{"UI.KVX", "override"}, {"Pack.KVX", "file"}, {"Loose", "loose"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ResourceFileRef ref = OpenResourceFileOnPath(c.name, 0);
        ASSERT_NE(ref, 0u);
        MemHandle h = GetResource(ResourceTypeTag("XUI"), 1);
        EXPECT_EQ(Text(h), c.expected);
        ReleaseResource(&h);
        CloseResourceFileRef(ref);
    }
    EXPECT_EQ(OpenResourceFileOnPath("Absent.KVX", 0), 0u);
}

TEST_F(ResourceManagerTest, RequestLogHoldsEachRequestOnceWithItsOutcome) {
    const std::string log = Path("requests.txt");
    ::setenv("GP2_RESOURCE_LOG", log.c_str(), 1);
    // The reset makes the log follow the environment variable, so it comes after each change to
    // it, here and near the end.
    platform::RequestLogReset();
    WriteFile("Resource/UI.KVX", fixtures::BuildKvx({MakeResource("xui", 7, Bytes("layout"))}));
    const std::string res = Path("Resource") + "/";
    const char* list[] = {res.c_str()};
    SetResourceSearchList(1, list);
    const ResourceFileRef ref = OpenResourceFileOnPath("UI.KVX", 0);
    ASSERT_NE(ref, 0u);
    EXPECT_EQ(OpenResourceFileOnPath("Gone.KVX", 0), 0u);
    // Both rounds succeed after a full release, yet the log gets a single line for the resource.
    for (int twice = 0; twice < 2; ++twice) {
        MemHandle h = GetResource(ResourceTypeTag("xui"), 7);
        EXPECT_NE(h, 0u);
        ReleaseResource(&h);
    }
    EXPECT_EQ(GetResource(ResourceTypeTag("SID"), 9), 0u);
    FileId file;
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    EXPECT_EQ(LocateResource(ResourceTypeTag("AIF"), 3, file, position, size), 0u);
    EXPECT_EQ(FileOpen(Path("Nowhere.txt").c_str(), kFileRead), 0u);
    CloseResourceFileRef(ref);
    ::unsetenv("GP2_RESOURCE_LOG");
    platform::RequestLogReset();
    // Off again: nothing more is written.
    EXPECT_EQ(GetResource(ResourceTypeTag("SID"), 10), 0u);

    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // A file found on the search path gives two lines, the name as requested and the path that was
    // opened; a missing one gives just the name. The type appears in upper case though it was
    // asked for as xui.
    const std::vector<std::string> expected = {
        "file UI.KVX found",
        "file " + Path("Resource") + "/UI.KVX found",
        "file Gone.KVX missing",
        "resource XUI 7 found",
        "resource SID 9 missing",
        "resource AIF 3 missing",
        "file " + Path("Nowhere.txt") + " missing",
    };
    EXPECT_EQ(lines, expected);
}

// Requests count on one handle: after two of them the first release returns 0 and leaves the data,
// the second returns 1 and unloads it.
TEST_F(ResourceManagerTest, RequestsShareOneHandleAndTheLastReleaseUnloads) {
    Pack("R.KVX", {MakeResource("XPK", 7, Bytes("data"))});
    MemHandle a = GetResource(kXpk, 7);
    MemHandle b = GetResource(kXpk, 7);
    ASSERT_NE(a, 0u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(IsResourceInUse(kXpk, 7), 1);
    EXPECT_EQ(ReleaseResource(&a), 0);
    EXPECT_EQ(IsResourceInMemory(kXpk, 7), 1);
    EXPECT_EQ(Text(b), "data");
    EXPECT_EQ(ReleaseResource(&b), 1);
    EXPECT_EQ(IsResourceInMemory(kXpk, 7), 0);
    EXPECT_EQ(IsResourceInUse(kXpk, 7), 0);
    std::uint32_t handles = 0;
    MemHandleUsage(&handles, nullptr, nullptr);
    EXPECT_EQ(handles, 0u);
    // Freeing through the handle layer is a release.
    MemHandle c = GetResource(kXpk, 7);
    EXPECT_EQ(MemHandleFree(&c), 1);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(IsResourceInMemory(kXpk, 7), 0);
    EXPECT_EQ(ReleaseResource(&c), 0);
}

// The setters return the previous value, which is why turning keep off answers 1. With keep on,
// the last release returns 0 and the data stays in memory with nobody holding it.
TEST_F(ResourceManagerTest, KeptDataStaysAfterTheLastRelease) {
    Pack("K.KVX", {MakeResource("XPK", 1, Bytes("kept"))});
    WriteFile("loose/2#.XPK", Bytes("loose kept"));
    OpenResourceFileRef(Path("loose").c_str(), 0);
    MemHandle h = GetResource(kXpk, 1);
    EXPECT_EQ(SetResourceKeep(h, 1), 0);
    EXPECT_EQ(GetResourceKeep(h), 1);
    EXPECT_EQ(ReleaseResource(&h), 0);
    EXPECT_EQ(IsResourceInMemory(kXpk, 1), 1);
    // The # in the file name sets keep before the resource has been loaded.
    EXPECT_EQ(GetResourceKeepById(kXpk, 2), 1);
    h = GetResource(kXpk, 2);
    EXPECT_EQ(Text(h), "loose kept");
    EXPECT_EQ(ReleaseResource(&h), 0);
    EXPECT_EQ(IsResourceInMemory(kXpk, 2), 1);
    EXPECT_EQ(SetResourceKeepById(kXpk, 1, 0), 1);
    EXPECT_EQ(SetResourceMarkById(kXpk, 1, 1), 0);
    EXPECT_EQ(GetResourceMarkById(kXpk, 1), 1);
    h = GetResource(kXpk, 1);
    EXPECT_EQ(GetResourceMark(h), 1);
    EXPECT_EQ(SetResourceMark(h, 0), 1);
    EXPECT_EQ(ReleaseResource(&h), 1);
}

TEST_F(ResourceManagerTest, DiscardedDataIsReadAgainOnLock) {
    Pack("D.KVX", {MakeResource("XPK", 3, Bytes("again"))});
    WriteFile("loose/4.XPK", Bytes("folder again"));
    OpenResourceFileRef(Path("loose").c_str(), 0);
    for (std::uint16_t id : {3, 4}) {
        SCOPED_TRACE(id);
        MemHandle h = GetResource(kXpk, id);
        const std::string before = Text(h);
        ASSERT_EQ(MemHandleDiscard(h), 1);
        EXPECT_EQ(IsResourceInMemory(kXpk, id), 0);
        EXPECT_EQ(MemHandleSize(h), 0u);
        EXPECT_EQ(Text(h), before);
        EXPECT_EQ(IsResourceInMemory(kXpk, id), 1);
        EXPECT_EQ(ReleaseResource(&h), 1);
    }
}

TEST_F(ResourceManagerTest, HandleOutlivesItsClosedFile) {
    const ResourceFileRef ref = Pack("C.KVX", {MakeResource("XPK", 1, Bytes("alive"))});
    WriteFile("loose/2.XPK", Bytes("folder alive"));
    const ResourceFileRef folder = OpenResourceFileRef(Path("loose").c_str(), 0);
    MemHandle a = GetResource(kXpk, 1);
    MemHandle b = GetResource(kXpk, 2);
    // Counted before the files are closed: closing and both releases together must give back
    // exactly two blocks, the data of the two resources.
    std::uint32_t blocksBefore = 0;
    MemBlockUsage(&blocksBefore, nullptr);
    EXPECT_EQ(CloseResourceFileRef(ref), 1);
    EXPECT_EQ(CloseResourceFileRef(folder), 1);
    EXPECT_EQ(Text(a), "alive");
    EXPECT_EQ(Text(b), "folder alive");
    EXPECT_EQ(ReleaseResource(&a), 1);
    EXPECT_EQ(ReleaseResource(&b), 1);
    std::uint32_t blocksAfter = 0;
    MemBlockUsage(&blocksAfter, nullptr);
    EXPECT_EQ(blocksAfter + 2, blocksBefore);
}

TEST_F(ResourceManagerTest, DeferredRequestCountsLikeALoad) {
    Pack("F.KVX", {MakeResource("XPK", 1, Bytes("later"))});
    // With deferred loading the request returns a handle and counts as a use, but the data is left
    // unread, as the flag below shows.
    EXPECT_EQ(SetResourceDeferredLoading(1), 0);
    MemHandle h = GetResource(kXpk, 1);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(IsResourceInUse(kXpk, 1), 1);
    ResourceInfo info;
    ASSERT_EQ(ResourceFileResourceAt(ResourceChainTop(), 0, info), 1);
    EXPECT_NE(info.flags & kResourceNotRead, 0);
    MemHandle again = GetResource(kXpk, 1);
    EXPECT_EQ(again, h);
    EXPECT_EQ(ReleaseResource(&again), 0);
    EXPECT_EQ(ReleaseResource(&h), 1);
    EXPECT_EQ(IsResourceInUse(kXpk, 1), 0);
    EXPECT_EQ(IsResourceInMemory(kXpk, 1), 0);
    SetResourceDeferredLoading(0);
}

TEST_F(ResourceManagerTest, BrokenOverridingFileIsReportedNotReplaced) {
    Pack("Old.KVX", {MakeResource("XPK", 1, Bytes("old"))});
    WriteFile("New.KVF", fixtures::BuildKvf({MakeResource("XPK", 1, Bytes("new data"))}));
    ASSERT_NE(OpenResourceFileRef(Path("New.KVF").c_str(), kResourceOpenClosed), 0u);
    // The file is cut after it was opened, so it is still taken as the holder of the resource and
    // the read fails. The request then returns 0 and reports once; it does not fall back to the
    // old data, which would hide the damage.
    fs::resize_file(Path("New.KVF"), fs::file_size(Path("New.KVF")) - 2);
    EXPECT_EQ(GetResource(kXpk, 1), 0u);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastCode, kResourceErrIo);
}

TEST_F(ResourceManagerTest, OneLocatedStreamPerFile) {
    Pack("L1.KVX", {MakeResource("XPK", 1, Bytes("lower"))});
    const ResourceFileRef top =
        Pack("L2.KVX", {MakeResource("XPK", 1, Bytes("upper")), MakeResource("XPK", 2, Bytes("two"))});
    FileId file = 0;
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    const ResourceLocator first = LocateResource(kXpk, 1, file, position, size);
    ASSERT_NE(first, 0u);
    // The locator's upper half is the lower half of the file reference plus 1.
    EXPECT_EQ(first >> 16, (top & 0xFFFF) + 1);
    EXPECT_EQ(size, 5u);
    char buf[6] = {};
    ASSERT_EQ(FileRead(file, buf, 5), 5u);
    EXPECT_STREQ(buf, "upper");
    FileId other = 0;
    // The upper file already has a located stream, so the request fails, although the lower file
    // also holds id 1. Id 2 fails too, because the limit applies to the file and not to the
    // resource.
    EXPECT_EQ(LocateResource(kXpk, 1, other, position, size), 0u);
    EXPECT_EQ(LocateResource(kXpk, 2, other, position, size), 0u);
    ReleaseResourceLocator(first);
    EXPECT_NE(LocateResource(kXpk, 2, other, position, size), 0u);
    EXPECT_EQ(size, 3u);
}

TEST_F(ResourceManagerTest, LocatedStreamOfAFolderIsItsOwnFile) {
    WriteFile("loose/9.SND", Bytes("stream me"));
    OpenResourceFileRef(Path("loose").c_str(), 0);
    FileId file = 0;
    std::uint32_t position = 1;
    std::uint32_t size = 0;
    const ResourceLocator loc = LocateResource(ResourceTypeTag("SND"), 9, file, position, size);
    ASSERT_NE(loc, 0u);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(size, 9u);
    ReleaseResourceLocator(loc);
    EXPECT_EQ(FileRead(file, &position, 1), 0u); // closed
}

TEST_F(ResourceManagerTest, ThirtyThirdOpenAnswersZero) {
    WriteFile("M.KVX", fixtures::BuildKvx({MakeResource("XPK", 1, Bytes("m"))}));
    fs::create_directories(dir_ / "empty");
    // The final open is a folder, so the refusal comes from the manager's own limit and not from
    // the slots of the resource-file layer. Opening one path repeatedly is allowed and takes a
    // place each time.
    for (int i = 0; i < kResourceManagerFiles; ++i) {
        // The resource-file layer holds 20; folders make up the rest.
        const std::string path = i < kResourceFileSlots ? Path("M.KVX") : Path("empty");
        ASSERT_NE(OpenResourceFileRef(path.c_str(), kResourceOpenClosed), 0u) << i;
    }
    EXPECT_EQ(OpenResourceFileRef(Path("empty").c_str(), 0), 0u);
}

TEST_F(ResourceManagerTest, ChainFunctions) {
    const ResourceFileRef a = Pack("A.KVX", {MakeResource("XPK", 2, Bytes("a2")), MakeResource("SDT", 1, Bytes("a1"))});
    const ResourceFileRef b = Pack("B.KVX", {MakeResource("XPK", 2, Bytes("b2"))});
    EXPECT_EQ(ResourceChainTop(), b);
    EXPECT_EQ(MoveResourceFileToTop(a), b);
    EXPECT_EQ(ResourceChainTop(), a);
    MemHandle h = GetResource(kXpk, 2);
    EXPECT_EQ(Text(h), "a2");
    ReleaseResource(&h);
    EXPECT_EQ(ResourceFileResourceCount(a), 2);
    ResourceInfo info;
    // With an equal fourth byte the third letter decides the order: K is 0x4B and T is 0x54.
    ASSERT_EQ(ResourceFileResourceAt(a, 0, info), 1);
    EXPECT_EQ(info.type, kXpk); // chain order: "XPK" sorts before "SDT" as a little-endian number
    EXPECT_EQ(info.size, 2u);
    EXPECT_EQ(ResourceFileResourceAt(a, 2, info), 0);
    EXPECT_EQ(GetResourceSize(ResourceTypeTag("SDT"), 1), 2u);
    EXPECT_EQ(GetResourceSize(ResourceTypeTag("SDT"), 9), 0u);
}

TEST_F(ResourceManagerTest, ReleaseById) {
    Pack("I.KVX", {MakeResource("XPK", 5, Bytes("byid"))});
    MemHandle h = GetResource(kXpk, 5);
    // The call has no access to h, which keeps its old number although the resource is unloaded,
    // so h must not be used after this.
    EXPECT_EQ(ReleaseResourceById(kXpk, 5), 1);
    EXPECT_EQ(IsResourceInMemory(kXpk, 5), 0);
    EXPECT_EQ(ReleaseResourceById(kXpk, 5), 0);
    (void)h;
}

// Six bytes, a 32-bit tag and a 16-bit value, written in the chosen order: 0x1234 is 34 12 in
// little-endian and 12 34 in big-endian.
std::vector<std::uint8_t> TaggedBody(bool bigEndian) {
    std::vector<std::uint8_t> out;
    fixtures::PutU32(out, FileTagMake(4, 1), bigEndian);
    fixtures::PutU16(out, 0x1234, bigEndian);
    return out;
}

int gConversions = 0;
// Reverses the bytes of both fields in place, so a second run would undo the first. It touches
// bytes 0 to 5 and therefore refuses shorter data; refused calls are counted as well.
int SwapBody(void* data, std::uint32_t size) {
    ++gConversions;
    if (size < 6) {
        return 0;
    }
    auto* p = static_cast<std::uint8_t*>(data);
    std::swap(p[0], p[3]);
    std::swap(p[1], p[2]);
    std::swap(p[4], p[5]);
    return 1;
}

TEST_F(ResourceManagerTest, TaggedResourcesInBothByteOrders) {
    std::vector<std::uint8_t> notTagged = {1, 2, 3, 4, 5, 6};
    // Ids 1 and 2 hold the same values in opposite orders, id 3 has no valid tag, and id 4 has two
    // bytes, too few for a tag.
    Pack("T.KVX", {MakeResource("Ssa", 1, TaggedBody(false)), MakeResource("Ssa", 2, TaggedBody(true)),
                   MakeResource("Ssa", 3, notTagged), MakeResource("Ssa", 4, {0x01, 0x04})});
    gConversions = 0;
    const ResourceType ssa = ResourceTypeTag("Ssa");
    for (std::uint16_t id : {1, 2}) {
        SCOPED_TRACE(id);
        MemHandle h = GetTaggedResource(ssa, id, SwapBody);
        ASSERT_NE(h, 0u);
        const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(h));
        // Assembled byte by byte from the low end. The top byte is made unsigned first because a
        // set high bit shifted by 24 would not fit an int.
        EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24, FileTagMake(4, 1));
        EXPECT_EQ(p[4] | p[5] << 8, 0x1234);
        MemHandleUnlock(h);
        // Converted data is seen converted by a second request.
        MemHandle again = GetTaggedResource(ssa, id, SwapBody);
        EXPECT_EQ(again, h);
        ReleaseResource(&again);
        ReleaseResource(&h);
    }
    // Four requests, one conversion: id 1 is already in machine order, and the repeat for id 2
    // meets converted data.
    EXPECT_EQ(gConversions, 1);
    EXPECT_EQ(GetTaggedResource(ssa, 3, SwapBody), 0u);
    EXPECT_EQ(IsResourceInMemory(ssa, 3), 0);
    EXPECT_EQ(GetTaggedResource(ssa, 4, SwapBody), 0u);
    // Big-endian data without a converter cannot be delivered. The failed request must also give
    // back its count, or id 2 would stay in use.
    EXPECT_EQ(GetTaggedResource(ssa, 2, nullptr), 0u);
    EXPECT_EQ(IsResourceInUse(ssa, 2), 0);
}

std::vector<std::uint8_t> Locked(MemHandle h) {
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(h));
    if (p == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> out(p, p + MemHandleSize(h));
    MemHandleUnlock(h);
    return out;
}

TEST_F(ResourceManagerTest, DiscardedTaggedResourceComesBackConverted) {
    Pack("BE.KVX", {MakeResource("Ssa", 1, TaggedBody(true))});
    WriteFile("loose/2.Ssa", TaggedBody(true));
    OpenResourceFileRef(Path("loose").c_str(), 0);
    const ResourceType ssa = ResourceTypeTag("Ssa");
    const std::vector<std::uint8_t> converted = TaggedBody(false);
    for (std::uint16_t id : {1, 2}) {
        SCOPED_TRACE(id);
        MemHandle h = GetTaggedResource(ssa, id, SwapBody);
        ASSERT_NE(h, 0u);
        ASSERT_EQ(Locked(h), converted);
        ASSERT_EQ(MemHandleDiscard(h), 1);
        EXPECT_EQ(Locked(h), converted);
        // A plain request meeting the discarded data reads and converts it as well.
        ASSERT_EQ(MemHandleDiscard(h), 1);
        // No converter is passed here, so the converted bytes prove that the one from the tagged
        // request is remembered while the resource is held.
        MemHandle plain = GetResource(ssa, id);
        EXPECT_EQ(plain, h);
        EXPECT_EQ(Locked(h), converted);
        ReleaseResource(&plain);
        EXPECT_EQ(ReleaseResource(&h), 1);
        // Once the data is gone nothing is remembered: a plain request sees the file's bytes.
        plain = GetResource(ssa, id);
        EXPECT_EQ(Locked(plain), TaggedBody(true));
        ReleaseResource(&plain);
    }
}

// Number of conversions SwapOnce still lets through. Refused calls go on lowering it below zero,
// so the test assigns it anew instead of adding to it.
int gSwapsAllowed = 0;
int SwapOnce(void* data, std::uint32_t size) {
    return gSwapsAllowed-- > 0 ? SwapBody(data, size) : 0;
}

TEST_F(ResourceManagerTest, ConverterRefusingTheReloadFailsTheLock) {
    Pack("BE.KVX", {MakeResource("Ssa", 1, TaggedBody(true))});
    gSwapsAllowed = 1;
    MemHandle h = GetTaggedResource(ResourceTypeTag("Ssa"), 1, SwapOnce);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(MemHandleDiscard(h), 1);
    // A refused conversion drops the data, so nobody gets to see it in file order. The handle
    // stays valid, and the next lock starts with a new read.
    EXPECT_EQ(MemHandleLock(h), nullptr);
    EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("Ssa"), 1), 0);
    gSwapsAllowed = 1;
    EXPECT_EQ(Locked(h), TaggedBody(false));
    ReleaseResource(&h);
}

TEST_F(ResourceManagerTest, MaskListsInBothByteOrders) {
    const std::vector<fixtures::MaskImage> masks = {{3, 2, {1, 2, 3, 4, 5, 6}}, {1, 1, {9}}};
    auto badCount = fixtures::BuildMaskList(masks, true);
    // The count's low byte sits at 7 in big-endian and at 6 in little-endian; 9 claims more masks
    // than the two present. Byte 20, changed in the other list, belongs to the offset of mask 1.
    badCount[7] = 9;
    auto badOffset = fixtures::BuildMaskList(masks, false);
    badOffset[20] = 200;
    Pack("Masks.KVX", {MakeResource("MSK", 1, fixtures::BuildMaskList(masks, false)),
                       MakeResource("MSK", 2, fixtures::BuildMaskList(masks, true)), MakeResource("MSK", 3, badCount),
                       MakeResource("MSK", 4, badOffset)});
    for (std::uint16_t id : {1, 2}) {
        SCOPED_TRACE(id);
        MemHandle list = GetMaskList(id);
        ASSERT_NE(list, 0u);
        EXPECT_EQ(MaskListCount(list), 2);
        EXPECT_EQ(MaskListWidth(list, 0), 3);
        EXPECT_EQ(MaskListHeight(list, 0), 2);
        EXPECT_EQ(MaskListWidth(list, 1), 1);
        // Indexes 2 and -1 lie outside the two masks and yield 0, or null when data is asked for.
        EXPECT_EQ(MaskListWidth(list, 2), 0);
        EXPECT_EQ(MaskListHeight(list, -1), 0);
        ASSERT_NE(MaskListData(list, 0), nullptr);
        EXPECT_EQ(MaskListData(list, 0)[5], 6);
        EXPECT_EQ(MaskListData(list, 1)[0], 9);
        EXPECT_EQ(MaskListData(list, 2), nullptr);
        // Discarded and read again, the list answers in machine order still.
        ASSERT_EQ(MemHandleDiscard(list), 1);
        EXPECT_EQ(MaskListCount(list), 2);
        EXPECT_EQ(MaskListHeight(list, 0), 2);
        EXPECT_EQ(MaskListData(list, 1)[0], 9);
        EXPECT_EQ(ReleaseMaskList(&list), 1);
    }
    EXPECT_EQ(GetMaskList(3), 0u);
    EXPECT_EQ(GetMaskList(4), 0u);
    EXPECT_EQ(IsResourceInUse(ResourceTypeTag("MSK"), 4), 0);
    EXPECT_EQ(MaskListCount(0), 0);
}

TEST_F(ResourceManagerTest, MaskListReadAgainFromAChangedFileStaysInBounds) {
    const std::vector<fixtures::MaskImage> masks = {{3, 2, {1, 2, 3, 4, 5, 6}}, {1, 1, {9}}};
    WriteFile("loose/5.MSK", fixtures::BuildMaskList(masks, false));
    OpenResourceFileRef(Path("loose").c_str(), 0);
    MemHandle list = GetMaskList(5);
    ASSERT_NE(list, 0u);
    auto changed = fixtures::BuildMaskList(masks, false);
    changed[6] = 9;    // more masks than records fit
    changed[20] = 200; // mask 1 past the end
    // The changed file is as long as the first, with two bytes altered. GetMaskList accepted the
    // old contents, so the new ones are first met by the reload, and the queries have to check
    // bounds themselves.
    WriteFile("loose/5.MSK", changed);
    ASSERT_EQ(MemHandleDiscard(list), 1);
    // The claimed 9 is cut to the two records that fit; mask 0 is intact and still served, while
    // mask 1 gives null instead of a pointer past the end.
    EXPECT_EQ(MaskListCount(list), 2);
    EXPECT_EQ(MaskListWidth(list, 2), 0);
    ASSERT_NE(MaskListData(list, 0), nullptr);
    EXPECT_EQ(MaskListData(list, 0)[0], 1);
    EXPECT_EQ(MaskListData(list, 1), nullptr);
    ReleaseMaskList(&list);
}

} // namespace
