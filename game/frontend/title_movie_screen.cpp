/*
 * Plays the title movie through front-end hooks and then hands over to the main menu. Opened puts
 * the screen into its movie mode, and from then on Timer drives it: UI ticks are counted, the
 * movie is started, and later ticks poll for its end. Key presses and clicks go through Interrupt,
 * which stops the movie. Every ending meets in Finish, where finished_ lets the change of screen
 * happen only once.
 */
#include "game/frontend/title_movie_screen.h"

#include "engine/ui/cursor.h"
#include "engine/ui/main_window.h"
#include "game/frontend/front_end_hooks.h"
#include "game/frontend/game_ui_factory.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "platform/window.h"

std::uint16_t TitleMovieScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    return UiScreen::Read(stream, swap, top);
}

std::uint16_t TitleMovieScreen::SetMode(std::uint16_t mode) {
    if (mode != kTitleMovieMode) {
        AppMessageBox(kUnexpectedModeText, nullptr, platform::MB_OK);
    }
    return UiScreen::SetMode(mode);
}

void TitleMovieScreen::Opened() {
    SetMode(kTitleMovieMode);
}

std::uint16_t TitleMovieScreen::Activate() {
    CursorHide();
    return UiScreen::Activate();
}

std::uint16_t TitleMovieScreen::Close() {
    // Undoes the CursorHide of Activate, so the next screen has a visible arrow.
    CursorSet(CursorLoad(kCursorArrow));
    CursorShow();
    return UiScreen::Close();
}

std::uint16_t TitleMovieScreen::Timer(const UiEvent& event) {
    if (event.wParam == kUiTickTimer && GetMode() == kTitleMovieMode && !finished_) {
        FrontEndHooks& hooks = GetFrontEndHooks();
        if (playing_ != 0) {
            // Without a movieStopped hook the movie counts as over, so the screen can't hang on
            // it.
            if (!hooks.movieStopped || hooks.movieStopped()) {
                Finish();
                return 1;
            }
        } else if (ticks_ == kTitleMovieStartTick) {
            Rect16 area;
            GetAbsoluteRect(area);
            if (!hooks.playMovie || hooks.playMovie(kTitleMovieName, area) == 0) {
                Finish();
                return 1;
            }
            playing_ = 1;
        }
        // Ticks 0 and 1 only count; the tick that finds 2 starts the movie and leaves 3, where the
        // count stays.
        if (ticks_ <= kTitleMovieStartTick) {
            ++ticks_;
        }
    }
    return UiScreen::Timer(event);
}

void TitleMovieScreen::Interrupt() {
    if (playing_ == 0 || finished_) {
        return;
    }
    if (FrontEndHooks& hooks = GetFrontEndHooks(); hooks.stopMovie) {
        hooks.stopMovie();
    }
    Finish();
}

std::uint16_t TitleMovieScreen::KeyUp(const UiEvent& event) {
    if (playing_ != 0) {
        Interrupt();
        return 1;
    }
    return UiScreen::KeyUp(event);
}

std::uint16_t TitleMovieScreen::LButtonDown(const UiEvent& event) {
    if (playing_ != 0) {
        Interrupt();
        return 1;
    }
    return UiScreen::LButtonDown(event);
}

std::uint16_t TitleMovieScreen::HandleEvent(const UiEvent& event) {
    // The click is consumed even when no movie plays; Interrupt then does nothing.
    if (event.code == kUiClicked) {
        Interrupt();
        return 1;
    }
    return UiScreen::HandleEvent(event);
}

void TitleMovieScreen::Finish() {
    if (GetMode() != kTitleMovieMode || finished_) {
        return;
    }
    // Set before the hooks and ShowScreen run, so a nested call returns early.
    finished_ = true;
    playing_ = 0;
    if (FrontEndHooks& hooks = GetFrontEndHooks(); hooks.closeMovie) {
        hooks.closeMovie();
    }
    ShowScreen(kScreenMainMenu);
}
