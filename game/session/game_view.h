#pragma once

// The camera of the level display: a rectangle of the screen into which the World is drawn from an
// offscreen view buffer through the view's own dirty list. It follows a character, a cell or a fixed level
// pixel and scrolls the buffer toward it by one of four scroll styles; a scroll moves what the buffer holds
// and redraws only the uncovered strips. The status bar below it is started and flushed with it.
#include <cstdint>

#include "engine/display/canvas.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/geometry.h"
#include "game/world/cell_point.h"
#include "game/world/projection.h"

class CharacterList;
struct World;
struct WorldMaskEntry;

inline constexpr int kGameViewDirtyRects = 32;
inline constexpr std::int16_t kGameViewStatusRows = 40;
inline constexpr std::int16_t kDefaultDeadZoneX = 54;
inline constexpr std::int16_t kDefaultDeadZoneY = 40;
inline constexpr std::int16_t kTrackBoxXY = 30;
inline constexpr std::int16_t kTrackBoxZ = 16;
inline constexpr std::uint16_t kFollowCharacter = 1;
inline constexpr std::uint16_t kFollowCell = 2;
inline constexpr std::uint16_t kFollowLevelPixel = 3;
inline constexpr std::uint16_t kNoFollowedCharacter = 0xFFFF;
inline constexpr int kLevelStartMask = 4;

// What the view asks of the characters and the World's draw; the stand-ins know no character and draw
// with WorldDraw for both kinds of pass.
struct GameViewTarget {
    CellPoint cell;
    Rect16 image;               // the character's image rect in view pixels
    bool enteringLevel = false; // state 800: its picture is not where it will be
};
struct GameViewHooks {
    // false when the character is not in the display list.
    bool (*findTarget)(std::uint16_t id, GameViewTarget& target) = [](std::uint16_t, GameViewTarget&) { return false; };
    void (*drawAll)(const Rect16& rect) = nullptr;
    // Only the layers between the two z values of the tracking box.
    void (*drawLayers)(const Rect16& rect, std::int16_t zNear, std::int16_t zFar) = nullptr;
    // Null: the main window's activation.
    bool (*windowActive)() = nullptr;
};
GameViewHooks& GetGameViewHooks();

// One axis of a tracking shift shaped by a scroll style: 1 eases by an eighth past the dead zone, 2 jumps
// past the dead zone, 4 eases by an eighth everywhere, any other style takes the whole shift.
int GameViewShapeShift(int style, int shift, int deadZone);

// The game program: 640 x 480 cut to the screen, less the status rows. The editor: the screen cut to
// 800 x 600, then to 640 x 480, less 10 rows at the top and 30 at the bottom. 0 on failure.
int GameViewStart();
void GameViewShutdown();
// The main loop's frame reaches the view, its tracking and the bar's clock through the session hooks;
// GameViewStart installs these.
void GameViewInstallSessionHooks();
// The rectangle GameViewStart gives in this program for a screen rectangle.
Rect16 GameViewRectFor(const Rect16& screen);

void GameViewFollowCharacter(std::uint16_t id);
void GameViewFollowCell(const CellPoint& cell);
void GameViewFollowLevelPixel(const LevelPixel& pixel);
bool GameViewIsFollowing(std::uint16_t characterId);
std::uint16_t GameViewFollowMode();

void GameViewTrack(int force);
void GameViewUpdate();
void GameViewInvalidate();
void GameViewInvalidateRect(const Rect16& rect);
void GameViewSetRefreshMode(std::uint16_t mode);
// The present callback of the view's list.
void GameViewPresent(std::uint16_t count, const Rect16* rects);

// Places the level pixel at the view's top-left (the editor keeps its locked point as that scroll offset),
// then stops scrolling.
void GameViewLockAt(const LevelPixel& pixel);
void GameViewUnlock();
// Answers the previous flag.
std::uint16_t GameViewSetScrolling(std::uint16_t on);
std::uint16_t GameViewIsScrolling();
void GameViewSetScrollStyle(std::uint16_t style);
void GameViewAdjustDeadZoneX(std::int16_t delta);
void GameViewAdjustDeadZoneY(std::int16_t delta);
void GameViewGetDeadZone(std::int16_t& x, std::int16_t& y);
void GameViewNudge(std::int16_t dx, std::int16_t dy);
void GameViewResetNudge();
bool GameViewNudgeActive();

void GameViewSetPlayerMask(std::uint16_t on);
void GameViewSelectMask(int index);
int GameViewSelectedMask();
std::uint16_t GameViewPlayerMaskOn();
// The selected mask of the World's list while the player mask is on; null when off or when the index is
// past the list's end (the selection steps modulo 256 and can pass it).
const WorldMaskEntry* GameViewSelectedMaskEntry(const World& world);

// In the game program, when a level's display starts: palette to the buffer, status bar refreshed, player
// mask on, mask 4.
void GameViewLevelDisplayStarts();

// The tracking box: near corner (x + 30, y - 30, z + 16), far corner (x - 30, y + 30, z - 16).
void GameViewGetTrackingBox(std::int16_t box[6]);
Canvas GameViewBuffer();
DirtyRectList GameViewDirtyList();
Rect16 GameViewRect();

// Draw order of the merged walk: z descending, then y ascending, then x descending.
int CompareDrawCells(const CellPoint& a, const CellPoint& b);
// True when the entry comes before the character at a full tie or before it by cell.
bool DrawEntryBeforeCharacter(const CellPoint& entry, std::uint8_t entryOrder, const CellPoint& character,
                              std::uint8_t characterOrder);
// The layer offset of a character's draw entry: -1 one layer up, +1 one layer down, 0 none.
int DrawEntryLayerOffset(bool drawsLayerAbove, bool drawsLayerBelow, std::uint16_t state, std::uint16_t frame);

// The draw pass of one rectangle, run by the World's draw around its volumes: the characters (sorted for
// drawing) and the items are merged in between the volumes by one ordered walk; a character drawn a layer
// away from its cell is drawn only by its draw entry.
void GameViewBeginDraw();
// Draws every pending item and character before the volume's cell, with includeSame also on that cell
// (items of kinds 4 and 16 never on it: they lie over the volume).
void GameViewDrawObjectsBefore(const CellPoint& cell, const Rect16& clip, std::uint16_t includeSame);
// Draws what is still pending and puts the characters back in their position order.
void GameViewEndDraw(const Rect16& clip);
// The draw entries of the pass under way, in draw order; empty outside a pass.
int GameViewDrawEntryCount();
CellPoint GameViewDrawEntryCell(int index);

// The characters the view draws and follows: the World's synced list where it has one, else its actors.
CharacterList* GameViewDisplayList(World& world);
// The followed character's place for the tracking: its cell and its image rect in view pixels.
bool GameViewFindCharacter(std::uint16_t id, GameViewTarget& target);

// Puts the view into the game: started by the game core's start and shut down after the World at its end,
// invalidated and locked by the game events, drawn into the World's draw, and told when a level starts
// (locked at the level's point when the level says so, else following the local character).
void GameViewInstallGameHooks();
// What a started level does to the view and the bar.
void GameViewLevelStarted(World& world);

// Test reset: no view, defaults.
void GameViewReset();
