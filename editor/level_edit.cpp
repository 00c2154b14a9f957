/*
 * Carries out the level editor's edits on the World: a press becomes an action from the tool, the
 * mode and the held keys, and that action places, erases, marks or inspects at the cursor cell.
 * What to place and which page to show come from the panel hooks, while marks, clipboard, brush,
 * hidden objects and the current Monk live in the LevelEdit. Clicks, fills, pastes and brush
 * stamps end in the same three place functions, which clear the cell, add the object and report
 * the change. Pointers to a volume or character must be let go before the World removes it.
 */
#include "editor/level_edit.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "editor/edit_cells.h"
#include "editor/editor_boxes.h"
#include "editor/monk_edit.h"
#include "editor/object_group.h"
#include "editor/palette_cells.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/ui/widget.h"
#include "game/session/game_view.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/item.h"
#include "game/world/item_kinds.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/point_set.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "game/world/volume_skin.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"

namespace {

// One set of hooks serves every LevelEdit. The code below calls them without testing first, so
// whatever is installed must be callable throughout.
LevelEditPanelHooks gPanel;

constexpr std::uintptr_t kPressShift = 4;
constexpr std::uintptr_t kPressControl = 8;
constexpr std::uint16_t kVirtualKeyBackquote = 0xC0;

// The World changes under the game view's dirty list, so that what the edit touches is redrawn.
class ViewDirtyScope {
public:
    // The list that was current is kept and put back on leaving, so scopes may nest: an inner one
    // restores the outer one's list. Copying is barred because a second destructor would restore
    // it again at the wrong time.
    ViewDirtyScope() : previous_(DirtyRectSetCurrent(GameViewDirtyList())) {}
    ~ViewDirtyScope() { DirtyRectSetCurrent(previous_); }
    ViewDirtyScope(const ViewDirtyScope&) = delete;
    ViewDirtyScope& operator=(const ViewDirtyScope&) = delete;

private:
    DirtyRectList previous_;
};

// Each edit of the World ends here. The level's made flag is cleared, then the owner is told if it
// asked to be; changedContext is the context handed to the other LevelEdit callbacks too.
void Changed(LevelEdit& edit, World& world) {
    if (world.level != nullptr) {
        world.level->made = 0;
    }
    if (edit.changed != nullptr) {
        edit.changed(edit.changedContext);
    }
}

// A cell holding a hidden object is locked: the place and erase functions refuse it, so nothing
// can replace an object the user cannot see.
bool IsHiddenCell(const LevelEdit& edit, const CellPoint& cell) {
    return edit.hidden != nullptr && ObjectGroupHasAt(*edit.hidden, cell);
}

bool ModeIn(std::uint16_t mode, std::initializer_list<std::uint16_t> modes) {
    for (std::uint16_t m : modes) {
        if (m == mode) {
            return true;
        }
    }
    return false;
}

// Wherever the view speaks of the item at a cell, markers and Monk path markers do not count.
Item* ItemAt(World& world, const CellPoint& cell) {
    return world.items != nullptr ? EditItemAt(*world.items, cell) : nullptr;
}

Volume* VolumeAt(World& world, const CellPoint& cell) {
    return world.level != nullptr ? FindVolumeAt(*world.level, cell) : nullptr;
}

// A volume with this flag can share its cell with an item or a character. One without it pushes
// them out when placed, and is itself removed when one of them is placed there.
bool KeepsContents(const Volume& volume) {
    return (volume.volumeFlags & kVolumeKeepsContents) != 0;
}

// The objects' own removal, without the hidden-cell check the erasing rules add.
void RemoveVolume(World& world, const CellPoint& cell) {
    if (const Volume* volume = VolumeAt(world, cell); volume != nullptr) {
        // Nothing that mirrors or edits the volume may touch it once it is gone.
        VolumeCellsForgetMirror(volume);
        gPanel.volumeLeaves(volume);
    }
    WorldRemoveVolume(world, cell);
}

void RemoveItem(World& world, Item* item) {
    if (item != nullptr) {
        // Invalidated while the item still exists and knows its place; after the removal the
        // pointer must not be used.
        item->Invalidate();
        WorldRemoveItemFromWorld(world, item);
    }
}

void RemoveCharacter(LevelEdit& edit, World& world, Character* character) {
    if (character == nullptr) {
        return;
    }
    // The panel and currentMonk compare by pointer, so they must let go before the World removes
    // the character.
    LevelEditCharacterLeaves(edit, character);
    WorldRemoveCharacter(world, character->id);
}

// One more than the highest id in use, skipping characters without an id. With ids 0, 1 and 5 it
// gives 6, leaving the gaps alone; with no characters it gives 0, since the search starts at -1.
std::uint16_t NextCharacterId(World& world) {
    int highest = -1;
    for (int i = 0; world.actors != nullptr && i < world.actors->count; ++i) {
        const std::uint16_t id = world.actors->Get(i)->id;
        if (id != kCharacterNoId && id > highest) {
            highest = id;
        }
    }
    return static_cast<std::uint16_t>(highest + 1);
}

void MarkOnly(LevelEdit& edit, const CellPoint& cell) {
    CellMarkerSetClear(edit.marks);
    CellMarkerSetAdd(edit.marks, cell, 0);
}

// Adds to the marks already there, so the caller decides whether to clear first. Pruning comes
// before the count is taken, because it may shorten the list that the loop indexes.
void MarkWaypoints(LevelEdit& edit, Character& monk) {
    const MonkEditHooks& monks = GetMonkEditHooks();
    monks.pruneWaypoints(monk);
    const int n = monks.waypointCount(monk);
    for (int i = 0; i < n; ++i) {
        CellMarkerSetAdd(edit.marks, monks.waypointAt(monk, i), 0);
    }
}

void ToggleMark(LevelEdit& edit, const CellPoint& cell) {
    // The removal doubles as the test: it fails when the cell carries no mark, and then one is
    // added.
    if (!CellMarkerSetRemove(edit.marks, cell)) {
        CellMarkerSetAdd(edit.marks, cell, 0);
    }
}

// Carries both the edit and the World through the placer's single context pointer.
struct PlaceTarget {
    LevelEdit* edit;
    World* world;
};

// Adapts the place functions to the group's callbacks. The placer keeps a pointer to target, so
// target must outlive it. Casting const away is sound here because copy is true: the group's
// object is cloned and the clone is what gets positioned and added.
GroupPlacer PlacerFor(PlaceTarget& target) {
    GroupPlacer placer;
    placer.context = &target;
    placer.item = [](void* context, const Item& item, const CellPoint& cell) {
        auto* t = static_cast<PlaceTarget*>(context);
        return LevelEditPlaceItem(*t->edit, *t->world, const_cast<Item&>(item), cell, true);
    };
    placer.character = [](void* context, const Character& character, const CellPoint& cell) {
        auto* t = static_cast<PlaceTarget*>(context);
        return LevelEditPlaceCharacter(*t->edit, *t->world, const_cast<Character&>(character), cell, true);
    };
    placer.volume = [](void* context, const Volume& volume, const CellPoint& cell) {
        auto* t = static_cast<PlaceTarget*>(context);
        return LevelEditPlaceVolume(*t->edit, *t->world, const_cast<Volume&>(volume), cell, true);
    };
    return placer;
}

// The offset from the preview's first cell (where its current marker stood when the preview was made) to
// the cursor; false without a current marker.
// The preview follows the cursor and shows where the copies go: they move by the offset from the cell of
// the first object (the preview's current marker when it was made) to the cursor.
bool PreviewOffset(const CellMarkerSet& preview, const CellPoint& from, const CellPoint& cursor, int& dx, int& dy,
                   int& dz) {
    if (preview.current == nullptr) {
        return false;
    }
    // With the first object at (5, 5, 1) and the cursor at (8, 4, 1) the offset is (3, -1, 0), and
    // each copy lands that far from its original cell.
    dx = cursor.x - from.x;
    dy = cursor.y - from.y;
    dz = cursor.z - from.z;
    return true;
}

// from: where the first marker (the current one) was made, that is the cell of the first object.
void MakePreview(LevelEdit& edit, CellMarkerSet& preview, const ObjectGroup* group, CellPoint& from) {
    // Rebuilds the preview from nothing. Sorting comes before the selection, so that the first
    // marker in sorted order becomes the current one and gives the origin. A null or empty group
    // leaves no current marker, and PreviewOffset then refuses to paste. The markers start hidden
    // unless the pointer is over the view.
    CellMarkerSetClear(preview);
    from = kUnsetCell;
    if (group == nullptr) {
        return;
    }
    ObjectGroupMarkInto(*group, preview);
    CellMarkerSetSort(preview);
    CellMarkerSetSelect(preview, preview.markers.count > 0 ? preview.markers.Get(0) : nullptr);
    CellMarkerSetGetCurrentCell(preview, from);
    CellMarkerSetHideAll(preview, edit.pointerOver ? 0 : 1);
}

// Takes what lies under the cursor into the palette. Where a cell holds several objects, the
// volume wins over the item and the item over the character; an empty cell changes nothing.
void Choose(World& world, const CellPoint& cursor) {
    if (Volume* volume = VolumeAt(world, cursor)) {
        std::uint16_t button = kPageVolume;
        // The volume's kind picks the page button, while the palette category stays the same.
        if (volume->kind == 4) {
            button = kPageVolumeKind4;
        } else if (volume->kind == 5 || volume->kind == 9) {
            button = kPageVolumeKind5;
        }
        // The page is selected before it is given the object to show.
        gPanel.selectPage(button, kPaletteVolume);
        gPanel.volumePageTake(*volume);
    } else if (Item* item = ItemAt(world, cursor)) {
        gPanel.selectPage(kPageItem, kPaletteItem);
        gPanel.itemPageTake(*item);
    } else if (Character* character = WorldFindCharacterAt(world, cursor)) {
        gPanel.selectPage(kPageCharacter, kPaletteCharacter);
        gPanel.characterPageShow(*character);
    }
}

// Paste mode is tested first, so a held box key does not turn a paste into a selection.
void Mark(LevelEdit& edit, World& world, const CellPoint& cursor) {
    if (edit.mode == kEditModePaste) {
        LevelEditPaste(edit, world, cursor);
    } else if (edit.boxMode != 0) {
        LevelEditBoxMark(edit, cursor);
    } else {
        ToggleMark(edit, cursor);
    }
}

// Here the character wins over the volume, the reverse of Choose, so one standing in a volume that
// keeps its contents can still be reached. An empty cell leaves the marks as they were.
void InspectObject(LevelEdit& edit, World& world, const CellPoint& cursor) {
    if (Character* character = WorldFindCharacterAt(world, cursor)) {
        MarkOnly(edit, cursor);
        gPanel.selectPage(kPageCharacter, kPaletteCharacter);
        gPanel.characterPageShow(*character);
        if (CharacterIsMonk(*character)) {
            // A Monk also gets its own page, and its waypoints are marked beside its cell.
            gPanel.monkPageShow(*character);
            MarkWaypoints(edit, *character);
        }
        return;
    }
    Volume* volume = VolumeAt(world, cursor);
    if (volume == nullptr) {
        return;
    }
    MarkOnly(edit, cursor);
    gPanel.selectPage(kPageVolume, kPaletteVolume);
    gPanel.volumePageTake(*volume);
    gPanel.setVolumeMirror(volume);
    // The cells of the volume's path are marked too, added after its own cell. A volume without
    // such a skin, or whose skin has no path, shows just its own mark.
    if (const PathSkin* skin = VolumeFindPathSkin(*volume, 255); skin != nullptr && skin->path != nullptr) {
        for (int i = 0; i < skin->path->count; ++i) {
            CellMarkerSetAdd(edit.marks, *skin->path->Get(i), 0);
        }
    }
}

// Works in two stages, told apart by whether anything is marked. With no marks, a press on a Monk
// makes it the current one and marks its cell and waypoints. With marks present, a press adds or
// removes a waypoint of that Monk.
void InspectWaypoints(LevelEdit& edit, World& world, const CellPoint& cursor) {
    const MonkEditHooks& monks = GetMonkEditHooks();
    if (CellMarkerSetCount(edit.marks) == 0) {
        Character* monk = WorldFindCharacterOfKindAt(world, cursor, kCharacterMonk);
        if (monk != nullptr) {
            edit.currentMonk = monk;
            CellMarkerSetAdd(edit.marks, cursor, 0);
            MarkWaypoints(edit, *monk);
        }
        return;
    }
    // A waypoint needs an item of kind 2 at the cell. Without one, without a current Monk or with
    // the mark limit reached, the press does nothing.
    if (edit.currentMonk == nullptr || CellMarkerSetCount(edit.marks) >= kWaypointMarkLimit || world.items == nullptr ||
        ItemListFindFirst(*world.items, &cursor, 2, kFindAnyValue, kFindAnyValue) == nullptr) {
        return;
    }
    // The mark and the Monk's waypoint change together, so the marks go on showing the list as it
    // stands.
    if (monks.isWaypoint(*edit.currentMonk, cursor)) {
        monks.removeWaypoint(*edit.currentMonk, cursor);
        CellMarkerSetRemove(edit.marks, cursor);
    } else {
        CellMarkerSetAdd(edit.marks, cursor, 0);
        monks.addWaypoint(*edit.currentMonk, cursor);
    }
}

// Takes the cell off the drawn path: the marker item goes from the World and the cell from the
// current Monk's path. It searches the item list directly because ItemAt passes over path markers.
void ErasePathCell(LevelEdit& edit, World& world, const CellPoint& cursor) {
    if (world.items == nullptr || IsHiddenCell(edit, cursor)) {
        return;
    }
    Item* marker = ItemListFindFirst(*world.items, &cursor, kItemKindPathMark, kFindAnyValue, kFindAnyValue);
    if (marker != nullptr) {
        ViewDirtyScope dirty;
        RemoveItem(world, marker);
        Changed(edit, world);
    }
    // Done even when no marker item was found, so a cell known just to the Monk is cleared as
    // well.
    if (edit.currentMonk != nullptr) {
        GetMonkEditHooks().removePathCell(*edit.currentMonk, cursor);
    }
}

void Inspect(LevelEdit& edit, World& world, const CellPoint& cursor) {
    switch (edit.mode) {
    case kEditModeInspect:
        InspectObject(edit, world, cursor);
        break;
    case kEditModeVolumePath:
        // The panel decides whether the cell extends the path. If it refuses, the press takes the
        // mark away instead, except on the edited volume's own cell, whose mark stays.
        if (gPanel.acceptsPathPoint(cursor)) {
            CellMarkerSetAdd(edit.marks, cursor, 0);
        } else {
            const Volume* edited = gPanel.volumeMirror();
            if (edited == nullptr || !(edited->cell == cursor)) {
                CellMarkerSetRemove(edit.marks, cursor);
            }
        }
        break;
    case kEditModeWaypoints:
        InspectWaypoints(edit, world, cursor);
        break;
    case kEditModePathDraw:
        // The cell joins the Monk's path only once the marker item is in the World, so a refused
        // placement, such as one on a hidden cell, leaves no path cell without a marker.
        if (Item* piece = gPanel.pathPiece(); piece != nullptr && edit.currentMonk != nullptr) {
            if (LevelEditPlaceItem(edit, world, *piece, cursor, true) != nullptr) {
                GetMonkEditHooks().addPathCell(*edit.currentMonk, cursor);
            }
        }
        break;
    case kEditModePathErase:
        ErasePathCell(edit, world, cursor);
        break;
    default:
        break;
    }
}

// The front-most of the volume, character and item drawn under the view pixel: the one drawn last.
bool PickPlane(World& world, const LevelPixel& mousePixel, CellPoint& cell) {
    const Point16 at{mousePixel.x, mousePixel.y};
    bool found = false;
    // Keeps the candidate that draws later. The comparison is strict, so on a tie the earlier one
    // stays, in the order volume, character, item; cell has no meaning until found is set.
    auto consider = [&](const CellPoint& candidate) {
        if (!found || CompareDrawCells(candidate, cell) > 0) {
            cell = candidate;
            found = true;
        }
    };
    if (world.level != nullptr) {
        if (const Volume* volume = VolumeMapHitTest(*world.level, at)) {
            consider(volume->cell);
        }
    }
    for (int i = 0; world.actors != nullptr && i < world.actors->count; ++i) {
        Character* character = world.actors->Get(i);
        if (character->HitTest(&at) != 0) {
            consider(character->position);
        }
    }
    for (int i = 0; world.items != nullptr && i < world.items->count; ++i) {
        Item* item = world.items->Get(i);
        // Both marker kinds are passed over, so a press goes through them to the object behind.
        if (item->kind != kItemKindMarker && item->kind != kItemKindPathMark && item->HitTest(&at) != 0) {
            consider(item->cell);
        }
    }
    return found;
}

} // namespace

