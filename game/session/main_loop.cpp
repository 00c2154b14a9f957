/*
 * Drives the program from one loop: each pass services background tasks, dispatches the pending
 * game event, pumps window messages and, when the run flags ask for it, runs a frame. A frame
 * leads to FrameTick, which paces the play step and the net step by two separate stopwatches.
 * Calls into the rest of the session go through a table of hooks, which MainLoopReset fills with
 * defaults. The first GetSessionHooks call does that reset, so hooks should be replaced through
 * the reference it returns. The run flags decide which pump handles messages and whether the game
 * advances.
 */
#include "game/session/main_loop.h"

#include "engine/core/program.h"
#include "engine/ui/app_clock.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/app_entry.h"
#include "engine/ui/app_layers.h"
#include "engine/ui/app_startup.h"
#include "game/session/net_session.h"
#include "game/world/ai_settings.h"
#include "game/world/character_roles.h"
#include "game/world/character_rules.h"
#include "game/world/monk_think.h"
#include "game/world/player.h"
#include "game/world/player_placing.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

SessionHooks gHooks;
bool gHooksReady = false;

std::uint16_t gRunFlags = kRunFlagsMenus;
std::uint16_t gQuit = 0;
std::uint16_t gPendingEvent = 0;
// Stays 1 from a reset until NetStep clears it between two kinds of world messages, or until
// SetJoinWait changes it.
std::uint16_t gJoinWait = 1;
std::uint16_t gMessageCounter = 0;
// The last menu-pump step found no message and no due window timer.
bool gPumpIdle = false;
std::uint16_t gLocalCharacter = 0xFFFF;

Stopwatch gPlayWatch = 0;
Stopwatch gNetWatch = 0;
Stopwatch gSpareWatch = 0;
// Stopwatch readings taken at the latest step of each kind, not step counts.
std::uint32_t gLastPlayStep = 0;
std::uint32_t gLastNetStep = 0;

std::uint32_t gLevelClockRunning = 0;
std::uint32_t gLevelSteps = 0;
std::uint32_t gLevelSeconds = 0;

constexpr std::uint16_t kTimerEveryMessages = 8;
constexpr std::uint32_t kIdleYieldMs = 1;

bool IsKeyOrMouse(std::uint32_t message) {
    // The key range ends at WM_DEADCHAR, so system key messages, which lie above it, do not count
    // as keys here.
    return (message >= platform::WM_MOUSEFIRST && message <= platform::WM_MOUSELAST) ||
           (message >= platform::WM_KEYDOWN && message <= platform::WM_DEADCHAR);
}

// Counts a level second every 15 play steps on the side that runs the world.
void CountLevelTime() {
    if (!gHooks.isSimulating() || gLevelClockRunning == 0) {
        return;
    }
    // The counter holds only the steps of the unfinished second: after 32 counted steps from zero,
    // two seconds are recorded and 2 steps remain.
    if (++gLevelSteps >= kPlayStepsPerSecond) {
        gLevelSteps = 0;
        ++gLevelSeconds;
        gHooks.statusBarRedrawTime();
    }
}

} // namespace

SessionHooks& GetSessionHooks() {
    if (!gHooksReady) {
        MainLoopReset();
    }
    return gHooks;
}

void MainLoop() {
    GetSessionHooks();
    // The quit flag is tested only here, so a pass in which RequestQuit is called still runs to
    // its end.
    while (gQuit == 0) {
        ServiceBackgroundTasks();
        gHooks.dispatchGameEvent();
        bool idle = false;
        if ((gRunFlags & (kRunMenus | kRunInactive)) != 0) {
            if (MenuPumpStep() == 0) {
                return;
            }
            idle = gPumpIdle;
        }
        // The flags are read afresh, because the event or the pump may have changed them in this
        // pass.
        if ((gRunFlags & kRunFrames) != 0) {
            gHooks.runFrame();
            // Read again after the frame for the same reason. While menus run or the program is
            // inactive, MenuPumpStep has already taken this pass's message, so the play pump stays
            // out.
            if ((gRunFlags & (kRunMenus | kRunInactive)) == 0 && PlayPumpStep() == platform::WM_QUIT) {
                return;
            }
        }
        // Only the menu pump can report an idle pass, so a loop that runs frames alone never
        // yields here.
        if (idle) {
            gHooks.idleYield();
        }
    }
}

void RequestQuit() {
    gQuit = 1;
}

int QuitRequested() {
    return gQuit;
}

std::uint16_t GetRunFlags() {
    return gRunFlags;
}

// Acts on the input devices only when the frames bit changes: turning it on acquires the keyboard,
// turning it off releases all. Setting the same flags twice has no further effect.
void SetRunFlags(std::uint16_t flags) {
    std::uint16_t before = gRunFlags;
    gRunFlags = flags;
    if ((before & kRunFrames) == 0 && (flags & kRunFrames) != 0) {
        GetSessionHooks().inputAcquireKeyboard(true);
    } else if ((before & kRunFrames) != 0 && (flags & kRunFrames) == 0) {
        GetSessionHooks().inputAcquireAll(false);
    }
}

