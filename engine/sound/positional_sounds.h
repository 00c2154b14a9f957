#pragma once

// Positional sounds: the sounds of level objects placed at cells of the level grid. Each is a sound-effect
// definition started at a cell; its volume, pan and priority follow the distance and direction from a
// listener cell (the local player's) and are worked out again when the listener or the sound moves. Sounds
// arrive as 14-byte sound records that the simulating side sends to every side; a playing sound is
// registered in the sound emitter of the level object that made it, so that the object can move, pause,
// stop or forget it.
//
// A looping sound out of hearing holds a silent placeholder instead of a channel (high 16 bits 0x7734, low
// 16 bits the sound id; real effect handles always have bit 31 set) and starts, fading in, when the
// listener comes within its outer radius.
//
// A game makes the list at its start and deletes the whole object at its end; the editor never makes it,
// and every call below does nothing without it.
#include <cstdint>
#include <span>

#include "engine/core/memory_handles.h"
#include "engine/core/ptr_array.h"

// A cell of the level grid, as the world's cell points hold it; -1 in every word is not known yet.
struct SoundCell {
    std::int16_t x = -1;
    std::int16_t y = -1;
    std::int16_t z = -1;

    friend bool operator==(const SoundCell&, const SoundCell&) = default;
};

// Owner kinds of a sound record.
inline constexpr std::uint8_t kSoundOwnerCharacter = 1;
inline constexpr std::uint8_t kSoundOwnerVolume = 2;
inline constexpr std::uint8_t kSoundOwnerSkin = 3;
inline constexpr std::uint8_t kSoundOwnerItem = 4;

// Actions of a sound record.
inline constexpr std::uint8_t kSoundActionStop = 1;
inline constexpr std::uint8_t kSoundActionPlay = 2;
inline constexpr std::uint8_t kSoundActionPlayKeep = 3;
inline constexpr std::uint8_t kSoundActionPlayKeepAmbient = 4;

// One record as it travels: owner kind, reserved, x, y, z, sound id, action, reserved, object word, the
// words little-endian. The object word is the character's id (kind 1), the skin's slot in its low byte
// and a second selector in its high byte (kind 3) or the item's kind (kind 4); a volume (kind 2) is found
// by the cell alone.
inline constexpr std::uint32_t kSoundRecordSize = 14;
struct SoundRecord {
    std::uint8_t ownerKind = 0;
    SoundCell cell;
    std::uint16_t soundId = 0;
    std::uint8_t action = 0;
    std::uint16_t objectWord = 0;
};
SoundRecord SoundRecordFromBytes(std::span<const std::uint8_t, kSoundRecordSize> bytes);

inline constexpr std::uint32_t kPlaceholderTag = 0x7734;
constexpr std::uint32_t PlaceholderEffect(std::uint32_t soundId) {
    return (kPlaceholderTag << 16) | (soundId & 0xFFFFu);
}
constexpr bool IsPlaceholderEffect(std::uint32_t effect) {
    return (effect >> 16) == kPlaceholderTag;
}

inline constexpr std::uint32_t kPositionalFadeMs = 300;
inline constexpr std::uint16_t kPositionalListCapacity = 20;
inline constexpr std::uint16_t kPositionalListGrowth = 10;

// What the positional sounds need of the World above them: the level objects that own sounds and their
// emitters. An owner is the address of the object's sound emitter, the same one the emitter passes when it
// calls in below. The World installs its searches when it comes up; until then no record finds an owner.
struct SoundOwnerHooks {
    // The owner a record names (kinds 1-4, see SoundRecord); null when there is none or the cell lies
    // outside the level.
    void* (*find)(std::uint8_t kind, const SoundCell& cell, std::uint16_t objectWord);
    // Registers a started effect in the owner's emitter; 0 when the emitter could not hold it (the emitter
    // has then detached the effect).
    std::uint16_t (*add)(void* owner, std::uint32_t effect, std::uint32_t soundId, std::uint16_t keep);
    void (*remove)(void* owner, std::uint32_t effect);
};
// Null restores the hooks of no World.
void SetSoundOwnerHooks(const SoundOwnerHooks* hooks);

// One sound placed at a cell. Deleting it stops its effect and gives its definition back.
struct PositionalSound {
    PositionalSound() = default;
    PositionalSound(const PositionalSound&) = delete;
    PositionalSound& operator=(const PositionalSound&) = delete;
    ~PositionalSound();

    MemHandle definition = 0;
    std::uint32_t effect = 0; // 0 not started, a placeholder, or the playing effect's handle
    SoundCell cell;
    std::int16_t priority = 0;
    double distance = 0.0; // cells, to the listener
    std::uint32_t soundId = 0;
    void* owner = nullptr; // null when detached
    std::uint32_t ownerKind = 0;
    std::uint16_t keep = 0;
    std::uint16_t ambient = 0; // full volume and centre pan wherever the listener is
    std::uint16_t looping = 0;
    // The priority the effect was started with: the channel's bias is the distance's change to it.
    std::int16_t startPriority = 0;
    // Started from the placeholder at volume 0 and fading in, so its volume of 0 is no fade out.
    bool fadingIn = false;
};

