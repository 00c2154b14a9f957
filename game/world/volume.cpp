/*
 * Implements the volume that fills one level cell, as a set of skins sorted by key within numbered
 * slots and owned by the volume. The skins determine what the volume is: after they change,
 * DeriveVolumeFlags turns them into the cached flags, overlay values and pass mask that movement
 * and drawing read. Commands and touches change flags or queue animations, and many of these
 * changes also queue a state record for the other sides. Bombs, characters, overlays and the list
 * of animated volumes are reached only through the World's hooks. That list holds plain pointers
 * found by cell, so a volume joins it when it starts to animate and leaves it when the animation
 * ends or the volume is destroyed.
 */
#include "game/world/volume.h"

#include <algorithm>
#include <new>

#include "engine/core/byte_stream.h"
#include "engine/display/dirty_rect_list.h"
#include "game/world/change_record.h"
#include "game/world/image_info.h"
#include "game/world/sync_record_set.h"
#include "game/world/world_hooks.h"

namespace {

// The lowest stream version whose volume record has the overlay byte; Read and Write must both
// test it or the following fields shift.
constexpr std::uint8_t kOverlayFrom = 17;
// From this version the flags take four bytes, before it two.
constexpr std::uint8_t kWideFlagsFrom = 23;
constexpr std::size_t kMaxSkinsPerSlot = 0xFF; // the stored count is a byte
constexpr std::uint16_t kQueueSame = 0;

// Open and held open are separate bits, but either lets things through, so opening, closing and
// passability all ask here.
bool Passes(std::uint32_t flags) {
    return (flags & (kVolumeOpen | kVolumeHeldOpen)) != 0;
}

// An absent skin counts as having no flags, which lets DeriveVolumeFlags ask about slots that may
// be empty.
bool Has(const VolumeSkin* skin, std::uint32_t flag) {
    return skin != nullptr && (skin->skinFlags & flag) != 0;
}

void SetBit(std::uint32_t& flags, std::uint32_t bit, bool on) {
    flags = on ? flags | bit : flags & ~bit;
}

// The hub's variant skin shows the look its word names.
void ShowLook(Volume& volume) {
    // The cast also covers a volume without a base skin or with one of another type; then there is
    // no look to set. The word is two above the variant: 5 shows variant 3, while 0, 1 and 2 show
    // variant 0.
    if (auto* skin = dynamic_cast<VariantSkin*>(VolumeFindSkin(volume, 0, kSkinKeyBase))) {
        VariantSkinSetVariant(*skin, static_cast<std::uint16_t>(std::max(int{volume.extraWord} - 2, 0)));
    }
}

// T is the exact type, so its own copy constructor runs. The result is null if the object can't be
// allocated.
template <class T> Volume* CopyOf(const T& source) {
    return new (std::nothrow) T(source);
}

bool Overlap(const Rect16& a, const Rect16& b) {
    Rect16 out;
    return Rect16Intersect(out, a, b);
}

} // namespace

// ---- construction ----

Volume::Volume() = default;

// Each skin is cloned, so the two volumes own separate ones. The initializer list has set the cell
// and the placed mark before the body runs, which matters because VolumeAddSkin hands both to
// every clone. The sound emitter starts fresh, and the copy doesn't join the animated list.
Volume::Volume(const Volume& other)
    : GameObject(other), SoundEmitter(), cell(other.cell), levelPixel(other.levelPixel), placed(other.placed),
      translucency(other.translucency), tintIndex(other.tintIndex), kind(other.kind), volumeFlags(other.volumeFlags),
      overlayLow(other.overlayLow), overlayHigh(other.overlayHigh), overlayValue(other.overlayValue),
      passMask(other.passMask), extraWord(other.extraWord) {
    for (const auto& slot : other.skins) {
        for (const VolumeSkin* skin : slot) {
            VolumeAddSkin(*this, skin->Clone());
        }
    }
}

// The list entry goes first, while the cell that finds it is still there; a later walk of the list
// would otherwise meet a deleted volume.
Volume::~Volume() {
    VolumeLeaveAnimated(*this);
    for (auto& slot : skins) {
        for (VolumeSkin*& skin : slot) {
            DeleteSkinRef(skin);
        }
        slot.clear();
    }
}

Volume* Volume::Clone() const {
    return CopyOf(*this);
}

// The base constructor has cloned the skins by now, so the variant named by the copied word can be
// set on the new base skin.
Volume112::Volume112(const Volume112& other) : Volume(other) {
    ShowLook(*this);
}

// Each type overrides Clone with its own type. The inherited version would copy only the Volume
// part and lose the TypeId.
Volume* Volume111::Clone() const {
    return CopyOf(*this);
}
Volume* Volume112::Clone() const {
    return CopyOf(*this);
}
Volume* Volume114::Clone() const {
    return CopyOf(*this);
}

// Makes the type that belongs to a kind, with that type's starting flags, and answers null for a
// kind it doesn't know. Null can also mean that memory ran out.
Volume* CreateVolumeByKind(std::uint16_t kind) {
    Volume* volume = nullptr;
    switch (kind) {
    case 1:
    case 9:
        volume = new (std::nothrow) Volume();
        break;
    case 4:
        volume = new (std::nothrow) Volume111();
        break;
    case 5:
        volume = new (std::nothrow) Volume112();
        break;
    case 10:
        volume = new (std::nothrow) Volume114();
        break;
    default:
        return nullptr;
    }
    if (volume != nullptr) {
        volume->kind = kind;
        volume->volumeFlags = kind == 4 ? 0x10 : (kind == 5 || kind == 10) ? 0x14 : 0;
    }
    return volume;
}

