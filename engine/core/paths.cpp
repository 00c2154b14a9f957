/*
 * Splits, joins and builds paths made of an optional drive, a directory and a file name, then uses
 * them for directory work, file dialogs and CD lookups. Text results go out through Put, which
 * writes a whole result or none, so callers test for kPathOverflow instead of getting a shortened
 * path. The base directories, the dialog record and the volume lister share one gPaths, which
 * PathsInit resets, so it has to run before the setters. Paths given to the directory calls keep
 * their own spelling until platform::HostPath converts them just before a system call.
 */
#include "engine/core/paths.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/file_layer.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

struct PathState {
    std::string userDataDir;
    // Kept beside the text because MakeUserDataPath refuses to work until this is set, while an
    // empty start directory or CD root just yields the bare name.
    bool userDataDirSet = false;
    std::string startDir;
    std::string dataCdRoot;
    // Refreshed by every FindCd, whether or not its label matched.
    std::uint16_t firstCdDrive = kNoDrive;
    // One dialog record for both dialogs, as the system's dialogs share theirs: the folder of the last
    // choice is where the next dialog opens.
    platform::FileDialogRequest dialog;
    // The last dialog's choice did not fit the caller's buffer (so it was not taken).
    bool choiceTooLong = false;
    VolumeLister listVolumes = platform::ListVolumes;
};

PathState gPaths;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Only a to z change, whatever the locale; all other bytes pass through as they are.
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Writes the concatenated pieces with a NUL when they fit; otherwise an empty text and kPathOverflow.
int Put(std::span<char> out, std::initializer_list<std::string_view> pieces) {
    // The total is measured before anything is written, so an overflow never leaves part of the
    // text behind. The pieces must not point into `out`, since memcpy needs separate ranges.
    std::size_t total = 0;
    for (std::string_view p : pieces) {
        total += p.size();
    }
    // Equality overflows too because the NUL needs a byte: 3 characters need a span of 4. An empty
    // span therefore overflows even for empty text.
    if (total >= out.size()) {
        if (!out.empty()) {
            out[0] = '\0';
        }
        return kPathOverflow;
    }
    char* at = out.data();
    for (std::string_view p : pieces) {
        // A default string_view has a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!p.empty()) {
            std::memcpy(at, p.data(), p.size());
            at += p.size();
        }
    }
    *at = '\0';
    // The length leaves out the NUL.
    return static_cast<int>(total);
}

// Length of the drive part: up to and including a ':' that comes before any separator.
std::size_t DriveLength(std::string_view path) {
    // "C:\x" gives 2 and "vol:x" gives 4, but "\a:b" gives 0 because the separator comes first.
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (IsSeparator(path[i])) {
            return 0;
        }
        if (path[i] == ':') {
            return i + 1;
        }
    }
    return 0;
}

// Views into the text given to Split, valid only as long as that text; `ext` carries no dot.
struct PathParts {
    std::string_view drive;
    std::string_view dir;
    std::string_view name;
    std::string_view ext;
};

// "C:\art\bg.tiff" has a drive length of 2 and its file part at 7, giving "C:", "\art\", "bg" and
// "tif". The directory keeps its trailing separator.
PathParts Split(std::string_view path) {
    PathParts parts;
    std::size_t driveLen = DriveLength(path);
    std::size_t fileAt = std::max(PathFileNameOffset(path), driveLen);
    parts.drive = path.substr(0, driveLen);
    parts.dir = path.substr(driveLen, fileAt - driveLen);
    std::string_view file = path.substr(fileAt);
    // Only the file part is searched, so a dot in a directory name is ignored. The last dot
    // decides: "a.b.c" splits into "a.b" and "c", and ".cfg" has an empty name.
    std::size_t dot = file.find_last_of('.');
    if (dot == std::string_view::npos) {
        parts.name = file;
    } else {
        parts.name = file.substr(0, dot);
        // Extensions are kept to three letters, as the stored names and the resource families expect.
        parts.ext = file.substr(dot + 1, 3);
    }
    return parts;
}

