/*
 * Keeps an off-screen picture of the level, scrolls it after a target and copies the changed parts
 * to the back buffer and the window. Tracking moves the view origin and shifts the buffer;
 * updating then flushes the dirty list, for which DrawView and GameViewPresent are registered.
 * While the world draws itself, its hooks come back here to merge items and characters between the
 * volumes in depth order. The view's state lives in gView and the running draw pass in gPass.
 * GameViewInstallGameHooks has to run before a character is followed, since it supplies the lookup
 * of the target.
 */
#include "game/session/game_view.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/core/program.h"
#include "engine/display/screen.h"
#include "engine/display/sprite_pack.h"
#include "engine/display/tile_layer.h"
#include "engine/sound/music_selector.h"
#include "engine/ui/ui_manager.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/status_bar.h"
#include "game/world/character_list.h"
#include "game/world/character_states.h"
#include "game/world/item.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/projection.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"

// The main window's activation (engine/ui); its header's command numbers clash with the volumes'.
int WindowIsActive();

namespace {

// Following, scrolling and mask settings outlive GameViewShutdown; only GameViewReset puts the
// whole struct back to its defaults.
struct ViewState {
    bool started = false;
    Rect16 rect;
    Canvas buffer = 0;
    DirtyRectList list = 0;
    std::uint16_t followMode = 0;
    std::uint16_t followedId = kNoFollowedCharacter;
    CellPoint followedCell;
    LevelPixel followedPixel;
    // Two corner cells, x, y, z each: the first three values are the corner that comes first in
    // draw order, the last three the one that comes last.
    std::int16_t trackBox[6] = {};
    std::uint16_t scrolling = 1;
    std::uint16_t style = 1;
    std::int16_t deadX = kDefaultDeadZoneX;
    std::int16_t deadY = kDefaultDeadZoneY;
    // A nudge waits here until the next centring adds it to the totals, which then shift the view
    // at each later centring.
    std::int16_t pendingX = 0;
    std::int16_t pendingY = 0;
    std::int16_t totalX = 0;
    std::int16_t totalY = 0;
    std::uint16_t nudgeActive = 0;
    // 0 updates only while the view follows and the window is active. 1 draws one update into the
    // buffer without showing it and falls back to 0. Another value stays and keeps updates going.
    std::uint16_t refreshMode = 0;
    // Set by tracking and cleared by presenting; while it is set the whole view is copied, because
    // a scroll moves the picture everywhere.
    bool scrolled = false;
    bool dirty = false;
    std::uint16_t playerMask = 0;
    int mask = 0;
    // Both zero means the mask has not been placed yet, so the next position is taken whatever its
    // distance.
    std::int16_t maskX = 0;
    std::int16_t maskY = 0;
};

// One character drawn a layer away from its own cell.
struct DrawEntry {
    CellPoint cell;
    std::uint8_t order = 0;
    Character* character = nullptr;
};

// Only the space reserved at the start; the vector still grows when more characters need an entry.
constexpr std::size_t kDrawEntryCapacity = 20;
constexpr std::uint16_t kItemKindMarker = 4;
constexpr std::uint16_t kItemKindOverVolume = 16;

// The three walks of one rectangle's draw: the display list, the item list and the draw entries.
struct DrawPass {
    // True from GameViewBeginDraw to GameViewEndDraw; requests to draw objects outside that span
    // do nothing.
    bool active = false;
    CharacterList* characters = nullptr;
    ItemList* items = nullptr;
    std::vector<DrawEntry> entries;
    // The three indices only move forward during a pass, so each volume continues where the one
    // before it stopped.
    int nextCharacter = 0;
    int nextItem = 0;
    std::size_t nextEntry = 0;
};

ViewState gView;
GameViewHooks gHooks;
DrawPass gPass;
// The take-down of the game the view's own shutdown follows.
std::function<void()> gTakeDownBefore;

void DrawAllStandIn(const Rect16& rect) {
    if (World* world = GetWorld()) {
        WorldDraw(*world, rect);
    }
}

// The two layer arguments are not needed here: the box in gView already holds the same layers in
// its third and sixth values.
void DrawLayersStandIn(const Rect16& rect, std::int16_t, std::int16_t) {
    if (World* world = GetWorld()) {
        const std::int16_t* b = gView.trackBox;
        WorldDrawLayers(*world, rect, CellPoint{b[0], b[1], b[2]}, CellPoint{b[3], b[4], b[5]});
    }
}

// An installed hook answers in place of the main window's own activation.
bool WindowActive() {
    return gHooks.windowActive != nullptr ? gHooks.windowActive() : WindowIsActive() != 0;
}

// The edges are added as int so the sum cannot overflow 16 bits. A view from 0 to 640 has its
// centre at 320.
Point16 ViewCentre() {
    return {static_cast<std::int16_t>((int(gView.rect.left) + gView.rect.right) / 2),
            static_cast<std::int16_t>((int(gView.rect.top) + gView.rect.bottom) / 2)};
}

// Clearing the pending part keeps one nudge from being added again at the next centring.
void TakePendingNudge() {
    gView.totalX = static_cast<std::int16_t>(gView.totalX + gView.pendingX);
    gView.totalY = static_cast<std::int16_t>(gView.totalY + gView.pendingY);
    gView.pendingX = 0;
    gView.pendingY = 0;
}

// Gives the scroll that brings the cell to the centre, with a fixed shift of 20 and 27 pixels.
// With no nudge, a cell at view x 400 and a centre of 320 give dx 100. A cell that cannot be
// projected returns false and leaves the nudge pending.
bool CentreCell(const CellPoint& cell, int& dx, int& dy) {
    LevelPixel p;
    if (!CellToViewPixel(cell, p)) {
        return false;
    }
    TakePendingNudge();
    const Point16 c = ViewCentre();
    dx = gView.totalX + p.x - c.x + 20;
    dy = p.y - c.y + gView.totalY + 27;
    return true;
}

// Works from the midpoint of the picture. The nudge total is part of the distance, so a total of
// 50 makes the view settle with the target 50 pixels left of the centre.
void CentreRect(const Rect16& r, int& dx, int& dy) {
    TakePendingNudge();
    const Point16 c = ViewCentre();
    dx = gView.totalX + (int(r.left) + r.right) / 2 - c.x;
    dy = gView.totalY + (int(r.top) + r.bottom) / 2 - c.y;
}

// The corners follow CompareDrawCells: higher z, lower y and higher x are drawn first, so the
// first corner adds to x and z but subtracts from y.
void SetTrackingBox(const CellPoint& cell) {
    gView.trackBox[0] = static_cast<std::int16_t>(cell.x + kTrackBoxXY);
    gView.trackBox[1] = static_cast<std::int16_t>(cell.y - kTrackBoxXY);
    gView.trackBox[2] = static_cast<std::int16_t>(cell.z + kTrackBoxZ);
    gView.trackBox[3] = static_cast<std::int16_t>(cell.x - kTrackBoxXY);
    gView.trackBox[4] = static_cast<std::int16_t>(cell.y + kTrackBoxXY);
    gView.trackBox[5] = static_cast<std::int16_t>(cell.z - kTrackBoxZ);
}

// Moves the buffer's picture against the scroll and asks for the strips it uncovered. A shift of the
// whole view or more leaves nothing to keep, so the whole view is asked for.
void ScrollBuffer(int dx, int dy) {
    const int width = Rect16Width(gView.rect);
    const int height = Rect16Height(gView.rect);
    // Rectangles are added to the current list, so the view's own is selected here and the former
    // one is put back on both ways out.
    const DirtyRectList previous = DirtyRectSetCurrent(gView.list);
    if (std::abs(dx) >= width || std::abs(dy) >= height) {
        DirtyRectAddOnce(gView.rect);
        DirtyRectSetCurrent(previous);
        return;
    }
    const Rect16& r = gView.rect;
    // The part that stays visible, in the canvases' global coordinates.
    const int srcX = r.left + std::max(dx, 0);
    const int srcY = r.top + std::max(dy, 0);
    const int dstX = r.left + std::max(-dx, 0);
    const int dstY = r.top + std::max(-dy, 0);
    const int keepW = width - std::abs(dx);
    const int keepH = height - std::abs(dy);
    // With dx 8 and dy 0 in a view 640 wide, the 632 columns starting 8 from the left move to the
    // left edge, and the 8 columns at the right are asked for below.
    CanvasCopyRect(gView.buffer, dstX, dstY, keepW, keepH, gView.buffer, srcX, srcY, keepW, keepH);
    if (dx > 0) {
        DirtyRectAddOnce(MakeRect16(r.right - dx, r.top, r.right, r.bottom));
    } else if (dx < 0) {
        DirtyRectAddOnce(MakeRect16(r.left, r.top, r.left - dx, r.bottom));
    }
    // A diagonal scroll asks for a strip on each axis, and the two share a corner.
    if (dy > 0) {
        DirtyRectAddOnce(MakeRect16(r.left, r.bottom - dy, r.right, r.bottom));
    } else if (dy < 0) {
        DirtyRectAddOnce(MakeRect16(r.left, r.top, r.right, r.top - dy));
    }
    DirtyRectSetCurrent(previous);
}

// Draws the flushed rectangles into whatever canvas is current, one at a time with the clip set to
// each.
void DrawView(std::uint16_t count, const Rect16* rects) {
    const Canvas canvas = CanvasGetCurrent();
    SpritePackBeginDraw(canvas);
    for (std::uint16_t i = 0; i < count; ++i) {
        CanvasSetClip(canvas, &rects[i]);
        // The layered draw relies on the tracking box around the target. A nudge moves the view
        // away from that target, and following a level pixel sets no box, so those cases draw the
        // whole world for the rectangle.
        if (program::kEditor || gView.nudgeActive != 0 || gView.followMode == kFollowLevelPixel) {
            (gHooks.drawAll != nullptr ? gHooks.drawAll : DrawAllStandIn)(rects[i]);
        } else {
            (gHooks.drawLayers != nullptr ? gHooks.drawLayers : DrawLayersStandIn)(rects[i], gView.trackBox[2],
                                                                                   gView.trackBox[5]);
        }
    }
    SpritePackEndDraw();
}

// The picture goes from the buffer to the back buffer and from there to the window; with no back
// buffer nothing is copied.
void CopyToScreen(const Rect16& r) {
    const Canvas back = GetBackBuffer();
    if (back != 0) {
        CanvasCopyRectAt(back, r.left, r.top, gView.buffer, r);
        if constexpr (program::kEditor) {
            // The editor's panels, bars and cursor lie over the view's rectangle: the copy has just covered
            // them, so they are drawn again over the fresh level before the window sees the part.
            const Canvas previous = CanvasSetCurrent(back);
            Rect16 clip;
            // The back buffer's clip is saved around the interface's redraw and restored, as is
            // the current canvas, so the caller finds both unchanged.
            CanvasGetClip(&clip, back);
            UiRedrawRects(1, &r);
            CanvasSetClip(back, &clip);
            CanvasSetCurrent(previous);
        }
        ScreenCopyToWindow(&r);
    }
}

// A forced track moves the origin without shifting the buffer, so the old picture no longer fits
// and the whole view has to be drawn again.
void Recentre() {
    GameViewTrack(1);
    GameViewInvalidate();
}

} // namespace

