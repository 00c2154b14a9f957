#pragma once

// State records of the item tests: every set keeps each record it is handed in one vector, until the
// scope ends.
#include <vector>

#include "game/world/net_event_lists.h"
#include "game/world/sync_record_set.h"

class RecordedItemStates {
public:
    RecordedItemStates() {
        Records().clear();
        SetSyncRecordHooks(
            [](SyncRecordSet*, std::uint8_t value) -> SyncRecord* {
                auto* r = new SyncRecord;
                r->bytes[0] = value;
                return r;
            },
            [](SyncRecordSet*, SyncRecord* r) {
                Records().push_back(*r);
                delete r;
                return 1;
            });
        SyncRecordSet* const set = reinterpret_cast<SyncRecordSet*>(&Records());
        lists_.creations = set;
        lists_.removals = set;
        lists_.stateChanges = set;
        SetNetEventLists(&lists_);
    }
    ~RecordedItemStates() {
        SetNetEventLists(nullptr);
        SetSyncRecordHooks(nullptr, nullptr);
        // The sets are stand-ins: nothing to delete.
        lists_.creations = lists_.removals = lists_.stateChanges = nullptr;
        Records().clear();
    }
    RecordedItemStates(const RecordedItemStates&) = delete;
    RecordedItemStates& operator=(const RecordedItemStates&) = delete;

    static std::vector<SyncRecord>& Records() {
        static std::vector<SyncRecord> records;
        return records;
    }

private:
    NetEventLists lists_;
};
