#pragma once

// The edit half of the level edit view: what a press, a key or a panel button does to the level. A press
// becomes an action by the control panel's tool, the edit mode and the Shift and Control keys; the actions
// place and erase volumes, items and characters by the placing rules, choose the palette object from the
// level, mark cells singly or as boxes, inspect objects, edit Monk waypoints and paths, paste copied
// objects and stamp brushes. The marks, the clipboard, the hidden objects and the brush are kept here;
// the view owns one LevelEdit and hands it the cursor cell.
#include <cstdint>

#include "editor/level_edit_view.h"
#include "game/world/cell_marker_set.h"
#include "game/world/cell_point.h"
#include "game/world/projection.h"

class Character;
class Item;
class ObjectGroup;
class Volume;
struct World;

// Press actions.
inline constexpr std::uint16_t kActionPlace = 1;
inline constexpr std::uint16_t kActionChoose = 2;
inline constexpr std::uint16_t kActionErase = 3;
inline constexpr std::uint16_t kActionMark = 4;
inline constexpr std::uint16_t kActionInspect = 5;
inline constexpr std::uint16_t kActionNone = 6;
inline constexpr std::uint16_t kActionPickPlane = 8;

// Palette categories of the control panel.
inline constexpr std::uint16_t kPaletteVolume = 1;
inline constexpr std::uint16_t kPaletteItem = 2;
inline constexpr std::uint16_t kPaletteCharacter = 3;
inline constexpr std::uint16_t kPaletteBrush = 7;

// The edit modes beside those the view names itself.
inline constexpr std::uint16_t kEditModeVolumePath = 2;
inline constexpr std::uint16_t kEditModeWaypoints = 4;
inline constexpr std::uint16_t kEditModePathDraw = 5;
inline constexpr std::uint16_t kEditModePathErase = 6;

// Palette page buttons a choice or an inspection selects.
inline constexpr std::uint16_t kPageVolume = 531;
inline constexpr std::uint16_t kPageVolumeKind4 = 532;
inline constexpr std::uint16_t kPageVolumeKind5 = 533;
inline constexpr std::uint16_t kPageItem = 534;
inline constexpr std::uint16_t kPageCharacter = 535;

// A box of more cells asks first.
inline constexpr int kBoxMarkLimit = 1000;
// What one marker set can hold: its list counts in 16 bits.
inline constexpr int kBoxMarkMost = 32767;
// Mode 4 toggles waypoints only while fewer cells are marked.
inline constexpr int kWaypointMarkLimit = 80;
// Mode 7 numbers the paths with these frames, starting again after the last.
inline constexpr std::uint16_t kPathFrames = 12;

// The item class of the Monk path marker, which never lies in a solid volume.
inline constexpr std::uint16_t kPathMarkerClass = 172;
inline constexpr std::uint32_t kVolumeKeepsContents = 0x2;

inline constexpr std::uint32_t kFirstBackground = 11000;

// The press's keys: a mouse event carries them in wParam; an auto-repeat carries its timer id there and
// the keys in lParam.
struct PressKeys {
    bool shift = false;
    bool control = false;
};
PressKeys PressKeysOf(std::uintptr_t wParam, std::intptr_t lParam);
std::uint16_t PressAction(std::uint16_t tool, std::uint16_t mode, PressKeys keys);
// Placing and erasing paint while the button is held; every other action takes the first press only.
bool ActionRepeats(std::uint16_t action);

// What the view needs from the control panel and its palette pages. Until they are installed the tool
// is 0 and no page holds an object, so a press does nothing.
struct LevelEditPanelHooks {
    std::uint16_t (*tool)() = [] { return std::uint16_t{0}; };
    std::uint16_t (*category)() = [] { return std::uint16_t{0}; };
    Volume* (*currentVolume)() = [] { return static_cast<Volume*>(nullptr); };
    Item* (*currentItem)() = [] { return static_cast<Item*>(nullptr); };
    Character* (*currentCharacter)() = [] { return static_cast<Character*>(nullptr); };
    // The level Monk the character page edits (not its preview copy).
    Character* (*editedMonk)() = [] { return static_cast<Character*>(nullptr); };
    // The character page's path-marker item, of which mode 5 places copies.
    Item* (*pathPiece)() = [] { return static_cast<Item*>(nullptr); };
    void (*selectPage)(std::uint16_t button, std::uint16_t category) = [](std::uint16_t, std::uint16_t) {};
    // The pages take copies of a chosen volume or item; the character page shows the character itself.
    void (*volumePageTake)(const Volume& volume) = [](const Volume&) {};
    void (*itemPageTake)(const Item& item) = [](const Item&) {};
    void (*characterPageShow)(Character& character) = [](Character&) {};
    void (*monkPageShow)(Character& monk) = [](Character&) {};
    // The volume page's path points: whether the cell may become one, and the level volume it edits.
    bool (*acceptsPathPoint)(const CellPoint& cell) = [](const CellPoint&) { return false; };
    Volume* (*volumeMirror)() = [] { return static_cast<Volume*>(nullptr); };
    void (*setVolumeMirror)(Volume* volume) = [](Volume*) {};
    // A level volume is about to go, or the whole level: what the pages keep of it is let go.
    void (*volumeLeaves)(const Volume* volume) = [](const Volume*) {};
    void (*levelReplaced)() = [] {};
    // The brush-group page's current group.
    ObjectGroup* (*brushGroup)() = [] { return static_cast<ObjectGroup*>(nullptr); };
    // The character page holds no pointer into the level past these: a character erased from it, the
    // level replaced.
    void (*characterLeaves)(const Character* character) = [](const Character*) {};
    void (*characterPageLevelReplaced)() = [] {};
};
const LevelEditPanelHooks& GetLevelEditPanelHooks();
void SetLevelEditPanelHooks(const LevelEditPanelHooks& hooks);
void ResetLevelEditPanelHooks();

