#pragma once

// The picture layers of a volume: image elements in one of the volume's three slots under a key byte, at
// the volume's cell. A skin's base animation names its first animation and its record in image-info table
// 6, which gives its skin flags, pass byte and overlay window; the volume derives its own flags from them.
// The plain skin (140) draws; the emitter skin (142) also carries a sound emitter and queues the sound
// triggers of its events; the variant skin (143) offsets its picture by a variant number; the path skin
// (141) owns a path of cells and touches and signals the objects on them.
#include <cstdint>

#include "engine/core/ptr_array.h"
#include "game/world/cell_point.h"
#include "game/world/image_element.h"
#include "game/world/point_set.h"
#include "game/world/projection.h"
#include "game/world/sound_emitter.h"

struct ImageInfoRecord;

// SkinFlags.
inline constexpr std::uint32_t kSkinVisible = 0x1;
inline constexpr std::uint32_t kSkinOpen = 0x2;
inline constexpr std::uint32_t kSkinFlag4 = 0x4;
inline constexpr std::uint32_t kSkinFlag8 = 0x8;
inline constexpr std::uint32_t kSkinPlain = 0x10; // slot 0: a plain block; slots 1 and 2: no overlay mask
inline constexpr std::uint32_t kSkinPath = 0x20;
inline constexpr std::uint32_t kSkinPassable = 0x40;
inline constexpr std::uint32_t kSkinEmitter = 0x80;
inline constexpr std::uint32_t kSkinNoPlayerMask = 0x100;
inline constexpr std::uint32_t kSkinFlag200 = 0x200;
inline constexpr std::uint32_t kSkinOverlaySource = 0x400;
inline constexpr std::uint32_t kSkinOverlayBlocker = 0x800;
inline constexpr std::uint32_t kSkinOverlayReceiver = 0x1000;
inline constexpr std::uint32_t kSkinFlag2000 = 0x2000;
inline constexpr std::uint32_t kSkinVariant = 0x4000;

// Keys with a meaning of their own.
inline constexpr std::uint8_t kSkinKeyBase = 0;
inline constexpr std::uint8_t kSkinKey8 = 8;
inline constexpr std::uint8_t kSkinKey10 = 10;
inline constexpr std::uint8_t kSkinKeyPath = 12;

inline constexpr int kVolumeSlots = 3;

// Event kinds a skin adds.
inline constexpr std::uint16_t kEventCommand = 11;
inline constexpr std::uint16_t kEventSyncNeighbour = 20;

// The commands of event 11 that path skins answer.
inline constexpr std::uint32_t kCommandTouchPath = 32;
inline constexpr std::uint32_t kCommandArm = 33;

// The path skin's kind-2 events name a phase of the skin's own cycle: 10800 + phase.
inline constexpr std::uint32_t kPathPhaseBase = 10800;

class VolumeSkin : public ImageElement {
public:
    VolumeSkin();
    VolumeSkin(const VolumeSkin& other);

