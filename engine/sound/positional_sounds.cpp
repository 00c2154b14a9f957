/*
 * Turns batches of sound records into effects whose volume, pan and priority depend on the
 * distance to one listener cell. A record first becomes an unstarted entry in a list sorted by
 * priority; StartPositionalSounds then finds channels for the entries, and ServicePositionalSounds
 * drops finished ones and turns silent loops into placeholders. SetListener and
 * MovePositionalSound recompute entries and afterwards restore the sort order. An entry's handle
 * is 0, a placeholder or a real effect, and changes to it go through ChangeEffect so that the
 * owner's emitter stays in step.
 */
#include "engine/sound/positional_sounds.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/program.h"
#include "engine/sound/channel_mask.h"
#include "engine/sound/sound_effect_def.h"
#include "engine/sound/sound_effects.h"
#include "engine/sound/sound_fader.h"
#include "engine/sound/sound_mixer.h"

namespace {

// With this table find yields no owner, so sounds play unowned; the other two entries let gHooks
// be called without a null test.
constexpr SoundOwnerHooks kNoWorld{
    [](std::uint8_t, const SoundCell&, std::uint16_t) { return static_cast<void*>(nullptr); },
    [](void*, std::uint32_t, std::uint32_t, std::uint16_t) { return std::uint16_t{0}; },
    [](void*, std::uint32_t) {},
};
const SoundOwnerHooks* gHooks = &kNoWorld;

PositionalSounds* gSounds = nullptr;

PositionalSoundList* List() {
    return gSounds != nullptr ? gSounds->list : nullptr;
}

bool IsRealEffect(std::uint32_t effect) {
    return effect != 0 && !IsPlaceholderEffect(effect);
}

// Playing for the purposes of a second play of the same sound: not yet started and out of hearing count.
bool IsOn(const PositionalSound& s) {
    // Handle 0 counts as on, so two play records for one sound in the same batch make a single
    // entry. A one-shot that has ended does not count, and can be played again before the service
    // pass removes it.
    return s.effect == 0 || IsPlaceholderEffect(s.effect) || IsSoundEffectPlaying(s.effect) != 0;
}

std::uint16_t ReadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

struct Hearing {
    std::uint32_t inner = 0;
    std::uint32_t outer = 0;
    std::uint32_t factor = 0;
    std::uint32_t panRadius = 0;
};

Hearing HearingOf(MemHandle def) {
    return {GetSidParam(def, kSidParamInnerRadius), GetSidParam(def, kSidParamOuterRadius),
            GetSidParam(def, kSidParamVolumeFactor), GetSidParam(def, kSidParamPanRadius)};
}

// Works out a level from 0 to full. With full 1024, a 4, b 16 and d 8 the value is 1024 x 4 / 8 =
// 512; a factor of 0x18000 (1.5) raises it to 768, and a factor of 0 leaves it unscaled. Distance
// 0 falls in the first branch, so the division never sees it.
int Level(double d, std::uint32_t a, std::uint32_t b, std::uint32_t factor, int full) {
    std::uint32_t value = 0;
    if (d <= a) {
        value = static_cast<std::uint32_t>(full);
    } else if (d <= b) {
        value = static_cast<std::uint32_t>(full * static_cast<double>(a) / d);
    }
    if (factor != 0) {
        // The 16.16 factor is multiplied in two halves, whole part and fraction, the fraction
        // rounded to nearest. A huge whole part is capped before the sum is narrowed to 32 bits.
        const std::uint64_t high = static_cast<std::uint64_t>(factor >> 16) * value;
        const std::uint64_t low = (static_cast<std::uint64_t>(factor & 0xFFFFu) * value + 32768) >> 16;
        value = high > 65535 ? 65535u : static_cast<std::uint32_t>(high + low);
    }
    return static_cast<int>(std::min<std::uint32_t>(value, static_cast<std::uint32_t>(full)));
}

// Reads s.distance, so that must be up to date first. A definition priority of 80 heard at 50
// percent gives 40; beyond the outer radius it becomes 0.
std::int16_t ScaledPriority(const PositionalSound& s, const Hearing& h) {
    const int percent = HearingPercent(s.distance, h.inner, h.outer, h.factor);
    return static_cast<std::int16_t>(percent * GetSidPriority(s.definition) / 100);
}

// When the emitter refuses the effect the sound plays on without an owner, and later handle
// changes no longer involve that emitter.
void Register(PositionalSound& s) {
    if (s.owner != nullptr && s.effect != 0 && gHooks->add(s.owner, s.effect, s.soundId, s.keep) == 0) {
        s.owner = nullptr;
    }
}

// A placeholder handle is the sound id's, so one owner's lookalike sounds out of hearing share it; the
// emitter holds it once and must keep it while any of them still waits under it.
bool HandleSharedWithin(const PositionalSound& s) {
    PositionalSoundList* list = List();
    if (list == nullptr || !IsPlaceholderEffect(s.effect)) {
        return false;
    }
    for (int i = 0; i < list->count; ++i) {
        const PositionalSound* other = list->Get(i);
        if (other != &s && other->owner == s.owner && other->effect == s.effect) {
            return true;
        }
    }
    return false;
}

// Needs the old handle and owner still in place, so call it before changing either or deleting the
// sound.
void Unregister(PositionalSound& s) {
    if (s.owner != nullptr && s.effect != 0 && !HandleSharedWithin(s)) {
        gHooks->remove(s.owner, s.effect);
    }
}

// The owner's emitter follows the sound from one handle to the next.
void ChangeEffect(PositionalSound& s, std::uint32_t effect) {
    Unregister(s);
    s.effect = effect;
    Register(s);
}

// The effect has just been started with the current priority, so its channel begins with bias 0
// and startPriority becomes the base that UpdatePositionalSound measures later changes from.
void StartedWith(PositionalSound& s, std::uint32_t effect) {
    s.startPriority = s.priority;
    ChangeEffect(s, effect);
    SetChannelPriorityBias(GetSoundEffectChannel(effect), 0);
}

// Searching from the end returns the match with the highest priority, as the list ascends.
template <class Match> int FindLast(PositionalSoundList& list, Match match) {
    for (int i = list.count - 1; i >= 0; --i) {
        if (match(*list.Get(i))) {
            return i;
        }
    }
    return -1;
}

// Handle 0 names nothing; otherwise it would match whatever sound has not started yet. A null
// owner accepts any owner.
bool Names(const PositionalSound& s, std::uint32_t effect, const void* owner) {
    return effect != 0 && s.effect == effect && (owner == nullptr || s.owner == owner);
}

// The last sound an emitter's call names; -1 when none, or without a list.
int IndexNamed(std::uint32_t effect, const void* owner) {
    PositionalSoundList* list = List();
    return list == nullptr ? -1 : FindLast(*list, [&](const PositionalSound& s) { return Names(s, effect, owner); });
}

// Enough after a change to one sound: the rest of the list is still sorted, so only its two
// neighbours can be out of order with it.
bool NeighboursInOrder(const PositionalSoundList& list, int index) {
    const PositionalSound& s = *list.Get(index);
    return (index == 0 || !PositionalSoundLess(s, *list.Get(index - 1))) &&
           (index + 1 >= list.count || !PositionalSoundLess(*list.Get(index + 1), s));
}

} // namespace

