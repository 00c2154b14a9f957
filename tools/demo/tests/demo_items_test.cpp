#include "tools/demo/demo_items.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/display/sprite_pack.h"
#include "game/world/cell_point.h"
#include "game/world/item_kinds.h"
#include "tools/demo/tests/demo_resources.h"
#include "tools/demo/tests/standing_frame.h"

namespace {

TEST(DemoItemsTest, GoldAndBombsFindTheirPicturesAndPlayTheirStates) {
    DemoResources resources(demo::kDemoItemsFile, demo::kDemoItemTable);
    ASSERT_TRUE(resources.Opened());
    CellPointReset();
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
}

// Items are drawn at their cell's projected point, as characters are: the gold and every bomb, the common
// ones and each theme's, lie on the floor of their cell rather than beside it.
TEST(DemoItemsTest, GoldAndBombsLieOnTheFloorOfTheirCell) {
    DemoResources resources(demo::kDemoItemsFile, demo::kDemoItemTable);
    ASSERT_TRUE(resources.Opened());
    std::vector<std::uint16_t> packs = {demo::kDemoGoldPack};
    for (int pattern = 0; pattern < demo::kDemoBombPatterns; ++pattern) {
        packs.push_back(static_cast<std::uint16_t>(demo::kDemoBombPack + pattern));
    }
    standing::ExpectOnTheFloorInEveryTheme(resources, packs);
}

} // namespace
