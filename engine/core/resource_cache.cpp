/*
 * Fills a local folder with copies of resources found along the search list, and opens such a copy
 * first when there is one. A queue of names in gCache feeds the one copier in gCopier:
 * ServiceResourceCache starts the next name when the copier is idle, and CopierIdle then moves it
 * chunk by chunk. A folder copy is built on the file copy, the completion of one file starting the
 * next. Both globals are used without locks, so the calls must not overlap.
 */
#include "engine/core/resource_cache.h"

#include "engine/core/file_layer.h"
#include "engine/core/paths.h"
#include "engine/core/resource_preloader.h"
#include "platform/system.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

constexpr char kCacheDir[] = "Resource\\";
// Far more chunks than any file of a u32 size needs, so finishing can never spin for ever.
constexpr std::uint32_t kFinishPassCap = 1u << 24;

// The source, destination and buffer belong to the current file and hold something useful only
// while running is set. Between two files of a folder running is briefly false, so folder is what
// keeps the copier busy then.
struct Copier {
    bool running = false;
    FileId source = 0;
    FileReplacement destination;
    std::string sourceName;
    std::vector<std::uint8_t> buffer;
    std::uint32_t left = 0;
    // Milliseconds between two chunks: 8192 * 1000 / 115000 gives 71 in whole numbers.
    std::uint32_t interval = kCopyChunkSize * 1000 / kCopyRate;
    std::uint32_t last = 0;
    CopyDoneFn done = nullptr;
    // A folder copy walks its files one after the other.
    bool folder = false;
    DirWalk walk;
    std::string folderDestination;
    CopyDoneFn folderDone = nullptr;
    bool folderOk = true;
};

// Names from index up to count still wait. Those before index have been tried, but they keep their
// places until the whole queue is cleared.
struct Cache {
    std::array<std::string, kCacheQueueSize> names;
    int count = 0;
    int index = 0;
    int paused = 0;
};

Copier gCopier;
Cache gCache;

bool SameHostPath(const std::string& a, const std::string& b) {
    return platform::HostPath(a) == platform::HostPath(b);
}

// Gives an empty string when no path can be made, which callers must test for. An empty name
// yields the cache folder itself.
std::string CachePath(const char* name) {
    std::array<char, kFileNameMax + 1> path{};
    if (MakeUserDataPath(std::string(kCacheDir) + name, path) < 0) {
        return {};
    }
    return path.data();
}

bool HasExtension(const char* name, const char* ext) {
    const char* dot = std::strrchr(name, '.');
    return dot != nullptr && ::strcasecmp(dot + 1, ext) == 0;
}

std::string WithExtension(const char* name, const char* ext) {
    std::string out(name);
    const std::size_t dot = out.rfind('.');
    // The dot is kept and the rest replaced, so "a.kvf" with "KVD" becomes "a.KVD".
    return out.substr(0, dot == std::string::npos ? out.size() : dot + 1) + ext;
}

// The same size and last-write time mean the cached copy is that file already.
bool SameFile(const std::string& a, const std::string& b) {
    const FileId fa = FileOpen(a.c_str(), kFileRead);
    if (fa == 0) {
        return false;
    }
    const FileId fb = FileOpen(b.c_str(), kFileRead);
    bool same = false;
    if (fb != 0) {
        std::array<std::uint16_t, 6> ta{};
        std::array<std::uint16_t, 6> tb{};
        same = FileSize(fa) == FileSize(fb) && FileGetTimes(fa, nullptr, ta.data()) != 0 &&
               FileGetTimes(fb, nullptr, tb.data()) != 0 && ta == tb;
        FileClose(fb);
    }
    FileClose(fa);
    return same;
}

// Both the finished and the failed copy end here. The time is set while both files are still open
// and before the commit; if that fails, the copy counts as failed, since SameFile could not
// recognise it later.
void EndFileCopy(bool ok) {
    Copier& c = gCopier;
    if (ok) {
        // The copy keeps the source's time, so the next run knows it has it.
        std::array<std::uint16_t, 6> written{};
        ok = FileGetTimes(c.source, nullptr, written.data()) != 0 &&
             FileSetLastWriteTime(c.destination.id, written.data()) != 0;
    }
    FileClose(c.source);
    c.source = 0;
    if (ok) {
        ok = FileReplaceCommit(c.destination) == kFileErrorNone;
    } else {
        FileReplaceAbandon(c.destination);
    }
    c.buffer.clear();
    c.buffer.shrink_to_fit();
    // Cleared before the completion runs, because a folder's completion starts its next file and
    // CopierStartFile refuses while a copy is running.
    c.running = false;
    if (c.done != nullptr) {
        c.done(ok ? 1 : 0);
    }
}

void CopyChunk() {
    Copier& c = gCopier;
    // The last chunk is what remains: 20000 bytes go as 8192, 8192 and 3616.
    const std::uint32_t n = std::min<std::uint32_t>(kCopyChunkSize, c.left);
    bool moved = FileRead(c.source, c.buffer.data(), n) == n && FileWrite(c.destination.id, c.buffer.data(), n) == n;
    c.last = platform::TimeMs();
    if (!moved) {
        EndFileCopy(false);
        return;
    }
    c.left -= n;
    if (c.left == 0) {
        EndFileCopy(true);
    }
}