GameViewHooks& GetGameViewHooks() {
    return gHooks;
}

// Turns the distance to the target into this pass's scroll. With a distance of 60 and a dead zone
// of 20, style 1 gives 5, style 2 gives 40, style 4 gives 7 and other styles the full 60. The
// division drops the remainder, so styles 1 and 4 stop up to 7 pixels short.
int GameViewShapeShift(int style, int shift, int deadZone) {
    switch (style) {
    case 1:
    case 2: {
        if (shift >= -deadZone && shift <= deadZone) {
            return 0;
        }
        const int past = shift > 0 ? shift - deadZone : shift + deadZone;
        return style == 1 ? past / 8 : past;
    }
    case 4:
        return shift / 8;
    default:
        return shift;
    }
}

// A full-size screen gives the editor rows 10 to 450. The game keeps the top left 640 by 480 less
// the status bar's rows. A very small screen can leave no height, which GameViewStart refuses.
Rect16 GameViewRectFor(const Rect16& screen) {
    Rect16 r;
    if constexpr (program::kEditor) {
        Rect16 cut;
        Rect16Intersect(cut, screen, Rect16{0, 0, 800, 600});
        Rect16Intersect(r, cut, Rect16{0, 0, 640, 480});
        r.top = static_cast<std::int16_t>(r.top + 10);
        r.bottom = static_cast<std::int16_t>(r.bottom - 30);
    } else {
        Rect16Intersect(r, Rect16{0, 0, 640, 480}, screen);
        r.bottom = static_cast<std::int16_t>(r.bottom - kGameViewStatusRows);
    }
    return r;
}

