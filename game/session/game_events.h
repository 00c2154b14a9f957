#pragma once

// Changes between playing and the menus are posted as game events and carried out here, once per main-loop
// pass, never inside a network handler, a screen callback or a play command. Also the game program's mode
// handler, which builds and takes down the user interface, keeps the run flags right across activation and
// handles the chat entry.
#include <cstdint>
#include <functional>

#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_manager.h"
#include "platform/window.h"

// Game events.
inline constexpr std::uint16_t kGameEventStartGame = 1;
inline constexpr std::uint16_t kGameEventNothing = 2;
inline constexpr std::uint16_t kGameEventPause = 3;
inline constexpr std::uint16_t kGameEventGameOver = 4;
inline constexpr std::uint16_t kGameEventResume = 5;
inline constexpr std::uint16_t kGameEventScreen513 = 6;
inline constexpr std::uint16_t kGameEventRestart = 7;
inline constexpr std::uint16_t kGameEventSendingLevel = 8;
inline constexpr std::uint16_t kGameEventLevelEnd9 = 9;
inline constexpr std::uint16_t kGameEventLevelEnd10 = 10;
inline constexpr std::uint16_t kGameEventScreen516 = 11;
inline constexpr std::uint16_t kGameEventLevelEnd12 = 12;
inline constexpr std::uint16_t kGameEventGameEnded = 13;

// Screen numbers.
inline constexpr std::int16_t kScreenMainMenu = 501;
inline constexpr std::int16_t kScreenNetworkMenu = 506;
inline constexpr std::int16_t kScreenTitle = 508;
inline constexpr std::int16_t kScreenPause = 511;
inline constexpr std::int16_t kScreenLevelEnd = 512;
inline constexpr std::int16_t kScreen513 = 513;
inline constexpr std::int16_t kScreenMessageDialog = 515;
inline constexpr std::int16_t kScreen516 = 516;

inline constexpr std::uint32_t kMsgMovieEvent = 1037;
inline constexpr std::uint16_t kUiTimerMs = 66;
inline constexpr std::uint16_t kDialogButtonPicture = 580;
inline constexpr std::uint16_t kDialogButtonFrame = 3;

using DialogCallback = int (*)();

// What the events reach in other layers; each entry may be missing (nothing happens, or the answer in its
// comment). GameEventsReset installs none.
struct GameEventHooks {
    // The program's factory; missing: the library's own, which builds no screens.
    std::function<UiFactoryBase*()> makeUiFactory;
    // The message dialog's set-up: callback, a button (picture, frame and the Enter key) or none, two lines.
    std::function<void(UiScreen* dialog, DialogCallback callback, bool button)> setUpDialog;
    std::function<void(UiScreen* dialog, const char* line1, const char* line2)> setDialogLines;
    // A screen's screen-event slot.
    std::function<void(UiScreen* screen, std::uint16_t code)> tellScreen;
    // Missing: the level clock runs.
    std::function<bool()> levelClockRuns;
    std::function<void()> lockGameViewToLevel;
    std::function<void()> invalidateGameView;
    std::function<void()> pollMovie;
    std::function<void()> movieClose;
    // The World's chat entry: open (missing: closed), close it, its text, one character typed into it, and the
    // World's chat flag cleared.
    std::function<bool()> chatOpen;
    std::function<void()> closeChat;
    std::function<const char*()> chatText;
    std::function<void(char c)> typeIntoChat;
    std::function<void()> clearChatFlag;
};
GameEventHooks& GetGameEventHooks();

// The chat entry has closed: the menus bit it took for its typing goes back, unless a screen over the game (a
// level's end, the standings) holds the bit for its own pump.
void CloseChatTyping();

// 1 when no event was pending, else 0. The event is taken before it is handled, so one posted while it is
// handled is kept for the next pass.
int DispatchGameEvent();

inline constexpr std::uint16_t kUiModeOn = 1;
inline constexpr std::uint16_t kUiModeOff = 2;
// 0 at load, kUiModeOn or kUiModeOff.
std::uint16_t GetUiMode();
void UiModeOn();
void UiModeOff();
int StartPlay();
void EndGameIfRunning();
// Null when the screen is on top already or cannot be made (nothing changed then).
UiScreen* PushMenuScreen(std::int16_t screenNumber);
void CloseMenuScreen();
UiScreen* OpenMessageDialog();
UiScreen* OpenMessageDialogNoButton();
// Pops the top screen; in a game, resume play.
int MessageDialogCallback();
// 1 when the roster's level file must be fetched: missing (created empty), older than the host's stamp or of
// another size than announced (emptied). Only files in the downloaded-levels folder are made or emptied.
int LevelFileNeedsTransfer();

platform::LRESULT GameModeHandler(platform::HWND window, std::uint32_t message, platform::WPARAM wParam,
                                  platform::LPARAM lParam);

// Test reset: UI mode 0, nothing saved, no dialog, no hooks, no factory or manager of ours.
void GameEventsReset();
