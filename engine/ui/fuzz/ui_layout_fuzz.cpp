// Arbitrary bytes as an 'xui' layout: packed as layout 900 and built through LoadUiLayout with a factory
// of every class code there is (the library's widgets and items, the message dialog, a plain item and a
// plain screen). A layout must build a
// screen or nothing, never read outside its resource, and the screen must take events and go again
// leaving nothing behind.
#include "engine/ui/fuzz/layout_fuzz.h"
#include "engine/ui/message_dialog.h"
#include "engine/ui/ui_factory.h"

#include <cstddef>
#include <cstdint>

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
    return layoutfuzz::Run<FuzzFactory>(data, size, "gp2_fuzz_xui", 900);
}