// Returns 1 once the view is ready. A running view is shut down first, and a failure releases what
// was made so far and returns 0.
int GameViewStart() {
    GameViewShutdown();
    Rect16 screen;
    GetScreenRect(&screen);
    gView.rect = GameViewRectFor(screen);
    const int width = Rect16Width(gView.rect);
    const int height = Rect16Height(gView.rect);
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // The size travels in one number: the height in the bits from 16 up and the width in the low
    // 16, which is why both must be positive before this.
    if (CanvasCreate(&gView.buffer, static_cast<std::uintptr_t>(height) << 16 | static_cast<std::uintptr_t>(width),
                     kCanvasOffscreen) == 0) {
        return 0;
    }
    // With the view's rectangle as its port, the buffer is addressed in the same coordinates as
    // the back buffer, and rectangles need no conversion between them.
    CanvasSetPort(gView.buffer, &gView.rect);
    gView.list = DirtyRectCreate(kGameViewDirtyRects, gView.rect);
    if (gView.list == 0) {
        CanvasDestroy(&gView.buffer);
        return 0;
    }
    // The calls below set up the current dirty list, so the new one is selected for them and the
    // former one restored afterwards.
    const DirtyRectList previous = DirtyRectSetCurrent(gView.list);
    DirtyRectSetScreen(GetBackBuffer());
    DirtyRectSetBuffer(gView.buffer);
    DirtyRectSetDrawProc(DrawView);
    DirtyRectSetPresentProc(GameViewPresent);
    DirtyRectSetCurrent(previous);
    // The projection has to know the new rectangle and start from a zero origin before a target is
    // tracked.
    SetViewRect(gView.rect);
    SetViewOrigin(LevelPixel{});
    GameViewResetNudge();
    // The level's background repeats from level pixel (0, 0) whatever the scroll.
    TileBackdropSetViewToLevel([](Point16 view) {
        LevelPixel level;
        ViewToLevelPixel(LevelPixel{view.x, view.y}, level);
        return Point16{level.x, level.y};
    });
    TileBackdropSetEnabled(1);
    if constexpr (program::kGame) {
        // The status bar starts at the row where the view ends, in the rows GameViewRectFor cut
        // off.
        StatusBarStart(gView.rect.left, gView.rect.bottom);
    }
    gPass = DrawPass{};
    gPass.entries.reserve(kDrawEntryCapacity);
    gView.started = true;
    GameViewInstallSessionHooks();
    return 1;
}

// Puts tracking, updating and the clock redraw into the main loop's hooks. They stay there after a
// shutdown, when an update simply returns.
void GameViewInstallSessionHooks() {
    SessionHooks& h = GetSessionHooks();
    h.gameViewUpdate = [] { GameViewUpdate(); };
    h.gameViewTrack = [](int force) { GameViewTrack(force); };
    h.statusBarRedrawTime = [] { StatusBarTimeChanged(); };
}

