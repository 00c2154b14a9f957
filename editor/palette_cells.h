#pragma once

// The editor's palette cells: small widgets that show one level object as its own drawing code draws it,
// at a fixed place inside the cell. ObjectItem draws an item, a character or a skin, VolumeItem a volume;
// the cells built on them own what they show, so a list that drops its cells drops their objects. Every
// cell selects on button down, so a press tells its parent at once (1537). A volume cell also tells which
// of its volume's three skin slots the press was over.
#include <array>
#include <cstdint>

#include "engine/ui/ui_items.h"
#include "engine/ui/widget.h"
#include "game/world/volume.h"

class Character;
class Item;
class ImageElement;
struct ImageInfoRecord;

// Layout codes of the cells a layout may hold.
inline constexpr std::uint16_t kWidgetTypeVolumeCell = 210;
inline constexpr std::uint16_t kWidgetTypeItemCell = 215;
inline constexpr std::uint16_t kWidgetTypeTileCell = 220;
inline constexpr std::uint16_t kWidgetTypePictureCell = 221;

// Widget ids of the cells: a page tells by the id what kind of cell sent it a notification.
inline constexpr std::uint16_t kVolumeCellId = 600;
inline constexpr std::uint16_t kSkinCellId = 605;
inline constexpr std::uint16_t kItemCellId = 606;
inline constexpr std::uint16_t kTileCellId = 607;
inline constexpr std::uint16_t kPictureCellId = 608;

// Item ids inside the cells.
inline constexpr std::uint16_t kVolumeItemId = 710;
inline constexpr std::uint16_t kSkinObjectItemId = 712;
inline constexpr std::uint16_t kItemObjectItemId = 714;
inline constexpr std::uint16_t kTileObjectItemId = 716;
inline constexpr std::uint16_t kSlotMarkerItemId = 718;

// What a press on a volume cell chose: a skin slot 0-2, all slots, or nothing while the cell is empty.
inline constexpr std::int8_t kCellSlotAll = -1;
inline constexpr std::int8_t kCellSlotNone = -2;

// The animation a palette volume plays.
inline constexpr std::uint32_t kPaletteVolumeAnimation = 100;

inline constexpr Point16 kObjectCellSize{40, 54};
inline constexpr Point16 kSkinCellSize{44, 54};
inline constexpr Point16 kVolumeCellSize{48, 62};
inline constexpr Point16 kLayoutVolumeCellSize{60, 74};

// What the skin records of image-info table 6 keep in their extra values: value 0 the slot (low byte) and
// the key (high byte), values 1 and 2 the skin flags, value 3 the palette group. A record with fewer values
// is no palette entry.
inline constexpr int kPaletteRecordExtras = 4;
struct PaletteSkinRecord {
    std::uint32_t recordId = 0;  // the record's animation id
    std::uint32_t pictureId = 0; // the sprite pack the record shows
    std::uint8_t slot = 0;
    std::uint8_t key = 0;
    std::uint32_t skinFlags = 0;
    std::uint16_t group = 0;
};
// False for a null record or one with fewer than four extra values.
bool ReadPaletteSkinRecord(const ImageInfoRecord* record, PaletteSkinRecord& out);
// The skin flags as a tile's resource id: bit 0 set.
std::uint32_t MakeTileResourceId(std::uint16_t low, std::uint16_t high);

// Draws an item, a character or a skin at the item's place. It owns the object unless told otherwise.
class ObjectItem : public UiItem {
public:
    ObjectItem(std::uint16_t id, ImageElement* object);
    ~ObjectItem() override;

    void Draw(const Rect16& clip) override;
    void Invalidate() override;

    // The held object is deleted first when it is owned and not the new one.
    void SetObject(ImageElement* object);
    ImageElement* GetObject() const { return object_; }
    std::uint16_t GetOwner() const { return owner_; }
    void SetOwner(std::uint16_t owner) { owner_ = owner; }

private:
    // False when nothing is to be drawn; otherwise the object stands at the item's place.
    bool PlaceObject();

    ImageElement* object_ = nullptr;
    std::uint16_t owner_ = 1;
};

// Draws a volume at the item's place, 40 x 54.
class VolumeItem : public UiItem {
public:
    VolumeItem(std::uint16_t id, Volume* volume, std::uint16_t owner);
    ~VolumeItem() override;

    void Draw(const Rect16& clip) override;
    void Invalidate() override;

    // The held volume is deleted first when it was owned and is not the new one; the owner flag takes the
    // new value.
    void SetVolume(Volume* volume, std::uint16_t owner);
    Volume* GetVolume() const { return volume_; }
    std::uint16_t GetOwner() const { return owner_; }

private:
    bool PlaceVolume();

