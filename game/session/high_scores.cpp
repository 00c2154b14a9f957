/*
 * Keeps tables of best times, one for each pair of level-set id and level id, inside a list that
 * owns them. A new time enters through HighScoreListAddScore, which finds or makes the table and
 * hands the entry to HighScoreTableInsert. Every table keeps its filled rows ahead of its empty
 * ones, and the insertion walk and the best-time query both rely on that. Reading builds a
 * complete new list or gives nothing, so a caller never gets a half-read one.
 */
#include "game/session/high_scores.h"

#include <new>

void HighScoreTableCtor(HighScoreTable& table) {
    table.key1 = 0;
    table.key2 = 0;
    HighScoreTableReset(table);
}

void HighScoreTableReset(HighScoreTable& table) {
    table.rows.fill(HighScoreEntry{});
}

// Walks past the rows that are as good or better, then moves the rest down one, and the last row
// drops out. With 30, 45, 45, 60 and an empty row, a new 45 stops at place 3 and the 60 moves to
// row 4.
int HighScoreTableInsert(HighScoreTable& table, const HighScoreEntry& entry) {
    int place = 0;
    // Stored times compare as signed numbers, the empty row stops the walk.
    while (place < kHighScoreRows && table.rows[static_cast<std::size_t>(place)].score != kHighScoreEmpty &&
           static_cast<std::int32_t>(entry.score) >=
               static_cast<std::int32_t>(table.rows[static_cast<std::size_t>(place)].score)) {
        ++place;
    }
    if (place >= kHighScoreRows) {
        return -1;
    }
    // Runs from the bottom up so that each row is copied before it is overwritten.
    for (int i = kHighScoreRows - 1; i > place; --i) {
        table.rows[static_cast<std::size_t>(i)] = table.rows[static_cast<std::size_t>(i - 1)];
    }
    HighScoreEntry& row = table.rows[static_cast<std::size_t>(place)];
    row.score = entry.score;
    row.name = entry.name;
    // Cuts a name that fills the array to 31 characters, so it can be read as a C string.
    row.name.back() = '\0';
    return place;
}

std::uint32_t HighScoreTableGetBest(const HighScoreTable& table) {
    return table.rows[0].score;
}

// On file a row is its name first, then its score.
std::uint32_t HighScoreTableWrite(const HighScoreTable& table, ByteStream& stream) {
    // Two keys of 4 bytes and five rows of 32 + 4 bytes make the 188 bytes of a table.
    std::uint32_t n = ByteStreamWriteU32(stream, table.key1);
    n += ByteStreamWriteU32(stream, table.key2);
    for (const HighScoreEntry& row : table.rows) {
        n += ByteStreamWrite(stream, row.name.data(), kHighScoreNameSize);
        n += ByteStreamWriteU32(stream, row.score);
    }
    return n;
}

std::uint32_t HighScoreTableRead(HighScoreTable& table, ByteStream& stream) {
    // Filled aside and copied over only when all reads succeeded, so a failed read leaves the
    // caller's table as it was.
    HighScoreTable read;
    read.key1 = ByteStreamReadU32(stream);
    read.key2 = ByteStreamReadU32(stream);
    for (HighScoreEntry& row : read.rows) {
        ByteStreamRead(stream, row.name.data(), kHighScoreNameSize);
        row.name.back() = '\0';
        row.score = ByteStreamReadU32(stream);
    }
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    table = read;
    return kHighScoreTableBytes;
}

// Scans the list from the start and does not depend on its order. The list keeps ownership of the
// table it returns.
HighScoreTable* HighScoreList::Find(std::uint32_t setId, std::uint32_t levelId) {
    for (int i = 0; i < count; ++i) {
        HighScoreTable* table = Get(i);
        if (table->key2 == setId && table->key1 == levelId) {
            return table;
        }
    }
    return nullptr;
}

HighScoreList* HighScoreListCreate(std::uint16_t capacity, std::uint16_t growth) {
    HighScoreList* list = new (std::nothrow) HighScoreList(capacity, growth == 0 ? 1 : growth);
    return list;
}

void DeleteHighScoreListRef(HighScoreList*& list) {
    delete list;
    list = nullptr;
}

HighScoreList* HighScoreListRead(ByteStream& stream) {
    const std::int16_t count = ByteStreamReadI16(stream);
    const std::uint16_t growth = ByteStreamReadU16(stream);
    // Bounds the count before anything is allocated: a count of 2 needs at least 376 bytes left in
    // the stream.
    if (ByteStreamFailed(stream) || count < 0 ||
        static_cast<std::uint64_t>(count) * kHighScoreTableBytes > ByteStreamRemaining(stream)) {
        return nullptr;
    }
    HighScoreList* list = HighScoreListCreate(static_cast<std::uint16_t>(count), growth);
    if (list == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        HighScoreTable table;
        if (HighScoreTableRead(table, stream) == 0) {
            delete list;
            return nullptr;
        }
        // The first table of a key pair wins. The repeated one has already been read, so the
        // stream stands at the next table.
        if (list->Find(table.key2, table.key1) != nullptr) {
            continue;
        }
        HighScoreTable* kept = new (std::nothrow) HighScoreTable(table);
        // A table that was not inserted still belongs to this function, so it is deleted apart
        // from the list.
        if (kept == nullptr || list->Insert(kept) == 0) {
            delete kept;
            delete list;
            return nullptr;
        }
    }
    return list;
}

bool HighScoreListWrite(const HighScoreList& list, ByteStream& stream) {
    PtrArrayWriteHeader(&list, stream);
    for (int i = 0; i < list.count; ++i) {
        HighScoreTableWrite(*list.Get(i), stream);
    }
    return !ByteStreamFailed(stream);
}

int HighScoreListAddScore(HighScoreList& list, std::uint32_t setId, std::uint32_t levelId,
                          const HighScoreEntry& entry) {
    HighScoreTable* table = list.Find(setId, levelId);
    if (table == nullptr) {
        table = new (std::nothrow) HighScoreTable;
        if (table == nullptr) {
            return -1;
        }
        HighScoreTableCtor(*table);
        // The keys must be set before the insertion, because the list sorts by them.
        table->key1 = levelId;
        table->key2 = setId;
        if (list.Insert(table) == 0) {
            delete table;
            return -1;
        }
    }
    return HighScoreTableInsert(*table, entry);
}

// The wider result keeps -1 apart from an empty first row, which comes back as 4294967295.
std::int64_t HighScoreListGetBest(HighScoreList& list, std::uint32_t setId, std::uint32_t levelId) {
    const HighScoreTable* table = list.Find(setId, levelId);
    return table == nullptr ? -1 : static_cast<std::int64_t>(HighScoreTableGetBest(*table));
}