// Only the pointer is kept, so the caller's table must stay alive until other hooks are set.
void SetSoundOwnerHooks(const SoundOwnerHooks* hooks) {
    gHooks = hooks != nullptr ? hooks : &kNoWorld;
}

// Bytes 1 and 11 are reserved and skipped. Coordinates are reinterpreted as signed, so the bytes
// FF FF give -1.
SoundRecord SoundRecordFromBytes(std::span<const std::uint8_t, kSoundRecordSize> bytes) {
    const std::uint8_t* p = bytes.data();
    SoundRecord r;
    r.ownerKind = p[0];
    r.cell = {static_cast<std::int16_t>(ReadU16(p + 2)), static_cast<std::int16_t>(ReadU16(p + 4)),
              static_cast<std::int16_t>(ReadU16(p + 6))};
    r.soundId = ReadU16(p + 8);
    r.action = p[10];
    r.objectWord = ReadU16(p + 12);
    return r;
}

// A placeholder has no effect to stop. The owner's emitter is not told here; a caller that wants
// the handle out of it runs Unregister before deleting.
PositionalSound::~PositionalSound() {
    if (IsRealEffect(effect)) {
        StopSoundEffect(effect);
    }
    ReleaseSoundEffectDef(&definition);
}

bool PositionalSoundLess(const PositionalSound& a, const PositionalSound& b) {
    return a.priority < b.priority || (a.priority == b.priority && a.distance < b.distance);
}

