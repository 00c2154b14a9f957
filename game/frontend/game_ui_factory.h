#pragma once

// The game program's UiFactory: the game's screen classes and its widget classes by their codes in the 'xui'
// layouts of "UI.KVX". Codes the game does not build go back to the library's factory, so a game layout may
// hold any library class. Each screen class is one line of the table in game_ui_factory.cpp.
#include <cstdint>
#include <span>

#include "engine/ui/ui_factory.h"

// ScreenType codes.
inline constexpr std::uint16_t kScreenTypeMainMenu = 1000;
inline constexpr std::uint16_t kScreenTypeOptions = 1005;
inline constexpr std::uint16_t kScreenTypeControls = 1010;
inline constexpr std::uint16_t kScreenTypeSessionBrowser = 1015;
inline constexpr std::uint16_t kScreenTypeLobby = 1020;
inline constexpr std::uint16_t kScreenTypeLevelChoice = 1025;
inline constexpr std::uint16_t kScreenTypeTitleMovie = 1030;
inline constexpr std::uint16_t kScreenTypePauseMenu = 1040;
inline constexpr std::uint16_t kScreenTypeLevelEnd = 1045;
inline constexpr std::uint16_t kScreenTypeObjectInspector = 1050;
inline constexpr std::uint16_t kScreenTypeStandings = 1065;
inline constexpr std::uint16_t kScreenTypeBestTimes = 1070;

// Screen numbers of the game's layouts (beside those in game_events.h).
inline constexpr std::int16_t kScreenOptions = 502;
inline constexpr std::int16_t kScreenControls = 503;
inline constexpr std::int16_t kScreenSessionBrowser = 504;
inline constexpr std::int16_t kScreenLevelChoice = 507;
inline constexpr std::int16_t kScreenStandings = 516;
inline constexpr std::int16_t kScreenBestTimes = 517;

// One class the factory builds: it reads the rest of the record after the code.
struct GameScreenClass {
    std::uint16_t type;
    UiScreen* (*make)(ByteStream& stream, std::uint16_t swap);
};
struct GameWidgetClass {
    std::uint16_t type;
    UiObject* (*make)(ByteStream& stream, std::uint16_t swap);
};
std::span<const GameScreenClass> GameScreenClasses();
std::span<const GameWidgetClass> GameWidgetClasses();

class GameUiFactory : public UiFactoryBase {
public:
    GameUiFactory() = default;
    ~GameUiFactory() override = default;

    // -1 builds nothing; a game code its class; any other code goes back to the library's factory.
    UiObject* CreateWidget(ByteStream& stream, std::uint16_t swap) override;
    // -1 builds nothing; a game code its screen, with Init, then Read of the whole record; any other code
    // goes back to the base.
    UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap) override;
};

// The screen's replacement on the manager's stack; null when there is no manager or it was not built.
UiScreen* ShowScreen(std::int16_t screenNumber);
