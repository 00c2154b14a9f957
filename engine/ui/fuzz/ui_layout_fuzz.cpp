// Arbitrary bytes as an 'xui' layout: packed as layout 900 and built through LoadUiLayout with a factory
// of every class code there is (the library's widgets and items, the message dialog, a plain item and a
// plain screen). A layout must build a
// screen or nothing, never read outside its resource, and the screen must take events and go again
// leaving nothing behind.
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/ui/message_dialog.h"
#include "engine/ui/ui_factory.h"
#include "tools/fixtures/fuzz_pack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kPlainItem = 250;
constexpr std::uint16_t kPlainScreen = 3000;

class FuzzFactory : public UiFactoryBase {
public:
    UiObject* CreateWidget(ByteStream& stream, std::uint16_t swap) override {
        const std::uint16_t code = UiReadU16(stream, swap);
        if (ByteStreamFailed(stream) || code == kWidgetTypeEnd) {
            return nullptr;
        }
        if (code == kPlainItem) {
            return new UiItem(stream, swap);
        }
        UiGiveBackCode(stream);
        return UiFactoryBase::CreateWidget(stream, swap);
    }
    UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap) override {
        const std::uint16_t code = UiReadU16(stream, swap);
        if (code == kPlainScreen) {
            return UiMakeScreen<UiScreen>(stream, swap);
        }
        if (code == kScreenTypeMessageDialog) {
            return UiMakeScreen<MessageDialogScreen>(stream, swap);
        }
        if (ByteStreamFailed(stream) || code == kScreenTypeNone) {
            return nullptr;
        }
        UiGiveBackCode(stream);
        return UiFactoryBase::CreateScreen(stream, swap);
    }
};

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
    static const std::string path = fixtures::FuzzPackPath("xui", "UI.KVX");
    if (!fixtures::FuzzOpenPack(path,
                                {fixtures::MakeResource("xui", 900, std::vector<std::uint8_t>(data, data + size))})) {
        __builtin_trap(); // the container is sound; only its resource is arbitrary
    }
    {
        FuzzFactory factory;
        UiScreen* screen = LoadUiLayout(900);
        if (screen != nullptr) {
            DirtyRectList list = DirtyRectCreate(32, Rect16{0, 0, 640, 480});
            DirtyRectSetCurrent(list);
            screen->Invalidate();
            screen->Draw(Rect16{0, 0, 640, 480});
            for (std::int16_t y = 0; y < 480; y += 60) {
                for (std::int16_t x = 0; x < 640; x += 80) {
                    const Point16 p{x, y};
                    screen->MouseMove(UiEvent(0x200, nullptr, p, 0, 0));
                    screen->LButtonDown(UiEvent(0x201, nullptr, p, 1, 0));
                    screen->LButtonUp(UiEvent(0x202, nullptr, p, 0, 0));
                }
            }
            screen->Timer(UiEvent(0x113, nullptr, Point16{}, kUiTickTimer, 0));
            screen->KeyDown(UiEvent(0x100, nullptr, Point16{}, 65, 0));
            for (std::uintptr_t key : {8u, 35u, 37u, 46u}) {
                screen->KeyDown(UiEvent(0x100, nullptr, Point16{}, key, 0));
            }
            screen->Char(UiEvent(0x102, nullptr, Point16{}, 'y', 0));
            for (int tick = 0; tick < 5; ++tick) {
                screen->Timer(UiEvent(0x113, nullptr, Point16{}, kUiTickTimer, 0));
            }
            if (UiLayoutDepth() != 0) {
                __builtin_trap();
            }
            screen->Release();
            DirtyRectDestroy(&list);
        }
    }
    fixtures::FuzzCloseResources();
    return 0;
}