    ~VolumeSkin() override;
    std::uint16_t Read(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t Write(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t TypeId() const override;
    std::uint16_t Category() const override;
    void FillNetState(std::uint16_t list, SyncRecord* record) override;
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override;
    std::uint32_t SequenceId(std::uint32_t animation) override;
    std::uint16_t Touch(std::uint32_t value) override;
    std::uint16_t LoadImage(std::uint32_t resourceId) override;
    std::uint16_t ImageTable() override;
    void SetPlaced(std::uint8_t placed) override;
    SpriteDrawFlags GetDrawParams(SpriteDrawOptions* options) override;
    void Draw(const Rect16* clip) override;
    void Invalidate() override;
    // Appended: a copy of the same class, started on this skin's current animation. Null when memory runs out.
    virtual VolumeSkin* Clone() const;

    std::uint32_t skinFlags = 0;
    std::int8_t slot = -1;
    std::uint8_t key = 0;
    CellPoint cell = kUnsetCell;
    LevelPixel levelPixel;
    std::uint32_t baseAnimation = 0;
};

class EmitterSkin : public VolumeSkin, public SoundEmitter {
public:
    EmitterSkin();
    EmitterSkin(const EmitterSkin& other);
    std::uint16_t TypeId() const override;
    void QueueChange(ChangeRecordList* changes, std::uint32_t value, std::uint8_t mode) override;
    VolumeSkin* Clone() const override;
};

class VariantSkin : public EmitterSkin {
public:
    VariantSkin() = default;
    VariantSkin(const VariantSkin& other);
    std::uint16_t TypeId() const override;
    std::uint32_t LookUpImage() override;
    VolumeSkin* Clone() const override;

    std::uint16_t variant = 0;
};

class PathSkin : public EmitterSkin {
public:
    PathSkin() = default;
    PathSkin(const PathSkin& other);
    ~PathSkin() override;
    std::uint16_t Read(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t Write(ByteStream& stream, std::uint8_t version) override;
    std::uint16_t TypeId() const override;
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override;
    void Update(std::uint32_t context) override;
    VolumeSkin* Clone() const override;

    PointSet* path = nullptr; // made on first use
    std::uint8_t kind = 3;
    std::uint16_t command = 1;
    std::uint8_t countdown = 0xFF; // 0xFF: unlimited
    std::uint16_t duration = 0;    // seconds
    std::uint8_t armed = 1;
};

// The class by the skin flags: 0x4000 a variant skin, else 0x80 an emitter skin, else 0x20 a path skin of
// kind 3, else a plain skin. Null when memory runs out.
VolumeSkin* CreateSkin(std::int8_t slot, std::uint32_t baseAnimation, std::uint8_t key, std::uint32_t flags);
// The class a stored type id is read back as: 140 and 142 an emitter skin, 141 a path skin, 143 a variant
// skin; null for any other id.
VolumeSkin* CreateSkinById(std::uint16_t typeId);
void DeleteSkinRef(VolumeSkin*& skin);

// The skin record reader of the object factory: from version 11 the type id picks the class (before, 140),
// then the skin reads its record. Null, with nothing left allocated, for an unknown id or a bad record.
VolumeSkin* ReadSkinRecord(ByteStream& stream, std::uint8_t version);

void VolumeSkinSetFlags(VolumeSkin& skin, std::uint32_t flags);
// Takes the flags from the skin's table-6 record; 0 when it has none.
std::uint16_t VolumeSkinInitFromTable(VolumeSkin& skin);
const ImageInfoRecord* VolumeSkinRecord(const VolumeSkin& skin);
void VolumeSkinSetKey(VolumeSkin& skin, std::uint8_t key);
void VolumeSkinSetCell(VolumeSkin& skin, const CellPoint& cell);
void VolumeSkinReleaseImages(VolumeSkin& skin);
void VolumeSkinSyncVisible(VolumeSkin& skin);
std::uint8_t VolumeSkinOverlayLow(const VolumeSkin& skin);
std::uint8_t VolumeSkinOverlayHigh(const VolumeSkin& skin);
std::uint8_t VolumeSkinOverlayValue(const VolumeSkin& skin);
std::uint8_t VolumeSkinPassByte(const VolumeSkin& skin);

void VariantSkinSetVariant(VariantSkin& skin, std::uint16_t variant);
std::uint16_t VariantSkinVariant(const VariantSkin& skin);

PointSet* PathSkinGetPoints(PathSkin& skin);
void PathSkinAddPoint(PathSkin& skin, const CellPoint& cell);
void PathSkinRemovePoint(PathSkin& skin, const CellPoint& cell);
void PathSkinDropPoints(PathSkin& skin);
// Drops every path cell that holds neither a bomb nor a volume without a path skin.
void PathSkinValidate(PathSkin& skin);
bool PathCellUsable(const CellPoint& cell);
void PathSkinSignalAll(PathSkin& skin);
void PathSkinTouchAll(PathSkin& skin);
void PathSkinStep(PathSkin& skin);
std::uint16_t PathSkinArmed(const PathSkin& skin);
std::uint16_t PathSkinOtherCommand(std::uint16_t command);
// The first animation of the skin's cycle of ten: its base animation with the last decimal digit 0.
std::uint32_t PathSkinCycleBase(const PathSkin& skin);

// The masks a volume hands its skins for one draw: the game view's player mask and the World's overlay
// mask, each a rect in view pixels with one byte per pixel. Null: none.
struct SkinDrawMasks {
    const Rect16* playerRect = nullptr;
    const std::uint8_t* playerMask = nullptr;
    const Rect16* overlayRect = nullptr;
    const std::uint8_t* overlayMask = nullptr;
};
void SkinSetDrawMasks(const SkinDrawMasks* masks);

// The level's skin lists: by cell in the view order, then slot, then key. The lists do not own the skins.
struct SkinKey {
    CellPoint cell;
    std::int8_t slot = 0;
    std::uint8_t key = 0;
};
class SkinList : public SortedPtrList<VolumeSkin, SkinKey> {
public:
    SkinList(std::uint16_t capacity, std::uint16_t growth);

protected:
    SkinKey KeyOf(const VolumeSkin& skin) const override { return {skin.cell, skin.slot, skin.key}; }
    bool Precedes(const SkinKey& a, const SkinKey& b) const override;
    bool Same(const SkinKey& a, const SkinKey& b) const override;
};
