/*
 * Checks the packer that turns loose resources into KVF, KVX and KVD containers. The first group
 * builds containers in memory and reads them at fixed offsets through U16, U32 and Entry, and also
 * covers loose names, folders, mask lists, the size limit and atomic writes. The last test writes
 * containers to disk and loads them through the engine's resource manager, which needs its lower
 * layers started first. Temporary paths carry the process id, so test processes running side by
 * side do not share them.
 */
#include "tools/fixtures/resource_packer.h"

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using fixtures::MakeResource;
using fixtures::PackedResource;

// Little-endian read. at() throws past the end, so a container that is too short fails the test
// instead of being read out of bounds.
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return U16(b, at) | static_cast<std::uint32_t>(U16(b, at + 2)) << 16;
}
// Offset of directory entry i: entries are 24 bytes and follow 144 bytes of header, so entry 1 is
// at 168. Entry 0 holds the head of the chain, and resources start at 1.
std::size_t Entry(std::size_t i) {
    return 144 + i * 24;
}

// Bodies of 3, 1 and 2 bytes make a wrong position show up, while the mixed case, the trailing
// space and the two flag bits test what a format keeps or normalises.
std::vector<PackedResource> Sample() {
    return {MakeResource("XPK", 1000, {1, 2, 3}), MakeResource("xui ", 5, {9}),
            MakeResource("Sdt", 12, {4, 5}, 0x40 | 0x80)};
}

TEST(ResourcePackerTest, KvfHeaderAndRecordsFollowTheStoredLayout) {
    const auto kvf = fixtures::BuildKvf(Sample(), {"SIGNATURE-TEXT"});
    // A 48-byte header, three 28-byte record headers and the bodies: 138 bytes.
    ASSERT_EQ(kvf.size(), 48u + 3 * 28 + 3 + 1 + 2);
    EXPECT_EQ(std::string(kvf.begin(), kvf.begin() + 26), "KVF Format Resource File\r\n");
    EXPECT_EQ(kvf[31], 0x1A);
    EXPECT_EQ(std::string(kvf.begin() + 32, kvf.begin() + 46), "SIGNATURE-TEXT");
    // Record 2 starts after the header and record 1 (28 + 3 bytes).
    const std::size_t r2 = 48 + 28 + 3;
    // KVF keeps the tag as given, lower case and space included; the KVX test below expects it
    // normalised.
    EXPECT_EQ(std::string(kvf.begin() + r2, kvf.begin() + r2 + 4), "xui ");
    EXPECT_EQ(U16(kvf, r2 + 4), 5);
    EXPECT_EQ(U32(kvf, r2 + 24), 1u);
    const std::size_t r3 = r2 + 28 + 1;
    // Both flag bits survive in KVF, 0x40 | 0x80, whereas KVX loses 0x80.
    EXPECT_EQ(U16(kvf, r3 + 22), 0xC0);
}

