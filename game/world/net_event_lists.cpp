/*
 * Holds the one network event list object and the calls that reach its lists by number.
 * NewNetEventLists must come before NetEventListsStart, since the object begins with null lists
 * and only the start fills them. The lookups answer null until then, and the record calls accept
 * that null, so queueing code needs no check of its own. The record hooks are kept apart from the
 * object and outlast its deletion.
 */
#include "game/world/net_event_lists.h"

#include <new>

#include "game/world/world_hooks.h"

namespace {

struct NetEventListsState {
    NetEventLists* lists = nullptr;
    SyncRecordTakeFn take = nullptr;
    SyncRecordInsertFn insert = nullptr;
};
NetEventListsState g;

} // namespace

NetEventLists::~NetEventLists() {
    DeleteSyncRecordSet(creations);
    DeleteSyncRecordSet(removals);
    DeleteSyncRecordSet(stateChanges);
    DeleteChangeRecordList(changes);
}

NetEventLists* GetNetEventLists() {
    return g.lists;
}

NetEventLists* SetNetEventLists(NetEventLists* lists) {
    NetEventLists* old = g.lists;
    g.lists = lists;
    return old;
}

void NewNetEventLists() {
    if (g.lists == nullptr) {
        g.lists = new (std::nothrow) NetEventLists();
    }
}

void NetEventListsStart(NetEventLists* lists) {
    if (lists == nullptr) {
        return;
    }
    // The change list alone shows whether a start has already happened, and the character step
    // counter is reset only along with making the lists.
    const WorldHooks& hooks = GetWorldHooks();
    // A second start keeps the lists made by the first.
    if (hooks.simulating() != 0 && lists->changes == nullptr) {
        lists->creations = CreateSyncRecordSet(1, kNetEventListCapacity, kNetEventListGrowth);
        lists->removals = CreateSyncRecordSet(1, kNetEventListCapacity, kNetEventListGrowth);
        lists->stateChanges = CreateSyncRecordSet(1, kNetEventListCapacity, kNetEventListGrowth);
        lists->changes = CreateChangeRecordList(1, kNetEventListCapacity, kNetEventListGrowth);
        hooks.resetCharacterStepCounter();
    }
    hooks.resetItemPassCounter();
}

void DeleteNetEventLists() {
    delete g.lists;
    // The null lets NewNetEventLists make a fresh object for the next game.
    g.lists = nullptr;
}

ChangeRecordList* NetChangeList() {
    return g.lists != nullptr ? g.lists->changes : nullptr;
}

SyncRecordSet* NetSyncRecordSet(std::uint16_t list) {
    if (g.lists == nullptr) {
        return nullptr;
    }
    switch (list) {
    case 0:
        return g.lists->creations;
    case 1:
        return g.lists->removals;
    case 2:
    case 3:
        return g.lists->stateChanges;
    default:
        return nullptr;
    }
}

void SetSyncRecordHooks(SyncRecordTakeFn take, SyncRecordInsertFn insert) {
    g.take = take;
    g.insert = insert;
}

SyncRecord* SyncRecordTake(SyncRecordSet* set, std::uint8_t value) {
    // A null set from NetSyncRecordSet can be passed straight in.
    return set != nullptr && g.take != nullptr ? g.take(set, value) : nullptr;
}

int SyncRecordInsert(SyncRecordSet* set, SyncRecord* record) {
    // A null record from SyncRecordTake may be passed on too; the answer is then 0.
    return set != nullptr && record != nullptr && g.insert != nullptr ? g.insert(set, record) : 0;
}
