/*
 * Turns posted game events and window messages into screen changes, run flags and the start or end
 * of play. GameModeHandler sets the mode up and down and routes messages, while DispatchGameEvent
 * carries out one pending event per call. UiModeOn and UiModeOff switch the menu timer and cursor
 * together, but they leave the run flags alone, so callers set those themselves. Screens need the
 * UI manager that Enter creates; the helpers do nothing when there is none.
 */
#include "game/session/game_events.h"

#include <array>
#include <cstdio>
#include <new>

#include "engine/core/file_layer.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/cursor.h"
#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "game/session/downloaded_levels.h"
#include "game/session/game_core.h"
#include "game/session/main_loop.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_mode.h"
#include "game/session/net_send.h"
#include "game/session/session_roster.h"
#include "game/session/ui_resource_file.h"
#include "platform/system.h"

namespace {

GameEventHooks gHooks;
std::uint16_t gUiMode = 0;
// Works as a pair with gFlagsSetByDeactivation: the flags to bring back, and the flags put in
// their place while the window is inactive. Zero in both means no deactivation is pending.
std::uint16_t gSavedFlags = 0;
std::uint16_t gFlagsSetByDeactivation = 0;
// Only remembers the dialog; the manager holds it. It has to be cleared whenever that dialog
// closes, or later checks would use a dead pointer.
UiScreen* gTransferDialog = nullptr;
UiFactoryBase* gFactory = nullptr;
UiManager* gManager = nullptr;

template <class F, class... A> void Run(const F& step, A... args) {
    if (step) {
        step(args...);
    }
}

bool Single() {
    return NetGetMode() == kNetModeSingle;
}

UiScreen* ReplaceTop(std::int16_t screenNumber) {
    UiManager* manager = GetUiManager();
    return manager == nullptr ? nullptr : manager->ReplaceScreen(screenNumber);
}

// 0 stands for no manager or no screen.
std::uint32_t TopScreenNumber() {
    UiManager* manager = GetUiManager();
    UiScreen* top = manager == nullptr ? nullptr : manager->GetTopScreen();
    return top == nullptr ? 0 : top->GetScreenNumber();
}

void PopTop() {
    if (UiManager* manager = GetUiManager(); manager != nullptr) {
        manager->PopScreen();
    }
}

// Null when a message dialog is already on top, because PushMenuScreen refuses a second copy. The
// hook is then skipped and the open dialog keeps its text.
UiScreen* OpenDialog(bool button) {
    UiScreen* dialog = PushMenuScreen(kScreenMessageDialog);
    if (dialog != nullptr) {
        Run(gHooks.setUpDialog, dialog, MessageDialogCallback, button);
    }
    return dialog;
}

void SetLines(UiScreen* dialog, const char* line1, const char* line2) {
    if (dialog != nullptr) {
        Run(gHooks.setDialogLines, dialog, line1, line2);
    }
}

std::array<char, kRosterPathSize> LevelName() {
    std::array<char, kRosterPathSize> name{};
    SessionRosterGetLevelName(GetSessionRoster(), name.data(), name.size());
    return name;
}

void CloseTransferDialog() {
    if (gTransferDialog != nullptr) {
        // Popped only when it is on top, since PopScreen would otherwise close some other screen.
        // The pointer is forgotten either way.
        if (UiManager* manager = GetUiManager(); manager != nullptr && manager->GetTopScreen() == gTransferDialog) {
            manager->PopScreen();
        }
        gTransferDialog = nullptr;
    }
}

// In network play with a single level file, the start may have to wait for a download. This then
// returns without starting, and a later start event that finds the file complete closes the dialog
// and plays. Repeated events meanwhile reuse the open dialog.
void StartGameEvent() {
    SessionRoster& roster = GetSessionRoster();
    if (!Single() && DisplayFlag() != 0 && SessionRosterUsesLevelSet(roster) == 0) {
        if (LevelFileNeedsTransfer() != 0) {
            // The chunks that answer are taken only by a download under way; it asks for the first.
            NetBeginLevelDownload(platform::TimeMs());
            if (gTransferDialog == nullptr) {
                gTransferDialog = OpenMessageDialogNoButton();
                // The name lives only until this statement ends, so a hook that keeps the text has
                // to copy it.
                SetLines(gTransferDialog, "Receiving Level:", LevelName().data());
            }
            return;
        }
        CloseTransferDialog();
    }
    StartPlay();
}

void ResumePlay() {
    UiModeOff();
    // Options may have been changed in the menus, so the bindings are rebuilt once and the mark is
    // cleared.
    if (PlayerSettingsGetOptionsChanged() != 0) {
        InitPlayerControls();
        PlayerSettingsSetOptionsChanged(0);
    }
    SetRunFlags(kRunFlagsPlaying);
    // PushMenuScreen stopped the clock. It starts again unless the hook says that this level's
    // clock stands still; without a hook it starts.
    if (!gHooks.levelClockRuns || gHooks.levelClockRuns()) {
        SetLevelClockRunning(true);
    }
    if (!Single()) {
        Run(gHooks.lockGameViewToLevel);
    }
    Run(gHooks.invalidateGameView);
}

void BackToMenu(std::int16_t screenNumber) {
    EndGameIfRunning();
    ReplaceTop(screenNumber);
    UiModeOn();
    // Set last, so the menu flags replace whatever ending the game left.
    SetRunFlags(kRunFlagsMenus);
}

// The game stays built here, unlike in BackToMenu, so a restart or an end has to take it down
// later. The code is handed to the screen unchanged.
void LevelEnd(std::uint16_t code) {
    UiModeOn();
    UiScreen* screen = ReplaceTop(kScreenLevelEnd);
    if (screen != nullptr) {
        Run(gHooks.tellScreen, screen, code);
    }
    SetRunFlags(kRunFlagsStoppedGame);
}

// Year, month, day, hour, minute and second compared in that order.
bool OlderThan(const std::array<std::uint16_t, 6>& fileTime, const std::array<std::uint16_t, 6>& stamp) {
    // The first field that differs decides: for 1999-5-1 against 1999-4-30 the month gives 5
    // against 4, so the file is not older and the days are never compared. Equal times are not
    // older either.
    for (std::size_t i = 0; i < stamp.size(); ++i) {
        if (fileTime[i] != stamp[i]) {
            return fileTime[i] < stamp[i];
        }
    }
    return false;
}

void Activate(bool active) {
    if (active) {
        // Restores only if the flags are still those set on deactivation. If a network game ended
        // meanwhile and set the menu flags, those stay.
        if (gSavedFlags != 0 && GetRunFlags() == gFlagsSetByDeactivation) {
            SetRunFlags(gSavedFlags);
        }
        gSavedFlags = 0;
        gFlagsSetByDeactivation = 0;
        if (UiManager* manager = GetUiManager(); manager != nullptr) {
            manager->InvalidateAll();
        }
        Run(gHooks.invalidateGameView);
        return;
    }
    // A second deactivation would otherwise save the inactive flags as the ones to restore.
    if (gFlagsSetByDeactivation != 0 && GetRunFlags() == gFlagsSetByDeactivation) {
        return; // already inactive
    }
    gSavedFlags = GetRunFlags();
    // Single play drops all its other flags while inactive; a network game keeps them and only
    // gains the inactive bit.
    gFlagsSetByDeactivation = Single() ? kRunInactive : static_cast<std::uint16_t>(gSavedFlags | kRunInactive);
    SetRunFlags(gFlagsSetByDeactivation);
}

void ChatChar(platform::WPARAM wParam) {
    const auto c = static_cast<std::uint32_t>(wParam);
    if (c == platform::VK_RETURN || c == platform::VK_ESCAPE) {
        Run(gHooks.closeChat);
        CloseChatTyping();
        if (c == platform::VK_RETURN) {
            // Read after closeChat and before clearChatFlag, so closing must leave the typed text
            // in place. Without text an empty line is sent.
            const char* text = gHooks.chatText ? gHooks.chatText() : nullptr;
            NetSendText(static_cast<std::uint8_t>(PlayerSettingsGetColour() + 1), text == nullptr ? "" : text);
        } else {
            InputSetEscapeLatch(1);
        }
        Run(gHooks.clearChatFlag);
        return;
    }
    Run(gHooks.typeIntoChat, static_cast<char>(c));
}

// Clearing the pointer makes a second call do nothing, so Leave and GameEventsReset can both use
// it.
void ReleaseManager() {
    if (gManager != nullptr) {
        gManager->Release();
        gManager = nullptr;
    }
}

platform::LRESULT Enter() {
    gFactory = gHooks.makeUiFactory ? gHooks.makeUiFactory() : new (std::nothrow) UiFactoryBase();
    // Has to exist before ReplaceTop shows the title. If the allocation fails, the pointer is null
    // and ReplaceTop opens nothing.
    gManager = new (std::nothrow) UiManager();
    OpenUiResourceFile();
    ReplaceTop(kScreenTitle);
    SessionRosterResetLevel(GetSessionRoster());
    UiModeOn();
    return 1;
}

platform::LRESULT Leave() {
    WindowTimerRemove(GetMainWindow(), kUiTickTimer);
    // The game ends while the factory, manager and UI resources still exist, in case its take-down
    // touches them.
    EndGameIfRunning();
    delete gFactory;
    gFactory = nullptr;
    ReleaseManager();
    gTransferDialog = nullptr;
    // UiModeOn returns at once when the mode is already on, so a stale value would leave the next
    // Enter without timer or cursor.
    gUiMode = 0;
    Run(gHooks.movieClose);
    CloseUiResourceFile();
    return 1;
}

} // namespace