// Compares the list's keys and must stay the same order as PositionalSoundLess, which InOrder and
// Resort use; if they differed, insertion and sorting would disagree.
bool PositionalSoundList::Precedes(const PositionalOrder& a, const PositionalOrder& b) const {
    return a.priority < b.priority || (a.priority == b.priority && a.distance < b.distance);
}

void PositionalSoundList::Delete(int index) {
    if (index < 0 || index >= count) {
        return;
    }
    // Out of the list first: stopping the effect may call back into the positional sounds.
    auto* s = Get(index);
    PtrArrayShiftSlots(*this, index, -1);
    --count;
    slots[count] = nullptr;
    delete s;
}

bool PositionalSoundList::InOrder() const {
    for (int i = 1; i < count; ++i) {
        if (PositionalSoundLess(*Get(i), *Get(i - 1))) {
            return false;
        }
    }
    return true;
}

void PositionalSoundList::Resort() {
    if (slots == nullptr) {
        return;
    }
    std::stable_sort(slots, slots + count, [](void* a, void* b) {
        return PositionalSoundLess(*static_cast<PositionalSound*>(a), *static_cast<PositionalSound*>(b));
    });
}

PositionalSounds::~PositionalSounds() {
    delete list;
    list = nullptr;
}

PositionalSounds* GetPositionalSounds() {
    if (gSounds == nullptr) {
        gSounds = new (std::nothrow) PositionalSounds;
    }
    return gSounds;
}

bool HasPositionalSounds() {
    return gSounds != nullptr;
}

void DestroyPositionalSounds() {
    // The global is cleared before the delete, so a call that comes back while effects are being
    // stopped finds no list instead of one half destroyed.
    PositionalSounds* sounds = gSounds;
    gSounds = nullptr;
    delete sounds;
}

int CreatePositionalSoundList() {
    if constexpr (program::kEditor) {
        return 0;
    }
    PositionalSounds* sounds = GetPositionalSounds();
    if (sounds == nullptr) {
        return 0;
    }
    if (sounds->list != nullptr) {
        return 1;
    }
    auto* list = new (std::nothrow) PositionalSoundList(kPositionalListCapacity, kPositionalListGrowth);
    // The list is attached to the shared object only once its slots exist, so the other functions
    // never meet one without storage.
    if (list == nullptr || list->InitSlots(kPositionalListCapacity, kPositionalListGrowth) == 0) {
        delete list;
        return 0;
    }
    sounds->list = list;
    return 1;
}

void SetListener(const SoundCell& cell) {
    if (gSounds == nullptr) {
        return;
    }
    const SoundCell old = gSounds->listener;
    gSounds->listener = cell;
    PositionalSoundList* list = gSounds->list;
    // A first listener as well as a move: the sounds of the first step were placed before any listener.
    if (list == nullptr || list->count == 0 || old == cell) {
        return;
    }
    // Updating changes the sort keys but moves nothing; sorting waits until the loop ends, so no
    // sound is skipped or visited twice.
    for (int i = 0; i < list->count; ++i) {
        UpdatePositionalSound(*list->Get(i));
    }
    if (!list->InOrder()) {
        list->Resort();
    }
}

int ApplySoundRecordBytes(std::span<const std::uint8_t> records, std::uint32_t count) {
    // The size is computed in 64 bits: a count of 306783379 would wrap to 10 bytes in 32 bits and
    // pass. The test comes before the loop, so a batch that is too short is refused whole.
    if (List() == nullptr || static_cast<std::uint64_t>(count) * kSoundRecordSize > records.size()) {
        return 0;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const SoundRecord r = SoundRecordFromBytes(records.subspan(i * kSoundRecordSize).first<kSoundRecordSize>());
        switch (r.action) {
        case kSoundActionStop:
            StopRecordSound(r);
            break;
        case kSoundActionPlay:
            AddPositionalSound(r, 0, 0);
            break;
        case kSoundActionPlayKeep:
            AddPositionalSound(r, 1, 0);
            break;
        case kSoundActionPlayKeepAmbient:
            AddPositionalSound(r, 1, 1);
            break;
        default:
            break;
        }
    }
    return 1;
}

