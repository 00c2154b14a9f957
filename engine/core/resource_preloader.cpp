#include "engine/core/resource_preloader.h"

#include "engine/core/chunk_stream.h"
#include "platform/system.h"

#include <algorithm>
#include <vector>

namespace {

struct Preloader {
    std::vector<PreloadEntry> list;
    std::size_t position = 0;
    ResourceFileRef file = 0;
    StreamHdl stream = 0;
    ResourceLocator locator = 0;
    std::uint32_t lastChunk = 0;
    std::uint32_t interval = 0;
};
Preloader g;
DriveStreamingQuery gDriveQuery = nullptr;

// A file stream is asked to read whenever it is serviced.
int PreloadCallback(StreamHdl stream, int message) {
    return message == kStreamService && GetStreamSourceKind(stream) == kStreamSourceFile ? kStreamReadChunk : message;
}

// A stream that has nothing left to read is as good as stopped: nothing else would ever stop it.
bool StreamDone(StreamHdl stream) {
    return GetStreamState(stream) == kStreamStopped || GetStreamBytesLeft(stream) == 0;
}

void FinishCurrent() {
    if (g.stream == 0) {
        return;
    }
    MemHandle resource = static_cast<MemHandle>(GetStreamUserWord(g.stream));
    // Each pass either moves the position on or gives up, so the chunks left bound the loop.
    const std::uint32_t chunk = std::max<std::uint32_t>(GetStreamChunkSize(g.stream), 1);
    for (std::uint32_t passes = GetStreamBytesLeft(g.stream) / chunk + 2; passes > 0 && !StreamDone(g.stream);
         --passes) {
        const std::uint32_t before = GetStreamPosition(g.stream);
        if (SendStreamMessage(g.stream, kStreamReadChunk) == 0 || GetStreamPosition(g.stream) == before) {
            break;
        }
    }
    StopStreaming(g.stream);
    MemHandleUnlock(resource);
    ReleaseResourceLocator(g.locator);
    g.locator = 0;
    DestroyStream(&g.stream);
    ClearResourceNotRead(resource);
    // Every resource the preloader reads has the keep bit, so the data stays after this release.
    ReleaseResource(&resource);
}

// Answers whether a stream now runs.
bool StartOne(const PreloadEntry& entry) {
    if (g.stream != 0 || IsResourceInUse(entry.type, entry.id) != 0 || IsResourceInMemory(entry.type, entry.id) != 0) {
        return false;
    }
    FileId file = 0;
    std::uint32_t position = 0;
    std::uint32_t size = 0;
    const ResourceLocator locator = LocateResource(entry.type, entry.id, file, position, size);
    if (locator == 0) {
        return false;
    }
    if (size == 0) {
        // Nothing to read ahead, and a stream over it could not begin.
        ReleaseResourceLocator(locator);
        return false;
    }
    // Deferred loading is on for this one request only: the block is made and the entry marked unread.
    const int deferred = SetResourceDeferredLoading(1);
    MemHandle resource = GetResource(entry.type, entry.id);
    SetResourceDeferredLoading(deferred);
    void* block = resource != 0 ? MemHandleLock(resource) : nullptr;
    StreamHdl stream = 0;
    if (block == nullptr || CreateFileStream(&stream, file, position, size) == 0) {
        if (block != nullptr) {
            MemHandleUnlock(resource);
        }
        ClearResourceNotRead(resource);
        ReleaseResource(&resource);
        ReleaseResourceLocator(locator);
        return false;
    }
    g.stream = stream;
    g.locator = locator;
    SetStreamBuffer(stream, block, size);
    SetStreamChunkSize(stream, std::min(size, kPreloadChunkSize));
    SetStreamCallback(stream, PreloadCallback);
    SetStreamUserWord(stream, resource);
    g.interval = GetStreamChunkSize(stream) * 1000 / kPreloadRate;
    SetResourcePreloadFinish(FinishCurrent);
    if (BeginStreaming(stream) == 0) {
        FinishCurrent();
        return false;
    }
    g.lastChunk = platform::TimeMs();
    return true;
}

// Starts the next resource of the list that needs reading; the list is forgotten after the last.
void StartNext() {
    // The list belongs to the file that was on top when it was given, wherever that file is now.
    const ResourceFileRef top = g.file != 0 ? MoveResourceFileToTop(g.file) : 0;
    while (g.stream == 0 && g.position < g.list.size()) {
        StartOne(g.list[g.position++]);
    }
    if (top != 0) {
        MoveResourceFileToTop(top);
    }
    if (g.stream == 0) {
        g.list.clear();
        g.position = 0;
        g.file = 0;
    }
}

void Step() {
    if (DriveIsStreamingSound(GetStreamVolume(g.stream)) != 0) {
        return;
    }
    if (StreamDone(g.stream)) {
        FinishCurrent();
        StartNext();
    } else {
        ServiceStream(g.stream);
    }
    g.lastChunk = platform::TimeMs();
}

} // namespace

