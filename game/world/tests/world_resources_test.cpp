/*
 * Runs the world's file slots and preload queue on small packed files written to a temporary
 * directory. A request puts a slot in the queue, WorldResourcesStep moves the queue on, and
 * PreloadIdle does the loading between steps. Tables from a loaded file can then be found in
 * memory or in the transition cache until its slot is closed. Slots, streams and preloader are
 * shared by the whole process, so the fixture sets them up afresh for each test.
 */
#include "game/world/world_resources.h"

#include "engine/core/chunk_stream.h"
#include "engine/core/paths.h"
#include "engine/core/resource_cache.h"
#include "engine/core/resource_preloader.h"
#include "game/world/tests/world_resources.h"
#include "platform/testing.h"
#include "tools/fixtures/anim_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fixtures::MakeResource;

// Builds on the base fixture, whose memory handles and resource manager must be running before the
// streams, registry and slots are set up.
class WorldCatalogueTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        PathsInit();
        ASSERT_TRUE(InitStreams());
        PreloaderReset();
        ResourceCacheReset();
        SetPreloadThrottle(0);
        searchDir_ = dir_.Path() + "/";
        // The pointer comes from a member string, so it stays valid for the whole test.
        const char* list[] = {searchDir_.c_str()};
        SetResourceSearchList(1, list);
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(NewTransitionCache(20, 10), 1);
        WorldSlotsInit();
        // Boxes left by an earlier test would upset the tests that count messages.
        platform::testing::ClearShownBoxes();
    }
    void TearDown() override {
        // Files are closed first, while the streams and the resource manager they depend on still
        // run; the base fixture shuts down last.
        CloseWorldResources(resources_);
        PreloaderReset();
        ShutdownStreams();
        SetPreloadThrottle(1);
        WorldResourceTest::TearDown();
    }
    // Only writes the file, unlike OpenResources, so the code under test has to find and open it
    // through the search list.
    void Pack(const std::string& name, const std::vector<fixtures::PackedResource>& resources) {
        const auto bytes = fixtures::BuildKvx(resources);
        std::ofstream(dir_.File(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static std::vector<std::uint8_t> Table(std::uint16_t table) {
        return fixtures::WriteRdt(table, {{10, 1000, 0, 0, 4, {}}});
    }
    // Steps the catalogue and the preloader until the catalogue has nothing left; the steps taken.
    int Drain() {
        // The cap of 1000 keeps a queue that never empties from hanging the test. Callers check
        // for a result below 1000 to tell a finished drain from a stopped one.
        int steps = 0;
        while (WorldResourcesStep(resources_) != 0 && steps < 1000) {
            PreloadIdle();
            ++steps;
        }
        return steps;
    }

    std::string searchDir_;
    WorldResources resources_;
};

TEST_F(WorldCatalogueTest, ThemesNameTheirGraphicsFiles) {
    const char* stems[] = {"MonaW",  "WackyW", "TubeW", "AlienW", "JungleW",
                           "BuildW", "GearW",  "MallW", "IntroW", "CreditW"};
    for (int theme = 0; theme < kWorldThemeCount; ++theme) {
        EXPECT_STREQ(WorldThemeStem(theme), stems[theme]);
    }
    EXPECT_EQ(WorldThemeStem(10), nullptr);
    EXPECT_EQ(WorldThemeStem(-1), nullptr);

    Pack("IntroWG.KVX", {MakeResource("Rdt", 1000, Table(0))});
    Pack("IntroWA.KVX", {MakeResource("DAT", 1, {1, 2, 3})});
    // Theme 8 has the stem IntroW, which gives IntroWG.KVX for the graphics and IntroWA.KVX for
    // the second file.
    ASSERT_EQ(OpenWorldGraphics(resources_, 8), 1);
    // A reference, so the later checks see what the failed open and the close do to the same slot.
    const ResourceFileSlot& graphics = GetWorldSlot(kSlotWorldGraphics);
    EXPECT_STREQ(graphics.name, "IntroWG.KVX");
    EXPECT_NE(graphics.file, 0u);
    EXPECT_TRUE(InMemory("Rdt", 1000)) << "the world's table goes into the registry at once";
    EXPECT_STREQ(GetWorldSlot(kSlotWorldSecond).name, "IntroWA.KVX");
    // The second file is not opened along with the graphics but waits at the head of the queue.
    EXPECT_EQ(resources_.queue[0], &GetWorldSlot(kSlotWorldSecond));

    EXPECT_EQ(OpenWorldGraphics(resources_, 10), 0);
    EXPECT_STREQ(graphics.name, "IntroWG.KVX") << "a theme outside the ten changes nothing";
    CloseWorldFiles();
    EXPECT_EQ(graphics.file, 0u);
    EXPECT_FALSE(InMemory("Rdt", 1000));
}

TEST_F(WorldCatalogueTest, TheQueueIsFirstInFirstOutAndHoldsTwentyFive) {
    // One slot more than the queue holds. The vector gets its full size at once because the queue
    // keeps pointers to slots, which growth would leave dangling.
    std::vector<ResourceFileSlot> slots(kPreloadQueueSize + 1);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::string name = "F" + std::to_string(i) + ".KVX";
        Pack(name, {MakeResource("DAT", static_cast<std::uint16_t>(100 + i), std::vector<std::uint8_t>(300, 7))});
        ResourceFileSlotInit(slots[i], name.c_str(), nullptr, nullptr);
    }
    for (int i = 0; i < kPreloadQueueSize; ++i) {
        EXPECT_EQ(QueueResourcePreload(resources_, slots[static_cast<std::size_t>(i)]), 1);
    }
    EXPECT_EQ(QueueResourcePreload(resources_, slots.back()), 0) << "a full queue drops the request";
    std::vector<std::size_t> order;
    std::vector<std::size_t> loaded;
    for (int steps = 0; WorldResourcesStep(resources_) != 0 && steps < 1000; ++steps) {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            // A slot can stay in preloading over several steps; comparing with the last entry
            // records it once per turn.
            if (slots[i].preloading != 0 && (order.empty() || order.back() != i)) {
                order.push_back(i);
            }
            // Done files are closed, as the file layer holds only 16 open at a time.
            if (slots[i].loaded != 0 && slots[i].file != 0) {
                loaded.push_back(i);
                CloseResourceFileRef(slots[i].file);
                slots[i].file = 0;
            }
        }
        PreloadIdle();
    }
    ASSERT_EQ(order.size(), static_cast<std::size_t>(kPreloadQueueSize));
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], i);
    }
    EXPECT_EQ(loaded.size(), static_cast<std::size_t>(kPreloadQueueSize));
    // The dropped request left no trace: the 26th slot was never loaded.
    EXPECT_EQ(slots.back().loaded, 0);
    EXPECT_EQ(QueueResourcePreload(resources_, slots[0]), 0) << "a loaded slot is not queued again";
    for (ResourceFileSlot& slot : slots) {
        ResourceFileSlotClose(slot);
    }
}

