// A saved game from any bytes, through the file reader: refused whole or read whole, and a game read writes
// back to a file that reads as the same game.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "game/session/saved_game.h"

namespace {

// The process id in the name keeps fuzzers running side by side out of each other's files, and the
// stem separates input from output within one process.
std::string TempPath(const char* stem) {
    return (std::filesystem::temp_directory_path() / ("gp2_saved_game_fuzz_" + std::to_string(::getpid()) + stem))
        .string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static initializer runs FileInit once per process, on the first input and so before the
    // first load.
    static bool ready = [] {
        FileInit();
        return true;
    }();
    (void)ready;
    const std::string in = TempPath(".in");
    if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    SavedGameFile saved;
    SavedGameFileInit(saved, in.c_str());
    const int loaded = SavedGameFileLoad(saved);
    // A refused file must leave the starting values untouched: level set 0, level 0 and five
    // lives.
    if (loaded == 0 && (saved.levelSetId != 0 || saved.levelIndex != 0 || saved.lives != 5)) {
        __builtin_trap();
    }
    // Whatever the full loader accepts, the check used by the file dialog must accept too; the
    // reverse is not demanded.
    if (loaded != 0 && IsSavedGameFile(in.c_str()) == 0) {
        __builtin_trap();
    }
    if (loaded != 0) {
        // Writing through a copy with another path leaves the loaded game unchanged for the
        // comparison below.
        SavedGameFile copy = saved;
        const std::string out = TempPath(".out");
        PathCopy(copy.path, out);
        if (SavedGameFileSave(copy, 1) == 0) {
            __builtin_trap();
        }
        SavedGameFile again;
        SavedGameFileInit(again, out.c_str());
        if (SavedGameFileLoad(again) == 0 || again.levelSetId != saved.levelSetId ||
            again.levelIndex != saved.levelIndex || again.lives != saved.lives ||
            again.progress[8].setId != saved.progress[8].setId) {
            __builtin_trap();
        }
        std::remove(out.c_str());
    }
    std::remove(in.c_str());
    return 0;
}
