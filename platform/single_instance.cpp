#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>

#include "platform/internal.h"
#include "platform/system.h"

namespace platform {
namespace {
std::map<std::string, int> g_heldLocks; // mapping name -> open lock file

std::string RuntimeDir() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* dir = std::getenv(name);
        if (dir != nullptr && *dir != '\0' && access(dir, W_OK) == 0) {
            return dir;
        }
    }
    return "/tmp";
}
} // namespace

std::string SingleInstancePath(const std::string& mappingName) {
    // Mapping names are free text; keep the file name to plain characters. Windows' names are not
    // case-sensitive, so neither is the lock.
    std::string safe;
    for (char c : mappingName) {
        unsigned char u = static_cast<unsigned char>(c);
        safe += std::isalnum(u) ? static_cast<char>(std::tolower(u)) : '_';
    }
    std::string dir = RuntimeDir();
    if (dir.back() != '/') {
        dir += '/';
    }
    // The fall-back folders are shared by every user: the name carries the user, so another user's
    // copy neither blocks nor is blocked by ours.
    return dir + safe + "-" + std::to_string(geteuid()) + ".lock";
}

InstanceResult AcquireSingleInstance(const std::string& mappingName) {
    if (g_heldLocks.count(mappingName) != 0) {
        return InstanceResult::kAlreadyExists; // a second creation in the same process finds it too
    }
    std::string path = SingleInstancePath(mappingName);
    // A link planted under our name, or a file of another user, is not our lock.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return InstanceResult::kFailed;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid() || !S_ISREG(info.st_mode)) {
        close(fd);
        return InstanceResult::kFailed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        close(fd);
        return error == EWOULDBLOCK ? InstanceResult::kAlreadyExists : InstanceResult::kFailed;
    }
    g_heldLocks[mappingName] = fd;
    return InstanceResult::kFirst;
}

void ReleaseSingleInstance(const std::string& mappingName) {
    auto it = g_heldLocks.find(mappingName);
    if (it == g_heldLocks.end()) {
        return;
    }
    // The file stays: removing it could let a third process lock a new file while a second one
    // still waits on the old one.
    close(it->second);
    g_heldLocks.erase(it);
}

namespace detail {
void ReleaseAllInstances() {
    for (auto& [name, fd] : g_heldLocks) {
        close(fd);
    }
    g_heldLocks.clear();
}
} // namespace detail

} // namespace platform
