/*
 * Holds a set of items, characters and volumes as one unit that can be collected from the level,
 * cloned, pasted at an offset, hidden, marked and stored in a stream. The notOwner flag governs
 * the whole group: an owning group keeps clones and deletes them, while the other kind only refers
 * to objects that live elsewhere. NewObjectGroup and ObjectGroupRead build all three lists before
 * handing them over through TakeLists, so the other functions use the lists without null checks.
 * Pasting leaves the actual placing to callbacks from the caller.
 */
#include "editor/object_group.h"

#include <new>
#include <utility>

#include "editor/edit_cells.h"
#include "editor/monk_edit.h"
#include "engine/core/byte_stream.h"
#include "engine/core/file_tag.h"
#include "game/world/cell_marker_set.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/image_element.h"
#include "game/world/item.h"
#include "game/world/item_list.h"
#include "game/world/volume.h"
#include "game/world/volume_map.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"

namespace {

// The three lists of a group, made together so that a group is never half built.
struct GroupLists {
    ItemList* items = nullptr;
    CharacterList* characters = nullptr;
    StreamedObjectList* volumes = nullptr;

    // Also used on partly built sets, where some of the lists are still null.
    void Free() {
        DeleteItemList(items);
        DeleteCharacterList(characters);
        DeleteStreamedObjectList(volumes);
    }
};

bool MakeLists(GroupLists& lists, std::uint16_t notOwner) {
    // The item list takes the opposite flag from the other two: for an owning group, notOwner is
    // 0, so it gets 1 while they get 0.
    lists.items = NewItemList(kGroupItemCapacity, kGroupItemGrowth, notOwner != 0 ? 0 : 1);
    lists.characters = NewCharacterList(0, notOwner, kGroupCharacterCapacity, kGroupCharacterGrowth);
    lists.volumes = NewStreamedObjectList(notOwner, kGroupVolumeCapacity, kGroupVolumeGrowth);
    // One failed allocation gives up the whole set, and the lists that were made are freed.
    if (lists.items == nullptr || lists.characters == nullptr || lists.volumes == nullptr) {
        lists.Free();
        return false;
    }
    return true;
}

// Frees the group's old lists, then empties the source so that each list has a single holder and a
// later Free on the source cannot delete what the group now uses.
void TakeLists(ObjectGroup& group, GroupLists& lists) {
    GroupLists old{group.items, group.characters, group.volumes};
    old.Free();
    group.items = lists.items;
    group.characters = lists.characters;
    group.volumes = lists.volumes;
    lists = GroupLists{};
}

// An owning group keeps its own copy; a list that cannot take it leaves the copy to be deleted here.
void AddItem(ObjectGroup& group, Item& item) {
    // In a group that does not own, the member is the caller's own object, which is why a failed
    // insert must not delete it.
    Item* member = group.notOwner != 0 ? &item : item.Clone();
    if (member != nullptr && group.items->Insert(member) == 0 && group.notOwner == 0) {
        delete member;
    }
}

void AddCharacter(ObjectGroup& group, Character& character) {
    Character* member = group.notOwner != 0 ? &character : character.Clone();
    if (member != nullptr && CharacterListInsertKeep(*group.characters, member) == 0 && group.notOwner == 0) {
        delete member;
    }
}

void AddVolume(ObjectGroup& group, Volume& volume) {
    Volume* member = group.notOwner != 0 ? &volume : volume.Clone();
    if (member != nullptr && group.volumes->Insert(member) == 0 && group.notOwner == 0) {
        delete member;
    }
}

} // namespace

ObjectGroup::~ObjectGroup() {
    GroupLists lists{items, characters, volumes};
    lists.Free();
}

ObjectGroup* NewObjectGroup(std::uint16_t notOwner) {
    auto* group = new (std::nothrow) ObjectGroup();
    if (group == nullptr) {
        return nullptr;
    }
    // Stored as exactly 0 or 1, and set before the lists are made because they take their
    // ownership from it.
    group->notOwner = notOwner != 0 ? 1 : 0;
    GroupLists lists;
    if (!MakeLists(lists, group->notOwner)) {
        delete group;
        return nullptr;
    }
    TakeLists(*group, lists);
    return group;
}

// Takes the pointer by reference and nulls it, so the caller is not left with a dangling one; a
// null group is fine.
void DeleteObjectGroup(ObjectGroup*& group) {
    delete group;
    group = nullptr;
}

ItemList* ObjectGroupItems(const ObjectGroup& group) {
    return group.items;
}

CharacterList* ObjectGroupCharacters(const ObjectGroup& group) {
    return group.characters;
}

StreamedObjectList* ObjectGroupVolumes(const ObjectGroup& group) {
    return group.volumes;
}

