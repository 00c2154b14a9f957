#pragma once

// Image elements over a small world: one sprite pack with an asymmetric frame, and image-info table 0
// naming it for a few animations (plain, mirrored, never hidden, a missing pack).
#include <vector>

#include "engine/display/sprite_pack.h"
#include "game/world/image_element.h"
#include "game/world/image_info.h"
#include "game/world/tests/world_resources.h"
#include "tools/fixtures/anim_tables.h"
#include "tools/fixtures/xmv_writer.h"
#include "tools/fixtures/xpk_writer.h"

inline constexpr std::uint32_t kAnimPlain = 10;
inline constexpr std::uint32_t kAnimMirrored = 11;
inline constexpr std::uint32_t kAnimNeverHidden = 12;
inline constexpr std::uint32_t kAnimMissingPack = 13;
inline constexpr std::uint32_t kAnimScript = 14;
inline constexpr std::uint32_t kAnimScriptMirrored = 15;
inline constexpr std::uint32_t kAnimUnlisted = 99;
inline constexpr std::uint16_t kTestPack = 2000;
inline constexpr std::uint16_t kTestScript = 3000;

// Three opaque pixels in a cell of 8 x 2, one pixel in from the cell's left, hot spot (2, 0): mirroring in
// the cell moves the pixels.
inline fixtures::XpkPack ElementPack() {
    using P = fixtures::XpkPixel;
    const P o{P::kOpaque, 1, 0};
    const P s{P::kSkip, 0, 0};
    fixtures::XpkPack pack;
    pack.colours = {0x0000, 0x7C00};
    fixtures::XpkFrame f = fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, {{o, o, o}, {o, s, o}});
    f.cellWidth = 8;
    f.pixelX = 1;
    f.hotX = 2;
    pack.frames = {f};
    return pack;
}

// Bounds from (-3, 1); two frames of the pack one after the other, each at its own offset; 2 time units
// per image frame.
inline fixtures::XmvScript ElementScript() {
    fixtures::XmvScript s;
    s.left = -3;
    s.top = 1;
    s.width = 10;
    s.height = 4;
    s.framePeriod = 2;
    s.length = 104;
    s.packId = kTestPack;
    s.events = {{5, 0, 0, 4, 1, 0}, {5, 0, 4, 100, 5, 1}};
    return s;
}

class ImageElementTest : public WorldResourceTest {
protected:
    void SetUp() override {
        WorldResourceTest::SetUp();
        const std::vector<fixtures::RdtRecord> records = {
            {kAnimPlain, kTestPack, 0x000102, 0, 4, {}},   {kAnimMirrored, kTestPack, 0, 0x4, 4, {}},
            {kAnimNeverHidden, kTestPack, 0, 0x40, 4, {}}, {kAnimMissingPack, 2999, 0, 0, 4, {}},
            {kAnimScript, kTestScript, 0, 0, 1, {}},       {kAnimScriptMirrored, kTestScript, 0, 0x4, 1, {}},
        };
        // Image frames 0-3, the last one setting frame 0 again.
        const fixtures::SdtSequence loop{{}, {}, {{1, 0, 0, {}}, {2, 3, 0, {1, 0}}}};
        OpenResources({fixtures::MakeResource("XPK", kTestPack, fixtures::WriteXpk(ElementPack(), true)),
                       fixtures::MakeResource("Rdt", 1, fixtures::WriteRdt(0, records, true)),
                       fixtures::MakeResource("XMV", kTestScript, fixtures::WriteXmv(ElementScript(), true)),
                       fixtures::MakeResource("Sdt", kAnimScript, fixtures::WriteSdt(loop)),
                       fixtures::MakeResource("Sdt", kAnimPlain, fixtures::WriteSdt({{}, {}, {{1, 0, 0, {}}}}))});
        ASSERT_EQ(NewImageInfoRegistry(1, 20, 10), 1);
        ASSERT_EQ(ImageInfoRegistryAddFile(1), 1);
    }
};

// An element whose animation id is its 'Sdt' id.
class SequencedElement : public ImageElement {
public:
    std::uint32_t SequenceId(std::uint32_t animation) override { return animation; }
};