TEST(ResourcePackerTest, KvxDirectoryCarriesHeaderChainAndPositions) {
    const auto kvx = fixtures::BuildKvx(Sample(), {"ABCDEFGHIJKLMNOP"});
    // 144 bytes of header are six units of 24, and entry 0 is the seventh: 23 * 24 = 552 bytes
    // with room for 16 resources.
    const std::size_t dirSize = (16 + 7) * 24;
    ASSERT_EQ(kvx.size(), dirSize + 6);
    EXPECT_EQ(std::string(kvx.begin(), kvx.begin() + 26), "KVF Format Resource File\r\n");
    EXPECT_EQ(kvx[31], 0x1A);
    // The signature is stored from offset 32, so its last four characters are at 44; the directory
    // header repeats them at 134.
    EXPECT_EQ(U32(kvx, 134), U32(kvx, 44)); // "MNOP"
    // Capacity, entries in use and the first free entry, in that order.
    EXPECT_EQ(U16(kvx, 138), 16);
    EXPECT_EQ(U16(kvx, 140), 3);
    EXPECT_EQ(U16(kvx, 142), 4);
    // Chained by (tag read as a little-endian u32, id).
    std::vector<std::uint32_t> tags;
    for (std::uint16_t e = U16(kvx, Entry(0)); e != 0; e = U16(kvx, Entry(e))) {
        tags.push_back(U32(kvx, Entry(e) + 12));
        // Stops the walk if a bad link makes the chain loop.
        ASSERT_LE(tags.size(), 3u);
    }
    ASSERT_EQ(tags.size(), 3u);
    // Read as little-endian, a tag's last letter weighs most: XUI is 0x495558 and so comes before
    // XPK, 0x4B5058, although P sorts before U.
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    // Entry 2 is "xui " normalised to "XUI\0"; its data follows resource 1's three bytes.
    EXPECT_EQ(U32(kvx, Entry(2) + 12), 'X' | 'U' << 8 | 'I' << 16);
    EXPECT_EQ(U32(kvx, Entry(2) + 8), 3u);
    // Positions in a KVX count from the end of the directory, not from the start of the file.
    EXPECT_EQ(kvx[dirSize + U32(kvx, Entry(2) + 8)], 9);
    EXPECT_EQ(U16(kvx, Entry(3) + 18), 0x40); // 0x80 is cleared as a scan clears it
    EXPECT_EQ(U32(kvx, Entry(4) + 8), 0xFFFFFFFFu);
    // Free entries are chained as well: 4 leads to 5, and the last one, 16, ends the chain with 0.
    EXPECT_EQ(U16(kvx, Entry(4)), 5);
    EXPECT_EQ(U16(kvx, Entry(16)), 0);
}

TEST(ResourcePackerTest, EqualKeysChainTheLaterFirstAndDirectoryGrowsBySixteen) {
    std::vector<PackedResource> list;
    for (std::uint16_t i = 0; i < 17; ++i) {
        list.push_back(MakeResource("A", i, {static_cast<std::uint8_t>(i)}));
    }
    // The same key as the earlier id 3 once the tag is normalised, and the 18th resource, which no
    // longer fits 16 entries.
    list.push_back(MakeResource("a", 3, {99}));
    const auto kvd = fixtures::BuildKvd(list);
    EXPECT_EQ(U16(kvd, 138), 32);
    // A KVD is the directory alone, with no data behind it.
    EXPECT_EQ(kvd.size(), fixtures::DirectoryBlockSize(32));
    std::uint16_t e = U16(kvd, Entry(0));
    // The head is id 0, so three links lead past 1 and 2 to the first of the two entries with id
    // 3.
    for (int steps = 0; steps < 3; ++steps) {
        e = U16(kvd, Entry(e));
    }
    EXPECT_EQ(e, 18); // the second id 3 is linked before the first
    // KVD positions are in the sequential file: after the 48-byte header and the first record header.
    EXPECT_EQ(U32(kvd, Entry(1) + 8), 48u + 28);
}

