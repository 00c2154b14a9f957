#pragma once

// Level files received from a host: where they go ("Downloaded Levels\" under the user data directory, by
// a bare name only), and their download, chunk by chunk into a temporary file that takes the level
// file's place only when it has exactly the announced size.
#include <cstdint>
#include <span>

inline constexpr const char* kDownloadedLevelsDir = "Downloaded Levels";

// The user data directory, "Downloaded Levels\" and the name; the folder is made when missing. 0 (out empty)
// when the name is not a bare file name (empty, too long, a separator, a drive, "..", a control character)
// or the folder cannot be made.
int DownloadedLevelPath(const char* name, std::span<char> out);
// 1 when the path names a file directly in the downloaded-levels folder.
int IsDownloadedLevelPath(const char* path);

// Appends a chunk to the download of path: 1 when the file is now complete (it then replaces the old one),
// 0 when more is due, -1 when it failed ("Failed to write file ..." shown, the download dropped, the old
// file as it was). A chunk that passes the expected size fails.
int AppendToFile(const char* path, std::uint32_t expectedSize, const void* data, std::uint32_t n);
// Drops a download in progress (a new transfer starts, the game ends).
void AbandonLevelDownload();
// Bytes received so far of the download in progress of path; 0 when none.
std::uint32_t LevelDownloadReceived(const char* path);