// Lowest priority first, nearest first among equals.
bool PositionalSoundLess(const PositionalSound& a, const PositionalSound& b);

struct PositionalOrder {
    std::int16_t priority = 0;
    double distance = 0.0;
};

// Ascending by PositionalSoundLess; sounds of equal priority and distance are all kept.
class PositionalSoundList : public SortedPtrList<PositionalSound, PositionalOrder> {
public:
    using SortedPtrList::SortedPtrList;

    // Deletes the sound at the index.
    void Delete(int index);
    bool InOrder() const;
    // A full sort by the same order (equal sounds keep their places).
    void Resort();

protected:
    PositionalOrder KeyOf(const PositionalSound& s) const override { return {s.priority, s.distance}; }
    bool Precedes(const PositionalOrder& a, const PositionalOrder& b) const override;
    bool Same(const PositionalOrder&, const PositionalOrder&) const override { return false; }
};

class PositionalSounds {
public:
    PositionalSounds() = default;
    PositionalSounds(const PositionalSounds&) = delete;
    PositionalSounds& operator=(const PositionalSounds&) = delete;
    // Deletes the list and every sound in it.
    virtual ~PositionalSounds();

    SoundCell listener;
    PositionalSoundList* list = nullptr;
};

// Made on first use.
PositionalSounds* GetPositionalSounds();
bool HasPositionalSounds();
void DestroyPositionalSounds();
// 1 when the list exists afterwards (one made before stays); 0 when memory runs out, and always in the
// editor.
int CreatePositionalSoundList();

// Every sound follows a change of the listener cell.
void SetListener(const SoundCell& cell);

// The records of a batch by their actions, then one start pass. 0 when the batch is refused: count
// records do not fit the data, or there is no list.
int PlaySoundRecords(MemHandle records, std::uint32_t count);
int PlaySoundRecordBytes(std::span<const std::uint8_t> records, std::uint32_t count);
// The records alone: 1 stop, 2 play, 3 play and keep, 4 play, keep and ambient; other actions are passed over.
int ApplySoundRecords(MemHandle records, std::uint32_t count);
int ApplySoundRecordBytes(std::span<const std::uint8_t> records, std::uint32_t count);

// A new, unstarted sound for a play record; 0 when one of that id at that cell is on already or the
// definition cannot be loaded.
int AddPositionalSound(const SoundRecord& record, std::uint16_t keep, std::uint16_t ambient);
void* FindSoundOwner(const SoundRecord& record);
// Deletes the last sound of the record's id and owner (ownerless: at the record's cell), out of its
// owner's emitter; 1 when one was found.
int StopRecordSound(const SoundRecord& record);

// Starts the unstarted sounds, highest priority first, each that some channel can take.
void StartPositionalSounds();
// Once per network step: one-shots that ended go, looping sounds faded out to 0 become placeholders.
void ServicePositionalSounds();
void UpdatePositionalSound(PositionalSound& sound);

// The calls of a sound emitter, by effect handle; an owner, when given, must match too (placeholders of one
// sound id look alike). Move and remove answer 1 when a sound was found.
int MovePositionalSound(std::uint32_t effect, std::int16_t x, std::int16_t y, std::int16_t z,
                        const void* owner = nullptr);
int RemovePositionalSound(std::uint32_t effect, const void* owner = nullptr);
// The sound forgets its owner and plays on.
void DetachPositionalSound(std::uint32_t effect, const void* owner = nullptr);
// Every sound of an owner that goes forgets it, registered in its emitter or not.
void ForgetPositionalSoundOwner(const void* owner);

// Every playing sound fades out over the fader's default time (the main window closing).
void FadeOutPositionalSounds();
// Every sound stops and goes, out of its owner's emitter; the list and the listener stay for the next level.
void ClearPositionalSounds();

// Cells from the listener to the sound; the squares are summed in 64 bits.
double SoundDistance(const SoundCell& listener, const SoundCell& cell);
// 0..1024: full within the inner radius a, nothing beyond the outer radius b, 1024 x a / d between; a
// non-zero 16.16 factor scales it, and the result stays at most 1024.
int HearingVolume(double d, std::uint32_t a, std::uint32_t b, std::uint32_t factor);
// The same on 0..100.
int HearingPercent(double d, std::uint32_t a, std::uint32_t b, std::uint32_t factor);
// -512..512 by the direction from the listener to the sound; centred within the pan radius.
int HearingPan(const SoundCell& listener, const SoundCell& cell, double d, std::uint32_t panRadius);
