/*
 * Bounds 32-bit ids to the 16 bits the resource manager takes, and reverses a stored event's two
 * fields in place.
 */
#include "game/world/tagged_table.h"

#include "engine/core/file_tag.h"

MemHandle LoadTaggedData(ResourceType type, std::uint32_t id, ResourceByteOrderFn convert) {
    if (id == 0 || id > 0xFFFF) {
        return 0;
    }
    return GetTaggedResource(type, static_cast<std::uint16_t>(id), convert);
}

void SwapSequenceEventBytes(std::uint8_t* event) {
    CopyReversed16(event, event);
    CopyReversed32(event + 2, event + 2);
}
