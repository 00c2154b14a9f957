/*
 * Keeps the current factory in one file-wide pointer and builds screens and widgets through it.
 * LoadUiLayout finds and locks a layout resource, takes the byte order from its tag and hands the
 * stream to the factory's CreateScreen. Widget records reach CreateWidget through the hook that
 * the factory constructor installs. A factory must therefore exist before a layout is loaded;
 * without one both paths give null.
 */
#include "engine/ui/ui_factory.h"

#include <new>

#include "engine/core/file_tag.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_manager.h"
#include "engine/ui/ui_labels.h"
#include "engine/ui/ui_layout.h"

namespace {

// Not owned: the constructor sets it and the destructor clears it, so the latest factory built is
// the one in use.
UiFactoryBase* gFactory = nullptr;

UiObject* CreateThroughFactory(ByteStream& stream, std::uint16_t swap) {
    // The pointer is read on each call, so the hook can stay installed after its factory is gone
    // and then builds nothing.
    return gFactory != nullptr ? gFactory->CreateWidget(stream, swap) : nullptr;
}

} // namespace

UiFactoryBase::UiFactoryBase() {
    gFactory = this;
    SetUiCreateHook(CreateThroughFactory);
}

UiFactoryBase::~UiFactoryBase() {
    // An older factory destroyed after a newer one was built must not unregister the newer one.
    // Destroying the current one does not bring the older back.
    if (gFactory == this) {
        gFactory = nullptr;
    }
}

UiObject* UiFactoryBase::CreateWidget(ByteStream& stream, std::uint16_t swap) {
    const std::uint16_t code = UiReadU16(stream, swap);
    // A code from a failed read means nothing, so no class is picked by it.
    if (ByteStreamFailed(stream)) {
        return nullptr;
    }
    // The code is already consumed, so each constructor starts at the body of its record. The
    // result is also null when memory for the object runs out.
    switch (code) {
    case kWidgetTypeWidget:
        return new (std::nothrow) Widget(stream, swap);
    case kUiKindButton:
        return new (std::nothrow) Button(stream, swap);
    case kUiKindScrollThumb:
        return new (std::nothrow) ScrollThumb(stream, swap);
    case kUiKindButtonGroup:
        return new (std::nothrow) ButtonGroup(stream, swap);
    case kUiKindScrollBar:
        return new (std::nothrow) ScrollBar(stream, swap);
    case kUiKindArrowScrollBar:
        return new (std::nothrow) ArrowScrollBar(stream, swap);
    case kUiKindScrollList:
        return new (std::nothrow) ScrollList(stream, swap);
    case kUiKindScrollPane:
        return new (std::nothrow) ScrollPane(stream, swap);
    case kUiKindScrollView:
        return new (std::nothrow) ScrollView(stream, swap);
    case kUiKindFlowPane:
        return new (std::nothrow) FlowPane(stream, swap);
    case kUiKindNumberLabel:
        return new (std::nothrow) NumberLabel(stream, swap);
    case kUiKindTextEntry:
        return new (std::nothrow) TextEntry(stream, swap);
    case kUiKindTextLabel:
        return new (std::nothrow) TextLabel(stream, swap);
    case kUiKindPicture:
        return new (std::nothrow) Picture(stream, swap);
    case kUiKindValuePicture:
        return new (std::nothrow) ValuePicture(stream, swap);
    case kUiKindBoxItem:
        return new (std::nothrow) BoxItem(stream, swap);
    case kUiKindFrameItem:
        return new (std::nothrow) FrameItem(stream, swap);
    case kUiKindImageItem:
        return new (std::nothrow) ImageItem(stream, swap);
    case kUiKindTextItem:
        return new (std::nothrow) TextItem(stream, swap);
    case kUiKindAnimItem:
        return new (std::nothrow) AnimItem(stream, swap);
    case kUiKindEditTextItem:
        return new (std::nothrow) EditTextItem(stream, swap);
    default:
        return nullptr;
    }
}

UiScreen* UiFactoryBase::CreateScreen(ByteStream& stream, std::uint16_t swap) {
    // The code is consumed although nothing is built, so a layout gives a screen only through a
    // derived factory.
    UiReadU16(stream, swap);
    return nullptr;
}

UiFactoryBase* GetUiFactory() {
    return gFactory;
}

void UiGiveBackCode(ByteStream& stream) {
    // Two bytes is the size of the code. This has to be called straight after reading it, before
    // anything else moves the stream.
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
        // Without a valid tag the data is read unswapped rather than turned down.
        const std::uint16_t swap = FileTagValid(tag) && FileTagNeedsSwap(tag) ? 1 : 0;
        // Cleared before the build, so an earlier load cannot condemn this one, and again
        // afterwards, so this one leaves nothing behind.
        UiLayoutClearTooDeep();
        if (!ByteStreamFailed(stream)) {
            screen = gFactory->CreateScreen(stream, swap);
        }
        // A layout that went too deep is given up whole, even though a screen was built.
        if (screen != nullptr && UiLayoutTooDeep()) {
            screen->Release();
            screen = nullptr;
        }
        UiLayoutClearTooDeep();
        if (screen != nullptr) {
            screen->SetScreenNumber(static_cast<std::uint32_t>(screenNumber));
            screen = static_cast<UiScreen*>(screen->Self());
        }
        // The stream was opened on the locked bytes, so the unlock waits until the screen has been
        // read.
        MemHandleUnlock(resource);
    }
    // Reached with or without a successful lock, so the resource from GetResource is given back on
    // both paths.
    ReleaseResource(&resource);
    return screen;
}
