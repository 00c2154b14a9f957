// Arbitrary bytes as an 'xui' layout built by the game's factory (layout 501, in the tag's byte order): the
// game's screens and binding fields must read any record safely, and whatever screen comes out must open,
// take events, close and go again.
#include <cstddef>
#include <cstdint>

#include "engine/ui/fuzz/layout_fuzz.h"
#include "game/frontend/front_end_hooks.h"
#include "game/frontend/game_ui_factory.h"
#include "game/session/net_session.h"

namespace {

void OpenAndClose(UiScreen& screen) {
    screen.Opened();
    for (std::uintptr_t key : {13u, 116u}) {
        screen.KeyDown(UiEvent(0x100, nullptr, Point16{}, key, 0));
        screen.KeyUp(UiEvent(0x101, nullptr, Point16{}, key, 0));
    }
    screen.Close();
}

// The main menu's network buttons start the program's network session, which outlives any screen.
void StopNetwork() {
    NetStop();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        // No movie plays and no channel is waited for: the screens' own logic is what is fuzzed.
        FrontEndHooks& hooks = GetFrontEndHooks();
        hooks.playMovie = [](const char*, const Rect16&) { return 0; };
        hooks.anyChannelPlaying = [] { return false; };
        return true;
    }();
    (void)quiet;
    return layoutfuzz::Run<GameUiFactory>(data, size, "game_xui", 501, OpenAndClose, StopNetwork);
}
