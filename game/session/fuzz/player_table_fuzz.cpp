// A client's copy of the host's table (message 54) from any bytes: at most eight players, names that
// end in their field, and a table that the host's own message reproduces.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/session/player_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kPlayerTableHeadSize + 16 * kPlayerRecordSize) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(data, data + size);
    PlayerTableReset();
    NetCopyPlayerTable(NetMessage{bytes.data(), std::uint32_t(size)});
    int count = NetCountPlayers();
    if (count < 0 || count > 8) {
        __builtin_trap();
    }
    PlayerRecord before[8];
    for (int slot = 0; slot < 8; ++slot) {
        if (const PlayerRecord* r = NetGetPlayerRecord(slot)) {
            if (std::memchr(r->name, 0, sizeof r->name) == nullptr) {
                __builtin_trap();
            }
            before[slot] = *r;
        }
    }
    NetMessageBuffer again = PlayerTableMessage(1);
    PlayerTableReset();
    NetCopyPlayerTable(again.View());
    if (NetCountPlayers() != count) {
        __builtin_trap();
    }
    for (int slot = 0; slot < 8; ++slot) {
        const PlayerRecord* r = NetGetPlayerRecord(slot);
        if (r != nullptr && (r->id != before[slot].id || std::strcmp(r->name, before[slot].name) != 0 ||
                             r->colour != before[slot].colour)) {
            __builtin_trap();
        }
    }
    PlayerTableReset();
    return 0;
}
