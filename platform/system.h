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
// exist in no case are kept as given (a file about to be created). A leading drive ("C:") stands for
// the host's root, so "C:\\x" is "/x"; a path without a drive keeps its relative or absolute form.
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
// Labels come from /dev/disk/by-label where a mount's device is found there.
std::vector<Volume> ListVolumes();

// ---- Current directory ----

// Host paths. GetCurrentDirectory answers "" when it cannot be told.
std::string GetCurrentDirectory();
bool SetCurrentDirectory(const std::string& hostPath);

// ---- Machine facts ----

// Free physical memory in bytes (MemAvailable); 0 when it cannot be told.
std::uint64_t FreePhysicalMemory();
std::uint64_t TotalPhysicalMemory();

// The processor type as the system reports it (386, 486, 586 = Pentium class). Always 586 here.
std::uint32_t ProcessorType();

// The version word as Windows' GetVersion gives it: low byte major, next byte minor. Always 4.0 here.
std::uint32_t SystemVersion();

// ---- Settings profiles (INI files) ----
// Windows' private-profile semantics: section and key names match without regard to case; a
// missing file, section or key gives the default; writes create the file and the section.

// The value, or the default (null counts as ""). Surrounding blanks of the stored value are dropped,
// and one pair of matching quotes around it. Null section or key lists names instead, each followed
// by a NUL: the sections of the file, or the keys of the section.
std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                    const std::string& fileName);
// Leading digits (after blanks and an optional sign) as a number; the default when none.
std::int32_t GetPrivateProfileInt(const char* section, const char* key, std::int32_t defaultValue,
                                  const std::string& fileName);
// Null key deletes the whole section; null value deletes the key. Written through a temporary file
// renamed over the old one, so a failed write leaves the file as it was. False when the write failed.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const std::string& fileName);

// ---- Single instance ----

enum class InstanceResult {
    kFirst,         // we now hold the name for the life of the process
    kAlreadyExists, // another live process holds it
    kFailed,        // the lock file could not be made
};

// Stands in for a named file mapping: a lock file named after the mapping in the user's runtime
// directory (XDG_RUNTIME_DIR, else TMPDIR, else /tmp), held with flock. The kernel drops the lock
// when the holding process ends, however it ends, so a crashed copy never blocks the next one.
InstanceResult AcquireSingleInstance(const std::string& mappingName);
void ReleaseSingleInstance(const std::string& mappingName);
// The lock file's host path for a mapping name.
std::string SingleInstancePath(const std::string& mappingName);

// ---- Waiting ----

// Gives the processor away for a while; the stepped clock of the tests moves forward instead.
void SleepMs(std::uint32_t ms);
// True while a test's stepped clock stands in for the system clock: waiting would only move it on.
bool ClockIsStepped();

// Drops the system module's state (single-instance locks, injected facts, stepped clock).
void SystemReset();

} // namespace platform
