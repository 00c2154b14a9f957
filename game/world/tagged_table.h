#pragma once

// What the readers of the world's tagged tables ('Sdt', 'Tsd', 'Rdt') share: fetching a resource by a
// 32-bit id through the resource manager, and parsing its locked data.
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"

// GetTaggedResource for ids 1..65535; 0 for id 0, for an id past the 16-bit range and for data refused.
MemHandle LoadTaggedData(ResourceType type, std::uint32_t id, ResourceByteOrderFn convert);

// Runs parse over the handle's locked data and its size; null when it cannot be locked or parse refuses.
template <class T> T* ParseTaggedData(MemHandle handle, T* (*parse)(const std::uint8_t*, std::uint32_t)) {
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(handle));
    if (p == nullptr) {
        return nullptr;
    }
    T* parsed = parse(p, MemHandleSize(handle));
    MemHandleUnlock(handle);
    return parsed;
}

// Loads and parses one table; on success it keeps the handle and the 16-bit id it came from, and on
// failure the resource is released again.
template <class T>
T* LoadTaggedTable(ResourceType type, std::uint32_t id, ResourceByteOrderFn convert,
                   T* (*parse)(const std::uint8_t*, std::uint32_t)) {
    MemHandle handle = LoadTaggedData(type, id, convert);
    if (handle == 0) {
        return nullptr;
    }
    T* table = ParseTaggedData(handle, parse);
    if (table == nullptr) {
        ReleaseResource(&handle);
        return nullptr;
    }
    table->resourceId = static_cast<std::uint16_t>(id);
    table->resource = handle;
    return table;
}

// An event in the stored layout (u16 kind, u32 argument), reversed in place.
void SwapSequenceEventBytes(std::uint8_t* event);
