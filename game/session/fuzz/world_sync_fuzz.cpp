// Any bytes as a 620 or 621 bundle: split into its parts, unpacked in network play, and every part through
// the world decoder, the sound triggers and the controls on a small World, on the simulating side, a
// showing side and in single play. The first byte picks the bundle and the side; the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "game/session/net_bundles.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/net_queue.h"
#include "game/session/world_sync_decoder.h"
#include "game/world/level.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "game/world/world.h"

namespace {

std::int16_t IgnoreReport(ErrorReport*) {
    return 0;
}

bool Ready() {
    FileInit();
    if (MemHandleInit(1000, 200) != 1) {
        return false;
    }
    ResourceFileInit();
    ResourceManagerInit();
    SetDefaultErrorHandler(IgnoreReport);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = Ready();
    if (!ready || size < 1 || size > kNetMaxMessageSize - kNetHeaderSize) {
        return 0;
    }
    const std::uint16_t modes[] = {kNetModeSingle, 2, 3};
    NetSetMode(modes[(data[0] >> 1) % 3]);
    World* world = NewWorld();
    if (world == nullptr) {
        return 0;
    }
    world->level = world->ownedLevel = CreateLevel(1, CellPoint{20, 0, 6}, CellPoint{0, 20, 0}, 0, 10, 10, 3);
    if (world->level != nullptr) {
        // A few volumes for removals and state records to find.
        for (std::int16_t x = 0; x < 4; ++x) {
            Volume* v = CreateVolume(0, 1, 0);
            if (v != nullptr) {
                VolumeSetPosition(*v, CellPoint{x, 1, 1});
                if (VolumeMapAddVolume(*world->level, v) == 0) {
                    DeleteVolumeRef(v);
                }
            }
        }
    }
    NetCreateQueues();
    const std::uint32_t length = kNetHeaderSize + std::uint32_t(size - 1);
    NetMessageBuffer buffer =
        NetMakeMessage((data[0] & 1) != 0 ? kNetMsgStateBundle : kNetMsgWorldBundle, 1, 0, length);
    for (std::size_t i = 1; i < size; ++i) {
        buffer.bytes[kNetHeaderSize + i - 1] = data[i];
    }
    NetMessage message = buffer.View();
    NetPutU32(message, kNetSequenceOffset, 5);
    NetSplitBundle(message);
    NetApplyWorldMessages(kNetMsgWorldRemove);
    NetApplyWorldMessages(kNetMsgWorldAdd);
    NetApplyWorldMessages(kNetMsgWorldState);
    NetPlaySounds();
    NetDeleteQueues();
    DestroyWorldSyncDecoder();
    DeleteWorld(world);
    NetSetMode(kNetModeSingle);
    return 0;
}
