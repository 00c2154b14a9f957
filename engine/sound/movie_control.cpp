/*
 * Shows one movie at a time in the game's back buffer. The public functions check that the module
 * is initialised and a movie is open, then call the Player helpers, which drive the platform's
 * movie device and keep their own flags. The order is InitMovieControl, OpenMovie, PlaceMovie,
 * PlayMovie, then PollMovie again and again until it reports the end and closes the movie. Decoded
 * pictures arrive through DrawFrame, installed as the frame sink. PlayMovieInWidget runs the steps
 * from finding the file to playing it, and hides the cursor.
 */
#include "engine/sound/movie_control.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/file_layer.h"
#include "engine/core/paths.h"
#include "engine/display/canvas.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/screen.h"
#include "engine/sound/music_hooks.h"
#include "engine/sound/music_selector.h"
#include "platform/media.h"
#include "platform/window.h"

namespace {

constexpr std::int32_t kVideoWindowStyle = 0x46000000; // WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN

// The player's own view of the movie: running stays set during a pause, and paused is set beside
// it.
struct PlayerState {
    platform::HWND owner = 0;
    std::int32_t style = 0;
    bool open = false;
    bool running = false;
    bool paused = false;
};

// open and running here are the control's flags, kept apart from the player's, so code that closes
// the player must reset both. cursorHidden means one ShowCursor(true) is still owed.
struct ControlState {
    bool initialised = false;
    bool open = false;
    bool running = false;
    bool cursorHidden = false;
    PlayerState player;
};
ControlState gMovie;

// Decoded pictures go into the back buffer at the placed rectangle and straight on to the window: the
// dirty list's redraw would paint the screen's own picture over them.
void DrawFrame(const std::uint16_t* pixels, std::int32_t pitchPixels, const platform::RECT& rect) {
    Canvas back = GetBackBuffer();
    void* dst = nullptr;
    std::int32_t pitch = 0;
    std::uint16_t depth = 0;
    Rect16 bounds;
    // With no back buffer, or one that cannot be locked, the picture is dropped; nothing was
    // locked, so nothing is unlocked.
    if (back == 0 || CanvasLockPixels(back, &dst, &pitch, &depth, &bounds) == 0) {
        return;
    }
    if (depth == 16) {
        // Clips the picture to the locked bounds. With the rectangle starting at -10 and the
        // bounds at 0, x0 is 0 and each source row is read from its pixel 10.
        std::int32_t x0 = std::max<std::int32_t>(rect.left, bounds.left);
        std::int32_t x1 = std::min<std::int32_t>(rect.right, bounds.right);
        for (std::int32_t y = std::max<std::int32_t>(rect.top, bounds.top); y < rect.bottom && y < bounds.bottom; ++y) {
            // Without this a rectangle wholly off to one side would give a negative width, which
            // becomes a huge size in the memcpy.
            if (x1 <= x0) {
                break;
            }
            // The source pitch counts pixels and the destination pitch counts bytes, so the row is
            // stepped as bytes and the x offset doubled.
            const std::uint16_t* src = pixels + std::ptrdiff_t(y - rect.top) * pitchPixels + (x0 - rect.left);
            auto* row = static_cast<std::uint8_t*>(dst) + std::ptrdiff_t(y - bounds.top) * pitch;
            std::memcpy(row + std::ptrdiff_t(x0 - bounds.left) * 2, src, std::size_t(x1 - x0) * 2);
        }
    }
    CanvasUnlockPixels(back);
    DirtyRectAdd(
        Rect16{std::int16_t(rect.left), std::int16_t(rect.top), std::int16_t(rect.right), std::int16_t(rect.bottom)});
}

// ---- The player ----

void PlayerStop() {
    // Leaves running alone; the callers clear it.
    gMovie.player.paused = false;
    platform::MovieStop();
}

void PlayerClose() {
    // Read before the flags are cleared. Only a movie that was open makes the whole screen dirty,
    // so its last picture is painted over; PlayerOpen's routine close on an idle player causes no
    // redraw.
    bool shown = gMovie.player.open || gMovie.player.running;
    PlayerStop();
    platform::MovieClose();
    if (shown) {
        Rect16 screen;
        GetScreenRect(&screen);
        DirtyRectAdd(screen);
    }
    gMovie.player.open = gMovie.player.running = gMovie.player.paused = false;
}

bool PlayerOpen(const char* path) {
    PlayerClose();
    // A longer path would have been cut short into another file's name.
    if (path == nullptr || std::strlen(path) > kMovieMaxPath) {
        return false;
    }
    gMovie.player.open = platform::MovieOpen(path);
    return gMovie.player.open;
}

bool PlayerPlace(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    // The area is filled with colour 0 before the first picture comes. If the device refuses the
    // position the player is closed, and PlaceMovie then has to bring the control's flags into
    // line.
    Rect16 r{std::int16_t(x), std::int16_t(y), std::int16_t(x + width), std::int16_t(y + height)};
    ScreenFillRect(&r, 0);
    if (!platform::MovieSetWindowPosition(x, y, width, height)) {
        PlayerClose();
        return false;
    }
    return true;
}

bool PlayerRun() {
    gMovie.player.style = kVideoWindowStyle;
    platform::MovieSetNotifyWindow(gMovie.player.owner);
    if (!platform::MovieRun()) {
        return false;
    }
    gMovie.player.running = true;
    gMovie.player.paused = false;
    return true;
}

// The flag lets each hide be undone just once. ShowCursor keeps a count on Windows, so an extra
// call would upset it.
void ShowCursorAgain() {
    if (gMovie.cursorHidden) {
        platform::ShowCursor(true);
        gMovie.cursorHidden = false;
    }
}

} // namespace

