#pragma once

// The program-wide collection of what a play step changed, for the other sides: three sets of state
// records (creations and updates, removals, state changes) and the list of one-shot change records. It
// exists from the game start to the game end; its lists are made only on the side that runs the world,
// and stay null elsewhere, so nothing is queued there.
#include <cstdint>

#include "game/world/change_record.h"
#include "game/world/sync_record_set.h"

class NetEventLists {
public:
    NetEventLists() = default;
    NetEventLists(const NetEventLists&) = delete;
    NetEventLists& operator=(const NetEventLists&) = delete;
    virtual ~NetEventLists();

    SyncRecordSet* updates = nullptr;  // sent as 600
    SyncRecordSet* removals = nullptr; // sent as 601
    SyncRecordSet* changes = nullptr;  // sent as 602
    ChangeRecordList* changeList = nullptr;
};

inline constexpr std::uint16_t kNetEventListCapacity = 20;
inline constexpr std::uint16_t kNetEventListGrowth = 10;

// Null while no game runs.
NetEventLists* GetNetEventLists();
// Makes the object with four null lists unless one exists (null stays when memory runs out).
void NewNetEventLists();
// Makes the lists on the simulating side, then resets the character step and item pass counters.
void NetEventListsStart(NetEventLists* lists);
void DeleteNetEventLists();

// The change list when the lists exist and it was made; the sound events queue into it.
ChangeRecordList* NetEventChangeList();
// The state-record set of a queueing list number: 0 updates, 1 removals, 2 and 3 changes; null otherwise.
SyncRecordSet* NetEventSyncSet(std::uint16_t list);