bool ObjectGroupIsNotOwner(const ObjectGroup& group) {
    return group.notOwner != 0;
}

// Members that cannot be copied or inserted are left out and the clone is still returned, so it
// can hold fewer objects than the source. Null means the group itself could not be made.
ObjectGroup* ObjectGroupClone(const ObjectGroup& group) {
    ObjectGroup* copy = NewObjectGroup(group.notOwner);
    if (copy == nullptr) {
        return nullptr;
    }
    // A clone of a not-owning group refers to the same objects; an owning one copies them.
    for (int i = 0; i < group.items->count; ++i) {
        AddItem(*copy, *group.items->Get(i));
    }
    for (int i = 0; i < group.characters->count; ++i) {
        AddCharacter(*copy, *group.characters->Get(i));
    }
    for (int i = 0; i < group.volumes->count; ++i) {
        AddVolume(*copy, *group.volumes->Get(i));
    }
    return copy;
}

// Takes at most one item, one character and one volume for each marker, and adds to what the group
// already holds. An owning group gets clones, so later edits in the world do not reach it.
void ObjectGroupCollectAt(ObjectGroup& group, const CellMarkerSet& markers, World& world) {
    for (int i = 0; i < markers.markers.count; ++i) {
        const CellPoint cell = markers.markers.Get(i)->cell;
        if (world.items != nullptr) {
            if (Item* item = EditItemAt(*world.items, cell)) {
                AddItem(group, *item);
            }
        }
        if (Character* character = WorldFindCharacterAt(world, cell)) {
            AddCharacter(group, *character);
        }
        if (world.level != nullptr) {
            if (Volume* volume = FindVolumeAt(*world.level, cell)) {
                AddVolume(group, *volume);
            }
        }
    }
}

void ObjectGroupForget(ObjectGroup& group) {
    // The slots go without their elements: the lists' own removal would delete an owning group's members.
    for (PtrArray* list : {static_cast<PtrArray*>(group.items), static_cast<PtrArray*>(group.characters),
                           static_cast<PtrArray*>(group.volumes)}) {
        PtrArrayReleaseSlots(*list);
    }
}

// Empties the lists but keeps them, so the group can be filled again; an owning group's members
// are deleted with their slots.
void ObjectGroupClear(ObjectGroup& group) {
    group.items->RemoveAll();
    group.characters->RemoveAll();
    group.volumes->RemoveAll();
}

bool ObjectGroupIsEmpty(const ObjectGroup& group) {
    return group.items->count == 0 && group.characters->count == 0 && group.volumes->count == 0;
}

// Compares the one cell stored in each object, so a volume is found by that cell and not by others
// it may cover.
bool ObjectGroupHasAt(const ObjectGroup& group, const CellPoint& cell) {
    for (int i = 0; i < group.items->count; ++i) {
        if (group.items->Get(i)->cell == cell) {
            return true;
        }
    }
    for (int i = 0; i < group.characters->count; ++i) {
        if (group.characters->Get(i)->position == cell) {
            return true;
        }
    }
    for (int i = 0; i < group.volumes->count; ++i) {
        if (group.volumes->Get(i)->cell == cell) {
            return true;
        }
    }
    return false;
}

// Offsets are relative to each member's stored cell: with dx 5, an item at x 10 is offered to the
// placer at x 15. Members for which EditCellOffset fails are skipped and the rest are still
// placed. A null callback leaves out its whole kind.
void ObjectGroupPaste(const ObjectGroup& group, int dx, int dy, int dz, const GroupPlacer& placer) {
    CellPoint cell;
    for (int i = 0; i < group.items->count && placer.item != nullptr; ++i) {
        const Item& item = *group.items->Get(i);
        if (EditCellOffset(item.cell, dx, dy, dz, cell)) {
            placer.item(placer.context, item, cell);
        }
    }
    for (int i = 0; i < group.characters->count && placer.character != nullptr; ++i) {
        const Character& character = *group.characters->Get(i);
        if (!EditCellOffset(character.position, dx, dy, dz, cell)) {
            continue;
        }
        Character* placed = placer.character(placer.context, character, cell);
        // The placed Monk's waypoints and path still have the source's coordinates, so they are
        // moved by the same offset as the Monk. The placer may return null, and then there is
        // nothing to move.
        if (placed != nullptr && CharacterIsMonk(*placed)) {
            GetMonkEditHooks().movePathBy(*placed, static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy),
                                          static_cast<std::int16_t>(dz));
        }
    }
    for (int i = 0; i < group.volumes->count && placer.volume != nullptr; ++i) {
        const Volume& volume = *group.volumes->Get(i);
        if (EditCellOffset(volume.cell, dx, dy, dz, cell)) {
            placer.volume(placer.context, volume, cell);
        }
    }
}

