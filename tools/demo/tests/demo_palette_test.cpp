/*
 * Walks the demo's skin table once, checking the order of its records and building a real skin
 * from each palette record to see that it finds its picture. The palette groups met on the way are
 * collected and compared as a whole at the end.
 */
#include "tools/demo/demo_palette.h"

#include <set>

#include <gtest/gtest.h>

#include "game/world/image_info.h"
#include "game/world/volume_skin.h"
#include "tools/demo/demo_volumes.h"
#include "tools/demo/tests/demo_resources.h"

namespace {

TEST(DemoPaletteTest, TheSkinTableOffersEveryPaletteListAndItsSkinsShowTheirBlocks) {
    DemoResources resources(demo::kDemoVolumesFile, demo::kDemoSkinTable);
    ASSERT_TRUE(resources.Opened());
    const ImageInfoTable* table = GetImageInfoRegistry()->Get(0);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->tableId, kImageTableSkins);
    std::set<std::uint16_t> groups;
    std::uint32_t previous = 0;
    for (int i = 0; i < table->count; ++i) {
        const ImageInfoRecord& record = table->records[static_cast<std::size_t>(i)];
        // Looked up by binary search: the ids stay ascending with the palette's added.
        EXPECT_GT(record.animationId, previous);
        previous = record.animationId;
        if (record.animationId < demo::kDemoPaletteFirstSkin) {
            continue;
        }
        // Values 0 and 3 are read below, so a record needs at least four.
        ASSERT_GE(record.extraCount, 4) << record.animationId;
        // A set drops repeats, so the final comparison fails on a missing or an unexpected group
        // but not on several skins sharing one.
        groups.insert(ImageInfoExtraValue(&record, 3));
        // One value packs two skin arguments: the low byte is the first and the high byte the
        // third. For example, 0x0102 gives 2 and 1.
        const std::uint16_t place = ImageInfoExtraValue(&record, 0);
        VolumeSkin* skin = CreateSkin(static_cast<std::int8_t>(place & 0xFF), record.animationId,
                                      static_cast<std::uint8_t>(place >> 8), ImageInfoSkinFlags(&record));
        ASSERT_NE(skin, nullptr);
        EXPECT_EQ(skin->SetAnimation(record.animationId, 0, kAnimForward, 1), 1) << record.animationId;
        EXPECT_NE(skin->spritePack, 0u) << record.animationId;
        DeleteSkinRef(skin);
    }
    // Kind-4 volumes (4, 20), kind-5 and plain volumes (9, 10, 22), single skins (0, 1, 2 and the path 12).
    EXPECT_EQ(groups, (std::set<std::uint16_t>{0, 1, 2, 4, 9, 10, 12, 20, 22}));
}

} // namespace
