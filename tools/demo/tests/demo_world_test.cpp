// The World on the demo data: the first playable set loads and starts, and what the World draws of the
// first level matches the golden picture (GP2_REBASELINE=1 writes it anew).
#include "tools/demo/demo_world.h"

#include "engine/core/chunk_stream.h"
#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/resource_cache.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/core/resource_preloader.h"
#include "engine/display/blend_table.h"
#include "engine/display/canvas.h"
#include "engine/display/direct_draw.h"
#include "engine/display/palette.h"
#include "engine/display/screen.h"
#include "engine/display/sprite_pack.h"
#include "game/world/anim_transitions.h"
#include "game/world/image_info.h"
#include "game/world/monk.h"
#include "game/world/object_factory.h"
#include "game/world/projection.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"
#include "platform/display_testing.h"
#include "platform/testing.h"
#include "tools/demo/demo_data.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

void Chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    PutU32(png, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutU32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// RGB scanlines, each with filter byte 0, as one compressed PNG; the golden stays a few kilobytes.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& scanlines) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    PutU32(ihdr, kWidth);
    PutU32(ihdr, kHeight);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    uLongf size = compressBound(static_cast<uLong>(scanlines.size()));
    std::vector<std::uint8_t> packed(size);
    EXPECT_EQ(compress2(packed.data(), &size, scanlines.data(), static_cast<uLong>(scanlines.size()), 9), Z_OK);
    packed.resize(size);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

// The scanlines of a PNG written by EncodePng; empty when it is not one.
std::vector<std::uint8_t> DecodePng(const std::vector<std::uint8_t>& png) {
    std::vector<std::uint8_t> packed;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = std::uint32_t{png[at]} << 24 | std::uint32_t{png[at + 1]} << 16 |
                                     std::uint32_t{png[at + 2]} << 8 | png[at + 3];
        if (at + 12 + length > png.size()) {
            return {};
        }
        if (std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        png.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT") {
            packed.insert(packed.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                          png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        }
        at += 12 + length;
    }
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kHeight) * (1 + kWidth * 3));
    uLongf size = static_cast<uLongf>(out.size());
    if (packed.empty() || uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        size != out.size()) {
        return {};
    }
    return out;
}

class DemoWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        platform::DisplayTestReset();
        demo::DemoData data(dir_.Path());
        ASSERT_TRUE(data.MakeFolder("Resource"));
        ASSERT_TRUE(demo::BuildDemoData(data));
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler([](ErrorReport*) -> std::int16_t { return 1; });
        DisplayReset();
        CanvasReset();
        PaletteReset();
        ScreenReset();
        CanvasSetDefaultDepth(16);
        SpritePackReset();
        ASSERT_EQ(BlendTableCreate(), 1);
        PathsInit();
        ASSERT_TRUE(InitStreams());
        PreloaderReset();
        ResourceCacheReset();
        ResetWorldHooks();
        ResetWorldPartHooks();
        InstallMonks(); // the demo level has a Monk
        resourceDir_ = dir_.Path() + "/Resource/";
        const char* list[] = {resourceDir_.c_str()};
        SetResourceSearchList(1, list);
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(NewTransitionCache(20, 10), 1);
        WorldSlotsInit();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        WorldLoadBaseResources(*world_);
    }
    void TearDown() override {
        DeleteWorld(world_);
        ResetCharacterConstructors();
        ResetWorldPartHooks();
        ResetWorldHooks();
        PreloaderReset();
        ShutdownStreams();
        SetPreloadThrottle(1);
        DeleteImageInfoRegistry();
        DeleteTransitionCache();
        SpritePackReset();
        BlendTableDestroy();
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
    }

    fixtures::TempDir dir_;
    std::string resourceDir_;
    World* world_ = nullptr;
};

TEST_F(DemoWorldTest, TheBaseFilesOpenWithoutAMessageAndTheMasksLoad) {
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
    EXPECT_EQ(world_->maskCount, 2);
    ASSERT_NE(WorldMaskEntryAt(*world_, 1), nullptr);
    EXPECT_EQ(WorldMaskEntryAt(*world_, 1)->width, 20);
    EXPECT_EQ(WorldMaskEntryAt(*world_, 2), nullptr);
    EXPECT_EQ(WorldLoadFont(*world_, 8), 1);
}

