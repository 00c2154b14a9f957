#pragma once

// All items of a level in one list, in the drawing order of the isometric view: from the lowest layer
// (largest z) up, within a layer by ascending y, within a row by descending x, and on one cell by kind,
// argument and tag word. The World runs the list once per play step: the simulating side updates every
// item and takes out the used-up ones, the display-only side leaves the bombs to the network records.
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "game/world/cell_point.h"
#include "game/world/item.h"

struct ItemKey {
    CellPoint cell;
    std::uint16_t kind = 0;
    std::uint16_t argument = kItemNoArgument;
    std::uint16_t tag = 0;
};

ItemKey ItemKeyOf(const Item& item);

// Search keys only: kind 0 or kAnyItemAtCell ends the comparison at the cell.
inline constexpr std::uint16_t kAnyItemAtCell = 0xFFFE;
// ItemListFindNth kinds.
inline constexpr std::uint16_t kFindAnyKind = 0xFFFE;       // -2
inline constexpr std::uint16_t kFindAnyButMarkers = 0xFFFD; // -3: every kind but 4 and 13
inline constexpr std::uint16_t kFindAnyValue = 0xFFFF;      // tag or argument
inline constexpr std::int16_t kItemNotFound = -1;

// ItemOrderLess(a, b): a's z smaller; or a's y larger; or a's x smaller; on one cell a's kind, argument,
// tag larger. The list holds the greater items first. With keyWildcards, b is a search key.
int ItemOrderCompare(const ItemKey& a, const ItemKey& b, bool keyWildcards);
bool ItemOrderLess(const ItemKey& a, const ItemKey& b, bool keyWildcards = false);
bool ItemOrderEqual(const ItemKey& a, const ItemKey& b, bool keyWildcards = false);
bool ItemOrderGreater(const ItemKey& a, const ItemKey& b, bool keyWildcards = false);

class ItemList : public SortedPtrList<Item, ItemKey> {
public:
    using SortedPtrList::SortedPtrList;

    std::int16_t foundIndex = kItemNotFound;

protected:
    ItemKey KeyOf(const Item& item) const override { return ItemKeyOf(item); }
    bool Precedes(const ItemKey& a, const ItemKey& b) const override { return ItemOrderGreater(a, b); }
    bool Same(const ItemKey& a, const ItemKey& b) const override { return ItemOrderEqual(a, b); }
};

// owner 0 makes a list that leaves its items alone. Null when memory runs out.
ItemList* NewItemList(std::uint16_t capacity, std::uint16_t growth, int owner);
void DeleteItemList(ItemList*& list);

// Takes the item at the index out (deleting it when the list owns it); a walk of the list's own over it
// goes on with the item that moved into the index.
void ItemListRemoveAt(ItemList& list, int index);
// By identity; false when the item is not in the list.
bool ItemListRemoveItem(ItemList& list, const Item* item);
int ItemListIndexOf(const ItemList& list, const Item* item);

// Binary search by item order (kind 0 any kind at the cell); kinds 0xFFFD and 0xFFFE and a tag 0xFFFF
// walk instead (ItemListFindFirst). Null when none; the found index is kept.
Item* ItemListFind(ItemList& list, const CellPoint& cell, std::uint16_t kind, std::uint16_t argument,
                   std::uint16_t tag);
Item* ItemListFindFirst(ItemList& list, const CellPoint* cell, std::uint16_t kind, std::uint16_t argument,
                        std::uint16_t tag);
// The n-th match (from 0) of a walk from the first item; cell null matches every cell.
Item* ItemListFindNth(ItemList& list, int n, const CellPoint* cell, std::uint16_t kind, std::uint16_t argument,
                      std::uint16_t tag);
std::int16_t ItemListFoundIndex(const ItemList& list);
void ItemListSetFoundIndex(ItemList& list, std::int16_t index);
// The index where an item of that key belongs (or stands).
int ItemListFindSlot(ItemList& list, const ItemKey& key);

// The item at the index sorts before its predecessor or after its successor.
bool ItemListIsOutOfOrder(const ItemList& list, int index);
void ItemListSort(ItemList& list);

// The stream form: i16 count (-1: no list), u16 growth, the item records. 1 with the list read into out
// (null for "no list"); 0 for bad data, with nothing left behind.
int ItemListRead(ByteStream& stream, std::uint8_t version, ItemList*& out);
// A null list writes the count -1.
int ItemListWrite(const ItemList* list, ByteStream& stream, std::uint8_t version);

// One play step of the simulating side: every item updated, used-up items taken out, the order mended.
void ItemListTick(ItemList& list);
// The display-only side: as ItemListTick, but bombs are neither updated nor taken out.
void ItemListTickDisplay(ItemList& list);
// Gives one gold item lying untagged the idle animation.
void ItemListRandomIdle(ItemList& list);
void ItemListResetPassCounter();
// Tells the bombs lying on the cell above that their support opened (1) or closed (2).
void ItemListNotifyBombs(ItemList& list, const CellPoint& cell, std::uint16_t mode);
