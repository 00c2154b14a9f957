/*
 * Keeps a fixed table of open host files behind numeric ids and offers reading, writing, seeking,
 * times, renaming and whole-file replacement. FileOpen fills a free slot and hands out an id;
 * calls that take an id go through FindSlot, which refuses a stale or invalid one before a
 * descriptor is touched. Calls that take a name check it with NameOk before mapping it to a host
 * path. Outcomes land in one shared last-error value that the next operation overwrites, so it
 * must be read straight after the call in question. The table, serial and last error are plain
 * globals without locking.
 */
#include "engine/core/file_layer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/paths.h"
#include "platform/request_log.h"
#include "platform/system.h"
#include "platform/write_gate.h"

namespace {

// A slot is free when its id is 0. The id and the descriptor are set together by FileOpen and
// cleared together on closing.
struct FileSlot {
    FileId id = 0;
    int fd = -1;
    // The program path as given to FileOpen, not the host path. The extra byte holds the NUL of a
    // name of full length.
    char name[kFileNameMax + 1] = {};
    std::uint16_t mode = 0;
};

std::array<FileSlot, kFileSlotCount> gSlots;
// Starts at 1 and goes up by 2, so it stays odd and the serial part of an id is never 0. That
// keeps 0 free as the failure value even for slot 0.
std::uint32_t gSerial = 1;
std::uint16_t gLastError = 0;

// Records success as well as failure, and hands the code back so a caller can record and return it
// in one statement.
std::uint16_t Fail(std::uint16_t code) {
    gLastError = code;
    return code;
}

// A name the layer accepts: present, not empty and not longer than the system's path limit.
bool NameOk(const char* name) {
    return name != nullptr && name[0] != '\0' && std::strlen(name) <= kFileNameMax;
}

std::string Host(const char* name) {
    return platform::HostPath(name);
}

// The low byte of an id is the slot index, the rest the serial. With serial 3 in slot 2 the id is
// 0x302; an older id 0x102 reaches the same slot but differs from the stored id, so it finds
// nothing.
FileSlot* FindSlot(FileId id) {
    std::uint32_t slot = id & 0xFFu;
    if (id == 0 || slot >= kFileSlotCount) {
        return nullptr;
    }
    FileSlot& s = gSlots[slot];
    return s.id == id && s.fd >= 0 ? &s : nullptr;
}

// Symbolic links are followed, so a link to a regular file counts. Directories and paths that stat
// cannot reach do not.
bool IsRegularFile(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Drops the result of close; FileClose does its own closing because it has to report that result.
void CloseSlot(FileSlot& s) {
    ::close(s.fd);
    s = FileSlot{};
}

// Writes six values in UTC, so out must have room for all of them. The year in tm counts from 1900
// and the month from 0, hence the two corrections.
void PutTime(std::uint16_t* out, std::time_t t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    out[0] = static_cast<std::uint16_t>(tm.tm_year + 1900);
    out[1] = static_cast<std::uint16_t>(tm.tm_mon + 1);
    out[2] = static_cast<std::uint16_t>(tm.tm_mday);
    out[3] = static_cast<std::uint16_t>(tm.tm_hour);
    out[4] = static_cast<std::uint16_t>(tm.tm_min);
    out[5] = static_cast<std::uint16_t>(tm.tm_sec);
}

// Moves n bytes with read or write, going on after partial transfers and interruptions; error 6 when
// fewer than n moved.
template <typename Op> std::uint32_t Transfer(FileId id, void* buffer, std::uint32_t n, Op op) {
    FileSlot* s = FindSlot(id);
    if (s == nullptr) {
        Fail(kFileErrorBadId);
        return 0;
    }
    // A null buffer is refused even when n is 0.
    if (buffer == nullptr) {
        Fail(kFileErrorBadArgument);
        return 0;
    }
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < n) {
        ssize_t moved = op(*s, p + done, n - done);
        // The call was interrupted before a byte moved, so the same range is tried again.
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        // Zero means end of file when reading. What has moved so far is kept and returned, with
        // done below n giving the short-transfer error.
        if (moved <= 0) {
            break;
        }
        done += static_cast<std::uint32_t>(moved);
    }
    Fail(done == n ? kFileErrorNone : kFileErrorShort);
    return done;
}

} // namespace

