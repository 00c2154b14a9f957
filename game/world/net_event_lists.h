#pragma once

// The program-wide network event lists: what the simulating side's objects queue during a play step for
// the other sides (state records in three sets, one-shot sound triggers in the change list). They exist
// from the start of a game to its end, and their lists only on the simulating side; while they are
// absent every queueing call does nothing.
#include <cstdint>

class ChangeRecordList;
class SyncRecordSet;
struct SyncRecord;

class NetEventLists {
public:
    NetEventLists() = default;
    NetEventLists(const NetEventLists&) = delete;
    NetEventLists& operator=(const NetEventLists&) = delete;
    virtual ~NetEventLists() = default;

    SyncRecordSet* creations = nullptr;    // list 0: creations and updates
    SyncRecordSet* removals = nullptr;     // list 1
    SyncRecordSet* stateChanges = nullptr; // lists 2 and 3
    ChangeRecordList* changes = nullptr;
};

// Null while no game runs.
NetEventLists* GetNetEventLists();
// Answers the previous pointer (the owner keeps the object).
NetEventLists* SetNetEventLists(NetEventLists* lists);

// The change list when the lists and it exist, else null.
ChangeRecordList* NetChangeList();
// The set a QueueNetState list number goes to (3 is 2's); null when absent or for another number.
SyncRecordSet* NetSyncRecordSet(std::uint16_t list);

// State records and their sets belong to world synchronisation, a layer above this one, which installs
// these. Take answers a fresh record whose first byte is the value (null when none can be had); Insert
// takes ownership and answers 0 when the set refused it (the record is then freed).
using SyncRecordTakeFn = SyncRecord* (*)(SyncRecordSet* set, std::uint8_t value);
using SyncRecordInsertFn = int (*)(SyncRecordSet* set, SyncRecord* record);
void SetSyncRecordHooks(SyncRecordTakeFn take, SyncRecordInsertFn insert);
SyncRecord* SyncRecordTake(SyncRecordSet* set, std::uint8_t value);
int SyncRecordInsert(SyncRecordSet* set, SyncRecord* record);
