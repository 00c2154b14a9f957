/*
 * Draws the status strip into a canvas of its own and copies the changed parts to the back buffer
 * and the window. StatusBarStart creates the canvas and a dirty-rectangle list and registers
 * DrawBar and PresentBar with it; the change notices add field rectangles, and StatusBarFlush has
 * the list process them. Values are fetched through gValues at each draw and not stored, so a
 * notice carries no value, only the place to repaint. All state sits in gBar, where a zero list
 * handle means the bar is not running. Code that works on the list makes it current and afterwards
 * puts the previous one back.
 */
#include "game/session/status_bar.h"

#include <array>
#include <cstdio>

#include "engine/display/bitmap_font.h"
#include "engine/display/canvas.h"
#include "engine/display/screen.h"
#include "engine/display/sprite_pack.h"
#include "game/session/main_loop.h"
#include "game/world/level_set.h"
#include "game/world/world.h"

namespace {

// Indexed by StatusField, so the order must follow that enum. Some rectangles overlap on purpose:
// the gold and lives texts lie inside their icons' rectangles, and the debug line runs across the
// time, the level number and part of the gold.
constexpr std::array<Rect16, kStatusFieldCount> kFieldRects = {{
    {22, 9, 122, 28},   // time
    {184, 0, 254, 40},  // gold icon
    {204, 11, 249, 25}, // gold text
    {266, 0, 306, 40},  // lives icon
    {284, 11, 305, 25}, // lives text
    {382, 0, 616, 40},  // inventory
    {385, 20, 409, 34}, // inventory count text of the first position
    {329, 0, 358, 40},  // carried item
    {142, 10, 168, 24}, // level number
    {0, 9, 226, 24},    // debug line
}};
// Indexed by theme. Themes may share a frame, and the -1 at theme 8 hides the gold icon and its
// text together.
constexpr std::array<int, 10> kGoldFrames = {2, 0, 3, 1, 1, 1, 4, 1, -1, 1};
// Pixels from one inventory position to the next. The last count text starts at 385 + 5 * 40 = 585
// and ends at 609, inside the field's right edge of 616.
constexpr int kInventoryStep = 40;
constexpr std::uint16_t kTimeStyle = 4;
constexpr std::uint16_t kNameStyle = 0;
constexpr std::uint16_t kLevelStyle = 5;

struct BarState {
    bool started = false;
    std::int16_t x = 0;
    std::int16_t y = 0;
    // In screen coordinates. The canvas port is set to it, so drawing into the canvas uses screen
    // coordinates as well.
    Rect16 rect;
    Canvas canvas = 0;
    DirtyRectList list = 0;
    SpritePackHandle back = 0;
    SpritePackHandle icons = 0;
    BitmapFontHandle font = 0;
    BitmapFontHandle smallFont = 0;
    std::uint16_t character = 0xFFFF;
    // 0 shows the level time, 1 the player's name, 2 the debug line.
    std::uint16_t mode = 0;
    // A copy that StatusBarStart shifts to the bar's place on the screen; kFieldRects itself stays
    // in bar coordinates.
    std::array<Rect16, kStatusFieldCount> fields = kFieldRects;
};

BarState gBar;

// The World's own answers: the level clock, the theme and gold of its level, the level's place in its set
// and the shown player's lives as its WorldPlayer keeps them (the players' own values come with them).
void WorldValues(std::uint16_t characterId, StatusBarValues& v) {
    // Set before the test below, so the clock is shown even without a level. Whatever this
    // function does not fill keeps the default from StatusBarValues.
    v.levelSeconds = GetLevelSeconds();
    const World* world = GetWorld();
    if (world == nullptr || world->level == nullptr) {
        return;
    }
    v.theme = VolumeMapGetTheme(*world->level);
    v.goldTotal = world->level->totalGold;
    v.goldRemaining = world->level->remainingGold;
    v.versus = GetWorldRosterHooks().versusGame();
    if (world->levelSet != nullptr) {
        v.levelIndex = LevelSetGetCurrent(*world->levelSet);
    }
    for (const WorldPlayer* player : world->players) {
        if (player != nullptr && player->number == characterId) {
            // Only a character found among the World's players gets here; for another id both
            // flags stay false and the lives, inventory and carried fields are left as bare
            // background.
            v.hasCharacter = true;
            v.isPlayer = true;
            v.kind = 1;
            v.lives = player->lives;
        }
    }
}
StatusBarValuesFn gValues = WorldValues;

// Does nothing while the bar is not running, so the game may send its change notices before the
// start and after the shutdown.
void MarkField(int field) {
    if (gBar.list == 0) {
        return;
    }
    const DirtyRectList previous = DirtyRectSetCurrent(gBar.list);
    DirtyRectAdd(gBar.fields[static_cast<std::size_t>(field)]);
    DirtyRectSetCurrent(previous);
}

// Changes to characters other than the shown one cause no repaint.
void MarkFieldFor(std::uint16_t id, int field) {
    if (id == gBar.character) {
        MarkField(field);
    }
}

bool Meets(const Rect16& field, const Rect16& dirty) {
    Rect16 cut;
    return Rect16Intersect(cut, field, dirty);
}

void DrawIcon(int frame, int x, int y) {
    // Lets the -1 of StatusCarriedFrame pass straight through as "draw nothing".
    if (frame >= 0) {
        SpritePackDraw(nullptr, gBar.icons, static_cast<std::uint16_t>(frame), static_cast<std::int16_t>(x),
                       static_cast<std::int16_t>(y), 0, nullptr);
    }
}

void DrawTextIn(const Rect16& rect, const char* text, std::uint16_t style) {
    FontDrawTextInRect(rect, text, style);
}

const Rect16& Field(int field) {
    return gBar.fields[static_cast<std::size_t>(field)];
}

// A versus player counts the gold it carries; everybody else the level's gold already taken.
int ShownGold(const StatusBarValues& v) {
    // With 50 in the level and 30 remaining, a player outside versus sees 20/50.
    return v.versus ? v.characterGold : v.goldTotal - v.goldRemaining;
}

int ShownLevel(const StatusBarValues& v) {
    // The index counts from 0 and the display from 1: index 4 shows 5. Without a set (-1) the bar
    // shows 1.
    return v.levelIndex < 0 ? 1 : v.levelIndex + 1;
}

// Repaints the fields that meet the dirty rectangle. The caller must already have set the clip,
// drawn the background and selected gBar.font, because the time and gold texts rely on it.
void DrawFields(const Rect16& dirty, const StatusBarValues& v) {
    char text[64];
    if (gBar.mode == 2 && Meets(Field(kFieldDebug), dirty)) {
        std::snprintf(text, sizeof text, "%d,%d,%d %u %u", v.cell[0], v.cell[1], v.cell[2],
                      static_cast<unsigned>(v.imageId), static_cast<unsigned>(v.frame));
        DrawTextIn(Field(kFieldDebug), text, kTimeStyle);
    } else if (gBar.mode != 2 && Meets(Field(kFieldTime), dirty)) {
        if (gBar.mode == 1) {
            DrawTextIn(Field(kFieldTime), v.playerName != nullptr ? v.playerName : "", kNameStyle);
        } else {
            StatusFormatTime(v.levelSeconds, text, sizeof text);
            DrawTextIn(Field(kFieldTime), text, kTimeStyle);
        }
    }
    const int goldFrame = StatusGoldFrame(v.theme);
    if (goldFrame >= 0) {
        if (Meets(Field(kFieldGoldIcon), dirty)) {
            DrawIcon(goldFrame, Field(kFieldGoldIcon).left, Field(kFieldGoldIcon).top + 1);
        }
        if (Meets(Field(kFieldGoldText), dirty)) {
            std::snprintf(text, sizeof text, "%d/%d", ShownGold(v), v.goldTotal);
            DrawTextIn(Field(kFieldGoldText), text, kTimeStyle);
        }
    }
    // Everything from here on is written in the small font; DrawBar restores the earlier font
    // after each rectangle.
    FontSetCurrent(gBar.smallFont);
    // The number has no test of its own: its rectangle lies within the icon's, and
    // StatusBarLivesChanged marks the icon's.
    if (v.hasCharacter && Meets(Field(kFieldLivesIcon), dirty)) {
        DrawIcon(v.kind == 1 ? 6 : 7, Field(kFieldLivesIcon).left, Field(kFieldLivesIcon).top);
        if (v.isPlayer) {
            std::snprintf(text, sizeof text, "%d", v.lives);
            DrawTextIn(Field(kFieldLivesText), text, kTimeStyle);
        }
    }
    if (v.isPlayer && Meets(Field(kFieldInventory), dirty)) {
        const int left = Field(kFieldInventory).left;
        const int selected = StatusSlotPosition(v.selectedSlot);
        // The selection frame goes down before the items so that they are drawn over it. Slot 0
        // gives position -1 and no frame.
        if (selected >= 0) {
            DrawIcon(9, left + 1 + kInventoryStep * selected, Field(kFieldInventory).top);
        }
        // Position picks the place and the icon, slot picks the count: slot 1 sits at position 5
        // with frame 15 at x offset 200, yet its count is counts[0]. Slot 2 sits at position 0
        // with frame 10.
        for (int slot = 1; slot <= 6; ++slot) {
            const int p = StatusSlotPosition(slot);
            DrawIcon(10 + p, left + kInventoryStep * p, Field(kFieldInventory).top);
            Rect16 countRect = Field(kFieldInventoryCount);
            Rect16Offset(countRect, kInventoryStep * p, 0);
            const int count = v.counts[slot - 1];
            if (count == 0) {
                DrawTextIn(countRect, "-", kTimeStyle);
            } else {
                std::snprintf(text, sizeof text, "%d", count);
                DrawTextIn(countRect, text, kTimeStyle);
            }
        }
    }
    if (v.isPlayer && Meets(Field(kFieldCarried), dirty)) {
        DrawIcon(StatusCarriedFrame(v.carriedKind, v.carriedCount, v.statusFlags), Field(kFieldCarried).left,
                 Field(kFieldCarried).top);
    }
    if (Meets(Field(kFieldLevel), dirty)) {
        std::snprintf(text, sizeof text, "%d", ShownLevel(v));
        DrawTextIn(Field(kFieldLevel), text, kLevelStyle);
    }
}

void DrawBar(std::uint16_t count, const Rect16* rects) {
    StatusBarValues values;
    // Fetched once per call, so all rectangles of one update show the same state.
    gValues(gBar.character, values);
    const Canvas canvas = CanvasGetCurrent();
    SpritePackBeginDraw(canvas);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Limits the full-size background picture to the dirty part; it wipes the old text there
        // before the fields are drawn again.
        CanvasSetClip(canvas, &rects[i]);
        const BitmapFontHandle previous = FontSetCurrent(gBar.font);
        SpritePackDraw(nullptr, gBar.back, 0, gBar.x, gBar.y, 0, nullptr);
        DrawFields(rects[i], values);
        FontSetCurrent(previous);
    }
    SpritePackEndDraw();
}

