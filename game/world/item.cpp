/*
 * Puts an image element into a cell of the level and gives it a kind, an argument, a tag and
 * sounds. SetCell turns the cell into a level pixel, and drawing, invalidating and hit testing
 * turn that pixel into a view point just before they use it. Hide, show and removal requests take
 * effect only while this program simulates the world, and QueueNetState decides by kind which
 * changes go out. A movable item also shifts its cell when its animation sends a move event,
 * unless MovableItemBlockedMove names another animation to play instead.
 */
#include "game/world/item.h"

#include <new>

#include "engine/core/byte_stream.h"
#include "engine/core/program.h"
#include "game/world/change_record.h"
#include "game/world/image_info.h"
#include "game/world/sync_record_set.h"
#include "game/world/volume_skin.h"
#include "game/world/world_hooks.h"

namespace {

ItemHooks gItemHooks;

constexpr std::uint16_t kItemKindGold = 1;
constexpr std::uint16_t kItemKindBomb = 15;
constexpr std::uint16_t kItemKindLinked = 16;
constexpr std::uint8_t kNetStateKindItem = 5;

bool Simulating() {
    return GetWorldHooks().simulating() != 0;
}

bool Hidden(const Item& item) {
    return (item.flags & kImageHidden) != 0;
}

// The element is drawn, invalidated and hit at its view point, which moves with the view.
void PlaceInView(Item& item) {
    // An item with placed 0 keeps the x and y it was given.
    if (item.placed != 0) {
        LevelPixel view;
        LevelToViewPixel(item.levelPixel, view);
        item.x = view.x;
        item.y = view.y;
    }
}

} // namespace

const ItemHooks& GetItemHooks() {
    return gItemHooks;
}

void SetItemHooks(const ItemHooks& hooks) {
    gItemHooks = hooks;
}

void ResetItemHooks() {
    gItemHooks = ItemHooks{};
}

// ---- Item ----

Item::Item() = default;

// The sound emitter starts fresh instead of being copied from the source. The cell and its level
// pixel are copied together, so they still match without projecting again.
Item::Item(const Item& other)
    : ImageElement(other), SoundEmitter(), kind(other.kind), argument(other.argument), itemFlags(other.itemFlags),
      tag(other.tag), levelPixel(other.levelPixel), cell(other.cell) {}

Item::~Item() = default;

// Reads the cell alone, while Write puts the base part, the kind and possibly the argument ahead
// of it, so the stream must already stand past those. A failed read leaves the item as it was.
std::uint16_t Item::Read(ByteStream& stream, std::uint8_t) {
    CellPoint stored;
    CellPointRead(stored, stream, 0);
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    SetCell(stored);
    return 1;
}

std::uint16_t Item::Write(ByteStream& stream, std::uint8_t version) {
    GameObject::Write(stream, version);
    ByteStreamWriteU16(stream, kind);
    // Older versions have no argument at this place, so the cell follows the kind directly.
    if (version >= kItemArgumentInHeaderFrom) {
        ByteStreamWriteU16(stream, argument);
    }
    CellPointWrite(cell, stream, version);
    return ByteStreamFailed(stream) ? 0 : 1;
}

std::uint16_t Item::TypeId() const {
    return kTypeItem;
}

std::uint16_t Item::Category() const {
    return kCategoryItem;
}

void Item::QueueChange(ChangeRecordList* changes, std::uint32_t value, std::uint8_t mode) {
    QueueChangeRecord(changes, kChangeOwnerItem, cell, static_cast<std::uint16_t>(value), mode, kind);
}

void Item::QueueNetState(std::uint16_t list, std::uint8_t value) {
    // List 2 is passed on for bombs alone and list 3 for all kinds but gold and linked items;
    // other lists take every kind. A change that is held back still redraws the item locally.
    const bool goes = list == 2   ? kind == kItemKindBomb
                      : list == 3 ? kind != kItemKindGold && kind != kItemKindLinked
                                  : true;
    if (!goes) {
        Invalidate();
        return;
    }
    // When not simulating, a change that goes out is queued without marking the item for redraw
    // here.
    if (Simulating()) {
        Invalidate();
    }
    GameObject::QueueNetState(list, value);
}

void Item::FillNetState(std::uint16_t, SyncRecord* record) {
    if (record == nullptr) {
        return;
    }
    record->bytes[1] = kNetStateKindItem;
    SyncRecordPutU16(*record, 2, static_cast<std::uint16_t>(cell.x));
    SyncRecordPutU16(*record, 4, static_cast<std::uint16_t>(cell.y));
    SyncRecordPutU16(*record, 6, static_cast<std::uint16_t>(cell.z));
    // Kind and argument are cut to one byte each and the animation id to 16 bits, so a kind of 300
    // would arrive as 44.
    record->bytes[8] = static_cast<std::uint8_t>(kind);
    record->bytes[9] = static_cast<std::uint8_t>(argument);
    SyncRecordPutU16(*record, 10, tag);
    SyncRecordPutU16(*record, 12, static_cast<std::uint16_t>(animationId));
    record->bytes[14] = itemFlags;
    record->bytes[15] = imageFrame;
    SyncRecordPutU16(*record, 16, flags);
    record->bytes[18] = spriteFrame;
    record->bytes[19] = 0;
}

