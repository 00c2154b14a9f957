// What the editor's screens draw, against small golden pictures (every fourth pixel of the back buffer);
// GP2_REBASELINE=1 writes them anew.
#include <cstring>
#include <fstream>
#include <iterator>

#include "editor/tests/editor_fixture.h"
#include "engine/display/blend_table.h"
#include "engine/display/primitives.h"
#include "game/session/main_loop.h"
#include "platform/display_testing.h"

namespace {

using namespace edtest;

constexpr int kStep = 4;

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class EditorPicturesTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_NE(BlendTableCreate(), 0);
        OpenEditorUi();
        ASSERT_NE(PushEditorScreen(), nullptr);
    }
    void TearDown() override {
        MainLoopReset();
        BlendTableDestroy();
        EditorTest::TearDown();
    }
    // Every step-th pixel of the back buffer, row by row; empty when it cannot be read.
    static std::vector<std::uint16_t> BackPixels(int step) {
        void* pixels = nullptr;
        std::int32_t pitch = 0;
        std::uint16_t depth = 0;
        Rect16 bounds;
        const Canvas back = GetBackBuffer();
        if (CanvasLockPixels(back, &pixels, &pitch, &depth, &bounds) == 0) {
            return {};
        }
        const int width = 640 / step;
        const int height = 480 / step;
        std::vector<std::uint16_t> part(depth == 16 ? std::size_t(width) * std::size_t(height) : 0);
        for (int y = 0; y < height && !part.empty(); ++y) {
            const auto* row = static_cast<const std::uint8_t*>(pixels) + std::ptrdiff_t(pitch) * (y * step);
            for (int x = 0; x < width; ++x) {
                std::memcpy(&part[std::size_t(y * width + x)], row + 2 * std::ptrdiff_t(x * step), 2);
            }
        }
        CanvasUnlockPixels(back);
        return part;
    }
    // The back buffer after a full redraw, every fourth pixel, compared with the golden picture.
    void ExpectPicture(const std::string& name) {
        Rect16 all{0, 0, 640, 480};
        CanvasSetClip(CanvasGetCurrent(), &all);
        FillRectColour(all, 0x01000000);
        manager_->InvalidateAll();
        manager_->Tick();
        const int width = 640 / kStep;
        const int height = 480 / kStep;
        const std::vector<std::uint16_t> part = BackPixels(kStep);
        ASSERT_EQ(part.size(), std::size_t(width) * std::size_t(height));
        const std::string shot = (dir_ / (name + ".png")).string();
        ASSERT_TRUE(platform::WritePng16(shot, reinterpret_cast<const std::uint8_t*>(part.data()), width * 2,
                                         std::uint32_t(width), std::uint32_t(height), 0xF800, 0x07E0, 0x001F));
        const std::string golden = std::string(GP2_SOURCE_DIR) + "/editor/tests/golden/" + name + ".png";
        if (const char* re = std::getenv("GP2_REBASELINE"); re != nullptr && std::string(re) == "1") {
            std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
            return;
        }
        EXPECT_EQ(ReadAll(shot), ReadAll(golden)) << name << " differs from " << golden;
    }
};

TEST_F(EditorPicturesTest, TheEditorScreenWithItsBarsAndTheCursorOverTheView) {
    // The game view is not running here: its origin is put where following the offset takes it.
    const Point16 offset = GetEditorScreen()->GetScroller()->GetScrollOffset();
    SetViewOrigin(LevelPixel{offset.x, offset.y});
    Mouse() = Point16{300, 200};
    Send(platform::WM_MOUSEMOVE, 0, uitest::MouseAt(300, 200));
    ExpectPicture("editor_screen");
}

// The level view's rectangle runs under the editor's parts (here the side bar and the grid cursor): whether
// the view redraws all of itself or scrolls, what reaches the screen is the fresh level with every part
// still drawn over it, as a full redraw of the UI over that level shows it.
TEST_F(EditorPicturesTest, TheViewsPresentLeavesThePartsOverItWhole) {
    constexpr std::uint32_t kLevel = 0x01000000 | 7;
    GetGameViewHooks().windowActive = [] { return true; };
    GetGameViewHooks().drawAll = [](const Rect16& rect) { FillRectColour(rect, kLevel); };
    MainLoopReset();
    SetRunFlags(kRunFlagsEditor);
    ASSERT_EQ(GameViewStart(), 1);
    Mouse() = Point16{300, 200};
    Send(platform::WM_MOUSEMOVE, 0, uitest::MouseAt(300, 200));
    struct Case {
        const char* name;
        void (*change)();
    };
    const Case cases[] = {
        {"the whole view redrawn", [] { GameViewInvalidate(); }},
        {"the view moved",
         [] {
             GameViewFollowLevelPixel(LevelPixel{-40, 54});
         }},
    };
    for (const Case& c : cases) {
        Rect16 all{0, 0, 640, 480};
        CanvasSetClip(CanvasGetCurrent(), &all);
        FillRectColour(all, kLevel);
        manager_->InvalidateAll();
        manager_->Tick();
        const std::vector<std::uint16_t> whole = BackPixels(1);
        ASSERT_FALSE(whole.empty());
        ASSERT_NE(whole[200 * 640 + 632], whole[200 * 640 + 300 - 20]) << "the side bar lies over the view";
        c.change();
        GameViewUpdate();
        EXPECT_EQ(BackPixels(1), whole) << c.name;
    }
}

TEST_F(EditorPicturesTest, TheFileMenuOverTheEditorScreen) {
    Key(platform::WM_KEYUP, platform::VK_ESCAPE);
    ASSERT_EQ(TopNumber(), 690u);
    ExpectPicture("file_menu");
}

} // namespace
