// The level file in the editor's build: the layer table of z 10 to 210.
#include "game/world/fuzz/level_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzLevelFile(data, size);
}
