#pragma once

// The root of every object a level holds. It plays the object's animation: the AnimSequence of the
// current animation id against a 16-bit clock that moves one frame step per update, firing each
// keyframe's event when the time reaches it. It also fixes the virtual interface every level object
// shares. Subclasses keep the slot order below and append their own operations.
#include <cstdint>

#include "game/world/anim_sequence.h"

struct ByteStream;
class ChangeRecordList;
struct SyncRecord;

// ObjectTypeId: what TypeId answers and what streams carry ahead of each object.
inline constexpr std::uint16_t kTypeGameObject = 100;
inline constexpr std::uint16_t kTypeImageElement = 101;
inline constexpr std::uint16_t kTypeVolume = 110;
inline constexpr std::uint16_t kTypeVolume111 = 111;
inline constexpr std::uint16_t kTypeVolume112 = 112;
inline constexpr std::uint16_t kTypeVolume114 = 114;
inline constexpr std::uint16_t kTypeVolumeSkin = 140;
inline constexpr std::uint16_t kTypePathSkin = 141;
inline constexpr std::uint16_t kTypeEmitterSkin = 142;
inline constexpr std::uint16_t kTypeVariantSkin = 143;
inline constexpr std::uint16_t kTypeItem = 160;
inline constexpr std::uint16_t kTypeItem162 = 162;
inline constexpr std::uint16_t kTypeBomb = 167;
inline constexpr std::uint16_t kTypeItem168 = 168;
inline constexpr std::uint16_t kTypeMovableItem = 169;
inline constexpr std::uint16_t kTypeItem170 = 170;
inline constexpr std::uint16_t kTypeItem171 = 171;
inline constexpr std::uint16_t kTypeItem172 = 172;
inline constexpr std::uint16_t kTypeItem173 = 173;
inline constexpr std::uint16_t kTypeCharacter = 200;
inline constexpr std::uint16_t kTypePlayer = 201;
inline constexpr std::uint16_t kTypePlayerA = 202;
inline constexpr std::uint16_t kTypePlayerB = 203;
inline constexpr std::uint16_t kTypeMonk = 204;

// ObjectCategory: what Category answers.
inline constexpr std::uint16_t kCategoryObject = 0;
inline constexpr std::uint16_t kCategoryImageElement = 1;
inline constexpr std::uint16_t kCategoryVolume = 2;
inline constexpr std::uint16_t kCategorySkin = 3;
inline constexpr std::uint16_t kCategoryItem = 4;
inline constexpr std::uint16_t kCategoryCharacter = 5;
inline constexpr std::uint16_t kCategoryUnknown = 0xFFFF;

// The category of a class by its type id; kCategoryUnknown for an id no class has.
std::uint16_t ObjectCategoryOf(std::uint16_t typeId);

// ImageKind bits.
inline constexpr std::uint8_t kImageKindScript = 1;
inline constexpr std::uint8_t kImageKindClock = 2;
inline constexpr std::uint8_t kImageKindSprite = 4;

// Streams carry the type id ahead of each object from this version on.
inline constexpr std::uint8_t kStreamVersionTypeId = 11;

// Directions of SetAnimation.
inline constexpr std::uint16_t kAnimForward = 1;
inline constexpr std::uint16_t kAnimBackward = 0xFFFF;

inline constexpr std::uint16_t kNoFrame = 0xFFFF;

// Event kinds every object answers.
inline constexpr std::uint16_t kEventStartAnimation = 2;
inline constexpr std::uint16_t kEventSoundPlay = 5;
inline constexpr std::uint16_t kEventSoundSet = 6;
inline constexpr std::uint16_t kEventSoundStop = 7;
inline constexpr std::uint16_t kEventSoundKeep = 8;
inline constexpr std::uint16_t kEventSetClock = 9;
inline constexpr std::uint16_t kEventRandomClock = 10;
inline constexpr std::uint16_t kEventStartWithTransition = 16;
inline constexpr std::uint16_t kEventSoundAmbient = 18;