void ObjectGroupHideAll(ObjectGroup& group, std::uint16_t mode) {
    ShowCellMarkerWaitCursor(true);
    for (int i = 0; i < group.items->count; ++i) {
        group.items->Get(i)->SetHidden(mode, 1);
    }
    for (int i = 0; i < group.characters->count; ++i) {
        group.characters->Get(i)->SetHidden(mode, 1);
    }
    for (int i = 0; i < group.volumes->count; ++i) {
        // Volumes have no hidden flag here; any mode but 0 sets their translucency to 100, and 0
        // sets it back to 0.
        VolumeSetTranslucency(*group.volumes->Get(i), mode != 0 ? 100 : 0, 1);
    }
    ShowCellMarkerWaitCursor(false);
}

// The caller owns the new set; null means it could not be allocated.
CellMarkerSet* ObjectGroupToMarkers(const ObjectGroup& group) {
    auto* set = new (std::nothrow) CellMarkerSet();
    if (set != nullptr) {
        ObjectGroupMarkInto(group, *set);
    }
    return set;
}

// Adds to the markers already in the set, so the cells of several groups can be gathered in one.
void ObjectGroupMarkInto(const ObjectGroup& group, CellMarkerSet& set) {
    for (int i = 0; i < group.items->count; ++i) {
        CellMarkerSetAdd(set, group.items->Get(i)->cell, 0);
    }
    for (int i = 0; i < group.characters->count; ++i) {
        CellMarkerSetAdd(set, group.characters->Get(i)->position, 0);
    }
    for (int i = 0; i < group.volumes->count; ++i) {
        CellMarkerSetAdd(set, group.volumes->Get(i)->cell, 0);
    }
}

int ObjectGroupRead(ObjectGroup& group, ByteStream& stream) {
    // The tag gives the byte order and the record version; pieces were stored under more than one kind.
    FileTag tag = 0;
    if (ByteStreamReadTag(stream, kFileTagAnyKind, tag) != FileTagStatus::kOk) {
        return 0;
    }
    const std::uint8_t version = FileTagVersion(tag);
    // Everything is read into this temporary set first, so each failure below returns 0 with the
    // group still as it was.
    GroupLists read;
    // The order of items, characters and volumes must match ObjectGroupWrite, and the first
    // failure stops the reading.
    if (ItemListRead(stream, version, read.items) == 0 || ReadCharacterList(stream, version, read.characters) == 0 ||
        StreamedObjectListRead(stream, version, read.volumes) == 0) {
        read.Free();
        return 0;
    }
    // A stored "no list" still becomes an empty list, so that the group's lists always exist.
    GroupLists empty;
    if (!MakeLists(empty, 0)) {
        read.Free();
        return 0;
    }
    // Swapping puts the null into the spare set: if only the volumes were absent, the group gets
    // the empty volume list and the Free below deletes the two unused ones.
    if (read.items == nullptr) {
        std::swap(read.items, empty.items);
    }
    if (read.characters == nullptr) {
        std::swap(read.characters, empty.characters);
    }
    if (read.volumes == nullptr) {
        std::swap(read.volumes, empty.volumes);
    }
    empty.Free();
    // What was read is the group's own, whatever it referred to before.
    TakeLists(group, read);
    group.notOwner = 0;
    return 1;
}

int ObjectGroupWrite(const ObjectGroup& group, ByteStream& stream, std::uint8_t version) {
    ByteStreamWriteTag(stream, kTagKindObjectGroup, version);
    // The stream is checked last, which also catches a failure while the tag was written. A failed
    // write may leave part of the record in the stream.
    return ItemListWrite(group.items, stream, version) != 0 &&
                   WriteCharacterList(group.characters, stream, version) != 0 &&
                   StreamedObjectListWrite(group.volumes, stream, version) != 0 && !ByteStreamFailed(stream)
               ? 1
               : 0;
}

// Only items and volumes give up their images here; characters are left alone, as they are in
// ObjectGroupReloadGraphics.
void ObjectGroupReleaseGraphics(ObjectGroup& group) {
    for (int i = 0; i < group.items->count; ++i) {
        ImageElementReleaseImage(*group.items->Get(i));
    }
    for (int i = 0; i < group.volumes->count; ++i) {
        VolumeReleaseImages(*group.volumes->Get(i));
    }
}

// The theme matters only to the volumes, whose skins are replaced; items refresh the image they
// already refer to.
void ObjectGroupReloadGraphics(ObjectGroup& group, std::uint16_t theme) {
    for (int i = 0; i < group.items->count; ++i) {
        ImageElementRefreshImage(*group.items->Get(i));
    }
    for (int i = 0; i < group.volumes->count; ++i) {
        group.volumes->Get(i)->ReplaceSkins(theme);
    }
}