// For kinds 4, 5 and 10 the flags argument is ignored in favour of the starting flags of the type,
// and kind 10 ignores extra too. Other kinds become a plain Volume with the flags as given,
// including kinds that CreateVolumeByKind refuses.
Volume* CreateVolume(std::uint16_t extra, std::uint16_t kind, std::uint32_t flags) {
    if (kind == 4 || kind == 5 || kind == 10) {
        Volume* volume = CreateVolumeByKind(kind);
        if (volume != nullptr && kind != 10) {
            if (kind == 5) {
                // Kind 5 goes through the setter because its word also selects the look of the
                // base skin; for kind 4 the word is just stored.
                VolumeSetExtraWord(*volume, extra);
            } else {
                volume->extraWord = extra;
            }
        }
        return volume;
    }
    Volume* volume = new (std::nothrow) Volume();
    if (volume != nullptr) {
        volume->kind = kind;
        volume->volumeFlags = flags;
    }
    return volume;
}

// Builds a plain volume with at most one skin per slot, all with key 0; a base of 0 leaves the
// slot empty. The flags are taken as given and not derived from the skins, and the pass mask isn't
// computed here either.
Volume* NewVolume(std::uint16_t kind, std::uint32_t flags, const std::array<std::uint32_t, kVolumeSlots>& bases,
                  const std::array<std::uint32_t, kVolumeSlots>& skinFlags) {
    auto* volume = new (std::nothrow) Volume();
    if (volume == nullptr) {
        return nullptr;
    }
    volume->kind = kind;
    volume->volumeFlags = flags;
    for (int slot = 0; slot < kVolumeSlots; ++slot) {
        if (bases[slot] != 0) {
            VolumeAddSkin(*volume, CreateSkin(static_cast<std::int8_t>(slot), bases[slot], 0, skinFlags[slot]));
        }
    }
    return volume;
}

void DeleteVolumeRef(Volume*& volume) {
    delete volume;
    volume = nullptr;
}

// ---- the record ----

std::uint16_t Volume::Read(ByteStream& stream, std::uint8_t version) {
    // Write puts the object's common part and the kind in front of this; reading starts behind
    // them, since the kind is needed to create the right type.
    volumeFlags = version >= kWideFlagsFrom ? ByteStreamReadU32(stream) : ByteStreamReadU16(stream);
    // Kept aside until the skins are in, so that one call to VolumeSetPosition can give the cell
    // to the volume, its skins and the projected pixel.
    CellPoint stored;
    CellPointRead(stored, stream, version);
    if (version >= kOverlayFrom) {
        overlay = ByteStreamReadU8(stream);
    }
    std::array<std::uint8_t, kVolumeSlots> counts{};
    for (std::uint8_t& n : counts) {
        n = ByteStreamReadU8(stream);
    }
    // The counts drive the loop below, so they are used only once the stream is known to have
    // delivered them.
    if (ByteStreamFailed(stream)) {
        return 0;
    }
    for (int slot = 0; slot < kVolumeSlots; ++slot) {
        for (int i = 0; i < counts[slot]; ++i) {
            VolumeSkin* skin = ReadSkinRecord(stream, version);
            if (skin == nullptr) {
                return 0; // the caller deletes the volume with the skins taken so far
            }
            // A skin without a table entry is dropped, but its record has already been consumed,
            // so the next one is still read from the right place.
            if (VolumeSkinInitFromTable(*skin) == 0) {
                DeleteSkinRef(skin);
            } else {
                VolumeAddSkin(*this, skin);
            }
        }
    }
    // Runs after the last skin because it looks at them together. It overrides the stored bits
    // that depend on skins and leaves the others, such as open, as they were read.
    DeriveVolumeFlags(*this);
    VolumeSetPosition(*this, stored);
    // The derived types have one more word at the end of the record. Type 112 takes it through the
    // setter, which needs the base skin to be there already to show the look.
    if (TypeId() != kTypeVolume) {
        const std::uint16_t word = ByteStreamReadU16(stream);
        if (ByteStreamFailed(stream)) {
            return 0;
        }
        if (TypeId() == kTypeVolume112) {
            VolumeSetExtraWord(*this, word);
        } else {
            extraWord = word;
        }
    }
    return 1;
}

// The order here is the file format: common part, kind, flags, cell, overlay, one count per slot,
// then the skins slot by slot, then the extra word. Read must follow it step by step.
std::uint16_t Volume::Write(ByteStream& stream, std::uint8_t version) {
    GameObject::Write(stream, version);
    ByteStreamWriteU16(stream, kind);
    if (version >= kWideFlagsFrom) {
        ByteStreamWriteU32(stream, volumeFlags);
    } else {
        // Older versions have room for the lower 16 flag bits only; the upper ones are lost.
        ByteStreamWriteU16(stream, static_cast<std::uint16_t>(volumeFlags));
    }
    CellPointWrite(cell, stream, version);
    if (version >= kOverlayFrom) {
        ByteStreamWriteU8(stream, overlay);
    }
    for (const auto& slot : skins) {
        // The count fits into one byte because VolumeAddSkin refuses to let a slot grow beyond 255
        // skins.
        ByteStreamWriteU8(stream, static_cast<std::uint8_t>(slot.size()));
    }
    for (const auto& slot : skins) {
        for (VolumeSkin* skin : slot) {
            // A skin that fails ends the record at once; what was written before it stays in the
            // stream, so the caller has to discard the result.
            if (skin->Write(stream, version) == 0) {
                return 0;
            }
        }
    }
    if (TypeId() != kTypeVolume) {
        ByteStreamWriteU16(stream, extraWord);
    }
    return ByteStreamFailed(stream) ? 0 : 1;
}

