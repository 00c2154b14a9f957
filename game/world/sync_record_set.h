#pragma once

// The world state records objects queue for the other sides, and their sets. Both belong to the world
// synchronisation above this layer, which installs how a set is made and deleted; until it does, no set
// can be made, so no state record is ever queued. A record's bytes are filled by the objects (byte 0 the
// repeat count, byte 1 the kind, then the kind's fields, words little-endian).
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kSyncRecordMaxSize = 34;

struct SyncRecord {
    std::array<std::uint8_t, kSyncRecordMaxSize> bytes{};
};

class SyncRecordSet;

// Null while no maker is installed.
SyncRecordSet* CreateSyncRecordSet(int allocate, std::uint16_t capacity, std::uint16_t growth);
// Deletes the set with its records and clears the variable.
void DeleteSyncRecordSet(SyncRecordSet*& set);

using SyncRecordSetCreateFn = SyncRecordSet* (*)(int allocate, std::uint16_t capacity, std::uint16_t growth);
using SyncRecordSetDeleteFn = void (*)(SyncRecordSet* set);
void SetSyncRecordSetHooks(SyncRecordSetCreateFn create, SyncRecordSetDeleteFn destroy);

// Little-endian fields of a record.
void SyncRecordPutU16(SyncRecord& record, std::size_t at, std::uint16_t value);
void SyncRecordPutU32(SyncRecord& record, std::size_t at, std::uint32_t value);
