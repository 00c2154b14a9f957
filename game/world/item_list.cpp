/*
 * Keeps a level's items in one list with the greater keys first, and finds, removes, stores and
 * updates them there. Searches by a full key halve the list and so depend on that order, while
 * wildcard searches visit the items one by one. A tick walks the list through its own iterIndex,
 * which ItemListRemoveAt corrects, so an item's update may take out items during the walk. Moves
 * made by updates are only noted on the way, and the list is sorted once at the end. The idle
 * counter is shared by all lists.
 */
#include "game/world/item_list.h"

#include <algorithm>
#include <new>

#include "engine/core/byte_stream.h"
#include "engine/core/random.h"
#include "game/world/item_kinds.h"

namespace {

constexpr int kIdlePasses = 80;
constexpr std::uint16_t kNotifyOpened = 1;
constexpr std::uint16_t kNotifyClosed = 2;
// The smallest item record: kind and cell.
constexpr std::uint32_t kSmallestItemRecord = 8;

int gPassCounter = 0;

int Sign(int a, int b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

bool Matches(const Item& item, const CellPoint* cell, std::uint16_t kind, std::uint16_t argument, std::uint16_t tag) {
    if (kind == kFindAnyButMarkers) {
        if (item.kind == kItemKindMarker || item.kind == kItemKindPathMark) {
            return false;
        }
    } else if (kind != kFindAnyKind && item.kind != kind) {
        return false;
    }
    if (tag != kFindAnyValue && item.tag != tag) {
        return false;
    }
    if (argument != kFindAnyValue && item.argument != argument) {
        return false;
    }
    return cell == nullptr || item.cell == *cell;
}

// The item lies later in the view order than the one before it; two items of one cell are in order.
bool LiesAfter(const CellPoint& item, const CellPoint& before) {
    // A true result means the pair stands wrongly, because larger z, smaller y and larger x lead:
    // an item with z 4 right after one with z 3 gives true.
    if (item.z != before.z) {
        return item.z > before.z;
    }
    if (item.y != before.y) {
        return item.y < before.y;
    }
    return item.x > before.x;
}

void Walk(ItemList& list, bool display) {
    bool outOfOrder = false;
    bool havePrevious = false;
    CellPoint previous;
    // The position lives in the list, not in a local, so that ItemListRemoveAt can move it when an
    // update takes items out.
    list.iterDirection = kPtrArrayForward;
    for (list.iterIndex = 0; list.iterIndex < list.count; ++list.iterIndex) {
        Item* item = list.Get(list.iterIndex);
        const bool leftAlone = display && item->kind == kItemKindBomb;
        if (!leftAlone) {
            item->Update(0);
            // The update may have added or taken out items around this one: follow it by identity.
            if (list.Get(list.iterIndex) != item) {
                const int at = ItemListIndexOf(list, item);
                if (at < 0) {
                    continue; // it left the list: whatever moved into its place is visited next
                }
                list.iterIndex = static_cast<std::int16_t>(at);
            }
            if ((item->itemFlags & kItemRemove) != 0) {
                // The removal steps iterIndex back by one, so the loop's increment lands on the
                // item that moved into the gap and skips none.
                ItemListRemoveAt(list, list.iterIndex);
                continue;
            }
        }
        // Cells alone are compared, after the update has moved the item; a changed kind, argument
        // or tag on one cell does not trigger a sort.
        if (havePrevious && LiesAfter(item->cell, previous)) {
            outOfOrder = true;
        }
        previous = item->cell;
        havePrevious = true;
    }
    PtrArraySelfEnd(list);
    // Sorting waits until the walk has ended, since reordering under a running index could visit
    // some items twice and others not at all.
    if (outOfOrder) {
        ItemListSort(list);
    }
}

} // namespace

ItemKey ItemKeyOf(const Item& item) {
    return {item.cell, item.kind, item.argument, item.tag};
}

// The negated signs make smaller values of y, kind, argument and tag the greater ones: y 2 against
// y 7 gives Sign -1, negated 1, so the item with y 2 stands first.
int ItemOrderCompare(const ItemKey& a, const ItemKey& b, bool keyWildcards) {
    if (a.cell.z != b.cell.z) {
        return Sign(a.cell.z, b.cell.z);
    }
    if (a.cell.y != b.cell.y) {
        return -Sign(a.cell.y, b.cell.y);
    }
    if (a.cell.x != b.cell.x) {
        return Sign(a.cell.x, b.cell.x);
    }
    if (keyWildcards && (b.kind == 0 || b.kind == kAnyItemAtCell)) {
        return 0;
    }
    if (a.kind != b.kind) {
        return -Sign(a.kind, b.kind);
    }
    if (a.argument != b.argument) {
        return -Sign(a.argument, b.argument);
    }
    return -Sign(a.tag, b.tag);
}

bool ItemOrderLess(const ItemKey& a, const ItemKey& b, bool keyWildcards) {
    return ItemOrderCompare(a, b, keyWildcards) < 0;
}

bool ItemOrderEqual(const ItemKey& a, const ItemKey& b, bool keyWildcards) {
    return ItemOrderCompare(a, b, keyWildcards) == 0;
}

bool ItemOrderGreater(const ItemKey& a, const ItemKey& b, bool keyWildcards) {
    return ItemOrderCompare(a, b, keyWildcards) > 0;
}

ItemList* NewItemList(std::uint16_t capacity, std::uint16_t growth, int owner) {
    auto* list = new (std::nothrow) ItemList(capacity, growth);
    if (list != nullptr) {
        list->notOwner = owner != 0 ? 0 : 1;
    }
    return list;
}

void DeleteItemList(ItemList*& list) {
    delete list;
    list = nullptr;
}

void ItemListRemoveAt(ItemList& list, int index) {
    if (index < 0 || index >= list.count) {
        return;
    }
    Item* item = list.Get(index);
    list.slots[index] = nullptr;
    PtrArrayShiftSlots(list, index, -1);
    --list.count;
    list.slots[list.count] = nullptr;
    // A forward walk at 5 that removes index 5 goes back to 4, and its next step reaches the new
    // item at 5. A backward walk at 5 stays there, since its next step goes to 4, which has not
    // moved; only positions above the gap shift.
    if ((list.iterDirection == kPtrArrayForward && list.iterIndex >= index) ||
        (list.iterDirection == kPtrArrayBackward && list.iterIndex > index)) {
        --list.iterIndex;
    }
    list.ResetCustomFind();
    if (list.notOwner == 0) {
        delete item;
    }
}

int ItemListIndexOf(const ItemList& list, const Item* item) {
    for (int i = 0; i < list.count; ++i) {
        if (list.Get(i) == item) {
            return i;
        }
    }
    return -1;
}

bool ItemListRemoveItem(ItemList& list, const Item* item) {
    const int at = ItemListIndexOf(list, item);
    if (at < 0) {
        return false;
    }
    ItemListRemoveAt(list, at);
    return true;
}

Item* ItemListFind(ItemList& list, const CellPoint& cell, std::uint16_t kind, std::uint16_t argument,
                   std::uint16_t tag) {
    if (kind == kFindAnyButMarkers || kind == kFindAnyKind || tag == kFindAnyValue) {
        return ItemListFindFirst(list, &cell, kind, argument, tag);
    }
    const ItemKey key{cell, kind, argument, tag};
    int low = 0;
    int high = list.count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int order = ItemOrderCompare(ItemKeyOf(*list.Get(mid)), key, true);
        // With kind 0 any item of the cell ends the search, so the hit need not be the first one
        // on that cell.
        if (order == 0) {
            list.foundIndex = static_cast<std::int16_t>(mid);
            return list.Get(mid);
        }
        // Greater items stand first.
        if (order > 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    list.foundIndex = kItemNotFound;
    return nullptr;
}

Item* ItemListFindFirst(ItemList& list, const CellPoint* cell, std::uint16_t kind, std::uint16_t argument,
                        std::uint16_t tag) {
    return ItemListFindNth(list, 0, cell, kind, argument, tag);
}

Item* ItemListFindNth(ItemList& list, int n, const CellPoint* cell, std::uint16_t kind, std::uint16_t argument,
                      std::uint16_t tag) {
    int seen = 0;
    for (int i = 0; i < list.count; ++i) {
        Item* item = list.Get(i);
        // The counter advances on matches only, because a failed match ends the test early: with
        // matches at 2 and 5, n 1 returns the item at 5.
        if (Matches(*item, cell, kind, argument, tag) && seen++ == n) {
            list.foundIndex = static_cast<std::int16_t>(i);
            return item;
        }
    }
    list.foundIndex = kItemNotFound;
    return nullptr;
}

std::int16_t ItemListFoundIndex(const ItemList& list) {
    return list.foundIndex;
}

void ItemListSetFoundIndex(ItemList& list, std::int16_t index) {
    list.foundIndex = index;
}

// Kind 0 has no special meaning here, as the whole key decides. In a list with z 5, 3 and 1, a key
// with z 2 passes 3, stops before 1 and gets slot 2; a key smaller than all others gets the count.
int ItemListFindSlot(ItemList& list, const ItemKey& key) {
    int low = 0;
    int high = list.count - 1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        const int order = ItemOrderCompare(ItemKeyOf(*list.Get(mid)), key, false);
        if (order == 0) {
            return mid;
        }
        if (order > 0) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return low;
}

bool ItemListIsOutOfOrder(const ItemList& list, int index) {
    if (index < 0 || index >= list.count) {
        return false;
    }
    const ItemKey key = ItemKeyOf(*list.Get(index));
    if (index > 0 && ItemOrderGreater(key, ItemKeyOf(*list.Get(index - 1)))) {
        return true;
    }
    return index + 1 < list.count && ItemOrderLess(key, ItemKeyOf(*list.Get(index + 1)));
}

void ItemListSort(ItemList& list) {
    if (list.slots == nullptr || list.count < 2) {
        return;
    }
    // The greater item goes to the front. Items with equal keys may change places, as std::sort is
    // not stable.
    std::sort(list.slots, list.slots + list.count, [](void* a, void* b) {
        return ItemOrderGreater(ItemKeyOf(*static_cast<Item*>(a)), ItemKeyOf(*static_cast<Item*>(b)));
    });
    list.ResetCustomFind();
}

int ItemListRead(ByteStream& stream, std::uint8_t version, ItemList*& out) {
    out = nullptr;
    const std::int16_t count = ByteStreamReadI16(stream);
    if (ByteStreamFailed(stream) || count < -1) {
        return 0;
    }
    if (count == -1) {
        return 1;
    }
    std::uint16_t growth = ByteStreamReadU16(stream);
    // A count is accepted only if the rest of the stream could hold that many records of the
    // smallest size: 100 items need at least 800 bytes. The test comes before the slots are
    // allocated.
    if (ByteStreamFailed(stream) ||
        static_cast<std::uint32_t>(count) * kSmallestItemRecord > ByteStreamRemaining(stream)) {
        return 0;
    }
    // A growth of 0 would leave a full list unable to take one more item.
    growth = growth == 0 ? 1 : growth;
    ItemList* list = NewItemList(0, growth, 1);
    if (list == nullptr || list->InitSlots(static_cast<std::uint16_t>(count), growth) == 0) {
        DeleteItemList(list);
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        Item* item = ReadItemRecord(stream, version);
        if (item == nullptr || list->Insert(item) == 0) {
            DeleteItemList(list);
            return 0;
        }
    }
    out = list;
    return 1;
}

int ItemListWrite(const ItemList* list, ByteStream& stream, std::uint8_t version) {
    PtrArrayWriteHeader(list, stream);
    if (list != nullptr) {
        for (int i = 0; i < list->count; ++i) {
            if (list->Get(i)->Write(stream, version) == 0) {
                return 0;
            }
        }
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

void ItemListTick(ItemList& list) {
    // The counter has to exceed kIdlePasses: starting at 0, 81 ticks raise it to 81, and the 82nd
    // runs ItemListRandomIdle and starts over.
    if (gPassCounter > kIdlePasses) {
        gPassCounter = 0;
        ItemListRandomIdle(list);
    } else {
        ++gPassCounter;
    }
    Walk(list, false);
}

void ItemListTickDisplay(ItemList& list) {
    Walk(list, true);
}

void ItemListRandomIdle(ItemList& list) {
    const std::uint16_t n = GetItemHooks().levelKind1Count();
    if (n == 0) {
        return;
    }
    const auto bound = static_cast<std::int16_t>(std::min<std::uint16_t>(n, 0x7FFF));
    // The count also holds tagged gold, so the i-th untagged one may not be there.
    Item* item = ItemListFindNth(list, RandomRange(0, bound), nullptr, kItemKindGold, kFindAnyValue, 0);
    if (item != nullptr) {
        item->QueueAnimation(kAnimGoldIdle, 0);
    }
}

void ItemListResetPassCounter() {
    gPassCounter = 0;
}

void ItemListNotifyBombs(ItemList& list, const CellPoint& cell, std::uint16_t mode) {
    // Smaller z is higher up, so for a cell at z 4 the bombs looked for lie at z 3.
    const ItemKey above{{cell.x, cell.y, static_cast<std::int16_t>(cell.z - 1)}, kAnyItemAtCell, 0, 0};
    for (int i = 0; i < list.count; ++i) {
        Item* item = list.Get(i);
        // Items standing before the cell above give a positive order and are passed over, those on
        // it give 0, and the first negative one ends the loop.
        const int order = ItemOrderCompare(ItemKeyOf(*item), above, true);
        if (order < 0) {
            break; // past the cell above
        }
        if (order != 0 || item->kind != kItemKindBomb) {
            continue;
        }
        const std::uint32_t state = item->animationId;
        const bool fallingAfterOpen = state == kBombFalling || state == kBombSupportOpened;
        // A bomb already falling or already told is left alone, so a repeated notice does not
        // restart its animation. Closing reverses only these two states, and states below
        // kBombResting ignore an opening.
        if (mode == kNotifyOpened && state >= kBombResting && !fallingAfterOpen) {
            item->QueueAnimation(kBombSupportOpened, 0);
        } else if (mode == kNotifyClosed && fallingAfterOpen) {
            item->QueueAnimation(kBombResting, 0);
        }
    }
}