// Like the view, the bar reaches the screen only while the program shows its picture.
void PresentBar(std::uint16_t count, const Rect16* rects) {
    if ((GetRunFlags() & kRunInactive) != 0) {
        return;
    }
    const Canvas back = GetBackBuffer();
    // Without a back buffer the loop ends before its first step.
    for (std::uint16_t i = 0; i < count && back != 0; ++i) {
        Rect16 cut;
        // Cutting to the bar keeps the copy within the canvas. The same coordinates serve as
        // source and target because the canvas port is the bar's screen rectangle.
        if (Rect16Intersect(cut, rects[i], gBar.rect)) {
            CanvasCopyRectAt(back, cut.left, cut.top, gBar.canvas, cut);
            ScreenCopyToWindow(&cut);
        }
    }
}

} // namespace

// Null brings back the World's own answers, so gValues can be called without a test.
void SetStatusBarValuesHook(StatusBarValuesFn fn) {
    gValues = fn != nullptr ? fn : WorldValues;
}

// Returns the unshifted constant, not the rectangle in gBar. The index is not checked and must be
// below kStatusFieldCount.
const Rect16& StatusFieldRect(int field) {
    return kFieldRects[static_cast<std::size_t>(field)];
}

int StatusSlotPosition(int slot) {
    if (slot < 1 || slot > 6) {
        return -1;
    }
    // Slots 2 to 6 take positions 0 to 4, and slot 1 takes position 5.
    return slot == 1 ? 5 : slot - 2;
}