// Restarting the serial makes earlier ids come round again: the first open afterwards gets 0x100
// once more. No id may be kept across this call.
void FileInit() {
    FileCloseAll();
    gSerial = 1;
    gLastError = 0;
}

// Leaves the last error as it was, since CloseSlot does not go through Fail.
void FileCloseAll() {
    for (FileSlot& s : gSlots) {
        if (s.fd >= 0) {
            CloseSlot(s);
        }
        s = FileSlot{};
    }
}

std::uint16_t FileLastError() {
    return gLastError;
}

std::uint16_t FileCreate(const char* name, std::uint32_t attributes) {
    if (!NameOk(name)) {
        return Fail(kFileErrorBadArgument);
    }
    // The permissions govern later opens, so a read-only file can still be created through this
    // read-write descriptor. The process umask may clear further bits.
    mode_t perms = (attributes & kFileAttributeReadOnly) != 0 ? 0444 : 0666;
    // O_EXCL makes the existence test and the creation one step, so a file that appears in between
    // is not taken over.
    int fd = ::open(Host(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, perms);
    if (fd < 0) {
        return Fail(errno == EEXIST ? kFileErrorExists : kFileErrorSystem);
    }
    ::close(fd);
    return Fail(kFileErrorNone);
}

// An open file can be deleted on the host: its name goes at once, while slots holding it keep
// working until they are closed.
std::uint16_t FileDelete(const char* name) {
    if (!NameOk(name)) {
        return Fail(kFileErrorBadArgument);
    }
    return Fail(::unlink(Host(name).c_str()) == 0 ? kFileErrorNone : kFileErrorSystem);
}

// A refused name and a directory both count as not existing.
int FileExists(const char* name) {
    bool exists = NameOk(name) && IsRegularFile(Host(name));
    gLastError = kFileErrorNone;
    return exists ? 1 : 0;
}

FileId FileOpen(const char* name, std::uint16_t mode) {
    if (!NameOk(name)) {
        Fail(kFileErrorBadArgument);
        return 0;
    }
    std::string host = Host(name);
    const bool there = IsRegularFile(host);
    // Logged before the failure return, so that missing files appear in the log too.
    if (platform::RequestLogOn()) {
        platform::RequestLogAdd("file", name, there);
    }
    if (!there) {
        Fail(kFileErrorBadArgument);
        return 0;
    }
    FileSlot* slot = nullptr;
    std::uint32_t index = 0;
    // The index is kept beside the pointer because it becomes the low byte of the new id.
    for (; index < kFileSlotCount; ++index) {
        if (gSlots[index].id == 0) {
            slot = &gSlots[index];
            break;
        }
    }
    if (slot == nullptr) {
        Fail(kFileErrorNoSlot);
        return 0;
    }
    // O_CLOEXEC keeps the descriptor from being inherited by programs started later.
    int flags = O_CLOEXEC;
    if ((mode & kFileRead) != 0 && (mode & kFileWrite) != 0) {
        flags |= O_RDWR;
    } else if ((mode & kFileWrite) != 0) {
        flags |= O_WRONLY;
    } else {
        // A mode with neither the read nor the write bit also opens for reading.
        flags |= O_RDONLY;
    }
    int fd = ::open(host.c_str(), flags);
    if (fd < 0) {
        Fail(kFileErrorSystem);
        return 0;
    }
    // The host has no share modes; an advisory lock gives the same refusals between our own openers
    // (and a second copy of either program): a file opened without sharing excludes every other opener.
    int lock = (mode & (kFileNoReadShare | kFileNoWriteShare)) != 0 ? LOCK_EX : LOCK_SH;
    // LOCK_NB makes a conflict fail at once instead of waiting. The lock belongs to this open, not
    // to the process, so two opens within the program can conflict, and closing the descriptor
    // releases it.
    if (::flock(fd, lock | LOCK_NB) != 0) {
        ::close(fd);
        Fail(kFileErrorSystem);
        return 0;
    }
    // The first open after FileInit has serial 1 and slot 0, giving 0x100; a second one beside it
    // has serial 3 and slot 1, giving 0x301.
    FileId id = ((gSerial & 0xFFFFFFu) << 8) | index;
    gSerial += 2;
    slot->id = id;
    slot->fd = fd;
    // The copy fits because NameOk has limited the length to kFileNameMax.
    std::strcpy(slot->name, name);
    slot->mode = mode;
    Fail(kFileErrorNone);
    return id;
}

std::uint32_t FileRead(FileId id, void* buffer, std::uint32_t n) {
    return Transfer(id, buffer, n,
                    [](const FileSlot& s, std::uint8_t* at, std::uint32_t count) { return ::read(s.fd, at, count); });
}

std::uint32_t FileWrite(FileId id, const void* buffer, std::uint32_t n) {
    // The buffer is only read: the shared transfer loop takes it without const for the read side.
    return Transfer(id, const_cast<void*>(buffer), n, [](const FileSlot& s, std::uint8_t* at, std::uint32_t count) {
        // Asked anew on each pass for what is left. A smaller allowance gives a partial write,
        // after which the transfer loop comes back for the rest.
        const std::size_t allowed = platform::DiskWriteAllowance(s.name, count);
        if (allowed == 0) {
            // Transfer looks at errno after a negative result; setting it here keeps a leftover
            // EINTR from turning a refusal into an endless retry.
            errno = ENOSPC;
            return static_cast<ssize_t>(-1);
        }
        return ::write(s.fd, at, allowed);
    });
}

std::int32_t FileSeek(FileId id, std::int32_t offset, int origin) {
    FileSlot* s = FindSlot(id);
    if (s == nullptr) {
        Fail(kFileErrorBadId);
        return id == 0 ? -1 : 0;
    }
    // An unknown origin is treated as the start of the file.
    int whence = origin == kFileSeekCurrent ? SEEK_CUR : origin == kFileSeekEnd ? SEEK_END : SEEK_SET;
    off_t at = ::lseek(s->fd, offset, whence);
    // The result is a signed 32-bit value, so a position above 2147483647 cannot be returned and
    // counts as a failed seek.
    if (at < 0 || at > INT32_MAX) {
        Fail(kFileErrorSeek);
        return -1;
    }
    Fail(kFileErrorNone);
    return static_cast<std::int32_t>(at);
}

// A seek of 0 from the current position moves nothing and yields that position, with the same
// error results as FileSeek.
std::int32_t FileTell(FileId id) {
    return FileSeek(id, 0, kFileSeekCurrent);
}

// An empty file also answers 0; the last error tells it from a failure.
std::uint32_t FileSize(FileId id) {
    FileSlot* s = FindSlot(id);
    if (s == nullptr) {
        Fail(kFileErrorBadId);
        return 0;
    }
    struct stat st {};
    if (::fstat(s->fd, &st) != 0) {
        Fail(kFileErrorSystem);
        return 0;
    }
    Fail(kFileErrorNone);
    return static_cast<std::uint32_t>(st.st_size);
}

// Closing the descriptor also gives up the lock taken by FileOpen.
std::uint16_t FileClose(FileId id) {
    FileSlot* s = FindSlot(id);
    if (s == nullptr) {
        return Fail(kFileErrorBadId);
    }
    // The host releases the descriptor even when close reports a failure, so the slot is freed either
    // way; keeping it would leave an id on a descriptor number the next open may reuse.
    int rc = ::close(s->fd);
    *s = FileSlot{};
    return Fail(rc == 0 ? kFileErrorNone : kFileErrorClose);
}

int FileGetTimes(FileId id, std::uint16_t* creation, std::uint16_t* lastWrite) {
    FileSlot* s = FindSlot(id);
    if (s == nullptr) {
        Fail(kFileErrorBadId);
        return 0;
    }
    struct statx sx {};
    std::time_t written = 0;
    std::time_t born = 0;
    // The empty path with AT_EMPTY_PATH makes statx report on the descriptor itself.
    if (::statx(s->fd, "", AT_EMPTY_PATH, STATX_MTIME | STATX_BTIME, &sx) == 0) {
        written = static_cast<std::time_t>(sx.stx_mtime.tv_sec);
        // A file system without creation times does not make statx fail; it only leaves the bit
        // out of stx_mask.
        born = (sx.stx_mask & STATX_BTIME) != 0 ? static_cast<std::time_t>(sx.stx_btime.tv_sec) : written;
    } else {
        // When statx fails, fstat can still supply the last-write time, which then serves for
        // both.
        struct stat st {};
        if (::fstat(s->fd, &st) != 0) {
            Fail(kFileErrorSystem);
            return 0;
        }
        written = born = st.st_mtime;
    }
    if (creation != nullptr) {
        PutTime(creation, born);
    }
    if (lastWrite != nullptr) {
        PutTime(lastWrite, written);
    }
    Fail(kFileErrorNone);
    return 1;
}

int FileSetLastWriteTime(FileId id, const std::uint16_t* lastWrite) {
    FileSlot* s = FindSlot(id);
    if (s == nullptr || lastWrite == nullptr) {
        Fail(s == nullptr ? kFileErrorBadId : kFileErrorBadArgument);
        return 0;
    }
    std::tm tm{};
    // Undoes the corrections of PutTime: year 2000 becomes 100, and February, given as 2, becomes
    // 1.
    tm.tm_year = lastWrite[0] - 1900;
    tm.tm_mon = lastWrite[1] - 1;
    tm.tm_mday = lastWrite[2];
    tm.tm_hour = lastWrite[3];
    tm.tm_min = lastWrite[4];
    tm.tm_sec = lastWrite[5];
    // The first entry is the access time, which UTIME_OMIT leaves alone. timegm reads the fields
    // as UTC to match gmtime_r; mktime would shift them by the local time zone.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::timegm(&tm), 0}};
    if (::futimens(s->fd, times) != 0) {
        Fail(kFileErrorSystem);
        return 0;
    }
    Fail(kFileErrorNone);
    return 1;
}

std::uint16_t FileGetName(FileId id, std::span<char> out) {
    FileSlot* s = FindSlot(id);
    if (s == nullptr) {
        return Fail(kFileErrorBadId);
    }
    std::size_t n = std::strlen(s->name);
    // Room for the NUL is needed too: a name of 5 characters takes an out of at least 6. On
    // refusal nothing is written.
    if (out.size() <= n) {
        return Fail(kFileErrorBadArgument);
    }
    std::memcpy(out.data(), s->name, n + 1);
    return Fail(kFileErrorNone);
}

std::uint16_t FileRename(const char* oldName, const char* newName) {
    if (!NameOk(oldName) || !NameOk(newName)) {
        return Fail(kFileErrorBadArgument);
    }
    std::string_view oldPath(oldName);
    std::string_view newPath(newName);
    // Joins the directory of the old name to the file name of the new one: DATA\OLD.DAT renamed to
    // TMP\NEW.DAT becomes DATA\NEW.DAT.
    std::string target(oldPath.substr(0, PathFileNameOffset(oldPath)));
    std::string_view newFile = newPath.substr(PathFileNameOffset(newPath));
    // Without a file name the target would be the directory itself.
    if (newFile.empty()) {
        return Fail(kFileErrorBadArgument);
    }
    target += newFile;
    // The joined path can be too long although both names passed NameOk.
    if (target.size() > kFileNameMax) {
        return Fail(kFileErrorBadArgument);
    }
    std::string hostOld = Host(oldName);
    std::string hostNew = Host(target.c_str());
    if (!IsRegularFile(hostOld)) {
        return Fail(kFileErrorSystem);
    }
    // A name differing only in letter case maps onto the file itself: renaming that is allowed.
    struct stat a {};
    struct stat b {};
    // Device and inode together identify a file. When the target does not exist the second stat
    // fails and same is false.
    bool same = ::stat(hostOld.c_str(), &a) == 0 && ::stat(hostNew.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                a.st_ino == b.st_ino;
    // rename would silently replace an existing target, so it has to be ruled out first.
    if (!same && ::access(hostNew.c_str(), F_OK) == 0) {
        return Fail(kFileErrorExists);
    }
    if (same) {
        // HostPath found the old file under the new spelling; give the file the spelling asked for.
        hostNew = hostNew.substr(0, hostNew.find_last_of('/') + 1) + std::string(newFile);
    }
    return Fail(::rename(hostOld.c_str(), hostNew.c_str()) == 0 ? kFileErrorNone : kFileErrorSystem);
}

// Works on a descriptor of its own and takes no slot. A length beyond the current size extends the
// file with zero bytes.
std::uint16_t FileTruncate(const char* name, std::uint32_t length) {
    if (!NameOk(name)) {
        return Fail(kFileErrorBadArgument);
    }
    std::string host = Host(name);
    if (!IsRegularFile(host)) {
        return Fail(kFileErrorSystem);
    }
    int fd = ::open(host.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return Fail(kFileErrorSystem);
    }
    int rc = ::ftruncate(fd, static_cast<off_t>(length));
    int closed = ::close(fd);
    // Tested only after the close, so the descriptor is released on every path; a failed
    // truncation takes precedence over a failed close.
    if (rc != 0) {
        return Fail(kFileErrorSystem);
    }
    return Fail(closed == 0 ? kFileErrorNone : kFileErrorClose);
}

std::uint32_t DriveFreeBytes(int drive) {
    std::string root;
    if (drive == 0) {
        root = ".";
    } else {
        // Drive letters name the mounted volumes in the order the platform lists them.
        std::vector<platform::Volume> volumes = platform::ListVolumes();
        // Drives count from 1, so with two volumes 1 and 2 pass and 3 is refused.
        if (drive < 0 || static_cast<std::size_t>(drive) > volumes.size()) {
            Fail(kFileErrorSystem);
            return 0;
        }
        root = volumes[static_cast<std::size_t>(drive - 1)].root;
    }
    std::uint64_t bytes = platform::FreeDiskBytes(root);
    if (bytes == 0) {
        Fail(kFileErrorSystem);
        return 0;
    }
    Fail(kFileErrorNone);
    // A plain cast would turn exactly 4 GiB into 0, which reads as a failure.
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

FileId FileReplaceOpen(FileReplacement& replacement, const char* name) {
    // Cleared before the name is checked, so that FileReplaceAbandon finds nothing to close or
    // delete after a refusal. The name must therefore not point into the replacement itself.
    replacement = FileReplacement{};
    // Leaves room for the added "~": a name of 259 characters is the longest accepted.
    if (!NameOk(name) || std::strlen(name) + 1 > kFileNameMax) {
        Fail(kFileErrorBadArgument);
        return 0;
    }
    std::strcpy(replacement.target, name);
    std::strcpy(replacement.temp, name);
    std::strcat(replacement.temp, "~");
    // A temporary file left by an interrupted save is of no use to anyone.
    std::string host = Host(replacement.temp);
    // FileCreate refuses an existing file, so a leftover must go first.
    if (IsRegularFile(host)) {
        ::unlink(host.c_str());
    }
    if (FileCreate(replacement.temp, kFileAttributeNormal) != kFileErrorNone) {
        return 0;
    }
    replacement.id = FileOpen(replacement.temp, kFileRead | kFileWrite);
    if (replacement.id == 0) {
        // FileDelete overwrites the last error, so the reason for the failed open is saved around
        // it.
        std::uint16_t why = gLastError;
        FileDelete(replacement.temp);
        Fail(why);
    }
    return replacement.id;
}

std::uint16_t FileReplaceCommit(FileReplacement& replacement) {
    FileSlot* s = FindSlot(replacement.id);
    if (s == nullptr) {
        return Fail(kFileErrorBadId);
    }
    // The contents must reach the disk before the rename; otherwise a crash could leave the
    // target's name on incomplete data.
    bool synced = ::fsync(s->fd) == 0;
    std::uint16_t closed = FileClose(replacement.id);
    // Cleared whatever the outcome, as FileClose has already freed the slot.
    replacement.id = 0;
    std::string hostTemp = Host(replacement.temp);
    if (!synced || closed != kFileErrorNone) {
        ::unlink(hostTemp.c_str());
        return Fail(synced ? closed : kFileErrorSystem);
    }
    platform::DiskWriteAllowance(replacement.target, 0);
    // On the host, rename replaces the target in one step, so another opener finds either the old
    // file or the new one.
    if (::rename(hostTemp.c_str(), Host(replacement.target).c_str()) != 0) {
        ::unlink(hostTemp.c_str());
        return Fail(kFileErrorSystem);
    }
    return Fail(kFileErrorNone);
}

void FileReplaceAbandon(FileReplacement& replacement) {
    // Abandoning follows a failure whose reason the caller may still want to read.
    std::uint16_t why = gLastError;
    // Makes the call harmless after a failed open or a commit, when the id no longer names a slot.
    if (FindSlot(replacement.id) != nullptr) {
        FileClose(replacement.id);
    }
    replacement.id = 0;
    // An empty name means FileReplaceOpen refused the target before creating anything.
    if (replacement.temp[0] != '\0') {
        FileDelete(replacement.temp);
    }
    gLastError = why;
}