// Can be called repeatedly: without a started view it returns at once, which lets GameViewStart
// call it first.
void GameViewShutdown() {
    if (!gView.started) {
        return;
    }
    if constexpr (program::kGame) {
        StatusBarShutdown();
    }
    // The list must not stay current once it is destroyed, or later additions would go to a list
    // that is gone.
    if (DirtyRectGetCurrent() == gView.list) {
        DirtyRectSetCurrent(0);
    }
    DirtyRectDestroy(&gView.list);
    CanvasDestroy(&gView.buffer);
    TileBackdropClose();
    TileBackdropSetEnabled(0);
    gPass = DrawPass{};
    gView.started = false;
}

// The no-character id only forgets who is followed; the follow mode and the view's position stay
// as they are.
void GameViewFollowCharacter(std::uint16_t id) {
    gView.followedId = id;
    if (id != kNoFollowedCharacter) {
        gView.followMode = kFollowCharacter;
        Recentre();
    }
}

void GameViewFollowCell(const CellPoint& cell) {
    gView.followMode = kFollowCell;
    gView.followedCell = cell;
    Recentre();
}

// The pixel ends up at the view's top left corner, not at its centre as a followed cell does.
void GameViewFollowLevelPixel(const LevelPixel& pixel) {
    gView.followMode = kFollowLevelPixel;
    gView.followedPixel = pixel;
    Recentre();
}

// Compares the remembered id alone, so it can still be true while the view follows a cell or a
// pixel.
bool GameViewIsFollowing(std::uint16_t characterId) {
    return characterId == gView.followedId;
}

std::uint16_t GameViewFollowMode() {
    return gView.followMode;
}

// Moves the view toward what it follows. A non-zero force goes the whole way at once and leaves
// the buffer unshifted, so the caller has to ask for a redraw, as Recentre does. Nothing moves
// while scrolling is off or the run flag for following is clear.
void GameViewTrack(int force) {
    if ((GetRunFlags() & kRunViewFollows) == 0 || gView.scrolling == 0) {
        return;
    }
    int dx = 0;
    int dy = 0;
    switch (gView.followMode) {
    case kFollowCharacter: {
        GameViewTarget target;
        // A character that is not in the display list leaves the view where it stands.
        if (!gHooks.findTarget(gView.followedId, target)) {
            return;
        }
        // An empty picture has no useful midpoint, and one still entering the level is not used
        // either, so the cell is centred instead.
        if (target.enteringLevel || Rect16IsEmpty(target.image)) {
            if (!CentreCell(target.cell, dx, dy)) {
                return;
            }
        } else {
            CentreRect(target.image, dx, dy);
        }
        // Only a followed character is smoothed by style and dead zone; cells and pixels are
        // reached in one step.
        if (force == 0) {
            dx = GameViewShapeShift(gView.style, dx, gView.deadX);
            dy = GameViewShapeShift(gView.style, dy, gView.deadY);
        }
        // Set even when the dead zone swallows the scroll, because the character may have changed
        // cell and the layered draw needs the box around it.
        SetTrackingBox(target.cell);
        break;
    }
    case kFollowCell:
        if (!CentreCell(gView.followedCell, dx, dy)) {
            return;
        }
        SetTrackingBox(gView.followedCell);
        break;
    case kFollowLevelPixel: {
        LevelPixel view;
        LevelToViewPixel(gView.followedPixel, view);
        dx = view.x - gView.rect.left;
        dy = view.y - gView.rect.top;
        break;
    }
    default:
        return;
    }
    if (dx == 0 && dy == 0) {
        return;
    }
    ScrollViewOrigin(dx, dy);
    // The buffer is shifted by the same amount as the origin, so the kept part still matches what
    // would be drawn there now.
    if (force == 0 && gView.started) {
        ScrollBuffer(dx, dy);
    }
    gView.scrolled = true;
}

// Draws what the dirty list holds and shows it. A view that is not started, or is idle with
// refresh mode 0, is left alone and keeps its requests for later.
void GameViewUpdate() {
    if (!gView.started) {
        return;
    }
    if (gView.refreshMode == 0 && ((GetRunFlags() & kRunViewFollows) == 0 || !WindowActive())) {
        return;
    }
    const DirtyRectList previous = DirtyRectSetCurrent(gView.list);
    // Set before the flush because GameViewPresent reads it to decide whether the flushed
    // rectangles are copied.
    gView.dirty = true;
    // With both flags cleared, the flush fills the buffer but GameViewPresent finds nothing to
    // copy.
    if (gView.refreshMode == 1) {
        gView.refreshMode = 0;
        gView.scrolled = false;
        gView.dirty = false;
    }
    DirtyRectFlush();
    if constexpr (program::kGame) {
        StatusBarFlush();
    }
    DirtyRectSetCurrent(previous);
}

// An inactive program or window leaves the flags untouched, so a scroll made meanwhile is still
// shown in full by a later present.
void GameViewPresent(std::uint16_t count, const Rect16* rects) {
    if ((GetRunFlags() & kRunInactive) != 0 || !WindowActive()) {
        return;
    }
    if (gView.scrolled) {
        CopyToScreen(gView.rect);
    } else if (gView.dirty) {
        // Without a scroll only the flushed rectangles have changed, and each is cut to the view
        // before it is copied.
        for (std::uint16_t i = 0; i < count; ++i) {
            Rect16 cut;
            if (Rect16Intersect(cut, rects[i], gView.rect)) {
                CopyToScreen(cut);
            }
        }
    }
    gView.scrolled = false;
    gView.dirty = false;
}

