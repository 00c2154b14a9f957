#pragma once

// The program-wide network event lists: what the simulating side's objects queue during a play step for
// the other sides (state records in three sets, one-shot sound triggers in the change list). They exist
// from the start of a game to its end, and their lists only on the simulating side; while they are
// absent every queueing call does nothing.
#include <cstdint>

#include "game/world/change_record.h"
#include "game/world/sync_record_set.h"

class NetEventLists {
public:
    NetEventLists() = default;
    NetEventLists(const NetEventLists&) = delete;
    NetEventLists& operator=(const NetEventLists&) = delete;
    // Deletes the lists that exist, the records with them.
    virtual ~NetEventLists();

    SyncRecordSet* creations = nullptr;    // list 0: creations and updates, sent as 600
    SyncRecordSet* removals = nullptr;     // list 1, sent as 601
    SyncRecordSet* stateChanges = nullptr; // lists 2 and 3, sent as 602
    ChangeRecordList* changes = nullptr;   // sent as 603
};

inline constexpr std::uint16_t kNetEventListCapacity = 20;
inline constexpr std::uint16_t kNetEventListGrowth = 10;

// Null while no game runs.
NetEventLists* GetNetEventLists();
// Answers the previous pointer (the owner keeps the object).
NetEventLists* SetNetEventLists(NetEventLists* lists);

// The game start makes the object with four null lists unless one exists (null stays when memory runs
// out), then starts it once the World is made: on the simulating side the lists are made and the
// character step counter reset; on every side the item pass counter is reset. The game end deletes it.
void NewNetEventLists();
void NetEventListsStart(NetEventLists* lists);
void DeleteNetEventLists();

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
