#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "engine/display/sprite_pack.h"
#include "game/world/player.h"
#include "tools/demo/tests/demo_resources.h"
#include "tools/fixtures/monk_animations.h"
#include "tools/fixtures/player_animations.h"
#include "tools/fixtures/xpk_writer.h"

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

// Characters are drawn with their frame's hot spot at their cell's projected point, as volumes are. Every
// frame of the players' and the Monk's pictures must then stand on the floor of that cell: its lowest row
// on the top face of the volume below, the figure centred over it.
TEST(DemoPlayersTest, EveryFigureStandsOnTheFloorOfItsCell) {
    struct Case {
        const char* file;
        std::uint16_t table;
        std::vector<std::uint16_t> packs;
    };
    const Case cases[] = {
        {"Resource/GGPS.KVX",
         20000,
         {fixtures::kPlayerPictureA, fixtures::kPlayerPictureShared, fixtures::kPlayerPictureB, 28000, 28001, 28002,
          28003}},
        {"Resource/GBG.KVX", 40000, {fixtures::kMonkPicture, 48000, 48001, 48002}},
    };
    for (const Case& c : cases) {
        DemoResources resources(c.file, c.table);
        ASSERT_TRUE(resources.Opened()) << c.file;
        for (std::uint16_t id : c.packs) {
            SpritePackHandle pack = SpritePackGet(id);
            ASSERT_NE(pack, 0u) << id;
            for (std::uint16_t frame = 0; frame < SpritePackFrameCount(pack); ++frame) {
                int lowest = -1000;
                int left = 1000;
                int right = -1000;
                for (int y = -60; y < 80; ++y) {
                    for (int x = -40; x < 80; ++x) {
                        if (SpritePackHitTest(std::int16_t(x), std::int16_t(y), pack, frame, 0, 0, 0) == 0) {
                            continue;
                        }
                        if (y > lowest) {
                            lowest = y;
                            left = right = x;
                        } else if (y == lowest) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                        }
                    }
                }
                EXPECT_EQ(lowest, fixtures::kCellFloorY) << id << " frame " << frame;
                EXPECT_LE(left, fixtures::kCellFloorX) << id << " frame " << frame;
                EXPECT_GE(right, fixtures::kCellFloorX - 1) << id << " frame " << frame;
            }
            SpritePackRelease(&pack);
        }
    }
}

} // namespace
