#include "game/world/net_event_lists.h"

#include <new>

#include "game/world/world_hooks.h"

namespace {

NetEventLists* gLists = nullptr;

} // namespace

NetEventLists::~NetEventLists() {
    DeleteSyncRecordSet(updates);
    DeleteSyncRecordSet(removals);
    DeleteSyncRecordSet(changes);
    DeleteChangeRecordList(changeList);
}

NetEventLists* GetNetEventLists() {
    return gLists;
}

void NewNetEventLists() {
    if (gLists == nullptr) {
        gLists = new (std::nothrow) NetEventLists();
    }
}

void NetEventListsStart(NetEventLists* lists) {
    if (lists == nullptr) {
        return;
    }
    const WorldHooks& hooks = GetWorldHooks();
    // A second start keeps the lists made by the first.
    if (hooks.simulating() != 0 && lists->changeList == nullptr) {
        lists->updates = CreateSyncRecordSet(1, kNetEventListCapacity, kNetEventListGrowth);
        lists->removals = CreateSyncRecordSet(1, kNetEventListCapacity, kNetEventListGrowth);
        lists->changes = CreateSyncRecordSet(1, kNetEventListCapacity, kNetEventListGrowth);
        lists->changeList = CreateChangeRecordList(1, kNetEventListCapacity, kNetEventListGrowth);
        hooks.resetCharacterStepCounter();
    }
    hooks.resetItemPassCounter();
}

void DeleteNetEventLists() {
    delete gLists;
    gLists = nullptr;
}

ChangeRecordList* NetEventChangeList() {
    return gLists == nullptr ? nullptr : gLists->changeList;
}

SyncRecordSet* NetEventSyncSet(std::uint16_t list) {
    if (gLists == nullptr) {
        return nullptr;
    }
    switch (list) {
    case 0:
        return gLists->updates;
    case 1:
        return gLists->removals;
    case 2:
    case 3:
        return gLists->changes;
    default:
        return nullptr;
    }
}