GameEventHooks& GetGameEventHooks() {
    return gHooks;
}

// With a menu open the flag must stay, because GameModeHandler passes messages to the screens only
// while it is set.
void CloseChatTyping() {
    if (gUiMode != kUiModeOn) {
        ClearRunFlags(kRunMenus);
    }
}

// Answers 1 when nothing was pending and 0 when an event was taken, even one that no case handles.
int DispatchGameEvent() {
    const std::uint16_t event = GetPendingGameEvent();
    if (event == 0) {
        return 1;
    }
    // Cleared before the handling, so an event posted by one of the steps below is kept for the
    // next call.
    ClearPendingGameEvent();
    switch (event) {
    case kGameEventStartGame:
        StartGameEvent();
        break;
    case kGameEventPause:
        PushMenuScreen(kScreenPause);
        break;
    case kGameEventGameOver:
        BackToMenu(kScreenMainMenu);
        break;
    case kGameEventResume:
        ResumePlay();
        break;
    case kGameEventScreen513:
        ReplaceTop(kScreen513);
        UiModeOn();
        // Adds the menu flag instead of replacing the set, so whatever was running keeps its flags
        // while the screen gets its messages.
        AddRunFlags(kRunMenus);
        break;
    case kGameEventRestart:
        EndGameIfRunning();
        StartPlay();
        break;
    case kGameEventSendingLevel:
        SetLines(OpenMessageDialogNoButton(), "Sending Level:", LevelName().data());
        break;
    case kGameEventLevelEnd9:
        LevelEnd(17);
        break;
    case kGameEventLevelEnd10:
        LevelEnd(18);
        break;
    case kGameEventLevelEnd12:
        LevelEnd(19);
        break;
    case kGameEventScreen516:
        PushMenuScreen(kScreen516);
        break;
    case kGameEventGameEnded:
        // The mode is tested before BackToMenu ends the game, so the choice of menu does not
        // depend on what the ending changes.
        BackToMenu(Single() ? kScreenMainMenu : kScreenNetworkMenu);
        break;
    default:
        break;
    }
    return 0;
}