void AddRunFlags(std::uint16_t bits) {
    SetRunFlags(std::uint16_t(gRunFlags | bits));
}

void ClearRunFlags(std::uint16_t bits) {
    SetRunFlags(std::uint16_t(gRunFlags & ~bits));
}

void PostGameEvent(std::uint16_t event) {
    // There is a single slot, so a second event posted before the dispatch replaces the first.
    // Zero means that nothing is pending.
    gPendingEvent = event;
}

std::uint16_t GetPendingGameEvent() {
    return gPendingEvent;
}

void ClearPendingGameEvent() {
    gPendingEvent = 0;
}

// Handles at most one message and answers 0 only on quit. Window timers are served on every pass
// without a message, and on every eighth message otherwise, so a steady stream of messages cannot
// hold them off.
int MenuPumpStep() {
    gPumpIdle = false;
    std::uint32_t message = PumpMessage();
    if (message == kPumpQuit) {
        return 0;
    }
    if (message != 0) {
        SendAppMessage(0, kMsgLoopPass, 1, 0);
        if (++gMessageCounter % kTimerEveryMessages == 0) {
            WindowTimerTick();
            WindowTimerFire();
        }
        return 1;
    }
    SendAppMessage(0, kMsgLoopPass, 0, 0);
    WindowTimerTick();
    gPumpIdle = WindowTimerFire() == 0;
    return 1;
}

// Takes one message off the queue and answers its number even when it was not dispatched. That is
// how the quit message, which is held back from dispatch, reaches MainLoop.
std::uint32_t PlayPumpStep() {
    platform::MSG msg;
    if (!platform::PeekMessage(msg, 0, 0, 0, platform::PM_REMOVE)) {
        return 0;
    }
    // During play the devices are read directly; the queued keys and clicks would only repeat them.
    if (msg.message != platform::WM_QUIT && !IsKeyOrMouse(msg.message)) {
        platform::DispatchMessage(msg);
    }
    return msg.message;
}

int FrameTick() {
    // A pending command runs even while a screen has stopped the game: the command behind the best-time
    // screen waits for its fanfare to end, then closes the screen and moves on.
    if (program::kGame && gHooks.runPendingPlayCommand()) {
        return 1;
    }
    // With the game stopped the view is still updated, but neither step runs and the level clock
    // stands.
    if ((gRunFlags & kRunGame) == 0) {
        gHooks.gameViewUpdate();
        return 1;
    }
    if (program::kGame) {
        gHooks.sendLocalControls();
    }
    std::uint32_t playTime = StopwatchElapsed(gPlayWatch);
    // At most one play step runs per call, and the time is restarted from now. After a delay of
    // three intervals one step runs and the other two are not made up. The unsigned difference
    // stays right when the reading wraps.
    if (playTime - gLastPlayStep >= kStepMs) {
        gLastPlayStep = playTime;
        CountLevelTime();
        PlayStep();
    }
    std::uint32_t netTime = StopwatchElapsed(gNetWatch);
    if (netTime - gLastNetStep >= kStepMs) {
        // Stored before the step, so if the step itself calls ResetLevelSteps, the zero written
        // there stands.
        gLastNetStep = netTime;
        NetStep();
    }
    return 1;
}

void PlayStep() {
    if (program::kGame) {
        gHooks.gamePlayStep();
        return;
    }
    if (gHooks.isSimulating()) {
        gHooks.netSendBundles();
    }
}

void NetStep() {
    if (program::kGame) {
        gHooks.gameNetStep();
        return;
    }
    ServiceBackgroundTasks();
    // The order counts: kind 601 is applied before 600, and the join wait is cleared before 602,
    // so whatever handles 602 already sees it as over. Tracking comes before the view update, so
    // the update shows the new position.
    gHooks.netApplyWorldMessages(601);
    gHooks.netApplyWorldMessages(600);
    gJoinWait = 0;
    gHooks.netApplyWorldMessages(602);
    gHooks.gameViewTrack(0);
    gHooks.discardSoundRecords();
    gHooks.gameViewUpdate();
    TickUi();
}

void EndGame() {
    gHooks.endGameObjects();
    // The next game's Monks think with the defaults again.
    DestroyAiSettings();
    // Comes after the objects have ended, and through SetRunFlags rather than a plain store, so
    // that the input devices follow the change.
    SetRunFlags(kRunFlagsMenus);
    gHooks.inputFlushKeys();
}

