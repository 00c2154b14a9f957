/*
 * Runs the screen shown when a level ends, driven by its mode and a tick counter. SetMode applies
 * the fixed look from LevelEndLookFor, then Tick times the texts, samples and movies. A finished
 * or skipped movie goes through MovieEnded, which either sets the done flag or picks a restart or
 * the main menu directly. The done flag leads to Finish, where the first outcome reached is the
 * one that counts. Sound and movies go through front-end hooks that may be absent, and the screen
 * still reaches its end without them.
 */
#include "game/frontend/level_end_screen.h"

#include "engine/ui/cursor.h"
#include "engine/ui/ui_items.h"
#include "engine/ui/ui_manager.h"
#include "game/frontend/front_end_hooks.h"
#include "game/frontend/screen_parts.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/player_settings.h"
#include "game/session/session_roster.h"
#include "game/world/world.h"

namespace {

constexpr std::uint16_t kModeWin13 = 13;
constexpr std::uint16_t kModeWin14 = 14;
constexpr std::uint16_t kModeLost = 17;
constexpr std::uint16_t kModeWon = 18;
constexpr std::uint16_t kModeJump = 19;
constexpr std::uint16_t kModeExtra = 20;
constexpr int kTextTicks = 100;
constexpr int kLostTicks = 110;
constexpr std::int16_t kSamplePriority = 0;
constexpr int kSampleVolume = 1024;

void PlayFrontEndSample(std::uint16_t id) {
    if (GetFrontEndHooks().playSample) {
        GetFrontEndHooks().playSample(id, kSamplePriority, kSampleVolume);
    }
}

} // namespace

// Depends on its arguments alone and changes no state, so a look can be worked out without a
// screen. A lost level without the versus text gets an empty look here; Tick reveals its items
// later.
LevelEndLook LevelEndLookFor(std::uint16_t mode, bool cooperative, bool versusText) {
    LevelEndLook look;
    switch (mode) {
    case kModeWin13:
    case kModeWin14:
        look.picture = mode == kModeWin13 ? 670 : 671;
        look.continueShown = true;
        break;
    case kModeLost:
        if (versusText) {
            look.textWidget = kLevelEndText2;
            look.text = "You Lose!";
        }
        break;
    case kModeWon:
        // Cooperative play is tested first and is the one case with a sample in the look.
        if (cooperative) {
            look.textWidget = kLevelEndText3;
            look.text = "Way to Cooperate!";
            look.sample = 9000;
        } else if (versusText) {
            look.textWidget = kLevelEndText2;
            look.text = "You Win!";
        }
        break;
    case kModeJump:
    case kModeExtra:
        look.firstChildShown = true;
        break;
    default:
        look.continueShown = true;
        break;
    }
    return look;
}

// The network mode and roster options are read once, so later changes to them do not alter this
// screen. Option 0 separates cooperative (0) from versus (1), and versus text also needs option 1
// to differ from 1. The two flags are therefore never both true.
LevelEndScreen::LevelEndScreen() {
    const bool network = NetGetMode() != kNetModeSingle;
    const SessionRoster& roster = GetSessionRoster();
    cooperative_ = network && roster.options[0] == 0;
    versusText_ = network && roster.options[0] == 1 && roster.options[1] != 1;
}

std::uint16_t LevelEndScreen::SetMode(std::uint16_t mode) {
    const std::uint16_t previous = UiScreen::SetMode(mode);
    // Hiding the texts first keeps a text from an earlier mode from staying beside the new one.
    for (std::uint16_t id : {kLevelEndText1, kLevelEndText2, kLevelEndText3}) {
        ShowPart(*this, id, 0);
    }
    const LevelEndLook look = LevelEndLookFor(mode, cooperative_, versusText_);
    if (look.picture != 0) {
        SetPartPicture(FindWidget(kLevelEndPicture), look.picture, 0);
    }
    if (look.continueShown) {
        ShowPart(*this, kLevelEndContinue, 1);
    }
    if (look.firstChildShown) {
        if (Widget* first = GetChild(0)) {
            first->Show(1);
        }
    }
    if (look.text != nullptr) {
        SetPartText(*this, look.textWidget, look.text);
        ShowPart(*this, look.textWidget, 1);
    }
    if (look.sample != 0) {
        PlayFrontEndSample(look.sample);
    }
    return previous;
}

// If the hook is missing or answers 0, the movie counts as ended at once, so a movie that cannot
// play does not hold up the screen.
void LevelEndScreen::StartMovie(const char* name) {
    Rect16 rect;
    GetAbsoluteRect(rect);
    const FrontEndHooks& hooks = GetFrontEndHooks();
    if (hooks.playMovie && hooks.playMovie(name, rect) != 0) {
        moviePlaying_ = 1;
        movieTicks_ = 0;
        return;
    }
    MovieEnded();
}

