// Any bytes from a peer go through the checked view as the host, as a client and in single play;
// what passes is taken apart as its handler would (bundle parts unpacked, controls queued), and the
// zero-run codec must give back what it packed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/memory_handles.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/net_queue.h"
#include "game/session/zero_run.h"
#include "game/world/play_command.h"
#include "game/world/world.h"

namespace {

void TakeBundle(const NetMessage& m, const NetHeader& h) {
    std::uint32_t a = NetGetU16(m, kNetHeaderSize);
    std::uint32_t b = m.length - kBundleHeadSize - a;
    std::uint32_t firstType = h.type == kNetMsgWorldBundle ? kNetMsgWorldAdd : kNetMsgWorldState;
    const std::uint8_t* parts[2] = {m.bytes + kBundleHeadSize, m.bytes + kBundleHeadSize + a};
    std::uint32_t sizes[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        if (sizes[i] == 0) {
            continue;
        }
        NetHeader part = h;
        part.type = firstType + std::uint32_t(i);
        ReceivedMessage* r = NewReceivedMessage(part, parts[i], sizes[i]);
        if (r == nullptr && MemHandleLastError() != kMemErrAlloc) {
            __builtin_trap(); // a part the view let through must unpack
        }
        NetQueueInsert(r);
    }
}

// Whatever the host sends, the World's command stays one the dispatcher knows, so no frame is held for ever.
void TakePlayCommand(NetMessage& m) {
    World* world = GetWorld() != nullptr ? GetWorld() : NewWorld();
    if (world == nullptr) {
        return;
    }
    world->playCommand = '\n';
    NetDispatchGame(&m);
    if (!IsPlayCommand(world->playCommand)) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = MemHandleInit(256, 64) == 1;
    if (!ready || size > kNetMaxMessageSize) {
        return 0;
    }
    NetCreateQueues();
    std::vector<std::uint8_t> bytes(data, data + size);
    NetMessage m{bytes.data(), std::uint32_t(size)};
    const NetCheckContext contexts[] = {{1, 1, 2}, {5, 1, 2}, {5, 1, kNetModeSingle}};
    for (const NetCheckContext& c : contexts) {
        NetSetMode(c.netMode);
        std::uint32_t from = NetGetU32(m, kNetFromOffset);
        if (NetCheckMessage(bytes.data(), m.length, from, c) != NetCheck::kOk) {
            continue;
        }
        NetHeader h = NetGetHeader(m);
        if (h.size != size) {
            __builtin_trap();
        }
        if (h.type == kNetMsgWorldBundle || h.type == kNetMsgStateBundle) {
            TakeBundle(m, h);
        } else if (h.type == kNetMsgPlayCommand) {
            TakePlayCommand(m);
        } else if (h.type == kNetMsgControls) {
            NetQueueInsert(NewReceivedMessage(h, bytes.data() + kNetHeaderSize, m.length - kNetHeaderSize));
        }
    }
    for (std::uint32_t type = 600; type <= 604; ++type) {
        while (ReceivedMessage* r = NetPopMessage(type)) {
            DeleteReceivedMessage(&r);
        }
    }
    NetDeleteQueues();
    NetSetMode(kNetModeSingle);

    // The codec: what is packed unpacks to itself, within the sizes the callers give.
    std::vector<std::uint8_t> packed(size + size / 8 + 3);
    std::uint32_t p = ZeroRunPack(packed.data(), std::uint32_t(packed.size()), data, std::uint32_t(size));
    if (p > packed.size()) {
        __builtin_trap();
    }
    std::vector<std::uint8_t> back(size, 0);
    ZeroRunUnpack(back.data(), std::uint32_t(size), packed.data(), p);
    if (back != bytes) {
        __builtin_trap();
    }
    // Unpacking any bytes writes nothing past its capacity (the sanitizer watches the small buffer).
    std::vector<std::uint8_t> small(16);
    ZeroRunUnpack(small.data(), std::uint32_t(small.size()), data, std::uint32_t(size));
    return 0;
}