std::uint16_t GetUiMode() {
    return gUiMode;
}

// The early return keeps timer and cursor calls in pairs with UiModeOff, however often either is
// called.
void UiModeOn() {
    if (gUiMode == kUiModeOn) {
        return;
    }
    WindowTimerAdd(GetMainWindow(), kUiTickTimer, kUiTimerMs);
    CursorShow();
    gUiMode = kUiModeOn;
}

void UiModeOff() {
    if (gUiMode == kUiModeOff) {
        return;
    }
    ReplaceTop(0);
    WindowTimerRemove(GetMainWindow(), kUiTickTimer);
    CursorHide();
    gUiMode = kUiModeOff;
}

// Answers 1 even when the game could not be made; the failure shows only in the return to the menu
// flags and UI mode.
int StartPlay() {
    UiModeOff();
    CursorSet(CursorLoad(kCursorLoading));
    CursorShow();
    SetRunFlags(kRunFlagsPlaying);
    if (StartGame() == 0) {
        // What was made is taken down again; the player is back in the menus.
        SetRunFlags(kRunFlagsMenus);
        UiModeOn();
    }
    return 1;
}

void EndGameIfRunning() {
    if (GameIsBuilt()) {
        EndGame();
    }
}

// Null when that screen is already on top, so a second pause request does not stack another. The
// clock stops only once a screen has really opened. Run flags change only when play was on screen;
// a screen pushed over another menu leaves them as they are.
UiScreen* PushMenuScreen(std::int16_t screenNumber) {
    UiManager* manager = GetUiManager();
    if (manager == nullptr || TopScreenNumber() == static_cast<std::uint32_t>(screenNumber)) {
        return nullptr;
    }
    UiScreen* screen = manager->PushScreen(screenNumber);
    if (screen == nullptr) {
        return nullptr;
    }
    SetLevelClockRunning(false);
    if (gUiMode != kUiModeOn) {
        UiModeOn();
        SetRunFlags(Single() ? kRunFlagsStoppedGame : kRunFlagsNetworkMenus);
    }
    return screen;
}

