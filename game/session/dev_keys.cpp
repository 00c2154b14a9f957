#include "game/session/dev_keys.h"

#include <cstdio>
#include <cstring>

#include "engine/ui/input_state.h"
#include "game/session/game_view.h"
#include "game/world/world.h"
#include "platform/window.h"

namespace {

struct DevKeyState {
    std::uint16_t enabled = 0;
    std::uint16_t altPressed = 0;
    std::uint16_t altUsed = 0;
    std::uint16_t fKeyLatch = 0;
    std::uint16_t commandLatch = 0;
    std::uint16_t inspected = 0;
};

DevKeyState gKeys;
DevKeyHooks gHooks;

bool Down(std::uint32_t key) {
    return gHooks.keyDown != nullptr ? gHooks.keyDown(key) : InputKeyDown(key) != 0;
}

void Show(const char* text) {
    if (gHooks.showMessage != nullptr) {
        gHooks.showMessage(text);
    } else {
        std::fprintf(stderr, "%s\n", text);
    }
}

void SetPlayCommand(char command) {
    if (gHooks.setPlayCommand != nullptr) {
        gHooks.setPlayCommand(command);
    } else if (World* world = GetWorld()) {
        world->playCommand = static_cast<std::uint8_t>(command);
    }
}

void PollNudge() {
    if (gKeys.altPressed == 0) {
        GameViewResetNudge();
        return;
    }
    if (Down(platform::VK_LEFT)) {
        GameViewNudge(-kNudgeStep, 0);
    } else if (Down(platform::VK_RIGHT)) {
        GameViewNudge(kNudgeStep, 0);
    } else if (Down(platform::VK_UP)) {
        GameViewNudge(0, -kNudgeStep);
    } else if (Down(platform::VK_DOWN)) {
        GameViewNudge(0, kNudgeStep);
    }
}

void PollFunctionKeys() {
    const bool network = gHooks.networkGame();
    if (gKeys.fKeyLatch == 0) {
        char text[128];
        if (Down(platform::VK_F2)) {
            std::snprintf(text, sizeof text, "Glimmerpit2 v%s", kGameVersion);
            Show(text);
            gKeys.fKeyLatch = 1;
        } else if (Down(platform::VK_F11)) {
            text[0] = '\0';
            if (World* world = GetWorld()) {
                WorldFormatLevelName(*world, text, sizeof text);
            }
            Show(text);
            gKeys.fKeyLatch = 1;
        } else if (network && Down(platform::VK_F1)) {
            gHooks.sendStandingsRequest();
            gKeys.fKeyLatch = 1;
        }
    }
    if (!Down(platform::VK_F2) && !Down(platform::VK_F11) && !(network && Down(platform::VK_F1))) {
        gKeys.fKeyLatch = 0;
    }
}

bool AltFree() {
    return gKeys.altPressed != 0 && gKeys.altUsed == 0;
}

void PollSinglePlay() {
    if (gHooks.networkGame() || !AltFree()) {
        return;
    }
    if (Down('L')) {
        gKeys.altUsed = 1;
        gHooks.chooseAndStartLevel();
    } else if (Down(platform::VK_F5)) {
        gKeys.altUsed = 1;
        gHooks.stepLocalVariant(-1);
    } else if (Down(platform::VK_F6)) {
        gKeys.altUsed = 1;
        gHooks.stepLocalVariant(1);
    }
}

void PollWorldCommands() {
    const bool f4 = Down(platform::VK_F4);
    const bool f3 = Down(platform::VK_F3);
    if (gKeys.commandLatch == 0 && (f4 || f3)) {
        SetPlayCommand(f4 ? kPlayNextLevel : kPlayPreviousLevel);
        gKeys.commandLatch = 1;
    } else if (!f4 && !f3) {
        gKeys.commandLatch = 0;
    }
    if (!AltFree()) {
        return;
    }
    if (Down('S')) {
        gKeys.altUsed = 1;
        const std::uint16_t was = GameViewSetScrolling(GameViewIsScrolling() != 0 ? 0 : 1);
        Show(was != 0 ? "Scrolling Disabled" : "Scrolling Enabled");
    } else if (Down(platform::VK_F7)) {
        gKeys.altUsed = 1;
        GameViewSelectMask((GameViewSelectedMask() + 255) % 256);
    } else if (Down(platform::VK_F8)) {
        gKeys.altUsed = 1;
        GameViewSelectMask((GameViewSelectedMask() + 1) % 256);
    }
}

} // namespace

DevKeyHooks& GetDevKeyHooks() {
    return gHooks;
}

void SetDevHotKeysEnabled(std::uint16_t on) {
    gKeys.enabled = on;
}

std::uint16_t DevHotKeysEnabled() {
    return gKeys.enabled;
}

void PollDevHotKeys() {
    const bool alt = Down(platform::VK_MENU);
    gKeys.altPressed = alt ? 1 : 0;
    if (!alt) {
        gKeys.altUsed = 0;
    } else if (gKeys.altUsed != 0) {
        gKeys.altPressed = 0;
    }
    PollNudge();
    PollFunctionKeys();
    PollSinglePlay();
    if (gKeys.enabled != 0) {
        PollWorldCommands();
    }
}

void InspectorStepMonk(int step) {
    const int n = gHooks.monkCount();
    int id = gKeys.inspected == 0 ? kFirstMonkId - 1 : gKeys.inspected;
    std::uint16_t found = 0;
    for (int tries = 0; tries < n; ++tries) {
        id += step;
        if (id < kFirstMonkId) {
            id = n + kFirstMonkId - 1;
        } else if (id >= n + kFirstMonkId) {
            id = kFirstMonkId;
        }
        if (gHooks.characterExists(static_cast<std::uint16_t>(id))) {
            found = static_cast<std::uint16_t>(id);
            break;
        }
    }
    gKeys.inspected = found;
    GameViewFollowCharacter(found);
}

std::uint16_t InspectedCharacter() {
    return gKeys.inspected;
}

void InspectorSetCharacter(std::uint16_t id) {
    gKeys.inspected = id;
}

void DevKeysReset() {
    gKeys = DevKeyState{};
    gHooks = DevKeyHooks{};
}