TEST_F(DemoWorldTest, TheLevelFileAndTheSetLevelsLoadAndStart) {
    const std::string path = dir_.Path() + "/" + demo::kDemoLevelFile;
    ASSERT_EQ(WorldLoadLevelFile(*world_, path.c_str()), 1);
    ASSERT_EQ(WorldStartLevel(*world_), 1);
    EXPECT_EQ(world_->level->totalGold, fixtures::DemoLevelGold(0));
    ASSERT_EQ(world_->level->startsKind3.size(), 2u);
    EXPECT_EQ(world_->level->startsKind3[1].number, 1);

    LevelSet* set = LoadLevelSet(demo::kDemoSetId);
    ASSERT_NE(set, nullptr);
    WorldSetLevelSet(*world_, set);
    for (std::uint16_t entry = 0; entry < 2; ++entry) {
        LevelSetSetCurrent(*set, entry);
        ASSERT_EQ(WorldLoadLevelFromSet(*world_, LevelSetGetCurrentLevelId(*set)), 1);
        ASSERT_EQ(WorldStartLevel(*world_), 1);
        EXPECT_EQ(world_->level->totalGold, fixtures::DemoLevelGold(entry));
    }
    WorldSetLevelSet(*world_, nullptr);
    DeleteLevelSet(set);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

TEST_F(DemoWorldTest, WhatTheWorldDrawsOfTheFirstLevelMatchesTheGolden) {
    const std::string path = dir_.Path() + "/" + demo::kDemoLevelFile;
    ASSERT_EQ(WorldLoadLevelFile(*world_, path.c_str()), 1);
    ASSERT_EQ(WorldStartLevel(*world_), 1);
    WorldAddMessageLine(*world_, 0, "Gold 3");
    WorldMessageLineTick(*world_);
    Canvas canvas = 0;
    ASSERT_EQ(CanvasCreate(&canvas, (std::uintptr_t{kHeight} << 16) | kWidth, kCanvasOffscreen), 1);
    const Canvas before = CanvasSetCurrent(canvas);
    SetViewOrigin(LevelPixel{-150, 220});
    WorldDraw(*world_, Rect16{0, 0, kWidth, kHeight});
    CanvasSetCurrent(before);

    void* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 bounds;
    ASSERT_EQ(CanvasLockPixels(canvas, &pixels, &pitch, &depth, &bounds), 1);
    ASSERT_EQ(depth, 16);
    std::vector<std::uint8_t> scanlines;
    int lit = 0;
    for (int y = 0; y < kHeight; ++y) {
        scanlines.push_back(0);
        const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const std::uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < kWidth; ++x) {
            const std::uint16_t p = row[x];
            lit += p != 0 ? 1 : 0;
            scanlines.push_back(static_cast<std::uint8_t>((p >> 11) << 3));
            scanlines.push_back(static_cast<std::uint8_t>(((p >> 5) & 0x3F) << 2));
            scanlines.push_back(static_cast<std::uint8_t>((p & 0x1F) << 3));
        }
    }
    CanvasUnlockPixels(canvas);
    CanvasDestroy(&canvas);
    EXPECT_GT(lit, 1000) << "the level's blocks are on the picture";

    const std::string golden = std::string(GP2_SOURCE_DIR) + "/tools/demo/tests/golden/world_draw.png";
    const char* rebaseline = std::getenv("GP2_REBASELINE");
    if (rebaseline != nullptr && std::string(rebaseline) == "1") {
        const auto png = EncodePng(scanlines);
        std::ofstream(golden, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        GTEST_SKIP() << "golden written: " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), {}};
    const auto expected = DecodePng(stored);
    ASSERT_FALSE(expected.empty()) << "no golden at " << golden << " (run with GP2_REBASELINE=1)";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < expected.size() && i < scanlines.size(); ++i) {
        differing += expected[i] != scanlines[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "bytes differing from the golden; GP2_REBASELINE=1 writes it anew";
}

} // namespace