std::uint16_t Item::HandleEvent(std::uint16_t eventKind, std::uint32_t eventArgument) {
    if (eventKind == kEventCommand) {
        switch (eventArgument) {
        case kItemCommandHide:
            if (Simulating()) {
                SetTranslucency(kTranslucencyInvisible);
                // Two hide requests can be outstanding; the second one is counted in 0x4.
                itemFlags |= (itemFlags & kItemHideFirst) == 0 ? kItemHideFirst : kItemHideSecond;
                QueueNetState(3, 1);
            }
            return 0;
        case kItemCommandShow:
            if (Simulating()) {
                // Shows undo hides one at a time. After two hides both bits are set; the first
                // show clears only the second bit, and the next show clears the first.
                if ((itemFlags & kItemHideSecond) == 0) {
                    itemFlags &= static_cast<std::uint8_t>(~kItemHideFirst);
                }
                itemFlags &= static_cast<std::uint8_t>(~kItemHideSecond);
                QueueNetState(3, 0);
            }
            return 0;
        // Only marks the item for removal, then lets the base class see the event too, unlike hide
        // and show, which end here.
        case kItemCommandUsedUp:
            GiveBack();
            Invalidate();
            itemFlags |= kItemRemove;
            break;
        default:
            break;
        }
    }
    return ImageElement::HandleEvent(eventKind, eventArgument);
}

std::uint16_t Item::SetAnimation(std::uint32_t animation, std::uint16_t label, std::uint16_t direction,
                                 std::uint16_t useTransitions) {
    // Starting the same animation again lets its transient sounds play on; a different one stops
    // them first.
    if (animation != animationId) {
        SoundEmitterStopTransient(*this);
    }
    return ImageElement::SetAnimation(animation, label, direction, useTransitions);
}

std::uint32_t Item::SequenceId(std::uint32_t animation) {
    return animation + kItemSequenceBase;
}

std::uint16_t Item::Touch(std::uint32_t) {
    return 0;
}

std::uint16_t Item::SetHidden(std::uint16_t mode, std::uint16_t notify) {
    // Must come before the flag changes: once the item is hidden, Invalidate returns at once and
    // the old picture would never be marked for redraw. For an item being shown the flag is still
    // set, so this call marks nothing.
    Invalidate();
    return ImageElement::SetHidden(mode, notify);
}

std::uint16_t Item::ImageTable() {
    return kImageTableItems;
}

void Item::Draw(const Rect16* clip) {
    if (Hidden(*this)) {
        return;
    }
    PlaceInView(*this);
    ImageElement::Draw(clip);
}

void Item::Invalidate() {
    if (Hidden(*this)) {
        return;
    }
    PlaceInView(*this);
    ImageElement::Invalidate();
}

std::uint16_t Item::HitTest(const Point16* point) {
    if (Hidden(*this)) {
        return 0;
    }
    PlaceInView(*this);
    return ImageElement::HitTest(point);
}

void Item::ItemHook(std::uint32_t) {}

// A move marks the item's rectangle twice, before the change where it was and after the projection
// where it is now. Projecting later than the second Invalidate would mark the old place again.
void Item::SetCell(const CellPoint& newCell) {
    if (!(newCell == cell)) {
        Invalidate();
        cell = newCell;
        SoundEmitterMoveTo(*this, cell);
        ProjectCell(cell, levelPixel);
        Invalidate();
        return;
    }
    // The pixel is computed even when the cell is unchanged, so an item read into the cell it
    // already holds still gets a matching position.
    ProjectCell(cell, levelPixel);
}

Item* Item::Clone() const {
    return CloneItemStarted(*this);
}

std::uint32_t Item::BaseAnimationId() {
    // Each kind has its own block of 100 ids: kind 15 starts at 1500. The kind is widened first,
    // so large kinds do not lose bits.
    return static_cast<std::uint32_t>(kind) * 100;
}

std::uint16_t Item::IsTakeable() {
    return 0;
}

std::uint16_t Item::ItemAlwaysOne() {
    return 1;
}

void Item::ItemOnTaken() {}

std::uint16_t Item::ItemIsExcluded() {
    return 0;
}

std::uint16_t Item::Respawn() {
    return 0;
}

std::uint16_t Item::IsRespawning() {
    return 0;
}

// A plain item has nothing to return, but ItemRemove and the used-up command call this regardless,
// so a derived class can hook in here.
void Item::GiveBack() {}

std::uint16_t Item::IsMovable() {
    return 0;
}

// ---- MovableItem ----

MovableItem::MovableItem() {
    itemFlags |= kItemMovable;
}

