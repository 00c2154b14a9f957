/*
 * Runs sprite packs and a bitmap font through the resource manager, from a resource file written
 * to a temporary directory for each test. SetUp starts the file, memory, resource and error layers
 * in turn, then packs good, damaged and untagged resources into that file. The tests request them
 * by number, compare what they draw, and check that refused or released resources are no longer
 * held. Error reports gather in gReports, which is cleared before a test or case that inspects it.
 */
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/bitmap_font.h"
#include "engine/display/blend_table.h"
#include "engine/display/sprite_pack.h"
#include "engine/display/sprite_pack_data.h"
#include "tools/fixtures/font_pack.h"
#include "tools/fixtures/resource_packer.h"
#include "tools/fixtures/temp_dir.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

struct Report {
    ErrorCategory category;
    std::uint16_t code;
};
std::vector<Report> gReports;
// The handler keeps only category and code, by value, so a report can be checked after the call
// that raised it has returned.
std::int16_t Record(ErrorReport* r) {
    gReports.push_back({r->category, r->code});
    return 1;
}

fixtures::XpkPack TwoFrames() {
    fixtures::XpkPack pack;
    pack.colours = {0x7FFF, 0x001F, 0x7C00};
    fixtures::XpkFrame f;
    f.cellWidth = f.pixelWidth = 6;
    f.cellHeight = f.pixelHeight = 2;
    // Row 0 has a skip of 1, a run of three of colour 2 and a blended code; row 1 is six literals.
    // Between them they use the four kinds of byte code.
    f.byteRows = {{0x00, 0x81, 2, 0xC8, 1}, {0x45, 0, 1, 2, 0, 1, 2}};
    pack.frames = {f, f};
    pack.frames[1].hotX = 3;
    return pack;
}

class SpritePackResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileInit();
        ASSERT_EQ(MemHandleInit(1000, 200), 1);
        ResourceFileInit();
        ResourceManagerInit();
        ErrorHandlerReset();
        SetDefaultErrorHandler(Record);
        gReports.clear();
        SpritePackReset();
        FontReset();
        ASSERT_EQ(BlendTableCreate(), 1);

        auto damaged = fixtures::WriteXpk(TwoFrames(), true);
        damaged[5] = 0x03; // format 0xB003, big-endian
        auto wide = fixtures::WriteXpk(TwoFrames());
        // The last row's codes end the data: 0x45 and its six colour indices are the final seven
        // bytes, so this hits the code byte itself.
        wide[wide.size() - 7] = 0x46; // the last row's literal claims 7 pixels
        const std::vector<fixtures::PackedResource> list = {
            fixtures::MakeResource("XPK", 1, fixtures::WriteXpk(TwoFrames(), false)),
            fixtures::MakeResource("XPK", 2, fixtures::WriteXpk(TwoFrames(), true)),
            fixtures::MakeResource("XPK", 3, damaged),
            fixtures::MakeResource("XPK", 4, wide),
            fixtures::MakeResource("XPK", 5, {1, 2, 3, 4, 5, 6, 7, 8}),
            fixtures::MakeResource("XPK", 760,
                                   fixtures::WriteXpk(fixtures::FontPack(fixtures::DefaultFontSpec()), true)),
        };
        const auto bytes = fixtures::BuildKvx(list);
        const std::string path = dir_.File("SPRITES.KVX");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is opened as a resource file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_NE(OpenResourceFileRef(path.c_str(), 0), 0u);
    }
    // Fonts and packs are reset before the resource manager goes down, and the memory handles go
    // after both, because the earlier ones rest on the later.
    void TearDown() override {
        FontReset();
        SpritePackReset();
        BlendTableDestroy();
        ResourceManagerShutdown();
        ResourceFileInit();
        MemHandleShutdown();
        FileInit();
        ErrorHandlerReset();
    }

    // Draws frame 0 plain and frame 1 mirrored on one small surface. Frame 0 covers x 1 to 6;
    // frame 1, with its hot spot at 3, covers 12 + 3 - 6 + 1 = 10 to 15, so they do not overlap.
    static std::vector<std::uint16_t> Drawn(SpritePackHandle pack) {
        std::vector<std::uint16_t> pixels(20 * 4, 0x1234);
        SpriteDrawTarget t;
        t.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        // The pitch is in bytes: 20 pixels of two bytes.
        t.pitch = 40;
        t.depth = 15;
        t.bounds = t.visible = {0, 0, 20, 4};
        SpritePackDrawOn(t, nullptr, pack, 0, 1, 1, 0, nullptr);
        SpritePackDrawOn(t, nullptr, pack, 1, 12, 1, 1, nullptr);
        return pixels;
    }

    fixtures::TempDir dir_;
};

TEST_F(SpritePackResourceTest, BothByteOrdersLoadAndDrawAlike) {
    SpritePackHandle little = SpritePackGet(1);
    SpritePackHandle big = SpritePackGet(2);
    ASSERT_NE(little, 0u);
    ASSERT_NE(big, 0u);
    EXPECT_EQ(SpritePackFrameCount(big), 2);
    EXPECT_EQ(Drawn(little), Drawn(big));
    // Without this, two packs that both drew nothing would pass as alike.
    EXPECT_NE(Drawn(little), std::vector<std::uint16_t>(80, 0x1234));
    EXPECT_EQ(GetResourceMark(big), 1);
    // A second request shares the converted data.
    SpritePackHandle again = SpritePackGet(2);
    EXPECT_EQ(again, big);
    EXPECT_EQ(Drawn(again), Drawn(little));
    // Pack 2 was requested twice, so it takes two releases before the resource may leave memory,
    // which is checked below.
    SpritePackRelease(&again);
    SpritePackRelease(&big);
    SpritePackRelease(&little);
    EXPECT_EQ(big, 0u);
    EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("XPK"), 2), 0);
    EXPECT_TRUE(gReports.empty());
}

TEST_F(SpritePackResourceTest, UnsoundPacksAreRefusedAndReported) {
    for (std::uint16_t id : {3, 4, 5, 99}) {
        gReports.clear();
        EXPECT_EQ(SpritePackGet(id), 0u) << id;
        EXPECT_EQ(IsResourceInUse(ResourceTypeTag("XPK"), id), 0) << id;
        // The category is tested because a failed request may leave a report of another kind; only
        // a drawing report counts here.
        const bool reported = !gReports.empty() && gReports.back().category == kErrorDrawing;
        EXPECT_EQ(reported, id == 3 || id == 4) << id; // untagged or missing data says nothing
    }
    gReports.clear();
    EXPECT_EQ(SpritePackGet(3), 0u) << "refused again, not half converted";
    ASSERT_FALSE(gReports.empty());
    // The same code as on a first refusal shows that the format word is still the damaged one.
    EXPECT_EQ(gReports.back().code, static_cast<std::uint16_t>(SpritePackCheck::kBadFormat));
}

TEST_F(SpritePackResourceTest, FontFromAResource) {
    BitmapFontHandle font = FontCreate(760);
    ASSERT_NE(font, 0u);
    EXPECT_EQ(FontSpaceWidth(font), 5);
    EXPECT_EQ(FontSpacing(font), 1);
    EXPECT_EQ(FontLineHeight(font), 10);
    EXPECT_EQ(FontCreate(761), 0u);
    EXPECT_EQ(FontCreate(1), 0u) << "two frames are too few";
    // The font is the last user of pack 760, so destroying it must let the resource go as well.
    FontDestroy(&font);
    EXPECT_EQ(IsResourceInMemory(ResourceTypeTag("XPK"), 760), 0);
}

} // namespace
