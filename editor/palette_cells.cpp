/*
 * Wraps world objects, volumes and pictures in widgets, so that the palette can show and press
 * them like other cells. A cell holds an item and the item holds the object; just before each draw
 * or invalidation the item moves its object to its own current screen position, which works
 * because the object was first taken out of the placed state. An item deletes its object when it
 * owns it, and a cell keeps its own reference to the item until it is destroyed. Volume cells also
 * turn a press into a slot and repeat skin changes on a mirror, a second volume they do not own.
 * They register themselves in a shared list, so that a mirror can be dropped from all of them
 * before its volume goes away.
 */
#include "editor/palette_cells.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/display/dirty_rect_list.h"
#include "game/session/game_view.h"
#include "game/world/character.h"
#include "game/world/image_element.h"
#include "game/world/image_info.h"
#include "game/world/item.h"

namespace {

constexpr std::uint16_t kHoverFrameId = 1;
constexpr std::uint8_t kWhite = 255;
constexpr std::uint16_t kSkinFrameOrder = 200;
constexpr std::uint16_t kCentred = 5;
constexpr Point16 kPictureOrigin{1, 1};
constexpr Point16 kSkinItemOrigin{2, 0};

// The band of a volume cell a press picks a slot in, relative to the cell: the volume's box as a cell read
// from a layout centres it.
constexpr std::int16_t kSlotLeft = 10;
constexpr std::int16_t kSlotRight = 50;
constexpr std::int16_t kSlotTop = 10;
constexpr std::int16_t kSlotBottom = 64;
constexpr std::int16_t kSlotUpperBand = 30; // above it: slot 0
constexpr std::int16_t kSlotMiddle = 30;    // up to it: slot 1, beyond it: slot 2

// The volume cells alive, so that a volume leaving the level can be taken out of every mirror.
std::vector<VolumeCell*>& LiveVolumeCells() {
    // Holds plain pointers and owns nothing: each VolumeCell constructor adds its cell and the
    // destructor takes it out. Being a local static, the list exists from the first use on.
    static std::vector<VolumeCell*> cells;
    return cells;
}

void AddHoverFrame(Widget& cell, Point16 size, std::uint16_t drawOrder) {
    auto* frame = new (std::nothrow) FrameItem(kHoverFrameId, Point16{}, size, drawOrder, kWhite, kWhite, kWhite);
    if (frame != nullptr) {
        cell.AddItem(frame, kUiMaskHover);
    }
}

void TakeOwnSize(Widget& cell, Point16 size) {
    cell.SetSizeMode(kUiSizeOwn);
    cell.SetSize(size);
}

} // namespace

// Gives false and leaves out untouched when the record is null or has too few extra words to read.
bool ReadPaletteSkinRecord(const ImageInfoRecord* record, PaletteSkinRecord& out) {
    if (record == nullptr || record->extraCount < kPaletteRecordExtras) {
        return false;
    }
    const std::uint16_t place = ImageInfoExtraValue(record, 0);
    out.recordId = record->animationId;
    out.pictureId = record->pictureId;
    // The first extra word packs two values: 0x0201 means slot 1 in the low byte and key 2 in the
    // high byte.
    out.slot = static_cast<std::uint8_t>(place & 0xFF);
    out.key = static_cast<std::uint8_t>(place >> 8);
    out.skinFlags = ImageInfoSkinFlags(record);
    out.group = ImageInfoExtraValue(record, 3);
    return true;
}

// High 0x0001 and low 0x8000 give 0x00018000, with the visible bit added. The cast comes before
// the shift because a 16-bit value would otherwise be shifted as a signed int.
std::uint32_t MakeTileResourceId(std::uint16_t low, std::uint16_t high) {
    return (static_cast<std::uint32_t>(high) << 16 | low) | kSkinVisible;
}

// ---- ObjectItem ----

ObjectItem::ObjectItem(std::uint16_t id, ImageElement* object)
    : UiItem(id, Point16{}, kObjectCellSize, kUiDefaultDrawOrder) {
    SetSizeMode(kUiSizeOwn);
    SetObject(object);
}

ObjectItem::~ObjectItem() {
    // Setting null is what deletes an owned object.
    SetObject(nullptr);
}

