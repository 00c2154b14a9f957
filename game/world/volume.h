#pragma once

// One block of a level: the content of one cell of the grid, drawn as a 40 x 54 box in the isometric view.
// A volume has no picture of its own; its skins in three slots, drawn in slot and key order, decide what
// the block is, and the volume derives its flags from theirs. It answers the game's open, close and
// hold-open commands, the touches and signals of path skins, and the game view's drawing. The kind picks
// the class: 110 plain, 111 (kind 4) and 114 (kind 10) with an extra word, 112 (kind 5) a hub whose extra
// word names its target and sets the look of its variant skin.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/ptr_array.h"
#include "engine/display/geometry.h"
#include "game/world/cell_point.h"
#include "game/world/game_object.h"
#include "game/world/projection.h"
#include "game/world/sound_emitter.h"
#include "game/world/volume_skin.h"

// VolumeFlags.
inline constexpr std::uint32_t kVolumePlainBlock = 0x1;
inline constexpr std::uint32_t kVolumeAllPassable = 0x2;
inline constexpr std::uint32_t kVolumeFlag4 = 0x4;
inline constexpr std::uint32_t kVolumeSeeThrough = 0x10;
inline constexpr std::uint32_t kVolumeWasSeeThrough = 0x20;
inline constexpr std::uint32_t kVolumeOpen = 0x40;
inline constexpr std::uint32_t kVolumeNoPlayerMask = 0x100;
inline constexpr std::uint32_t kVolumeDrawAfter = 0x200;
inline constexpr std::uint32_t kVolumeOverlaySource = 0x400;
inline constexpr std::uint32_t kVolumeOverlayBlocker = 0x800;
inline constexpr std::uint32_t kVolumeOverlayReceiver = 0x1000;
inline constexpr std::uint32_t kVolumeFlag2000 = 0x2000;
inline constexpr std::uint32_t kVolumeHasPathSkin = 0x4000;
inline constexpr std::uint32_t kVolumeHeldOpen = 0x8000;

inline constexpr std::uint8_t kPassAll = 0x3F;

inline constexpr std::int16_t kVolumeBoxWidth = 40;
inline constexpr std::int16_t kVolumeBoxHeight = 54;

// Commands of event 11.
inline constexpr std::uint32_t kCommandOpen = 30;
inline constexpr std::uint32_t kCommandClose = 31;
inline constexpr std::uint32_t kCommandHoldOpen = 34;

// Event kind 22: tint index << 8 | translucency.
inline constexpr std::uint16_t kEventShading = 22;

// The skin a volume left without pictures shows.
inline constexpr std::uint32_t kDefaultSkinAnimation = 5001;

inline constexpr int kVolumeTintCount = 6;
inline constexpr std::array<std::uint32_t, kVolumeTintCount> kVolumeShadingTints = {0,          0x001F1F1C, 0x021F1F18,
                                                                                    0x041F1F14, 0x061F1F10, 0x081F1F0C};

class Volume : public GameObject, public SoundEmitter {
public:
    Volume();
    Volume(const Volume& other);