PressKeys PressKeysOf(std::uintptr_t wParam, std::intptr_t lParam) {
    // An auto-repeat's wParam is its timer id, whose bit 0x8 would read as Control.
    const std::uintptr_t bits = wParam == kUiRepeatTimer ? static_cast<std::uintptr_t>(lParam) : wParam;
    return PressKeys{(bits & kPressShift) != 0, (bits & kPressControl) != 0};
}

// Control counts in the listed modes and is ignored elsewhere. In normal mode Control chooses,
// Shift picks a plane and both together erase; in paste mode Control alone leaves the tool's own
// action and Control with Shift still picks a plane.
std::uint16_t PressAction(std::uint16_t tool, std::uint16_t mode, PressKeys keys) {
    const bool control = keys.control && ModeIn(mode, {kEditModeNormal, kEditModeSelect, kEditModePathDraw,
                                                       kEditModePathErase, kEditModeBrush});
    if (!keys.shift) {
        return control ? kActionChoose : tool;
    }
    return control ? kActionErase : kActionPickPlane;
}

// Placing and erasing go on while the button is held. LevelEditClick holds the same split: it runs
// these two before its first-press test, so the lists must be changed together.
bool ActionRepeats(std::uint16_t action) {
    return action == kActionPlace || action == kActionErase;
}

