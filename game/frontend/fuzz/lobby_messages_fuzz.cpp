// Any bytes as a message the lobby takes from a host: the first byte picks 650, 654 or 658, the rest is
// the whole message. A description lands only in the downloaded-levels folder of a temporary data
// folder; options and chat lines stay in their ranges and fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "game/frontend/lobby_messages.h"
#include "game/frontend/tests/small_level_sets.h"
#include "game/session/downloaded_levels.h"
#include "game/world/level_set.h"
#include "platform/testing.h"
#include "tools/fixtures/fuzz_pack.h"

namespace {

bool Ready() {
    if (!fixtures::FuzzStartInUserDataFolder("lobby")) {
        return false;
    }
    InstallSmallLevelSets();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = Ready();
    if (!ready || size < 1) {
        return 0;
    }
    platform::testing::ClearShownBoxes();
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    NetMessage m{bytes.data(), std::uint32_t(bytes.size())};
    SessionRoster& roster = GetSessionRoster();
    switch (data[0] % 3) {
    case 0:
        if (ApplyLevelDescription(m, roster) == LobbyRefusal::kNone && SessionRosterUsesLevelSet(roster) == 0 &&
            IsDownloadedLevelPath(SessionRosterGetLevelPath(roster)) == 0) {
            std::abort();
        }
        break;
    case 1: {
        ChatText text;
        if (DecodeChatText(m, text) != 0) {
            if (text.colour >= kChatColours || std::memchr(text.text.data(), 0, text.text.size()) == nullptr) {
                std::abort();
            }
            static ChatLog log;
            ChatLogAddText(log, "peer", text);
        }
        break;
    }
    default: {
        std::array<std::uint16_t, kGameOptionCount> options{};
        const OptionRanges ranges = DefaultOptionRanges();
        if (DecodeGameOptions(m, ranges, options) == LobbyRefusal::kNone) {
            for (std::size_t i = 0; i < options.size(); ++i) {
                if (options[i] > ranges[i].maximum) {
                    std::abort();
                }
            }
        }
        break;
    }
    }
    return 0;
}
