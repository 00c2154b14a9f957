#pragma once

// The item kinds 0-20 and the seven classes they are built as: most pickups share PickupItem; the bomb
// (kind 15) has a fuse, an owner, a blast pattern and gravity; kind 16 is coloured after a linked
// character; kind 13 shows a piece of a path; kind 4 is the editor's cell marker; kind 0 is hidden.
// The kinds are known by number only: what they are to the player lives in their animations and the
// characters' rules.
#include <cstdint>

#include "game/world/item.h"
#include "game/world/sprite_variant.h"

inline constexpr std::uint16_t kItemKindHidden = 0;
inline constexpr std::uint16_t kItemKindGold = 1;
inline constexpr std::uint16_t kItemKindMarker = 4;
inline constexpr std::uint16_t kItemKindUses = 14;
inline constexpr std::uint16_t kItemKindPathMark = 13;
inline constexpr std::uint16_t kItemKindBomb = 15;
inline constexpr std::uint16_t kItemKindLinked = 16;
inline constexpr std::int16_t kItemKindLast = 20;

// Animations every pickup knows: the idle it is sometimes given, and the one it comes back through.
inline constexpr std::uint32_t kAnimGoldIdle = 101;
inline constexpr std::uint32_t kAnimComingBack = 150;

// Bomb states: its animation ids.
inline constexpr std::uint32_t kBombLying = 1500;
inline constexpr std::uint32_t kBombComingBack = 1501;
inline constexpr std::uint32_t kBombDisarmed = 1502;
inline constexpr std::uint32_t kBombResting = 1520;
inline constexpr std::uint32_t kBombFalling = 1521;
inline constexpr std::uint32_t kBombLanding = 1522;
inline constexpr std::uint32_t kBombSupportOpened = 1524;

inline constexpr std::uint16_t kBombFuseSteps = 30;
inline constexpr std::uint32_t kSoundBombFuse = 7170;
inline constexpr std::uint32_t kSoundBlastSmall = 7130;
inline constexpr std::uint32_t kSoundBlastLarge = 7131;

// Stream versions of the bomb's fields: 18 stored the pattern after the cell, 20 added the grade.
inline constexpr std::uint8_t kBombArgumentAfterCellIn = 18;
inline constexpr std::uint8_t kBombGradeFrom = 20;

class HiddenItem : public MovableItem {
public:
    HiddenItem();
    std::uint16_t TypeId() const override;
    Item* Clone() const override;
    std::uint32_t BaseAnimationId() override;
};

class PlainItem : public Item {
public:
    using Item::Item;
    std::uint16_t TypeId() const override;
    Item* Clone() const override;
};

class MarkerItem : public MovableItem {
public:
    using MovableItem::MovableItem;
    std::uint16_t TypeId() const override;
    Item* Clone() const override;
};

class PickupItem : public Item {
public:
    explicit PickupItem(std::uint16_t itemKind);
    PickupItem(const PickupItem& other);

    std::uint16_t TypeId() const override;
    std::uint16_t Touch(std::uint32_t value) override;
    Item* Clone() const override;
    std::uint32_t BaseAnimationId() override;
    std::uint16_t IsTakeable() override;
    std::uint16_t Respawn() override;
    std::uint16_t IsRespawning() override;

    std::uint16_t uses = 0;
    // Kind 14 in use: the character that set it (kNoCharacter: none).
    std::uint16_t owner = kNoCharacter;
};

class PathMarkItem : public Item {
public:
    PathMarkItem();
    PathMarkItem(const PathMarkItem& other);

    std::uint16_t TypeId() const override;
    Item* Clone() const override;
    std::uint32_t BaseAnimationId() override;

    std::uint8_t directions = kDirPlusX;
};

// The animation of a path piece by its direction bits.
std::uint32_t PathMarkAnimation(std::uint8_t directions);

class Bomb : public MovableItem, public SpriteVariant {
public:
    explicit Bomb(std::uint16_t pattern);
    Bomb(const Bomb& other);

    std::uint16_t Read(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t Write(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t TypeId() const override;
    void FillNetState(std::uint16_t list, SyncRecord* record) override;
    std::uint16_t AfterClockStep() override;
    std::uint16_t Touch(std::uint32_t value) override;
    void Signal(std::uint32_t value) override;
    std::uint32_t LookUpImage() override;
    SpriteDrawFlags GetDrawParams(SpriteDrawOptions* options) override;
    Item* Clone() const override;
    std::uint32_t BaseAnimationId() override;
    std::uint16_t IsTakeable() override;
    void ItemOnTaken() override;
    std::uint16_t Respawn() override;
    std::uint16_t IsRespawning() override;
    void GiveBack() override;
    std::uint32_t MovableItemBlockedMove(const CellPoint& offset, std::uint8_t direction) override;
    std::uint32_t SpriteVariantBaseId() const override;

    std::uint16_t grade = 1;
    std::uint16_t reach = 0;
    std::uint16_t owner = kNoCharacter;
};

// The pattern the blast and the picture use: 1-6, anything else (0xFFFF when none was stored) as 1.
std::uint16_t BombPattern(const Bomb& bomb);
// The bomb goes off: the blast on every side; on the simulating side its sound, its removal (unless it
// comes back) and its record. Answers the state it started from.
std::uint32_t BombExplode(Bomb& bomb);
// The owner by character id (kNoCharacter: none); the bomb takes the owner's colours, variant 2 without one.
void BombSetOwner(Bomb& bomb, std::uint16_t characterId);
void BombSetGrade(Bomb& bomb, std::uint16_t grade);
void BombSetReach(Bomb& bomb, std::uint16_t reach);

class LinkedItem : public Item, public SpriteVariant {
public:
    explicit LinkedItem(std::uint16_t itemArgument);
    LinkedItem(const LinkedItem& other);

    std::uint16_t TypeId() const override;
    void QueueNetState(std::uint16_t list, std::uint8_t value) override;
    void FillNetState(std::uint16_t list, SyncRecord* record) override;
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override;
    std::uint16_t SetAnimation(std::uint32_t animation, std::uint16_t label, std::uint16_t direction,
                               std::uint16_t useTransitions) override;
    SpriteDrawFlags GetDrawParams(SpriteDrawOptions* options) override;
    Item* Clone() const override;
    std::uint32_t BaseAnimationId() override;
    std::uint32_t SpriteVariantBaseId() const override;

    std::uint8_t toggle = 0;
    std::uint16_t label = 0;
    std::uint16_t character = kNoCharacter;
};

// Links the item to a character by id and takes its colours (variant 2 without one).
void LinkedItemSetCharacter(LinkedItem& item, std::uint16_t characterId);

// The class of the kind, with the argument where the kind keeps one; null for a kind outside 0-20 or
// when memory runs out.
Item* CreateItem(std::int16_t kind, std::uint16_t argument);

// One item record of a stream: type id (from version 11), kind, argument (from version 19), then the
// class's Read. Null (with nothing left behind) for an unknown kind or a short record.
Item* ReadItemRecord(ByteStream& stream, std::uint8_t version);

// The program-wide number of new bombs and markers: the counter + 1, or 0 (restarting the counter) where
// that would be negative as a 16-bit signed number.
std::uint16_t NextItemNumber();
void ResetItemNumbers();