void LevelEndScreen::MovieEnded() {
    // The close hook runs only for a movie that really started; StartMovie also comes here after a
    // failed start.
    if (moviePlaying_ != 0 && GetFrontEndHooks().closeMovie) {
        GetFrontEndHooks().closeMovie();
    }
    moviePlaying_ = 0;
    switch (GetMode()) {
    case kModeWon:
        done_ = 1;
        break;
    case kModeJump:
        // Restart and main menu are finished here without setting the done flag, so Tick does not
        // go on to ask for the game-ended event.
        Finish(LevelEndOutcome::kRestart);
        break;
    case kModeExtra:
        Finish(LevelEndOutcome::kMainMenu);
        break;
    default:
        done_ = 1;
        break;
    }
}

void LevelEndScreen::Finish(LevelEndOutcome outcome) {
    // Later calls are ignored. Tick calls this on each tick while the done flag is set, and
    // without this guard the event would be posted repeatedly.
    if (outcome_ != LevelEndOutcome::kNone) {
        return;
    }
    outcome_ = outcome;
    switch (outcome) {
    case LevelEndOutcome::kGameEnded:
        PostGameEvent(kGameEventGameEnded);
        break;
    case LevelEndOutcome::kRestart:
        if (World* world = GetWorld()) {
            world->playCommand = static_cast<std::uint8_t>('R');
        }
        break;
    case LevelEndOutcome::kMainMenu:
        if (UiManager* manager = GetUiManager()) {
            manager->ReplaceScreen(kScreenMainMenu);
        }
        break;
    case LevelEndOutcome::kNone:
        break;
    }
}

void LevelEndScreen::Tick() {
    ++ticks_;
    const std::uint16_t mode = GetMode();
    // This branch comes first, so a versus text screen runs on the text timer in any mode and
    // never starts a movie. The test is strictly greater, so it ends on tick 101.
    if (versusText_ || (cooperative_ && mode == kModeWon)) {
        if (ticks_ > kTextTicks) {
            done_ = 1;
        }
    } else if (mode == kModeLost) {
        // An equality test makes the reveal and its sample happen once, on the tenth tick.
        if (ticks_ == 10) {
            if (Widget* first = GetChild(0)) {
                if (UiItem* third = first->GetItem(2)) {
                    third->Show(1);
                }
                if (UiItem* fourth = first->GetItem(3)) {
                    fourth->Show(1);
                    fourth->Invalidate();
                }
            }
            PlayFrontEndSample(950);
        }
        if (ticks_ > kLostTicks) {
            done_ = 1;
        }
    } else if (mode == kModeWon || mode == kModeJump || mode == kModeExtra) {
        // The movie's own tick count is what the skip handlers compare, so it rises only while a
        // movie plays.
        if (moviePlaying_ != 0) {
            ++movieTicks_;
            if (GetFrontEndHooks().movieStopped && GetFrontEndHooks().movieStopped()) {
                MovieEnded();
            }
        } else if (mode == kModeExtra && ticks_ == 2) {
            PlayFrontEndSample(920);
        } else if (ticks_ == (mode == kModeExtra ? 20 : 2)) {
            const char* movie = mode == kModeWon     ? "Victory.mov"
                                : mode == kModeExtra ? "Extra1.mov"
                                                     : (PlayerSettingsGetCharacter() == 2 ? "JumpF.mov" : "JumpM.mov");
            StartMovie(movie);
        }
    }
    // Checked in the same tick, so a victory movie that fails to start ends the screen at once.
    if (done_ != 0) {
        Finish(LevelEndOutcome::kGameEnded);
    }
}

std::uint16_t LevelEndScreen::Timer(const UiEvent& event) {
    const std::uint16_t answer = UiScreen::Timer(event);
    // Other timers reach the base class but do not advance the counters.
    if (event.wParam == kUiTickTimer) {
        Tick();
    }
    return answer;
}

std::uint16_t LevelEndScreen::LButtonDown(const UiEvent& event) {
    // A click skips the movie only from its 41st tick on; earlier clicks go to the base class.
    if (moviePlaying_ != 0 && movieTicks_ >= kLevelEndSkipTicks) {
        MovieEnded();
        if (done_ != 0) {
            Finish(LevelEndOutcome::kGameEnded);
        }
        return 1;
    }
    return UiScreen::LButtonDown(event);
}

std::uint16_t LevelEndScreen::KeyUp(const UiEvent& event) {
    // Same rule as for a mouse click, taken on key release.
    if (moviePlaying_ != 0 && movieTicks_ >= kLevelEndSkipTicks) {
        MovieEnded();
        if (done_ != 0) {
            Finish(LevelEndOutcome::kGameEnded);
        }
        return 1;
    }
    return UiScreen::KeyUp(event);
}

std::uint16_t LevelEndScreen::HandleEvent(const UiEvent& event) {
    if (event.code == kUiClicked && event.widget != nullptr && event.widget->GetId() == kLevelEndContinue) {
        // Only marks the screen as done; the next tick calls Finish.
        done_ = 1;
        return 1;
    }
    return UiScreen::HandleEvent(event);
}

std::uint16_t LevelEndScreen::Activate() {
    // The cursor stays hidden while the screen is up, and Close must run to bring it back.
    CursorHide();
    return UiScreen::Activate();
}

std::uint16_t LevelEndScreen::Close() {
    CursorRestore();
    CursorShow();
    return UiScreen::Close();
}
