// Any bytes as a level file's transfer on a client: the first two bytes the announced size, then chunks
// of a u16 length and that many bytes, each as a 657 from the host through the game handler into a
// temporary folder, with a stall check between them. A file that appears holds exactly the announced size.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "game/session/downloaded_levels.h"
#include "game/session/main_loop.h"
#include "game/session/net_directplay.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_message.h"
#include "game/session/session_roster.h"
#include "platform/testing.h"
#include "tools/fixtures/fuzz_pack.h"

namespace {

bool Ready() {
    return fixtures::FuzzStartInUserDataFolder("chunk");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = Ready();
    if (!ready || size < 2) {
        return 0;
    }
    platform::testing::ClearShownBoxes();
    NetSetIds(2, 1);
    NetInstallGameHandler();
    std::array<char, kPathMax> path{};
    if (DownloadedLevelPath("fuzz.lvl", path) == 0) {
        return 0;
    }
    FileDelete(path.data());
    SessionRoster& roster = GetSessionRoster();
    SessionRosterSetLevelPath(roster, path.data());
    const std::uint32_t expected = std::uint32_t(data[0] | (data[1] << 8));
    SessionRosterSetExpectedSize(roster, expected);
    ClearPendingGameEvent();
    NetBeginLevelDownload(0);
    std::size_t at = 2;
    std::uint32_t sequence = 1;
    std::uint32_t now = 0;
    while (at + 2 <= size) {
        const std::uint32_t n = std::uint32_t(data[at] | (data[at + 1] << 8)) % (kFileChunkMax + 64);
        at += 2;
        const std::uint32_t take = std::uint32_t(std::min<std::size_t>(n, size - at));
        NetMessageBuffer chunk = NetMakeMessage(kNetMsgFileChunk, 1, kNetToOthers, kNetHeaderSize + take);
        for (std::uint32_t i = 0; i < take; ++i) {
            chunk.bytes[kNetHeaderSize + i] = data[at + i];
        }
        at += take;
        NetMessage m = chunk.View();
        NetPutU32(m, kNetSequenceOffset, sequence++);
        NetDispatchGame(&m);
        now += (n & 1) != 0 ? kLevelTransferStallMs : 100;
        NetLevelDownloadTick(now);
    }
    const FileId file = FileOpen(path.data(), kFileRead);
    if (file != 0) {
        const std::uint32_t got = FileSize(file);
        FileClose(file);
        if (got != expected || GetPendingGameEvent() != 1) {
            __builtin_trap();
        }
        FileDelete(path.data());
    }
    NetInstallLobbyHandler();
    SessionRosterReset(roster);
    ClearPendingGameEvent();
    return 0;
}
