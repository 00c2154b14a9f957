/*
 * Loads the two gem animations from the demo's object resources and steps each through two full
 * periods, recording its translucency after every update. The checks then pick the updates on both
 * sides of a change, so a pulse that is one step early or late fails.
 */
#include "tools/demo/demo_objects.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/display/sprite_pack.h"
#include "game/world/image_element.h"
#include "tools/demo/tests/demo_resources.h"

namespace {

class LoopingElement : public ImageElement {
public:
    // Uses the animation id itself as the sequence id, so a test can name a loop directly.
    std::uint32_t SequenceId(std::uint32_t animation) override { return animation; }
};

TEST(DemoObjectsTest, ImageTableZeroAndItsLoopsLoad) {
    DemoResources resources(demo::kDemoObjectsFile, demo::kDemoImageTable);
    ASSERT_TRUE(resources.Opened());
    {
        for (std::uint32_t animation : {demo::kDemoAnimGem, demo::kDemoAnimGemMirrored}) {
            SCOPED_TRACE(animation);
            LoopingElement e;
            ASSERT_EQ(e.SetAnimation(animation, 0, 1, 0), 1);
            ASSERT_NE(e.spritePack, 0u);
            EXPECT_EQ(SpritePackFrameCount(e.spritePack), 3);
            ASSERT_NE(e.sequence, nullptr);
            EXPECT_EQ(e.imageKind, kImageKindSprite | kImageKindClock);
            EXPECT_EQ((e.flags & kImageMirrored) != 0, animation == demo::kDemoAnimGemMirrored);
            // The pulse: translucent from a third of the period, opaque from two thirds, and round again.
            const int period = animation == demo::kDemoAnimGem ? 30 : 45;
            std::vector<int> seen;
            // Entry i holds the value after update i + 1. For period 30 the change shows at entry
            // 9, the tenth update, and again at entry 39; the 61st update leaves the clock at 1.
            for (int i = 0; i < 2 * period + 1; ++i) {
                e.Update(0);
                seen.push_back(e.translucency);
            }
            EXPECT_EQ(e.clock, 1);
            EXPECT_EQ(e.animationId, animation);
            EXPECT_EQ(seen[period / 3 - 1], animation == demo::kDemoAnimGem ? 50 : 30);
            EXPECT_EQ(seen[period / 3 - 2], 0);
            EXPECT_EQ(seen[2 * period / 3 - 1], 0);
            EXPECT_EQ(seen[period + period / 3 - 1], seen[period / 3 - 1]);
        }
    }
}

} // namespace