int StatusGoldFrame(int theme) {
    if (theme < 0 || theme >= static_cast<int>(kGoldFrames.size())) {
        return -1;
    }
    return kGoldFrames[static_cast<std::size_t>(theme)];
}

int StatusCarriedFrame(std::uint8_t kind, int count, std::uint16_t statusFlags) {
    switch (kind) {
    case 8:
        return 18;
    case 9:
        return 16;
    case 10:
        return 19;
    case 12:
        // Counts 0, 1 and 2 give frames 26, 27 and 28; any other count gives 29.
        return count >= 0 && count <= 2 ? 26 + count : 29;
    case 14:
        // Runs backwards: count 3 gives frame 23 and count 0 gives 26. A count outside 0-3 falls
        // back to 23.
        return count >= 0 && count <= 3 ? 23 + (3 - count) : 23;
    case 17:
        return 26;
    case 18:
        return 21;
    case 19:
        return 30;
    case kNoCarriedItem:
        // The first matching flag wins, so the order is a priority: flags 6 hold both 2 and 4 and
        // give frame 20.
        if (statusFlags & 2) {
            return 20;
        }
        if (statusFlags & 4) {
            return 22;
        }
        if (statusFlags & 8) {
            return 31;
        }
        if (statusFlags & 0x40) {
            return 17;
        }
        return -1;
    default:
        return -1;
    }
}