int ApplySoundRecords(MemHandle records, std::uint32_t count) {
    // An empty batch succeeds without its handle being locked, so the handle need not be valid.
    if (count == 0) {
        return List() != nullptr ? 1 : 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(records));
    if (p == nullptr) {
        return 0;
    }
    const int applied = ApplySoundRecordBytes({p, MemHandleSize(records)}, count);
    MemHandleUnlock(records);
    return applied;
}

int PlaySoundRecordBytes(std::span<const std::uint8_t> records, std::uint32_t count) {
    if (ApplySoundRecordBytes(records, count) == 0) {
        return 0;
    }
    // Starting waits until the whole batch is applied: a stop can cancel a play from the same
    // batch before it is heard, and channels go by priority rather than by record order.
    StartPositionalSounds();
    return 1;
}

int PlaySoundRecords(MemHandle records, std::uint32_t count) {
    if (ApplySoundRecords(records, count) == 0) {
        return 0;
    }
    StartPositionalSounds();
    return 1;
}

void* FindSoundOwner(const SoundRecord& record) {
    if (record.ownerKind < kSoundOwnerCharacter || record.ownerKind > kSoundOwnerItem) {
        return nullptr;
    }
    return gHooks->find(record.ownerKind, record.cell, record.objectWord);
}

int AddPositionalSound(const SoundRecord& record, std::uint16_t keep, std::uint16_t ambient) {
    PositionalSoundList* list = List();
    if (list == nullptr) {
        return 0;
    }
    const int held = FindLast(*list, [&](const PositionalSound& s) {
        return s.soundId == record.soundId && s.cell == record.cell && IsOn(s);
    });
    if (held >= 0) {
        return 0;
    }
    MemHandle def = GetSoundEffectDef(record.soundId);
    if (def == 0) {
        return 0;
    }
    auto* s = new (std::nothrow) PositionalSound;
    if (s == nullptr) {
        // No entry holds the definition yet, so it is given back by hand. Once it is stored in the
        // entry, the destructor does this, and a failed insert needs only the delete.
        ReleaseSoundEffectDef(&def);
        return 0;
    }
    s->definition = def;
    s->cell = record.cell;
    s->soundId = record.soundId;
    s->keep = keep;
    s->ambient = ambient;
    s->looping = (GetSidFlags(def) & kSidLooping) != 0 ? 1 : 0;
    // The order matters: the scaled priority reads the distance, and Insert below needs both as
    // the sort key. Ambient sounds keep the definition's full priority at any distance.
    s->distance = SoundDistance(gSounds->listener, record.cell);
    s->priority = ambient != 0 ? GetSidPriority(def) : ScaledPriority(*s, HearingOf(def));
    s->owner = FindSoundOwner(record);
    s->ownerKind = record.ownerKind;
    if (list->Insert(s) == 0) {
        delete s;
        return 0;
    }
    return 1;
}

int StopRecordSound(const SoundRecord& record) {
    PositionalSoundList* list = List();
    if (list == nullptr) {
        return 0;
    }
    void* owner = FindSoundOwner(record);
    // Without an owner the cell tells the sound apart from the same sound of other ownerless places.
    const int index = FindLast(*list, [&](const PositionalSound& s) {
        return s.soundId == record.soundId && s.owner == owner && (owner != nullptr || s.cell == record.cell);
    });
    if (index < 0) {
        return 0;
    }
    // The destructor leaves the emitter alone, so the handle is taken out of it first.
    Unregister(*list->Get(index));
    list->Delete(index);
    return 1;
}

