#include "platform/request_log.h"

#include <cstdio>
#include <cstdlib>
#include <set>

namespace platform {
namespace {

struct RequestLog {
    bool checked = false;
    std::FILE* file = nullptr;
    // Screens ask for the same resources every frame: each line is written once.
    std::set<std::string> written;
};
RequestLog gLog;

void Check() {
    gLog.checked = true;
    const char* path = std::getenv("GP2_RESOURCE_LOG");
    if (path == nullptr || *path == '\0') {
        return;
    }
    // Appended, so that several runs (or both programs) can share one log.
    gLog.file = std::fopen(path, "a");
    if (gLog.file == nullptr) {
        std::fprintf(stderr, "the request log %s cannot be written; no requests are logged\n", path);
    }
}

} // namespace

bool RequestLogOn() {
    if (!gLog.checked) {
        Check();
    }
    return gLog.file != nullptr;
}

void RequestLogAdd(const char* kind, const std::string& name, bool found) {
    if (!RequestLogOn()) {
        return;
    }
    std::string line = std::string(kind) + " " + name + (found ? " found" : " missing");
    if (!gLog.written.insert(line).second) {
        return;
    }
    std::fprintf(gLog.file, "%s\n", line.c_str());
    // A run that ends by a crash or a kill still leaves every line before it.
    std::fflush(gLog.file);
}

void RequestLogReset() {
    if (gLog.file != nullptr) {
        std::fclose(gLog.file);
    }
    gLog = RequestLog{};
}

} // namespace platform
