/*
 * Answers questions about the machine and its file system: current directory, free disk space,
 * memory, processor type and system version. Figures a test has put into the shared facts record
 * win over the real ones, and a gate in that record can cut down a write. SystemReset empties the
 * record, turns the stepped clock off and releases the instance locks.
 */
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/internal.h"
#include "platform/system.h"
#include "platform/write_gate.h"

namespace platform {
namespace {
detail::Facts g_facts;

// A /proc/meminfo figure in bytes; 0 when missing.
std::uint64_t MemInfo(const std::string& field) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        // The colon must follow at once, so a longer label with the same beginning does not match.
        if (line.compare(0, field.size(), field) == 0 && line.size() > field.size() && line[field.size()] == ':') {
            std::istringstream rest(line.substr(field.size() + 1));
            std::uint64_t kb = 0;
            if (rest >> kb) {
                return kb * 1024;
            }
        }
    }
    return 0;
}
} // namespace

namespace detail {
Facts& InjectedFacts() {
    return g_facts;
}
} // namespace detail

std::string GetCurrentDirectory() {
    std::vector<char> buffer(4096);
    // Doubles the buffer while the path does not fit, up to a last try with 2 MiB; another error
    // ends it with an empty string.
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) {
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

bool SetCurrentDirectory(const std::string& hostPath) {
    return !hostPath.empty() && chdir(hostPath.c_str()) == 0;
}

std::uint64_t FreeDiskBytes(const std::string& hostPath) {
    if (g_facts.freeDisk) {
        return *g_facts.freeDisk;
    }
    struct statvfs info {};
    std::string path = hostPath.empty() ? std::string(".") : hostPath;
    if (statvfs(path.c_str(), &info) != 0) {
        return 0;
    }
    // f_bavail counts blocks open to ordinary users, in units of f_frsize; widening first keeps
    // the product from overflowing.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

std::size_t DiskWriteAllowance(const char* path, std::size_t n) {
    // The name becomes a string only for a gate: writes without one cost nothing more.
    return g_facts.writeGate != nullptr ? std::min(n, g_facts.writeGate(path != nullptr ? path : "", n)) : n;
}

namespace testing {
void SetWriteGate(WriteGate gate) {
    detail::InjectedFacts().writeGate = gate;
}
} // namespace testing

std::uint64_t FreePhysicalMemory() {
    if (g_facts.freeMemory) {
        return *g_facts.freeMemory;
    }
    return MemInfo("MemAvailable");
}

std::uint64_t TotalPhysicalMemory() {
    return MemInfo("MemTotal");
}

// Any processor this builds for is past the ones the start-up check refuses.
std::uint32_t ProcessorType() {
    return g_facts.processorType.value_or(586);
}

std::uint32_t SystemVersion() {
    return g_facts.systemVersion.value_or(4);
}

void SystemReset() {
    g_facts = detail::Facts{};
    detail::SetSteppedClock(std::nullopt);
    detail::ReleaseAllInstances();
}

} // namespace platform