void ObjectItem::SetObject(ImageElement* object) {
    // Setting the object the item already has must not delete it, hence the last test. An owning
    // item deletes any other object it held, so a caller's pointer to the old one is dead after
    // this.
    if (object_ != nullptr && owner_ == 1 && object_ != object) {
        DeleteImageElementRef(object_);
    }
    object_ = object;
    // An object that is not placed reads its x and y as a screen point, which PlaceObject relies
    // on.
    if (object_ != nullptr) {
        object_->SetPlaced(0);
    }
}

// The position is worked out anew on each call, since scrolling or a layout can move the item.
// False means there is nothing to draw: no object, or a hidden item.
bool ObjectItem::PlaceObject() {
    if (object_ == nullptr || IsShown() == 0) {
        return false;
    }
    Point16 at;
    GetAbsoluteOrigin(at);
    object_->x = at.x;
    object_->y = at.y;
    return true;
}

void ObjectItem::Draw(const Rect16& clip) {
    if (PlaceObject()) {
        object_->Draw(&clip);
    }
}

void ObjectItem::Invalidate() {
    if (PlaceObject()) {
        object_->Invalidate();
    }
}

// ---- VolumeItem ----

VolumeItem::VolumeItem(std::uint16_t id, Volume* volume, std::uint16_t owner)
    : UiItem(id, Point16{}, Point16{kVolumeBoxWidth, kVolumeBoxHeight}, kUiDefaultDrawOrder) {
    SetSizeMode(kUiSizeOwn);
    SetVolume(volume, owner);
}

VolumeItem::~VolumeItem() {
    // The 1 does not force a deletion: SetVolume looks at the flag stored with the old volume, so
    // a volume that was only lent survives.
    SetVolume(nullptr, 1);
}

void VolumeItem::SetVolume(Volume* volume, std::uint16_t owner) {
    // Uses the old owner_, so it must stand before the assignment below. Passing the same volume
    // again deletes nothing and only changes who owns it.
    if (volume_ != nullptr && owner_ == 1 && volume_ != volume) {
        DeleteVolumeRef(volume_);
    }
    owner_ = owner;
    volume_ = volume;
    if (volume_ == nullptr) {
        return;
    }
    VolumeSetPlaced(*volume_, 0);
    for (int slot = 0; slot < kVolumeSlots; ++slot) {
        // A slot can hold several skins; the inner loop runs until VolumeGetSkin answers null.
        // Each skin restarts from its base animation and leaves the placed state along with its
        // volume.
        for (int i = 0; VolumeSkin* skin = VolumeGetSkin(*volume_, slot, i); ++i) {
            skin->SetAnimation(skin->baseAnimation, 0, 1, 0);
            skin->SetPlaced(0);
        }
    }
}

bool VolumeItem::PlaceVolume() {
    if (volume_ == nullptr || IsShown() == 0) {
        return false;
    }
    Point16 at;
    GetAbsoluteOrigin(at);
    // Not placed, so the cell's x and y are a screen point.
    VolumeSetPosition(*volume_, CellPoint{at.x, at.y, 0});
    return true;
}

void VolumeItem::Draw(const Rect16& clip) {
    if (PlaceVolume()) {
        DrawVolume(*volume_, clip);
    }
}

void VolumeItem::Invalidate() {
    if (PlaceVolume()) {
        VolumeInvalidate(*volume_);
    }
}

// ---- PictureCell ----

Point16 FramePicture(ImageItem& image) {
    // Moves the picture one pixel in and answers its size plus 2, which leaves a border on all
    // four sides for the frames: a picture of 30 by 20 gives a cell of 32 by 22.
    image.SetOriginXY(kPictureOrigin.x, kPictureOrigin.y);
    Rect16 rect;
    image.GetFrameRect(rect);
    return Point16{std::int16_t(rect.right - rect.left + 2), std::int16_t(rect.bottom - rect.top + 2)};
}

PictureCell::PictureCell(std::uint32_t packId, std::uint16_t frame) : Widget(kPictureCellId) {
    SetSelectAction(kUiActOnDown);
    auto* image = new (std::nothrow) ImageItem(0, packId, frame);
    // Stays in use when the image cannot be made: the cell is then just the empty border.
    Point16 size{2, 2};
    if (image != nullptr) {
        size = FramePicture(*image);
        image_.Hold(image);
        AddItem(image, kUiMaskAlways);
    }
    TakeOwnSize(*this, size);
    AddHoverFrame(*this, size, kUiDefaultDrawOrder);
}

