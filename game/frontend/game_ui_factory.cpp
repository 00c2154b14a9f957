/*
 * Turns the class codes in a layout stream into game screens and widgets. Both create methods read
 * a 16-bit code, look it up in a constant table and let the matching entry build the object from
 * the bytes that follow. A code found in neither table is put back so that the base factory can
 * read it again.
 */
#include "game/frontend/game_ui_factory.h"

#include <new>

#include "engine/ui/message_dialog.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_manager.h"
#include "game/frontend/best_times_screen.h"
#include "game/frontend/controls_screen.h"
#include "game/frontend/key_binding_widget.h"
#include "game/frontend/level_choice_screen.h"
#include "game/frontend/level_end_screen.h"
#include "game/frontend/lobby_screen.h"
#include "game/frontend/main_menu_screen.h"
#include "game/frontend/options_screen.h"
#include "game/frontend/pause_menu_screen.h"
#include "game/frontend/player_slot_widget.h"
#include "game/frontend/session_browser_screen.h"
#include "game/frontend/standings_screen.h"
#include "game/frontend/title_movie_screen.h"
#include "game/session/object_inspector.h"

namespace {

// The constructor reads the record itself, starting just after the code. A failed allocation gives
// null and leaves those bytes unread.
template <class T> UiObject* MakeWidget(ByteStream& stream, std::uint16_t swap) {
    return new (std::nothrow) T(stream, swap);
}

// The registration point: one line per screen class the game builds.
constexpr GameScreenClass kScreenClasses[] = {
    {kScreenTypeMainMenu, UiMakeScreen<MainMenuScreen>},
    {kScreenTypeOptions, UiMakeScreen<OptionsScreen>},
    {kScreenTypeControls, UiMakeScreen<ControlsScreen>},
    {kScreenTypeTitleMovie, UiMakeScreen<TitleMovieScreen>},
    {kScreenTypeObjectInspector, MakeObjectInspectorScreen},
    {kScreenTypeMessageDialog, UiMakeScreen<MessageDialogScreen>},
    {kScreenTypeSessionBrowser, UiMakeScreen<SessionBrowserScreen>},
    {kScreenTypeLobby, UiMakeScreen<LobbyScreen>},
    {kScreenTypeLevelChoice, UiMakeScreen<LevelChoiceScreen>},
    {kScreenTypePauseMenu, UiMakeScreen<PauseMenuScreen>},
    {kScreenTypeLevelEnd, UiMakeScreen<LevelEndScreen>},
    {kScreenTypeStandings, UiMakeScreen<StandingsScreen>},
    {kScreenTypeBestTimes, UiMakeScreen<BestTimesScreen>},
};

// Searched from the top with the first match winning, so a repeated code would hide the later
// entry.
constexpr GameWidgetClass kWidgetClasses[] = {
    {kWidgetTypeKeyBinding, MakeWidget<KeyBindingWidget>},
    {kWidgetTypePlayerSlot, MakeWidget<PlayerSlotWidget>},
};

} // namespace

std::span<const GameScreenClass> GameScreenClasses() {
    return kScreenClasses;
}

std::span<const GameWidgetClass> GameWidgetClasses() {
    return kWidgetClasses;
}

// For example, code 260 matches kWidgetTypeKeyBinding, and a KeyBindingWidget is constructed from
// the rest of the record.
UiObject* GameUiFactory::CreateWidget(ByteStream& stream, std::uint16_t swap) {
    const std::uint16_t code = UiReadU16(stream, swap);
    // The stream's state is tested along with the code, so a record cut short inside the code
    // cannot select a class by a meaningless value.
    if (ByteStreamFailed(stream) || code == kWidgetTypeEnd) {
        return nullptr;
    }
    for (const GameWidgetClass& c : kWidgetClasses) {
        if (c.type == code) {
            return c.make(stream, swap);
        }
    }
    // The base method reads the code for itself. Without this step it would take the first bytes
    // of the record's body as the code.
    UiGiveBackCode(stream);
    return UiFactoryBase::CreateWidget(stream, swap);
}

// Follows the same steps as CreateWidget with the screen table: 1040 builds a PauseMenuScreen,
// while a code missing from the table goes to the base.
UiScreen* GameUiFactory::CreateScreen(ByteStream& stream, std::uint16_t swap) {
    const std::uint16_t code = UiReadU16(stream, swap);
    if (ByteStreamFailed(stream) || code == kScreenTypeNone) {
        return nullptr;
    }
    for (const GameScreenClass& c : kScreenClasses) {
        if (c.type == code) {
            return c.make(stream, swap);
        }
    }
    UiGiveBackCode(stream);
    return UiFactoryBase::CreateScreen(stream, swap);
}

// Takes a layout number, not a class code: the options layout is 502, whereas the class code for
// an options screen is 1005.
UiScreen* ShowScreen(std::int16_t screenNumber) {
    UiManager* manager = GetUiManager();
    return manager == nullptr ? nullptr : manager->ReplaceScreen(screenNumber);
}
