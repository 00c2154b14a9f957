/*
 * Receives level files in chunks and puts each in place only once it is complete.
 * DownloadedLevelPath turns a bare name into a path in the download folder, and AppendToFile then
 * writes the chunks through a file replacement. The one download in progress lives in gDownload,
 * so a chunk for a different path drops the earlier one. Failure and completion both reset that
 * state.
 */
#include "game/session/downloaded_levels.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/core/file_layer.h"
#include "engine/core/paths.h"
#include "engine/ui/main_window.h"

namespace {

// A replacement id of 0 means that no download is open.
struct Download {
    FileReplacement replacement;
    std::uint32_t received = 0;
};
Download gDownload;

int FolderPath(std::span<char> out) {
    return MakeUserDataPath(kDownloadedLevelsDir, out);
}

void ShowWriteFailure(const char* path) {
    // The fixed text around the path takes 24 characters, so 32 extra bytes also hold the
    // terminator.
    std::array<char, kPathMax + 32> text{};
    std::snprintf(text.data(), text.size(), "Failed to write file \"%s\"!", path);
    ShowMessage(text.data());
}

// Compares paths without regard to ASCII case and with '/' equal to '\\', so two spellings of one
// target count as the same download.
bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i] == '/' ? '\\' : a[i];
        char y = b[i] == '/' ? '\\' : b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace

int DownloadedLevelPath(const char* name, std::span<char> out) {
    if (!out.empty()) {
        out[0] = '\0';
    }
    std::array<char, kPathMax> bare{};
    // Any ".." is refused, even inside a name such as "a..b".
    if (name == nullptr || std::strstr(name, "..") != nullptr || PathBareName(name, bare) < 0) {
        return 0;
    }
    std::array<char, kPathMax> folder{};
    if (FolderPath(folder) < 0) {
        return 0;
    }
    if (DirExists(folder.data()) == 0 && DirCreate(folder.data()) != 0) {
        return 0;
    }
    if (PathJoin(out, nullptr, folder.data(), bare.data(), nullptr) < 0 ||
        std::strlen(out.data()) + 2 > kFileNameMax) { // room for the download's temporary name
        if (!out.empty()) {
            out[0] = '\0';
        }
        return 0;
    }
    return 1;
}

int IsDownloadedLevelPath(const char* path) {
    std::array<char, kPathMax> folder{};
    std::array<char, kPathMax> dir{};
    if (path == nullptr || FolderPath(folder) < 0 || PathDir(path, dir) < 0) {
        return 0;
    }
    // Trailing separators are trimmed because the folder path is compared without one.
    std::string_view d = dir.data();
    while (!d.empty() && (d.back() == '\\' || d.back() == '/')) {
        d.remove_suffix(1);
    }
    // A path that ends at the folder, with no file name after it, gives 0.
    return SameText(d, folder.data()) && path[PathFileNameOffset(path)] != '\0' ? 1 : 0;
}

int AppendToFile(const char* path, std::uint32_t expectedSize, const void* data, std::uint32_t n) {
    if (path == nullptr) {
        return -1;
    }
    if (gDownload.replacement.id == 0 || !SameText(gDownload.replacement.target, path)) {
        AbandonLevelDownload();
        if (FileReplaceOpen(gDownload.replacement, path) == 0) {
            gDownload = Download{};
            ShowWriteFailure(path);
            return -1;
        }
    }
    // With 100 expected and 60 received, a chunk of 41 exceeds the 40 left and fails. The second
    // test covers an expected size below what has already arrived, where the unsigned subtraction
    // would wrap to a huge remainder.
    const bool overshoot = n > expectedSize - gDownload.received || gDownload.received > expectedSize;
    if (overshoot || (n > 0 && (data == nullptr || FileWrite(gDownload.replacement.id, data, n) != n))) {
        AbandonLevelDownload();
        ShowWriteFailure(path);
        return -1;
    }
    gDownload.received += n;
    // An expected size of 0 passes straight through, so an empty chunk commits an empty file.
    if (gDownload.received < expectedSize) {
        return 0;
    }
    const std::uint16_t committed = FileReplaceCommit(gDownload.replacement);
    // Cleared before the result is checked, so a failed commit leaves no download behind either.
    gDownload = Download{};
    if (committed != kFileErrorNone) {
        ShowWriteFailure(path);
        return -1;
    }
    return 1;
}

void AbandonLevelDownload() {
    if (gDownload.replacement.id != 0) {
        FileReplaceAbandon(gDownload.replacement);
    }
    gDownload = Download{};
}

std::uint32_t LevelDownloadReceived(const char* path) {
    return gDownload.replacement.id != 0 && path != nullptr && SameText(gDownload.replacement.target, path)
               ? gDownload.received
               : 0;
}