    ~Volume() override;
    std::uint16_t Read(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t Write(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t TypeId() const override;
    std::uint16_t Category() const override;
    void QueueChange(ChangeRecordList* changes, std::uint32_t value, std::uint8_t mode) override;
    void FillNetState(std::uint16_t list, SyncRecord* record) override;
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override;
    std::uint16_t SetAnimation(std::uint32_t animation, std::uint16_t label, std::uint16_t direction,
                               std::uint16_t useTransitions) override;
    // A volume's animation id is its 'Sdt' resource id.
    std::uint32_t SequenceId(std::uint32_t animation) override;
    // Only the plain class (110) answers path skins; the others answer 0 and do nothing.
    std::uint16_t Touch(std::uint32_t command) override;
    void Signal(std::uint32_t command) override;

    // Appended, in slot order.
    virtual Volume* Clone() const;
    virtual void MoveTo(const CellPoint& cell, std::uint32_t animation);
    virtual void MoveBy(std::int16_t dx, std::int16_t dy, std::int16_t dz);
    // 0 for type 110.
    virtual std::uint16_t GetExtraWord() const;
    virtual std::uint16_t ReplaceSkins(std::uint16_t look);
    virtual std::uint16_t IsKind5() const;
    virtual std::uint16_t IsKind4() const;

    CellPoint cell = kUnsetCell; // not placed: x and y hold a screen point
    LevelPixel levelPixel;
    std::uint8_t placed = 1;
    std::uint8_t translucency = 0;
    std::uint8_t tintIndex = 0;
    std::array<std::vector<VolumeSkin*>, kVolumeSlots> skins; // owned, each by key ascending
    std::uint16_t kind = 1;
    std::uint32_t volumeFlags = 0;
    std::uint8_t overlayLow = 0;
    std::uint8_t overlayHigh = 0;
    std::uint8_t overlayValue = 0;
    std::uint8_t overlay = 0; // the overlay shown now; 0 none
    std::uint8_t passMask = kPassAll;
    std::uint16_t extraWord = 1; // types 111, 112, 114
};

// Kind 4 (111) and kind 10 (114) keep an extra word; neither answers path skins.
class Volume111 : public Volume {
public:
    using Volume::Volume;
    std::uint16_t TypeId() const override;
    Volume* Clone() const override;
};

class Volume114 : public Volume {
public:
    using Volume::Volume;
    std::uint16_t TypeId() const override;
    Volume* Clone() const override;
};

// Kind 5: a hub. Its extra word minus 2 is the hub target, and its slot-0 variant skin shows the look.
class Volume112 : public Volume {
public:
    Volume112() = default;
    Volume112(const Volume112& other);
    std::uint16_t TypeId() const override;
    Volume* Clone() const override;
    std::uint16_t ReplaceSkins(std::uint16_t look) override;
};

// Kind 4 builds type 111 and kind 5 type 112 with the first argument as extra word; kind 10 builds type 114
// (as the factory does); any other kind type 110 with the given kind and flags. Null when memory runs out.
Volume* CreateVolume(std::uint16_t extra, std::uint16_t kind, std::uint32_t flags);
// The empty object a stored record of that kind fills: 1 and 9 type 110, 4 type 111, 5 type 112, 10 type
// 114; null for any other kind.
Volume* CreateVolumeByKind(std::uint16_t kind);
// A type-110 volume with a skin for each non-zero base animation in slots 0, 1, 2.
Volume* NewVolume(std::uint16_t kind, std::uint32_t flags, const std::array<std::uint32_t, kVolumeSlots>& bases,
                  const std::array<std::uint32_t, kVolumeSlots>& skinFlags);
void DeleteVolumeRef(Volume*& volume);

// Skin slots. Null past the count; -1 when absent.
VolumeSkin* VolumeGetSkin(const Volume& volume, int slot, int index);
int VolumeSkinIndex(const Volume& volume, int slot, std::uint8_t key);
VolumeSkin* VolumeFindSkin(const Volume& volume, int slot, std::uint8_t key);
// Takes the skin (a skin with a slot outside 0-2 is deleted); a held skin of the same key is replaced.
void VolumeAddSkin(Volume& volume, VolumeSkin* skin);
std::uint16_t VolumeRemoveSkin(Volume& volume, int slot, std::uint8_t key);
// The key-12 skin of the slot; slot 255: the first found in slots 0, 1, 2.
PathSkin* VolumeFindPathSkin(const Volume& volume, int slot);
bool VolumeHasKey8Skin(const Volume& volume, int slot);
// Direction 0 asks slot 0, 1 slot 1, 4 slot 2; the others answer false.
bool VolumeHasKey8Toward(const Volume& volume, std::uint8_t direction);
void VolumeReleaseImages(Volume& volume);
int VolumeSkinCount(const Volume& volume, int slot);

void VolumeSetPosition(Volume& volume, const CellPoint& cell);
void VolumeSetPlaced(Volume& volume, std::uint8_t placed);
void VolumeSetShading(Volume& volume, std::uint8_t translucency, std::uint8_t tintIndex);
// Mode 0 also sets every skin's translucency; mode 1 leaves the skins to the state record.
void VolumeSetTranslucency(Volume& volume, std::uint8_t value, std::uint16_t mode);
void VolumeSetTintIndex(Volume& volume, std::uint8_t tintIndex);
void VolumeSetOverlay(Volume& volume, std::uint8_t overlay, std::uint16_t notify);
void VolumeSetOpen(Volume& volume, std::uint16_t on);
void DeriveVolumeFlags(Volume& volume);

std::uint16_t VolumePassable(const Volume& volume, std::uint8_t direction);
std::uint16_t VolumePassableFrom(const Volume& volume, std::uint8_t direction);

void VolumeBox(const Volume& volume, Rect16& out);
void VolumeLevelBox(const Volume& volume, Rect16& out);
void DrawVolume(Volume& volume, const Rect16& clip);
void VolumeInvalidate(const Volume& volume);
std::uint16_t VolumeInPlayerMask(const Volume& volume);

void VolumeQueueAnimation(Volume& volume, std::uint32_t animation);
void VolumeJoinAnimated(Volume& volume);
void VolumeLeaveAnimated(Volume& volume);

void VolumeOpen(Volume& volume);
void VolumeClose(Volume& volume);
void VolumeMarkHeldOpen(Volume& volume);

// Type 112 only (the others do nothing and answer -1): sets the word and the look of the slot-0 variant
// skin; the hub target is the word minus 2, signed, so words 0 and 1 name no target; the reveal moves the
// slot-0 base skin to one of the animations 12011-12019.
void VolumeSetExtraWord(Volume& volume, std::uint16_t word);
int VolumeHubTarget(const Volume& volume);
void VolumeReveal(Volume& volume);

// The level's volume lists (the animated volumes among them): in the view order of their cells; the
// lists do not own the volumes.
class VolumeList : public CellKeyedList<Volume> {
public:
    VolumeList(std::uint16_t capacity, std::uint16_t growth);

protected:
    CellKey KeyOf(const Volume& volume) const override { return {volume.cell.x, volume.cell.y, volume.cell.z, 0}; }
};
