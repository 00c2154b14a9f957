/*
 * Moves one-shot world changes between three forms: a request, a heap record in a list, and the 14
 * bytes that are sent. QueueChangeRecord builds a record and gives it to Insert, which owns it
 * from then on whether the list takes it or not. ChangeRecordBytes and ChangeRecordFromBytes
 * mirror each other, so a field moved in one has to move in the other.
 */
#include "game/world/change_record.h"

#include <new>

namespace {

// Low byte first on any machine: 0x1234 at 2 puts 0x34 in byte 2 and 0x12 in byte 3.
void PutWord(std::array<std::uint8_t, kChangeRecordSize>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

std::uint16_t GetWord(const std::array<std::uint8_t, kChangeRecordSize>& in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

} // namespace

std::array<std::uint8_t, kChangeRecordSize> ChangeRecordBytes(const ChangeRecord& record) {
    std::array<std::uint8_t, kChangeRecordSize> out{};
    out[0] = record.objectClass;
    PutWord(out, 2, static_cast<std::uint16_t>(record.cell.x));
    PutWord(out, 4, static_cast<std::uint16_t>(record.cell.y));
    PutWord(out, 6, static_cast<std::uint16_t>(record.cell.z));
    PutWord(out, 8, record.value);
    out[10] = record.mode;
    PutWord(out, 12, record.objectWord);
    return out;
}

ChangeRecord ChangeRecordFromBytes(const std::array<std::uint8_t, kChangeRecordSize>& bytes) {
    ChangeRecord record;
    record.objectClass = bytes[0];
    // The cast brings the sign back: 0xFFFF becomes -1, an unset coordinate.
    record.cell.x = static_cast<std::int16_t>(GetWord(bytes, 2));
    record.cell.y = static_cast<std::int16_t>(GetWord(bytes, 4));
    record.cell.z = static_cast<std::int16_t>(GetWord(bytes, 6));
    record.value = GetWord(bytes, 8);
    record.mode = bytes[10];
    record.objectWord = GetWord(bytes, 12);
    return record;
}

ChangeRecord* NewChangeRecord() {
    return new (std::nothrow) ChangeRecord();
}

int ChangeRecordList::Insert(ChangeRecord* record) {
    if (CellKeyedList::Insert(record) == 0) {
        // After a 0 the record is gone, so the caller must not touch it again.
        delete record;
        return 0;
    }
    return 1;
}

ChangeRecordList* CreateChangeRecordList(int allocate, std::uint16_t capacity, std::uint16_t growth) {
    auto* list = new (std::nothrow) ChangeRecordList(capacity, growth);
    // The slots can fail after the list itself was made; freeing it here leaves null as the one
    // sign of failure.
    if (list != nullptr && allocate != 0 && list->InitSlots(capacity, growth) == 0) {
        delete list;
        return nullptr;
    }
    return list;
}

void DeleteChangeRecordList(ChangeRecordList*& list) {
    delete list;
    list = nullptr;
}

void QueueChangeRecord(ChangeRecordList* list, std::uint8_t objectClass, const CellPoint& cell, std::uint16_t value,
                       std::uint8_t mode, std::uint16_t objectWord) {
    if (list == nullptr) {
        return;
    }
    ChangeRecord* record = NewChangeRecord();
    if (record == nullptr) {
        return;
    }
    record->objectClass = objectClass;
    record->cell = cell;
    record->value = value;
    record->mode = mode;
    record->objectWord = objectWord;
    list->Insert(record);
}
