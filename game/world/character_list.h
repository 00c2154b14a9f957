#pragma once

// The characters of a level in one list: the World's actors and the level file's character section. The
// list keeps the isometric view's cell order (z descending, then y ascending, then x descending; in one cell
// ascending id), so lookups by cell are binary searches; it also finds characters by id and counts them by
// kind. A key whose id is kCharacterNoId matches any character of its cell.
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "game/world/character.h"

struct ByteStream;

struct CharacterKey {
    CellPoint cell;
    std::uint16_t id = kCharacterNoId;
};

CharacterKey CharacterKeyOf(const Character& character);
// Signed comparisons of cells and ids; b's id kCharacterNoId is the wildcard.
bool CharacterOrderLess(const CharacterKey& a, const CharacterKey& b);
bool CharacterOrderLessEqual(const CharacterKey& a, const CharacterKey& b);
bool CharacterOrderEqual(const CharacterKey& a, const CharacterKey& b);
bool CharacterOrderNotEqual(const CharacterKey& a, const CharacterKey& b);
bool CharacterOrderGreater(const CharacterKey& a, const CharacterKey& b);
bool CharacterOrderGreaterEqual(const CharacterKey& a, const CharacterKey& b);

inline constexpr std::int16_t kCharacterNotFound = -1;

class CharacterList : public SortedPtrList<Character, CharacterKey> {
public:
    using SortedPtrList::SortedPtrList;

    std::int16_t foundIndex = kCharacterNotFound;

protected:
    CharacterKey KeyOf(const Character& character) const override { return CharacterKeyOf(character); }
    bool Precedes(const CharacterKey& a, const CharacterKey& b) const override { return CharacterOrderGreater(a, b); }
    bool Same(const CharacterKey& a, const CharacterKey& b) const override { return CharacterOrderEqual(a, b); }
};

// sized non-zero makes the slot array at once; notOwner non-zero leaves the characters alone. Null when
// memory runs out.
CharacterList* NewCharacterList(int sized, int notOwner, std::uint16_t capacity, std::uint16_t growth);
void DeleteCharacterList(CharacterList*& list);

// Puts the character after every one that sorts before or with it, never replacing one: characters read
// from a stream all have the id kCharacterNoId and would otherwise take each other's place. 0 when the list
// cannot grow (the character is then the caller's).
int CharacterListInsertKeep(CharacterList& list, Character* character);
// By identity: the character is taken out and deleted (unless the list does not own it); a walk of the
// list's own goes on with the next character. False when it is not in the list.
bool CharacterListRemoveCharacter(CharacterList& list, const Character* character);
int CharacterListIndexOf(const CharacterList& list, const Character* character);

// The stream form: i16 count (-1: no list), u16 growth, then each character's record. 1 with the list read
// into out (null for "no list"); 0 for bad data, with nothing left behind.
int ReadCharacterList(ByteStream& stream, std::uint8_t version, CharacterList*& out);
// A null list writes the count -1. 0 when the stream failed.
int WriteCharacterList(const CharacterList* list, ByteStream& stream, std::uint8_t version);

// The one the binary search meets first in that cell; sets the found index. Null when the cell is empty.
Character* CharacterListFindAt(CharacterList& list, const CellPoint& cell);
Character* CharacterListFindById(CharacterList& list, std::uint16_t id);
Character* CharacterListFindKindAt(CharacterList& list, const CellPoint& cell, std::uint8_t kind);
std::int16_t CharacterListFoundIndex(const CharacterList& list);
void CharacterListSetFoundIndex(CharacterList& list, std::int16_t index);
// Kind 0 counts every character.
int CharacterListCountKind(const CharacterList& list, std::uint8_t kind);
int CharacterListCountPlayers(const CharacterList& list);
int CharacterListCountMonks(const CharacterList& list);

// The character at the index sorts after its successor or before its predecessor, by cell alone.
bool CharacterListIsOutOfOrder(const CharacterList& list, int index, const Character& character);
void CharacterListSortByPosition(CharacterList& list);
// The drawing order: cells as the list order, characters of one cell by ascending draw-order byte.
void CharacterListSortForDraw(CharacterList& list);

// Visits, in list order, every character inside the box (corner A the box's first cell in list order,
// corner B its last) until the visit answers 0. Every character passed on the way whose flag word has the
// removal bit is taken out and deleted, after its visit.
using CharacterVisit = int (*)(Character& character, void* context);
void CharacterListWalkBox(CharacterList& list, const CellPoint& cornerA, const CellPoint& cornerB, CharacterVisit visit,
                          void* context);

// The counter of the character step, which numbers the characters it has stepped.
std::uint16_t CharacterStepCounter();
void SetCharacterStepCounter(std::uint16_t value);
void ResetCharacterStepCounter();
