#pragma once

// Where a single-player game stands in a level set (the set, the level, the lives) and the completion
// table of the built-in sets, kept in a file the player names ("*.gps").
#include <array>
#include <cstdint>

#include "engine/core/byte_stream.h"
#include "engine/core/paths.h"

inline constexpr int kProgressRecords = 9;
inline constexpr std::uint32_t kSavedGameFileSize = 101;

// One record of the built-in sets' progress table as a saved game stores it.
struct ProgressRecord {
    std::uint32_t setId = 0;
    std::uint16_t kind = 0;
    std::uint16_t entered = 0;   // flag A
    std::uint16_t completed = 0; // flag B
};
using ProgressTable = std::array<ProgressRecord, kProgressRecords>;

// The nine records as stored (90 bytes); the stream's swap flag swaps every field.
void ProgressTableWrite(const ProgressTable& table, ByteStream& stream);
void ProgressTableRead(ProgressTable& table, ByteStream& stream);

struct SavedGameFile {
    std::array<char, kPathMax> path{};
    std::uint32_t levelSetId = 0;
    std::uint16_t levelIndex = 0;
    std::uint8_t lives = 5;
    ProgressTable progress{};
};

void SavedGameFileInit(SavedGameFile& file, const char* path);
// 0 when the file exists and overwrite is 0, and when it cannot be written; the old file stays as it was
// until the new one is complete.
int SavedGameFileSave(SavedGameFile& file, int overwrite);
// 0 when the file is missing, its tag is bad or of another kind, or its body is short: the fields are
// then unchanged.
int SavedGameFileLoad(SavedGameFile& file);
// The body after the tag; both answer the byte count of the three fields (7).
std::uint32_t SavedGameFileWrite(const SavedGameFile& file, ByteStream& stream);
std::uint32_t SavedGameFileRead(SavedGameFile& file, ByteStream& stream);
// 1 when the file opens and starts with a valid tag of kind 40.
int IsSavedGameFile(const char* path);