int InitMovieControl() {
    gMovie.player = PlayerState{};
    // The owner window comes from the music hooks, which must be in place before this call.
    gMovie.player.owner = GetMusicHooks().mainWindow();
    platform::SetMovieFrameSink(DrawFrame);
    gMovie.initialised = true;
    return 1;
}

void ShutdownMovieControl() {
    if (!gMovie.initialised) {
        return;
    }
    // Must come while initialised is still set, since CloseMovie does nothing without it.
    CloseMovie();
    platform::SetMovieFrameSink(nullptr);
    gMovie.player = PlayerState{};
    gMovie.initialised = false;
}

int OpenMovie(const char* path) {
    // A second open is refused and the movie already open is left as it is.
    if (!gMovie.initialised || gMovie.open) {
        return 0;
    }
    // The open is done when the call returns.
    gMovie.open = PlayerOpen(path);
    return gMovie.open ? 1 : 0;
}

int PlaceMovie(const Rect16& rect) {
    if (!gMovie.initialised || !gMovie.open) {
        return 0;
    }
    // The rectangle holds edges and the player wants a size: left 10 and right 330 make a width of
    // 320.
    if (!PlayerPlace(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top)) {
        gMovie.open = gMovie.running = false; // the player has closed
        ShowCursorAgain();
        return 0;
    }
    return 1;
}

int GetMovieRect(Rect16& rect) {
    // Emptied first, so a caller that ignores the answer, as PlayMovieInWidget does, never works
    // with an old rectangle. The result is the video's size placed at 0,0.
    rect = Rect16{};
    std::int32_t w = 0, h = 0;
    if (!gMovie.initialised || !gMovie.open || !platform::MovieGetVideoSize(w, h)) {
        return 0;
    }
    rect = Rect16{0, 0, std::int16_t(w), std::int16_t(h)};
    return 1;
}

// Also continues a paused movie, because PlayerRun clears paused. A failed run closes the movie,
// so it must be opened again.
int PlayMovie() {
    if (!gMovie.initialised || !gMovie.open) {
        return 0;
    }
    if (!PlayerRun()) {
        CloseMovie();
        return 0;
    }
    gMovie.running = true;
    return 1;
}

int PauseMovie() {
    if (!gMovie.initialised || !gMovie.open || !gMovie.player.running) {
        return 0;
    }
    if (!platform::MoviePause()) {
        return 0;
    }
    // Both running flags stay set, so IsMovieRunning still answers 1 during a pause.
    gMovie.player.paused = true;
    return 1;
}

