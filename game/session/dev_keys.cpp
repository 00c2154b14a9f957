/*
 * Turns raw key states, read afresh each frame, into single actions, and keeps the inspector's
 * chosen character. PollDevHotKeys first works out whether Alt is usable, then runs the key groups
 * in order; they share gKeys, whose latches keep a held key from acting on every frame. Effects
 * outside this code go through gHooks, where some null hooks fall back to the World or the input
 * layer. The inspector functions work on gKeys.inspected, with 0 meaning that nothing is
 * inspected.
 */
#include "game/session/dev_keys.h"

#include <cstdio>
#include <cstring>

#include "engine/ui/app_startup.h"
#include "engine/ui/input_state.h"
#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "game/world/character.h"
#include "game/world/character_fates.h"
#include "game/world/character_list.h"
#include "game/world/character_states.h"
#include "game/world/world.h"
#include "platform/window.h"

namespace {

// Key state carried from one frame to the next; the counters are used as flags, with 0 as off.
struct DevKeyState {
    std::uint16_t enabled = 0;
    // Alt as the polls see it: it reads 0 while Alt is physically held but already used.
    std::uint16_t altPressed = 0;
    // Set once a combination has acted; cleared when Alt is let go, or by the character group when
    // its keys are up.
    std::uint16_t altUsed = 0;
    std::uint16_t fKeyLatch = 0;
    std::uint16_t commandLatch = 0;
    // Set while the Alt combination in use is one of the character group's.
    std::uint16_t groupLatch = 0;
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

// Without a hook the command is left in the World's playCommand; with no World either, it is
// dropped.
void SetPlayCommand(char command) {
    if (gHooks.setPlayCommand != nullptr) {
        gHooks.setPlayCommand(command);
    } else if (World* world = GetWorld()) {
        world->playCommand = static_cast<std::uint8_t>(command);
    }
}

Character* LocalCharacter() {
    return gHooks.localCharacter != nullptr ? gHooks.localCharacter() : GetLocalCharacter();
}

// With GP2_TRACE=1 the level's line also goes to stderr with the local player's cell, so a scripted run can
// tell from outside whether, and where, the player moved.
void TraceLevelLine(const char* name) {
    char line[192];
    if (const Character* c = LocalCharacter()) {
        std::snprintf(line, sizeof line, "\"%s\" cell %d,%d,%d", name, c->position.x, c->position.y, c->position.z);
    } else {
        std::snprintf(line, sizeof line, "\"%s\" no player", name);
    }
    AppTrace("F11", line);
}

// Moves the view by one step a frame while Alt is held, in one direction only: left wins over
// right, then up, then down. Without a usable Alt the nudge is reset, which also happens once
// another Alt combination has acted.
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
            // Keeps the text a valid empty string when there is no World to name.
            text[0] = '\0';
            if (World* world = GetWorld()) {
                WorldFormatLevelName(*world, text, sizeof text);
            }
            Show(text);
            TraceLevelLine(text);
            gKeys.fKeyLatch = 1;
        } else if (network && Down(platform::VK_F1)) {
            gHooks.sendStandingsRequest();
            gKeys.fKeyLatch = 1;
        }
    }
    // The latch opens only when all of these keys are up, so pressing F11 while F2 is still held
    // shows nothing. F1 takes part only in a network game.
    if (!Down(platform::VK_F2) && !Down(platform::VK_F11) && !(network && Down(platform::VK_F1))) {
        gKeys.fKeyLatch = 0;
    }
}

// Both flags are needed: altPressed is worked out once at the start of the frame, so altUsed is
// what stops a later group from acting on the same Alt in that frame.
bool AltFree() {
    return gKeys.altPressed != 0 && gKeys.altUsed == 0;
}

