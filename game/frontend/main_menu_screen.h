#pragma once

// The main menu with its single-player and network panels, its hot keys and typed codes: from here a game
// starts, a saved game loads, the options open, network play begins, and the program quits.
#include <cstdint>

#include "engine/ui/widget.h"
#include "game/frontend/cheat_codes.h"

inline constexpr std::uint16_t kMainMenuModeMain = 0;
inline constexpr std::uint16_t kMainMenuModeSingle = 1;
inline constexpr std::uint16_t kMainMenuModeNetwork = 3;

// Widget ids.
inline constexpr std::uint16_t kMainPanel = 1010;
inline constexpr std::uint16_t kMainSinglePlayer = 1011;
inline constexpr std::uint16_t kMainNetwork = 1012;
inline constexpr std::uint16_t kMainOptions = 1013;
inline constexpr std::uint16_t kMainQuickStart = 1014;
inline constexpr std::uint16_t kMainQuit = 1015;
inline constexpr std::uint16_t kSinglePanel = 1020;
inline constexpr std::uint16_t kSingleNewGame = 1021;
inline constexpr std::uint16_t kSingleLoadGame = 1022;
inline constexpr std::uint16_t kSingleBack = 1023;
inline constexpr std::uint16_t kNetworkPanel = 1120;
inline constexpr std::uint16_t kNetworkHost = 1121;
inline constexpr std::uint16_t kNetworkJoin = 1122;
inline constexpr std::uint16_t kNetworkBack = 1123;

// NetMode values the menu sets beside single play.
inline constexpr std::uint16_t kNetModeNone = 0;
inline constexpr std::uint16_t kNetModeJoin = 2;
inline constexpr std::uint16_t kNetModeHost = 4;

inline constexpr std::uint32_t kQuickStartSet = 18009;
inline constexpr std::uint32_t kQuickStartHardSet = 18040;
inline constexpr std::uint16_t kLevelEndCodeMode = 20;
// A looping sound must not keep the program from quitting.
inline constexpr std::uint32_t kQuitChannelWaitMs = 3000;

inline constexpr char kNetworkStartupFailedText[] = "Network Startup Failed!";
inline constexpr char kLevelSetMissingText[] = "The levels cannot be loaded.";

// The menu's typed codes: entry 0 is one letter; none starts with a hot key of the main panel.
const CheatCodeTable& MainMenuCheatCodes();

// Program-wide flags the codes set: the level choice of pack 18001 shows its extra pictures, the lobby its
// picture. The screens that read them reset them when they go.
std::uint16_t GetExtraLevelsFlag();
void SetExtraLevelsFlag(std::uint16_t on);
std::uint16_t GetLobbyPictureFlag();
void SetLobbyPictureFlag(std::uint16_t on);
// The last code completed in the main menu, -1 none; kept for the program's run.
int GetLastMainMenuCode();
// Test reset: no code typed, both flags off.
void MainMenuReset();

class MainMenuScreen : public UiScreen {
public:
    MainMenuScreen() = default;
    ~MainMenuScreen() override = default;

    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t KeyDown(const UiEvent& event) override { return UiScreen::KeyDown(event); }
    std::uint16_t KeyUp(const UiEvent& event) override { return UiScreen::KeyUp(event); }
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t SetMode(std::uint16_t mode) override;

    const CheatCodeState& GetCodeState() const { return code_; }

private:
    void MainChar(char c);
    void CodeComplete(int entry);
    void QuickStart();
    void Quit();
    void StartNetwork(bool host);

    Widget* panels_[3] = {};
    CheatCodeState code_;
};