// An empty span means the caller does not want this part; Put alone would report it as an
// overflow.
int PutOptional(std::span<char> out, std::string_view text) {
    return out.empty() ? 0 : Put(out, {text});
}

// directory + "\" + name, with no second separator when the directory already ends in one, and the bare
// name for an empty directory.
int JoinUnder(std::string_view dir, std::string_view name, std::span<char> out) {
    if (dir.empty()) {
        return Put(out, {name});
    }
    // A closing ':' needs no separator either: "C:" and "a" give "C:a".
    std::string_view sep = IsSeparator(dir.back()) || dir.back() == ':' ? "" : "\\";
    return Put(out, {dir, sep, name});
}

// Only leading spaces and tabs go; text made of nothing else becomes empty. `text` must not be
// null.
std::string_view SkipBlanks(const char* text) {
    std::string_view s(text);
    std::size_t at = s.find_first_not_of(" \t");
    return at == std::string_view::npos ? std::string_view{} : s.substr(at);
}

// stat follows symbolic links, so a link to a directory counts as one.
bool IsHostDir(const std::string& hostPath) {
    struct stat st {};
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from `b` as `a` holds.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

// The dialog's result goes back into the caller's buffer; a choice that does not fit counts as none.
int TakeChoice(std::span<char> buffer, const std::string& chosen) {
    if (chosen.empty()) {
        return 0;
    }
    if (Put(buffer, {chosen}) == kPathOverflow) {
        gPaths.choiceTooLong = true;
        return 0;
    }
    // The folder is remembered only once the choice has been accepted, and keeps its separator:
    // "/home/a/x.sav" leaves "/home/a/".
    std::string_view dir(chosen);
    gPaths.dialog.initialDir = std::string(dir.substr(0, PathFileNameOffset(dir)));
    return 1;
}

void PrepareDialog(bool save, std::span<char> buffer, const char* title) {
    platform::FileDialogRequest& d = gPaths.dialog;
    gPaths.choiceTooLong = false;
    d.save = save;
    d.title = title != nullptr ? title : "";
    // The record outlives each dialog, so the previous choice would otherwise be proposed again.
    d.fileName.clear();
    // The buffer's incoming text is the proposal. The search for its NUL is bounded by the span,
    // so an unterminated buffer is not read past its end.
    std::string_view proposed(buffer.data(), buffer.empty() ? 0 : strnlen(buffer.data(), buffer.size()));
    if (!proposed.empty()) {
        std::size_t fileAt = PathFileNameOffset(proposed);
        // A bare file name leaves the folder of the last choice in place.
        if (fileAt > 0) {
            d.initialDir = platform::HostPath(std::string(proposed.substr(0, fileAt)));
        }
        d.fileName = std::string(proposed.substr(fileAt));
    }
}

// The two numbers part when other volumes come first: with a hard disk and then two CD drives, a
// match on the last gives drive 2 and device 1.
struct CdMatch {
    std::uint16_t drive = kNoDrive;  // index among the volumes, 0-25
    std::uint16_t device = kNoDrive; // index among the CD-ROM drives
    std::string root;
};

// Labels are compared in a scratch copy, so a drive that does not match never touches the caller's text.
CdMatch FindCd(const char* label) {
    CdMatch match;
    // Cleared before the scan so that a drive which has gone is not reported. A null label matches
    // nothing but still refreshes this.
    gPaths.firstCdDrive = kNoDrive;
    std::vector<platform::Volume> volumes = gPaths.listVolumes();
    std::uint16_t cdCount = 0;
    for (std::size_t i = 0; i < volumes.size() && i < 26; ++i) {
        const platform::Volume& v = volumes[i];
        if (!v.removable) {
            continue;
        }
        if (gPaths.firstCdDrive == kNoDrive) {
            gPaths.firstCdDrive = static_cast<std::uint16_t>(i);
        }
        std::string_view volumeLabel(v.label);
        // Only the volume's label is cut, so a requested label longer than kVolumeLabelMax cannot
        // match.
        volumeLabel = volumeLabel.substr(0, kVolumeLabelMax);
        // The first match wins when several discs carry the same label.
        if (match.drive == kNoDrive && label != nullptr && EqualNoCase(volumeLabel, label)) {
            match.drive = static_cast<std::uint16_t>(i);
            match.device = cdCount;
            match.root = v.root;
        }
        // Counted after the comparison, which makes `device` zero-based; removable volumes that do
        // not match count too.
        ++cdCount;
    }
    return match;
}

} // namespace

