#pragma once

// A thing lying in a cell of the level: gold, bombs, markers, pickups. An item is an image element with a
// sound emitter, a kind 0-20 with a 16-bit argument, a flag byte, a tag word and its cell; a movable item
// also moves by its animation's events. The kind classes are in item_kinds.h, the list in item_list.h.
#include <cstdint>
#include <new>

#include "game/world/cell_point.h"
#include "game/world/image_element.h"
#include "game/world/projection.h"
#include "game/world/sound_emitter.h"

// ItemFlags.
inline constexpr std::uint8_t kItemRemove = 0x1;
inline constexpr std::uint8_t kItemHideFirst = 0x2;
inline constexpr std::uint8_t kItemHideSecond = 0x4;
inline constexpr std::uint8_t kItemComesBack = 0x8;
inline constexpr std::uint8_t kItemMovable = 0x10;
inline constexpr std::uint8_t kItemExploding = 0x20;

inline constexpr std::uint16_t kItemNoArgument = 0xFFFF;
inline constexpr std::uint32_t kItemSequenceBase = 6900;

// Commands of event 11 that every item answers.
inline constexpr std::uint32_t kItemCommandHide = 20;
inline constexpr std::uint32_t kItemCommandShow = 21;
inline constexpr std::uint32_t kItemCommandUsedUp = 22;

// Event 4 of a movable item: a packed cell offset to move by.
inline constexpr std::uint16_t kEventMove = 4;

// Stream versions that changed the item record.
inline constexpr std::uint8_t kItemArgumentInHeaderFrom = 19;

class Item;
class Bomb;

// A character's id where none is held.
inline constexpr std::uint16_t kNoCharacter = 0xFFFF;

// What items ask of the parts above them. Until those parts install their answers, every hook answers
// "none": single play, no level count, no blast, no area effect, no character.
struct ItemHooks {
    // 1 single play; other values are network modes.
    std::uint16_t (*netMode)() = [] { return std::uint16_t{1}; };
    // The level's count of kind-1 items still present.
    std::uint16_t (*levelKind1Count)() = [] { return std::uint16_t{0}; };
    // The bomb's blast over the cells of its pattern, its reach and its owner.
    void (*blastScan)(Bomb& bomb) = [](Bomb&) {};
    // A linked item's area effect at its cell (command 23), or the toggle's (command 24).
    void (*areaEffect)(Item& item, std::uint32_t command) = [](Item&, std::uint32_t) {};
    // The character takes the item back into its inventory; nothing when the character has gone.
    void (*giveBack)(std::uint16_t characterId, Item& item) = [](std::uint16_t, Item&) {};
    // The character's sprite variant; false when there is no such character.
    bool (*characterVariant)(std::uint16_t characterId, std::int8_t& variant) = [](std::uint16_t, std::int8_t&) {
        return false;
    };
};

const ItemHooks& GetItemHooks();
void SetItemHooks(const ItemHooks& hooks);
void ResetItemHooks();

class Item : public ImageElement, public SoundEmitter {
public:
    Item();
    // A copy keeps kind, argument, flags, tag and cell; it has no sounds.
    Item(const Item& other);

    ~Item() override;
    std::uint16_t Read(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t Write(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t TypeId() const override;
    std::uint16_t Category() const override;
    void QueueChange(ChangeRecordList* changes, std::uint32_t value, std::uint8_t mode) override;
    void QueueNetState(std::uint16_t list, std::uint8_t value) override;
    void FillNetState(std::uint16_t list, SyncRecord* record) override;
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override;
    std::uint16_t SetAnimation(std::uint32_t animation, std::uint16_t label, std::uint16_t direction,
                               std::uint16_t useTransitions) override;
    std::uint32_t SequenceId(std::uint32_t animation) override;
    std::uint16_t Touch(std::uint32_t value) override;
    std::uint16_t SetHidden(std::uint16_t mode, std::uint16_t notify) override;
    std::uint16_t ImageTable() override;
    void Draw(const Rect16* clip) override;
    void Invalidate() override;
    std::uint16_t HitTest(const Point16* point) override;

    // Slot order: the item's own operations after those of ImageElement.
    virtual void ItemHook(std::uint32_t value);
    virtual void SetCell(const CellPoint& newCell);
    // Null when memory runs out.
    virtual Item* Clone() const;
    virtual std::uint32_t BaseAnimationId();
    virtual std::uint16_t IsTakeable();
    virtual std::uint16_t ItemAlwaysOne();
    virtual void ItemOnTaken();
    virtual std::uint16_t ItemIsExcluded();
    virtual std::uint16_t Respawn();
    virtual std::uint16_t IsRespawning();
    virtual void GiveBack();
    virtual std::uint16_t IsMovable();

    std::uint16_t kind = 0;
    std::uint16_t argument = kItemNoArgument;
    std::uint8_t itemFlags = kItemHideFirst;
    std::uint16_t tag = 0;
    LevelPixel levelPixel;
    CellPoint cell = kUnsetCell;
};

class MovableItem : public Item {
public:
    MovableItem();
    MovableItem(const MovableItem& other);

    std::uint16_t TypeId() const override;
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override;
    Item* Clone() const override;
    std::uint16_t IsMovable() override;

    // The animation that replaces a step by the offset (direction bits from its signs); 0 lets the step be
    // taken. Asked on the simulating side only.
    virtual std::uint32_t MovableItemBlockedMove(const CellPoint& offset, std::uint8_t direction);

    CellPoint startCell = kUnsetCell;
};

// Accessors.
std::uint16_t ItemGetKind(const Item& item);
void ItemSetKind(Item& item, std::uint16_t kind);
std::uint16_t ItemGetArgument(const Item& item);
void ItemSetArgument(Item& item, std::uint16_t argument);
std::uint8_t ItemGetFlags(const Item& item);
void ItemSetFlags(Item& item, std::uint8_t flags);
void ItemAddFlags(Item& item, std::uint8_t bits);
void ItemClearFlags(Item& item, std::uint8_t bits);
bool ItemTestFlags(const Item& item, std::uint8_t bits);
std::uint16_t ItemGetTag(const Item& item);
void ItemSetTag(Item& item, std::uint16_t tag);

// Moves the item to the cell and starts the animation (0: its base animation) at the label. The game
// program starts a networked item through its queue and one update, so the start goes out to the others.
void ItemPlace(Item& item, const CellPoint& cell, std::uint32_t animation, std::uint16_t label);
// Simulating side only: marks it for removal, gives it back to its owner and queues the removal.
void ItemRemove(Item& item);
void DeleteItemRef(Item*& item);

// Copies of a class, started on their base animation.
template <class T> Item* CloneItemStarted(const T& source) {
    T* copy = new (std::nothrow) T(source);
    if (copy != nullptr) {
        copy->SetAnimation(copy->BaseAnimationId(), 0, kAnimForward, 1);
    }
    return copy;
}
