/*
 * Holds received messages of types 600 to 604 in sorted lists until a network step pops them.
 * NewReceivedMessage copies a payload, unpacking it where needed; NetQueueInsert takes over the
 * message and files it by type; NetPopMessage hands the one with the lowest key back to the
 * caller. The lists exist between NetCreateQueues and NetDeleteQueues. Outside that span an insert
 * deletes its message, a pop answers null and a count is 0.
 */
#include "game/session/net_queue.h"

#include <cstring>
#include <memory>

#include "game/session/net_mode.h"
#include "game/session/zero_run.h"

namespace {

std::unique_ptr<NetMessageQueue> gQueues[kNetQueueCount];

// Null both for a type outside 600 to 604 and for a queued type whose list does not exist, so
// callers need one test for the two cases.
NetMessageQueue* QueueOf(std::uint32_t type) {
    if (type < kNetFirstQueued || type >= kNetFirstQueued + kNetQueueCount) {
        return nullptr;
    }
    return gQueues[type - kNetFirstQueued].get();
}

bool Packed(std::uint32_t type) {
    return NetGetMode() != kNetModeSingle && type >= kNetMsgWorldAdd && type <= kNetMsgSounds;
}

} // namespace

ReceivedMessage::~ReceivedMessage() {
    if (payload != 0) {
        MemHandleFree(&payload);
    }
}

bool NetMessageQueue::Precedes(const NetQueueKey& a, const NetQueueKey& b) const {
    if (a.type != b.type) {
        return a.type < b.type;
    }
    if (a.from != b.from) {
        return a.from < b.from;
    }
    // Two sequences are ordered only when both are set. With 0 against 7 neither key precedes the
    // other, and Same then calls them equal.
    return a.sequence != 0 && b.sequence != 0 && a.sequence < b.sequence;
}

bool NetMessageQueue::Same(const NetQueueKey& a, const NetQueueKey& b) const {
    return a.type == b.type && a.from == b.from && (a.sequence == 0 || b.sequence == 0 || a.sequence == b.sequence);
}

ReceivedMessage* NewReceivedMessage(const NetHeader& header, const std::uint8_t* payload, std::uint32_t payloadSize) {
    if (payload == nullptr && payloadSize != 0) {
        return nullptr;
    }
    bool packed = Packed(header.type);
    std::uint32_t raw = payloadSize;
    if (packed) {
        if (!NetPackedPartFits(payload, payloadSize)) {
            return nullptr;
        }
        // The low byte comes first: bytes 0x2C 0x01 give a raw size of 300. They are read only
        // after NetPackedPartFits has accepted the part.
        raw = std::uint32_t(payload[0] | (payload[1] << 8));
    }
    auto message = std::make_unique<ReceivedMessage>();
    message->header = header;
    message->header.size = raw;
    if (raw != 0) {
        message->payload = MemHandleAllocFlags(raw, kMemZeroFill);
        void* dst = message->payload != 0 ? MemHandleLock(message->payload) : nullptr;
        if (dst == nullptr) {
            // Leaving here deletes the message through unique_ptr, and its destructor frees a
            // handle that was allocated but could not be locked.
            return nullptr;
        }
        if (packed) {
            ZeroRunUnpack(static_cast<std::uint8_t*>(dst), raw, payload + 2, payloadSize - 2);
        } else {
            std::memcpy(dst, payload, raw);
        }
        MemHandleUnlock(message->payload);
    }
    return message.release();
}

void DeleteReceivedMessage(ReceivedMessage** message) {
    if (message != nullptr) {
        delete *message;
        *message = nullptr;
    }
}

void NetCreateQueues() {
    for (auto& queue : gQueues) {
        queue = std::make_unique<NetMessageQueue>();
    }
}

void NetDeleteQueues() {
    for (auto& queue : gQueues) {
        queue.reset();
    }
}

int NetQueueInsert(ReceivedMessage* message) {
    NetMessageQueue* queue = message != nullptr ? QueueOf(message->header.type) : nullptr;
    // A refused message is deleted here, so the caller must not use its pointer after an answer of
    // 0.
    if (queue == nullptr || queue->Insert(message) == 0) {
        delete message;
        return 0;
    }
    return 1;
}

ReceivedMessage* NetPopMessage(std::uint32_t type) {
    NetMessageQueue* queue = QueueOf(type);
    if (queue == nullptr || queue->count == 0) {
        return nullptr;
    }
    auto* first = static_cast<ReceivedMessage*>(queue->slots[0]);
    PtrArrayShiftSlots(*queue, 0, -1);
    --queue->count;
    queue->slots[queue->count] = nullptr;
    // Keeps the cursor inside the shorter list: with three messages and cursor 2 it becomes 1, and
    // popping the last message makes it -1.
    if (queue->cursor >= queue->count) {
        queue->cursor = std::int16_t(queue->count > 0 ? queue->count - 1 : -1);
    }
    return first;
}

std::uint32_t NetQueuedCount(std::uint32_t type) {
    NetMessageQueue* queue = QueueOf(type);
    return queue != nullptr ? std::uint32_t(queue->count) : 0;
}

void NetFlushQueues() {
    for (auto& queue : gQueues) {
        if (queue) {
            queue->RemoveAll();
        }
    }
}