void GameViewInvalidate() {
    GameViewInvalidateRect(gView.rect);
    if constexpr (program::kGame) {
        StatusBarInvalidate();
    }
}

void GameViewInvalidateRect(const Rect16& rect) {
    // The view can be asked to redraw before its list exists; the request is then dropped.
    if (gView.list == 0) {
        return;
    }
    const DirtyRectList previous = DirtyRectSetCurrent(gView.list);
    DirtyRectAdd(rect);
    DirtyRectSetCurrent(previous);
}

void GameViewSetRefreshMode(std::uint16_t mode) {
    gView.refreshMode = mode;
}

// Scrolling has to be on while the pixel is followed, since GameViewTrack returns at once when it
// is off. Turning it off afterwards holds the view there.
void GameViewLockAt(const LevelPixel& pixel) {
    gView.scrolling = 1;
    GameViewFollowLevelPixel(pixel);
    gView.scrolling = 0;
}

// Only allows movement again; the view still follows the locked pixel until another target is
// chosen.
void GameViewUnlock() {
    gView.scrolling = 1;
}

// Returns the former setting so a caller can put it back.
std::uint16_t GameViewSetScrolling(std::uint16_t on) {
    const std::uint16_t was = gView.scrolling;
    gView.scrolling = on;
    return was;
}

std::uint16_t GameViewIsScrolling() {
    return gView.scrolling;
}

void GameViewSetScrollStyle(std::uint16_t style) {
    gView.style = style;
}

// The zone stops at zero: 20 changed by -30 gives 0. A negative zone would make GameViewShapeShift
// return a scroll even for a target already at the centre.
void GameViewAdjustDeadZoneX(std::int16_t delta) {
    gView.deadX = static_cast<std::int16_t>(std::max(0, gView.deadX + delta));
}

void GameViewAdjustDeadZoneY(std::int16_t delta) {
    gView.deadY = static_cast<std::int16_t>(std::max(0, gView.deadY + delta));
}

void GameViewGetDeadZone(std::int16_t& x, std::int16_t& y) {
    x = gView.deadX;
    y = gView.deadY;
}

// Replaces a nudge still waiting, so of two made before the next centring only the second counts.
// It also switches DrawView to drawing the whole world.
void GameViewNudge(std::int16_t dx, std::int16_t dy) {
    gView.pendingX = dx;
    gView.pendingY = dy;
    gView.nudgeActive = 1;
}

// Without the totals, the next centring brings the target back to the middle.
void GameViewResetNudge() {
    gView.pendingX = 0;
    gView.pendingY = 0;
    gView.totalX = 0;
    gView.totalY = 0;
    gView.nudgeActive = 0;
}

bool GameViewNudgeActive() {
    return gView.nudgeActive != 0;
}

void GameViewSetPlayerMask(std::uint16_t on) {
    gView.playerMask = on;
}

void GameViewSelectMask(int index) {
    gView.mask = index;
}

int GameViewSelectedMask() {
    return gView.mask;
}

std::uint16_t GameViewPlayerMaskOn() {
    return gView.playerMask;
}

// Null while the mask is switched off, whatever index is selected.
const WorldMaskEntry* GameViewSelectedMaskEntry(const World& world) {
    return gView.playerMask != 0 ? WorldMaskEntryAt(world, gView.mask) : nullptr;
}

// Ignores shifts of up to 2 pixels on both axes, which keeps the mask from trembling. From 100,
// 100 a move to 102, 99 is dropped, while 103, 100 is taken.
void GameViewCentrePlayerMask(std::int16_t x, std::int16_t y) {
    if ((gView.maskX == 0 && gView.maskY == 0) || std::abs(x - gView.maskX) > 2 || std::abs(y - gView.maskY) > 2) {
        gView.maskX = x;
        gView.maskY = y;
    }
}

// Places the mask around its centre: 64 wide at x 320 covers 288 to 352. The bytes are the world's
// own, not a copy. On false neither output is written.
bool GameViewPlayerMaskRect(const World& world, Rect16& rect, const std::uint8_t*& bytes) {
    const WorldMaskEntry* mask = GameViewSelectedMaskEntry(world);
    if (mask == nullptr || mask->data == nullptr || mask->width == 0 || mask->height == 0) {
        return false;
    }
    const int left = gView.maskX - mask->width / 2;
    const int top = gView.maskY - mask->height / 2;
    rect = MakeRect16(left, top, left + mask->width, top + mask->height);
    bytes = mask->data;
    return true;
}

void GameViewLevelDisplayStarts() {
    if constexpr (program::kGame) {
        StatusBarLoadPictures();
        StatusBarInvalidate();
        // Forgets the last level's position, so the first centre given in the new level is taken
        // as it is.
        gView.maskX = 0;
        gView.maskY = 0;
        GameViewSetPlayerMask(1);
        GameViewSelectMask(kLevelStartMask);
    }
}

void GameViewGetTrackingBox(std::int16_t box[6]) {
    std::copy(std::begin(gView.trackBox), std::end(gView.trackBox), box);
}

Canvas GameViewBuffer() {
    return gView.buffer;
}

DirtyRectList GameViewDirtyList() {
    return gView.list;
}

Rect16 GameViewRect() {
    return gView.rect;
}

