/*
 * Passes item additions, removals, moves and sorts on to the installed world, and offers a plain
 * list-backed world with the same interface. The installed pointer is only borrowed, so replacing
 * it deletes nothing, and it has to be cleared before that world is destroyed.
 */
#include "game/world/item_world.h"

namespace {

constexpr std::uint16_t kWorldItemCapacity = 9;
constexpr std::uint16_t kWorldItemGrowth = 3;

ItemWorld* gItemWorld = nullptr;

} // namespace

ListItemWorld::ListItemWorld() : items(kWorldItemCapacity, kWorldItemGrowth) {}

int ListItemWorld::AddItem(Item* item) {
    if (item == nullptr) {
        return 0;
    }
    if (items.Insert(item) == 0) {
        // The item belongs to the world from the call on, so after a 0 the caller's pointer is
        // dead.
        delete item;
        return 0;
    }
    item->SetPlaced(1);
    return 1;
}

void ListItemWorld::RemoveItem(Item* item) {
    ItemListRemoveItem(items, item);
}

void ListItemWorld::RefreshItem(Item& item, const CellPoint& cell, std::uint16_t resort) {
    // Without resort 1 the list may stay out of order, and binary searches may miss items until a
    // sort.
    item.SetCell(cell);
    if (resort == 1) {
        ItemListSort(items);
    }
}

void ListItemWorld::SortItems() {
    ItemListSort(items);
}

void SetItemWorld(ItemWorld* world) {
    gItemWorld = world;
}

ItemWorld* GetItemWorld() {
    return gItemWorld;
}

int WorldAddItem(Item* item) {
    if (gItemWorld == nullptr) {
        delete item;
        return 0;
    }
    return gItemWorld->AddItem(item);
}

void WorldRemoveItem(Item* item) {
    if (gItemWorld != nullptr) {
        gItemWorld->RemoveItem(item);
    }
}

void WorldRefreshItem(Item& item, const CellPoint& cell, std::uint16_t resort) {
    if (gItemWorld != nullptr) {
        gItemWorld->RefreshItem(item, cell, resort);
    }
}

void WorldSortItems() {
    if (gItemWorld != nullptr) {
        gItemWorld->SortItems();
    }
}