// The movable bit is not set again, because it comes over with the source's itemFlags.
MovableItem::MovableItem(const MovableItem& other) : Item(other), startCell(other.startCell) {}

std::uint16_t MovableItem::TypeId() const {
    return kTypeMovableItem;
}

std::uint16_t MovableItem::HandleEvent(std::uint16_t eventKind, std::uint32_t eventArgument) {
    if (eventKind != kEventMove) {
        return Item::HandleEvent(eventKind, eventArgument);
    }
    CellPoint offset;
    UnpackCellOffset(offset, eventArgument);
    // An animation playing backwards must undo its forward moves, so the offset is negated: (3, 0,
    // -1) becomes (-3, 0, 1).
    if (frameStep == -1) {
        offset = {static_cast<std::int16_t>(-offset.x), static_cast<std::int16_t>(-offset.y),
                  static_cast<std::int16_t>(-offset.z)};
    }
    // Each axis adds at most one bit, and a zero offset adds none; (1, -1, 0) gives kDirPlusX with
    // kDirMinusY. Positive z counts as down.
    std::uint8_t direction = 0;
    direction |= offset.x > 0 ? kDirPlusX : offset.x < 0 ? kDirMinusX : 0;
    direction |= offset.y > 0 ? kDirPlusY : offset.y < 0 ? kDirMinusY : 0;
    direction |= offset.z > 0 ? kDirDown : offset.z < 0 ? kDirUp : 0;
    // The block test runs only while simulating; otherwise the move is applied as received. A
    // non-zero answer is the animation to play instead, and the cell then stays put.
    const std::uint32_t replacement = Simulating() ? MovableItemBlockedMove(offset, direction) : 0;
    if (replacement != 0) {
        SetAnimation(replacement, 0, kAnimForward, 1);
    } else {
        SetCell({static_cast<std::int16_t>(cell.x + offset.x), static_cast<std::int16_t>(cell.y + offset.y),
                 static_cast<std::int16_t>(cell.z + offset.z)});
    }
    return 0;
}

Item* MovableItem::Clone() const {
    // The body matches Item::Clone, but here *this is a MovableItem, so CloneItemStarted is called
    // with that type.
    return CloneItemStarted(*this);
}

std::uint16_t MovableItem::IsMovable() {
    return 1;
}

// Answering 0 means the move is free, so a movable item is not stopped unless a derived class says
// otherwise.
std::uint32_t MovableItem::MovableItemBlockedMove(const CellPoint&, std::uint8_t) {
    return 0;
}

// ---- plain functions ----

std::uint16_t ItemGetKind(const Item& item) {
    return item.kind;
}
// Changes the number alone: the running animation stays, although BaseAnimationId and the filter
// in QueueNetState follow the new kind from now on.
void ItemSetKind(Item& item, std::uint16_t kind) {
    item.kind = kind;
}
std::uint16_t ItemGetArgument(const Item& item) {
    return item.argument;
}
void ItemSetArgument(Item& item, std::uint16_t argument) {
    item.argument = argument;
}
std::uint8_t ItemGetFlags(const Item& item) {
    return item.itemFlags;
}
void ItemSetFlags(Item& item, std::uint8_t flags) {
    item.itemFlags = flags;
}
void ItemAddFlags(Item& item, std::uint8_t bits) {
    item.itemFlags |= bits;
}
void ItemClearFlags(Item& item, std::uint8_t bits) {
    item.itemFlags &= static_cast<std::uint8_t>(~bits);
}
bool ItemTestFlags(const Item& item, std::uint8_t bits) {
    // True when at least one of the given bits is set, not only when all are.
    return (item.itemFlags & bits) != 0;
}
std::uint16_t ItemGetTag(const Item& item) {
    return item.tag;
}
void ItemSetTag(Item& item, std::uint16_t tag) {
    item.tag = tag;
}

void ItemPlace(Item& item, const CellPoint& cell, std::uint32_t animation, std::uint16_t label) {
    // The cell is set first so that the animation starts at the new place. Animation 0 stands for
    // the base animation of the item's kind.
    item.SetCell(cell);
    if (animation == 0) {
        animation = item.BaseAnimationId();
    }
    // In the game, an item that takes part in the network has its animation queued and is updated
    // at once instead of waiting for its next turn. In the editor, or without the network, the
    // animation is set directly.
    if (!program::kEditor && GameObjectNoNetwork(item) == 0) {
        item.QueueAnimation(animation, label);
        item.Update(0);
    } else {
        item.SetAnimation(animation, label, kAnimForward, 1);
    }
}

void ItemRemove(Item& item) {
    if (!Simulating()) {
        return;
    }
    // The bit is set before the state is queued, so a record filled from then on carries it. The
    // item itself is not deleted here, and list 1 goes out for every kind.
    item.itemFlags |= kItemRemove;
    item.GiveBack();
    item.QueueNetState(1, 0);
}

void DeleteItemRef(Item*& item) {
    delete item;
    item = nullptr;
}