// "C:a" gives 2. A path ending in a separator gives its full length, so the file name taken from
// there is empty.
std::size_t PathFileNameOffset(std::string_view path) {
    std::size_t at = path.find_last_of("\\/:");
    return at == std::string_view::npos ? 0 : at + 1;
}

int PathDrive(std::string_view path, std::span<char> out) {
    return Put(out, {Split(path).drive});
}

int PathDir(std::string_view path, std::span<char> out) {
    return Put(out, {Split(path).dir});
}

int PathName(std::string_view path, std::span<char> out) {
    return Put(out, {Split(path).name});
}

int PathExt(std::string_view path, std::span<char> out) {
    return Put(out, {Split(path).ext});
}

// Keeps the extension whole, whereas PathExt stops at three letters.
int PathFileName(std::string_view path, std::span<char> out) {
    return Put(out, {path.substr(PathFileNameOffset(path))});
}

int PathSplit(std::string_view path, std::span<char> drive, std::span<char> dir, std::span<char> name,
              std::span<char> ext) {
    PathParts parts = Split(path);
    bool fits = PutOptional(drive, parts.drive) != kPathOverflow;
    // The call stands left of && so that each part is still written after an earlier one did not
    // fit.
    fits = PutOptional(dir, parts.dir) != kPathOverflow && fits;
    fits = PutOptional(name, parts.name) != kPathOverflow && fits;
    fits = PutOptional(ext, parts.ext) != kPathOverflow && fits;
    return fits ? 0 : kPathOverflow;
}

int PathJoin(std::span<char> out, const char* drive, const char* dir, const char* name, const char* ext) {
    std::string_view d = drive != nullptr ? std::string_view(drive) : std::string_view{};
    std::string_view p = dir != nullptr ? std::string_view(dir) : std::string_view{};
    std::string_view n = name != nullptr ? std::string_view(name) : std::string_view{};
    std::string_view e = ext != nullptr ? std::string_view(ext) : std::string_view{};
    // Only the first character counts, so "C" and "C:" both give "C:". With "\art", "bg" and "tif"
    // the result is "C:\art\bg.tif"; null pieces count as empty.
    std::string_view driveLetter = d.empty() ? std::string_view{} : d.substr(0, 1);
    std::string_view colon = d.empty() ? "" : ":";
    std::string_view dirSep = p.empty() || IsSeparator(p.back()) ? "" : "\\";
    std::string_view dot = e.empty() || e.front() == '.' ? "" : ".";
    return Put(out, {driveLetter, colon, p, dirSep, n, dot, e});
}

int PathCopy(std::span<char> out, std::string_view path) {
    return Put(out, {path});
}

int PathDriveNumber(std::string_view path) {
    std::string_view drive = Split(path).drive;
    // A drive number needs exactly one letter and the colon: "c:\x" gives 3, while "vol:x" and a
    // path without a drive give 0.
    if (drive.size() != 2) {
        return 0;
    }
    char c = UpperAscii(drive[0]);
    return c >= 'A' && c <= 'Z' ? c - 'A' + 1 : 0;
}

int DriveText(std::span<char> out, int driveNumber) {
    if (driveNumber < 1 || driveNumber > 26) {
        return Put(out, {});
    }
    // There is no NUL here, hence the explicit length below.
    char text[2] = {static_cast<char>('A' + driveNumber - 1), ':'};
    return Put(out, {std::string_view(text, 2)});
}