void NextFolderFile(int ok);

void FolderFileDone(int ok) {
    NextFolderFile(ok);
}

// Takes the result of the file before and walks on to the next one that needs copying. One failure
// makes the folder's result 0, but the remaining files are still tried.
void NextFolderFile(int ok) {
    Copier& c = gCopier;
    c.folderOk = c.folderOk && ok != 0;
    std::array<char, kFileNameMax + 1> path{};
    while (DirWalkNext(c.walk, path) == 0) {
        const std::string source = path.data();
        const std::string destination = c.folderDestination + "\\" + source.substr(PathFileNameOffset(source));
        if (SameFile(source, destination)) {
            continue;
        }
        // An empty file ends inside this call, which enters this function again through
        // FolderFileDone. The inner call then carries on with the walk, so the outer one must
        // simply return.
        if (CopierStartFile(source.c_str(), destination.c_str(), FolderFileDone) != 0) {
            // The file copy took over the completion; the folder's own comes back at the end.
            return;
        }
        c.folderOk = false;
    }
    // The folder state is released before the completion is called, so that the completion may
    // start another copy.
    c.folder = false;
    const CopyDoneFn done = std::exchange(c.folderDone, nullptr);
    if (done != nullptr) {
        done(c.folderOk ? 1 : 0);
    }
}

// The name's source along the search list, first as a file, then as a folder, never its own cached copy.
bool FindSource(const char* name, const std::string& cached, std::string& source, bool& folder) {
    // The file pass covers the whole list before the folder pass begins, so a file in the last
    // directory wins over a folder in the first.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < ResourceSearchListCount(); ++i) {
            const std::string candidate = std::string(ResourceSearchListDir(i)) + name;
            if (SameHostPath(candidate, cached)) {
                continue;
            }
            if (pass == 0 ? FileExists(candidate.c_str()) != 0 : DirExists(candidate.c_str()) != 0) {
                source = candidate;
                folder = pass == 1;
                return true;
            }
        }
    }
    return false;
}

// False means nothing was started, either because no source was found, the copy is up to date or
// the copier refused. StartNextName then tries the next name.
bool StartName(const std::string& name) {
    const std::string cached = CachePath(name.c_str());
    std::string source;
    bool folder = false;
    if (cached.empty() || !FindSource(name.c_str(), cached, source, folder)) {
        return false;
    }
    const std::string cacheDir = CachePath("");
    if (DirExists(cacheDir.c_str()) == 0) {
        DirCreate(cacheDir.c_str());
    }
    // Folders are not compared here, since NextFolderFile checks file by file. A folder with
    // nothing to copy still counts as started.
    if (folder) {
        return CopierStartFolder(source.c_str(), cached.c_str(), nullptr) != 0;
    }
    if (SameFile(source, cached)) {
        return false;
    }
    return CopierStartFile(source.c_str(), cached.c_str(), nullptr) != 0;
}

void ClearQueue() {
    gCache.count = 0;
    gCache.index = 0;
    for (std::string& name : gCache.names) {
        name.clear();
    }
}

// Starts the next name that has something to copy; the queue is cleared once every name is through.
void StartNextName() {
    while (gCache.index < gCache.count) {
        // The index moves on before the attempt, so a name that cannot be started is passed over
        // and not tried again.
        if (StartName(gCache.names[static_cast<std::size_t>(gCache.index++)])) {
            return;
        }
    }
    ClearQueue();
}

bool CanStartName() {
    return gCache.count > 0 && gCache.paused == 0 && CopierIsIdle() != 0;
}

} // namespace

void ResourceCacheReset() {
    // Must come first, as overwriting gCopier would lose the open files of a running copy.
    CopierCancel();
    gCopier = Copier{};
    gCache = Cache{};
}

ResourceFileRef OpenCachedResourceFile(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    const std::string cached = CachePath(name);
    if (!cached.empty()) {
        if (const ResourceFileRef ref = OpenResourceFileRef(cached.c_str(), 0x8000); ref != 0) {
            return ref;
        }
    }
    return OpenResourceFileOnPath(name, 0x8000);
}

int IsResourceFileCached(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    const std::string cached = CachePath(name);
    return !cached.empty() && (FileExists(cached.c_str()) != 0 || DirExists(cached.c_str()) != 0) ? 1 : 0;
}

int QueueResourceFileCopy(const char* name) {
    if (name == nullptr || name[0] == '\0' || std::strlen(name) > kCacheNameMax) {
        return 0;
    }
    const bool withDirectory = HasExtension(name, "KVF");
    const int needed = withDirectory ? 2 : 1;
    // A pair is taken whole or not at all: with 9 names queued, a "KVF" name needs 11 places and
    // is refused, while a single name still fits.
    if (gCache.count + needed > kCacheQueueSize) {
        return 0;
    }
    gCache.names[static_cast<std::size_t>(gCache.count++)] = name;
    if (withDirectory) {
        gCache.names[static_cast<std::size_t>(gCache.count++)] = WithExtension(name, "KVD");
    }
    if (CanStartName() && gCache.index < gCache.count) {
        StartNextName();
    }
    return 1;
}

