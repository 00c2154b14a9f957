/*
 * Checks that a tile layer shows the same pixels whether it was drawn ahead into a canvas or is
 * drawn cell by cell, and that opens which cannot succeed return 0. Before each test the fixture
 * writes and opens a resource file holding a patterned 320 by 200 picture, six flat tiles and a
 * frame of no size. The tests open layers from those packs, draw them into an offscreen view and
 * read the pixels back. The expected backdrop comes from direct sprite draws, so it does not
 * depend on the layer code.
 */
#include <fstream>
#include <vector>

#include "engine/core/file_layer.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/blend_table.h"
#include "engine/display/sprite_pack.h"
#include "engine/display/tests/display_fixture.h"
#include "engine/display/tile_layer.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

using fixtures::XpkPixel;

// Every pixel is opaque, so a frame covers its whole w by h cell and one sample inside it is
// enough to tell which tile was drawn.
fixtures::XpkFrame Solid(int w, int h, std::uint16_t colour) {
    return fixtures::XpkFrameFromPixels(
        fixtures::kXpkWordCoded,
        std::vector<std::vector<XpkPixel>>(std::size_t(h),
                                           std::vector<XpkPixel>(std::size_t(w), {XpkPixel::kOpaque, colour, 0})));
}

// A 5-5-5 colour made of the pixel's place, so a misplaced piece shows.
std::uint16_t PatternAt(int x, int y) {
    // The column within a 32-pixel block goes into bits 10 to 14, the row into bits 5 to 9, and a
    // mix of block column and block row into the low five. The final OR keeps the value nonzero:
    // (0, 0) gives 0x0001 and (33, 0) gives 0x0401.
    return std::uint16_t((((x & 31) << 10) | ((y & 31) << 5) | ((x / 32 + 3 * (y / 32)) & 31)) | 0x0001);
}

fixtures::XpkPack Backdrop() {
    std::vector<std::vector<XpkPixel>> rows(200, std::vector<XpkPixel>(320));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            rows[std::size_t(y)][std::size_t(x)] = {XpkPixel::kOpaque, PatternAt(x, y), 0};
        }
    }
    fixtures::XpkPack pack;
    pack.format = fixtures::kXpkWordCoded;
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkWordCoded, rows));
    return pack;
}

fixtures::XpkPack SixTiles() {
    fixtures::XpkPack pack;
    pack.format = fixtures::kXpkWordCoded;
    for (std::uint16_t i = 0; i < 6; ++i) {
        // The colours run from 0x0400 for frame 0 to 0x1800 for frame 5, so each tile differs from
        // the others and from a canvas cleared to 0.
        pack.frames.push_back(Solid(4, 3, std::uint16_t(0x0400 * (i + 1))));
    }
    return pack;
}

// Maps view (0, 0) to level (-10, 5). The negative x exercises the wrap of the fill's phase, where
// -10 modulo 320 has to come out as 310.
Point16 ScrolledView(Point16 view) {
    return Point16{std::int16_t(view.x - 10), std::int16_t(view.y + 5)};
}

class TileLayerTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        FileInit();
        ResourceFileInit();
        ResourceManagerInit();
        SpritePackReset();
        TileLayerReset();
        ASSERT_EQ(BlendTableCreate(), 1);
        fixtures::XpkPack empty;
        empty.format = fixtures::kXpkWordCoded;
        fixtures::XpkFrame none;
        // A frame without data gives pack 12 a frame 0 with no size, the case in which a layer has
        // no cell size to work with.
        none.noData = true;
        empty.frames.push_back(none);
        const auto bytes = fixtures::BuildKvx({
            fixtures::MakeResource("XPK", 10, fixtures::WriteXpk(Backdrop())),
            fixtures::MakeResource("XPK", 11, fixtures::WriteXpk(SixTiles(), true)),
            fixtures::MakeResource("XPK", 12, fixtures::WriteXpk(empty)),
            fixtures::MakeResource("XPK", kTileBackdropThumbnails, fixtures::WriteXpk(SixTiles())),
        });
        ASSERT_TRUE(fixtures::WriteFileAtomically(dir_.File("TILES.KVX"), bytes));
        ASSERT_NE(OpenResourceFileRef(dir_.File("TILES.KVX").c_str(), 0), 0u);
    }
    // Layers are closed first because a grid layer still holds a sprite pack handle; the packs and
    // the resource code beneath them go down afterwards.
    void TearDown() override {
        TileLayerReset();
        SpritePackReset();
        BlendTableDestroy();
        ResourceManagerShutdown();
        ResourceFileInit();
        FileInit();
        DisplayFixture::TearDown();
    }

    // What a backdrop fill of the whole view must show: the picture at every tile origin of the level.
    static std::vector<std::uint16_t> Reference(Canvas view) {
        // With ScrolledView the tile origins fall at view x -310, 10 and 330 and at y -5, 195, 395
        // and 595, which covers 640 by 480. The view is left as the current canvas.
        SpritePackHandle pack = SpritePackGet(10);
        CanvasSetCurrent(view);
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 3; ++i) {
                SpritePackDraw(nullptr, pack, 0, std::int16_t(-310 + 320 * i), std::int16_t(-5 + 200 * j), 0, nullptr);
            }
        }
        SpritePackRelease(&pack);
        return Pixels(view);
    }

    // Every pixel of an offscreen canvas under one lock, row by row; with `fill` each is set to it first.
    static std::vector<std::uint16_t> Pixels(Canvas c, const std::uint16_t* fill = nullptr) {
        void* pixels = nullptr;
        std::int32_t pitch = 0;
        std::uint16_t depth = 0;
        Rect16 local;
        std::vector<std::uint16_t> out;
        // A failed lock marks the test as failed and returns an empty vector, with no unlock to
        // match.
        if (!CanvasLockPixels(c, &pixels, &pitch, &depth, &local)) {
            ADD_FAILURE() << "no pixels";
            return out;
        }
        for (int y = 0; y < Rect16Height(local); ++y) {
            // The pitch counts bytes, so the row is found through a byte pointer before the cast
            // to 16-bit pixels.
            auto* row =
                reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(pixels) + std::ptrdiff_t(y) * pitch);
            for (int x = 0; x < Rect16Width(local); ++x) {
                if (fill != nullptr) {
                    row[x] = *fill;
                }
                out.push_back(row[x]);
            }
        }
        CanvasUnlockPixels(c);
        return out;
    }
    static void FillRect16(Canvas c, std::uint16_t value) { Pixels(c, &value); }

    fixtures::TempDir dir_;
};

TEST_F(TileLayerTest, BackdropRepeatsFromLevelPixelZeroInBothForms) {
    Canvas view = Offscreen(640, 480);
    const std::vector<std::uint16_t> reference = Reference(view);
    TileBackdropSetViewToLevel(ScrolledView);
    EXPECT_EQ(TileBackdropOpen(10, 320, 200), 0); // not enabled yet
    EXPECT_EQ(TileBackdropSetEnabled(1), 0);
    ASSERT_EQ(TileBackdropOpen(10, 320, 200), 1);
    EXPECT_EQ(TileLayerFlags(0), kTileLayerOwnsPack | kTileLayerPrerendered);

    CanvasSetCurrent(view);
    // The view still holds the reference picture. Without this overwrite a fill that drew nothing
    // would pass the comparison.
    FillRect16(view, 0x1111);
    TileBackdropFill({0, 0, 640, 480});
    // Source phase (310, 5): the first piece is 10 pixels wide.
    EXPECT_EQ(Pixel(view, 0, 0), Pixel(view, 320, 200));
    // View column 9 shows source column 319 and column 10 shows source column 0, so the seam
    // between two copies lies here.
    EXPECT_NE(Pixel(view, 9, 0), Pixel(view, 10, 0));
    EXPECT_EQ(Pixel(view, 10, 0), Pixel(view, 330, 0));
    EXPECT_EQ(Pixels(view), reference);

    // A grid layer in slot 0 draws the same picture.
    TileBackdropClose();
    // TileBackdropOpen switched prerendering on, so it is switched off to get the grid form. The
    // 320 by 200 repeat size from that open still applies to the second fill.
    TileLayerSetPrerender(0);
    ASSERT_EQ(TileLayerOpenFirst(10, 1, 1, 0, 0), 1);
    EXPECT_EQ(TileLayerFlags(0), kTileLayerOwnsPack);
    FillRect16(view, 0x1111);
    TileBackdropFill({0, 0, 640, 480});
    EXPECT_EQ(Pixels(view), reference);
    CanvasSetCurrent(0);
    CanvasDestroy(&view);
}

