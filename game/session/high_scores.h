#pragma once

// The five best times of every level played, per level set: one table per (level-set id, level id), best
// (lowest) first, kept in "HiScores".
#include <array>
#include <cstdint>

#include "engine/core/byte_stream.h"
#include "engine/core/ptr_array.h"

inline constexpr int kHighScoreRows = 5;
inline constexpr std::size_t kHighScoreNameSize = 32;
inline constexpr std::uint32_t kHighScoreEmpty = 0xFFFFFFFF;
inline constexpr std::uint32_t kHighScoreTableBytes = 188;
inline constexpr std::uint16_t kHighScoreListCapacity = 9;
inline constexpr std::uint16_t kHighScoreListGrowth = 3;

struct HighScoreEntry {
    std::uint32_t score = kHighScoreEmpty; // seconds
    std::array<char, kHighScoreNameSize> name{};
};

struct HighScoreTable {
    std::uint32_t key1 = 0; // level id
    std::uint32_t key2 = 0; // level-set id
    std::array<HighScoreEntry, kHighScoreRows> rows{};
};

void HighScoreTableCtor(HighScoreTable& table);
void HighScoreTableReset(HighScoreTable& table);
// The place 0-4, or -1 when the time is not good enough (the table then unchanged). A time equal to a
// stored one goes after it.
int HighScoreTableInsert(HighScoreTable& table, const HighScoreEntry& entry);
std::uint32_t HighScoreTableGetBest(const HighScoreTable& table);
// Both answer the bytes moved (188); the reader answers 0 when the data runs out. Names come back
// terminated.
std::uint32_t HighScoreTableWrite(const HighScoreTable& table, ByteStream& stream);
std::uint32_t HighScoreTableRead(HighScoreTable& table, ByteStream& stream);

struct HighScoreKey {
    std::uint32_t setId = 0;
    std::uint32_t levelId = 0;
};

// Ordered by level-set id, then level id; owns its tables.
class HighScoreList : public SortedPtrList<HighScoreTable, HighScoreKey> {
public:
    using SortedPtrList::SortedPtrList;
    HighScoreTable* Find(std::uint32_t setId, std::uint32_t levelId);

protected:
    HighScoreKey KeyOf(const HighScoreTable& t) const override { return {t.key2, t.key1}; }
    bool Precedes(const HighScoreKey& a, const HighScoreKey& b) const override {
        return a.setId != b.setId ? a.setId < b.setId : a.levelId < b.levelId;
    }
    bool Same(const HighScoreKey& a, const HighScoreKey& b) const override {
        return a.setId == b.setId && a.levelId == b.levelId;
    }
};

HighScoreList* HighScoreListCreate(std::uint16_t capacity, std::uint16_t growth);
void DeleteHighScoreListRef(HighScoreList*& list);
// A new list with the stored capacity and growth (growth 0 reads as 1) and its tables; null when the count
// is negative or more than the data can hold, or the data runs out. A repeated key pair is dropped.
HighScoreList* HighScoreListRead(ByteStream& stream);
// The header, then every table in list order; false when the stream failed.
bool HighScoreListWrite(const HighScoreList& list, ByteStream& stream);
// Finds or makes the key pair's table; the place or -1.
int HighScoreListAddScore(HighScoreList& list, std::uint32_t setId, std::uint32_t levelId, const HighScoreEntry& entry);
// Row 0 of the level's table, or -1 when there is none.
std::int64_t HighScoreListGetBest(HighScoreList& list, std::uint32_t setId, std::uint32_t levelId);