class LevelEdit {
public:
    LevelEdit();
    LevelEdit(const LevelEdit&) = delete;
    LevelEdit& operator=(const LevelEdit&) = delete;
    // Takes the markers out of the World and deletes the groups.
    ~LevelEdit();

    std::uint16_t mode = kEditModeNormal;
    std::uint16_t boxMode = 0;
    CellMarkerSet marks;
    CellMarkerSet pastePreview;
    CellMarkerSet brushPreview;
    // The cells of the first pasted and stamped objects: the previews' current markers when they were made.
    CellPoint pasteFrom = kUnsetCell;
    CellPoint brushFrom = kUnsetCell;
    ObjectGroup* clipboard = nullptr; // owns its copies
    ObjectGroup* hidden = nullptr;    // the level's own objects
    ObjectGroup* brush = nullptr;     // owns its copies
    Character* currentMonk = nullptr;
    std::uint16_t copyTheme = 0;
    // The mouse is over the view: the previews of modes 8 and 9 show.
    bool pointerOver = false;
    // What the view does for the edit, with changedContext: after every change to the level it keeps its
    // cursor picture on top; a large box ends box mode and so the axis locks; a picked plane moves the
    // cursor; a key leaves a mode through the editor's own mode change. Each may be null.
    void (*changed)(void* context) = nullptr;
    void (*boxModeEnded)(void* context) = nullptr;
    void (*setCursor)(void* context, const CellPoint& cell) = nullptr;
    void (*setMode)(void* context, std::uint16_t mode) = nullptr;
    void* changedContext = nullptr;
};

// The placing rules. Each places a copy of the object (or, with copy false, the object itself, which is
// then the World's, or deleted when refused) and answers what was placed; null when the rules refuse.
Volume* LevelEditPlaceVolume(LevelEdit& edit, World& world, Volume& volume, const CellPoint& cell, bool copy);
Item* LevelEditPlaceItem(LevelEdit& edit, World& world, Item& item, const CellPoint& cell, bool copy);
Character* LevelEditPlaceCharacter(LevelEdit& edit, World& world, Character& character, const CellPoint& cell,
                                   bool copy);
// The erasing rules: nothing goes from a cell of the hidden group. 1 when something was erased.
int LevelEditEraseVolume(LevelEdit& edit, World& world, const CellPoint& cell);
int LevelEditEraseItem(LevelEdit& edit, World& world, const CellPoint& cell);
int LevelEditEraseCharacter(LevelEdit& edit, World& world, const CellPoint& cell);

// The press: the action of the tool, mode and keys at the cursor. mousePixel is the view pixel under the
// mouse, which action 8 picks from. Answers the action taken (0 for none).
std::uint16_t LevelEditClick(LevelEdit& edit, World& world, const CellPoint& cursor, PressKeys keys, bool firstPress,
                             const LevelPixel& mousePixel);

// Box marking at the cursor (W held, the mark tool).
void LevelEditBoxMark(LevelEdit& edit, const CellPoint& cursor);

// The control panel's buttons over the marks.
void LevelEditFillMarks(LevelEdit& edit, World& world);
void LevelEditEraseMarks(LevelEdit& edit, World& world);
void LevelEditCopyMarks(LevelEdit& edit, World& world);
int LevelEditCanPaste(const LevelEdit& edit, const World& world);
// Copies of the clipboard (paste) or the brush (stamp), shifted by the offset from their preview's
// current marker to the cursor.
void LevelEditPaste(LevelEdit& edit, World& world, const CellPoint& cursor);
void LevelEditStamp(LevelEdit& edit, World& world, const CellPoint& cursor);

// Keys. Char answers 1 for B, H and W (any case); KeyUp answers 1 for W. The view itself handles X, Y
// and Z.
std::uint16_t LevelEditChar(LevelEdit& edit, World& world, std::uint16_t character);
std::uint16_t LevelEditKeyUp(LevelEdit& edit, World& world, std::uint16_t virtualKey);

// The edit mode's change, in the order the view's modes need; the new mode is stored last.
void LevelEditSetMode(LevelEdit& edit, World& world, std::uint16_t newMode, std::uint16_t oldMode);
// Mode 9's start from the brush page: the brush becomes a copy of the page's group.
void LevelEditStartBrush(LevelEdit& edit);
// The previews of modes 8 and 9 show while the mouse is over the view.
void LevelEditShowPreviews(LevelEdit& edit, bool over);
// Around a change of the world theme.
void LevelEditDetachTheme(LevelEdit& edit, World& world);
void LevelEditAttachTheme(LevelEdit& edit, World& world);
// The level is about to be replaced: nothing may point into it afterwards.
void LevelEditLevelReplaced(LevelEdit& edit);
// A character leaves the level: the current Monk is forgotten when it is that one.
void LevelEditCharacterLeaves(LevelEdit& edit, const Character* character);
