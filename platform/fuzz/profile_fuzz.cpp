// Settings profiles are files a user may edit by hand: reads and a rewrite must cope with any bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/system.h"

namespace {
std::string ProfilePath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("gp2-profile-fuzz-" + std::to_string(getpid()) + ".ini")).string();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = ProfilePath();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string sections = platform::GetPrivateProfileString(nullptr, nullptr, "", path);
    std::string keys = platform::GetPrivateProfileString("Startup", nullptr, "", path);
    std::string value = platform::GetPrivateProfileString("Startup", "ComplainRedbook", "1", path);
    (void)platform::GetPrivateProfileInt("Startup", "ComplainRedbook", 1, path);
    if (!platform::WritePrivateProfileString("Startup", "ComplainRedbook", "0", path)) {
        __builtin_trap(); // a readable file in a writable folder must take the entry
    }
    if (platform::GetPrivateProfileString("Startup", "ComplainRedbook", "", path) != "0") {
        __builtin_trap(); // what was written reads back
    }
    (void)sections;
    (void)keys;
    (void)value;
    std::remove(path.c_str());
    return 0;
}