// Returns -1 when the first cell is drawn before the second. Height decides first, so z 2 comes
// before z 1; then the lower y, then the higher x.
int CompareDrawCells(const CellPoint& a, const CellPoint& b) {
    if (a.z != b.z) {
        return a.z > b.z ? -1 : 1;
    }
    if (a.y != b.y) {
        return a.y < b.y ? -1 : 1;
    }
    if (a.x != b.x) {
        return a.x > b.x ? -1 : 1;
    }
    return 0;
}

// In the same cell the lower draw order goes first; when that is equal too, the character goes
// before the entry.
bool DrawEntryBeforeCharacter(const CellPoint& entry, std::uint8_t entryOrder, const CellPoint& character,
                              std::uint8_t characterOrder) {
    const int order = CompareDrawCells(entry, character);
    return order < 0 || (order == 0 && entryOrder < characterOrder);
}

// The result is added to z, and higher z is drawn earlier, so -1 draws a character later, over
// more of the level, and 1 draws it earlier. In states 1508 to 1515 the frame alone decides
// between 1 and 0, and the layer-below flag is not asked.
int DrawEntryLayerOffset(bool drawsLayerAbove, bool drawsLayerBelow, std::uint16_t state, std::uint16_t frame) {
    if (drawsLayerAbove) {
        return -1;
    }
    if (state >= 1508 && state <= 1515) {
        return frame >= 6 && frame <= 15 ? 1 : 0;
    }
    return drawsLayerBelow ? 1 : 0;
}

namespace {

bool HasCell(const CellPoint& cell) {
    return !(cell == kUnsetCell);
}

// Compares addresses, so a character is matched by identity and not by its id or cell.
bool HasEntry(const Character* character) {
    return std::any_of(gPass.entries.begin(), gPass.entries.end(),
                       [&](const DrawEntry& e) { return e.character == character; });
}

bool EntryLess(const DrawEntry& a, const DrawEntry& b) {
    const int order = CompareDrawCells(a.cell, b.cell);
    return order != 0 ? order < 0 : a.order < b.order;
}

// The mark keeps a character to one draw per pass; AddDrawEntries clears it when the next pass
// begins.
void DrawCharacterOnce(Character& character, const Rect16& clip) {
    if (character.drawnMark == 0) {
        character.drawnMark = 1;
        character.Draw(&clip);
    }
}

Item* PendingItem() {
    return gPass.items != nullptr && gPass.nextItem < gPass.items->count ? gPass.items->Get(gPass.nextItem) : nullptr;
}

// The next character or entry of the merged walk; a character with an entry is passed over, its entry draws
// it.
Character* PendingCharacter() {
    // Gaps in the list and characters with an entry are skipped for good, because the index moves
    // past them.
    while (gPass.characters != nullptr && gPass.nextCharacter < gPass.characters->count) {
        Character* c = gPass.characters->Get(gPass.nextCharacter);
        if (c != nullptr && !HasEntry(c)) {
            return c;
        }
        ++gPass.nextCharacter;
    }
    return nullptr;
}

const DrawEntry* PendingEntry() {
    return gPass.nextEntry < gPass.entries.size() ? &gPass.entries[gPass.nextEntry] : nullptr;
}

// Without a limit everything counts as coming before, which is how the end of a pass draws what is
// left.
bool Before(const CellPoint& object, const CellPoint& volume, bool includeSame, bool limit) {
    if (!limit) {
        return true;
    }
    const int order = CompareDrawCells(object, volume);
    return order < 0 || (order == 0 && includeSame);
}

// Draws the waiting objects that come before the given cell, always taking the earliest of the
// three walks, and stops when none is left. It looks only at the head of each walk, so the lists
// must already be in draw order, the items included.
void DrawPending(const CellPoint& cell, const Rect16& clip, bool includeSame, bool limit) {
    for (;;) {
        Item* item = PendingItem();
        if (item != nullptr) {
            // These two kinds are not drawn with the volume of their own cell when it asks for the
            // same cell; they wait for a later cell and so land over it.
            const bool overVolume = item->kind == kItemKindMarker || item->kind == kItemKindOverVolume;
            if (!Before(item->cell, cell, includeSame && !overVolume, limit)) {
                item = nullptr;
            }
        }
        Character* character = PendingCharacter();
        const DrawEntry* entry = PendingEntry();
        // The merged walk's next: the entry when it comes before the character, else the character.
        bool takeEntry = entry != nullptr &&
                         (character == nullptr || DrawEntryBeforeCharacter(entry->cell, entry->order,
                                                                           character->position, character->drawOrder));
        const CellPoint* objectCell = takeEntry ? &entry->cell : character != nullptr ? &character->position : nullptr;
        // The head of the merged walk is not due yet, and what follows it comes later still, so
        // only an item can be drawn in this round.
        if (objectCell != nullptr && !Before(*objectCell, cell, includeSame, limit)) {
            objectCell = nullptr;
        }
        if (item == nullptr && objectCell == nullptr) {
            return;
        }
        // Items lie under the characters of their cell.
        if (item != nullptr && (objectCell == nullptr || CompareDrawCells(item->cell, *objectCell) <= 0)) {
            item->Draw(&clip);
            ++gPass.nextItem;
        } else if (takeEntry) {
            DrawCharacterOnce(*entry->character, clip);
            ++gPass.nextEntry;
        } else {
            DrawCharacterOnce(*character, clip);
            ++gPass.nextCharacter;
        }
    }
}

void AddDrawEntries(CharacterList& list) {
    for (int i = 0; i < list.count; ++i) {
        Character* c = list.Get(i);
        if (c == nullptr) {
            continue;
        }
        // Cleared before the cell is checked, so a character without a cell gets a fresh mark too.
        c->drawnMark = 0;
        if (!HasCell(c->position)) {
            continue;
        }
        const int offset =
            DrawEntryLayerOffset(CharacterDrawsLayerAbove(*c), CharacterDrawsLayerBelow(*c),
                                 static_cast<std::uint16_t>(CharacterResolveState(*c, 0, 1)), c->imageFrame);
        // A character drawn at its own cell needs no entry; the walk over the display list draws
        // it.
        if (offset != 0) {
            gPass.entries.push_back(
                {CellPoint{c->position.x, c->position.y, static_cast<std::int16_t>(c->position.z + offset)},
                 c->drawOrder, c});
        }
    }
    // A stable sort leaves entries of equal cell and draw order in the order of the display list.
    std::stable_sort(gPass.entries.begin(), gPass.entries.end(), EntryLess);
}

} // namespace

