/*
 * Turns keys and clicks over a paused level into game events, dialogs and a few direct changes to
 * the World. Typed characters go first to the code matcher, then to the hot keys, then to the base
 * screen; hot keys press the same buttons that HandleEvent serves. Resuming and leaving are only
 * posted as events, while a network host's quit is left in the World as a play command. Activate
 * must run each time the menu appears, since it samples the Escape key and sets which buttons are
 * enabled.
 */
#include "game/frontend/pause_menu_screen.h"

#include "engine/ui/ui_manager.h"
#include "game/frontend/game_ui_factory.h"
#include "game/frontend/screen_parts.h"
#include "game/session/dev_keys.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_directplay.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/session_roster.h"
#include "game/world/level.h"
#include "game/world/world.h"
#include "platform/window.h"

namespace {

constexpr char kPlayCommandHostQuit = 'B';

struct HotKey {
    char key;
    std::uint16_t widget;
};
constexpr HotKey kHotKeys[] = {
    {'l', kPauseLoad}, {'s', kPauseSave}, {'o', kPauseOptions}, {'r', kPauseResume}, {'q', kPauseQuit}};

// The position is the entry number that CodeCompleted acts on, so reordering the list changes what
// a code does. No first letter here may be one of the hot keys.
constexpr CheatCodeTable kCodes = {{
    {"devmode"},
    {"azure"},
    {"ember"},
    {"frost"},
    {"jade"},
}};

bool IsHotKey(char c) {
    for (const HotKey& h : kHotKeys) {
        if (h.key == c) {
            return true;
        }
    }
    return false;
}

void QuitAnswered(std::uint16_t button, std::uint32_t) {
    // Only the dialog goes: a no leaves the menu up.
    if (UiManager* manager = GetUiManager()) {
        manager->PopScreen();
    }
    // Button 0 is the yes; any other answer only closes the dialog.
    if (button == 0) {
        PauseMenuQuit();
    }
    RedrawGameViewBelow();
}

} // namespace

const CheatCodeTable& PauseMenuCheatCodes() {
    return kCodes;
}

void PauseMenuQuit() {
    // The host leaves the command for RunPendingPlayCommand to pick up between frames instead of
    // posting an event. Without a World nothing happens.
    if (NetGetMode() != kNetModeSingle && NetIsHost()) {
        if (World* world = GetWorld()) {
            world->playCommand = static_cast<std::uint8_t>(kPlayCommandHostQuit);
        }
        return;
    }
    PostGameEvent(kGameEventGameOver);
}

std::uint16_t PauseMenuScreen::Activate() {
    // If Escape is still held from opening the menu, its release would otherwise resume play at
    // once. KeyUp swallows that one release; the next one resumes.
    escapeWasDown_ = MenuKeyDown(platform::VK_ESCAPE) ? 1 : 0;
    ShowGameViewBelow();
    const bool single = NetGetMode() == kNetModeSingle;
    // Saving needs single play and a roster that uses a level set; loading needs only single play.
    EnablePart(*this, kPauseSave, single && SessionRosterUsesLevelSet(GetSessionRoster()) != 0 ? 1 : 0);
    EnablePart(*this, kPauseLoad, single ? 1 : 0);
    return UiScreen::Activate();
}

std::uint16_t PauseMenuScreen::KeyUp(const UiEvent& event) {
    if (event.wParam != platform::VK_ESCAPE) {
        return UiScreen::KeyUp(event);
    }
    // The release of the key that opened the menu.
    if (escapeWasDown_ != 0) {
        escapeWasDown_ = 0;
        return 1;
    }
    PostGameEvent(kGameEventResume);
    return 1;
}

std::uint16_t PauseMenuScreen::Char(const UiEvent& event) {
    const char c = static_cast<char>(event.wParam & 0xFF);
    int completed = -1;
    // The matcher runs before the hot keys because codes contain hot key letters: the last letter
    // of "ember" is also the key for resume. A letter it takes goes no further.
    switch (CheatCodeType(kCodes, code_, c, IsHotKey(c), completed)) {
    case CheatStep::kComplete:
        CodeCompleted(completed);
        return 1;
    case CheatStep::kTaken:
        return 1;
    case CheatStep::kNotTaken:
        break;
    }
    for (const HotKey& h : kHotKeys) {
        if (h.key == c) {
            PressWidget(h.widget);
            return 1;
        }
    }
    return UiScreen::Char(event);
}

void PauseMenuScreen::CodeCompleted(int entry) {
    lastCode_ = entry;
    if (entry == 0) {
        PlaySample(kPauseCodeSample);
        SetDevHotKeysEnabled(1);
        return;
    }
    World* world = GetWorld();
    // Entry 1 (azure) gives background 11070 and entry 4 (jade) 11073. Without a loaded level the
    // code is remembered but changes nothing.
    if (entry >= 1 && entry <= 4 && world != nullptr && world->level != nullptr) {
        LevelSetBackground(*world->level, kPauseFirstBackground + std::uint32_t(entry));
    }
}

std::uint16_t PauseMenuScreen::HandleEvent(const UiEvent& event) {
    if (event.code != kUiClicked || event.widget == nullptr) {
        return UiScreen::HandleEvent(event);
    }
    switch (event.widget->GetId()) {
    case kPauseLoad:
        // Only a non-zero result restarts play; otherwise no event is posted.
        if (LoadGame() != 0) {
            PostGameEvent(kGameEventRestart);
        }
        return 1;
    case kPauseSave:
        SaveGame();
        return 1;
    case kPauseOptions:
        // The options screen replaces this one; its done button comes back here because a game is
        // built.
        if (UiManager* manager = GetUiManager()) {
            manager->ReplaceScreen(kScreenOptions);
        }
        return 1;
    case kPauseResume:
        PostGameEvent(kGameEventResume);
        return 1;
    case kPauseQuit:
        OpenYesNoDialog(nullptr, nullptr, QuitAnswered, kDialogQuitPictureFrame);
        return 1;
    default:
        return UiScreen::HandleEvent(event);
    }
}
