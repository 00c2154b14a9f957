// The level file in the game's build: the layer table of the stored box.
#include "game/world/fuzz/level_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzLevelFile(data, size);
}
