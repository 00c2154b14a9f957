#include "engine/ui/ui_factory.h"

#include <new>

#include "engine/core/file_tag.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_manager.h"
#include "engine/ui/ui_layout.h"

namespace {

UiFactoryBase* gFactory = nullptr;

UiObject* CreateThroughFactory(ByteStream& stream, std::uint16_t swap) {
    return gFactory != nullptr ? gFactory->CreateWidget(stream, swap) : nullptr;
}

} // namespace

UiFactoryBase::UiFactoryBase() {
    gFactory = this;
    SetUiCreateHook(CreateThroughFactory);
}

UiFactoryBase::~UiFactoryBase() {
    if (gFactory == this) {
        gFactory = nullptr;
    }
}

UiObject* UiFactoryBase::CreateWidget(ByteStream& stream, std::uint16_t swap) {
    const std::uint16_t code = UiReadU16(stream, swap);
    if (ByteStreamFailed(stream)) {
        return nullptr;
    }
    switch (code) {
    case kWidgetTypeWidget:
        return new (std::nothrow) Widget(stream, swap);
    default:
        return nullptr;
    }
}

UiScreen* UiFactoryBase::CreateScreen(ByteStream& stream, std::uint16_t swap) {
    UiReadU16(stream, swap);
    return nullptr;
}

UiFactoryBase* GetUiFactory() {
    return gFactory;
}

void UiGiveBackCode(ByteStream& stream) {
    ByteStreamSeek(stream, -2, 1);
}

UiScreen* LoadUiLayout(std::int16_t screenNumber) {
    if (gFactory == nullptr) {
        return nullptr;
    }
    MemHandle resource = GetResource(kUiLayoutType, static_cast<std::uint16_t>(screenNumber));
    if (resource == 0) {
        return nullptr;
    }
    UiScreen* screen = nullptr;
    const void* data = MemHandleLock(resource);
    if (data != nullptr) {
        ByteStream stream;
        ByteStreamOpenMemory(stream, data, MemHandleSize(resource));
        // Only the tag's byte order counts; its kind and version are not looked at.
        const FileTag tag = ByteStreamReadU32(stream);
        const std::uint16_t swap = FileTagValid(tag) && FileTagNeedsSwap(tag) ? 1 : 0;
        UiLayoutClearTooDeep();
        if (!ByteStreamFailed(stream)) {
            screen = gFactory->CreateScreen(stream, swap);
        }
        if (screen != nullptr && UiLayoutTooDeep()) {
            screen->Release();
            screen = nullptr;
        }
        UiLayoutClearTooDeep();
        if (screen != nullptr) {
            screen->SetScreenNumber(static_cast<std::uint32_t>(screenNumber));
            screen = static_cast<UiScreen*>(screen->Self());
        }
        MemHandleUnlock(resource);
    }
    ReleaseResource(&resource);
    return screen;
}