void CloseMenuScreen() {
    PopTop();
    // Without a game the menu underneath simply stays in charge.
    if (GameIsBuilt()) {
        UiModeOff();
        SetRunFlags(kRunFlagsPlaying);
    }
}

UiScreen* OpenMessageDialog() {
    return OpenDialog(true);
}

UiScreen* OpenMessageDialogNoButton() {
    return OpenDialog(false);
}

int MessageDialogCallback() {
    // Forgotten before the pop, so that no pointer to the closed dialog remains.
    if (gTransferDialog != nullptr && TopScreenNumber() == static_cast<std::uint32_t>(kScreenMessageDialog)) {
        gTransferDialog = nullptr;
    }
    PopTop();
    if (GameIsBuilt()) {
        // Posted rather than run here, so play resumes from a later DispatchGameEvent and not in
        // the middle of the dialog's own callback.
        PostGameEvent(kGameEventResume);
    }
    return 1;
}

// Besides answering, this readies the file: on 1 the path normally holds an empty file for the
// download to fill. A path outside the downloaded levels, or a file that cannot be opened, answers
// 0.
int LevelFileNeedsTransfer() {
    SessionRoster& roster = GetSessionRoster();
    const char* path = SessionRosterGetLevelPath(roster);
    if (IsDownloadedLevelPath(path) == 0) {
        return 0;
    }
    if (FileExists(path) == 0) {
        // If this is asked again before data arrives, the empty file differs from any announced
        // size and still counts as needing a transfer.
        FileCreate(path, kFileAttributeNormal);
        return 1;
    }
    const FileId id = FileOpen(path, kFileRead);
    if (id == 0) {
        return 0;
    }
    std::array<std::uint16_t, 6> written{};
    const bool timed = FileGetTimes(id, nullptr, written.data()) != 0;
    const std::uint32_t size = FileSize(id);
    FileClose(id);
    const bool older = timed && OlderThan(written, SessionRosterGetDateStamp(roster));
    const std::uint32_t expected = SessionRosterGetExpectedSize(roster);
    // A file of another size than announced is a download that never finished.
    const bool partial = expected != 0 && size != expected;
    if (!older && !partial) {
        return 0;
    }
    if (size != 0) {
        FileTruncate(path, 0);
    }
    // The roster now holds the local file's previous time, so the next call does not find the file
    // older and only its size can ask for another transfer.
    SessionRosterSetDateStamp(roster, written);
    return 1;
}

platform::LRESULT GameModeHandler(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam) {
    switch (message) {
    case kMsgHandlerEnter:
        return Enter();
    case kMsgHandlerLeave:
        return Leave();
    case platform::WM_ACTIVATE:
        // The low word holds the activation state; the high word tells whether the window is
        // minimized and must be masked off.
        Activate((static_cast<std::uint32_t>(wParam) & 0xFFFF) != platform::WA_INACTIVE);
        return DefaultModeHandler(window, message, wParam, lParam);
    case platform::WM_CHAR:
        // While chat is open a character goes to it alone, reaching neither the screens nor the
        // default handler.
        if (GameIsBuilt() && gHooks.chatOpen && gHooks.chatOpen()) {
            ChatChar(wParam);
            return 0;
        }
        break;
    case kMsgMovieEvent:
        Run(gHooks.pollMovie);
        return DefaultModeHandler(window, message, wParam, lParam);
    case platform::WM_HELP:
    case platform::WM_SYSCOMMAND:
        return DefaultModeHandler(window, message, wParam, lParam);
    default:
        break;
    }
    // Screens see messages only while the menu flag is set, and the default handler gets the
    // message afterwards in either case.
    if ((GetRunFlags() & kRunMenus) != 0) {
        DispatchUiMessage(window, message, wParam, lParam);
    }
    return DefaultModeHandler(window, message, wParam, lParam);
}

// Unlike Leave, this neither ends a running game nor removes the timer; it frees the UI objects
// and forgets the state.
void GameEventsReset() {
    CloseUiResourceFile();
    delete gFactory;
    gFactory = nullptr;
    ReleaseManager();
    gHooks = GameEventHooks{};
    gUiMode = 0;
    gSavedFlags = 0;
    gFlagsSetByDeactivation = 0;
    gTransferDialog = nullptr;
}