void StartPositionalSounds() {
    PositionalSoundList* list = List();
    if (list == nullptr) {
        return;
    }
    // Highest priority first, and past a sound no channel takes: a lower one may still fit elsewhere.
    for (int i = list->count - 1; i >= 0; --i) {
        PositionalSound& s = *list->Get(i);
        // Playing sounds and placeholders have a non-zero handle and are passed over; only handle
        // 0 is waiting for a start.
        if (s.effect != 0 || TakeableChannelMask(GetSidChannelMask(s.definition), s.priority) == 0) {
            continue;
        }
        int volume = kFullVolume;
        int pan = 0;
        if (s.ambient == 0) {
            const Hearing h = HearingOf(s.definition);
            volume = HearingVolume(s.distance, h.inner, h.outer, h.factor);
            pan = HearingPan(gSounds->listener, s.cell, s.distance, h.panRadius);
        }
        // Out of hearing, a loop takes a placeholder and waits for the listener, while a one-shot
        // keeps handle 0 and is deleted by the next service pass.
        if (volume == 0) {
            if (s.looping != 0) {
                ChangeEffect(s, PlaceholderEffect(s.soundId));
            }
            continue;
        }
        const SoundEffectHandle effect = PlaySoundEffect(s.definition, s.priority, volume, pan);
        // On failure the handle stays 0. A loop is tried again in the next start pass; a one-shot
        // is dropped by the next service pass.
        if (effect != 0) {
            StartedWith(s, effect);
        }
    }
}

void ServicePositionalSounds() {
    PositionalSoundList* list = List();
    if (list == nullptr) {
        return;
    }
    // Walking backwards keeps the index right, since a deletion shifts only sounds already
    // visited.
    for (int i = list->count - 1; i >= 0; --i) {
        PositionalSound& s = *list->Get(i);
        if (IsPlaceholderEffect(s.effect)) {
            continue;
        }
        if (s.looping == 0) {
            if (s.effect == 0 || IsSoundEffectPlaying(s.effect) == 0) {
                Unregister(s);
                list->Delete(i);
            }
            continue;
        }
        if (s.effect == 0) {
            continue;
        }
        const int volume = GetSoundEffectVolume(s.effect);
        // A loop woken from its placeholder starts at volume 0. Until its volume rises or its fade
        // ends, that silence must not be taken for a finished fade out, or the loop would turn
        // straight back into a placeholder.
        if (s.fadingIn) {
            if (volume == 0 && IsSoundFading(s.effect) != 0) {
                continue;
            }
            s.fadingIn = false;
        }
        if (volume == 0) {
            // ChangeEffect overwrites the handle, so the old one is saved for the stop. The sound
            // already carries its placeholder when the effect stops, so a call back with the old
            // handle no longer finds it.
            const std::uint32_t faded = s.effect;
            ChangeEffect(s, PlaceholderEffect(s.soundId));
            StopSoundEffect(faded);
        }
    }
}

void UpdatePositionalSound(PositionalSound& s) {
    if (s.ambient != 0 || gSounds == nullptr) {
        return;
    }
    const bool placeholder = IsPlaceholderEffect(s.effect);
    if (!placeholder && IsSoundEffectPlaying(s.effect) == 0) {
        return;
    }
    const Hearing h = HearingOf(s.definition);
    s.distance = SoundDistance(gSounds->listener, s.cell);
    s.priority = ScaledPriority(s, h);
    if (!placeholder) {
        // A sound started at priority 40 and now worth 25 gets a bias of -15. The difference of
        // two 16-bit values can need 17 bits, hence the clamp before the cast.
        const int bias = std::clamp(s.priority - s.startPriority, -32767, 32767);
        SetChannelPriorityBias(GetSoundEffectChannel(s.effect), static_cast<std::int16_t>(bias));
    }
    const int volume = HearingVolume(s.distance, h.inner, h.outer, h.factor);
    const int pan = HearingPan(gSounds->listener, s.cell, s.distance, h.panRadius);
    if (placeholder) {
        if (volume == 0) {
            return;
        }
        // The loop starts silent and the fade below brings it up to its volume. If no effect can
        // be had, the placeholder stays and the next update tries again.
        const SoundEffectHandle effect = PlaySoundEffect(s.definition, s.priority, 0, pan);
        if (effect == 0) {
            return;
        }
        StartedWith(s, effect);
        s.fadingIn = true;
    }
    // Changes glide instead of jumping. A loop that has moved out of hearing fades to 0 here, and
    // ServicePositionalSounds then turns it into a placeholder.
    StartSoundFade(s.effect, volume, pan, kPositionalFadeMs);
}

