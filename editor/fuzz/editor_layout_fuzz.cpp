// Arbitrary bytes as an 'xui' layout built through the editor's factory: packed as layout 620 and loaded
// as the editor's screens are, so the editor's screens, the scroller and the edit view read it beside the
// library's classes. A layout must build a screen or nothing, never read outside its resource, and the
// screen must take the editor's keys, mouse and timer events and go again leaving nothing behind.
#include "editor/editor_factory.h"
#include "editor/editor_screen.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/ui/ui_layout.h"
#include "tools/fixtures/resource_packer.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string PackPath() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("gp2_fuzz_editor_xui_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return (dir / "editor.KVX").string();
}

void Exercise(UiScreen& screen) {
    for (std::int16_t y = 0; y < 480; y += 60) {
        for (std::int16_t x = 0; x < 640; x += 80) {
            const Point16 p{x, y};
            screen.MouseMove(UiEvent(0x200, nullptr, p, 0, 0));
            screen.LButtonDown(UiEvent(0x201, nullptr, p, 1, 0));
            screen.LButtonUp(UiEvent(0x202, nullptr, p, 0, 0));
        }
    }
    // Arrows, Home, A and Q, L and S, the bookmark keys, Esc and F1.
    for (std::uintptr_t key : {37u, 38u, 39u, 40u, 36u, 65u, 81u, 76u, 83u, 113u, 114u, 117u, 27u, 112u}) {
        screen.KeyDown(UiEvent(0x100, nullptr, Point16{}, key, 0));
        screen.KeyUp(UiEvent(0x101, nullptr, Point16{}, key, 0));
    }
    for (std::uintptr_t c : {'x', 'Y', 'z', 's', 'S', 'a', 'b'}) {
        screen.Char(UiEvent(0x102, nullptr, Point16{}, c, 0));
    }
    for (std::uintptr_t timer : {401u, 440u, 410u}) {
        screen.Timer(UiEvent(0x113, nullptr, Point16{}, timer, 0));
    }
    for (std::uint16_t mode : {3, 8, 9, 0}) {
        screen.SetMode(mode);
    }
    screen.Idle();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x10000) {
        return 0;
    }
    static const bool started = [] {
        FileInit();
        return MemHandleInit(1000, 200) == 1;
    }();
    if (!started) {
        return 0;
    }
    ResourceFileInit();
    ResourceManagerInit();
    fixtures::WriteFileAtomically(
        PackPath(),
        fixtures::BuildKvx({fixtures::MakeResource("xui", 620, std::vector<std::uint8_t>(data, data + size))}));
    if (OpenResourceFileRef(PackPath().c_str(), 0) == 0) {
        __builtin_trap(); // the container is sound; only its resource is arbitrary
    }
    {
        UiFactory factory;
        UiScreen* screen = LoadUiLayout(620);
        if (screen != nullptr) {
            DirtyRectList list = DirtyRectCreate(32, Rect16{0, 0, 640, 480});
            DirtyRectSetCurrent(list);
            screen->Invalidate();
            screen->Draw(Rect16{0, 0, 640, 480});
            Exercise(*screen);
            if (UiLayoutDepth() != 0) {
                __builtin_trap();
            }
            screen->Release();
            DirtyRectDestroy(&list);
        }
    }
    if (GetEditorScreen() != nullptr || GetLevelViewScroller() != nullptr || GetLevelEditView() != nullptr) {
        __builtin_trap(); // every registration goes with its widget
    }
    ResourceManagerShutdown();
    std::uint32_t handles = 0;
    MemHandleUsage(&handles, nullptr, nullptr);
    if (handles != 0) {
        __builtin_trap();
    }
    return 0;
}