const LevelEditPanelHooks& GetLevelEditPanelHooks() {
    return gPanel;
}

void SetLevelEditPanelHooks(const LevelEditPanelHooks& hooks) {
    gPanel = hooks;
}

// Puts back the default hooks, so that none of the installed ones is called afterwards.
void ResetLevelEditPanelHooks() {
    gPanel = LevelEditPanelHooks{};
}

LevelEdit::LevelEdit() : clipboard(NewObjectGroup(0)), hidden(NewObjectGroup(1)), brush(NewObjectGroup(0)) {}

// The marks and previews are cleared first, then the groups go. The hidden group must forget its
// objects before it is deleted, or the deletion could reach into them.
LevelEdit::~LevelEdit() {
    CellMarkerSetClear(marks);
    CellMarkerSetClear(pastePreview);
    CellMarkerSetClear(brushPreview);
    DeleteObjectGroup(clipboard);
    // The hidden objects are the World's, which may already have gone with its level.
    if (hidden != nullptr) {
        ObjectGroupForget(*hidden);
    }
    DeleteObjectGroup(hidden);
    DeleteObjectGroup(brush);
}

// With copy true the caller keeps its volume and a clone is placed. With copy false the volume is
// taken over and deleted on failure, so after a null result the caller must not touch it. Refused
// without a level, on a hidden cell or outside the grid, and then the World is untouched.
Volume* LevelEditPlaceVolume(LevelEdit& edit, World& world, Volume& volume, const CellPoint& cell, bool copy) {
    if (world.level == nullptr || IsHiddenCell(edit, cell) || !EditCellInGrid(cell.x, cell.y, cell.z)) {
        if (!copy) {
            delete &volume;
        }
        return nullptr;
    }
    Volume* placed = copy ? volume.Clone() : &volume;
    if (placed == nullptr) {
        return nullptr;
    }
    ViewDirtyScope dirty;
    // The old volume goes whatever its flags, since a cell holds one. The new volume's flag then
    // decides whether the character and item there may stay.
    RemoveVolume(world, cell);
    if (!KeepsContents(*placed)) {
        RemoveCharacter(edit, world, WorldFindCharacterAt(world, cell));
        RemoveItem(world, ItemAt(world, cell));
    }
    VolumeSetPosition(*placed, cell);
    // By now the cell's old contents are gone, so a failed add is still reported as a change.
    if (WorldAddVolume(world, placed) == 0) {
        delete placed;
        Changed(edit, world);
        return nullptr;
    }
    Changed(edit, world);
    return placed;
}

