#include "tools/demo/demo_items.h"

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/sprite_pack.h"
#include "game/world/cell_point.h"
#include "game/world/image_info.h"
#include "game/world/item_kinds.h"
#include "tools/demo/demo_data.h"
#include "tools/fixtures/temp_dir.h"

namespace {

std::int16_t Quiet(ErrorReport*) {
    return 1;
}

TEST(DemoItemsTest, GoldAndBombsFindTheirPicturesAndPlayTheirStates) {
    fixtures::TempDir dir;
    demo::DemoData data(dir.Path());
    ASSERT_TRUE(data.MakeFolder("Resource"));
    ASSERT_TRUE(demo::BuildDemoData(data));

    FileInit();
    ASSERT_EQ(MemHandleInit(1000, 200), 1);
    ResourceFileInit();
    ResourceManagerInit();
    ErrorHandlerReset();
    SetDefaultErrorHandler(Quiet);
    CellPointReset();
    const std::string path = dir.Path() + "/" + demo::kDemoItemsFile;
    ASSERT_NE(OpenResourceFileRef(path.c_str(), 0), 0u);
    ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
    ASSERT_EQ(ImageInfoRegistryAddFile(demo::kDemoItemTable), 1);
    {
        Item* gold = CreateItem(kItemKindGold, 0xFFFF);
        ItemPlace(*gold, {2, 2, 2}, 0, 0);
        EXPECT_EQ(gold->animationId, 100u);
        ASSERT_NE(gold->spritePack, 0u);
        EXPECT_EQ(SpritePackFrameCount(gold->spritePack), 3);
        ASSERT_NE(gold->sequence, nullptr);
        gold->QueueAnimation(kAnimGoldIdle, 0);
        for (int i = 0; i < 12; ++i) {
            gold->Update(0);
        }
        EXPECT_EQ(gold->animationId, 100u); // the glint ends on the lying animation

        for (std::uint16_t pattern = 1; pattern <= demo::kDemoBombPatterns; ++pattern) {
            SCOPED_TRACE(pattern);
            Item* item = CreateItem(kItemKindBomb, pattern);
            auto* bomb = static_cast<Bomb*>(item);
            ItemPlace(*bomb, {4, 4, 4}, 0, 0);
            EXPECT_EQ(bomb->LookUpImage(), static_cast<std::uint32_t>(demo::kDemoBombPack + pattern - 1));
            ASSERT_NE(bomb->spritePack, 0u);
            ASSERT_EQ(bomb->IsTakeable(), 1);
            bomb->ItemOnTaken(); // no level: nothing below is open, so it rests
            EXPECT_EQ(bomb->animationId, kBombResting);
            int steps = 0;
            while ((bomb->itemFlags & kItemRemove) == 0 && steps < 40) {
                bomb->Update(0);
                ++steps;
            }
            EXPECT_EQ(steps, kBombFuseSteps);
            DeleteItemRef(item);
        }
        DeleteItemRef(gold);
    }
    DeleteImageInfoRegistry();
    ResourceManagerShutdown();
    ResourceFileInit();
    MemHandleShutdown();
    FileInit();
    ErrorHandlerReset();
}

} // namespace