// Reads the values through gValues and touches no canvas or list, so it also works while the bar
// is not running.
void StatusBarDescribe(std::uint16_t characterId, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) {
        return;
    }
    StatusBarValues values;
    gValues(characterId, values);
    // Large enough for the longest clock: 4294967295 seconds make 71582788:15, eleven characters
    // and the terminator.
    char time[16];
    StatusFormatTime(values.levelSeconds, time, sizeof time);
    std::snprintf(buffer, size, "level %d time %s gold %d/%d lives %d", ShownLevel(values), time, ShownGold(values),
                  values.goldTotal, values.isPlayer ? values.lives : 0);
}

void StatusFormatTime(std::uint32_t seconds, char* buffer, std::size_t size) {
    // Minutes are not carried into hours: 125 seconds give 2:05 and 3725 give 62:05.
    std::snprintf(buffer, size, "%u:%02u", static_cast<unsigned>(seconds / 60), static_cast<unsigned>(seconds % 60));
}

int StatusBarStart(std::int16_t x, std::int16_t y) {
    // Makes a second start possible: it frees the earlier resources and puts the fields back in
    // bar coordinates, so the shift below is not added twice.
    StatusBarShutdown();
    gBar.x = x;
    gBar.y = y;
    gBar.rect = MakeRect16(x, y, x + kStatusBarWidth, y + kStatusBarHeight);
    // The size is packed with the height in the upper 16 bits and the width in the lower.
    if (CanvasCreate(&gBar.canvas, static_cast<std::uintptr_t>(kStatusBarHeight) << 16 | kStatusBarWidth,
                     kCanvasOffscreen) == 0) {
        return 0;
    }
    CanvasSetPort(gBar.canvas, &gBar.rect);
    gBar.list = DirtyRectCreate(8, gBar.rect);
    if (gBar.list == 0) {
        CanvasDestroy(&gBar.canvas);
        return 0;
    }
    // The setters below act on the current list, so the bar's list has to be current while they
    // run.
    const DirtyRectList previous = DirtyRectSetCurrent(gBar.list);
    DirtyRectSetScreen(GetBackBuffer());
    DirtyRectSetBuffer(gBar.canvas);
    DirtyRectSetDrawProc(DrawBar);
    DirtyRectSetPresentProc(PresentBar);
    // Marks the whole bar, so the first flush paints it completely.
    DirtyRectAdd(gBar.rect);
    DirtyRectSetCurrent(previous);
    StatusBarLoadPictures();
    for (Rect16& r : gBar.fields) {
        // With y = 440 the time field's 9-28 becomes 449-468, the coordinates in which dirty
        // rectangles arrive.
        Rect16Offset(r, x, y);
    }
    gBar.started = true;
    return 1;
}