// With copy false the item is taken over, and a refusal at the first test deletes it. A path
// marker is also refused in a volume that does not keep its contents, whereas another item would
// replace that volume.
Item* LevelEditPlaceItem(LevelEdit& edit, World& world, Item& item, const CellPoint& cell, bool copy) {
    const bool pathMarker = item.TypeId() == kPathMarkerClass;
    const Volume* volume = VolumeAt(world, cell);
    if (IsHiddenCell(edit, cell) || !EditCellInGrid(cell.x, cell.y, cell.z) ||
        (pathMarker && volume != nullptr && !KeepsContents(*volume))) {
        if (!copy) {
            delete &item;
        }
        return nullptr;
    }
    Item* placed = copy ? item.Clone() : &item;
    if (placed == nullptr) {
        return nullptr;
    }
    ViewDirtyScope dirty;
    // The volume pointer is stale after this removal and must not be read again below.
    if (volume != nullptr && !KeepsContents(*volume)) {
        RemoveVolume(world, cell);
    }
    // An ordinary item replaces the ordinary item in its cell. Markers and path markers are laid
    // beside it, so drawing a Monk's path does not eat the floor it runs over.
    Item* old = ItemAt(world, cell);
    if (old != nullptr && old->kind != kItemKindMarker && placed->kind != kItemKindMarker && !pathMarker) {
        RemoveItem(world, old);
    }
    placed->SetCell(cell);
    const int added = WorldAddItem(world, placed);
    Changed(edit, world);
    return added != 0 ? placed : nullptr;
}