// ---- identity ----

std::uint16_t Volume::TypeId() const {
    return kTypeVolume;
}
// The type, not the kind, decides whether there is an extra word and how touches work, since a
// plain Volume may carry any kind number.
std::uint16_t Volume111::TypeId() const {
    return kTypeVolume111;
}
std::uint16_t Volume112::TypeId() const {
    return kTypeVolume112;
}
std::uint16_t Volume114::TypeId() const {
    return kTypeVolume114;
}

std::uint16_t Volume::Category() const {
    return kCategoryVolume;
}

std::uint32_t Volume::SequenceId(std::uint32_t animation) {
    return animation;
}

// A plain volume has no word in its record and answers 0, whatever the field holds.
std::uint16_t Volume::GetExtraWord() const {
    return TypeId() == kTypeVolume ? 0 : extraWord;
}

// Asks for the type that CreateVolumeByKind makes for kind 5. The kind field isn't looked at, so
// changing that alone doesn't change the answer.
std::uint16_t Volume::IsKind5() const {
    return TypeId() == kTypeVolume112 ? 1 : 0;
}

std::uint16_t Volume::IsKind4() const {
    return TypeId() == kTypeVolume111 ? 1 : 0;
}

// ---- records for the other sides ----

void Volume::QueueChange(ChangeRecordList* changes, std::uint32_t value, std::uint8_t mode) {
    // The cell identifies the volume to the receiver, and only the lower 16 bits of the value
    // travel.
    QueueChangeRecord(changes, kChangeOwnerVolume, cell, static_cast<std::uint16_t>(value), mode, 0);
}

// Fills the record at fixed offsets: the cell from 2, the low byte of the kind at 8, the flags
// from 10, the extra word from 14, then tint, translucency and overlay at 16 to 18. Byte 9 is left
// as it was. A null record is ignored.
void Volume::FillNetState(std::uint16_t, SyncRecord* record) {
    if (record == nullptr) {
        return;
    }
    record->bytes[1] = 3;
    SyncRecordPutU16(*record, 2, static_cast<std::uint16_t>(cell.x));
    SyncRecordPutU16(*record, 4, static_cast<std::uint16_t>(cell.y));
    SyncRecordPutU16(*record, 6, static_cast<std::uint16_t>(cell.z));
    record->bytes[8] = static_cast<std::uint8_t>(kind);
    SyncRecordPutU32(*record, 10, volumeFlags);
    SyncRecordPutU16(*record, 14, GetExtraWord());
    record->bytes[16] = tintIndex;
    record->bytes[17] = translucency;
    record->bytes[18] = overlay;
}

// ---- events, commands, touches ----

std::uint16_t Volume::HandleEvent(std::uint16_t eventKind, std::uint32_t argument) {
    // Cases that return 0 are finished here; those that break go on to GameObject as well, as do
    // commands and kinds not listed.
    switch (eventKind) {
    case kEventCommand:
        if (argument == kCommandOpen) {
            VolumeOpen(*this);
            return 0;
        }
        if (argument == kCommandClose) {
            VolumeClose(*this);
            return 0;
        }
        if (argument == kCommandHoldOpen) {
            // Comes before the flag is set, because it tells the bombs only if the volume wasn't
            // passable until now.
            VolumeMarkHeldOpen(*this);
            volumeFlags |= kVolumeHeldOpen;
            return 0;
        }
        break;
    case kEventTranslucency:
        // Mode 1 stores the value without passing it to the skins; the queued state record then
        // carries it on.
        VolumeSetTranslucency(*this, static_cast<std::uint8_t>(argument), 1);
        QueueNetState(2, 0);
        return 0;
    case kEventTint:
        VolumeSetTintIndex(*this, static_cast<std::uint8_t>(argument));
        QueueNetState(2, 0);
        return 0;
    case kEventShading:
        VolumeSetTranslucency(*this, static_cast<std::uint8_t>(argument), 1);
        // The argument packs both values: 0x0302 means translucency 2 and tint index 3.
        VolumeSetTintIndex(*this, static_cast<std::uint8_t>(argument >> 8));
        QueueNetState(2, 0);
        break;
    default:
        break;
    }
    return GameObject::HandleEvent(eventKind, argument);
}

// Does nothing if the volume already lets things through. The characters and bombs are dealt with
// before the flag changes: once it is open, VolumePassable answers 1 for any direction and the
// bombs would hear nothing.
void VolumeOpen(Volume& volume) {
    if (Passes(volume.volumeFlags)) {
        return;
    }
    const WorldHooks& hooks = GetWorldHooks();
    hooks.killCharactersInCell(volume);
    if (VolumePassable(volume, kDirDown) == 0) {
        hooks.notifyBombs(volume.cell, 1);
    }
    VolumeSetOpen(volume, 1);
    volume.QueueNetState(2, 0);
}

