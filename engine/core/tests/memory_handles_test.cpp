/*
 * Exercises the numbered handles that sit on top of memory blocks. A handle holds a table index in
 * its low 16 bits and a serial in its high 16 bits, so a number kept after its entry was reused no
 * longer matches. The tests follow a handle through allocate or register, lock, unlock, resize and
 * free, checking the last error after refusals. Table, default flags and resource hooks are
 * global, so the fixture restarts them for each test. The table itself lives in memory blocks,
 * which is why tests compare block counts and force failures in the platform layer.
 */
#include "engine/core/memory_handles.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/memory.h"

namespace {

class MemHandleTest : public ::testing::Test {
protected:
    void SetUp() override { Restart(1000, 200); }
    void TearDown() override {
        MemHandleSetResourceHooks(nullptr, nullptr);
        MemHandleShutdown();
        platform::MovableReset();
    }
    // Tests call this again to get a smaller or larger first table. The shutdown comes first so
    // that Init starts from nothing and serials begin at 1 again.
    static void Restart(std::uint16_t first, std::uint16_t growth) {
        MemHandleShutdown();
        platform::MovableReset();
        MemHandleSetResourceHooks(nullptr, nullptr);
        MemHandleSetDefaultFlags(kMemDefaultFlags);
        ASSERT_EQ(MemHandleInit(first, growth), 1);
    }
    // Counts data blocks and table blocks together; a fresh table alone gives 1.
    static std::uint32_t BlockCount() {
        std::uint32_t count = 0;
        MemBlockUsage(&count, nullptr);
        return count;
    }
};

TEST_F(MemHandleTest, NumberingStartsAtSerialOneAndStepsByTwo) {
    MemHandle a = MemHandleAlloc(8);
    MemHandle b = MemHandleAlloc(8);
    // Serial 1 with index 0, then serial 3 with index 1. The counter runs across entries, so
    // reusing index 0 below yields serial 5.
    EXPECT_EQ(a, 0x00010000u);
    EXPECT_EQ(b, 0x00030001u);
    MemHandle old = a;
    ASSERT_EQ(MemHandleFree(&a), 1);
    // The freed entry is reused with a new serial; the old number is refused.
    MemHandle c = MemHandleAlloc(8);
    EXPECT_EQ(c, 0x00050000u);
    EXPECT_EQ(MemHandleLock(old), nullptr);
    EXPECT_EQ(MemHandleLastError(), kMemErrHandle);
    EXPECT_NE(MemHandleLock(c), nullptr);
}

TEST_F(MemHandleTest, InitFailsWhenTheFirstTableBlockCannotBeHad) {
    MemHandleShutdown();
    platform::MovableFailNext(1);
    EXPECT_EQ(MemHandleInit(1000, 200), 0);
    EXPECT_EQ(MemHandleLastError(), kMemErrAlloc);
    EXPECT_EQ(MemHandleInit(1000, 200), 1);
    EXPECT_EQ(MemHandleAlloc(8), 0x00010000u);
}

TEST_F(MemHandleTest, FreeRules) {
    struct Case {
        const char* what;
        // Makes the handle to free; may lock it or add references.
        std::function<MemHandle()> make;
        int result;
        std::uint16_t error;
        // Whether the caller's handle variable is 0 after the call. It stays set when the free is
        // refused as locked or the number is not known.
        bool variableCleared;
        bool stillValid;
    };
    const Case cases[] = {
        {"plain", [] { return MemHandleAlloc(8); }, 1, kMemErrNone, true, false},
        {"zero handle", [] { return MemHandle{0}; }, 0, kMemErrHandle, true, false},
        {"unknown handle", [] { return MemHandle{0x77770005}; }, 0, kMemErrHandle, false, false},
        {"stale handle",
         [] {
             MemHandle h = MemHandleAlloc(8);
             // Freeing through a copy leaves h holding the old number; the next allocation then
             // takes the same entry under a new serial.
             MemHandle copy = h;
             MemHandleFree(&copy);
             MemHandleAlloc(8);
             return h;
         },
         0, kMemErrHandle, false, false},
        {"locked, only reference",
         [] {
             MemHandle h = MemHandleAlloc(8);
             MemHandleLock(h);
             return h;
         },
         0, kMemErrLocked, false, true},
        {"locked, two references",
         [] {
             // Two registrations of one block share a handle with two references. The free then
             // just drops one, so the lock does not stand in its way.
             MemBlock block = MemBlockAlloc(8, kMemZeroFill);
             MemHandle h = MemHandleRegister(block, 8, 0);
             MemHandleRegister(block, 8, 0);
             MemHandleLock(h);
             return h;
         },
         1, kMemErrNone, true, true},
        {"never locked", [] { return MemHandleAllocFlags(8, kMemNeverLocked); }, 1, kMemErrNone, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemHandle h = c.make();
        // Kept because a successful free sets h to 0.
        MemHandle original = h;
        EXPECT_EQ(MemHandleFree(&h), c.result);
        EXPECT_EQ(MemHandleLastError(), c.error);
        EXPECT_EQ(h == 0, c.variableCleared);
        EXPECT_EQ(MemHandleBlock(original) != 0, c.stillValid);
    }
    EXPECT_EQ(MemHandleFree(nullptr), 0);
    EXPECT_EQ(MemHandleLastError(), kMemErrHandle);
}

TEST_F(MemHandleTest, LockedHandleFreesAfterItsUnlock) {
    MemHandle h = MemHandleAlloc(8);
    MemHandleLock(h);
    ASSERT_EQ(MemHandleFree(&h), 0);
    MemHandleUnlock(h);
    EXPECT_EQ(MemHandleFree(&h), 1);
    EXPECT_EQ(h, 0u);
}

TEST_F(MemHandleTest, SameBlockRegisteredTwiceSharesOneHandleUntilTheLastFree) {
    MemBlock block = MemBlockAlloc(16, kMemZeroFill);
    MemHandle a = MemHandleRegister(block, 16, 0);
    MemHandle b = MemHandleRegister(block, 16, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(MemHandleRefCount(a), 2u);
    ASSERT_EQ(MemHandleFree(&a), 1);
    EXPECT_TRUE(platform::MovableIsBlock(block));
    ASSERT_EQ(MemHandleFree(&b), 1);
    EXPECT_FALSE(platform::MovableIsBlock(block));

    // With "always new" each registration is its own entry.
    MemBlock other = MemBlockAlloc(16, kMemZeroFill);
    MemHandle c = MemHandleRegister(other, 16, kMemAlwaysNew);
    MemHandle d = MemHandleRegister(other, 16, kMemAlwaysNew);
    EXPECT_NE(c, d);
}

TEST_F(MemHandleTest, TableGrowsByTheGrowthCountWhenFull) {
    std::uint32_t tableBlocks = BlockCount();
    ASSERT_EQ(tableBlocks, 1u);
    std::vector<MemHandle> handles;
    auto allocUntil = [&](std::size_t n) {
        while (handles.size() < n) {
            handles.push_back(MemHandleAlloc(4));
            ASSERT_NE(handles.back(), 0u);
        }
    };
    struct Step {
        std::size_t handles;
        std::uint32_t tableBlocks;
        std::uint32_t lastIndex;
    };
    // The first block covers indexes 0 to 999. Handle 1001 forces a second block for 1000 to 1199,
    // and handle 1201 a third for 1200 to 1399.
    const Step steps[] = {{1000, 1, 999}, {1001, 2, 1000}, {1200, 2, 1199}, {1201, 3, 1200}, {1400, 3, 1399}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.handles);
        allocUntil(s.handles);
        // Each handle owns one data block, so what remains is the table: with 1201 handles, 1204
        // blocks less 1201 gives 3.
        EXPECT_EQ(BlockCount() - handles.size(), s.tableBlocks);
        EXPECT_EQ(handles.back() & 0xFFFF, s.lastIndex);
    }
    // Every handle still reaches its own memory.
    for (MemHandle h : handles) {
        ASSERT_NE(MemHandleLock(h), nullptr);
        MemHandleUnlock(h);
    }
}

TEST_F(MemHandleTest, FreedEntriesAreTakenFromTheFirstBlockWithRoom) {
    // Two entries per block, so five handles spread over indexes 0-1, 2-3 and 4-5.
    Restart(2, 2);
    MemHandle h[5];
    for (MemHandle& x : h) {
        x = MemHandleAlloc(4);
    }
    EXPECT_EQ(h[4] & 0xFFFF, 4u);
    MemHandle second = h[1];
    MemHandle fourth = h[3];
    // Freed in the order 3, 1 yet handed out again as 1, 3: position in the table decides, not the
    // order of the frees. Index 5 follows once the holes are filled.
    MemHandleFree(&fourth);
    MemHandleFree(&second);
    EXPECT_EQ(MemHandleAlloc(4) & 0xFFFF, 1u);
    EXPECT_EQ(MemHandleAlloc(4) & 0xFFFF, 3u);
    EXPECT_EQ(MemHandleAlloc(4) & 0xFFFF, 5u);
}

TEST_F(MemHandleTest, FailedRegistrationFreesTheNewBlock) {
    Restart(1, 1);
    ASSERT_NE(MemHandleAlloc(4), 0u);
    std::uint32_t blocks = BlockCount();
    // Room for the data block but not for another table block.
    platform::MovableSetLimit(platform::MovableTotalBytes() + 8);
    EXPECT_EQ(MemHandleAlloc(8), 0u);
    EXPECT_EQ(MemHandleLastError(), kMemErrAlloc);
    // Both counts must be back where they were, or the data block allocated for the failed handle
    // would be lost with no number to free it by.
    EXPECT_EQ(BlockCount(), blocks);
    EXPECT_EQ(platform::MovableBlockCount(), blocks);
}

TEST_F(MemHandleTest, TableIndexNeverRunsIntoTheSerial) {
    // The first block ends at index 0xFFFE, so the last turn of the loop makes the table grow. Of
    // the 200 entries asked for, just one index, 0xFFFF, still fits in 16 bits.
    Restart(0xFFFF, 200);
    MemHandle last = 0;
    for (std::uint32_t i = 0; i < 0x10000; ++i) {
        last = MemHandleAllocFlags(1, kMemNeverLocked);
        ASSERT_NE(last, 0u) << i;
    }
    EXPECT_EQ(last & 0xFFFF, 0xFFFFu);
    // One more index would be 0x10000 and spill into the serial half, so the allocation fails
    // instead.
    EXPECT_EQ(MemHandleAllocFlags(1, kMemNeverLocked), 0u);
    EXPECT_EQ(MemHandleLastError(), kMemErrAlloc);
    EXPECT_EQ(MemHandleSize(last), 1u);
}

TEST_F(MemHandleTest, ResizeKeepsContentsOrRefuses) {
    struct Case {
        const char* what;
        std::uint32_t newSize;
        bool systemFails;
        // The caller's lock stays open across the resize, and its address must then not change.
        bool callerLocked;
        int result;
        std::uint16_t error;
    };
    const Case cases[] = {
        {"grow", 12, false, false, 1, kMemErrNone},       {"shrink", 2, false, false, 1, kMemErrNone},
        {"no memory", 12, true, false, 0, kMemErrResize}, {"locked by a caller", 12, false, true, 0, kMemErrLocked},
        {"size 0", 0, false, false, 0, kMemErrResize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemHandle h = MemHandleAlloc(4);
        auto* before = static_cast<char*>(MemHandleLock(h));
        std::memcpy(before, "abcd", 4);
        if (!c.callerLocked) {
            MemHandleUnlock(h);
        }
        platform::MovableFailNext(c.systemFails ? 1 : 0);
        EXPECT_EQ(MemHandleResize(&h, c.newSize), c.result);
        EXPECT_EQ(MemHandleLastError(), c.error);
        // Disarms a refusal the resize did not use up, so the locks and the free below run
        // normally.
        platform::MovableFailNext(0);
        std::uint32_t size = c.result != 0 ? c.newSize : 4;
        EXPECT_EQ(MemHandleSize(h), size);
        auto* after = static_cast<char*>(MemHandleLock(h));
        ASSERT_NE(after, nullptr);
        if (c.result == 0) {
            EXPECT_EQ(after, before);
        }
        EXPECT_EQ(std::memcmp(after, "abcd", std::min<std::uint32_t>(size, 4)), 0);
        // Growing from 4 to 12 leaves bytes 4 to 11 to be zeroed, as the default flags ask; after
        // a shrink the loop does not run.
        for (std::uint32_t i = 4; i < size; ++i) {
            EXPECT_EQ(after[i], 0) << i;
        }
        EXPECT_EQ(MemSize(after), size);
        MemHandleUnlock(h);
        // The lock taken before the resize is still open here and would make the free fail.
        if (c.callerLocked) {
            MemHandleUnlock(h);
        }
        EXPECT_EQ(MemHandleFree(&h), 1);
    }
    MemHandle none = 0;
    EXPECT_EQ(MemHandleResize(&none, 8), 0);
    EXPECT_EQ(MemHandleLastError(), kMemErrHandle);
    EXPECT_EQ(MemHandleResize(nullptr, 8), 0);
    EXPECT_EQ(MemHandleLastError(), kMemErrHandle);
}

TEST_F(MemHandleTest, ResizeUpdatesByteStatisticsAndPeaks) {
    MemHandle a = MemHandleAlloc(100);
    MemHandle b = MemHandleAlloc(50);
    MemHandleResize(&a, 400);
    std::uint32_t count = 0, bytes = 0, largest = 0;
    MemHandleUsage(&count, &bytes, &largest);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes, 450u);
    EXPECT_EQ(largest, 400u);
    MemHandleFree(&a);
    MemHandleUsage(&count, &bytes, &largest);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(bytes, 50u);
    EXPECT_EQ(largest, 50u);
    MemHandlePeaks(&count, &bytes, &largest);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(bytes, 450u);
    EXPECT_EQ(largest, 400u);
    MemHandleUsage(nullptr, nullptr, nullptr);
    MemHandlePeaks(nullptr, nullptr, nullptr);
    MemHandleFree(&b);
}

TEST_F(MemHandleTest, NeverLockedEntriesKeepNoAddress) {
    MemHandle h = MemHandleAllocFlags(8, kMemNeverLocked);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(MemHandleLock(h), nullptr);
    EXPECT_EQ(MemHandleIsLocked(h), 0);
    MemBlock block = MemHandleBlock(h);
    // The handle keeps no lock of its own on the block, so the caller can lock it directly at
    // block level.
    EXPECT_EQ(MemBlockLockCount(block), 0u);
    EXPECT_NE(MemBlockLock(block), nullptr);
    MemBlockUnlock(block);
}

// A stand-in resource manager: data is the letters of the handle's tag.
struct FakeResources {
    int releases = 0;
    int reloads = 0;
    bool reloadWorks = true;
    std::vector<MemBlock> unloaded;
};
FakeResources g_res;

// Drops one reference through Unregister, which hands back the block when the last reference goes
// and leaves it 0 otherwise. Returns 1 when the data was unloaded.
int FakeRelease(MemHandle* handle) {
    ++g_res.releases;
    MemBlock block = 0;
    MemHandleUnregister(handle, &block);
    if (block != 0) {
        g_res.unloaded.push_back(block);
        MemBlockFree(&block);
        return 1;
    }
    return 0;
}

// Refills the handle's discarded block in place, so the handle and its block number stay the same.
// Returning 0 makes the waiting lock fail.
int FakeReload(MemHandle handle) {
    ++g_res.reloads;
    if (!g_res.reloadWorks) {
        return 0;
    }
    MemBlock block = MemHandleBlock(handle);
    if (MemBlockRealloc(&block, 6) == 0) {
        return 0;
    }
    std::memcpy(MemBlockLock(block), "again", 6);
    MemBlockUnlock(block);
    return 1;
}

// Adds the fake resource manager and one registered resource of 6 bytes holding "first", so a
// reload shows as "again".
class ResourceHandleTest : public MemHandleTest {
protected:
    void SetUp() override {
        // The base setup clears the hooks, so it has to run before they are installed.
        MemHandleTest::SetUp();
        g_res = FakeResources{};
        MemHandleSetResourceHooks(FakeRelease, FakeReload);
        block_ = MemBlockAlloc(6, kMemZeroFill);
        std::memcpy(MemBlockLock(block_), "first", 6);
        MemBlockUnlock(block_);
        handle_ = MemHandleRegister(block_, 6, kMemResource);
        ASSERT_NE(handle_, 0u);
    }
    MemBlock block_ = 0;
    MemHandle handle_ = 0;
};

TEST_F(ResourceHandleTest, DiscardedDataIsReloadedOnTheNextLock) {
    EXPECT_EQ(MemHandleDiscard(handle_), 1);
    EXPECT_EQ(MemHandleSize(handle_), 0u);
    // A discarded entry holds no address, and a search for null must not match it.
    EXPECT_EQ(MemHandleFindByAddress(nullptr), 0u);
    auto* data = static_cast<const char*>(MemHandleLock(handle_));
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "again");
    EXPECT_EQ(g_res.reloads, 1);
    EXPECT_EQ(MemHandleSize(handle_), 6u);
    EXPECT_EQ(MemHandleFindByAddress(data), handle_);
    MemHandleUnlock(handle_);
}

TEST_F(ResourceHandleTest, DiscardIsRefusedWhileCallersHoldALock) {
    MemHandleLock(handle_);
    EXPECT_EQ(MemHandleDiscard(handle_), 0);
    EXPECT_EQ(MemHandleLastError(), kMemErrLocked);
    MemHandleUnlock(handle_);
    // Data that cannot come back is never discarded.
    MemHandle plain = MemHandleAlloc(8);
    // Not locked, yet refused with the same error, because it was not registered as a resource.
    EXPECT_EQ(MemHandleDiscard(plain), 0);
    EXPECT_EQ(MemHandleLastError(), kMemErrLocked);
    EXPECT_NE(MemHandleLock(plain), nullptr);
}

TEST_F(ResourceHandleTest, FailedReloadGivesNoAddress) {
    MemHandleDiscard(handle_);
    g_res.reloadWorks = false;
    EXPECT_EQ(MemHandleLock(handle_), nullptr);
    // The failed attempt leaves no lock counted, and the next lock tries the reload again.
    EXPECT_EQ(MemHandleIsLocked(handle_), 0);
    g_res.reloadWorks = true;
    EXPECT_NE(MemHandleLock(handle_), nullptr);
}

TEST_F(ResourceHandleTest, FreeGoesToTheResourceManager) {
    // A second reference to the same handle. The first free reaches FakeRelease but unloads
    // nothing; the second gives back the block.
    MemHandle again = MemHandleRegister(block_, 6, kMemResource);
    EXPECT_EQ(again, handle_);
    EXPECT_EQ(MemHandleFree(&again), 1);
    EXPECT_EQ(again, 0u);
    EXPECT_TRUE(g_res.unloaded.empty());
    EXPECT_EQ(MemHandleFree(&handle_), 1);
    EXPECT_EQ(g_res.releases, 2);
    EXPECT_EQ(g_res.unloaded, std::vector<MemBlock>{block_});
}

TEST_F(ResourceHandleTest, WithoutAResourceManagerOnlyTheReferenceGoes) {
    MemHandleSetResourceHooks(nullptr, nullptr);
    EXPECT_EQ(MemHandleFree(&handle_), 1);
    EXPECT_EQ(handle_, 0u);
    // The entry is gone but the memory is not freed; it stays for whoever allocated the block.
    EXPECT_TRUE(platform::MovableIsBlock(block_));
    EXPECT_EQ(MemHandleFindByBlock(block_), 0u);
}

TEST_F(MemHandleTest, FindAndForEachMatchNameAndTag) {
    MemHandle c1 = MemHandleAlloc(4);
    MemHandle c2 = MemHandleAlloc(4);
    MemHandle clut = MemHandleAlloc(4);
    MemHandleSetName(c1, "CANVAS", 1);
    MemHandleSetName(c2, "CANVAS", 2);
    MemHandleSetName(clut, "CLUT", 1);
    std::uint32_t one = 1;
    // Starting from 0 searches the whole table; starting from a handle continues behind it. A null
    // name or tag matches anything, and the tag is passed by address so that it can be null.
    EXPECT_EQ(MemHandleFind(0, "CANVAS", nullptr), c1);
    EXPECT_EQ(MemHandleFind(c1, "CANVAS", nullptr), c2);
    EXPECT_EQ(MemHandleFind(c2, "CANVAS", nullptr), 0u);
    EXPECT_EQ(MemHandleFind(0, nullptr, &one), c1);
    EXPECT_EQ(MemHandleFind(c1, nullptr, &one), clut);
    EXPECT_EQ(MemHandleFind(0, "CANVA", nullptr), 0u);

    std::vector<MemHandle> seen;
    auto collect = [](MemHandle h, void* context) {
        static_cast<std::vector<MemHandle>*>(context)->push_back(h);
        return 1;
    };
    EXPECT_EQ(MemHandleForEach(collect, "CANVAS", nullptr, &seen), 2u);
    EXPECT_EQ(seen, (std::vector<MemHandle>{c1, c2}));
    auto stop = [](MemHandle, void*) { return 0; };
    // The callback's 0 ends the walk, and the entry it stopped at is counted.
    EXPECT_EQ(MemHandleForEach(stop, nullptr, nullptr), 1u);
    EXPECT_EQ(MemHandleForEach(nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(MemHandleLastError(), kMemErrNull);

    // Names keep at most 15 characters; a null name keeps the old one.
    MemHandleSetName(clut, "ABCDEFGHIJKLMNOPQRST", 9);
    EXPECT_STREQ(MemHandleName(clut), "ABCDEFGHIJKLMNO");
    MemHandleSetName(clut, nullptr, 10);
    EXPECT_STREQ(MemHandleName(clut), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(MemHandleTag(clut), 10u);
}

TEST_F(MemHandleTest, FlagsAndDefaults) {
    EXPECT_EQ(MemHandleGetDefaultFlags(), kMemZeroFill);
    MemHandle h = MemHandleAlloc(4);
    EXPECT_EQ(MemHandleFlags(h), kMemZeroFill | kMemAlwaysNew);
    // SetFlags answers the flags from before the change. A last argument of 1 sets the given bits
    // and 0 clears them.
    EXPECT_EQ(MemHandleSetFlags(h, kMemNoRetry, 1), kMemZeroFill | kMemAlwaysNew);
    EXPECT_EQ(MemHandleSetFlags(h, kMemZeroFill, 0), kMemZeroFill | kMemAlwaysNew | kMemNoRetry);
    EXPECT_EQ(MemHandleFlags(h), kMemAlwaysNew | kMemNoRetry);
    MemHandleSetDefaultFlags(0);
    auto* raw = static_cast<unsigned char*>(MemAlloc(4));
    // Without zero fill, the first byte of fresh memory is this fill value instead of 0.
    EXPECT_EQ(raw[0], 0xCD);
}

TEST_F(MemHandleTest, LockedPointers) {
    // The pointer comes back with one lock held, and MemFree gives up that lock itself. A second
    // lock from elsewhere makes it refuse.
    auto* p = static_cast<unsigned char*>(MemAlloc(32));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(p[i], 0);
    }
    EXPECT_EQ(MemSize(p), 32u);
    MemHandle h = MemHandleFindByAddress(p);
    EXPECT_EQ(MemHandleIsLocked(h), 1);

    // Held by another lock too: the free is refused and the pointer stays usable.
    MemHandleLock(h);
    EXPECT_EQ(MemFree(&p), 0);
    EXPECT_NE(p, nullptr);
    MemHandleUnlock(h);
    EXPECT_EQ(MemFree(&p), 1);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(MemFree(&p), 0);
    EXPECT_EQ(MemFree(static_cast<void**>(nullptr)), 0);
    EXPECT_EQ(MemSize(nullptr), 0u);
    EXPECT_EQ(MemAlloc(0), nullptr);
}

} // namespace
