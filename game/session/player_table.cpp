/*
 * Keeps one table for the whole process, in which a slot has an open flag, a taken flag and a
 * record. Lookups and counts go through the same open-and-taken test, so a record left behind in a
 * released slot is not found. Adding claims the first open free slot, while removing and updating
 * find their slot by id. The message writer and reader walk the slots in the same order, which
 * alone tells a client which slot a packed record belongs to.
 */
#include "game/session/player_table.h"

namespace {

struct PlayerTable {
    std::uint16_t open[kPlayerTableSlots] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::uint16_t taken[kPlayerTableSlots] = {};
    PlayerRecord record[kPlayerTableSlots] = {};
};

PlayerTable gTable;

bool InRange(int slot) {
    return slot >= 0 && slot < int(kPlayerTableSlots);
}

bool Counts(int slot) {
    return gTable.open[slot] != 0 && gTable.taken[slot] != 0;
}

// Eight two-byte flags fill bytes 22 to 37 and eight more fill 38 to 53, so the first record
// starts at 54.
constexpr std::uint32_t kOpenOffset = 22;
constexpr std::uint32_t kTakenOffset = 38;

} // namespace

void PlayerTableReset() {
    gTable = PlayerTable{};
}

int NetSetSlotOpen(int slot, int open) {
    // Closing a taken slot would drop its player from every count and lookup while the slot still
    // could not be given away.
    if (!InRange(slot) || gTable.taken[slot] != 0) {
        return 0;
    }
    gTable.open[slot] = open != 0 ? 1 : 0;
    return 1;
}

int NetIsSlotOpen(int slot) {
    return InRange(slot) && gTable.open[slot] != 0 ? 1 : 0;
}

int NetIsSlotTaken(int slot) {
    return InRange(slot) && gTable.taken[slot] != 0 ? 1 : 0;
}

int NetCountPlayers() {
    int n = 0;
    for (int slot = 0; slot < int(kPlayerTableSlots); ++slot) {
        n += Counts(slot) ? 1 : 0;
    }
    return n;
}

int NetFindPlayerSlot(std::uint32_t playerId) {
    for (int slot = 0; slot < int(kPlayerTableSlots); ++slot) {
        if (Counts(slot) && gTable.record[slot].id == playerId) {
            return slot;
        }
    }
    return -1;
}

const PlayerRecord* NetGetPlayerRecord(int slot) {
    return InRange(slot) && Counts(slot) ? &gTable.record[slot] : nullptr;
}

int PlayerTableAdd(const PlayerRecord& record) {
    if (NetFindPlayerSlot(record.id) >= 0) {
        return -1;
    }
    for (int slot = 0; slot < int(kPlayerTableSlots); ++slot) {
        if (gTable.open[slot] != 0 && gTable.taken[slot] == 0) {
            gTable.taken[slot] = 1;
            gTable.record[slot] = record;
            // The last name byte is forced to zero, so a name that fills its field loses one
            // character but can be read as a C string.
            gTable.record[slot].name[kPlayerNameSize - 1] = '\0';
            return slot;
        }
    }
    return -1;
}

int PlayerTableRemove(std::uint32_t playerId) {
    int slot = NetFindPlayerSlot(playerId);
    if (slot < 0) {
        return 0;
    }
    // Only the flag changes: the old record stays until the next add to this slot overwrites it,
    // and Counts hides it meanwhile.
    gTable.taken[slot] = 0;
    return 1;
}

int PlayerTableUpdate(const PlayerRecord& record) {
    int slot = NetFindPlayerSlot(record.id);
    if (slot < 0) {
        return 0;
    }
    gTable.record[slot] = record;
    gTable.record[slot].name[kPlayerNameSize - 1] = '\0';
    return 1;
}

// The size is counted with the same test that later decides which records are written, so the loop
// fills the buffer exactly. With players in slots 0 and 2 the records lie at 54 and 130 and the
// message is 206 bytes long.
NetMessageBuffer PlayerTableMessage(std::uint32_t from) {
    NetMessageBuffer buffer =
        NetMakeMessage(kNetMsgPlayerTable, from, kNetToAll,
                       kPlayerTableHeadSize + kPlayerRecordSize * std::uint32_t(NetCountPlayers()));
    NetMessage m = buffer.View();
    NetPutU16(m, kNetHeaderSize, std::uint16_t(kPlayerTableSlots));
    std::uint32_t at = kPlayerTableHeadSize;
    for (std::uint32_t slot = 0; slot < kPlayerTableSlots; ++slot) {
        NetPutU16(m, kOpenOffset + 2 * slot, gTable.open[slot]);
        NetPutU16(m, kTakenOffset + 2 * slot, gTable.taken[slot]);
        if (Counts(int(slot))) {
            NetPutPlayerRecord(m, at, gTable.record[slot]);
            at += kPlayerRecordSize;
        }
    }
    return buffer;
}

void NetCopyPlayerTable(const NetMessage& message) {
    if (message.bytes == nullptr || message.length < kPlayerTableHeadSize) {
        return;
    }
    std::uint32_t at = kPlayerTableHeadSize;
    for (std::uint32_t slot = 0; slot < kPlayerTableSlots; ++slot) {
        // Both flags must be stored before Counts is asked, because it reads the table and not the
        // message.
        gTable.open[slot] = NetGetU16(message, kOpenOffset + 2 * slot) != 0 ? 1 : 0;
        gTable.taken[slot] = NetGetU16(message, kTakenOffset + 2 * slot) != 0 ? 1 : 0;
        if (!Counts(int(slot))) {
            continue;
        }
        // The subtraction is unsigned but cannot wrap, since at starts within the checked length
        // and moves only past a record that fitted. A 130-byte message with two counted slots
        // fills the first from 54; nothing is left for the second, which is released.
        if (message.length - at < kPlayerRecordSize) {
            gTable.taken[slot] = 0;
            continue;
        }
        gTable.record[slot] = NetReadPlayerRecord(message, at);
        at += kPlayerRecordSize;
    }
}
