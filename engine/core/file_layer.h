#pragma once

// The program's files: at most 16 open at a time, each named by a FileId that is refused once its slot has
// been reused, so a stale id never touches another file. Every operation leaves a last-error code.
// Names are program paths (backslashes, any letter case); the platform maps them to host paths.
#include <cstdint>
#include <span>

using FileId = std::uint32_t;

inline constexpr std::uint32_t kFileSlotCount = 16;
// The longest name the layer takes; longer names are refused with kFileErrorBadArgument.
inline constexpr std::uint32_t kFileNameMax = 260;

// Open mode bits.
inline constexpr std::uint16_t kFileRead = 1;
inline constexpr std::uint16_t kFileWrite = 2;
inline constexpr std::uint16_t kFileNoReadShare = 4;
inline constexpr std::uint16_t kFileNoWriteShare = 8;

// Attributes for FileCreate, with the system's values.
inline constexpr std::uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kFileAttributeNormal = 0x80;

// Seek origins.
inline constexpr int kFileSeekStart = 0;
inline constexpr int kFileSeekCurrent = 1;
inline constexpr int kFileSeekEnd = 2;

// Last-error codes.
inline constexpr std::uint16_t kFileErrorNone = 0;
inline constexpr std::uint16_t kFileErrorSystem = 1;
inline constexpr std::uint16_t kFileErrorExists = 2;
inline constexpr std::uint16_t kFileErrorBadId = 3;
inline constexpr std::uint16_t kFileErrorSeek = 5;
inline constexpr std::uint16_t kFileErrorShort = 6;
inline constexpr std::uint16_t kFileErrorBadArgument = 9;
inline constexpr std::uint16_t kFileErrorClose = 10;
inline constexpr std::uint16_t kFileErrorNoSlot = 12;

// Start-up and test reset: every slot free (files still open are closed) and the id serial back at 1.
void FileInit();
void FileCloseAll();
std::uint16_t FileLastError();

// Creates a new file and closes it at once; answers the error code (2 when it exists: the file is left
// untouched).
std::uint16_t FileCreate(const char* name, std::uint32_t attributes);
std::uint16_t FileDelete(const char* name);
// 1 when the file exists; the last error is 0 afterwards either way.
int FileExists(const char* name);

// Opens an existing file; 0 on failure.
FileId FileOpen(const char* name, std::uint16_t mode);
// Bytes transferred; error 6 when fewer than n.
std::uint32_t FileRead(FileId id, void* buffer, std::uint32_t n);
std::uint32_t FileWrite(FileId id, const void* buffer, std::uint32_t n);
// Both answer -1 for the id 0 and 0 for another bad id (error 3), -1 when the system fails (error 5).
std::int32_t FileTell(FileId id);
std::int32_t FileSeek(FileId id, std::int32_t offset, int origin);
std::uint32_t FileSize(FileId id);
std::uint16_t FileClose(FileId id);

// Six u16 each (year, month, day, hour, minute, second) of the file's times as the system keeps them (UTC);
// either pointer may be null. The creation time is the last-write time where the host keeps none.
int FileGetTimes(FileId id, std::uint16_t* creation, std::uint16_t* lastWrite);
// Sets the last-write time from six u16 as FileGetTimes gives them; 1 on success.
int FileSetLastWriteTime(FileId id, const std::uint16_t* lastWrite);
// The name the file was opened with; answers the error code (9 when it does not fit in out).
std::uint16_t FileGetName(FileId id, std::span<char> out);

// The file keeps its drive and directory and takes the name and extension of newName (any directory in
// newName is ignored). An existing target is refused with error 2.
std::uint16_t FileRename(const char* oldName, const char* newName);
std::uint16_t FileTruncate(const char* name, std::uint32_t length);

// Free bytes of drive n (1 = A, ...; 0 = the current drive), saturated at 0xFFFFFFFF; 0 with error 1.
std::uint32_t DriveFreeBytes(int drive);

// Replacing a stored file safely: the new contents go to a temporary file beside it, which is renamed over
// the old one only when completely written. Until then, and on any failure, the old file stays as it was.
struct FileReplacement {
    FileId id = 0;
    char target[kFileNameMax + 1] = {};
    char temp[kFileNameMax + 1] = {};
};

// Opens the temporary file for reading and writing; 0 on failure (last error says why).
FileId FileReplaceOpen(FileReplacement& replacement, const char* name);
// Closes the temporary file and puts it in the target's place; answers the error code. On failure the
// temporary file is deleted and the target is untouched.
std::uint16_t FileReplaceCommit(FileReplacement& replacement);
// Closes and deletes the temporary file; the target is untouched.
void FileReplaceAbandon(FileReplacement& replacement);
