#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "engine/display/sprite_pack.h"
#include "game/world/character_list.h"
#include "game/world/level.h"
#include "game/world/monk.h"
#include "game/world/object_factory.h"
#include "tools/demo/tests/demo_resources.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/monk_animations.h"

namespace {

TEST(DemoMonksTest, TheMonkFindsItsSequencesPictureAndAColouringForEveryViewMode) {
    DemoResources resources("Resource/GBG.KVX", 40000);
    ASSERT_TRUE(resources.Opened());
    Monk monk;
    for (std::uint32_t state : {1000u, 1003u, 101u, 302u, 700u, 808u}) {
        ASSERT_EQ(monk.SetAnimation(state, 0, kAnimForward, 0), 1) << state;
        EXPECT_NE(monk.sequence, nullptr) << state;
        EXPECT_EQ(monk.LookUpImage(), fixtures::kMonkPicture) << state;
        EXPECT_NE(monk.spritePack, 0u) << state;
    }
    for (std::uint16_t mode : {kMonkSeesInRange, kMonkSeesAll, kMonkSeesNothing}) {
        monk.viewMode = mode;
        MonkUpdateLook(monk);
        EXPECT_GE(monk.index, 0) << mode;
        EXPECT_NE(monk.colours, nullptr) << mode;
    }
}

TEST(DemoMonksTest, TheDemoLevelsMonkHasTwoWaypointsOnWaypointItemsAndAPath) {
    DemoResources resources("Resource/GBG.KVX", 40000);
    ASSERT_TRUE(resources.Opened());
    InstallMonks();
    for (int variant = 0; variant < 2; ++variant) {
        const fixtures::LevelFileSpec spec = fixtures::DemoLevel(variant);
        int waypointItems = 0;
        for (const auto& item : *spec.items) {
            waypointItems += item.kind == 2 ? 1 : 0;
        }
        EXPECT_EQ(waypointItems, 2);
        const std::vector<std::uint8_t> bytes = fixtures::LevelFileBytes(spec);
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        Level* level = ReadLevel(s);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(level->characters, nullptr);
        ASSERT_EQ(level->characters->count, 1);
        Monk* monk = MonkOf(*level->characters->Get(0));
        ASSERT_NE(monk, nullptr);
        EXPECT_EQ(monk->waypoints->count, 2);
        EXPECT_EQ(MonkPathCount(*monk), 2);
        DeleteLevel(level);
    }
    ResetCharacterConstructors();
}

} // namespace
