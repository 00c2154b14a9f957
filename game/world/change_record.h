#pragma once

// One-shot world changes at a place, the sound triggers: the simulating side queues them during a play step
// and the network step sends them to every side, which plays them through the positional sound layer.
#include <array>
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "game/world/cell_point.h"

// Owner classes of a record.
inline constexpr std::uint8_t kChangeOwnerCharacter = 1;
inline constexpr std::uint8_t kChangeOwnerVolume = 2;
inline constexpr std::uint8_t kChangeOwnerSkin = 3;
inline constexpr std::uint8_t kChangeOwnerItem = 4;

// Modes of a sound trigger.
inline constexpr std::uint8_t kChangeStop = 1;
inline constexpr std::uint8_t kChangePlay = 2;
inline constexpr std::uint8_t kChangePlayKeep = 3;
inline constexpr std::uint8_t kChangePlayKeepAmbient = 4;

struct ChangeRecord {
    std::uint8_t objectClass = 0;
    CellPoint cell{static_cast<std::int16_t>(0xFFFF), static_cast<std::int16_t>(0xFFFF),
                   static_cast<std::int16_t>(0xFFFF)};
    std::uint16_t value = 0; // the sound id
    std::uint8_t mode = 0;
    // Characters: the id; items: the kind; skins: byte 12 the slot, byte 13 the key; volumes: 0.
    std::uint16_t objectWord = 0;
};

// The 14 bytes a record is sent as: class, reserved, x, y, z, value, mode, reserved, object word, the words
// little-endian. Both reserved bytes are 0: they go on the wire.
inline constexpr std::size_t kChangeRecordSize = 14;
std::array<std::uint8_t, kChangeRecordSize> ChangeRecordBytes(const ChangeRecord& record);
ChangeRecord ChangeRecordFromBytes(const std::array<std::uint8_t, kChangeRecordSize>& bytes);

// Null when memory runs out.
ChangeRecord* NewChangeRecord();

// Records in the cell order of the isometric view, then by sound id; a record of a held cell and sound
// replaces the held one, so the last request of a step wins.
class ChangeRecordList : public CellKeyedList<ChangeRecord> {
public:
    using CellKeyedList::CellKeyedList;

    // Takes the record: a refused one is freed, so a caller never has to.
    int Insert(ChangeRecord* record) override;

protected:
    CellKey KeyOf(const ChangeRecord& record) const override {
        return {record.cell.x, record.cell.y, record.cell.z, record.value};
    }
};

// With allocate non-zero the slot array (capacity null slots) is made at once. Null when memory runs out.
ChangeRecordList* CreateChangeRecordList(int allocate, std::uint16_t capacity, std::uint16_t growth);
void DeleteChangeRecordList(ChangeRecordList*& list);

// Fills a new record and inserts it; nothing when there is no list or no memory.
void QueueChangeRecord(ChangeRecordList* list, std::uint8_t objectClass, const CellPoint& cell, std::uint16_t value,
                       std::uint8_t mode, std::uint16_t objectWord);
