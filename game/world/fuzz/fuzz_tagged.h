#pragma once

// What the world's table fuzz targets share: the bytes taken as the resource manager takes a tagged
// resource (a valid tag, and data in the other byte order converted in place first).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/file_tag.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"

// False when the manager would refuse the data.
inline bool FuzzTaggedBytes(std::vector<std::uint8_t>& bytes, ResourceByteOrderFn convert) {
    if (bytes.size() < 4 || !FileTagValid(ResourceGetU32(bytes.data()))) {
        return false;
    }
    if (!FileTagNeedsSwap(ResourceGetU32(bytes.data()))) {
        return true;
    }
    return convert(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != 0 &&
           FileTagValid(ResourceGetU32(bytes.data())) && !FileTagNeedsSwap(ResourceGetU32(bytes.data()));
}