// With copy false the character is taken over, keeps its id and is deleted if the first test
// refuses it; with copy true the clone gets a fresh id.
Character* LevelEditPlaceCharacter(LevelEdit& edit, World& world, Character& character, const CellPoint& cell,
                                   bool copy) {
    if (IsHiddenCell(edit, cell) || !EditCellInGrid(cell.x, cell.y, cell.z)) {
        if (!copy) {
            delete &character;
        }
        return nullptr;
    }
    Character* placed = copy ? character.Clone() : &character;
    if (placed == nullptr) {
        return nullptr;
    }
    ViewDirtyScope dirty;
    // A volume that keeps its contents stays and the character shares its cell; another volume
    // makes way.
    if (const Volume* volume = VolumeAt(world, cell); volume != nullptr && !KeepsContents(*volume)) {
        RemoveVolume(world, cell);
    }
    // This comes before the new id is worked out, so the replaced character's id no longer counts
    // towards the highest.
    RemoveCharacter(edit, world, WorldFindCharacterAt(world, cell));
    if (copy) {
        // Ids are unique in the World; a count would repeat one after an erase.
        placed->id = NextCharacterId(world);
    }
    CharacterSetPosition(*placed, cell);
    const int added = WorldAddCharacter(world, placed);
    Changed(edit, world);
    return added != 0 ? placed : nullptr;
}

// The three erase functions work alike: 0 means that the cell is hidden or holds nothing of the
// sort, and nothing was reported; 1 means a removal was made and the change reported.
int LevelEditEraseVolume(LevelEdit& edit, World& world, const CellPoint& cell) {
    if (IsHiddenCell(edit, cell) || VolumeAt(world, cell) == nullptr) {
        return 0;
    }
    ViewDirtyScope dirty;
    RemoveVolume(world, cell);
    Changed(edit, world);
    return 1;
}

int LevelEditEraseItem(LevelEdit& edit, World& world, const CellPoint& cell) {
    Item* item = ItemAt(world, cell);
    if (IsHiddenCell(edit, cell) || item == nullptr) {
        return 0;
    }
    ViewDirtyScope dirty;
    RemoveItem(world, item);
    Changed(edit, world);
    return 1;
}

int LevelEditEraseCharacter(LevelEdit& edit, World& world, const CellPoint& cell) {
    Character* character = WorldFindCharacterAt(world, cell);
    if (IsHiddenCell(edit, cell) || character == nullptr) {
        return 0;
    }
    ViewDirtyScope dirty;
    RemoveCharacter(edit, world, character);
    Changed(edit, world);
    return 1;
}

// Runs one press or one auto-repeat of it. Placing and erasing return their action on repeats too,
// even when the cell refused the object; the others run on the first press, and 0 means that
// nothing was run.
std::uint16_t LevelEditClick(LevelEdit& edit, World& world, const CellPoint& cursor, PressKeys keys, bool firstPress,
                             const LevelPixel& mousePixel) {
    if (world.level != nullptr) {
        world.level->made = 0;
    }
    const std::uint16_t category = gPanel.category();
    const std::uint16_t action = PressAction(gPanel.tool(), edit.mode, keys);
    switch (action) {
    case kActionPlace:
        // The palette category says which of the current objects to place, and a null one places
        // nothing. A brush stamps just in brush mode, because its preview supplies the offset.
        if (category == kPaletteVolume) {
            if (Volume* volume = gPanel.currentVolume()) {
                LevelEditPlaceVolume(edit, world, *volume, cursor, true);
            }
        } else if (category == kPaletteItem) {
            if (Item* item = gPanel.currentItem()) {
                LevelEditPlaceItem(edit, world, *item, cursor, true);
            }
        } else if (category == kPaletteCharacter) {
            if (Character* character = gPanel.currentCharacter()) {
                LevelEditPlaceCharacter(edit, world, *character, cursor, true);
            }
        } else if (category == kPaletteBrush && edit.mode == kEditModeBrush) {
            LevelEditStamp(edit, world, cursor);
        }
        return action;
    case kActionErase:
        // All three kinds are tried, since one cell can hold a volume that keeps its contents
        // together with an item and a character.
        LevelEditEraseVolume(edit, world, cursor);
        LevelEditEraseItem(edit, world, cursor);
        LevelEditEraseCharacter(edit, world, cursor);
        if (edit.mode == kEditModePathDraw || edit.mode == kEditModePathErase) {
            ErasePathCell(edit, world, cursor);
        }
        return action;
    default:
        break;
    }
    // From here on a held button must not repeat: a mark would flip on and off with each tick.
    if (!firstPress) {
        return 0;
    }
    switch (action) {
    case kActionChoose:
        Choose(world, cursor);
        break;
    case kActionMark:
        Mark(edit, world, cursor);
        break;
    case kActionInspect:
        Inspect(edit, world, cursor);
        break;
    case kActionPickPlane: {
        CellPoint cell;
        // The search uses the mouse pixel, not the cursor cell, because its purpose is to move the
        // cursor to the plane of the object seen there.
        if (PickPlane(world, mousePixel, cell) && edit.setCursor != nullptr) {
            edit.setCursor(edit.changedContext, cell);
        }
        break;
    }
    default:
        return 0;
    }
    return action;
}