void MainLoopStartStopwatches() {
    for (Stopwatch* watch : {&gSpareWatch, &gPlayWatch, &gNetWatch}) {
        *watch = StopwatchAlloc();
        StopwatchStart(*watch);
    }
    // The readings start over with the new stopwatches, so the first step of each kind comes one
    // full interval later.
    gLastPlayStep = 0;
    gLastNetStep = 0;
}

void MainLoopFreeStopwatches() {
    for (Stopwatch* watch : {&gSpareWatch, &gPlayWatch, &gNetWatch}) {
        StopwatchStop(*watch);
        StopwatchFree(*watch);
    }
}

void SetLevelClockRunning(bool running) {
    gLevelClockRunning = running ? 1 : 0;
}

std::uint32_t GetLevelSeconds() {
    return gLevelSeconds;
}

void SetLevelSeconds(std::uint32_t seconds) {
    gLevelSeconds = seconds;
}

std::uint32_t GetLevelStepCounter() {
    return gLevelSteps;
}

int GetJoinWait() {
    return gJoinWait;
}

void SetJoinWait(int waiting) {
    gJoinWait = waiting != 0 ? 1 : 0;
}

void ResetLevelSteps() {
    // The stopwatches run on, so once they have passed one interval the next FrameTick with the
    // game running takes both steps at once. The level clock stays stopped until something starts
    // it again.
    gLastPlayStep = gLastNetStep = 0;
    gLevelClockRunning = gLevelSteps = gLevelSeconds = 0;
}

bool NetStepRanThisLevel() {
    // Works because a net step stores a reading of at least one interval, while ResetLevelSteps
    // puts back zero.
    return gLastNetStep != 0;
}

void SetLocalCharacterId(std::uint16_t id) {
    gLocalCharacter = id;
}

std::uint16_t GetLocalCharacterId() {
    return gLocalCharacter;
}

void MainLoopReset() {
    // Set first, so that a GetSessionHooks call made during the installation below does not start
    // another reset.
    gHooksReady = true;
    gRunFlags = kRunFlagsMenus;
    gQuit = 0;
    gPendingEvent = 0;
    gJoinWait = 1;
    gMessageCounter = 0;
    gPumpIdle = false;
    gLocalCharacter = 0xFFFF;
    // Only forgets the handles. Stopwatches still allocated must go through
    // MainLoopFreeStopwatches before a reset.
    gPlayWatch = gNetWatch = gSpareWatch = 0;
    gLastPlayStep = gLastNetStep = 0;
    gLevelClockRunning = gLevelSteps = gLevelSeconds = 0;

    // The world's rule book, with the first move of a level starting its clock.
    InstallCharacterBehaviour();
    InstallMonkThinking();
    InstallPlayerCharacters();
    InstallPlayerPlacing();
    // Takes the current hooks, changes one and puts them back, so that the others set by the
    // installers above are kept. The rule hooks below are handled the same way.
    PlayerHooks players = GetPlayerHooks();
    players.localCharacterId = [] { return GetLocalCharacterId(); };
    SetPlayerHooks(players);
    CharacterRuleHooks rules = GetCharacterRuleHooks();
    rules.startLevelClock = [] { SetLevelClockRunning(true); };
    SetCharacterRuleHooks(rules);

    SessionHooks& h = gHooks;
    h = SessionHooks{};
    // Until the game events are in, the pending event is simply used up.
    h.dispatchGameEvent = [] {
        int none = gPendingEvent == 0 ? 1 : 0;
        gPendingEvent = 0;
        return none;
    };
    h.inputPollAll = [] {};
    h.inputAcquireKeyboard = [](bool) {};
    h.inputAcquireAll = [](bool) {};
    h.gameViewUpdate = [] {};
    h.gameViewTrack = [](int) {};
    h.statusBarRedrawTime = [] {};
    h.isSimulating = [] { return true; };
    h.runPendingPlayCommand = [] { return false; };
    h.sendLocalControls = [] {};
    h.gamePlayStep = [] {};
    h.gameNetStep = [] {};
    h.pollDevHotKeys = [] {};
    h.runFrame = [] {
        // Input is polled before the tick so that the steps work on fresh state. The flags are
        // tested after it, since the tick may have opened a menu.
        gHooks.inputPollAll();
        FrameTick();
        if (program::kGame && (gRunFlags & kRunMenus) == 0) {
            gHooks.pollDevHotKeys();
        }
    };
    h.netSendBundles = [] {};
    h.netApplyWorldMessages = [](std::uint16_t) {};
    h.discardSoundRecords = [] {};
    h.endGameObjects = [] {};
    h.inputFlushKeys = [] {};
    h.idleYield = [] {
        // With a stepped clock no real time is spent waiting.
        if (!platform::ClockIsStepped()) {
            platform::SleepMs(kIdleYieldMs);
        }
    };
}

void InstallMainLoop() {
    // Hands MainLoop to the application layer, which then calls it; nothing runs yet at this
    // point.
    SetAppMainLoop(MainLoop);
    InstallNetSession();
}
