#include "game/world/sync_record_set.h"

SyncRecordSet* CreateSyncRecordSet(int, std::uint16_t, std::uint16_t) {
    return nullptr;
}

void DeleteSyncRecordSet(SyncRecordSet*& set) {
    set = nullptr;
}