// The synced characters take precedence when the world has such a list, so drawing and following
// look at the same characters.
CharacterList* GameViewDisplayList(World& world) {
    return world.syncedActors != nullptr ? world.syncedActors : world.actors;
}

void GameViewBeginDraw() {
    gPass.entries.clear();
    gPass.nextCharacter = 0;
    gPass.nextItem = 0;
    gPass.nextEntry = 0;
    World* world = GetWorld();
    gPass.characters = world != nullptr ? GameViewDisplayList(*world) : nullptr;
    gPass.items = world != nullptr ? world->items : nullptr;
    if (gPass.characters != nullptr) {
        // The list has to be sorted before the walk starts, because the merge relies on characters
        // and entries following the same order.
        CharacterListSortForDraw(*gPass.characters);
        AddDrawEntries(*gPass.characters);
    }
    gPass.active = true;
}

// Called with a volume's cell, it draws the objects behind that volume; the flag decides whether
// those in its own cell count as behind.
void GameViewDrawObjectsBefore(const CellPoint& cell, const Rect16& clip, std::uint16_t includeSame) {
    if (gPass.active) {
        DrawPending(cell, clip, includeSame != 0, true);
    }
}

void GameViewEndDraw(const Rect16& clip) {
    if (!gPass.active) {
        return;
    }
    // The cell passed here is not compared with, since the limit is off.
    DrawPending(CellPoint{}, clip, true, false);
    if (gPass.characters != nullptr) {
        // The draw order was only for this pass; the list is handed back sorted by position.
        CharacterListSortByPosition(*gPass.characters);
    }
    gPass.characters = nullptr;
    gPass.items = nullptr;
    gPass.entries.clear();
    gPass.active = false;
}

// Zero outside a pass, since its end clears the entries.
int GameViewDrawEntryCount() {
    return static_cast<int>(gPass.entries.size());
}

CellPoint GameViewDrawEntryCell(int index) {
    return index >= 0 && index < GameViewDrawEntryCount() ? gPass.entries[static_cast<std::size_t>(index)].cell
                                                          : kUnsetCell;
}

// Finds the followed character in the list that is drawn and gives its cell and picture rectangle
// in view pixels. Returns false without a world, a list or a match.
bool GameViewFindCharacter(std::uint16_t id, GameViewTarget& target) {
    World* world = GetWorld();
    CharacterList* list = world != nullptr ? GameViewDisplayList(*world) : nullptr;
    Character* c = list != nullptr ? CharacterListFindById(*list, id) : nullptr;
    if (c == nullptr) {
        return false;
    }
    target.cell = c->position;
    target.enteringLevel = CharacterStateIs800(*c);
    Rect16 r;
    ImageElementGetRect(*c, r);
    // The picture stands at the element's point moved by the screen offset, in view pixels once placed.
    LevelPixel at{static_cast<std::int16_t>(c->x + c->screenOffsetX),
                  static_cast<std::int16_t>(c->y + c->screenOffsetY)};
    // A placed character's point is in level pixels and has to be projected. The input is a copy
    // because the result is written to the same variable.
    if (c->placed != 0) {
        LevelToViewPixel(LevelPixel{at.x, at.y}, at);
    }
    // The rectangle is moved by the distance between the final point and the element's own. An
    // unplaced element at x 100 with a screen offset of 5 moves by 5.
    Rect16Offset(r, static_cast<std::int16_t>(at.x - c->x), static_cast<std::int16_t>(at.y - c->y));
    target.image = r;
    return true;
}