// The first press sets one corner, and a later press fills the box from the last marked cell to
// the cursor.
void LevelEditBoxMark(LevelEdit& edit, const CellPoint& cursor) {
    if (CellMarkerSetCount(edit.marks) == 0) {
        CellMarkerSetAdd(edit.marks, cursor, 0);
        return;
    }
    CellPoint corner;
    CellMarkerSetGetLastCell(edit.marks, corner);
    // Both corners count, hence the + 1 on each axis: from (2, 3, 0) to (5, 3, 1) is 2 * 1 * 4 = 8
    // cells. The absolute differences let the corners come in either order.
    const int count =
        (std::abs(cursor.z - corner.z) + 1) * (std::abs(cursor.y - corner.y) + 1) * (std::abs(cursor.x - corner.x) + 1);
    if (count > kBoxMarkLimit) {
        // Box mode ends before the prompt opens, whatever the answer, and the owner is told so
        // that it can follow.
        edit.boxMode = 0;
        if (edit.boxModeEnded != nullptr) {
            edit.boxModeEnded(edit.changedContext);
        }
        if (PromptLargeSelection(count, kBoxMarkLimit) == 0) {
            return;
        }
        // A marker set counts in 16 bits: a box it cannot hold whole is not begun.
        if (count > kBoxMarkMost - CellMarkerSetCount(edit.marks)) {
            char text[160];
            std::snprintf(text, sizeof text, "A selection can hold at most %d cells; this box has %d.", kBoxMarkMost,
                          count);
            EditorMessageBox(text, kEditorBoxTitle, kEditorBoxNotice);
            return;
        }
    }
    CellMarkerSetFillBox(edit.marks, corner, cursor);
}

// Puts the palette's current object on each marked cell. One of the three pointers is set at most,
// by the category; with none set, or no marks, it leaves before the wait cursor is shown.
void LevelEditFillMarks(LevelEdit& edit, World& world) {
    if (CellMarkerSetCount(edit.marks) == 0) {
        return;
    }
    Volume* volume = nullptr;
    Item* item = nullptr;
    Character* character = nullptr;
    switch (gPanel.category()) {
    case kPaletteVolume:
        volume = gPanel.currentVolume();
        break;
    case kPaletteItem:
        item = gPanel.currentItem();
        break;
    case kPaletteCharacter:
        character = gPanel.currentCharacter();
        break;
    default:
        break;
    }
    if (volume == nullptr && item == nullptr && character == nullptr) {
        return;
    }
    ShowCellMarkerWaitCursor(true);
    for (int i = 0; i < edit.marks.markers.count; ++i) {
        // The cell is copied out of the marker, so the placement does not hold a reference into
        // the mark list.
        const CellPoint cell = edit.marks.markers.Get(i)->cell;
        if (volume != nullptr) {
            LevelEditPlaceVolume(edit, world, *volume, cell, true);
        } else if (item != nullptr) {
            LevelEditPlaceItem(edit, world, *item, cell, true);
        } else {
            LevelEditPlaceCharacter(edit, world, *character, cell, true);
        }
    }
    ShowCellMarkerWaitCursor(false);
    Changed(edit, world);
}

void LevelEditEraseMarks(LevelEdit& edit, World& world) {
    ShowCellMarkerWaitCursor(true);
    bool any = false;
    for (int i = 0; i < edit.marks.markers.count; ++i) {
        const CellPoint cell = edit.marks.markers.Get(i)->cell;
        // Hidden cells are passed over here as well as in the erase calls, so that a selection
        // made up of them reports no change.
        if (IsHiddenCell(edit, cell)) {
            continue;
        }
        any = true;
        LevelEditEraseVolume(edit, world, cell);
        // Until no item is left, or until a removal removes nothing.
        while (LevelEditEraseItem(edit, world, cell) != 0) {
        }
        LevelEditEraseCharacter(edit, world, cell);
    }
    ShowCellMarkerWaitCursor(false);
    if (any) {
        Changed(edit, world);
    }
}

// Remembers the theme along with the objects, because LevelEditCanPaste compares it with the
// level's. The old clipboard is emptied first, so copying with nothing marked leaves it empty.
void LevelEditCopyMarks(LevelEdit& edit, World& world) {
    edit.copyTheme = world.level != nullptr ? VolumeMapGetTheme(*world.level) : 0;
    if (edit.clipboard == nullptr) {
        return;
    }
    ObjectGroupClear(*edit.clipboard);
    ObjectGroupCollectAt(*edit.clipboard, edit.marks, world);
}

// Needs a level, a clipboard with something in it and the theme the copy was made under.
int LevelEditCanPaste(const LevelEdit& edit, const World& world) {
    return world.level != nullptr && edit.copyTheme == VolumeMapGetTheme(*world.level) && edit.clipboard != nullptr &&
                   !ObjectGroupIsEmpty(*edit.clipboard)
               ? 1
               : 0;
}