// The missing file is queued ahead of the good one, so the good one loads only if the queue moves
// past the failure.
TEST_F(WorldCatalogueTest, AMissingFileGivesOneMessageAndTheWaitEnds) {
    Pack("Here.KVX", {MakeResource("DAT", 5, std::vector<std::uint8_t>(100, 1))});
    ResourceFileSlot gone;
    ResourceFileSlot here;
    ResourceFileSlotInit(gone, "Gone.KVX", nullptr, nullptr);
    ResourceFileSlotInit(here, "Here.KVX", nullptr, nullptr);
    QueueResourcePreload(resources_, gone);
    QueueResourcePreload(resources_, here);
    EXPECT_LT(Drain(), 1000);
    const auto& boxes = platform::testing::ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Didn't Find File: Gone.KVX");
    EXPECT_EQ(gone.file, 0u);
    EXPECT_EQ(gone.loaded, 0);
    EXPECT_EQ(here.loaded, 1);
    ResourceFileSlotClose(here);
}

TEST_F(WorldCatalogueTest, TheGameStartSetPreloadsItsTablesAndClosingReleasesThem) {
    Pack("GOA.KVX", {MakeResource("DAT", 1, {1})});
    Pack("GOG.KVX", {MakeResource("Rdt", 7000, Table(0)), MakeResource("Rdt", 100, Table(1))});
    Pack("GMA.KVX", {MakeResource("DAT", 2, {2})});
    Pack("GGPS.KVX", {MakeResource("Rdt", 20000, Table(2)),
                      MakeResource("Tsd", 20010, fixtures::WriteTsd({{10, 0, 20, 0, 30, 0}}))});
    Pack("GMG.KVX", {MakeResource("DAT", 3, {3})});
    Pack("GBA.KVX", {MakeResource("DAT", 4, {4})});
    Pack("GBG.KVX", {MakeResource("Rdt", 40000, Table(3)),
                     MakeResource("Tsd", 40010, fixtures::WriteTsd({{10, 0, 20, 0, 30, 0}}))});
    Pack("BGrounds.KVX", {MakeResource("DAT", 5, {5})});
    // The predicate accepts kind 1 alone.
    StartWorldResources(resources_, [](int kind) { return kind == 1; });
    std::vector<std::string> queued;
    // Unused queue entries are null; the others are read from the head, so the names come out in
    // loading order.
    for (const ResourceFileSlot* slot : resources_.queue) {
        if (slot != nullptr) {
            queued.emplace_back(slot->name);
        }
    }
    EXPECT_EQ(queued,
              (std::vector<std::string>{"GOA.KVX", "GOG.KVX", "GMA.KVX", "GGPS.KVX", "GMG.KVX", "GBA.KVX", "GBG.KVX"}));
    // The backgrounds file is opened directly and is absent from the queue list above.
    EXPECT_NE(GetWorldSlot(kSlotBackgrounds).file, 0u);
    EXPECT_LT(Drain(), 1000);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
    for (const char* type : {"Rdt"}) {
        for (std::uint16_t id : {7000, 100, 20000, 40000}) {
            EXPECT_TRUE(InMemory(type, id)) << id;
        }
    }
    EXPECT_NE(TransitionCacheGet(20010), nullptr);
    // Closing one slot releases that file's own tables, 20000 and 20010, while 7000 from GOG.KVX
    // stays.
    ResourceFileSlotClose(GetWorldSlot(kSlotGgps));
    EXPECT_FALSE(InMemory("Rdt", 20000));
    EXPECT_FALSE(InMemory("Tsd", 20010));
    EXPECT_TRUE(InMemory("Rdt", 7000));
}

} // namespace
