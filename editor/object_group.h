#pragma once

// A set of level objects of the three placeable categories: items, characters and volumes. The edit view
// keeps its clipboard and its hidden objects in groups, and the material page's prefabricated pieces are
// groups stored as 'mlt' resources. A group either owns its objects (a clipboard, a loaded piece) or only
// refers to objects living in the World (a selection); all three lists are made the same way.
#include <cstdint>

#include "game/world/cell_point.h"

class Character;
class CharacterList;
class Item;
class ItemList;
class StreamedObjectList;
class Volume;
class CellMarkerSet;
struct ByteStream;
struct World;

inline constexpr std::uint16_t kGroupItemCapacity = 9;
inline constexpr std::uint16_t kGroupItemGrowth = 3;
inline constexpr std::uint16_t kGroupCharacterCapacity = 10;
inline constexpr std::uint16_t kGroupCharacterGrowth = 5;
inline constexpr std::uint16_t kGroupVolumeCapacity = 9;
inline constexpr std::uint16_t kGroupVolumeGrowth = 3;

class ObjectGroup {
public:
    ObjectGroup() = default;
    ObjectGroup(const ObjectGroup&) = delete;
    ObjectGroup& operator=(const ObjectGroup&) = delete;
    ~ObjectGroup();

    ItemList* items = nullptr;
    CharacterList* characters = nullptr;
    StreamedObjectList* volumes = nullptr; // in cell order
    std::uint16_t notOwner = 0;
};

// Where a pasted object goes: the edit view's placing rules. Each places a copy of the object at the cell
// and answers it, or null when the rules refuse the cell.
struct GroupPlacer {
    void* context = nullptr;
    Item* (*item)(void* context, const Item& item, const CellPoint& cell) = nullptr;
    Character* (*character)(void* context, const Character& character, const CellPoint& cell) = nullptr;
    Volume* (*volume)(void* context, const Volume& volume, const CellPoint& cell) = nullptr;
};

// The three empty lists; null when memory runs out.
ObjectGroup* NewObjectGroup(std::uint16_t notOwner);
// Owning lists destroy their objects.
void DeleteObjectGroup(ObjectGroup*& group);

ItemList* ObjectGroupItems(const ObjectGroup& group);
CharacterList* ObjectGroupCharacters(const ObjectGroup& group);
StreamedObjectList* ObjectGroupVolumes(const ObjectGroup& group);
bool ObjectGroupIsNotOwner(const ObjectGroup& group);

// A group of the same kind holding a clone of every object; null when memory runs out.
ObjectGroup* ObjectGroupClone(const ObjectGroup& group);
// At every marker's cell the World's first item that is neither a marker nor a path marker, its character
// and its volume join the group (cloned when the group owns its objects).
void ObjectGroupCollectAt(ObjectGroup& group, const CellMarkerSet& markers, World& world);
// Empties the lists and leaves the objects alone.
void ObjectGroupForget(ObjectGroup& group);
// Empties the lists, destroying the objects when the group owns them.
void ObjectGroupClear(ObjectGroup& group);
bool ObjectGroupIsEmpty(const ObjectGroup& group);
bool ObjectGroupHasAt(const ObjectGroup& group, const CellPoint& cell);
// Copies of the items, then the characters, then the volumes go to their cell plus the offset through the
// placer; cells that leave the edit grid are skipped. A copied Monk takes its path along.
void ObjectGroupPaste(const ObjectGroup& group, int dx, int dy, int dz, const GroupPlacer& placer);
// Non-zero hides the objects (volumes become fully translucent), zero shows them again.
void ObjectGroupHideAll(ObjectGroup& group, std::uint16_t mode);
// A new marker set with a marker (frame 0) at every object's cell; null when memory runs out. The caller
// clears and deletes it.
CellMarkerSet* ObjectGroupToMarkers(const ObjectGroup& group);
// The same markers, added to a set the caller has.
void ObjectGroupMarkInto(const ObjectGroup& group, CellMarkerSet& set);
// The stream form ('mlt'): a FileTag whose version is that of the records, then the item list, the
// character list and the volume list. 1 with the new lists in place of the old ones, which the group then
// owns; 0 for bad data, with the group as it was.
int ObjectGroupRead(ObjectGroup& group, ByteStream& stream);
int ObjectGroupWrite(const ObjectGroup& group, ByteStream& stream, std::uint8_t version);
void ObjectGroupReleaseGraphics(ObjectGroup& group);
void ObjectGroupReloadGraphics(ObjectGroup& group, std::uint16_t theme);
