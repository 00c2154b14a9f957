#pragma once

// Stand-ins for the operating-system services the program calls: clock, paths, disk and machine facts,
// profiles, single instance and mounted volumes. Plain C++; the backends live in the .cpp files.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Millisecond clock. Wraps at 2^32 like the system's, so callers must compare with unsigned differences.
std::uint32_t TimeMs();

// Maps a program or data path (backslashes, any letter case) to a host path: '\' becomes '/', and each
// component that does not exist in the exact case is looked up case-insensitively. Components that
// exist in no case are kept as given (a file about to be created).
std::string HostPath(const std::string& programPath);

// Free bytes on the volume holding the path; 0 when it cannot be told.
std::uint64_t FreeDiskBytes(const std::string& hostPath);

// A mounted volume as the data-CD lookup sees it.
struct Volume {
    std::string root;  // host path of the mount point, ending in '/'
    std::string label; // volume label (the mount point's last name when the label is unknown)
    bool removable = false;
};

// Mounted volumes; with GP2_CD_ROOT set, that folder is listed first, labelled by its last name.
std::vector<Volume> ListVolumes();

} // namespace platform
