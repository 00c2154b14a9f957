#include <gtest/gtest.h>

#include "engine/display/sprite_pack.h"
#include "game/world/player.h"
#include "tools/demo/tests/demo_resources.h"
#include "tools/fixtures/player_animations.h"

namespace {

TEST(DemoPlayersTest, BothPlayersFindTheirSequencesAndPicturesPlayerBThroughItsFallbacks) {
    DemoResources resources("Resource/GGPS.KVX", 20000);
    ASSERT_TRUE(resources.Opened());
    PlayerA a;
    ASSERT_EQ(a.SetAnimation(1000, 0, kAnimForward, 0), 1);
    EXPECT_NE(a.sequence, nullptr);
    EXPECT_EQ(a.LookUpImage(), fixtures::kPlayerPictureA);
    EXPECT_NE(a.spritePack, 0u);
    PlayerB b;
    // Its own standing sequence and picture; running is PlayerA's sequence, with a picture of its own.
    ASSERT_EQ(b.SetAnimation(1000, 0, kAnimForward, 0), 1);
    EXPECT_EQ(b.SequenceId(1000), 31000u);
    EXPECT_EQ(b.LookUpImage(), fixtures::kPlayerPictureB);
    EXPECT_NE(b.spritePack, 0u);
    ASSERT_EQ(b.SetAnimation(100, 0, kAnimForward, 0), 1);
    EXPECT_EQ(b.SequenceId(100), 20100u);
    EXPECT_NE(b.sequence, nullptr);
    // The idle look has no PlayerB picture: the one 10000 lower is shown.
    ASSERT_EQ(b.SetAnimation(1004, 0, kAnimForward, 0), 1);
    EXPECT_EQ(b.LookUpImage(), fixtures::kPlayerPictureShared + 10000u);
    EXPECT_NE(b.spritePack, 0u);
    // Every colour has its pack.
    for (std::int8_t colour = 0; colour < fixtures::kPlayerColours; ++colour) {
        SpriteVariantSet(a, colour);
        EXPECT_EQ(a.index, colour);
    }
}

} // namespace