void PreloaderReset() {
    if (g.stream != 0) {
        FinishCurrent();
    }
    g = Preloader{};
}

int SetPreloadThrottle(int on) {
    return SetResourcePreloadThrottle(on);
}

int PreloadResourceFile(ResourceFileRef ref, int all) {
    const int count = ResourceFileResourceCount(ref);
    if (count <= 0) {
        return 0;
    }
    const ResourceFileRef top = MoveResourceFileToTop(ref);
    std::vector<ResourceInfo> found;
    for (int i = 0; i < count; ++i) {
        ResourceInfo info;
        if (ResourceFileResourceAt(ref, i, info) != 0 && (all != 0 || GetResourceKeepById(info.type, info.id) != 0)) {
            found.push_back(info);
        }
    }
    // Insertion sort by position, as reading in file order wants.
    for (std::size_t i = 1; i < found.size(); ++i) {
        for (std::size_t j = i; j > 0 && found[j - 1].position > found[j].position; --j) {
            std::swap(found[j - 1], found[j]);
        }
    }
    std::vector<PreloadEntry> list;
    list.reserve(found.size());
    for (const ResourceInfo& info : found) {
        list.push_back({info.type, info.id});
    }
    const int result = PreloadResourceList(static_cast<int>(list.size()), list.data(), all);
    if (top != 0) {
        MoveResourceFileToTop(top);
    }
    return result;
}

int PreloadResourceList(int count, const PreloadEntry* list, int mark) {
    if (!g.list.empty() || g.stream != 0 || count <= 0 || list == nullptr) {
        return 0;
    }
    g.list.assign(list, list + count);
    g.position = 0;
    if (mark != 0) {
        for (const PreloadEntry& entry : g.list) {
            SetResourceKeepById(entry.type, entry.id, 1);
        }
    }
    g.file = ResourceChainTop();
    StartNext();
    return 1;
}

void PreloadCancel() {
    FinishCurrent();
    g.list.clear();
    g.position = 0;
    g.file = 0;
}

int IsPreloading() {
    // A request that finished the current resource early leaves the rest of the list still to do.
    return g.stream != 0 || !g.list.empty() ? 1 : 0;
}

void PreloadIdle() {
    if (g.stream == 0) {
        // The resource manager finished the current one for a request; the next starts from here, never
        // from inside that request.
        if (!g.list.empty()) {
            StartNext();
        }
        return;
    }
    if (ResourcePreloadThrottle() == 0 || platform::TimeMs() - g.lastChunk >= g.interval) {
        Step();
    }
}

void SetDriveStreamingQuery(DriveStreamingQuery query) {
    gDriveQuery = query;
}

int DriveIsStreamingSound(int drive) {
    return gDriveQuery != nullptr ? gDriveQuery(drive) : 0;
}