TEST(ResourcePackerTest, LooseNames) {
    struct Case {
        const char* name;
        bool taken;
        const char* type;
        std::uint16_t id;
        bool keep;
    };
    // The id has to fit 16 bits, a # after it sets the keep mark, and the type is one to four
    // characters returned in the case it was written in. With several dots the last part is the
    // type, as in r5.a.b.TSD.
    const Case cases[] = {
        {"1000.XPK", true, "XPK", 1000, false}, {"R1001.xpk", true, "xpk", 1001, false},
        {"12#.Sdt", true, "Sdt", 12, true},     {"12#Sdt", true, "Sdt", 12, true},
        {"7xui", true, "xui", 7, false},        {"r5.a.b.TSD", true, "TSD", 5, false},
        {"readme.txt", false, "", 0, false},    {"65535.XPK", true, "XPK", 65535, false},
        {"65536.XPK", false, "", 0, false},     {"12.TOOLONG", false, "", 0, false},
        {"12.", false, "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<char, 4> type{};
        std::uint16_t id = 0;
        bool keep = false;
        ASSERT_EQ(fixtures::ParseLooseName(c.name, type, id, keep), c.taken);
        if (c.taken) {
            // A type of four characters fills the array without a terminator, hence strnlen.
            EXPECT_EQ(std::string(type.data(), strnlen(type.data(), 4)), c.type);
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(keep, c.keep);
        }
    }
    std::array<char, 4> type{};
    std::uint16_t id = 0;
    bool keep = false;
    // The limit is 31 characters for the whole name: 1 + 26 + 4 is taken, one more is refused.
    EXPECT_TRUE(fixtures::ParseLooseName("1" + std::string(26, 'a') + ".XPK", type, id, keep));
    EXPECT_FALSE(fixtures::ParseLooseName("1" + std::string(27, 'a') + ".XPK", type, id, keep));
}

TEST(ResourcePackerTest, FolderIsReadInNameOrderAndRepeatsDropped) {
    const auto dir = std::filesystem::temp_directory_path() / ("gp2_packer_folder_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before the folder is read.
    auto put = [&](const char* name, const std::string& body) { std::ofstream(dir / name, std::ios::binary) << body; };
    // Written before 20.XPK, which has the same type and id. "first" can win below only if the
    // name order decides and not the order of creation.
    put("r20.xpk", "second");
    put("20.XPK", "first");
    put("12#.Sdt", "kept");
    put("notes.txt", "ignored");
    std::vector<PackedResource> list;
    ASSERT_TRUE(fixtures::ReadLooseFolder(dir.string(), list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(std::string(list[0].data.begin(), list[0].data.end()), "kept");
    EXPECT_EQ(list[0].flags, fixtures::kEntryFlagKeep);
    EXPECT_EQ(std::string(list[1].data.begin(), list[1].data.end()), "first");
    std::filesystem::remove_all(dir);
    std::string error;
    // The folder has just been removed, so this is the missing-folder case.
    EXPECT_FALSE(fixtures::ReadLooseFolder(dir.string(), list, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ResourcePackerTest, MaskListInBothByteOrders) {
    const std::vector<fixtures::MaskImage> masks = {{2, 3, {1, 2, 3, 4, 5, 6}}, {1, 1, {7}}};
    const auto le = fixtures::BuildMaskList(masks, false);
    const auto be = fixtures::BuildMaskList(masks, true);
    // 8 bytes of header, 8 for each of the two masks, then 6 + 1 pixels. The pixels therefore
    // start at 24 and 30, as checked below.
    ASSERT_EQ(le.size(), 8u + 16 + 7);
    ASSERT_EQ(be.size(), le.size());
    EXPECT_EQ(le[0] ^ le[1] ^ le[2] ^ le[3], 0xAA);
    EXPECT_EQ(le[2], 0x7E);
    // Byte 2 in one order is byte 1 in the other, as in a reversed 32-bit word. Pixels are single
    // bytes, so offset 30 holds 7 in both.
    EXPECT_EQ(be[1], 0x7E);
    EXPECT_EQ(U16(le, 6), 2);
    EXPECT_EQ(be[6], 0);
    EXPECT_EQ(be[7], 2);
    EXPECT_EQ(U32(le, 12), 24u);
    EXPECT_EQ(U32(le, 20), 30u);
    EXPECT_EQ(le[30], 7);
    EXPECT_EQ(be[30], 7);
}

TEST(ResourcePackerTest, ListsBeyondTheLargestDirectoryAreRefused) {
    std::vector<PackedResource> list(fixtures::kMaxPackedResources);
    // Exactly the largest number of resources, which must still pack; the one added later tips it
    // over.
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i] = MakeResource("N", static_cast<std::uint16_t>(i), {});
    }
    EXPECT_TRUE(fixtures::Packable(list));
    const auto full = fixtures::BuildKvx(list);
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(U16(full, 138), fixtures::kMaxPackedResources);
    EXPECT_EQ(U16(full, 142), 0); // no free entry left
    list.push_back(MakeResource("M", 1, {1}));
    std::string error;
    EXPECT_FALSE(fixtures::Packable(list, &error));
    EXPECT_FALSE(error.empty());
    // The builders refuse an oversized list with an empty result rather than cutting it short.
    EXPECT_TRUE(fixtures::BuildKvx(list).empty());
    EXPECT_TRUE(fixtures::BuildKvf(list).empty());
    EXPECT_TRUE(fixtures::BuildKvd(list).empty());
}

TEST(ResourcePackerTest, AtomicWriteReplacesWholeFile) {
    const auto path =
        (std::filesystem::temp_directory_path() / ("gp2_packer_atomic_" + std::to_string(getpid()) + ".KVX")).string();
    ASSERT_TRUE(fixtures::WriteFileAtomically(path, std::string("old contents")));
    // Shorter than the first text, so a write over the old file without truncation would leave its
    // tail and be noticed.
    ASSERT_TRUE(fixtures::WriteFileAtomically(path, std::string("new")));
    std::ifstream in(path, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "new");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_FALSE(fixtures::WriteFileAtomically("/nonexistent-dir/x.KVX", std::string("x")));
    std::filesystem::remove(path);
}

} // namespace

namespace {

// Copies the bytes out while the handle is locked, so the result does not depend on the block
// after the unlock.
std::vector<std::uint8_t> Read(MemHandle h) {
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(h));
    std::vector<std::uint8_t> out(p, p + MemHandleSize(h));
    MemHandleUnlock(h);
    return out;
}

// Loads the same five files from a KVX, a KVF and the loose folder itself, and expects the three
// to give the same bytes and keep marks.
TEST(ResourcePackerRoundTrip, PackedFolderReadsBackThroughTheReaders) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gp2_packer_roundtrip_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    struct File {
        const char* name;
        ResourceType type;
        std::uint16_t id;
        std::string body;
    };
    // The bodies include an empty one and one that starts with a zero byte, which needs its length
    // given because a plain literal would end there. 65535 is the highest id.
    const File files[] = {
        {"1000.XPK", ResourceTypeTag("XPK"), 1000, std::string(300, 'x')},
        {"R1001.xpk", ResourceTypeTag("XPK"), 1001, "second pack"},
        {"12#.Sdt", ResourceTypeTag("SDT"), 12, "kept"},
        {"7.xui", ResourceTypeTag("XUI"), 7, ""},
        {"65535.SND", ResourceTypeTag("SND"), 65535, std::string("\0\1\2", 3)},
    };
    for (const File& f : files) {
        std::ofstream(dir / "in" / f.name, std::ios::binary) << f.body;
    }
    std::vector<fixtures::PackedResource> list;
    ASSERT_TRUE(fixtures::ReadLooseFolder((dir / "in").string(), list));
    ASSERT_TRUE(fixtures::WriteFileAtomically((dir / "Out.KVX").string(), fixtures::BuildKvx(list)));
    ASSERT_TRUE(fixtures::WriteFileAtomically((dir / "Seq.KVF").string(), fixtures::BuildKvf(list)));

    // Started from the bottom up: files, memory handles, resource files, then the manager that
    // uses them.
    FileInit();
    ASSERT_EQ(MemHandleInit(1000, 200), 1);
    ResourceFileInit();
    ResourceManagerInit();
    for (const char* container : {"Out.KVX", "Seq.KVF", "in"}) {
        SCOPED_TRACE(container);
        const ResourceFileRef ref = OpenResourceFileRef((dir / container).string().c_str(), 0);
        ASSERT_NE(ref, 0u);
        EXPECT_EQ(ResourceFileResourceCount(ref), 5);
        for (const File& f : files) {
            SCOPED_TRACE(f.name);
            MemHandle h = GetResource(f.type, f.id);
            ASSERT_NE(h, 0u);
            EXPECT_EQ(Read(h), std::vector<std::uint8_t>(f.body.begin(), f.body.end()));
            EXPECT_EQ(GetResourceKeep(h), f.id == 12 ? 1 : 0);
            ReleaseResource(&h);
        }
        // GetResource names no container, so this one is closed before the next is opened;
        // otherwise a resource might be answered from the wrong one.
        CloseResourceFileRef(ref);
    }
    ResourceManagerShutdown();
    MemHandleShutdown();
    FileInit();
    fs::remove_all(dir);
}

} // namespace