int IsQueuedForCopy(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    for (int i = 0; i < gCache.count; ++i) {
        if (::strcasecmp(gCache.names[static_cast<std::size_t>(i)].c_str(), name) == 0) {
            return 1;
        }
    }
    return 0;
}

int IsCacheIdle() {
    return gCache.count == 0 ? 1 : 0;
}

// Only the start of further names is held; a copy already running goes on in CopierIdle.
int SetCacheCopiesPaused(int paused) {
    return std::exchange(gCache.paused, paused != 0 ? 1 : 0);
}

int ServiceResourceCache() {
    if (CanStartName() && IsPreloading() == 0) {
        StartNextName();
    }
    CopierIdle();
    return gCache.count > 0 ? 1 : 0;
}

void CancelCacheCopies() {
    CopierCancel();
    ClearQueue();
}

// Blocks until the queue is cleared. It calls CopyChunk and StartNextName directly, so the
// interval, the preloader, sound streaming and the pause setting do not hold it back.
void FinishCacheCopies() {
    for (std::uint32_t pass = 0; pass < kFinishPassCap && gCache.count > 0; ++pass) {
        if (gCopier.running) {
            CopyChunk();
        } else {
            StartNextName();
        }
    }
}

int RemoveCachedResourceFile(const char* name) {
    if (name == nullptr) {
        return 1;
    }
    const std::string cached = CachePath(name);
    if (cached.empty()) {
        return 1;
    }
    if (HasExtension(name, "KVF")) {
        const std::string directory = CachePath(WithExtension(name, "KVD").c_str());
        // Both deletions are tried before the results are combined, so a failure on the first file
        // still removes the second. A file that is not there counts as removed.
        const bool fileGone = FileExists(cached.c_str()) == 0 || FileDelete(cached.c_str()) == kFileErrorNone;
        const bool directoryGone =
            FileExists(directory.c_str()) == 0 || FileDelete(directory.c_str()) == kFileErrorNone;
        return fileGone && directoryGone ? 0 : 1;
    }
    // Any other packed name is a single file too; only what is not a file is taken for a folder.
    if (FileExists(cached.c_str()) != 0) {
        return FileDelete(cached.c_str()) == kFileErrorNone ? 0 : 1;
    }
    return DirRemoveFiles(cached.c_str());
}

// After a 0 the completion is not called. After a 1 it is called when the copy ends, unless
// CopierCancel drops it.
int CopierStartFile(const char* source, const char* destination, CopyDoneFn done) {
    Copier& c = gCopier;
    if (c.running || source == nullptr || destination == nullptr || SameHostPath(source, destination)) {
        return 0;
    }
    c.source = FileOpen(source, kFileRead);
    if (c.source == 0) {
        return 0;
    }
    // The source is opened first, so a missing source leaves the destination untouched.
    if (FileReplaceOpen(c.destination, destination) == 0) {
        FileClose(c.source);
        c.source = 0;
        return 0;
    }
    c.sourceName = source;
    c.left = FileSize(c.source);
    c.buffer.assign(kCopyChunkSize, 0);
    c.done = done;
    c.running = true;
    c.last = platform::TimeMs();
    // An empty file has no chunk to wait for and ends at once, so its completion runs before this
    // returns.
    if (c.left == 0) {
        EndFileCopy(true);
    }
    return 1;
}

int CopierStartFolder(const char* source, const char* destination, CopyDoneFn done) {
    Copier& c = gCopier;
    if (c.running || c.folder || source == nullptr || destination == nullptr || SameHostPath(source, destination)) {
        return 0;
    }
    if (DirExists(destination) == 0 && DirCreate(destination) != 0) {
        return 0;
    }
    if (DirWalkStart(c.walk, source) != 0) {
        return 0;
    }
    c.folder = true;
    c.folderDestination = destination;
    c.folderDone = done;
    c.folderOk = true;
    // There is no file before the first, so success is passed to keep folderOk true. If no file
    // needs copying, the completion runs within this call.
    NextFolderFile(1);
    return 1;
}

void CopierIdle() {
    Copier& c = gCopier;
    if (!c.running || platform::TimeMs() - c.last < c.interval || IsPreloading() != 0 ||
        DriveIsStreamingSound(PathDriveNumber(c.sourceName)) != 0) {
        return;
    }
    CopyChunk();
}

int CopierIsIdle() {
    return gCopier.running || gCopier.folder ? 0 : 1;
}

void CopierCancel() {
    Copier& c = gCopier;
    if (c.running) {
        // Dropped before the copy is ended; otherwise a folder's completion would start the next
        // file in the middle of the cancel.
        c.done = nullptr;
        EndFileCopy(false);
    }
    c.folder = false;
    c.folderDone = nullptr;
    c.walk = DirWalk{};
}
