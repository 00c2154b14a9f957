/*
 * Packs the records of two lists into bundle messages, sends them to all players, and cuts a
 * received bundle back into queued parts. On the way out one routine serves both bundle types: it
 * reads each list through a small adapter, takes whole records up to a shared byte budget, writes
 * both parts into one buffer, and repeats until the lists are used up. The public senders then
 * note the characters and empty or trim their lists, which has to happen after sending. On the way
 * in, lengths are checked before a part is cut out and queued under its own type.
 */
#include "game/session/net_bundles.h"

#include <algorithm>
#include <cstring>

#include "engine/core/memory_handles.h"
#include "game/session/net_directplay.h"
#include "game/session/net_mode.h"
#include "game/session/net_queue.h"
#include "game/session/net_send.h"
#include "game/session/sync_records.h"
#include "game/session/world_checksum.h"
#include "game/session/zero_run.h"
#include "game/world/change_record.h"
#include "game/world/net_event_lists.h"

namespace {

// Shared by both bundle types, so it holds the number of whichever bundle went out last.
std::uint32_t gLastBundleSequence = 0;

// One of the two lists of a bundle, read record by record.
struct RecordSource {
    // At most one pointer is set. With both null the source counts as empty, so SizeAt and CopyAt
    // are not reached.
    SyncRecordSet* records = nullptr;
    ChangeRecordList* changes = nullptr;

    int Count() const {
        if (records != nullptr) {
            return records->count;
        }
        return changes != nullptr ? changes->count : 0;
    }
    // Sync records vary in size by the kind in their byte 1; change records all have one size.
    std::uint32_t SizeAt(int i) const {
        return records != nullptr ? SyncRecordSize(records->Get(i)->bytes[1]) : std::uint32_t(kChangeRecordSize);
    }
    void CopyAt(int i, std::uint8_t* dst) const {
        if (records != nullptr) {
            std::memcpy(dst, records->Get(i)->bytes.data(), SizeAt(i));
        } else {
            // A change record is turned into bytes first. WritePart advances by SizeAt, so this
            // array's length has to match kChangeRecordSize.
            const auto bytes = ChangeRecordBytes(*changes->Get(i));
            std::memcpy(dst, bytes.data(), bytes.size());
        }
    }
};

// Room for a packed part including its u16 size. For the full budget of 57344 this gives 57344 +
// 7168 + 3 = 64515, which still fits the u16 part length.
std::uint32_t PackingArea(std::uint32_t raw) {
    return raw + raw / 8 + 3;
}

// The records [from, to) of the source whose raw bytes stay within the budget left.
int TakeWithin(const RecordSource& source, int from, std::uint32_t& budget) {
    int to = from;
    while (to < source.Count()) {
        const std::uint32_t size = source.SizeAt(to);
        // Stops at the first record that does not fit, even if a later one would, so list order
        // holds and no record is split. With 100 bytes left and sizes 40, 40, 40, two are taken
        // and 20 stay for the other list.
        if (size > budget) {
            break;
        }
        budget -= size;
        ++to;
    }
    return to;
}

// Writes the records [from, to) at dst as a part; answers its length.
std::uint32_t WritePart(const RecordSource& source, int from, int to, std::uint8_t* dst, std::uint8_t* scratch,
                        bool packed) {
    // An empty part has no size prefix either, so its length of 0 is how the receiver knows it is
    // absent.
    if (from == to) {
        return 0;
    }
    std::uint8_t* raw = packed ? scratch : dst;
    std::uint32_t length = 0;
    for (int i = from; i < to; ++i) {
        source.CopyAt(i, raw + length);
        length += source.SizeAt(i);
    }
    if (!packed) {
        return length;
    }
    // Raw size, low byte first: 291 (0x0123) is stored as 0x23, 0x01.
    dst[0] = static_cast<std::uint8_t>(length & 0xFF);
    dst[1] = static_cast<std::uint8_t>(length >> 8);
    return 2 + ZeroRunPack(dst + 2, PackingArea(length) - 2, raw, length);
}

void EmptySource(const RecordSource& source) {
    if (source.records != nullptr) {
        source.records->RemoveAll();
    }
    if (source.changes != nullptr) {
        source.changes->RemoveAll();
    }
}

// Answers the number of messages NetSend accepted, -1 when both lists are empty, or -2 when no
// buffer could be had. The negative answers tell callers that nothing was tried, unlike 0, where
// every send failed.
int SendBundle(std::uint32_t type, std::uint16_t flags, const RecordSource& first, const RecordSource& second) {
    const int c1 = first.Count();
    const int c2 = second.Count();
    if (c1 == 0 && c2 == 0) {
        return -1;
    }
    const bool packed = NetGetMode() != kNetModeSingle;
    std::uint32_t raw = 0;
    // The sum only sizes the buffer, so counting stops once the budget is reached; the overshoot
    // of the last record is cut off below.
    for (int i = 0; i < c1 && raw < kBundleRawBudget; ++i) {
        raw += first.SizeAt(i);
    }
    for (int j = 0; j < c2 && raw < kBundleRawBudget; ++j) {
        raw += second.SizeAt(j);
    }
    raw = std::min(raw, kBundleRawBudget);
    // One buffer for every bundle of the lists: header, both parts' areas, the raw scratch pass.
    const std::uint32_t areas = packed ? 2 * PackingArea(raw) + raw : raw;
    MemHandle handle = MemHandleAlloc(kBundleHeadSize + areas);
    auto* buffer = handle != 0 ? static_cast<std::uint8_t*>(MemHandleLock(handle)) : nullptr;
    if (buffer == nullptr) {
        if (handle != 0) {
            MemHandleFree(&handle);
        }
        return -2;
    }
    std::uint8_t* scratch = buffer + kBundleHeadSize + (packed ? 2 * PackingArea(raw) : 0);
    int sent = 0;
    int i = 0;
    int j = 0;
    while (i < c1 || j < c2) {
        // Each bundle starts with a full budget; the second list gets what the first leaves. The
        // loop advances only while any single record is smaller than the budget.
        std::uint32_t budget = kBundleRawBudget;
        const int iEnd = TakeWithin(first, i, budget);
        const int jEnd = TakeWithin(second, j, budget);
        std::uint8_t* part1 = buffer + kBundleHeadSize;
        const std::uint32_t a = WritePart(first, i, iEnd, part1, scratch, packed);
        const std::uint32_t b = WritePart(second, j, jEnd, part1 + a, scratch, packed);
        const std::uint32_t size = kBundleHeadSize + a + b;
        NetMessage message{buffer, size};
        NetPutHeader(message, NetHeader{type, NetGetHostId(), kNetToAll, 0, size});
        NetPutU16(message, kNetHeaderSize, static_cast<std::uint16_t>(a));
        sent += NetSend(message, flags) != 0 ? 1 : 0;
        // Read back after NetSend, because the header was written before the send with 0 in that
        // place.
        gLastBundleSequence = NetGetU32(message, kNetSequenceOffset);
        i = iEnd;
        j = jEnd;
    }
    MemHandleUnlock(handle);
    MemHandleFree(&handle);
    return sent;
}

// The character records that went out are the ones this side shares with the others.
void NoteCharacters(const SyncRecordSet* records, bool removed) {
    for (int i = 0; records != nullptr && i < records->count; ++i) {
        const SyncRecord& record = *records->Get(i);
        if (!removed) {
            WorldChecksumNoteCharacter(record);
        } else if (record.bytes[1] == kSyncKindPlayer || record.bytes[1] == kSyncKindMonk) {
            // A removal record is reduced to the character id in its byte 18, which is read only
            // for these two kinds.
            WorldChecksumForgetCharacter(record.bytes[18]);
        }
    }
}

} // namespace

