/*
 * Runs the main menu as one screen with three panels, of which the mode shows one. Hot keys press
 * the matching widgets, so keys and clicks meet in HandleEvent, which changes panel, opens another
 * screen or starts a game. Words typed on the main panel are matched as codes, and their effects
 * are kept in gMenu. That state lies outside the screen object, so it outlasts the menu and other
 * screens can read it through the functions here.
 */
#include "game/frontend/main_menu_screen.h"

#include "engine/sound/music_selector.h"
#include "engine/ui/main_window.h"
#include "game/frontend/front_end_hooks.h"
#include "game/frontend/game_ui_factory.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_directplay.h"
#include "game/session/net_mode.h"
#include "game/session/net_session.h"
#include "game/session/session_roster.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

// The position in this table is the number CodeComplete receives, and QuickStart tests for 3, so
// the order must not change without changing both.
constexpr CheatCodeTable kCodes = {{
    {"z"},
    {"theend"},
    {"extras"},
    {"warp"},
    {"yearbook"},
}};

constexpr std::uint16_t kPanelIds[3] = {kMainPanel, kSinglePanel, kNetworkPanel};
constexpr std::uint32_t kQuitPollMs = 10;

struct MenuState {
    std::uint16_t extraLevels = 0;
    std::uint16_t lobbyPicture = 0;
    int lastCode = -1;
};
MenuState gMenu;

// These letters also occur inside codes, as the "o" in "yearbook", so the code matcher is told
// which ones are hot keys. The list must match kHotKeys in MainChar.
bool IsMainHotKey(char c) {
    return c == 's' || c == 'm' || c == 'o' || c == 'c' || c == 'q';
}

void Box(const char* text) {
    AppMessageBox(text, nullptr, platform::MB_OK);
}

} // namespace

const CheatCodeTable& MainMenuCheatCodes() {
    return kCodes;
}

std::uint16_t GetExtraLevelsFlag() {
    return gMenu.extraLevels;
}
void SetExtraLevelsFlag(std::uint16_t on) {
    gMenu.extraLevels = on;
}
std::uint16_t GetLobbyPictureFlag() {
    return gMenu.lobbyPicture;
}
void SetLobbyPictureFlag(std::uint16_t on) {
    gMenu.lobbyPicture = on;
}
int GetLastMainMenuCode() {
    return gMenu.lastCode;
}
void MainMenuReset() {
    gMenu = MenuState{};
}

std::uint16_t MainMenuScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    const std::uint16_t done = UiScreen::Read(stream, swap, top);
    for (int i = 0; i < 3; ++i) {
        // The panels must be found before SetMode below, which skips those that are null.
        panels_[i] = FindWidget(kPanelIds[i]);
    }
    SetMode(kMainMenuModeMain);
    PlayWorldMusic();
    return done;
}

std::uint16_t MainMenuScreen::SetMode(std::uint16_t mode) {
    const std::uint16_t previous = UiScreen::SetMode(mode);
    // Matches kPanelIds entry by entry.
    const std::uint16_t shown[3] = {kMainMenuModeMain, kMainMenuModeSingle, kMainMenuModeNetwork};
    for (int i = 0; i < 3; ++i) {
        if (panels_[i] != nullptr) {
            panels_[i]->Show(mode == shown[i] ? 1 : 0);
        }
    }
    // Coming back to the main panel, by a back button or a fresh read, also ends networking.
    if (mode == kMainMenuModeMain) {
        NetSetMode(kNetModeNone);
        NetStop();
    }
    return previous;
}

std::uint16_t MainMenuScreen::Char(const UiEvent& event) {
    if (UiScreen::Char(event) != 0) {
        return 1;
    }
    const auto c = static_cast<char>(event.wParam);
    switch (GetMode()) {
    case kMainMenuModeSingle:
        if (c == platform::VK_ESCAPE) {
            PressWidget(kSingleBack);
        } else if (c == 'l') {
            PressWidget(kSingleLoadGame);
        } else if (c == 'n') {
            PressWidget(kSingleNewGame);
        }
        break;
    case kMainMenuModeNetwork:
        if (c == platform::VK_ESCAPE) {
            PressWidget(kNetworkBack);
        } else if (c == 'h') {
            PressWidget(kNetworkHost);
        } else if (c == 'j') {
            PressWidget(kNetworkJoin);
        }
        break;
    case kMainMenuModeMain:
        MainChar(c);
        break;
    default:
        break;
    }
    return 1;
}

