#pragma once

// Path texts in the program's form ("\" between parts, ":" after a drive), the three directories that
// relative names hang from (user data, start, data CD), directories and their walks, the open and save
// dialogs, and the search for the data CD by its volume label.
//
// Every function that writes a path takes its output buffer as a span and never writes past it: a result
// that does not fit leaves an empty text (never a cut-off path that could name another file) and answers
// kPathOverflow. "/" is taken as a separator as well as "\", since host paths reach us too.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

inline constexpr std::size_t kPathMax = 260;
inline constexpr int kPathOverflow = -1;
inline constexpr std::uint16_t kNoDrive = 0xFFFF;
inline constexpr std::size_t kVolumeLabelMax = 40;

// Where the file-name part of a path starts: after the last "\", "/" or ":".
std::size_t PathFileNameOffset(std::string_view path);

// Parts of a path; each answers its length or kPathOverflow.
int PathDrive(std::string_view path, std::span<char> out);
int PathDir(std::string_view path, std::span<char> out);
int PathName(std::string_view path, std::span<char> out);
// At most the first three characters after the last "." of the file name, without the ".".
int PathExt(std::string_view path, std::span<char> out);
int PathFileName(std::string_view path, std::span<char> out);
// Any output may be an empty span; answers 0, or kPathOverflow when a part did not fit.
int PathSplit(std::string_view path, std::span<char> drive, std::span<char> dir, std::span<char> name,
              std::span<char> ext);
// Null or empty parts are left out; "\" and "." are added where the parts lack them.
int PathJoin(std::span<char> out, const char* drive, const char* dir, const char* name, const char* ext);
int PathCopy(std::span<char> out, std::string_view path);

// 1 for A (or a) .. 26 for Z; 0 without a drive.
int PathDriveNumber(std::string_view path);
// "A:" for 1 and so on; empty for 0 (or anything outside 1..26).
int DriveText(std::span<char> out, int driveNumber);
// The path without its drive part, and the drive as a number.
int PathSplitDriveNumber(std::string_view path, int& driveNumber, std::span<char> out);
int PathWithDriveNumber(std::span<char> out, int driveNumber, std::string_view path);

// A name from outside (a network peer, a level set) as a bare file name to be put under one of our own
// directories. Refused (kPathOverflow, out empty) when it is empty, "." or "..", or holds a separator, a
// drive part or a control character.
int PathBareName(std::string_view name, std::span<char> out);

// Start-up and test reset: no user data directory, empty start directory and data-CD root, no CD drive
// seen, the dialog record cleared.
void PathsInit();

// Leading blanks are skipped. Answers 0 when set, 1 when the text is empty and 2 when it is longer than
// 259 characters; in both failures the directory is unchanged.
int SetUserDataDir(const char* text);
bool UserDataDirIsSet();
const char* UserDataDir();
void SetStartDir(std::string_view dir);
const char* StartDir();
void SetDataCdRoot(std::string_view root);
const char* DataCdRoot();

// directory + "\" + name. MakeUserDataPath leaves out untouched (and answers kPathOverflow) while no user
// data directory is set.
int MakeUserDataPath(std::string_view name, std::span<char> out);
int MakeDataCdPath(std::string_view name, std::span<char> out);
int MakeStartDirPath(std::string_view name, std::span<char> out);

int DirExists(const char* path);
// 0 on success, 1 on failure.
int DirCreate(const char* path);
int DirRemove(const char* path);
// 1 when the directory does not exist or a file in it cannot be deleted; otherwise deletes its files and
// the directory.
int DirRemoveFiles(const char* dir);

// The files of one directory, one by one, in name order ("." and "..", and sub-directories, skipped).
// Each walk is its own object, so walks may nest.
struct DirWalk {
    std::string dir;
    std::vector<std::string> names;
    std::size_t next = 0;
};
// 0 when the directory could be read, 1 when not (the walk then yields nothing).
int DirWalkStart(DirWalk& walk, const char* dir);
// 0 with the file's full path (the directory as given + "\" + name), 1 when no file is left.
int DirWalkNext(DirWalk& walk, std::span<char> out);

// File dialogs. The buffer holds the proposed path on entry and the chosen one on return. Non-zero when
// a file was chosen. AskOpenFileName accepts only a file that exists. AskSaveFileName also gives the
// chosen name without its directory in fileTitle.
int AskOpenFileName(std::span<char> buffer);
int AskSaveFileName(std::span<char> buffer, std::span<char> fileTitle, const char* title);
// The last dialog's choice was refused because it did not fit the buffer (not a cancel).
bool LastFileChoiceTooLong();

// Looks at the mounted volumes in the platform's order (the first 26, as drives A..Z); the removable ones
// are the CD-ROM drives. The first whose label equals label without regard to ASCII case answers its
// index 0-25 and writes its root to outDrive; none answers kNoDrive and leaves outDrive as it was.
std::uint16_t FindCdDriveByLabel(const char* label, std::span<char> outDrive);
// The matching drive's position among the CD-ROM drives (the CD audio layer's device number); 1 when
// found, else index = kNoDrive and 0.
int FindCdDeviceIndex(const char* label, std::uint16_t& index);
// The first CD-ROM drive seen by the last search; kNoDrive before any.
std::uint16_t FirstCdDrive();

// Where the CD search gets its volumes; tests put a made-up list here. Null (and PathsInit) restores
// platform::ListVolumes.
using VolumeLister = std::vector<platform::Volume> (*)();
void PathsSetVolumeLister(VolumeLister lister);
