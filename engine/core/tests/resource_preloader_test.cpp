/*
 * Checks chunked background loading against a resource file packed into a temporary directory. The
 * fixture brings up the memory, file, resource and stream layers, puts the clock under manual
 * control and opens a file with three DAT resources. A test then starts a preload, which reads the
 * first 8192 bytes at once, and drives the rest through PreloadIdle. Progress is seen in the
 * position of the open stream, results through the resource manager.
 */
#include "engine/core/resource_preloader.h"

#include "engine/core/chunk_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "platform/testing.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr ResourceType kDat = ResourceTypeTag("DAT");

// The i / 509 term keeps the bytes from repeating every 256, so a chunk stored at the wrong offset
// shows. Without it byte 8192 would equal byte 0, since 8192 * 13 is a multiple of 256; with it
// byte 8192 is seed + 16.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 509);
    }
    return out;
}

// Copies the bytes while the handle is locked, so the result outlives the resource's release. A
// null lock gives an empty vector, which can match neither big_ nor small_.
std::vector<std::uint8_t> Data(MemHandle h) {
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(h));
    if (p == nullptr) {
        return {};
    }
    std::vector<std::uint8_t> out(p, p + MemHandleSize(h));
    MemHandleUnlock(h);
    return out;
}

class ResourcePreloaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileInit();
        ASSERT_EQ(MemHandleInit(200, 100), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        ASSERT_TRUE(InitStreams());
        PreloaderReset();
        platform::testing::SetSteppedClock(5000);
        big_ = Pattern(30000, 1);
        small_ = Pattern(5000, 2);
        const std::string path = dir_.File("Pre.KVX");
        const auto bytes =
            fixtures::BuildKvx({fixtures::MakeResource("DAT", 1, big_), fixtures::MakeResource("DAT", 2, {}),
                                fixtures::MakeResource("DAT", 3, small_)});
        // The stream is a temporary, flushed and closed when this statement ends, so the file is
        // complete before it is opened below.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ref_ = OpenResourceFileRef(path.c_str(), 0);
        ASSERT_NE(ref_, 0u);
    }
    void TearDown() override {
        PreloaderReset();
        SetDriveStreamingQuery(nullptr);
        ShutdownStreams();
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        // SetUp leaves the throttle alone and most tests switch it off, so it goes back on here
        // for the next test.
        SetResourcePreloadThrottle(1);
        platform::testing::UseRealClock();
    }

    // Bytes the preloader has read of the resource it is working on (0 without one).
    static std::uint32_t ReadSoFar() {
        const MemHandle stream = MemHandleFind(0, "STREAM", nullptr);
        return stream != 0 ? GetStreamPosition(stream) : 0;
    }

    fixtures::TempDir dir_;
    std::vector<std::uint8_t> big_;
    std::vector<std::uint8_t> small_;
    ResourceFileRef ref_ = 0;
};

TEST_F(ResourcePreloaderTest, TheThrottleAllowsOneChunkPerIntervalAndOffOnePerStep) {
    ASSERT_EQ(PreloadResourceFile(ref_, 1), 1);
    ASSERT_EQ(IsPreloading(), 1);
    EXPECT_EQ(ReadSoFar(), 8192u) << "beginning reads the first chunk";
    struct Row {
        std::uint32_t advance;
        std::uint32_t read;
    };
    // Waiting time adds up over the rows: 70 ms is too early and 71 reads a chunk. The count then
    // restarts, so 35 is too early and 35 + 36 = 71 reads again.
    const Row throttled[] = {{0, 8192}, {70, 8192}, {1, 16384}, {35, 16384}, {36, 24576}};
    for (const Row& row : throttled) {
        platform::testing::StepClock(row.advance);
        PreloadIdle();
        EXPECT_EQ(ReadSoFar(), row.read) << "after " << row.advance << " ms more";
    }
    // The setter answers the previous setting. Three chunks made 24576 bytes, so the next read
    // takes the remaining 5424.
    EXPECT_EQ(SetPreloadThrottle(0), 1);
    PreloadIdle();
    EXPECT_EQ(ReadSoFar(), 30000u) << "without the throttle every step reads";
    EXPECT_EQ(SetPreloadThrottle(1), 0);
    EXPECT_EQ(ResourcePreloadThrottle(), 1) << "the resource manager's switch is the one throttle";
}

