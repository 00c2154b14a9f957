#include "game/session/ui_resource_file.h"

#include "game/world/world_resources.h"

namespace {

constexpr const char* kUiResourceFile = "UI.KVX";
ResourceFileSlot gUiSlot;

} // namespace

int OpenUiResourceFile() {
    // Closing a slot forgets its name; the UI file is named again for each opening.
    if (gUiSlot.named == 0) {
        ResourceFileSlotInit(gUiSlot, kUiResourceFile, nullptr, nullptr);
    }
    return OpenResourceSlot(gUiSlot);
}

void CloseUiResourceFile() {
    if (gUiSlot.named != 0) {
        ResourceFileSlotClose(gUiSlot);
    }
}