void StatusBarLoadPictures() {
    if (gBar.list == 0) {
        return;
    }
    // A handle already held is kept and only a zero one is requested, so repeated calls pick up
    // what failed earlier without taking a second reference.
    gBar.back = gBar.back != 0 ? gBar.back : SpritePackGet(kStatusBarBackPack);
    gBar.icons = gBar.icons != 0 ? gBar.icons : SpritePackGet(kStatusBarIconPack);
    gBar.font = gBar.font != 0 ? gBar.font : FontCreate(kStatusBarFont);
    gBar.smallFont = gBar.smallFont != 0 ? gBar.smallFont : FontCreate(kStatusBarSmallFont);
}

void StatusBarShutdown() {
    if (gBar.canvas == 0 && gBar.list == 0) {
        return;
    }
    // Keeps the current-list setting from naming a list that is about to be destroyed.
    if (DirtyRectGetCurrent() == gBar.list) {
        DirtyRectSetCurrent(0);
    }
    DirtyRectDestroy(&gBar.list);
    CanvasDestroy(&gBar.canvas);
    SpritePackRelease(&gBar.back);
    SpritePackRelease(&gBar.icons);
    FontDestroy(&gBar.font);
    FontDestroy(&gBar.smallFont);
    // Position, mode and character are left alone, so a restarted bar still shows the same
    // character in the same mode.
    gBar.fields = kFieldRects;
    gBar.started = false;
}

void StatusBarSetCharacter(std::uint16_t id) {
    // Marks nothing dirty. Fields change to the new character as they are repainted;
    // StatusBarInvalidate makes all of them follow at the next flush.
    gBar.character = id;
}

std::uint16_t StatusBarCharacter() {
    return gBar.character;
}

void StatusBarTimeChanged() {
    // The clock is on display only in mode 0, so the other modes skip the repaint.
    if (gBar.mode == 0) {
        MarkField(kFieldTime);
    }
}

void StatusBarGoldChanged() {
    MarkField(kFieldGoldText);
}

void StatusBarLivesChanged(std::uint16_t id) {
    MarkFieldFor(id, kFieldLivesIcon);
}

void StatusBarItemsChanged(std::uint16_t id) {
    MarkFieldFor(id, kFieldInventory);
}

void StatusBarCarriedChanged(std::uint16_t id) {
    MarkFieldFor(id, kFieldCarried);
}

void StatusBarLevelChanged() {
    MarkField(kFieldLevel);
}

void StatusBarInvalidateGold() {
    // The gold text lies within this rectangle, so it is redrawn too.
    MarkField(kFieldGoldIcon);
}

void StatusBarInvalidate() {
    if (gBar.list == 0) {
        return;
    }
    const DirtyRectList previous = DirtyRectSetCurrent(gBar.list);
    DirtyRectAdd(gBar.rect);
    DirtyRectSetCurrent(previous);
}

void StatusBarSetMode(std::uint16_t mode) {
    gBar.mode = mode;
    // The whole bar is marked because the debug line covers several fields, and leaving or
    // entering it changes more than the time field.
    StatusBarInvalidate();
}

void StatusBarToggleMode() {
    // Switches between time and name; from the debug mode it returns to the time.
    StatusBarSetMode(gBar.mode == 0 ? 1 : 0);
}

std::uint16_t StatusBarMode() {
    return gBar.mode;
}

void StatusBarFlush() {
    if (gBar.list == 0) {
        return;
    }
    const DirtyRectList previous = DirtyRectSetCurrent(gBar.list);
    DirtyRectFlush();
    DirtyRectSetCurrent(previous);
}

DirtyRectList StatusBarDirtyList() {
    return gBar.list;
}

Rect16 StatusBarRect() {
    return gBar.rect;
}

void StatusBarReset() {
    // Must come before the assignment, which would otherwise overwrite the handles still to be
    // released. Unlike a plain shutdown, the reset also clears mode, character and the values
    // hook.
    StatusBarShutdown();
    gBar = BarState{};
    gValues = WorldValues;
}