int NetSendWorldBundle(SyncRecordSet* creations, SyncRecordSet* removals) {
    const RecordSource first{creations, nullptr};
    const RecordSource second{removals, nullptr};
    const int sent = SendBundle(kNetMsgWorldBundle, kNetGuaranteed, first, second);
    // Nothing was tried, so the lists stay as they are. A result of 0 from failed sends does go on
    // and empties them.
    if (sent == -2 || sent == -1) {
        return 0;
    }
    NoteCharacters(creations, false);
    NoteCharacters(removals, true);
    EmptySource(first);
    EmptySource(second);
    return sent;
}

int NetSendStateBundle(SyncRecordSet* stateChanges, ChangeRecordList* changes) {
    const RecordSource first{stateChanges, nullptr};
    const RecordSource second{nullptr, changes};
    const int sent = SendBundle(kNetMsgStateBundle, 0, first, second);
    if (sent == -2 || sent == -1) {
        return 0;
    }
    NoteCharacters(stateChanges, false);
    if (stateChanges != nullptr) {
        // Comes after NoteCharacters, which has to see the full set that was sent before
        // KeepRepeats thins it.
        stateChanges->KeepRepeats();
    }
    EmptySource(second);
    return sent;
}

int NetSendBundles() {
    NetEventLists* lists = GetNetEventLists();
    if (lists == nullptr) {
        return 0;
    }
    return NetSendWorldBundle(lists->creations, lists->removals) +
           NetSendStateBundle(lists->stateChanges, lists->changes);
}

std::uint32_t NetLastBundleSequence() {
    return gLastBundleSequence;
}

int NetSplitBundle(const NetMessage& message) {
    if (message.bytes == nullptr || message.length < kBundleHeadSize) {
        return 0;
    }
    const NetHeader header = NetGetHeader(message);
    const std::uint32_t total = std::min(header.size, message.length);
    if (total < kBundleHeadSize) {
        return 0;
    }
    const std::uint32_t a = NetGetU16(message, kNetHeaderSize);
    // Cannot wrap, as total was just found to be at least the head size. With 100 bytes after the
    // head and a = 60, the parts are 60 and 40 bytes.
    if (a > total - kBundleHeadSize) {
        return 0;
    }
    const bool world = header.type == kNetMsgWorldBundle;
    if (!world && header.type != kNetMsgStateBundle) {
        return 0;
    }
    int queued = 0;
    const auto queue = [&](std::uint32_t type, std::uint32_t offset, std::uint32_t length) {
        // Each part keeps the bundle's header apart from the type, so sender and sequence number
        // carry over to both.
        NetHeader partHeader = header;
        partHeader.type = type;
        ReceivedMessage* part = NewReceivedMessage(partHeader, message.bytes + offset, length);
        if (part != nullptr) {
            queued += NetQueueInsert(part);
        }
    };
    if (a != 0) {
        queue(world ? kNetMsgWorldAdd : kNetMsgWorldState, kBundleHeadSize, a);
    }
    const std::uint32_t b = total - kBundleHeadSize - a;
    if (b != 0) {
        queue(world ? kNetMsgWorldRemove : kNetMsgSounds, kBundleHeadSize + a, b);
    }
    return queued;
}