// Each branch marks Alt as used before it calls its hook, so the combination acts once until Alt
// is released.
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
    // F3 and F4 need no Alt. They share a latch, so one press sends one command, and F4 wins when
    // both are down.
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
        // The setter's result is taken as the state before the change, hence the message names the
        // opposite.
        Show(was != 0 ? "Scrolling Disabled" : "Scrolling Enabled");
    } else if (Down(platform::VK_F7)) {
        gKeys.altUsed = 1;
        // Adding 255 steps back by one without going negative: 5 gives 260 % 256 = 4, and 0 wraps
        // to 255.
        GameViewSelectMask((GameViewSelectedMask() + 255) % 256);
    } else if (Down(platform::VK_F8)) {
        gKeys.altUsed = 1;
        GameViewSelectMask((GameViewSelectedMask() + 1) % 256);
    }
}

void Teleport(Character& c) {
    // Refused while the character is in a state from 1300 to 1399, the range the teleport states
    // start in, and where a rule volume covers its position.
    if (CharacterStateIn1300To1399(c) || RuleVolumeAt(c.position) != nullptr) {
        return;
    }
    // The facing picks the animation: facing 0 queues state 1300, facing 2 queues 1302.
    c.QueueAnimation(kStateTeleport + CharacterGetFacing(c, 0), 0);
}

// The group's Alt stays usable while Alt is held: once none of its keys is down, the next one acts.
void PollCharacterGroup() {
    const std::uint32_t keys[] = {'B', 'T', 'I', 'K', '8', platform::VK_F12};
    bool anyDown = false;
    for (std::uint32_t key : keys) {
        anyDown = anyDown || Down(key);
    }
    if (!anyDown) {
        // Only a use of Alt made by this group is given back; one made by another group lasts
        // until Alt is released.
        if (gKeys.groupLatch != 0) {
            gKeys.groupLatch = 0;
            gKeys.altUsed = 0;
        }
        return;
    }
    if (gHooks.networkGame() || !AltFree()) {
        return;
    }
    Character* c = LocalCharacter();
    if (c == nullptr) {
        return;
    }
    // Marked even if the action below turns out to do nothing, so a held key isn't tried again
    // each frame.
    gKeys.altUsed = 1;
    gKeys.groupLatch = 1;
    if (Down('B')) {
        gHooks.changeForm(*c);
    } else if (Down('T')) {
        Teleport(*c);
    } else if (Down('I')) {
        gHooks.itemEffect(*c, 18);
    } else if (Down('K')) {
        gHooks.itemEffect(*c, 19);
    } else if (Down('8')) {
        gHooks.fillInventories();
    } else if (CharacterIsPlayer(*c)) {
        GiveLives(*c, kGiftLives);
    }
}

// Searches the World's display list; null when there is no World, no list or no such id.
Character* FindCharacter(std::uint16_t id) {
    World* world = GetWorld();
    CharacterList* list = world != nullptr ? GameViewDisplayList(*world) : nullptr;
    return list != nullptr ? CharacterListFindById(*list, id) : nullptr;
}

int WorldMonkCount() {
    World* world = GetWorld();
    CharacterList* list = world != nullptr ? GameViewDisplayList(*world) : nullptr;
    return list != nullptr ? CharacterListCountMonks(*list) : 0;
}

bool WorldHasCharacter(std::uint16_t id) {
    return FindCharacter(id) != nullptr;
}

// The stand-in knows a Monk only as a character: its cell, and no bounds on its view or its movement.
bool StandInMonkInfo(std::uint16_t id, InspectorMonkInfo& info) {
    const Character* c = FindCharacter(id);
    if (c == nullptr) {
        return false;
    }
    // The defaults, viewMode 2 and bounded false, make InspectorFormatLines print "Full" for view
    // and movement.
    info = InspectorMonkInfo{};
    info.cell[0] = c->position.x;
    info.cell[1] = c->position.y;
    info.cell[2] = c->position.z;
    return true;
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
        // A used Alt is hidden from the polls below until it is released, which is why this must
        // come before them.
        gKeys.altUsed = 0;
    } else if (gKeys.altUsed != 0) {
        gKeys.altPressed = 0;
    }
    PollNudge();
    PollFunctionKeys();
    PollSinglePlay();
    if (gKeys.enabled != 0) {
        PollWorldCommands();
        PollCharacterGroup();
    }
}