// The reverse of opening, in the reverse order. Both open bits are cleared first, so that
// VolumePassable answers from the pass mask alone and the bombs are told only if the way down is
// really shut again.
void VolumeClose(Volume& volume) {
    if (!Passes(volume.volumeFlags)) {
        return;
    }
    VolumeSetOpen(volume, 0);
    volume.volumeFlags &= ~kVolumeHeldOpen;
    volume.QueueNetState(2, 0);
    if (VolumePassable(volume, kDirDown) == 0) {
        GetWorldHooks().notifyBombs(volume.cell, 2);
    }
}

// Only notifies the bombs; setting the flag is left to the caller, who has to do it afterwards.
void VolumeMarkHeldOpen(Volume& volume) {
    if (!Passes(volume.volumeFlags) && VolumePassable(volume, kDirDown) == 0) {
        GetWorldHooks().notifyBombs(volume.cell, 1);
    }
}

// Only a plain volume reacts to a touch; the derived types answer 0 at once. For a plain one, 0
// means that an animation was queued and 1 that nothing happened.
std::uint16_t Volume::Touch(std::uint32_t command) {
    if (TypeId() != kTypeVolume) {
        return 0;
    }
    if (command == 1) {
        if ((volumeFlags & kVolumePlainBlock) == 0) {
            return 1;
        }
        // Looks at the open bit alone, so a volume that is merely held open still gets 103.
        VolumeQueueAnimation(*this, (volumeFlags & kVolumeOpen) == 0 ? 103 : 105);
        return 0;
    }
    if (command == 2 && Passes(volumeFlags)) {
        VolumeQueueAnimation(*this, 104);
        return 0;
    }
    return 1;
}

// Command 2 makes a plain volume passable and invisible at once: mode 0 also sets the skins.
// Unlike the commands in HandleEvent, it queues no state record and tells no bombs.
void Volume::Signal(std::uint32_t command) {
    if (TypeId() == kTypeVolume && command == 2) {
        volumeFlags |= kVolumeHeldOpen;
        VolumeSetTranslucency(*this, kTranslucencyInvisible, 0);
    }
}

// ---- animation ----

std::uint16_t Volume::SetAnimation(std::uint32_t animation, std::uint16_t label, std::uint16_t direction,
                                   std::uint16_t useTransitions) {
    // Read before the base call replaces it, since joining the list depends on going from no
    // animation to one.
    const std::uint32_t before = animationId;
    const std::uint16_t result = GameObject::SetAnimation(animation, label, direction, useTransitions);
    // The list is kept only where the world is simulated and only for volumes placed in the level.
    // Animation 0 takes the volume off it. A queued animation means that VolumeQueueAnimation has
    // already put the volume on the list, so it isn't added twice.
    if (GetWorldHooks().simulating() != 0 && placed != 0) {
        if (animation == 0) {
            VolumeLeaveAnimated(*this);
        } else if (before == 0 && queuedAnimation == 0) {
            VolumeJoinAnimated(*this);
        }
    }
    return result;
}

// A volume without an animation isn't on the list yet, so it joins in order to have the queued one
// taken up. Whether it had one is noted first, because queuing may change that.
void VolumeQueueAnimation(Volume& volume, std::uint32_t animation) {
    const bool had = volume.animationId != 0;
    volume.QueueAnimation(animation, kQueueSame);
    if (!had) {
        VolumeJoinAnimated(volume);
    }
}

// Without a list this does nothing. The list only borrows the pointer; the volume has to leave
// before it is deleted.
void VolumeJoinAnimated(Volume& volume) {
    VolumeList* list = GetWorldHooks().animatedVolumes();
    if (list != nullptr) {
        list->Insert(&volume);
    }
}

// The entry is looked up by the current cell, so this has to be called before the cell changes or
// the entry won't be found.
void VolumeLeaveAnimated(Volume& volume) {
    VolumeList* list = GetWorldHooks().animatedVolumes();
    if (list == nullptr) {
        return;
    }
    const CellKey key{volume.cell.x, volume.cell.y, volume.cell.z, 0};
    void** slot = list->FindSlot(key);
    // Another volume of the same cell (a copy being placed) keeps its entry.
    if (slot != nullptr && *slot == static_cast<void*>(&volume)) {
        list->Remove(key);
    }
}

// Animation 0 means move only. Otherwise the animation starts from its beginning, and the events
// of its first frame run now instead of waiting for the next step.
void Volume::MoveTo(const CellPoint& to, std::uint32_t animation) {
    VolumeSetPosition(*this, to);
    if (animation != 0) {
        SetAnimation(animation, 0, kAnimForward, 1);
        GameObjectRunFrameEvents(*this);
    }
}

// Moves the volume by an offset and takes the points of its path along, so the route keeps its
// shape relative to the volume. Sums are cut to 16 bits.
void Volume::MoveBy(std::int16_t dx, std::int16_t dy, std::int16_t dz) {
    VolumeSetPosition(*this, {static_cast<std::int16_t>(cell.x + dx), static_cast<std::int16_t>(cell.y + dy),
                              static_cast<std::int16_t>(cell.z + dz)});
    PathSkin* pathSkin = VolumeFindPathSkin(*this, 255);
    PointSet* path = pathSkin == nullptr ? nullptr : pathSkin->path;
    // One offset for every point keeps the set's order.
    for (int i = 0; path != nullptr && i < path->count; ++i) {
        auto* p = static_cast<CellPoint*>(PtrArrayGet(*path, i));
        p->x = static_cast<std::int16_t>(p->x + dx);
        p->y = static_cast<std::int16_t>(p->y + dy);
        p->z = static_cast<std::int16_t>(p->z + dz);
    }
}

