#pragma once

// What the World does for the items and the editor's cell markers: adding, removing, moving and sorting
// items of its item list. The World installs itself here; until then (and in tests) a plain item list
// stands in for it.
#include <cstdint>

#include "game/world/cell_point.h"
#include "game/world/item_list.h"

class ItemWorld {
public:
    virtual ~ItemWorld() = default;
    // Takes the item; 0 when it could not be added (the item is then deleted).
    virtual int AddItem(Item* item) = 0;
    // Takes the item out and deletes it.
    virtual void RemoveItem(Item* item) = 0;
    // Moves the item to the cell, re-sorting the items when resort is 1.
    virtual void RefreshItem(Item& item, const CellPoint& cell, std::uint16_t resort) = 0;
    virtual void SortItems() = 0;
};

// The stand-in: an owning item list of its own.
class ListItemWorld : public ItemWorld {
public:
    ListItemWorld();
    int AddItem(Item* item) override;
    void RemoveItem(Item* item) override;
    void RefreshItem(Item& item, const CellPoint& cell, std::uint16_t resort) override;
    void SortItems() override;

    ItemList items;
};

// Null: no World, and every call below does nothing (an added item is deleted).
void SetItemWorld(ItemWorld* world);
ItemWorld* GetItemWorld();

int WorldAddItem(Item* item);
void WorldRemoveItem(Item* item);
void WorldRefreshItem(Item& item, const CellPoint& cell, std::uint16_t resort);
void WorldSortItems();
