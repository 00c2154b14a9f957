/*
 * SetUp clears the font, pack and script state, then appends four in-memory resources to layouts_,
 * where a derived fixture can add its own before it calls OpenLayouts. Build turns one written
 * record into a typed object, and the static helpers prepare the canvas and give pixel values to
 * compare. PixelAt reads the back buffer while Rgb packs for the current canvas, so their values
 * are comparable only while both share a pixel format.
 */
#pragma once

// The widget world of ui_fixture.h with the pictures the library's items show: a font, a pack of six
// solid frames, a pack without a colour table, and an animation script that steps one frame right
// every 10 units. Objects are built from records through the registered factory.
#include <string>

#include "engine/display/anim_script.h"
#include "engine/display/bitmap_font.h"
#include "engine/display/blend_table.h"
#include "engine/display/primitives.h"
#include "engine/display/sprite_pack.h"
#include "engine/ui/tests/ui_fixture.h"
#include "engine/ui/ui_labels.h"
#include "tools/fixtures/font_pack.h"
#include "tools/fixtures/xmv_writer.h"
#include "tools/fixtures/xpk_writer.h"

namespace uitest {

inline constexpr std::uint16_t kFontId = 70;
inline constexpr std::uint16_t kPackId = 580;
inline constexpr std::uint16_t kWordPackId = 581; // no colour table
inline constexpr std::uint16_t kScriptId = 90;
inline constexpr std::int16_t kFrameSize = 8;

class LibraryTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        FontReset();
        SpritePackReset();
        AnimScriptReset();
        ASSERT_NE(BlendTableCreate(), 0);
        fixtures::XpkPack pack;
        pack.colours = {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0x7C1F, 0x03FF};
        for (std::uint16_t f = 0; f < 6; ++f) {
            // Each frame is 8 by 8 opaque pixels holding the index f, so frame 3 is solid 0x7FFF,
            // entry 3 of the table above.
            std::vector<std::vector<fixtures::XpkPixel>> rows(
                kFrameSize, std::vector<fixtures::XpkPixel>(kFrameSize, {fixtures::XpkPixel::kOpaque, f, 0}));
            pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, rows));
        }
        fixtures::XpkPack words;
        // A word-coded pixel carries its colour itself, here 0x7FFF in a single 1 by 1 frame.
        words.format = fixtures::kXpkWordCoded;
        words.frames.push_back(
            fixtures::XpkFrameFromPixels(fixtures::kXpkWordCoded, {{{fixtures::XpkPixel::kOpaque, 0x7FFF, 0}}}));
        fixtures::XmvScript script;
        script.packId = kPackId;
        script.length = 60;
        script.framePeriod = 10;
        script.width = 60;
        script.height = kFrameSize;
        for (std::uint16_t k = 0; k < 6; ++k) {
            // Event k starts at 10 * k and sits at x = 8 * k: the last one, k = 5, starts at 50,
            // lasts 10 and so ends exactly at the script's length of 60.
            script.events.push_back({5, k, 10u * k, 10, std::int16_t(kFrameSize * k), 0});
        }
        layouts_.push_back(
            fixtures::MakeResource("XPK", kFontId, fixtures::WriteXpk(FontPack(fixtures::DefaultFontSpec()))));
        layouts_.push_back(fixtures::MakeResource("XPK", kPackId, fixtures::WriteXpk(pack)));
        layouts_.push_back(fixtures::MakeResource("XPK", kWordPackId, fixtures::WriteXpk(words)));
        layouts_.push_back(fixtures::MakeResource("XMV", kScriptId, fixtures::WriteXmv(script)));
        factory_ = new TestFactory;
    }
    void TearDown() override {
        AnimScriptReset();
        FontReset();
        SpritePackReset();
        BlendTableDestroy();
        UiTest::TearDown();
    }

    // The object of one record (code first, no tag) built by the factory; the stream must be used up.
    template <class T> T* Build(const fixtures::XuiWriter& w, bool big = false) {
        // The stream is opened on this member's memory, so the bytes outlive the call; the next
        // Build replaces them.
        bytes_ = w.Data();
        ByteStream stream;
        ByteStreamOpenMemory(stream, bytes_.data(), std::uint32_t(bytes_.size()));
        UiObject* made = UiCreateFromRecord(stream, big ? 1 : 0);
        EXPECT_FALSE(ByteStreamFailed(stream));
        EXPECT_EQ(ByteStreamTell(stream), std::int32_t(bytes_.size())) << "record not read to its end";
        T* typed = dynamic_cast<T*>(made);
        EXPECT_NE(typed, nullptr);
        // An object of another class is released here, since the caller gets null and could not
        // free it.
        if (typed == nullptr && made != nullptr) {
            made->Release();
        }
        return typed;
    }

    // The pitch counts bytes, so the row is found on a byte pointer before the cast to 16-bit
    // pixels. x and y must lie inside the canvas; a failed lock gives 0xFFFF.
    static std::uint16_t PixelAt(int x, int y) {
        void* pixels = nullptr;
        std::int32_t pitch = 0;
        std::uint16_t depth = 0;
        Rect16 bounds;
        const Canvas back = GetBackBuffer();
        if (CanvasLockPixels(back, &pixels, &pitch, &depth, &bounds) == 0) {
            return 0xFFFF;
        }
        const auto* row = static_cast<const std::uint8_t*>(pixels) + std::ptrdiff_t(pitch) * y;
        const std::uint16_t v = reinterpret_cast<const std::uint16_t*>(row)[x];
        CanvasUnlockPixels(back);
        return v;
    }
    static std::uint16_t Rgb(int r, int g, int b) {
        return CanvasPackRgb(CanvasGetCurrent(), std::uint16_t(r), std::uint16_t(g), std::uint16_t(b));
    }
    // The clip is widened first, or one left by earlier drawing could limit the fill. It stays at
    // 640 by 480 afterwards.
    static void ClearBack() {
        Rect16 all{0, 0, 640, 480};
        CanvasSetClip(CanvasGetCurrent(), &all);
        FillRectColour(all, 0x01000000);
    }

    std::vector<std::uint8_t> bytes_;
};

} // namespace uitest
