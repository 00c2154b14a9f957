/*
 * Passes the making and deleting of record sets to installed functions, and writes little-endian
 * fields into fixed-size records.
 */
#include "game/world/sync_record_set.h"

namespace {

SyncRecordSetCreateFn gCreate = nullptr;
SyncRecordSetDeleteFn gDelete = nullptr;

} // namespace

void SetSyncRecordSetHooks(SyncRecordSetCreateFn create, SyncRecordSetDeleteFn destroy) {
    gCreate = create;
    gDelete = destroy;
}

SyncRecordSet* CreateSyncRecordSet(int allocate, std::uint16_t capacity, std::uint16_t growth) {
    return gCreate != nullptr ? gCreate(allocate, capacity, growth) : nullptr;
}

void DeleteSyncRecordSet(SyncRecordSet*& set) {
    if (set != nullptr && gDelete != nullptr) {
        gDelete(set);
    }
    set = nullptr;
}

void SyncRecordPutU16(SyncRecord& record, std::size_t at, std::uint16_t value) {
    // A field that would cross the end is dropped silently; in a 34-byte record the last place for
    // two bytes is 32.
    if (at + 2 <= record.bytes.size()) {
        record.bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
        record.bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
}

void SyncRecordPutU32(SyncRecord& record, std::size_t at, std::uint32_t value) {
    // Each half is checked by itself, so the whole value fits only up to offset 30.
    SyncRecordPutU16(record, at, static_cast<std::uint16_t>(value & 0xFFFF));
    SyncRecordPutU16(record, at + 2, static_cast<std::uint16_t>(value >> 16));
}
