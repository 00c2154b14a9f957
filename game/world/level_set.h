#pragma once

// Level sets: ordered lists of levels played one after another, each level an 'lvl' resource of the set's
// own resource file; the sets are 'lvs' resources of "Levels.KVX". The progress table of the nine built-in
// sets says which have been entered from the hub and which completed; saved games store it.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/resource_manager.h"

struct ByteStream;

inline constexpr const char* kLevelSetsFile = "Levels.KVX";
inline constexpr const char* kLevelSetResourceType = "lvs";
// Resource files of level sets are opened through the search list.
inline constexpr std::uint16_t kLevelSetOpenFlags = 32768;

// Fields with their terminating NUL.
inline constexpr std::size_t kLevelSetFileNameSize = 255;
inline constexpr std::size_t kLevelSetTitleSize = 33;
inline constexpr std::size_t kLevelNameSize = 32;

// LevelSet flags.
inline constexpr std::uint8_t kLevelSetTenLives = 2;
inline constexpr std::uint8_t kLevelSetOneLife = 4;
inline constexpr std::uint8_t kLevelSetNoHub = 8;

inline constexpr std::uint32_t kHubSetId = 18008;

struct LevelSetEntry {
    std::uint32_t levelId = 0;
    std::array<char, kLevelNameSize> name{};
};

class LevelSet {
public:
    LevelSet() = default;
    LevelSet(const LevelSet& other); // not open
    LevelSet& operator=(const LevelSet&) = delete;

    // Slot order: destroy, Read, Write. Destruction closes the set's resource file.
    virtual ~LevelSet();
    // 0 for a foreign tag or bad data.
    virtual int Read(ByteStream& stream);
    virtual int Write(ByteStream& stream) const;

    std::uint32_t id = 0;
    ResourceFileRef fileRef = 0;
    std::array<char, kLevelSetFileNameSize> fileName{};
    std::array<char, kLevelSetTitleSize> title{};
    std::uint16_t current = 0;
    std::uint8_t flags = 0;
    std::vector<LevelSetEntry> entries;
};

// The 'lvs' resource of that id from "Levels.KVX"; null when the file, the resource or the read fails.
LevelSet* LoadLevelSet(std::uint32_t id);
LevelSet* LevelSetCopyCtor(const LevelSet& set);
void DeleteLevelSet(LevelSet*& set);

// The file name is taken as a bare name in the search list's folders: a name with a folder part or one
// that names a folder ("." or "..") is refused. 1 when the file is open.
int LevelSetOpenFile(LevelSet& set);
void LevelSetCloseFile(LevelSet& set);

std::uint32_t LevelSetGetId(const LevelSet& set);
const char* LevelSetGetFileName(const LevelSet& set);
void LevelSetSetFileName(LevelSet& set, const char* name);
const char* LevelSetGetTitle(const LevelSet& set);
void LevelSetSetTitle(LevelSet& set, const char* title);
std::uint16_t LevelSetGetCount(const LevelSet& set);
void LevelSetSetCount(LevelSet& set, std::uint16_t count);
std::uint16_t LevelSetGetCurrent(const LevelSet& set);
// 0 (and no change) for an index outside the entries.
int LevelSetSetCurrent(LevelSet& set, std::uint16_t index);
std::uint32_t LevelSetGetCurrentLevelId(const LevelSet& set);
// Outside the entries: 0 and "".
std::uint32_t LevelSetGetLevelId(const LevelSet& set, int index);
void LevelSetSetLevelId(LevelSet& set, int index, std::uint32_t levelId);
const char* LevelSetGetEntryName(const LevelSet& set, int index);
const char* LevelSetGetCurrentName(const LevelSet& set);
bool LevelSetTestFlags(const LevelSet& set, std::uint8_t mask);
std::uint8_t LevelSetGetFlags(const LevelSet& set);
void LevelSetSetFlags(LevelSet& set, std::uint8_t flags);
// The name cut to 31 characters; 0 for an index outside the entries.
int LevelSetSetEntry(LevelSet& set, int index, std::uint32_t levelId, const char* name);
bool LevelSetIsLast(const LevelSet& set);

void LevelSetStepClamped(LevelSet& set, int delta);
void LevelSetStepWrapped(LevelSet& set, int delta);

// ---- progress of the built-in sets ----

struct LevelSetProgress {
    std::uint32_t setId = 0;
    std::uint16_t kind = 0;
    std::uint16_t entered = 0;   // flag A: entered from the hub
    std::uint16_t completed = 0; // flag B
};
inline constexpr int kLevelSetProgressCount = 9;
inline constexpr std::uint32_t kLevelSetProgressBytes = 90;
inline constexpr std::uint16_t kNoProgressIndex = 0xFFFF;

LevelSetProgress* FindLevelSetProgress(std::uint32_t id);
// Null outside 0-8.
const LevelSetProgress* GetLevelSetProgressAt(int index);
std::uint16_t LevelSetProgressIndex(std::uint32_t id);
LevelSetProgress* FindLevelSetProgressByKind(std::uint16_t kind);
void LevelSetProgressSetEntered(std::uint32_t id, std::uint16_t value);
std::uint16_t LevelSetProgressIsCompleted(std::uint32_t id);
void LevelSetProgressSetCompleted(std::uint32_t id, std::uint16_t value);
void LevelSetProgressSetAllCompleted(std::uint16_t value);
// The five world sets (18000-18004) completed; the other two sets are not asked.
bool LevelSetProgressAllWorldsCompleted();
void ResetLevelSetProgress();
// The nine records as stored (90 bytes). Reading changes nothing unless all of them read.
int LevelSetProgressRead(ByteStream& stream);
int LevelSetProgressWrite(ByteStream& stream);