// ---- skins ----

VolumeSkin* VolumeGetSkin(const Volume& volume, int slot, int index) {
    // Any index out of range gives null, and VolumeFindSkin relies on that: a key that isn't found
    // arrives here as -1.
    if (slot < 0 || slot >= kVolumeSlots || index < 0 || index >= static_cast<int>(volume.skins[slot].size())) {
        return nullptr;
    }
    return volume.skins[slot][static_cast<std::size_t>(index)];
}

int VolumeSkinCount(const Volume& volume, int slot) {
    return slot < 0 || slot >= kVolumeSlots ? 0 : static_cast<int>(volume.skins[slot].size());
}

// The keys in a slot ascend, so the search stops at the first larger one: with keys 1, 4 and 7,
// looking for 5 ends at 7 and gives -1.
int VolumeSkinIndex(const Volume& volume, int slot, std::uint8_t key) {
    for (int i = 0; i < VolumeSkinCount(volume, slot); ++i) {
        const std::uint8_t held = volume.skins[slot][static_cast<std::size_t>(i)]->key;
        if (held == key) {
            return i;
        }
        if (held > key) {
            break;
        }
    }
    return -1;
}

VolumeSkin* VolumeFindSkin(const Volume& volume, int slot, std::uint8_t key) {
    return VolumeGetSkin(volume, slot, VolumeSkinIndex(volume, slot, key));
}

// Takes over the skin in every case: it is stored, or deleted if its slot number is invalid or the
// slot is full. After the call the caller can't count on the pointer. The volume's flags aren't
// updated; that takes DeriveVolumeFlags once the skins are complete.
void VolumeAddSkin(Volume& volume, VolumeSkin* skin) {
    if (skin == nullptr) {
        return;
    }
    if (skin->slot < 0 || skin->slot >= kVolumeSlots) {
        DeleteSkinRef(skin);
        return;
    }
    skin->SetPlaced(volume.placed);
    VolumeSkinSetCell(*skin, volume.cell);
    auto& slot = volume.skins[static_cast<std::size_t>(skin->slot)];
    // A key occurs once per slot, so a skin with the same key takes the old one's place and the
    // order holds. Adding the very skin that is already there must not delete it.
    const int held = VolumeSkinIndex(volume, skin->slot, skin->key);
    if (held >= 0) {
        VolumeSkin*& old = slot[static_cast<std::size_t>(held)];
        if (old != skin) {
            DeleteSkinRef(old);
            old = skin;
        }
        return;
    }
    // Checked after the replacement above, so a full slot can still exchange a skin, just not gain
    // one.
    if (slot.size() >= kMaxSkinsPerSlot) {
        DeleteSkinRef(skin);
        return;
    }
    // Goes in before the first larger key, which keeps the order that VolumeSkinIndex needs to
    // stop early.
    const auto at = std::find_if(slot.begin(), slot.end(), [&](const VolumeSkin* s) { return s->key > skin->key; });
    slot.insert(at, skin);
}

// The pointer leaves the slot before the skin is deleted, so the slot doesn't hold a dead one in
// between. Returns 0 if the key isn't there. The flags are left for the caller to derive again.
std::uint16_t VolumeRemoveSkin(Volume& volume, int slot, std::uint8_t key) {
    const int index = VolumeSkinIndex(volume, slot, key);
    if (index < 0) {
        return 0;
    }
    auto& skins = volume.skins[static_cast<std::size_t>(slot)];
    VolumeSkin* skin = skins[static_cast<std::size_t>(index)];
    skins.erase(skins.begin() + index);
    DeleteSkinRef(skin);
    return 1;
}

// Slot 255 means any slot; the lowest one with a path wins. The cast makes sure that the skin
// under this key really is a path skin, and gives null otherwise.
PathSkin* VolumeFindPathSkin(const Volume& volume, int slot) {
    if (slot == 255) {
        for (int s = 0; s < kVolumeSlots; ++s) {
            if (PathSkin* found = VolumeFindPathSkin(volume, s)) {
                return found;
            }
        }
        return nullptr;
    }
    return dynamic_cast<PathSkin*>(VolumeFindSkin(volume, slot, kSkinKeyPath));
}

bool VolumeHasKey8Skin(const Volume& volume, int slot) {
    return VolumeFindSkin(volume, slot, kSkinKey8) != nullptr;
}

// Direction numbers and slot numbers differ: direction 4 belongs to slot 2, and directions other
// than 0, 1 and 4 have no slot.
bool VolumeHasKey8Toward(const Volume& volume, std::uint8_t direction) {
    switch (direction) {
    case 0:
        return VolumeHasKey8Skin(volume, 0);
    case 1:
        return VolumeHasKey8Skin(volume, 1);
    case 4:
        return VolumeHasKey8Skin(volume, 2);
    default:
        return false;
    }
}

void VolumeReleaseImages(Volume& volume) {
    for (auto& slot : volume.skins) {
        for (VolumeSkin* skin : slot) {
            VolumeSkinReleaseImages(*skin);
        }
    }
}

