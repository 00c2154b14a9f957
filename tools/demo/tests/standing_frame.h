#pragma once

// Where a frame of a sprite pack stands when it is drawn at a cell's projected point: characters and items
// are drawn with their frame's hot spot there, as volumes are, so a figure or a thing lying in the cell has
// its lowest row on the top face of the volume below, centred over it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/resource_manager.h"
#include "engine/display/sprite_pack.h"
#include "tools/demo/demo_themes.h"
#include "tools/demo/tests/demo_resources.h"
#include "tools/fixtures/xpk_writer.h"

namespace standing {

struct Foot {
    int lowest = -1000; // the lowest row with an opaque pixel
    int left = 1000;    // that row's leftmost and rightmost opaque pixels
    int right = -1000;
};

inline Foot FootOf(SpritePackHandle pack, std::uint16_t frame) {
    Foot foot;
    for (int y = -60; y < 80; ++y) {
        for (int x = -40; x < 80; ++x) {
            if (SpritePackHitTest(std::int16_t(x), std::int16_t(y), pack, frame, 0, 0, 0) == 0) {
                continue;
            }
            if (y > foot.lowest) {
                foot.lowest = y;
                foot.left = foot.right = x;
            } else if (y == foot.lowest) {
                foot.left = std::min(foot.left, x);
                foot.right = std::max(foot.right, x);
            }
        }
    }
    return foot;
}

// Every frame of the pack of that id stands on the floor of its cell.
inline void ExpectEveryFrameOnTheFloor(std::uint16_t id) {
    SpritePackHandle pack = SpritePackGet(id);
    ASSERT_NE(pack, 0u) << id;
    for (std::uint16_t frame = 0; frame < SpritePackFrameCount(pack); ++frame) {
        const Foot foot = FootOf(pack, frame);
        EXPECT_EQ(foot.lowest, fixtures::kCellFloorY) << id << " frame " << frame;
        EXPECT_LE(foot.left, fixtures::kCellFloorX) << id << " frame " << frame;
        EXPECT_GE(foot.right, fixtures::kCellFloorX - 1) << id << " frame " << frame;
    }
    SpritePackRelease(&pack);
}

// Every frame of the packs of those ids stands on the floor: the ones the open files hold, and those of each
// theme's graphics file opened on top of them in turn (the ones a level of that theme shows).
inline void ExpectOnTheFloorInEveryTheme(const DemoResources& resources, const std::vector<std::uint16_t>& ids) {
    const auto expectOnTheFloor = [&] {
        for (std::uint16_t id : ids) {
            ExpectEveryFrameOnTheFloor(id);
        }
    };
    expectOnTheFloor();
    for (int theme = 0; theme < demo::kDemoThemeCount; ++theme) {
        SCOPED_TRACE(theme);
        const ResourceFileRef ref = resources.Open(demo::DemoThemeGraphicsFile(theme));
        ASSERT_NE(ref, 0u);
        expectOnTheFloor();
        CloseResourceFileRef(ref);
    }
}

} // namespace standing
