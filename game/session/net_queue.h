#pragma once

// Received world and control messages wait in five sorted queues (types 600-604) for the next
// network step. Each holds ReceivedMessages: the header, with the size field holding the payload size
// after expansion, and the payload in a handle the message owns.
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/core/ptr_array.h"
#include "game/session/net_message.h"

struct ReceivedMessage {
    ReceivedMessage() = default;
    ReceivedMessage(const ReceivedMessage&) = delete;
    ReceivedMessage& operator=(const ReceivedMessage&) = delete;
    ~ReceivedMessage();

    NetHeader header;
    MemHandle payload = 0;
};

// Outside single play a 600-603 payload is a u16 raw size and zero-run bytes, unpacked here; null
// when out of memory or when a packed part does not fit its raw size.
ReceivedMessage* NewReceivedMessage(const NetHeader& header, const std::uint8_t* payload, std::uint32_t payloadSize);
void DeleteReceivedMessage(ReceivedMessage** message);

// Key order: type, sender, sequence, ascending; a sequence of 0 matches any.
struct NetQueueKey {
    std::uint32_t type = 0;
    std::uint32_t from = 0;
    std::uint32_t sequence = 0;
};

class NetMessageQueue final : public SortedPtrList<ReceivedMessage, NetQueueKey> {
public:
    NetMessageQueue() : SortedPtrList(64, 16) {}

protected:
    NetQueueKey KeyOf(const ReceivedMessage& m) const override {
        return NetQueueKey{m.header.type, m.header.from, m.header.sequence};
    }
    bool Precedes(const NetQueueKey& a, const NetQueueKey& b) const override;
    bool Same(const NetQueueKey& a, const NetQueueKey& b) const override;
};

inline constexpr std::uint32_t kNetFirstQueued = 600;
inline constexpr std::uint32_t kNetQueueCount = 5;

// The five queues exist between these two calls (the game handler's life).
void NetCreateQueues();
void NetDeleteQueues();
// Into the queue of its type; an equal key replaces the queued message. 0 (message deleted) for
// another type, no queues, or no room.
int NetQueueInsert(ReceivedMessage* message);
// The first message of a type's queue, owned by the caller; null for an empty queue or another type.
ReceivedMessage* NetPopMessage(std::uint32_t type);
std::uint32_t NetQueuedCount(std::uint32_t type);
void NetFlushQueues();