// Gives the skins fresh images and drops those that can't get one. If none is left, a default skin
// goes into slot 0 so that the volume still has something to show.
std::uint16_t Volume::ReplaceSkins(std::uint16_t) {
    bool kept = false;
    for (int s = 0; s < kVolumeSlots; ++s) {
        auto& slot = skins[static_cast<std::size_t>(s)];
        for (std::size_t i = 0; i < slot.size();) {
            if (ImageElementRefreshImage(*slot[i]) == 0) {
                // The next skin moves into this position, so the index stays. Keys are unique
                // within a slot, so removing by key hits exactly this skin.
                VolumeRemoveSkin(*this, s, slot[i]->key);
            } else {
                kept = true;
                ++i;
            }
        }
    }
    if (!kept) {
        VolumeSkin* fallback = CreateSkin(0, kDefaultSkinAnimation, kSkinKeyBase, kSkinVisible);
        // Without a record of its own the default skin would draw nothing either.
        if (fallback != nullptr && VolumeSkinInitFromTable(*fallback) != 0) {
            fallback->SetAnimation(kDefaultSkinAnimation, 0, kAnimForward, 1);
            VolumeAddSkin(*this, fallback);
        } else {
            DeleteSkinRef(fallback);
        }
    }
    // Skins may have gone or come, so the flags and the pass mask must be worked out again.
    DeriveVolumeFlags(*this);
    return 1;
}

std::uint16_t Volume112::ReplaceSkins(std::uint16_t look) {
    // The word is set first, so that the refresh works on the variant that will be shown. Look 3
    // becomes word 5 and thus variant 3; look 8 becomes word 2 and shows variant 0, the same as
    // look 0.
    VolumeSetExtraWord(*this, static_cast<std::uint16_t>(look == 8 ? 2 : look + 2));
    return Volume::ReplaceSkins(look);
}

// ---- flags ----

void DeriveVolumeFlags(Volume& volume) {
    // Most flags come from the base skins: some from any of the three, others from slot 0 alone.
    // Bits not mentioned here, such as open and held open, keep their values, so this can run at
    // any time without closing a volume.
    const VolumeSkin* s0 = VolumeFindSkin(volume, 0, kSkinKeyBase);
    const VolumeSkin* s1 = VolumeFindSkin(volume, 1, kSkinKeyBase);
    const VolumeSkin* s2 = VolumeFindSkin(volume, 2, kSkinKeyBase);
    const auto anyBase = [&](std::uint32_t flag) { return Has(s0, flag) || Has(s1, flag) || Has(s2, flag); };
    bool key8 = false;
    bool key10 = false;
    for (int s = 0; s < kVolumeSlots; ++s) {
        key8 = key8 || VolumeFindSkin(volume, s, kSkinKey8) != nullptr;
        key10 = key10 || VolumeFindSkin(volume, s, kSkinKey10) != nullptr;
    }
    const bool path = VolumeFindPathSkin(volume, 255) != nullptr;
    std::uint32_t& f = volume.volumeFlags;
    // A plain block needs a plain base skin in slot 0 and none of the special skins in any slot;
    // one extra key is enough to rule it out.
    SetBit(f, kVolumePlainBlock, !key8 && !key10 && !path && Has(s0, kSkinPlain));
    SetBit(f, kVolumeFlag4, anyBase(kSkinFlag4));
    // A volume without any base skin hides nothing, so it counts as see-through too.
    SetBit(f, kVolumeSeeThrough, (s0 == nullptr && s1 == nullptr && s2 == nullptr) || anyBase(kSkinFlag8));
    SetBit(f, kVolumeDrawAfter, anyBase(kSkinFlag200));
    SetBit(f, kVolumeNoPlayerMask, Has(s0, kSkinNoPlayerMask));
    SetBit(f, kVolumeOverlaySource, Has(s0, kSkinOverlaySource));
    // The three values are refreshed only for a source; otherwise they keep what they held, and
    // the flag tells whether they apply.
    if (Has(s0, kSkinOverlaySource)) {
        volume.overlayLow = VolumeSkinOverlayLow(*s0);
        volume.overlayHigh = VolumeSkinOverlayHigh(*s0);
        volume.overlayValue = VolumeSkinOverlayValue(*s0);
    }
    SetBit(f, kVolumeOverlayReceiver, Has(s0, kSkinOverlayReceiver));
    SetBit(f, kVolumeOverlayBlocker, Has(s0, kSkinOverlayBlocker));
    SetBit(f, kVolumeFlag2000, anyBase(kSkinFlag2000));
    if (path) {
        f |= kVolumeHasPathSkin;
    }
    // Starts with every direction open and lets each skin take some away: masks 7 and 5 leave 5.
    // One skin that isn't passable clears the all-passable flag, and a volume without skins keeps
    // both.
    volume.passMask = kPassAll;
    f |= kVolumeAllPassable;
    for (const auto& slot : volume.skins) {
        for (const VolumeSkin* skin : slot) {
            volume.passMask &= VolumeSkinPassByte(*skin);
            if (!Has(skin, kSkinPassable)) {
                f &= ~kVolumeAllPassable;
            }
        }
    }
}

