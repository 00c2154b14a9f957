#pragma once

// The world state records of the simulating side: the six kinds with their sizes on the wire, the sorted
// sets that keep one record per object during a play step, and their order. Installing the sets lets the
// objects below this layer queue their state (until then nothing is queued).
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "game/world/cell_point.h"
#include "game/world/net_event_lists.h"
#include "game/world/sync_record_set.h"

inline constexpr std::uint8_t kSyncKindPlayer = 1;
inline constexpr std::uint8_t kSyncKindMonk = 2;
inline constexpr std::uint8_t kSyncKindVolume = 3;
inline constexpr std::uint8_t kSyncKindSkin = 4;
inline constexpr std::uint8_t kSyncKindItem = 5;
inline constexpr std::uint8_t kSyncKindGold = 6;

// Bytes a record of the kind takes on the wire; 0 for a kind that does not exist.
std::uint32_t SyncRecordSize(std::uint8_t kind);

// Little-endian fields; reads past the 34 bytes answer 0.
std::uint16_t SyncRecordGetU16(const SyncRecord& record, std::size_t at);
std::uint32_t SyncRecordGetU32(const SyncRecord& record, std::size_t at);
std::int16_t SyncRecordGetI16(const SyncRecord& record, std::size_t at);
CellPoint SyncRecordCell(const SyncRecord& record);
void SyncRecordSetCell(SyncRecord& record, const CellPoint& cell);

// A new record: the repeat count, kind 0, cell (-1, -1, -1), every other byte 0.
void SyncRecordInit(SyncRecord& record, std::uint8_t repeat);

bool SyncRecordPrecedes(const SyncRecord& a, const SyncRecord& b);
bool SyncRecordEquals(const SyncRecord& a, const SyncRecord& b);

class SyncRecordSet final : public SortedPtrList<SyncRecord, const SyncRecord*> {
public:
    SyncRecordSet(std::uint16_t capacity, std::uint16_t growth) : SortedPtrList(capacity, growth) {}

    // The repeat filter after a send: each record's count drops by one; those whose count was above 0 (as a
    // signed byte) stay, in their order, the others are deleted.
    void KeepRepeats();

protected:
    const SyncRecord* KeyOf(const SyncRecord& record) const override { return &record; }
    bool Precedes(const SyncRecord* const& a, const SyncRecord* const& b) const override {
        return SyncRecordPrecedes(*a, *b);
    }
    bool Same(const SyncRecord* const& a, const SyncRecord* const& b) const override {
        return SyncRecordEquals(*a, *b);
    }
};

// Makes the sets and records of the object layer ours.
void InstallSyncRecordSets();
