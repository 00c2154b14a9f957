/*
 * Keeps characters in an array sorted by cell and answers lookups, counts, box walks and stream
 * reads and writes on it. The binary search that places inserts and starts a box walk relies on
 * that order, so a character whose position changed must be put back in order before either is
 * used. Finds by id, by kind or by pointer scan the whole array and work in any order. Each find
 * for a single character also stores its index in the list's foundIndex, replacing the result of
 * the find before it. Inserts, removals and sorts end by resetting the list's custom find state.
 */
#include "game/world/character_list.h"

#include <algorithm>

#include "engine/core/byte_stream.h"
#include "game/world/object_factory.h"

namespace {

// Shared by all lists and reachable only through the three functions at the end of the file.
std::uint16_t gStepCounter = 0;

// Ids are ordered as signed values, so 65535 counts as -1 and sorts ahead of 0 within a cell.
std::int16_t Signed(std::uint16_t v) {
    return static_cast<std::int16_t>(v);
}

// -1 when a comes first in the cell order, 1 when b does, 0 for one cell.
int CompareCells(const CellPoint& a, const CellPoint& b) {
    // Higher z comes first, then lower y, then higher x. As (x, y, z), cell (5, 2, 3) precedes (4,
    // 2, 3), which precedes (9, 3, 3).
    if (a.z != b.z) {
        return a.z > b.z ? -1 : 1;
    }
    if (a.y != b.y) {
        return a.y < b.y ? -1 : 1;
    }
    if (a.x != b.x) {
        return a.x > b.x ? -1 : 1;
    }
    return 0;
}

bool Wildcard(const CharacterKey& key) {
    return key.id == kCharacterNoId;
}

// The first index whose character does not come before the key (or with it, when withEqual is set).
int PartitionPoint(const CharacterList& list, const CharacterKey& key, bool withEqual) {
    // Needs a list sorted by cell. With one character in cell P followed by two in Q, a no-id key
    // for Q gives 1 without withEqual, the first in Q, and 3 with it, just past the last.
    int low = 0;
    int high = list.count;
    while (low < high) {
        const int mid = (low + high) / 2;
        const CharacterKey k = CharacterKeyOf(*list.Get(mid));
        const bool before = withEqual ? CharacterOrderGreaterEqual(k, key) : CharacterOrderGreater(k, key);
        if (before) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

// A key with no id stands for the whole cell when it is passed as the second argument of the order
// tests.
CharacterKey AnyInCell(const CellPoint& cell) {
    return {cell, kCharacterNoId};
}

// The corners are not interchangeable: a holds the highest x and z and the lowest y, b the
// opposite, which makes a the first cell of the box in list order and b the last.
bool InBox(const CellPoint& c, const CellPoint& a, const CellPoint& b) {
    return c.x <= a.x && c.x >= b.x && c.y >= a.y && c.y <= b.y && c.z <= a.z && c.z >= b.z;
}

// A negative index records the miss and gives null.
Character* Found(CharacterList& list, int index) {
    list.foundIndex = static_cast<std::int16_t>(index);
    return index >= 0 ? list.Get(index) : nullptr;
}

} // namespace

CharacterKey CharacterKeyOf(const Character& character) {
    return {character.position, character.id};
}

// The names run against the list order: less means a stands later in the list, greater means it
// stands earlier. Only b is tested for the no-id wildcard, so the arguments cannot be swapped
// freely.
bool CharacterOrderLess(const CharacterKey& a, const CharacterKey& b) {
    const int c = CompareCells(a.cell, b.cell);
    return c != 0 ? c > 0 : !Wildcard(b) && Signed(a.id) > Signed(b.id);
}

bool CharacterOrderLessEqual(const CharacterKey& a, const CharacterKey& b) {
    const int c = CompareCells(a.cell, b.cell);
    return c != 0 ? c > 0 : Wildcard(b) || Signed(a.id) >= Signed(b.id);
}

bool CharacterOrderEqual(const CharacterKey& a, const CharacterKey& b) {
    return CompareCells(a.cell, b.cell) == 0 && (Wildcard(b) || a.id == b.id);
}

// Ids are compared literally here, without the wildcard, so this is not the negation of
// CharacterOrderEqual when b has no id.
bool CharacterOrderNotEqual(const CharacterKey& a, const CharacterKey& b) {
    return CompareCells(a.cell, b.cell) != 0 || a.id != b.id;
}

bool CharacterOrderGreater(const CharacterKey& a, const CharacterKey& b) {
    const int c = CompareCells(a.cell, b.cell);
    return c != 0 ? c < 0 : !Wildcard(b) && Signed(a.id) < Signed(b.id);
}

bool CharacterOrderGreaterEqual(const CharacterKey& a, const CharacterKey& b) {
    const int c = CompareCells(a.cell, b.cell);
    return c != 0 ? c < 0 : Wildcard(b) || Signed(a.id) <= Signed(b.id);
}

// Gives null when the object or its slots cannot be allocated; a list whose slots failed is
// deleted first.
CharacterList* NewCharacterList(int sized, int notOwner, std::uint16_t capacity, std::uint16_t growth) {
    auto* list = new (std::nothrow) CharacterList(0, growth);
    if (list == nullptr) {
        return nullptr;
    }
    // Ownership decides whether CharacterListRemoveCharacter deletes what it takes out.
    list->notOwner = notOwner != 0 ? 1 : 0;
    if (sized != 0 && list->InitSlots(capacity, growth) == 0) {
        delete list;
        return nullptr;
    }
    list->capacity = sized != 0 ? list->capacity : capacity;
    return list;
}

void DeleteCharacterList(CharacterList*& list) {
    delete list;
    list = nullptr;
}

int CharacterListInsertKeep(CharacterList& list, Character* character) {
    if (character == nullptr) {
        return 0;
    }
    // In a sorted list the newcomer goes behind everyone already in its cell, whatever their ids,
    // so arrival order is kept there. An unsorted list just appends.
    const int position = list.sorted != 0 ? PartitionPoint(list, AnyInCell(character->position), true) : list.count;
    // On failure the character is not in the list and stays with the caller, which has to free it.
    if (PtrArrayInsertAt(list, position, character) == 0) {
        return 0;
    }
    list.ResetCustomFind();
    return 1;
}

// Compares pointers, so a character is found even if it has moved since it was inserted.
int CharacterListIndexOf(const CharacterList& list, const Character* character) {
    for (int i = 0; i < list.count; ++i) {
        if (list.Get(i) == character) {
            return i;
        }
    }
    return -1;
}

bool CharacterListRemoveCharacter(CharacterList& list, const Character* character) {
    const int index = CharacterListIndexOf(list, character);
    if (index < 0) {
        return false;
    }
    auto* taken = static_cast<Character*>(PtrArrayTakeAt(list, index));
    list.ResetCustomFind();
    // An owning list frees the character here, so the caller's pointer is dead after a true
    // result.
    if (list.notOwner == 0) {
        delete taken;
    }
    return true;
}

int ReadCharacterList(ByteStream& stream, std::uint8_t version, CharacterList*& out) {
    out = nullptr;
    std::int16_t count = 0;
    std::uint16_t growth = 0;
    if (PtrArrayReadHeader(stream, count, growth) == 0 || count < -1) {
        return 0;
    }
    // A count of -1 is a success that leaves out null, unlike 0, which yields an empty list.
    if (count == -1) {
        return 1;
    }
    // The stored count only bounds the loop: a huge one in a short stream ends at the first short record.
    CharacterList* list = NewCharacterList(0, 0, 0, growth == 0 ? 1 : growth);
    if (list == nullptr) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        GameObject* object = ReadCharacterRecord(stream, version);
        // The category is checked before the cast below, since the record reader returns a general
        // GameObject.
        if (object == nullptr || object->Category() != kCategoryCharacter) {
            delete object;
            DeleteCharacterList(list);
            return 0;
        }
        auto* character = static_cast<Character*>(object);
        if (CharacterListInsertKeep(*list, character) == 0) {
            // The rejected character never entered the list, so it is deleted separately.
            delete character;
            DeleteCharacterList(list);
            return 0;
        }
    }
    // Set only once every record is in, so a failed read leaves the caller with null.
    out = list;
    return 1;
}

int WriteCharacterList(const CharacterList* list, ByteStream& stream, std::uint8_t version) {
    PtrArrayWriteHeader(list, stream);
    for (int i = 0; list != nullptr && i < list->count; ++i) {
        if (list->Get(i)->Write(stream, version) == 0) {
            return 0;
        }
    }
    // The header's write is not checked on its own; a failure there shows up in the stream state.
    // A null list writes the header alone.
    return ByteStreamFailed(stream) ? 0 : 1;
}

Character* CharacterListFindAt(CharacterList& list, const CellPoint& cell) {
    void** slot = list.FindSlot(AnyInCell(cell));
    // FindSlot leaves its position in cursor, so this must be read after the call. The hit is then
    // checked again for range and cell, with any id accepted.
    const int index = list.cursor;
    if (slot == nullptr || index < 0 || index >= list.count ||
        !CharacterOrderEqual(CharacterKeyOf(*list.Get(index)), AnyInCell(cell))) {
        return Found(list, kCharacterNotFound);
    }
    return Found(list, index);
}

Character* CharacterListFindById(CharacterList& list, std::uint16_t id) {
    // Ids are sorted only within a cell, if at all, so there is no order to search by.
    for (int i = 0; i < list.count; ++i) {
        if (list.Get(i)->id == id) {
            return Found(list, i);
        }
    }
    return Found(list, kCharacterNotFound);
}

Character* CharacterListFindKindAt(CharacterList& list, const CellPoint& cell, std::uint8_t kind) {
    for (int i = 0; i < list.count; ++i) {
        const Character* c = list.Get(i);
        if (c->position == cell && c->kind == kind) {
            return Found(list, i);
        }
    }
    return Found(list, kCharacterNotFound);
}

std::int16_t CharacterListFoundIndex(const CharacterList& list) {
    return list.foundIndex;
}

void CharacterListSetFoundIndex(CharacterList& list, std::int16_t index) {
    list.foundIndex = index;
}

int CharacterListCountKind(const CharacterList& list, std::uint8_t kind) {
    // Kind 0 means every character, not a kind of its own.
    if (kind == 0) {
        return list.count;
    }
    int n = 0;
    for (int i = 0; i < list.count; ++i) {
        n += list.Get(i)->kind == kind ? 1 : 0;
    }
    return n;
}

int CharacterListCountPlayers(const CharacterList& list) {
    return CharacterListCountKind(list, kCharacterPlayerA) + CharacterListCountKind(list, kCharacterPlayerB);
}

int CharacterListCountMonks(const CharacterList& list) {
    return CharacterListCountKind(list, kCharacterMonk);
}

// Looks at cells only, so neighbours sharing a cell are in order whatever their ids. At equal y
// and z, a character at x 2 followed by one at x 5 is out of order, because higher x goes first.
bool CharacterListIsOutOfOrder(const CharacterList& list, int index, const Character& character) {
    const CellPoint& cell = character.position;
    if (index + 1 < list.count && CompareCells(cell, list.Get(index + 1)->position) > 0) {
        return true;
    }
    return index > 0 && index - 1 < list.count && CompareCells(list.Get(index - 1)->position, cell) > 0;
}

void CharacterListSortByPosition(CharacterList& list) {
    if (list.slots == nullptr || list.count < 2) {
        return;
    }
    // Within a cell this orders by signed id, replacing the arrival order that inserts keep.
    std::stable_sort(list.slots, list.slots + list.count, [](void* a, void* b) {
        return CharacterOrderGreater(CharacterKeyOf(*static_cast<Character*>(a)),
                                     CharacterKeyOf(*static_cast<Character*>(b)));
    });
    list.ResetCustomFind();
}

void CharacterListSortForDraw(CharacterList& list) {
    if (list.slots == nullptr || list.count < 2) {
        return;
    }
    // Cells keep the same order as in the position sort, so searches by cell still work
    // afterwards. Within a cell drawOrder decides, and ties stay as they were.
    std::stable_sort(list.slots, list.slots + list.count, [](void* a, void* b) {
        const auto* ca = static_cast<Character*>(a);
        const auto* cb = static_cast<Character*>(b);
        const int c = CompareCells(ca->position, cb->position);
        return c != 0 ? c < 0 : ca->drawOrder < cb->drawOrder;
    });
    list.ResetCustomFind();
}

// The list must be sorted by cell, and cornerA must be the corner that comes first in that order.
// A visit returns 0 to stop the walk.
void CharacterListWalkBox(CharacterList& list, const CellPoint& cornerA, const CellPoint& cornerB, CharacterVisit visit,
                          void* context) {
    // The walk runs on the list's own cursor, so removals during a visit keep it on the next character; a
    // walk inside a visit gets the cursor back when it ends.
    const std::int16_t savedIndex = list.iterIndex;
    const std::uint16_t savedDirection = list.iterDirection;
    list.iterDirection = kPtrArrayForward;
    // Lands on the first character in cornerA's cell, or on the next one after it when that cell
    // is empty.
    list.iterIndex = static_cast<std::int16_t>(PartitionPoint(list, AnyInCell(cornerA), false));
    const CharacterKey last = AnyInCell(cornerB);
    while (list.iterIndex >= 0 && list.iterIndex < list.count) {
        Character* c = list.Get(list.iterIndex);
        // The key has no id, so the walk ends only past cornerB's cell and everyone inside it is
        // reached.
        if (CharacterOrderLess(CharacterKeyOf(*c), last)) {
            break;
        }
        int goOn = 1;
        // Cells between the corners in list order can lie outside the box: from (5, 0, 3) to (2,
        // 4, 3), a character at (9, 1, 3) is passed over here.
        if (InBox(c->position, cornerA, cornerB) && visit != nullptr) {
            goOn = visit(*c, context);
        }
        // A removal moves the cursor back by one, so the step below lands on the character after it.
        if (list.Get(list.iterIndex) == c && CharacterTestFlags(*c, kCharacterRemove)) {
            // The pointer comparison comes first because the visit may have removed and freed c,
            // whose flags could then not be read. Flagged characters passed outside the box go
            // too, and so does the one whose visit ended the walk.
            CharacterListRemoveCharacter(list, c);
        }
        ++list.iterIndex;
        if (goOn == 0) {
            break;
        }
    }
    list.iterIndex = savedIndex;
    list.iterDirection = savedDirection;
}

std::uint16_t CharacterStepCounter() {
    return gStepCounter;
}

void SetCharacterStepCounter(std::uint16_t value) {
    gStepCounter = value;
}

void ResetCharacterStepCounter() {
    gStepCounter = 0;
}
