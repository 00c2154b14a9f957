#pragma once

// The world state records objects queue for the other sides. The record sets are built with the world
// synchronisation; until then none can be made, so no state record is ever queued. A record's bytes are
// filled by the objects (byte 0 the repeat count, byte 1 the kind).
#include <array>
#include <cstdint>

inline constexpr std::size_t kSyncRecordMaxSize = 34;

struct SyncRecord {
    std::array<std::uint8_t, kSyncRecordMaxSize> bytes{};
};

class SyncRecordSet;

// Null: the sets do not exist yet.
SyncRecordSet* CreateSyncRecordSet(int allocate, std::uint16_t capacity, std::uint16_t growth);
void DeleteSyncRecordSet(SyncRecordSet*& set);