int MovePositionalSound(std::uint32_t effect, std::int16_t x, std::int16_t y, std::int16_t z, const void* owner) {
    const int index = IndexNamed(effect, owner);
    if (index < 0) {
        return 0;
    }
    PositionalSoundList& list = *List();
    PositionalSound& s = *list.Get(index);
    // The cell is stored for ambient sounds too, although their level ignores it, because the
    // duplicate test and the ownerless stop compare cells.
    s.cell = {x, y, z};
    UpdatePositionalSound(s);
    if (!NeighboursInOrder(list, index)) {
        list.Resort();
    }
    return 1;
}

// Unlike StopRecordSound this does not call the remove hook: the emitter is the caller here, and
// its own entry for the handle is left to it.
int RemovePositionalSound(std::uint32_t effect, const void* owner) {
    const int index = IndexNamed(effect, owner);
    if (index < 0) {
        return 0;
    }
    List()->Delete(index);
    return 1;
}

// The remove hook is not called. With the owner null, Register and Unregister leave the emitter
// alone from then on.
void DetachPositionalSound(std::uint32_t effect, const void* owner) {
    const int index = IndexNamed(effect, owner);
    if (index >= 0) {
        List()->Get(index)->owner = nullptr;
    }
}

// Must run while the owner still exists: a sound that kept the address would pass it to the hooks
// at its next handle change.
void ForgetPositionalSoundOwner(const void* owner) {
    PositionalSoundList* list = List();
    if (list == nullptr || owner == nullptr) {
        return;
    }
    for (int i = 0; i < list->count; ++i) {
        if (list->Get(i)->owner == owner) {
            list->Get(i)->owner = nullptr;
        }
    }
}

// Only begins the fades; the entries stay in the list, and unstarted sounds and placeholders are
// untouched.
void FadeOutPositionalSounds() {
    PositionalSoundList* list = List();
    if (list == nullptr) {
        return;
    }
    for (int i = 0; i < list->count; ++i) {
        const std::uint32_t effect = list->Get(i)->effect;
        if (IsRealEffect(effect) && IsSoundEffectPlaying(effect) != 0) {
            FadeOutSoundEffect(effect);
        }
    }
}

void ClearPositionalSounds() {
    PositionalSoundList* list = List();
    if (list == nullptr) {
        return;
    }
    while (list->count > 0) {
        // When several sounds of one owner share a placeholder, Unregister skips the hook until
        // the last of them is reached, so the emitter's single entry is removed once.
        Unregister(*list->Get(list->count - 1));
        list->Delete(list->count - 1);
    }
}

// Coordinates can differ by 65535, whose square does not fit a signed 32-bit integer. Offsets of
// 3, 4 and 0 give 5.
double SoundDistance(const SoundCell& listener, const SoundCell& cell) {
    const std::int64_t dx = static_cast<std::int64_t>(cell.x) - listener.x;
    const std::int64_t dy = static_cast<std::int64_t>(cell.y) - listener.y;
    const std::int64_t dz = static_cast<std::int64_t>(cell.z) - listener.z;
    return std::sqrt(static_cast<double>(dx * dx + dy * dy + dz * dz));
}

int HearingVolume(double d, std::uint32_t a, std::uint32_t b, std::uint32_t factor) {
    return Level(d, a, b, factor, kFullVolume);
}

int HearingPercent(double d, std::uint32_t a, std::uint32_t b, std::uint32_t factor) {
    return Level(d, a, b, factor, 100);
}

int HearingPan(const SoundCell& listener, const SoundCell& cell, double d, std::uint32_t panRadius) {
    if (d <= panRadius) {
        return 0;
    }
    const int dx = cell.x - listener.x;
    const int dy = listener.y - cell.y;
    // A sound straight above or below has no direction in the plane, so it is centred.
    if (dx == 0 && dy == 0) {
        return 0;
    }
    // The view is turned by an eighth of a circle against the grid.
    return static_cast<int>(std::cos(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) + 0.785398) * 512);
}