int PathSplitDriveNumber(std::string_view path, int& driveNumber, std::span<char> out) {
    driveNumber = PathDriveNumber(path);
    // Cuts by the length of the drive part, not by the number, so "vol:x" gives 0 and "x".
    return Put(out, {path.substr(DriveLength(path))});
}

int PathWithDriveNumber(std::span<char> out, int driveNumber, std::string_view path) {
    char drive[3] = {};
    // A number outside 1 to 26 leaves `drive` empty, and the path is copied unchanged.
    DriveText(drive, driveNumber);
    return Put(out, {drive, path});
}

int PathBareName(std::string_view name, std::span<char> out) {
    bool bad = name.empty() || name == "." || name == ".." || name.size() > kPathMax;
    for (char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20, so
        // accented names would be refused.
        auto u = static_cast<unsigned char>(c);
        if (IsSeparator(c) || c == ':' || u < 0x20 || u == 0x7F) {
            bad = true;
        }
    }
    if (bad) {
        Put(out, {std::string_view{}});
        return kPathOverflow;
    }
    return Put(out, {name});
}

// Also drops the remembered dialog folder and puts the platform's volume lister back.
void PathsInit() {
    gPaths = PathState{};
}

// Answers 0 when stored, 1 for null or blank text and 2 when too long; a refused text leaves the
// earlier directory in force.
int SetUserDataDir(const char* text) {
    std::string_view dir = text != nullptr ? SkipBlanks(text) : std::string_view{};
    if (dir.empty()) {
        return 1;
    }
    // A cut-off directory would quietly put every user file somewhere else.
    if (dir.size() > kPathMax - 1) {
        return 2;
    }
    gPaths.userDataDir = std::string(dir);
    gPaths.userDataDirSet = true;
    return 0;
}

bool UserDataDirIsSet() {
    return gPaths.userDataDirSet;
}

// The pointer holds until the directory is set again or PathsInit runs.
const char* UserDataDir() {
    return gPaths.userDataDir.c_str();
}

void SetStartDir(std::string_view dir) {
    gPaths.startDir = std::string(dir.substr(0, kPathMax));
}

const char* StartDir() {
    return gPaths.startDir.c_str();
}

void SetDataCdRoot(std::string_view root) {
    gPaths.dataCdRoot = std::string(root.substr(0, kPathMax));
}

const char* DataCdRoot() {
    return gPaths.dataCdRoot.c_str();
}

int MakeUserDataPath(std::string_view name, std::span<char> out) {
    // `out` is not written in this case, so test the result before reading it.
    if (!gPaths.userDataDirSet) {
        return kPathOverflow;
    }
    return JoinUnder(gPaths.userDataDir, name, out);
}

int MakeDataCdPath(std::string_view name, std::span<char> out) {
    return JoinUnder(gPaths.dataCdRoot, name, out);
}

int MakeStartDirPath(std::string_view name, std::span<char> out) {
    return JoinUnder(gPaths.startDir, name, out);
}

int DirExists(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return 0;
    }
    std::string host = platform::HostPath(path);
    // Without search permission the files inside could not be reached, so such a directory counts
    // as missing.
    return IsHostDir(host) && ::access(host.c_str(), X_OK) == 0 ? 1 : 0;
}

int DirCreate(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return 1;
    }
    // Answers 0 on success, unlike DirExists. mkdir makes one level only and fails when the name
    // already exists.
    return ::mkdir(platform::HostPath(path).c_str(), 0777) == 0 ? 0 : 1;
}

int DirRemove(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return 1;
    }
    return ::rmdir(platform::HostPath(path).c_str()) == 0 ? 0 : 1;
}

int DirRemoveFiles(const char* dir) {
    if (DirExists(dir) == 0) {
        return 1;
    }
    DirWalk walk;
    // The names are all gathered before the first delete, so removing files cannot disturb the
    // walk.
    DirWalkStart(walk, dir);
    char file[kPathMax + 1];
    while (DirWalkNext(walk, file) == 0) {
        if (FileDelete(file) != kFileErrorNone) {
            return 1;
        }
    }
    // Subdirectories are not part of the walk; if one is left, rmdir fails and the answer is 1,
    // with the files already deleted.
    return DirRemove(dir);
}

