/*
 * Checks how a sprite variant picks its pack, falls back when that pack is missing and lets go of
 * the pack it held. The id asked for is the owner's base id plus the signed variant number, and
 * each byte-coded pack opened in SetUp carries its own id as first colour. The tests therefore
 * read the index and the colour table to see which pack was taken, and ask the resource manager
 * whether an old one is still in use.
 */
#include "game/world/sprite_variant.h"

#include <gtest/gtest.h>

#include "game/world/tests/world_resources.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

// Byte-coded packs whose first colour names their id, so a test sees which one a variant holds.
std::vector<std::uint8_t> Pack(std::uint16_t format, std::uint16_t firstColour) {
    fixtures::XpkPack pack;
    pack.format = format;
    // Word-coded packs are given no colours, which the 7190 case relies on.
    if (format == fixtures::kXpkByteCoded) {
        pack.colours = {firstColour, 0x001F};
    }
    const fixtures::XpkPixel pixel{fixtures::XpkPixel::kOpaque, 1, 0};
    pack.frames = {fixtures::XpkFrameFromPixels(format, {{pixel, pixel}})};
    // An odd first colour passes true as the second argument. Among the packs opened here that is
    // 28127 alone.
    return fixtures::WriteXpk(pack, firstColour % 2 == 1);
}

// Supplies the base id that the variant number is added to.
class Owner : public SpriteVariant {
public:
    explicit Owner(std::uint32_t base) : base_(base) {}
    std::uint32_t SpriteVariantBaseId() const override { return base_; }

private:
    std::uint32_t base_;
};

class SpriteVariantTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        OpenResources({
            fixtures::MakeResource("XPK", 28000, Pack(fixtures::kXpkByteCoded, 28000 & 0x7FFF)),
            fixtures::MakeResource("XPK", 28002, Pack(fixtures::kXpkByteCoded, 28002 & 0x7FFF)),
            fixtures::MakeResource("XPK", 28127, Pack(fixtures::kXpkByteCoded, 28127 & 0x7FFF)),
            fixtures::MakeResource("XPK", 27872, Pack(fixtures::kXpkByteCoded, 27872 & 0x7FFF)),
            fixtures::MakeResource("XPK", 7190, Pack(fixtures::kXpkWordCoded, 0)),
        });
    }
};

TEST_F(SpriteVariantTest, SetHoldsTheVariantElseTheBaseElseNothing) {
    struct Case {
        std::uint32_t base;
        std::int8_t asked;
        std::int8_t index;
        int firstColour; // -1: no table
    };
    for (const Case& c : std::vector<Case>{
             {28000, 2, 2, 28002 & 0x7FFF},
             {28000, 3, 0, 28000 & 0x7FFF}, // 28003 is missing
             {28000, 0, 0, 28000 & 0x7FFF},
             {30000, 1, -1, -1}, // neither 30001 nor 30000
             {7190, 0, 0, -1},   // a word-coded pack has no colour table
         }) {
        Owner owner(c.base);
        SpriteVariantSet(owner, c.asked);
        EXPECT_EQ(owner.index, c.index) << c.base << " " << int(c.asked);
        if (c.firstColour < 0) {
            EXPECT_EQ(owner.colours, nullptr);
        } else {
            ASSERT_NE(owner.colours, nullptr);
            EXPECT_EQ(owner.colours[0], c.firstColour);
            EXPECT_TRUE(MemHandleIsLocked(owner.pack));
        }
        // A pack is held whenever an index was found, even for 7190, which has a pack but no
        // colours.
        EXPECT_EQ(owner.pack == 0, c.index == -1);
    }
}

// The index is a signed byte, so 127 + 1 wraps to -128 and the id becomes 28000 - 128 = 27872.
// That pack exists, so there is no fall back to index 0.
TEST_F(SpriteVariantTest, StepFrom127AsksForMinus128) {
    Owner owner(28000);
    SpriteVariantSet(owner, 127);
    ASSERT_EQ(owner.index, 127);
    SpriteVariantStep(owner, 1);
    EXPECT_EQ(owner.index, -128);
    ASSERT_NE(owner.colours, nullptr);
    EXPECT_EQ(owner.colours[0], 27872 & 0x7FFF);
}

TEST_F(SpriteVariantTest, ReplacingAPackReleasesTheOldOne) {
    Owner owner(28000);
    SpriteVariantSet(owner, 2);
    // In use while the owner holds it, which gives the 0 after the replacement its meaning.
    EXPECT_EQ(IsResourceInUse(ResourceTypeTag("XPK"), 28002), 1);
    SpriteVariantSet(owner, 0);
    EXPECT_EQ(IsResourceInUse(ResourceTypeTag("XPK"), 28002), 0);
    // Id 0 asks for no pack: the call returns null, clears the handle and releases 28000.
    EXPECT_EQ(SpriteVariantUsePack(owner, 0), nullptr);
    EXPECT_EQ(owner.pack, 0u);
    EXPECT_EQ(IsResourceInUse(ResourceTypeTag("XPK"), 28000), 0);
}

} // namespace
