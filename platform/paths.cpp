/*
 * Maps the program's Windows-style paths onto the host's case-sensitive file tree, and lists
 * mounted volumes with a label and a removable flag. HostPath rebuilds a path name by name, trying
 * the exact spelling first and a search of the folder second. ListVolumes walks the kernel's mount
 * table and resolves the device of each entry it keeps to find its label and its disk's flag.
 * Failed lookups come back as an empty string or false, and neither public function reports an
 * error.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/internal.h"
#include "platform/system.h"

namespace platform {
namespace {
using detail::SameIgnoringCase;

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat looks at the entry itself, so a symbolic link counts as present even when its target
    // is gone.
    return lstat(path.c_str(), &info) == 0;
}

// The entry of dir whose name matches in some case; "" when none does. An exact match is preferred,
// then the first in name order, so the answer does not depend on the directory's listing order.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
    // An empty dir comes from the first name of a relative path and means the current directory.
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) {
        return std::string();
    }
    std::string best;
    while (dirent* entry = readdir(d)) {
        std::string candidate = entry->d_name;
        if (candidate == name) {
            best = candidate;
            break;
        }
        // With Save.dat and SAVE.DAT present and save.dat asked for, SAVE.DAT wins, as capitals
        // sort first.
        if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
            best = candidate;
        }
    }
    closedir(d);
    return best;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (dir.empty()) {
        return name;
    }
    if (dir.back() == '/') {
        return dir + name;
    }
    return dir + "/" + name;
}

// Mount tables escape blanks and the like as \ooo.
std::string UnescapeOctal(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An incomplete escape is copied as it stands. \040 becomes 0 * 64 + 4 * 8 + 0 = 32, a
        // blank.
        if (text[i] == '\\' && i + 3 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) | (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// udev escapes label characters as \xHH.
std::string UnescapeHex(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits are checked first because stoi throws when it finds no number. \x20 becomes
        // 32, a blank.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string RealPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result, which has to be freed here.
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return std::string();
    }
    std::string out = resolved;
    std::free(resolved);
    return out;
}

std::string LabelOfDevice(const std::string& device) {
    std::string real = RealPath(device);
    if (real.empty()) {
        return std::string();
    }
    const std::string dir = "/dev/disk/by-label";
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return std::string();
    }
    std::string label;
    while (dirent* entry = readdir(d)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // The entries are links to devices, so both sides are compared as resolved paths; the
        // link's own name is the label.
        if (RealPath(dir + "/" + name) == real) {
            label = UnescapeHex(name);
            break;
        }
    }
    closedir(d);
    return label;
}

std::string LastName(const std::string& path) {
    std::string p = path;
    // Trailing slashes go first, so /mnt/cd/ gives cd. The root keeps its one slash and ends up
    // with an empty name.
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

bool RemovableDevice(const std::string& device, const std::string& fsType) {
    if (fsType == "iso9660" || fsType == "udf") {
        return true;
    }
    std::string real = RealPath(device);
    if (real.compare(0, 5, "/dev/") != 0) {
        return false;
    }
    std::string name = real.substr(5);
    // A partition's flag sits on its disk: strip the partition digits (sdb1 -> sdb).
    for (int attempt = 0; attempt < 2; ++attempt) {
        // For sdb1 the first pass finds no flag file and the second reads the one of sdb. Trying
        // the uncut name first matters for disks whose own name ends in a digit, such as sr0.
        std::ifstream in("/sys/block/" + name + "/removable");
        int flag = 0;
        if (in >> flag) {
            return flag == 1;
        }
        while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) {
            name.pop_back();
        }
    }
    return false;
}

std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

} // namespace

namespace detail {
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts keep bytes above 127 from reaching tolower as negative values, for which it is
        // undefined.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}
} // namespace detail

// The result need not exist, so it also serves for files about to be created: with /game present
// but no New.dat in it, C:\GAME\New.dat gives /game/New.dat.
std::string HostPath(const std::string& programPath) {
    std::string path = programPath;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    // A drive stands for the host's root: the program only ever names drives it was given.
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':') {
        // C:\GAME becomes //GAME here; the split below drops the empty part between the slashes.
        path = "/" + path.substr(2);
    }
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    std::stringstream split(path);
    std::string part;
    while (std::getline(split, part, '/')) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    // Testing parts keeps a bare root from ending up as two slashes, since out already starts with
    // one.
    bool trailingSlash = !path.empty() && path.back() == '/' && !parts.empty();
    std::string out = absolute ? "/" : "";
    bool lookingUp = true;
    for (const std::string& name : parts) {
        std::string chosen = name;
        if (lookingUp && name != "." && name != "..") {
            std::string exact = Join(out, name);
            if (!Exists(exact)) {
                std::string found = FindIgnoringCase(out, name);
                if (found.empty()) {
                    lookingUp = false; // nothing below a missing folder can exist
                } else {
                    chosen = found;
                }
            }
        }
        out = Join(out, chosen);
    }
    if (trailingSlash) {
        out += '/';
    }
    return out;
}

std::vector<Volume> ListVolumes() {
    std::vector<Volume> volumes;
    // The folder named by the variable comes first and is listed as removable, whether or not it
    // is a mount.
    if (const char* cdRoot = std::getenv("GP2_CD_ROOT"); cdRoot != nullptr && *cdRoot != '\0') {
        volumes.push_back({WithSlash(cdRoot), LastName(cdRoot), true});
    }
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::istringstream fields(line);
        std::string id, parent, numbers, root, mountPoint, options, word;
        if (!(fields >> id >> parent >> numbers >> root >> mountPoint >> options)) {
            continue;
        }
        // Skips the optional fields, whose number varies, up to the lone dash. A line without a
        // dash leaves the stream failed, so the next read drops it.
        while (fields >> word && word != "-") {
        }
        std::string fsType, source;
        if (!(fields >> fsType >> source)) {
            continue;
        }
        // Only real volumes: a device behind it, or a disc file system.
        if (source.compare(0, 5, "/dev/") != 0 && fsType != "iso9660" && fsType != "udf") {
            continue;
        }
        // Unescaping waits until the line is split, since a decoded blank would have cut the field
        // in two.
        mountPoint = UnescapeOctal(mountPoint);
        source = UnescapeOctal(source);
        std::string label = LabelOfDevice(source);
        if (label.empty()) {
            label = mountPoint == "/" ? std::string("/") : LastName(mountPoint);
        }
        volumes.push_back({WithSlash(mountPoint), label, RemovableDevice(source, fsType)});
    }
    return volumes;
}

} // namespace platform