// The code matcher sees each character first. Only one it does not take is tried as a hot key, so
// a letter used up by a code presses nothing.
void MainMenuScreen::MainChar(char c) {
    int completed = -1;
    switch (CheatCodeType(kCodes, code_, c, IsMainHotKey(c), completed)) {
    case CheatStep::kComplete:
        CodeComplete(completed);
        return;
    case CheatStep::kTaken:
        return;
    case CheatStep::kNotTaken:
        break;
    }
    constexpr std::pair<char, std::uint16_t> kHotKeys[] = {
        {'s', kMainSinglePlayer}, {'m', kMainNetwork}, {'o', kMainOptions}, {'c', kMainQuickStart}, {'q', kMainQuit},
    };
    for (const auto& [key, id] : kHotKeys) {
        if (key == c) {
            PressWidget(id);
        }
    }
}

void MainMenuScreen::CodeComplete(int entry) {
    // Only the latest code is kept. Typing code 3 and then code 2 makes QuickStart load the
    // ordinary set again, while the flag set by code 2 stays on.
    gMenu.lastCode = entry;
    switch (entry) {
    case 1:
        if (UiScreen* levelEnd = ShowScreen(kScreenLevelEnd); levelEnd != nullptr) {
            levelEnd->SetMode(kLevelEndCodeMode);
        }
        break;
    case 2:
        gMenu.extraLevels = 1;
        break;
    case 4:
        gMenu.lobbyPicture = 1;
        break;
    default:
        break; // 0 and 3 are only remembered
    }
}

std::uint16_t MainMenuScreen::HandleEvent(const UiEvent& event) {
    if (event.code != kUiClicked || event.widget == nullptr) {
        return UiScreen::HandleEvent(event);
    }
    switch (event.widget->GetId()) {
    case kMainSinglePlayer:
        SetMode(kMainMenuModeSingle);
        break;
    case kMainNetwork:
        SetMode(kMainMenuModeNetwork);
        break;
    case kSingleBack:
    case kNetworkBack:
        SetMode(kMainMenuModeMain);
        break;
    case kMainOptions:
        ShowScreen(kScreenOptions);
        break;
    case kMainQuickStart:
        QuickStart();
        break;
    case kMainQuit:
        Quit();
        break;
    case kSingleNewGame:
        // Set before the screen opens, because LobbyScreen::Opened chooses its mode from this
        // value.
        NetSetMode(kNetModeSingle);
        ShowScreen(kScreenNetworkMenu);
        break;
    case kSingleLoadGame:
        if (LoadGame() != 0) {
            PostGameEvent(kGameEventStartGame);
        }
        break;
    case kNetworkHost:
    case kNetworkJoin:
        StartNetwork(event.widget->GetId() == kNetworkHost);
        break;
    default:
        return UiScreen::HandleEvent(event);
    }
    return 1;
}

// The start event is posted only once a level set is loaded and in the roster. A missing load hook
// counts as a failed load and ends in the message box.
void MainMenuScreen::QuickStart() {
    SetUpSinglePlayerRoster();
    const std::uint32_t setId = gMenu.lastCode == 3 ? kQuickStartHardSet : kQuickStartSet;
    const RosterLevelSetHooks& sets = GetRosterLevelSetHooks();
    LevelSet* set = sets.load != nullptr ? sets.load(setId) : nullptr;
    if (set == nullptr) {
        Box(kLevelSetMissingText);
        return;
    }
    SessionRosterSetLevelSet(GetSessionRoster(), set);
    PostGameEvent(kGameEventStartGame);
}

void MainMenuScreen::Quit() {
    StopMusic();
    FrontEndHooks& hooks = GetFrontEndHooks();
    const std::uint32_t start = platform::TimeMs();
    // Lets sounds still playing finish, but for no longer than kQuitChannelWaitMs. The channels
    // are serviced on each round, about every 10 ms, and without a hook to ask there is no wait.
    while (hooks.anyChannelPlaying && hooks.anyChannelPlaying() && platform::TimeMs() - start < kQuitChannelWaitMs) {
        if (hooks.serviceChannels) {
            hooks.serviceChannels();
        }
        platform::SleepMs(kQuitPollMs);
    }
    RequestQuit();
}

void MainMenuScreen::StartNetwork(bool host) {
    // NetStart reports failure with a nonzero value, the other two with zero. The tests run left
    // to right, so a provider is selected only after the start has worked and it is available. On
    // failure the network mode stays unchanged.
    if (NetStart() != 0 || NetProviderAvailable(kProviderTcpIp) == 0 || NetSelectProvider(kProviderTcpIp) == 0) {
        Box(kNetworkStartupFailedText);
        return;
    }
    NetSetMode(host ? kNetModeHost : kNetModeJoin);
    ShowScreen(kScreenSessionBrowser);
}
