/*
 * Keeps the rules for the world state records: their sizes, byte fields, order and equality, and
 * the hooks that let lower layers create sets and fill them. A record starts in TakeRecord with
 * its repeat count, has its kind in byte 1 by the time InsertRecord gets it, and lands in a set
 * sorted by SyncRecordPrecedes. After a send, KeepRepeats lowers the counts and drops the spent
 * records. Order and equality must agree on the same bytes, or the sorted search would miss a
 * record that is there.
 */
#include "game/session/sync_records.h"

#include <new>

namespace {

// Indexed by kind, so the order follows the kind constants: 34 for a player, 22 for a Monk, 12 for
// gold. The 0 in front makes kind 0, which a fresh record has, a kind without a size.
constexpr std::uint32_t kSizes[] = {0, 34, 22, 20, 16, 20, 12};

bool Character(std::uint8_t kind) {
    return kind == kSyncKindPlayer || kind == kSyncKindMonk;
}

bool AtCell(std::uint8_t kind) {
    return kind == kSyncKindVolume || kind == kSyncKindSkin || kind == kSyncKindItem;
}

bool SameCell(const SyncRecord& a, const SyncRecord& b) {
    return SyncRecordCell(a) == SyncRecordCell(b);
}

// The set is built with capacity 0 and gets its slots from InitSlots when allocate is not 0. If
// that fails the half-made set is deleted, so the caller gets a usable set or null.
SyncRecordSet* MakeSet(int allocate, std::uint16_t capacity, std::uint16_t growth) {
    auto* set = new (std::nothrow) SyncRecordSet(0, growth);
    if (set != nullptr && allocate != 0 && set->InitSlots(capacity, growth) == 0) {
        delete set;
        return nullptr;
    }
    return set;
}

void DestroySet(SyncRecordSet* set) {
    delete set;
}

SyncRecord* TakeRecord(SyncRecordSet*, std::uint8_t repeat) {
    auto* record = new (std::nothrow) SyncRecord();
    if (record != nullptr) {
        SyncRecordInit(*record, repeat);
    }
    return record;
}

// Takes ownership in both outcomes: a record of an unknown kind or one the set refuses is deleted
// here, so after a 0 the caller must not touch it.
int InsertRecord(SyncRecordSet* set, SyncRecord* record) {
    if (SyncRecordSize(record->bytes[1]) == 0 || set->Insert(record) == 0) {
        delete record;
        return 0;
    }
    return 1;
}

} // namespace

std::uint32_t SyncRecordSize(std::uint8_t kind) {
    return kind < std::size(kSizes) ? kSizes[kind] : 0;
}

std::uint16_t SyncRecordGetU16(const SyncRecord& record, std::size_t at) {
    if (at + 2 > record.bytes.size()) {
        return 0;
    }
    return static_cast<std::uint16_t>(record.bytes[at] | (record.bytes[at + 1] << 8));
}

std::uint32_t SyncRecordGetU32(const SyncRecord& record, std::size_t at) {
    // Each half is range-checked by itself: at 32 the low half reads bytes 32 and 33, and the high
    // half answers 0.
    return SyncRecordGetU16(record, at) | (std::uint32_t(SyncRecordGetU16(record, at + 2)) << 16);
}

std::int16_t SyncRecordGetI16(const SyncRecord& record, std::size_t at) {
    return static_cast<std::int16_t>(SyncRecordGetU16(record, at));
}

CellPoint SyncRecordCell(const SyncRecord& record) {
    return CellPoint{SyncRecordGetI16(record, 2), SyncRecordGetI16(record, 4), SyncRecordGetI16(record, 6)};
}

void SyncRecordSetCell(SyncRecord& record, const CellPoint& cell) {
    SyncRecordPutU16(record, 2, static_cast<std::uint16_t>(cell.x));
    SyncRecordPutU16(record, 4, static_cast<std::uint16_t>(cell.y));
    SyncRecordPutU16(record, 6, static_cast<std::uint16_t>(cell.z));
}