// Starts with an empty image for a later caller to fill, and sets neither a size nor a hover
// frame.
PictureCell::PictureCell(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetSelectAction(kUiActOnDown);
    if (auto* image = new (std::nothrow) ImageItem(0, 0, 0); image != nullptr) {
        image->SetOriginXY(kPictureOrigin.x, kPictureOrigin.y);
        image_.Hold(image);
        AddItem(image, kUiMaskAlways);
    }
}

// ---- the object cells ----

ObjectCell::ObjectCell(std::uint16_t cellId, std::uint16_t itemId, ImageElement* object, Point16 itemOrigin,
                       Point16 size)
    : Widget(cellId), itemId_(itemId) {
    // Takes ownership of the object, even when the item cannot be made.
    SetSelectAction(kUiActOnDown);
    TakeOwnSize(*this, size);
    item_ = new (std::nothrow) ObjectItem(itemId, object);
    if (item_ == nullptr) {
        ImageElement* lost = object;
        DeleteImageElementRef(lost);
    } else {
        item_->SetOriginXY(itemOrigin.x, itemOrigin.y);
        // This reference belongs to the cell and is given back in the destructor, so item_ stays
        // valid for as long as the cell lives.
        item_->Retain();
        AddItem(item_, kUiMaskAlways);
    }
    AddHoverFrame(*this, size, itemId == kSkinObjectItemId ? kSkinFrameOrder : kUiDefaultDrawOrder);
}

ObjectCell::ObjectCell(ByteStream& stream, std::uint16_t swap, std::uint16_t itemId)
    : Widget(stream, swap), itemId_(itemId) {
    // No item is made here; item_ stays null until SetElement gets its first object.
    SetSelectAction(kUiActOnDown);
}

ObjectCell::~ObjectCell() {
    if (item_ != nullptr) {
        item_->Release();
    }
}

// Takes ownership of the object. A cell read from a layout gets its item at the first object; with
// neither an item nor an object there is nothing to make. If the item cannot be made, the object
// is deleted and the cell stays empty.
void ObjectCell::SetElement(ImageElement* object) {
    if (item_ != nullptr) {
        item_->SetObject(object);
    } else if (object != nullptr) {
        item_ = new (std::nothrow) ObjectItem(itemId_, object);
        if (item_ == nullptr) {
            DeleteImageElementRef(object);
            return;
        }
        item_->Retain();
        AddItem(item_, kUiMaskAlways);
    }
    Invalidate();
}

ImageElement* ObjectCell::GetElement() const {
    return item_ != nullptr ? item_->GetObject() : nullptr;
}

TileCell::TileCell(Character* character)
    : ObjectCell(kTileCellId, kTileObjectItemId, character, Point16{}, kObjectCellSize) {}

TileCell::TileCell(ByteStream& stream, std::uint16_t swap) : ObjectCell(stream, swap, kTileObjectItemId) {}

void TileCell::SetObject(Character* character) {
    SetElement(character);
}

Character* TileCell::GetObject() const {
    // Null for an empty cell, as the cast of a null pointer gives null.
    return dynamic_cast<Character*>(GetElement());
}

ItemCell::ItemCell(Item* item) : ObjectCell(kItemCellId, kItemObjectItemId, item, Point16{}, kObjectCellSize) {}

ItemCell::ItemCell(ByteStream& stream, std::uint16_t swap) : ObjectCell(stream, swap, kItemObjectItemId) {}

void ItemCell::SetObject(Item* item) {
    SetElement(item);
}

Item* ItemCell::GetObject() const {
    return dynamic_cast<Item*>(GetElement());
}