// Keyframe events one Update may fire. Animation data ends every animation with an event that loops,
// seeks or replaces it; data whose events restart or seek each other at one time would otherwise spin
// the play step forever.
inline constexpr int kFrameEventsPerUpdate = 64;
// How deep start and end events may start animations whose own start events start others.
inline constexpr int kAnimEventNesting = 8;

class GameObject {
public:
    GameObject();
    // A copy keeps the frame step and the image kind only; it has no animation until one is set.
    GameObject(const GameObject& other);
    GameObject& operator=(const GameObject&) = delete;

    // Slot order: the 27 operations every level object has.
    virtual ~GameObject();
    virtual std::uint16_t Read(ByteStream& stream, std::uint8_t version);
    virtual std::uint16_t Write(ByteStream& stream, std::uint8_t version);
    virtual std::uint16_t TypeId() const;
    virtual std::uint16_t Category() const;
    virtual std::uint16_t GetAnimTime();
    virtual void SetAnimTime(std::uint16_t time);
    virtual std::uint16_t StepImageFrame();
    // Non-zero holds the clock for this update.
    virtual std::uint16_t PreUpdate(std::uint32_t context);
    virtual void SeekFrame(std::uint16_t time);
    virtual void QueueChange(ChangeRecordList* changes, std::uint32_t value, std::uint8_t mode);
    virtual void QueueNetState(std::uint16_t list, std::uint8_t value);
    virtual void FillNetState(std::uint16_t list, SyncRecord* record);
    virtual void Update(std::uint32_t context);
    virtual std::uint16_t RefreshImage();
    virtual void AdvanceFrame();
    // 0 lets the keyframe loop go on, non-zero stops it.
    virtual std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument);
    virtual std::uint16_t LookupTransition(std::uint32_t* animation, std::uint16_t* label);
    virtual void QueueAnimation(std::uint32_t animation, std::uint16_t label);
    virtual std::uint16_t SetAnimation(std::uint32_t animation, std::uint16_t label, std::uint16_t direction,
                                       std::uint16_t useTransitions);
    virtual void SetClock(std::uint16_t time);
    virtual void ResetClock();
    virtual void AdvanceClock();
    // Non-zero skips StepImageFrame in this update.
    virtual std::uint16_t AfterClockStep();
    // The 'Sdt' resource id that holds an animation; 0 for none.
    virtual std::uint32_t SequenceId(std::uint32_t animation);
    virtual std::uint16_t Touch(std::uint32_t value);
    virtual void Signal(std::uint32_t value);

    std::int8_t frameStep = 0; // +1 forward, -1 backward
    AnimSequence* sequence = nullptr;
    std::uint32_t animationId = 0;
    std::uint16_t frameIndex = 0; // next keyframe to fire
    std::uint32_t queuedAnimation = 0;
    std::uint16_t queuedLabel = 0;
    std::uint8_t imageKind = 0;
    std::uint8_t startEventsRun = 0;
    std::uint16_t clock = 0;
    std::uint8_t noNetwork = 0;
};

// Null when memory runs out.
GameObject* NewGameObject();
void DeleteGameObjectRef(GameObject*& object);

std::uint8_t GameObjectNoNetwork(const GameObject& object);
void GameObjectSetNoNetwork(GameObject& object, std::uint8_t value);
void GameObjectReverseDirection(GameObject& object);
// 0 without a sequence; index 0 is the current frame index, a negative index keyframe 0, one at or past
// the count the last keyframe.
std::uint16_t GameObjectFrameLabel(GameObject& object, std::int16_t index);
void GameObjectSeekLabel(GameObject& object, std::uint16_t label);
void GameObjectRunStartEvents(GameObject& object);
void GameObjectRunEndEvents(GameObject& object);
void GameObjectRunFrameEvents(GameObject& object);