    Volume* volume_ = nullptr;
    std::uint16_t owner_ = 1;
};

// Places the picture inside a border of one pixel and answers the size of a cell around it: the frame's
// rectangle plus 2 in width and height.
Point16 FramePicture(ImageItem& image);

// One frame of a sprite pack, with a white frame on hover.
class PictureCell : public Widget {
public:
    PictureCell(std::uint32_t packId, std::uint16_t frame);
    // Pack 0, frame 0 until a page sets its picture; the rest comes from the record.
    PictureCell(ByteStream& stream, std::uint16_t swap);

    // Its pack and frame tell what was chosen.
    ImageItem* GetImage() const { return image_.Get(); }

private:
    ImageHolder image_;
};

// The base of the cells that show one image element in an ObjectItem.
class ObjectCell : public Widget {
public:
    ObjectCell(std::uint16_t cellId, std::uint16_t itemId, ImageElement* object, Point16 itemOrigin, Point16 size);
    ObjectCell(ByteStream& stream, std::uint16_t swap, std::uint16_t itemId);
    ~ObjectCell() override;

    ObjectItem* GetObjectItem() const { return item_; }

protected:
    // A cell read from a layout makes its item on its first object.
    void SetElement(ImageElement* object);
    ImageElement* GetElement() const;

private:
    std::uint16_t itemId_;
    ObjectItem* item_ = nullptr; // one reference of the cell's own
};

// A character, with a white frame on hover.
class TileCell : public ObjectCell {
public:
    explicit TileCell(Character* character);
    TileCell(ByteStream& stream, std::uint16_t swap);

    void SetObject(Character* character);
    Character* GetObject() const;
};

// An item, with a white frame on hover.
class ItemCell : public ObjectCell {
public:
    explicit ItemCell(Item* item);
    ItemCell(ByteStream& stream, std::uint16_t swap);

    void SetObject(Item* item);
    Item* GetObject() const;
};

// A single skin made from a skin record: palette group 9 a variant skin, 11-14 a path skin of that path
// kind, any other group a plain skin.
class SkinCell : public ObjectCell {
public:
    explicit SkinCell(const PaletteSkinRecord& record);

    VolumeSkin* GetObject() const;
};
// The skin a skin cell of this record holds, its animation started; null when memory runs out.
VolumeSkin* MakePaletteSkin(const PaletteSkinRecord& record);

// A volume with its skins. A press picks a slot by where it lands; a mirror (a volume of the level, not
// owned) receives the same skin edits as the cell's own volume.
class VolumeCell : public Widget {
public:
    explicit VolumeCell(Volume* volume);
    // Makes its own empty volume at once; the slot marker is the record's item 718 when it has one.
    VolumeCell(ByteStream& stream, std::uint16_t swap);
    ~VolumeCell() override;

    std::uint16_t Click(const UiEvent& event) override;

    // Owned from now on.
    void SetVolume(Volume* volume);
    // The mirror is forgotten; a null volume leaves the cell with no slot.
    void ReplaceVolume(Volume* volume, std::uint16_t owner);
    Volume* GetVolume() const;
    void SetSlot(std::int8_t slot);
    std::int8_t GetSlot() const { return slot_; }
    void SetMirror(Volume* mirror) { mirror_ = mirror; }
    Volume* GetMirror() const { return mirror_; }
    // A copy of the skin joins the volume (and another the mirror); 1 when the cell had a volume. The
    // caller keeps the skin.
    std::uint16_t AddSkin(const VolumeSkin& skin);
    // What VolumeRemoveSkin answers for the cell's own volume (0 without one).
    std::uint16_t RemoveSkin(int slot, std::uint8_t key);
    // A new volume like NewVolume's, set into the cell.
    void MakeVolume(std::uint16_t kind, std::uint32_t flags, const std::array<std::uint32_t, kVolumeSlots>& bases,
                    const std::array<std::uint32_t, kVolumeSlots>& skinFlags);

    VolumeItem* GetVolumeItem() const { return item_; }
    ImageItem* GetSlotMarker() const { return marker_.Get(); }

private:
    // The mirror redrawn in the game view.
    void InvalidateMirror();

    VolumeItem* item_ = nullptr; // one reference of the cell's own
    ImageHolder marker_;
    std::int8_t slot_ = 0;
    Volume* mirror_ = nullptr;
};

// The slot a press at point chooses in a volume cell whose absolute origin is origin.
std::int8_t VolumeCellSlotAt(Point16 origin, Point16 point);
// A volume as palette entries hold it: not placed, playing the palette animation.
void PreparePaletteVolume(Volume& volume);

// A volume is leaving the level: every cell that mirrors it forgets it. Null: every mirror is forgotten
// (a new or opened level).
void VolumeCellsForgetMirror(const Volume* volume);
