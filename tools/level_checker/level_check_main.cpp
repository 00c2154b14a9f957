// level_check <level file or resource file> [level id]: proves levels completable (see level_check.h).
// The world themes' block tables are looked for beside the file and in the "Resource" folder beside it
// and above it, where a data set keeps them.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/level_checker/level_check.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: level_check <level file or resource file> [level id]\n";
        return 2;
    }
    std::optional<std::uint16_t> id;
    if (argc == 3) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || value > 0xFFFF) {
            std::cerr << "level_check: the level id must be a number from 0 to 65535\n";
            return 2;
        }
        id = static_cast<std::uint16_t>(value);
    }
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]).parent_path();
    std::vector<std::string> dirs;
    for (const std::filesystem::path& dir : {folder, folder / "Resource", folder.parent_path() / "Resource"}) {
        dirs.push_back(dir.string() + "/");
    }
    if (!levelcheck::EngineUp(dirs)) {
        std::cerr << "level_check: the engine does not start\n";
        return 2;
    }
    const int result = levelcheck::CheckPath(argv[1], id, std::cout);
    levelcheck::EngineDown();
    return result;
}
