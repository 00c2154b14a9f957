/*
 * Builds one line of memory figures from the platform's physical memory and the handle allocator's
 * usage. InitMemoryStatus has to run first, since the change since start-up is measured from the
 * value it stores.
 */
#include "engine/ui/memory_status.h"

#include <cstdint>
#include <cstdio>

#include "engine/core/memory_handles.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

std::uint64_t gReferenceFree = 0;

} // namespace

void InitMemoryStatus() {
    gReferenceFree = platform::FreePhysicalMemory();
}

void MemoryStatusLine(char* buffer, std::size_t size) {
    const std::uint64_t total = platform::TotalPhysicalMemory();
    const std::uint64_t available = platform::FreePhysicalMemory();
    // The guard avoids a division by zero and an unsigned wrap when more is reported free than
    // exists. A total of 1000 with 250 free gives 75.
    const long load = total != 0 && available <= total ? static_cast<long>((total - available) * 100 / total) : 0;
    // Signed, because memory may have been freed since: a reference of 10240 bytes against 4096
    // now gives 6, the reverse -6.
    const long usedSinceStart =
        static_cast<long>((static_cast<long long>(gReferenceFree) - static_cast<long long>(available)) / 1024);
    std::uint32_t count = 0;
    std::uint32_t bytes = 0;
    std::uint32_t largest = 0;
    MemHandleUsage(&count, &bytes, &largest);
    // The machine keeps no page file or address-space figure apart from physical memory: both show it.
    const long totalKb = static_cast<long>(total / 1024);
    const long availableKb = static_cast<long>(available / 1024);
    char line[256];
    std::snprintf(line, sizeof line, "Mem = %ld%% Phys = %ld %ld %ld Page = %ld %ld Virt = %ld %ld x = %ld", load,
                  totalKb, availableKb, usedSinceStart, totalKb, availableKb, totalKb, availableKb,
                  static_cast<long>(bytes / 1024));
    if (buffer == nullptr) {
        platform::MessageBox(line, "Memory", 0);
        return;
    }
    if (size != 0) {
        std::snprintf(buffer, size, "%s", line);
    }
}