// The direction is a bit tested against the mask that the skins left. An open or held-open volume
// passes in any direction, whatever the mask says.
std::uint16_t VolumePassable(const Volume& volume, std::uint8_t direction) {
    return (direction & volume.passMask) != 0 || Passes(volume.volumeFlags) ? 1 : 0;
}

// Asks about the side one comes from, so the direction is turned round before the mask is tested.
std::uint16_t VolumePassableFrom(const Volume& volume, std::uint8_t direction) {
    return VolumePassable(volume, OppositeDirection(direction));
}

// ---- position and look ----

void VolumeSetPosition(Volume& volume, const CellPoint& cell) {
    // The cell is stored in each skin as well, and the pixel position is derived from it, so the
    // cell has to be changed through here to keep the three in step.
    volume.cell = cell;
    for (auto& slot : volume.skins) {
        for (VolumeSkin* skin : slot) {
            VolumeSkinSetCell(*skin, cell);
        }
    }
    ProjectCell(cell, volume.levelPixel);
}

void VolumeSetPlaced(Volume& volume, std::uint8_t placed) {
    volume.placed = placed;
    for (auto& slot : volume.skins) {
        for (VolumeSkin* skin : slot) {
            skin->SetPlaced(placed);
        }
    }
}

// Sets both values on the volume and its skins directly. It neither adjusts the see-through flag
// nor tells the overlays, unlike VolumeSetTranslucency.
void VolumeSetShading(Volume& volume, std::uint8_t translucency, std::uint8_t tintIndex) {
    volume.translucency = translucency;
    volume.tintIndex = tintIndex;
    for (auto& slot : volume.skins) {
        for (VolumeSkin* skin : slot) {
            skin->SetTranslucency(translucency);
            // An index beyond the table is stored, but the skins keep the tint they had.
            if (tintIndex < kVolumeTintCount) {
                skin->SetTint(kVolumeShadingTints[tintIndex]);
            }
        }
    }
}

// Only the change between 0 and another value affects the flags and overlays; going from 3 to 5
// just stores the number. The stored value is replaced late, as the comparisons need the old one.
void VolumeSetTranslucency(Volume& volume, std::uint8_t value, std::uint16_t mode) {
    const bool becomesSeeThrough = volume.translucency == 0 && value != 0;
    const bool becomesSolid = volume.translucency != 0 && value == 0;
    const WorldHooks& hooks = GetWorldHooks();
    if (becomesSeeThrough) {
        // Remembers that the skins alone already made the volume see-through. On the way back to 0
        // only this mark is removed and see-through stays; without the mark, see-through itself is
        // cleared.
        if ((volume.volumeFlags & kVolumeSeeThrough) != 0) {
            volume.volumeFlags |= kVolumeWasSeeThrough;
        }
        hooks.unlinkOverlay(volume, mode);
        volume.volumeFlags |= kVolumeSeeThrough;
    } else if (becomesSolid) {
        if ((volume.volumeFlags & kVolumeWasSeeThrough) != 0) {
            volume.volumeFlags &= ~kVolumeWasSeeThrough;
        } else {
            volume.volumeFlags &= ~kVolumeSeeThrough;
        }
    }
    if (mode == 0) {
        for (auto& slot : volume.skins) {
            for (VolumeSkin* skin : slot) {
                skin->SetTranslucency(value);
            }
        }
    }
    volume.translucency = value;
    // The overlay is spread again only after the flags and the value describe a solid volume, so
    // the hook sees the final state.
    if (becomesSolid) {
        hooks.propagateOverlay(volume, mode);
    }
}

// Changes only the stored index; the skins get their tint from VolumeSetShading.
void VolumeSetTintIndex(Volume& volume, std::uint8_t tintIndex) {
    volume.tintIndex = tintIndex;
}

void VolumeSetOverlay(Volume& volume, std::uint8_t overlay, std::uint16_t notify) {
    volume.overlay = overlay;
    if (notify != 0) {
        volume.QueueNetState(2, 0);
    }
}

// The open bit is kept on the skins as well, so both are changed together. The held-open bit isn't
// touched, and a volume may still pass because of it after a call with 0.
void VolumeSetOpen(Volume& volume, std::uint16_t on) {
    SetBit(volume.volumeFlags, kVolumeOpen, on != 0);
    for (auto& slot : volume.skins) {
        for (VolumeSkin* skin : slot) {
            SetBit(skin->skinFlags, kSkinOpen, on != 0);
        }
    }
}

// ---- drawing ----

void VolumeLevelBox(const Volume& volume, Rect16& out) {
    out = MakeRect16(volume.levelPixel.x, volume.levelPixel.y, volume.levelPixel.x + kVolumeBoxWidth,
                     volume.levelPixel.y + kVolumeBoxHeight);
}

void VolumeBox(const Volume& volume, Rect16& out) {
    // A volume that isn't placed in the level uses its cell's x and y directly as pixel
    // coordinates; a placed one is converted from level to view pixels.
    LevelPixel topLeft{volume.cell.x, volume.cell.y};
    if (volume.placed != 0) {
        LevelToViewPixel(volume.levelPixel, topLeft);
    }
    out = MakeRect16(topLeft.x, topLeft.y, topLeft.x + kVolumeBoxWidth, topLeft.y + kVolumeBoxHeight);
}

// Only the part inside the view is marked for redrawing; a volume outside it adds nothing.
void VolumeInvalidate(const Volume& volume) {
    Rect16 box;
    Rect16 view;
    VolumeBox(volume, box);
    GetViewRect(view);
    if (Rect16Intersect(box, box, view)) {
        DirtyRectAdd(box);
    }
}