void SyncRecordInit(SyncRecord& record, std::uint8_t repeat) {
    record.bytes.fill(0);
    record.bytes[0] = repeat;
    SyncRecordSetCell(record, CellPoint{-1, -1, -1});
}

// Kinds come in ascending order. Volumes, skins and items then go by cell, with z and x descending
// but y ascending: (0, 0, 5) comes before (0, 0, 3), and (4, 1, 3) before (2, 1, 3).
bool SyncRecordPrecedes(const SyncRecord& a, const SyncRecord& b) {
    const std::uint8_t kind = a.bytes[1];
    if (kind != b.bytes[1]) {
        return kind < b.bytes[1];
    }
    if (Character(kind)) {
        return a.bytes[18] < b.bytes[18];
    }
    if (!AtCell(kind)) {
        return false;
    }
    const CellPoint ca = SyncRecordCell(a);
    const CellPoint cb = SyncRecordCell(b);
    if (ca.z != cb.z) {
        return ca.z > cb.z;
    }
    if (ca.y != cb.y) {
        return ca.y < cb.y;
    }
    if (ca.x != cb.x) {
        return ca.x > cb.x;
    }
    if (kind == kSyncKindSkin) {
        if (a.bytes[10] != b.bytes[10]) {
            return a.bytes[10] < b.bytes[10];
        }
        return a.bytes[14] < b.bytes[14];
    }
    if (kind == kSyncKindItem) {
        if (a.bytes[8] != b.bytes[8]) {
            return a.bytes[8] < b.bytes[8];
        }
        // Compared as signed, so 0xFF (-1) comes before 0. Equality can compare the raw bytes,
        // since the same bits give the same number.
        const auto argA = static_cast<std::int8_t>(a.bytes[9]);
        const auto argB = static_cast<std::int8_t>(b.bytes[9]);
        if (argA != argB) {
            return argA < argB;
        }
        return SyncRecordGetU16(a, 10) < SyncRecordGetU16(b, 10);
    }
    return false;
}

bool SyncRecordEquals(const SyncRecord& a, const SyncRecord& b) {
    const std::uint8_t kind = a.bytes[1];
    if (kind != b.bytes[1]) {
        return false;
    }
    switch (kind) {
    case kSyncKindPlayer:
    case kSyncKindMonk:
        return a.bytes[18] == b.bytes[18];
    case kSyncKindVolume:
        return SameCell(a, b);
    case kSyncKindSkin:
        return SameCell(a, b) && a.bytes[10] == b.bytes[10] && a.bytes[14] == b.bytes[14];
    case kSyncKindItem:
        return SameCell(a, b) && a.bytes[8] == b.bytes[8] && a.bytes[9] == b.bytes[9] &&
               SyncRecordGetU16(a, 10) == SyncRecordGetU16(b, 10);
    case kSyncKindGold:
        // Gold records have no key, so two of them are the same object and a set needs just one.
        return true;
    default:
        return false;
    }
}

void SyncRecordSet::KeepRepeats() {
    int kept = 0;
    for (int i = 0; i < count && slots != nullptr; ++i) {
        auto* record = static_cast<SyncRecord*>(slots[i]);
        const auto before = static_cast<std::int8_t>(record->bytes[0]);
        record->bytes[0] = static_cast<std::uint8_t>(record->bytes[0] - 1);
        // The test uses the count from before the decrement: a record with count 2 stays as 1,
        // then as 0, and is deleted by the third call.
        if (before > 0) {
            slots[kept++] = record;
        } else {
            DeleteElement(&slots[i]);
        }
    }
    // Survivors moved down, so the slots behind them may still hold pointers that now also sit
    // lower; clearing them leaves one slot per record.
    for (int i = kept; i < count && slots != nullptr; ++i) {
        slots[i] = nullptr;
    }
    count = static_cast<std::int16_t>(kept);
    ResetCustomFind();
}

void InstallSyncRecordSets() {
    SetSyncRecordSetHooks(MakeSet, DestroySet);
    SetSyncRecordHooks(TakeRecord, InsertRecord);
}