TEST_F(ResourcePreloaderTest, ResourcesArriveWholeInFileOrderAndKeepTheirData) {
    SetPreloadThrottle(0);
    ASSERT_EQ(PreloadResourceFile(ref_, 1), 1);
    int steps = 0;
    // The bound of 100 ends the loop if the preload never finishes. Resource 1 takes four chunks
    // and resource 3 one, well under the 10 steps allowed below.
    while (IsPreloading() != 0 && steps < 100) {
        PreloadIdle();
        ++steps;
    }
    EXPECT_EQ(IsPreloading(), 0);
    EXPECT_LT(steps, 10);
    EXPECT_EQ(IsResourceInMemory(kDat, 1), 1);
    EXPECT_EQ(IsResourceInMemory(kDat, 3), 1);
    EXPECT_EQ(GetResourceKeepById(kDat, 1), 1);
    MemHandle one = GetResource(kDat, 1);
    MemHandle three = GetResource(kDat, 3);
    EXPECT_EQ(Data(one), big_);
    EXPECT_EQ(Data(three), small_);
    ReleaseResource(&one);
    ReleaseResource(&three);
    // The list is done, so another may start.
    EXPECT_EQ(PreloadResourceList(1, std::vector<PreloadEntry>{{kDat, 2}}.data(), 0), 1);
}

TEST_F(ResourcePreloaderTest, ASecondListWhilePendingAnswersZeroAndAnEmptyOneIsRefused) {
    const std::vector<PreloadEntry> list = {{kDat, 1}, {kDat, 3}};
    EXPECT_EQ(PreloadResourceList(0, list.data(), 1), 0);
    ASSERT_EQ(PreloadResourceList(2, list.data(), 1), 1);
    EXPECT_EQ(PreloadResourceList(2, list.data(), 1), 0);
    PreloadCancel();
    EXPECT_EQ(IsPreloading(), 0);
    EXPECT_EQ(PreloadResourceList(2, list.data(), 1), 1);
}

TEST_F(ResourcePreloaderTest, ARequestMidPreloadGetsTheWholeData) {
    // The vector dies with this statement while resource 3 is still to be read, so the test relies
    // on the preloader not needing the caller's array later.
    ASSERT_EQ(PreloadResourceList(2, std::vector<PreloadEntry>{{kDat, 1}, {kDat, 3}}.data(), 1), 1);
    ASSERT_EQ(ReadSoFar(), 8192u);
    // Only 8192 of 30000 bytes are in, so this request has to bring the other 21808 before it
    // returns.
    MemHandle h = GetResource(kDat, 1);
    EXPECT_EQ(Data(h), big_);
    ReleaseResource(&h);
    // The next resource of the list is read by the next steps.
    SetPreloadThrottle(0);
    for (int i = 0; i < 5 && IsPreloading() != 0; ++i) {
        PreloadIdle();
    }
    EXPECT_EQ(IsResourceInMemory(kDat, 3), 1);
    h = GetResource(kDat, 3);
    EXPECT_EQ(Data(h), small_);
    ReleaseResource(&h);
}

TEST_F(ResourcePreloaderTest, NoStepWhileSoundStreamsFromTheSameDrive) {
    // Static, so that the lambda can read it without a capture and the test can change the answer
    // later.
    static int streaming = 1;
    SetDriveStreamingQuery([](int) { return streaming; });
    SetPreloadThrottle(0);
    ASSERT_EQ(PreloadResourceFile(ref_, 1), 1);
    PreloadIdle();
    PreloadIdle();
    // The busy drive holds back the idle steps but not the first chunk, which starting the preload
    // has read.
    EXPECT_EQ(ReadSoFar(), 8192u);
    streaming = 0;
    PreloadIdle();
    EXPECT_EQ(ReadSoFar(), 16384u);
}

TEST_F(ResourcePreloaderTest, OnlyKeptResourcesWithoutAll) {
    SetResourceKeepById(kDat, 3, 1);
    SetPreloadThrottle(0);
    ASSERT_EQ(PreloadResourceFile(ref_, 0), 1);
    for (int i = 0; i < 10 && IsPreloading() != 0; ++i) {
        PreloadIdle();
    }
    EXPECT_EQ(IsResourceInMemory(kDat, 3), 1);
    EXPECT_EQ(IsResourceInMemory(kDat, 1), 0);
}

} // namespace
