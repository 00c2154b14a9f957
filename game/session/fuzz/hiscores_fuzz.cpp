// "HiScores" from any bytes: the tag, then the list; a list read is in order without a repeated key pair,
// its names end in their field, and it writes back to bytes that read as the same list.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/session/high_scores.h"

namespace {

std::unique_ptr<HighScoreList> Read(const std::uint8_t* data, std::size_t size) {
    ByteStream stream;
    ByteStreamOpenMemory(stream, static_cast<const void*>(data), static_cast<std::uint32_t>(size));
    FileTag tag = 0;
    if (ByteStreamReadTag(stream, kTagKindHiScores, tag) != FileTagStatus::kOk) {
        return nullptr;
    }
    return std::unique_ptr<HighScoreList>(HighScoreListRead(stream));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<HighScoreList> list = Read(data, size);
    if (list == nullptr) {
        return 0;
    }
    for (int i = 0; i < list->count; ++i) {
        const HighScoreTable* t = list->Get(i);
        for (const HighScoreEntry& row : t->rows) {
            if (std::memchr(row.name.data(), 0, row.name.size()) == nullptr) {
                __builtin_trap();
            }
        }
        if (i > 0) {
            const HighScoreTable* p = list->Get(i - 1);
            if (p->key2 > t->key2 || (p->key2 == t->key2 && p->key1 >= t->key1)) {
                __builtin_trap();
            }
        }
    }
    HighScoreEntry entry;
    entry.score = 1;
    HighScoreListAddScore(*list, 1, 1, entry);
    const std::int64_t best = HighScoreListGetBest(*list, 1, 1);
    std::vector<std::uint8_t> out(8 + static_cast<std::size_t>(list->count) * kHighScoreTableBytes);
    ByteStream writer;
    ByteStreamOpenMemory(writer, out.data(), static_cast<std::uint32_t>(out.size()));
    ByteStreamWriteTag(writer, kTagKindHiScores, kTagVersionHiScores);
    if (!HighScoreListWrite(*list, writer)) {
        __builtin_trap();
    }
    std::unique_ptr<HighScoreList> again = Read(out.data(), out.size());
    if (again == nullptr || again->count != list->count || HighScoreListGetBest(*again, 1, 1) != best) {
        __builtin_trap();
    }
    return 0;
}
