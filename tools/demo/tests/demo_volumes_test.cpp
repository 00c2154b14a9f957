/*
 * Writes a volume record into memory, one skin in each of three slots, and reads it back through a
 * byte stream to see that the skins find their pictures in the demo's resources and that the
 * volume's flags follow from them. It then takes the pictures away and checks what the volume
 * shows instead. The resources are opened first and outlive the volume, which is deleted at the
 * end of the inner block.
 */
#include "tools/demo/demo_volumes.h"

#include <gtest/gtest.h>

#include "engine/core/byte_stream.h"
#include "engine/display/sprite_pack.h"
#include "game/world/volume.h"
#include "tools/demo/tests/demo_resources.h"
#include "tools/fixtures/volume_record.h"

namespace {

TEST(DemoVolumesTest, AVolumeOfTheDemoSkinsLoadsAndShowsItsBlocks) {
    DemoResources resources(demo::kDemoVolumesFile, demo::kDemoSkinTable);
    ASSERT_TRUE(resources.Opened());
    {
        fixtures::VolumeRecordSpec spec;
        spec.cell = {2, 3, 4};
        for (int slot = 0; slot < 3; ++slot) {
            fixtures::SkinRecordSpec skin;
            skin.slot = static_cast<std::uint8_t>(slot);
            // Entry 0 of the table is passed over: slot 0 takes entry 1 and slot 2 takes entry 3.
            skin.baseAnimation = demo::kDemoSkins[slot + 1];
            spec.slots[slot] = {skin};
        }
        std::vector<std::uint8_t> bytes = fixtures::VolumeRecordBytes(spec, 23);
        ByteStream s;
        ByteStreamOpenMemory(s, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        // The record opens with two 16-bit words. The first is dropped and the second picks the
        // volume's class, so both must be consumed before Read takes over the stream.
        ByteStreamReadU16(s);
        Volume* v = CreateVolumeByKind(ByteStreamReadU16(s));
        ASSERT_NE(v, nullptr);
        ASSERT_EQ(v->Read(s, 23), 1);
        for (int slot = 0; slot < 3; ++slot) {
            ASSERT_EQ(VolumeSkinCount(*v, slot), 1) << slot;
            VolumeSkin* skin = VolumeGetSkin(*v, slot, 0);
            ASSERT_EQ(skin->SetAnimation(skin->baseAnimation, 0, kAnimForward, 1), 1) << slot;
            ASSERT_NE(skin->spritePack, 0u);
            ASSERT_NE(skin->sequence, nullptr);
            Rect16 r;
            SpritePackFrameRect(r, skin->spritePack, 0, 0, 0, 0);
            EXPECT_EQ(r, MakeRect16(0, 0, 40, 54));
        }
        // Stone and glass block every way; the mesh passes everywhere but is not the slot-0 base.
        EXPECT_EQ(v->passMask, 0);
        EXPECT_NE(v->volumeFlags & kVolumePlainBlock, 0u);
        EXPECT_NE(v->volumeFlags & kVolumeSeeThrough, 0u);
        // A volume whose pictures are all gone falls back to the default block.
        VolumeRemoveSkin(*v, 1, 0);
        VolumeRemoveSkin(*v, 2, 0);
        VolumeGetSkin(*v, 0, 0)->animationId = 1;
        v->ReplaceSkins(0);
        // The count is still one: the default block takes the place of the old skin in slot 0 and
        // does not join it.
        ASSERT_EQ(VolumeSkinCount(*v, 0), 1);
        EXPECT_EQ(VolumeGetSkin(*v, 0, 0)->baseAnimation, demo::kDemoSkinDefault);
        EXPECT_NE(VolumeGetSkin(*v, 0, 0)->spritePack, 0u);
        DeleteVolumeRef(v);
    }
}

} // namespace