TEST_F(TileLayerTest, GridOfThreeByTwoPlacesFrameFourAtRowOneColumnOne) {
    Canvas view = Offscreen(32, 16);
    CanvasSetCurrent(view);
    // Both forms must pass the same checks. The close at the end of a pass frees slot 0, so the
    // next open returns 1 again.
    for (std::uint16_t prerender : {0, 1}) {
        TileLayerSetPrerender(prerender);
        const std::uint16_t layer = TileLayerOpen(11, 3, 2, 2, 1);
        ASSERT_EQ(layer, 1);
        EXPECT_EQ(TileLayerRect(0), (Rect16{2, 1, 14, 7}));
        FillRect16(view, 0);
        TileLayerDraw(0, 2, 1, TileLayerRect(0));
        const std::uint16_t frame4 = Pixel(view, 2 + 4 + 1, 1 + 3 + 1);
        EXPECT_NE(frame4, 0);
        EXPECT_NE(frame4, Pixel(view, 2 + 1, 1 + 3 + 1));             // frame 3
        EXPECT_NE(frame4, Pixel(view, 2 + 4 + 1, 1 + 1));             // frame 1
        EXPECT_EQ(Pixel(view, 2 + 8 + 3, 1 + 5), Pixel(view, 13, 6)); // frame 5 fills its cell
        EXPECT_EQ(Pixel(view, 14, 1), 0);                             // nothing past the layer
        // Part of the layer at another place: its top-left cell's corner lands at (20, 10).
        FillRect16(view, 0);
        // The area is exactly the cell of frame 4, so it covers x 20 to 23 and the pixels at 19
        // and 24 must keep the cleared value.
        TileLayerDraw(0, 20, 10, Rect16{6, 4, 10, 7});
        EXPECT_EQ(Pixel(view, 20, 10), frame4);
        EXPECT_EQ(Pixel(view, 19, 10), 0);
        EXPECT_EQ(Pixel(view, 24, 10), 0);
        TileLayerClose(0);
        EXPECT_EQ(TileLayerFlags(0), 0);
    }
    CanvasSetCurrent(0);
    CanvasDestroy(&view);
}

TEST_F(TileLayerTest, LayersThatCannotBeHeldAreRefused) {
    struct Case {
        const char* what;
        std::uint16_t pack;
        std::uint16_t columns;
        std::uint16_t rows;
        std::int16_t x;
    };
    // The 4 by 3 tiles set the limits: 300 * 300 is 90000 cells against 65535, 9000 columns are
    // 36000 pixels against 32767, and 32500 + 100 * 4 ends at 32900.
    const Case cases[] = {
        {"missing pack", 99, 1, 1, 0},    {"frame 0 of no size", 12, 1, 1, 0},
        {"no cells", 11, 0, 4, 0},        {"more cells than a u16", 11, 300, 300, 0},
        {"past 16 bits", 11, 9000, 1, 0}, {"past 16 bits from x", 11, 100, 1, 32500},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TileLayerOpen(c.pack, c.columns, c.rows, c.x, 0), 0) << c.what;
    }
    // Pack 11 was fetched to be measured in four of the refused opens, and each of them must have
    // released it.
    EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("XPK"), 11), 0);
    ASSERT_EQ(TileLayerOpen(11, 1, 1, 0, 0), 1);
    ASSERT_EQ(TileLayerOpen(11, 2, 1, 0, 0), 2);
    EXPECT_EQ(TileLayerOpen(11, 1, 1, 0, 0), 0); // both slots taken
    // Slot 0 in use: opening into it is refused and the layer kept.
    EXPECT_EQ(TileLayerOpenFirst(11, 3, 2, 0, 0), 0);
    EXPECT_EQ(TileLayerRect(0), (Rect16{0, 0, 4, 3}));
    TileBackdropSetEnabled(1);
    EXPECT_EQ(TileBackdropOpen(10, 0, 200), 0);
    // The count comes from the six frames of the thumbnail pack, not from the layers open here.
    EXPECT_EQ(TileBackdropCount(), 6);
}

} // namespace