// Decides by cell whether the local player's mask applies. With the player at x 5, y 5, a volume
// at 4, 6 qualifies, while one at 6, 6 or 4, 4 doesn't. Without a local player the answer is 0.
std::uint16_t VolumeInPlayerMask(const Volume& volume) {
    CellPoint player;
    std::uint16_t imageFlags = 0;
    if (!GetWorldHooks().localPlayer(player, imageFlags)) {
        return 0;
    }
    if (volume.cell.y < player.y || volume.cell.x > player.x) {
        return 0;
    }
    if ((imageFlags & 0x80) != 0 && volume.cell == player) {
        return 0;
    }
    return 1;
}

// Draws the skins that aren't hidden, slot by slot and in key order within a slot, so later ones
// cover earlier ones. Objects due before this cell are drawn first, and only if the volume is
// placed and touches the clip.
void DrawVolume(Volume& volume, const Rect16& clip) {
    Rect16 box;
    VolumeBox(volume, box);
    Rect16 r;
    if (!Rect16Intersect(r, box, clip)) {
        return;
    }
    const WorldHooks& hooks = GetWorldHooks();
    if (volume.placed != 0) {
        hooks.drawObjectsBefore(volume.cell, clip, (volume.volumeFlags & kVolumeDrawAfter) == 0 ? 1 : 0);
    }
    SkinDrawMasks masks;
    Rect16 playerRect;
    const std::uint8_t* playerBytes = nullptr;
    // The hook comes first in the chain because it fills in the rectangle that the overlap test
    // reads.
    const bool playerMask = hooks.playerMask(playerRect, playerBytes) &&
                            (volume.volumeFlags & kVolumeNoPlayerMask) == 0 && Overlap(box, playerRect) &&
                            VolumeInPlayerMask(volume) != 0;
    if (playerMask) {
        masks.playerRect = &playerRect;
        masks.playerMask = playerBytes;
    }
    Rect16 overlayRect;
    const std::uint8_t* overlayBytes = nullptr;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // An overlay the World has no mask for is not drawn.
    const bool overlay =
        volume.overlay != 0 && hooks.overlayMask(volume.overlay, width, height, overlayBytes) && overlayBytes;
    if (overlay) {
        overlayRect = MakeRect16(box.left, box.top, box.left + width, box.top + height);
    }
    for (int s = 0; s < kVolumeSlots; ++s) {
        for (VolumeSkin* skin : volume.skins[static_cast<std::size_t>(s)]) {
            if ((skin->flags & kImageHidden) != 0) {
                continue;
            }
            // A plain skin in a slot above 0 is drawn without the overlay; slot 0 takes it in any
            // case.
            const bool withOverlay = overlay && !(s > 0 && (skin->skinFlags & kSkinPlain) != 0);
            masks.overlayRect = withOverlay ? &overlayRect : nullptr;
            masks.overlayMask = withOverlay ? overlayBytes : nullptr;
            SkinSetDrawMasks(&masks);
            skin->Draw(&r);
        }
    }
    // The masks point at local variables, so they must be withdrawn before this function returns.
    SkinSetDrawMasks(nullptr);
    // Marks the whole box, not just the clipped part, whenever the player's mask was applied.
    if (playerMask) {
        DirtyRectAddOnce(box);
    }
}

// ---- the hub (type 112) ----

void VolumeSetExtraWord(Volume& volume, std::uint16_t word) {
    // Other types ignore the call. An unchanged word is skipped too, so the skin isn't given the
    // variant it already shows.
    if (volume.TypeId() != kTypeVolume112 || word == volume.extraWord) {
        return;
    }
    volume.extraWord = word;
    ShowLook(volume);
}

// The word is two above the target: 6 gives 4 and 2 gives 0. Words 0 and 1 give -1, which stands
// for no target and is also the answer for other types.
int VolumeHubTarget(const Volume& volume) {
    if (volume.TypeId() != kTypeVolume112) {
        return -1;
    }
    return std::max(int{volume.extraWord} - 2, -1);
}

// Queues the animation that is ten above the present look of the base skin. It can be called again
// without harm, since nothing is queued once that animation runs.
void VolumeReveal(Volume& volume) {
    if (volume.TypeId() != kTypeVolume112) {
        return;
    }
    VolumeSkin* skin = VolumeFindSkin(volume, 0, kSkinKeyBase);
    if (skin == nullptr) {
        return;
    }
    // Holds the last two digits. 10 to 19 mean that the skin already plays one of the animations
    // queued below.
    const std::uint32_t tens = skin->animationId % 100;
    if (tens >= 10 && tens <= 19) {
        return;
    }
    // The last digit picks the look: 12003 leads to 12013. A 0 is treated as 1, so 12000 leads to
    // 12011.
    std::uint32_t d = skin->animationId % 10;
    if (d == 0) {
        d = 1;
    }
    skin->QueueAnimation(12000 + 10 + d, 0);
}

// ---- the lists ----

VolumeList::VolumeList(std::uint16_t capacity, std::uint16_t growth) : CellKeyedList(capacity, growth) {
    // The entries are borrowed: the volumes belong to others and take themselves off the list in
    // their destructor, so the list must not delete them.
    notOwner = 1;
}