int StopMovie() {
    if (!gMovie.initialised || !gMovie.open) {
        return 0;
    }
    // The movie stays open and placed, so PlayMovie can start it again.
    PlayerStop();
    gMovie.player.running = false;
    gMovie.running = false;
    return 1;
}

int IsMovieRunning() {
    return gMovie.initialised && gMovie.open && gMovie.running ? 1 : 0;
}

int IsMoviePaused() {
    return gMovie.initialised && gMovie.open && gMovie.player.paused ? 1 : 0;
}

int IsMovieStopped() {
    // Nothing open counts as stopped, even before InitMovieControl.
    return !gMovie.open || !gMovie.player.running ? 1 : 0;
}

std::uint32_t GetMovieDuration() {
    return gMovie.initialised && gMovie.open ? std::uint32_t(platform::MovieDuration()) : 0;
}

std::uint32_t GetMoviePosition() {
    return gMovie.initialised && gMovie.open ? std::uint32_t(platform::MoviePosition()) : 0;
}

int PollMovie() {
    if (!gMovie.initialised || !gMovie.open) {
        return 0;
    }
    bool complete = false;
    std::int32_t code = 0;
    // Empties the queue before closing, so a completion followed by other events is not missed.
    // The close clears open, so the end is reported by one call and the next answers 0.
    while (platform::MovieGetEvent(code)) {
        complete = complete || code == platform::EC_COMPLETE;
    }
    if (complete) {
        CloseMovie();
    }
    return complete ? 1 : 0;
}

void CloseMovie() {
    if (!gMovie.initialised) {
        return;
    }
    if (gMovie.open) {
        PlayerStop();
    }
    // Runs even with no movie open, which makes a second close harmless.
    PlayerClose();
    gMovie.open = gMovie.running = false;
    ShowCursorAgain();
}

void MovieRedrawHook() {}

int IsMovieOpen() {
    return gMovie.open ? 1 : 0;
}

int FindMovieFile(const char* name, std::span<char> out) {
    std::string relative = std::string("Resource\\Movies\\") + name;
    // Has room for one character more than the longest path allowed, so a path that is too long by
    // one shows its length instead of looking as if it fitted.
    char path[kMovieMaxPath + 2] = {};
    // The user's data folder is tried before the CD, so a copy there wins.
    for (int (*make)(std::string_view, std::span<char>) : {MakeUserDataPath, MakeDataCdPath}) {
        // Cleared for each try, so the first place's path cannot be taken for the second's.
        std::memset(path, 0, sizeof path);
        if (make(relative, std::span<char>(path, sizeof path)) >= 0 && path[0] != '\0' && FileExists(path) != 0) {
            std::size_t n = std::strlen(path);
            // A found file whose path does not fit ends the search; the CD is not tried after it.
            if (n >= out.size()) {
                return 0;
            }
            std::memcpy(out.data(), path, n + 1);
            return 1;
        }
    }
    return 0;
}

int PlayMovieInWidget(const char* name, const Rect16& widgetRect) {
    // The music stops before the search, so it stays silent even when no movie is found.
    StopMusic();
    char path[kMovieMaxPath + 1] = {};
    if (FindMovieFile(name, path) == 0 || OpenMovie(path) == 0) {
        return 0;
    }
    Rect16 rect;
    GetMovieRect(rect);
    AlignRect(widgetRect, rect, kMovieAlign);
    if (PlaceMovie(rect) == 0 || PlayMovie() == 0) {
        CloseMovie();
        return 0;
    }
    // Hidden only once the movie runs, so the failure returns above leave the cursor alone;
    // closing the movie brings it back.
    platform::ShowCursor(false);
    gMovie.cursorHidden = true;
    return 1;
}

void MovieControlReset() {
    platform::MovieClose();
    platform::SetMovieFrameSink(nullptr);
    // Must come before the state is wiped, as the flag is the only record that the cursor is
    // hidden.
    if (gMovie.cursorHidden) {
        platform::ShowCursor(true);
    }
    gMovie = ControlState{};
}