// The clipboard is read but not used up, so one copy can be pasted many times. Each object goes
// through the place functions, so hidden cells and cells outside the grid drop out singly while
// the rest are placed.
void LevelEditPaste(LevelEdit& edit, World& world, const CellPoint& cursor) {
    int dx = 0;
    int dy = 0;
    int dz = 0;
    if (LevelEditCanPaste(edit, world) == 0 || !PreviewOffset(edit.pastePreview, edit.pasteFrom, cursor, dx, dy, dz)) {
        return;
    }
    PlaceTarget target{&edit, &world};
    ObjectGroupPaste(*edit.clipboard, dx, dy, dz, PlacerFor(target));
}

void LevelEditStamp(LevelEdit& edit, World& world, const CellPoint& cursor) {
    int dx = 0;
    int dy = 0;
    int dz = 0;
    // Unlike a paste, a stamp makes no theme test. An empty brush has no current preview marker
    // and so stops here.
    if (edit.brush == nullptr || !PreviewOffset(edit.brushPreview, edit.brushFrom, cursor, dx, dy, dz)) {
        return;
    }
    PlaceTarget target{&edit, &world};
    ObjectGroupPaste(*edit.brush, dx, dy, dz, PlacerFor(target));
}

std::uint16_t LevelEditChar(LevelEdit& edit, World& world, std::uint16_t character) {
    switch (character) {
    case 'B':
    case 'b':
        if (world.level != nullptr) {
            const std::uint32_t current = VolumeMapGetBackground(*world.level);
            // Steps to the next background and goes back to the first when the next cannot be set.
            // If the first is already current there is nothing to go back to, and it stays.
            if (LevelSetBackground(*world.level, current + 1) == 0 && current != kFirstBackground) {
                LevelSetBackground(*world.level, kFirstBackground);
            }
            GameViewInvalidate();
            Changed(edit, world);
        }
        return 1;
    case 'H':
    case 'h':
        if (edit.hidden == nullptr) {
            return 1;
        }
        // One key both hides and shows, told apart by whether the group holds anything. Showing
        // must come before forgetting, as the group is what knows the objects.
        if (ObjectGroupIsEmpty(*edit.hidden)) {
            ObjectGroupCollectAt(*edit.hidden, edit.marks, world);
            ObjectGroupHideAll(*edit.hidden, 1);
        } else {
            ObjectGroupHideAll(*edit.hidden, 0);
            ObjectGroupForget(*edit.hidden);
        }
        return 1;
    case 'W':
    case 'w':
        // Holds until the key goes up or an oversized box ends it; setting it again while the key
        // repeats does no harm.
        edit.boxMode = 1;
        return 1;
    default:
        return 0;
    }
}

// Letting go of W ends box mode and uses the key up. The backquote steps back out of a mode but
// still returns 0, so the caller sees it as unhandled.
std::uint16_t LevelEditKeyUp(LevelEdit& edit, World& world, std::uint16_t virtualKey) {
    if (virtualKey == 'W') {
        edit.boxMode = 0;
        return 1;
    }
    if (virtualKey != kVirtualKeyBackquote) {
        return 0;
    }
    // With a setMode callback the whole change is left to the owner, which holds the editor's mode
    // too; without one the mode is changed here directly.
    const auto setMode = [&](std::uint16_t mode) {
        if (edit.setMode != nullptr) {
            edit.setMode(edit.changedContext, mode);
        } else {
            LevelEditSetMode(edit, world, mode, edit.mode);
        }
    };
    // Select mode drops its marks and stays, paste falls back to select, and brush falls back to
    // normal. Other modes ignore the key.
    if (edit.mode == kEditModeSelect) {
        CellMarkerSetClear(edit.marks);
    } else if (edit.mode == kEditModePaste) {
        setMode(kEditModeSelect);
    } else if (edit.mode == kEditModeBrush) {
        CellMarkerSetClear(edit.marks);
        setMode(kEditModeNormal);
    }
    return 0;
}