int DirWalkStart(DirWalk& walk, const char* dir) {
    // Reset first, so after a failed start DirWalkNext simply reports the end.
    walk = DirWalk{};
    if (dir == nullptr || dir[0] == '\0') {
        return 1;
    }
    walk.dir = dir;
    std::string host = platform::HostPath(dir);
    DIR* d = ::opendir(host.c_str());
    if (d == nullptr) {
        return 1;
    }
    if (host.back() != '/') {
        host += '/';
    }
    while (dirent* e = ::readdir(d)) {
        std::string_view name(e->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        struct stat st {};
        // Follows links, so a link to a regular file is listed; an entry that vanished since
        // readdir is skipped.
        if (::stat((host + e->d_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        // Copied because a later readdir may overwrite the entry.
        walk.names.emplace_back(name);
    }
    ::closedir(d);
    // The host lists a directory in no particular order; a fixed order keeps every walk repeatable.
    std::sort(walk.names.begin(), walk.names.end());
    return 0;
}

int DirWalkNext(DirWalk& walk, std::span<char> out) {
    while (walk.next < walk.names.size()) {
        // The index moves on before the join, so a name that does not fit cannot be tried again
        // forever.
        const std::string& name = walk.names[walk.next++];
        // A name too long for the caller's buffer is passed over rather than handed out cut short.
        if (JoinUnder(walk.dir, name, out) != kPathOverflow) {
            return 0;
        }
    }
    return 1;
}

int AskOpenFileName(std::span<char> buffer) {
    PrepareDialog(false, buffer, nullptr);
    if (!platform::FileDialog(gPaths.dialog)) {
        return 0;
    }
    // A name typed for a file that does not exist counts as no choice, and the caller's buffer
    // keeps its proposal.
    if (FileExists(gPaths.dialog.fileName.c_str()) == 0) {
        return 0;
    }
    return TakeChoice(buffer, gPaths.dialog.fileName);
}

bool LastFileChoiceTooLong() {
    return gPaths.choiceTooLong;
}

int AskSaveFileName(std::span<char> buffer, std::span<char> fileTitle, const char* title) {
    PrepareDialog(true, buffer, title);
    if (!platform::FileDialog(gPaths.dialog)) {
        return 0;
    }
    const std::string& chosen = gPaths.dialog.fileName;
    std::string_view chosenName = std::string_view(chosen).substr(PathFileNameOffset(chosen));
    // The title goes first: if it does not fit, the path buffer is untouched. If the path then
    // fails, the title stays filled, so rely on the result.
    if (!fileTitle.empty() && Put(fileTitle, {chosenName}) == kPathOverflow) {
        gPaths.choiceTooLong = true;
        return 0;
    }
    return TakeChoice(buffer, chosen);
}

// The answer is a zero-based volume index, unlike PathDriveNumber, which starts at 1. A root that
// does not fit `outDrive` is reported as not found.
std::uint16_t FindCdDriveByLabel(const char* label, std::span<char> outDrive) {
    CdMatch match = FindCd(label);
    if (match.drive == kNoDrive || Put(outDrive, {match.root}) == kPathOverflow) {
        return kNoDrive;
    }
    return match.drive;
}

int FindCdDeviceIndex(const char* label, std::uint16_t& index) {
    CdMatch match = FindCd(label);
    // Holds kNoDrive when nothing matched.
    index = match.device;
    return match.drive == kNoDrive ? 0 : 1;
}

// Does not scan; it answers from the latest label lookup, and kNoDrive before the first.
std::uint16_t FirstCdDrive() {
    return gPaths.firstCdDrive;
}

void PathsSetVolumeLister(VolumeLister lister) {
    gPaths.listVolumes = lister != nullptr ? lister : platform::ListVolumes;
}
