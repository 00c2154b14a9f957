#pragma once

// The run every layout fuzz target shares: arbitrary bytes packed as one 'xui' resource, built through
// LoadUiLayout by the target's factory; whatever screen comes out takes mouse, key and timer events, draws
// and goes again, never reading outside its resource and leaving no memory handle behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_layout.h"
#include "tools/fixtures/fuzz_pack.h"

namespace layoutfuzz {

inline void Exercise(UiScreen& screen) {
    screen.Invalidate();
    screen.Draw(Rect16{0, 0, 640, 480});
    for (std::int16_t y = 0; y < 480; y += 60) {
        for (std::int16_t x = 0; x < 640; x += 80) {
            const Point16 p{x, y};
            screen.MouseMove(UiEvent(0x200, nullptr, p, 0, 0));
            screen.LButtonDown(UiEvent(0x201, nullptr, p, 1, 0));
            screen.LButtonUp(UiEvent(0x202, nullptr, p, 0, 0));
        }
    }
    screen.Timer(UiEvent(0x113, nullptr, Point16{}, kUiTickTimer, 0));
    screen.KeyDown(UiEvent(0x100, nullptr, Point16{}, 65, 0));
    for (std::uintptr_t key : {8u, 35u, 37u, 46u}) {
        screen.KeyDown(UiEvent(0x100, nullptr, Point16{}, key, 0));
    }
    screen.Char(UiEvent(0x102, nullptr, Point16{}, 'y', 0));
    for (int tick = 0; tick < 5; ++tick) {
        screen.Timer(UiEvent(0x113, nullptr, Point16{}, kUiTickTimer, 0));
    }
}

// extra (when given) runs on the built screen before it is exercised; after (when given) once the screen
// is gone, to end what its buttons started beyond it, before the handles are counted.
template <class Factory>
int Run(const std::uint8_t* data, std::size_t size, const char* name, std::uint16_t number,
        void (*extra)(UiScreen& screen) = nullptr, void (*after)() = nullptr) {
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
    static const std::string path = fixtures::FuzzPackPath(name, "UI.KVX");
    if (!fixtures::FuzzOpenPack(
            path, {fixtures::MakeResource("xui", number, std::vector<std::uint8_t>(data, data + size))})) {
        __builtin_trap(); // the container is sound; only its resource is arbitrary
    }
    {
        Factory factory;
        UiScreen* screen = LoadUiLayout(static_cast<std::int16_t>(number));
        if (screen != nullptr) {
            DirtyRectList list = DirtyRectCreate(32, Rect16{0, 0, 640, 480});
            DirtyRectSetCurrent(list);
            if (extra != nullptr) {
                extra(*screen);
            }
            Exercise(*screen);
            if (UiLayoutDepth() != 0) {
                __builtin_trap();
            }
            screen->Release();
            DirtyRectDestroy(&list);
        }
    }
    if (after != nullptr) {
        after();
    }
    fixtures::FuzzCloseResources(); // the layout's resource is released again
    return 0;
}

} // namespace layoutfuzz
