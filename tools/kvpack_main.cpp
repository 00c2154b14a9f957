// kvpack: packs a folder of loose resource files ("1000.XPK", "R1001.xpk", "12#.Sdt") into a packed
// resource file (.KVX) or a sequential one (.KVF); the output's extension chooses.
#include "tools/fixtures/resource_packer.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: kvpack [--signature TEXT] <folder> <output.KVX|output.KVF>\n");
    return 2;
}

// Gives 'X' or 'F' for a path ending in .KVX or .KVF, and NUL for anything else. The length test
// counts the dot as well: "out.kvx" has its dot at 3 and a size of 7, so the difference is 4 and
// the three letters after the dot can be read.
char ExtensionLetter(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.size() - dot != 4) {
        return '\0';
    }
    // Clearing bit 0x20 folds ASCII letters to upper case ('k' 0x6B becomes 'K' 0x4B), so .kvx and
    // .KVX are the same.
    const char a = static_cast<char>(path[dot + 1] & ~0x20);
    const char b = static_cast<char>(path[dot + 2] & ~0x20);
    const char c = static_cast<char>(path[dot + 3] & ~0x20);
    return (a == 'K' && b == 'V' && (c == 'X' || c == 'F')) ? c : '\0';
}

} // namespace

int main(int argc, char** argv) {
    fixtures::PackOptions options;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        // A trailing --signature has no value after it and so counts as a plain argument.
        if (std::strcmp(argv[i], "--signature") == 0 && i + 1 < argc) {
            options.signature = argv[++i];
            if (options.signature.size() > 16) {
                std::fprintf(stderr, "kvpack: the signature holds at most 16 characters\n");
                return 2;
            }
        } else {
            args.emplace_back(argv[i]);
        }
    }
    if (args.size() != 2) {
        return Usage();
    }
    const char kind = ExtensionLetter(args[1]);
    if (kind == '\0') {
        std::fprintf(stderr, "kvpack: the output must end in .KVX or .KVF\n");
        return 2;
    }
    std::vector<fixtures::PackedResource> resources;
    std::string error;
    if (!fixtures::ReadLooseFolder(args[0], resources, &error)) {
        std::fprintf(stderr, "kvpack: %s\n", error.c_str());
        return 1;
    }
    // This has to pass before either builder runs. The exit status is 2 for a bad command line and
    // 1 when reading, packing or writing fails.
    if (!fixtures::Packable(resources, &error)) {
        std::fprintf(stderr, "kvpack: %s cannot be packed: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes =
        kind == 'X' ? fixtures::BuildKvx(resources, options) : fixtures::BuildKvf(resources, options);
    if (!fixtures::WriteFileAtomically(args[1], bytes)) {
        std::fprintf(stderr, "kvpack: cannot write %s\n", args[1].c_str());
        return 1;
    }
    std::printf("kvpack: %zu resources, %zu bytes -> %s\n", resources.size(), bytes.size(), args[1].c_str());
    return 0;
}