// Settles which character is the local one, then aims the view. In a network game whose player
// table does not hold this side yet, the id set earlier is kept.
void GameViewLevelStarted(World& world) {
    const WorldRosterHooks& roster = GetWorldRosterHooks();
    std::uint16_t local = GetLocalCharacterId();
    if (!roster.networkGame()) {
        local = roster.localPlayerNumber();
        // A single game without a player number falls back to character 0.
        local = local == kNoFollowedCharacter ? 0 : local;
        SetLocalCharacterId(local);
    } else if (const WorldPlayer* own = WorldFindPlayerByDpid(world, roster.localDpid())) {
        // Known from the player table before the first level's characters exist on this side.
        local = own->number;
        SetLocalCharacterId(local);
    }
    StatusBarSetCharacter(local);
    const Level* level = world.level;
    if (level != nullptr && level->viewLocked == 1) {
        GameViewLockAt(LevelPixel{level->viewLockX, level->viewLockY});
    } else {
        GameViewUnlock();
        // The view starts over the player's start cell, so the level is in view before (and without) its
        // character; following then moves it only once the character is in the display list.
        const CellPoint start = WorldPlayerStartCell(world, local < kWorldMaxPlayers ? local : 0);
        if (!(start == kUnsetCell)) {
            GameViewFollowCell(start);
        }
        // Comes after the cell so that the character is what stays followed; if it is not in the
        // list yet, the view keeps the start cell.
        GameViewFollowCharacter(local);
    }
    GameViewLevelDisplayStarts();
}

namespace {

// The background is a sprite pack of one frame; its size is the tile the backdrop repeats.
bool BuildLevelBackdrop(std::uint32_t pictureId) {
    // Sprite packs are looked up by a 16-bit id, and a larger number would be cut down to a
    // different picture.
    if (pictureId > 0xFFFF) {
        return false;
    }
    const auto id = static_cast<std::uint16_t>(pictureId);
    SpritePackHandle pack = SpritePackGet(id);
    if (pack == 0) {
        return false;
    }
    Rect16 frame{};
    if (SpritePackFrameCount(pack) > 0) {
        SpritePackFrameRect(frame, pack, 0, 0, 0, 0);
    }
    // Only the frame's size was needed, so the pack is given back before the checks that may
    // return early.
    SpritePackRelease(&pack);
    const int width = Rect16Width(frame);
    const int height = Rect16Height(frame);
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        return false;
    }
    // The old backdrop is closed only once the new size is known to be usable; an earlier refusal
    // leaves it standing.
    TileBackdropClose();
    return TileBackdropOpen(id, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)) != 0;
}

// Starts from the hooks already set and writes them back, so entries not named here keep their
// owners.
void InstallLevelHooks() {
    LevelHooks level = GetLevelHooks();
    level.backdropEnabled = [] { return TileBackdropIsEnabled() != 0; };
    level.buildBackdrop = BuildLevelBackdrop;
    level.releaseBackdrop = [] { TileBackdropClose(); };
    if constexpr (program::kGame) {
        level.invalidateGold = [] { StatusBarInvalidateGold(); };
        // A new level of the same world goes on with the track already playing; the menus, movies and the
        // end of the game stop it.
        level.startMusic = [](std::uint16_t) { PlayWorldMusic(); };
    }
    SetLevelHooks(level);
}

} // namespace

void GameViewInstallGameHooks() {
    InstallLevelHooks();
    GameCoreHooks& core = GetGameCoreHooks();
    // A view that cannot be made is only reported; the hook gives the core no failure to act on.
    core.startGameView = [] {
        if (GameViewStart() == 0) {
            std::fprintf(stderr, "The game view could not be made; the level is not shown.\n");
        }
    };
    gTakeDownBefore = core.takeDownGame;
    // The earlier take-down runs first, while the view's buffer and dirty list still exist.
    core.takeDownGame = [] {
        if (gTakeDownBefore) {
            gTakeDownBefore();
        }
        GameViewShutdown();
    };
    GameEventHooks& events = GetGameEventHooks();
    events.invalidateGameView = [] { GameViewInvalidate(); };
    events.lockGameViewToLevel = [] {
        World* world = GetWorld();
        // Only a level whose lock field is exactly 1 fixes the view; otherwise the current
        // following is left as it is.
        if (world != nullptr && world->level != nullptr && world->level->viewLocked == 1) {
            GameViewLockAt(LevelPixel{world->level->viewLockX, world->level->viewLockY});
        }
    };
    // These tables are read, changed and set back, unlike the core and event hooks, which are
    // changed in place through a reference.
    WorldViewHooks view = GetWorldViewHooks();
    view.invalidateView = [] { GameViewInvalidate(); };
    view.viewRect = [] { return GameViewRect(); };
    view.markDirty = [](const Rect16& rect) { GameViewInvalidateRect(rect); };
    view.levelStarted = [](World& world) { GameViewLevelStarted(world); };
    SetWorldViewHooks(view);
    WorldHooks world = GetWorldHooks();
    world.beginObjectDraw = [] { GameViewBeginDraw(); };
    world.drawObjectsBefore = [](const CellPoint& cell, const Rect16& clip, std::uint16_t flag) {
        GameViewDrawObjectsBefore(cell, clip, flag);
    };
    world.endObjectDraw = [](const Rect16& clip) { GameViewEndDraw(clip); };
    world.playerMask = [](Rect16& rect, const std::uint8_t*& bytes) {
        const World* current = GetWorld();
        return current != nullptr && GameViewPlayerMaskRect(*current, rect, bytes);
    };
    SetWorldHooks(world);
    gHooks.findTarget = GameViewFindCharacter;
}

// The shutdown has to come first, since it needs the handles in gView that the next line wipes.
// Hooks already placed in other layers' tables stay there.
void GameViewReset() {
    GameViewShutdown();
    gView = ViewState{};
    gHooks = GameViewHooks{};
    gPass = DrawPass{};
    gTakeDownBefore = nullptr;
}