VolumeSkin* MakePaletteSkin(const PaletteSkinRecord& record) {
    VolumeSkin* skin = nullptr;
    // The group picks the class: 9 a variant skin, 11 to 14 a path skin that keeps the group as
    // its kind, all others a plain skin. If memory runs out the result is null, and the caller
    // owns any skin it gets.
    if (record.group == 9) {
        skin = new (std::nothrow) VariantSkin();
    } else if (record.group >= 11 && record.group <= 14) {
        auto* path = new (std::nothrow) PathSkin();
        if (path != nullptr) {
            path->kind = static_cast<std::uint8_t>(record.group);
        }
        skin = path;
    } else {
        skin = new (std::nothrow) VolumeSkin();
    }
    if (skin == nullptr) {
        return nullptr;
    }
    skin->slot = static_cast<std::int8_t>(record.slot);
    skin->baseAnimation = record.recordId;
    skin->key = record.key;
    VolumeSkinSetFlags(*skin, MakeTileResourceId(static_cast<std::uint16_t>(record.skinFlags & 0xFFFF),
                                                 static_cast<std::uint16_t>(record.skinFlags >> 16)));
    skin->SetAnimation(record.recordId, 0, 1, 1);
    return skin;
}

SkinCell::SkinCell(const PaletteSkinRecord& record)
    : ObjectCell(kSkinCellId, kSkinObjectItemId, MakePaletteSkin(record), kSkinItemOrigin, kSkinCellSize) {}

VolumeSkin* SkinCell::GetObject() const {
    return dynamic_cast<VolumeSkin*>(GetElement());
}

// ---- VolumeCell ----

std::int8_t VolumeCellSlotAt(Point16 origin, Point16 point) {
    // The point is made relative to the cell first. With the origin at (100, 200), a press at
    // (125, 220) is (25, 20) and gives slot 0, (135, 250) is (35, 50) and gives slot 2, and (105,
    // 250) lies left of the band and gives kCellSlotAll. The outer edges count as inside; y 30
    // belongs to the lower band and x 30 to slot 1.
    const int x = point.x - origin.x;
    const int y = point.y - origin.y;
    if (x < kSlotLeft || x > kSlotRight || y < kSlotTop || y > kSlotBottom) {
        return kCellSlotAll;
    }
    if (y < kSlotUpperBand) {
        return 0;
    }
    return x <= kSlotMiddle ? 1 : 2;
}

// Starts only the volume's own animation; those of its skins are restarted when a VolumeItem takes
// the volume.
void PreparePaletteVolume(Volume& volume) {
    VolumeSetPlaced(volume, 0);
    volume.SetAnimation(kPaletteVolumeAnimation, 0, 1, 1);
}

VolumeCell::VolumeCell(Volume* volume) : Widget(kVolumeCellId) {
    SetSelectAction(kUiActOnDown);
    LiveVolumeCells().push_back(this);
    SetVolume(volume);
    AddHoverFrame(*this, kVolumeCellSize, kUiDefaultDrawOrder);
}

VolumeCell::VolumeCell(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    SetSelectAction(kUiActOnDown);
    LiveVolumeCells().push_back(this);
    // Only a cell read from a layout can have a slot marker; the other constructor leaves marker_
    // empty.
    marker_.Hold(FindItem(kSlotMarkerItemId));
    Volume* volume = NewVolume(1, 1, {0, 0, 0}, {0, 0, 0});
    if (volume != nullptr) {
        PreparePaletteVolume(*volume);
    }
    SetVolume(volume);
    // Must follow SetVolume, which gives the cell kVolumeCellSize when it makes the item.
    TakeOwnSize(*this, kLayoutVolumeCellSize);
}

VolumeCell::~VolumeCell() {
    auto& cells = LiveVolumeCells();
    // Without this VolumeCellsForgetMirror would later call into a destroyed cell.
    cells.erase(std::remove(cells.begin(), cells.end(), this), cells.end());
    if (item_ != nullptr) {
        item_->Release();
    }
}

// Takes ownership of the volume. The first call makes the item; later calls go through
// ReplaceVolume, which also drops the mirror and corrects the slot.
void VolumeCell::SetVolume(Volume* volume) {
    if (item_ != nullptr) {
        ReplaceVolume(volume, 1);
        return;
    }
    item_ = new (std::nothrow) VolumeItem(kVolumeItemId, volume, 1);
    if (item_ == nullptr) {
        DeleteVolumeRef(volume);
        return;
    }
    item_->SetAlignment(kCentred);
    item_->Retain();
    AddItem(item_, kUiMaskAlways);
    TakeOwnSize(*this, kVolumeCellSize);
}