// Does the leaving work of oldMode and the entering work of newMode, then stores the new mode. The
// old mode is passed in and edit.mode is not read here, so the caller must give the mode really
// being left.
void LevelEditSetMode(LevelEdit& edit, World& world, std::uint16_t newMode, std::uint16_t oldMode) {
    const MonkEditHooks& monks = GetMonkEditHooks();
    if (newMode == kEditModeWaypoints) {
        edit.currentMonk = gPanel.editedMonk();
    }
    if (newMode == kEditModePathDraw && edit.currentMonk != nullptr) {
        monks.showPath(*edit.currentMonk, 0);
    }
    // Drawing and erasing share the displayed path, so it stays up when switching between the two
    // and is hidden on leaving the pair. This must run before currentMonk is cleared below.
    if (((oldMode == kEditModePathDraw && newMode != kEditModePathErase) ||
         (oldMode == kEditModePathErase && newMode != kEditModePathDraw)) &&
        edit.currentMonk != nullptr) {
        monks.hidePath(*edit.currentMonk);
    }
    const std::initializer_list<std::uint16_t> monkModes = {kEditModeInspect, kEditModeVolumePath, kEditModeWaypoints,
                                                            kEditModePathDraw, kEditModePathErase};
    // These modes work on one Monk or volume and hand their marks on to each other. Leaving the
    // whole set drops both the marks and the Monk; moving within it keeps the marks.
    if (ModeIn(oldMode, monkModes) && !ModeIn(newMode, monkModes)) {
        edit.currentMonk = nullptr;
        CellMarkerSetClear(edit.marks);
    }
    // Shows all Monks' paths at once, skipping those without waypoints. Each Monk's own cell is
    // marked with the frame its path uses, so the two can be matched by eye.
    if (newMode == kEditModeMonkPaths && oldMode != kEditModeMonkPaths) {
        std::uint16_t frame = 0;
        for (int i = 0; world.actors != nullptr && i < world.actors->count; ++i) {
            Character& monk = *world.actors->Get(i);
            if (!CharacterIsMonk(monk) || !monks.hasWaypoints(monk)) {
                continue;
            }
            monks.showPath(monk, frame);
            CellMarkerSetAdd(edit.marks, monk.position, frame);
            // Frames are handed out in turn and wrap at kPathFrames, so Monks beyond that number
            // share them.
            frame = static_cast<std::uint16_t>((frame + 1) % kPathFrames);
        }
    } else if (oldMode == kEditModeMonkPaths && newMode != kEditModeMonkPaths) {
        for (int i = 0; world.actors != nullptr && i < world.actors->count; ++i) {
            Character& monk = *world.actors->Get(i);
            // Hides without asking about waypoints, so a Monk that lost them while its path was up
            // is covered too.
            if (CharacterIsMonk(monk)) {
                monks.hidePath(monk);
            }
        }
        CellMarkerSetClear(edit.marks);
    }
    if (oldMode == kEditModeSelect && newMode != kEditModeSelect) {
        edit.currentMonk = nullptr;
        CellMarkerSetClear(edit.marks);
    }
    // The preview is built on entry, from the clipboard as it is then. Setting paste mode again
    // while in it leaves the preview and its origin alone.
    if (newMode == kEditModePaste && oldMode != kEditModePaste) {
        MakePreview(edit, edit.pastePreview, edit.clipboard, edit.pasteFrom);
    } else if (oldMode == kEditModePaste && newMode != kEditModePaste) {
        CellMarkerSetClear(edit.pastePreview);
    }
    // Leaving empties the brush itself as well as its preview, so LevelEditStartBrush has to fill
    // it again for the next use. Entering brush mode builds nothing here.
    if (oldMode == kEditModeBrush && newMode != kEditModeBrush) {
        if (edit.brush != nullptr) {
            ObjectGroupClear(*edit.brush);
        }
        CellMarkerSetClear(edit.brushPreview);
    }
    edit.mode = newMode;
}

// Works on a clone, so later changes to the page's group do not reach the brush. The old brush is
// deleted only once the clone exists; with no page group or a failed clone it stays, and the
// preview is made from it.
void LevelEditStartBrush(LevelEdit& edit) {
    const ObjectGroup* page = gPanel.brushGroup();
    if (page != nullptr) {
        ObjectGroup* copy = ObjectGroupClone(*page);
        if (copy != nullptr) {
            DeleteObjectGroup(edit.brush);
            edit.brush = copy;
        }
    }
    MakePreview(edit, edit.brushPreview, edit.brush, edit.brushFrom);
}

void LevelEditShowPreviews(LevelEdit& edit, bool over) {
    // Remembered in every mode, since a preview made later takes its first visibility from it.
    edit.pointerOver = over;
    if (edit.mode == kEditModePaste) {
        CellMarkerSetHideAll(edit.pastePreview, over ? 0 : 1);
    } else if (edit.mode == kEditModeBrush) {
        CellMarkerSetHideAll(edit.brushPreview, over ? 0 : 1);
    }
}

// Prepares for a theme change: paste mode is left, which drops its preview, and hidden objects
// come back into view. The clipboard is kept for LevelEditAttachTheme.
void LevelEditDetachTheme(LevelEdit& edit, World& world) {
    if (edit.mode == kEditModePaste) {
        if (edit.setMode != nullptr) {
            edit.setMode(edit.changedContext, kEditModeSelect);
        } else {
            LevelEditSetMode(edit, world, kEditModeSelect, edit.mode);
        }
    }
    // Shown before they are forgotten: nothing else would ever show or protect them again.
    if (edit.hidden != nullptr) {
        ObjectGroupHideAll(*edit.hidden, 0);
        ObjectGroupForget(*edit.hidden);
    }
}

// Gives the kept clipboard the new theme's graphics, releasing the old ones first. copyTheme is
// left as it was, so pasting still waits for a level with the theme of the copy.
void LevelEditAttachTheme(LevelEdit& edit, World& world) {
    if (edit.clipboard != nullptr && !ObjectGroupIsEmpty(*edit.clipboard) && world.level != nullptr) {
        ObjectGroupReleaseGraphics(*edit.clipboard);
        ObjectGroupReloadGraphics(*edit.clipboard, VolumeMapGetTheme(*world.level));
    }
}

void LevelEditLevelReplaced(LevelEdit& edit) {
    // The markers and hidden objects were the old level's: let go of them without touching the World.
    CellMarkerSetDestroy(edit.marks);
    CellMarkerSetDestroy(edit.pastePreview);
    CellMarkerSetDestroy(edit.brushPreview);
    if (edit.hidden != nullptr) {
        ObjectGroupForget(*edit.hidden);
    }
    // The Monk belonged to the old level as well, so the pointer is dropped without hiding its
    // path.
    edit.currentMonk = nullptr;
}

// Call this while the character still exists. It frees nothing: the panel and then this edit give
// up their pointers. The null test keeps a null argument from matching an unset currentMonk.
void LevelEditCharacterLeaves(LevelEdit& edit, const Character* character) {
    gPanel.characterLeaves(character);
    if (character != nullptr && character == edit.currentMonk) {
        edit.currentMonk = nullptr;
    }
}