// Tries at most n ids in the range from 100 to 100 + n - 1, wrapping at both ends and skipping ids
// that don't exist. With n = 3 and nothing inspected it starts from 99: a step of 1 gives 100,
// while a step of -1 gives 98, which wraps to 102.
void InspectorStepMonk(int step) {
    const int n = gHooks.monkCount != nullptr ? gHooks.monkCount() : WorldMonkCount();
    const auto exists = gHooks.characterExists != nullptr ? gHooks.characterExists : WorldHasCharacter;
    int id = gKeys.inspected == 0 ? kFirstMonkId - 1 : gKeys.inspected;
    std::uint16_t found = 0;
    for (int tries = 0; tries < n; ++tries) {
        id += step;
        if (id < kFirstMonkId) {
            id = n + kFirstMonkId - 1;
        } else if (id >= n + kFirstMonkId) {
            id = kFirstMonkId;
        }
        if (exists(static_cast<std::uint16_t>(id))) {
            found = static_cast<std::uint16_t>(id);
            break;
        }
    }
    // When no id was found this is 0, which clears the inspection and is also passed to the view.
    gKeys.inspected = found;
    GameViewFollowCharacter(found);
}

std::uint16_t InspectedCharacter() {
    return gKeys.inspected;
}

void InspectorSetCharacter(std::uint16_t id) {
    gKeys.inspected = id;
}

void InspectorControlMonk() {
    if (gKeys.inspected != 0) {
        gHooks.setControlledCharacter(gKeys.inspected);
    }
}

// Leaves gKeys.inspected alone, so the inspector still shows the same character afterwards.
void InspectorReleaseControl() {
    const std::uint16_t local = GetLocalCharacterId();
    gHooks.setControlledCharacter(local);
    GameViewFollowCharacter(local);
}

void InspectorQueueMonkAnimation() {
    if (Character* c = gKeys.inspected != 0 ? FindCharacter(gKeys.inspected) : nullptr) {
        c->QueueAnimation(kInspectorAnimation, 0);
    }
}

void InspectorShowMonkPath(bool on) {
    if (gKeys.inspected != 0) {
        gHooks.showMonkPath(gKeys.inspected, on);
    }
}

void InspectorFormatLines(char lines[5][64]) {
    // Emptied first, so the early return leaves five blank lines and the home line stays blank for
    // an unbounded Monk.
    for (int i = 0; i < 5; ++i) {
        lines[i][0] = '\0';
    }
    InspectorMonkInfo m;
    const auto info = gHooks.monkInfo != nullptr ? gHooks.monkInfo : StandInMonkInfo;
    if (gKeys.inspected == 0 || !info(gKeys.inspected, m)) {
        return;
    }
    std::snprintf(lines[0], 64, "%d", gKeys.inspected);
    if (m.viewMode == 2) {
        std::snprintf(lines[1], 64, "V = Full");
    } else {
        std::snprintf(lines[1], 64, "V = %d %d %d", m.viewRange[0], m.viewRange[1], m.viewRange[2]);
    }
    if (m.bounded) {
        std::snprintf(lines[2], 64, "M = %d %d %d%s", m.moveRange[0], m.moveRange[1], m.moveRange[2],
                      m.canBreak ? " CanBreak" : "");
        std::snprintf(lines[4], 64, "H = %d %d %d", m.home[0], m.home[1], m.home[2]);
    } else {
        std::snprintf(lines[2], 64, "M = Full");
    }
    std::snprintf(lines[3], 64, "C = %d %d %d", m.cell[0], m.cell[1], m.cell[2]);
}

// Installed hooks are dropped too and have to be installed again after this.
void DevKeysReset() {
    gKeys = DevKeyState{};
    gHooks = DevKeyHooks{};
}
