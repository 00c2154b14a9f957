#include "game/world/net_event_lists.h"

namespace {

struct NetEventListsState {
    NetEventLists* lists = nullptr;
    SyncRecordTakeFn take = nullptr;
    SyncRecordInsertFn insert = nullptr;
};
NetEventListsState g;

} // namespace

NetEventLists* GetNetEventLists() {
    return g.lists;
}

NetEventLists* SetNetEventLists(NetEventLists* lists) {
    NetEventLists* old = g.lists;
    g.lists = lists;
    return old;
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
    return set != nullptr && g.take != nullptr ? g.take(set, value) : nullptr;
}

int SyncRecordInsert(SyncRecordSet* set, SyncRecord* record) {
    return set != nullptr && record != nullptr && g.insert != nullptr ? g.insert(set, record) : 0;
}