// Owner 1 hands the volume over, and any other value only lends it, so that the lender must keep
// it alive while it is shown.
void VolumeCell::ReplaceVolume(Volume* volume, std::uint16_t owner) {
    if (item_ == nullptr) {
        // Only when memory ran out before; the cell stays empty.
        if (owner == 1) {
            DeleteVolumeRef(volume);
        }
        volume = nullptr;
    } else {
        item_->SetVolume(volume, owner);
    }
    // The mirror belonged to the volume shown before. A caller who wants one for the new volume
    // has to set it after this call.
    mirror_ = nullptr;
    // An empty cell has no slot. When a volume comes back the whole of it is selected, while a
    // slot chosen earlier is kept from one volume to the next.
    if (volume == nullptr) {
        SetSlot(kCellSlotNone);
    } else if (slot_ == kCellSlotNone) {
        SetSlot(kCellSlotAll);
    }
    Invalidate();
}

Volume* VolumeCell::GetVolume() const {
    return item_ != nullptr ? item_->GetVolume() : nullptr;
}

void VolumeCell::SetSlot(std::int8_t slot) {
    slot_ = slot;
    if (ImageItem* marker = marker_.Get(); marker != nullptr) {
        // The marker's frame is the slot plus 1: slot 0 shows frame 1 and slot 2 frame 3. Values
        // below kCellSlotAll hide the marker.
        if (slot >= kCellSlotAll) {
            marker->SetFrame(static_cast<std::uint16_t>(slot + 1));
            marker->Show(1);
        } else {
            marker->Show(0);
        }
    }
    Invalidate();
}

std::uint16_t VolumeCell::Click(const UiEvent& event) {
    Point16 origin;
    GetAbsoluteOrigin(origin);
    // The slot is set before the base class handles the press, so whatever that sets off already
    // reads the new slot.
    SetSlot(VolumeCellSlotAt(origin, event.point));
    return Widget::Click(event);
}

// The mirror is seen in the game view, so its area must go into that view's dirty list. The
// previous list is put back, or later invalidations of the palette would land in the wrong one.
// Callers make sure that mirror_ is not null.
void VolumeCell::InvalidateMirror() {
    const DirtyRectList previous = DirtyRectSetCurrent(GameViewDirtyList());
    VolumeInvalidate(*mirror_);
    DirtyRectSetCurrent(previous);
}

// Each volume gets a clone of its own, so the two share no skin and the caller keeps the one
// passed in. The mirror is changed even when the cell is empty, but the result speaks only for the
// cell's volume.
std::uint16_t VolumeCell::AddSkin(const VolumeSkin& skin) {
    Volume* volume = GetVolume();
    if (volume != nullptr) {
        VolumeAddSkin(*volume, skin.Clone());
    }
    if (mirror_ != nullptr) {
        VolumeAddSkin(*mirror_, skin.Clone());
        InvalidateMirror();
    }
    Invalidate();
    return volume != nullptr ? 1 : 0;
}

std::uint16_t VolumeCell::RemoveSkin(int slot, std::uint8_t key) {
    Volume* volume = GetVolume();
    // The answer comes from the cell's own volume; what the mirror removes is not reported.
    const std::uint16_t removed = volume != nullptr ? VolumeRemoveSkin(*volume, slot, key) : 0;
    Invalidate();
    if (mirror_ != nullptr) {
        VolumeRemoveSkin(*mirror_, slot, key);
        InvalidateMirror();
    }
    return removed;
}

void VolumeCell::MakeVolume(std::uint16_t kind, std::uint32_t flags,
                            const std::array<std::uint32_t, kVolumeSlots>& bases,
                            const std::array<std::uint32_t, kVolumeSlots>& skinFlags) {
    Volume* volume = NewVolume(kind, flags, bases, skinFlags);
    if (volume != nullptr) {
        PreparePaletteVolume(*volume);
    }
    // The volume shown before is replaced even when the new one could not be made; the cell is
    // then empty.
    SetVolume(volume);
}

// Null clears the mirror of every live cell. Otherwise only the pointers are compared and the
// volume itself is not read. A mirror left behind after its volume is deleted would be written to
// by the next AddSkin or RemoveSkin.
void VolumeCellsForgetMirror(const Volume* volume) {
    for (VolumeCell* cell : LiveVolumeCells()) {
        if (volume == nullptr || cell->GetMirror() == volume) {
            cell->SetMirror(nullptr);
        }
    }
}
