/*
 * Plays an object's animation by moving a 16-bit clock along a table of timed keyframes and firing
 * the events they carry. Update either starts the queued animation or steps the clock, then runs
 * the keyframes due at that time. Events go through HandleEvent, which may call SetAnimation and
 * so re-enter this code; the counters in g, shared by all objects, bound that recursion.
 * SetAnimation runs the old sequence's end events before releasing it, and the new one's start
 * events once clock and direction are set.
 */
#include "game/world/game_object.h"

#include <new>

#include "engine/core/byte_stream.h"
#include "engine/core/random.h"
#include "engine/sound/sound_set.h"
#include "game/world/net_event_lists.h"

namespace {

// One unlocked instance serves all objects, so updates and animation changes have to stay on one
// thread.
struct AnimationRunState {
    // Keyframe events left in the current Update; set by the outermost keyframe loop.
    int frameEventBudget = 0;
    // Above zero while a keyframe loop runs; a loop entered from a handler then spends the outer
    // loop's budget instead of refilling it.
    int frameLoopDepth = 0;
    // Start and end event runs in progress, one inside another.
    int eventNesting = 0;
    // Counts sequence replacements, so an end-event run can tell whether one of its events started another
    // animation.
    std::uint32_t sequenceChanges = 0;
};
AnimationRunState g;

// Events are run from a copy: a handler may start another animation, which releases the sequence whose
// list is being walked.
void RunEventList(GameObject& object, const SequenceEvent* events, std::uint16_t count) {
    // At the nesting limit the list is dropped without a report, which ends a chain of animations
    // that keep starting one another.
    if (events == nullptr || count == 0 || g.eventNesting >= kAnimEventNesting) {
        return;
    }
    std::unique_ptr<SequenceEvent[]> copy(new (std::nothrow) SequenceEvent[count]);
    if (!copy) {
        return;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        copy[i] = events[i];
    }
    ++g.eventNesting;
    for (std::uint16_t i = 0; i < count; ++i) {
        // The result is ignored, unlike in the keyframe loop: the rest of the copied list still
        // runs after one event has replaced the animation.
        object.HandleEvent(copy[i].kind, copy[i].argument);
    }
    --g.eventNesting;
}

struct CategoryRange {
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t category;
};
// Both ends of a range are included, and ids in the gaps, such as 113 or 161, match nothing and
// come out as kCategoryUnknown. A new type id outside these ranges needs an entry here.
constexpr CategoryRange kCategories[] = {
    {kTypeGameObject, kTypeGameObject, kCategoryObject}, {kTypeImageElement, kTypeImageElement, kCategoryImageElement},
    {kTypeVolume, kTypeVolume112, kCategoryVolume},      {kTypeVolume114, kTypeVolume114, kCategoryVolume},
    {kTypeVolumeSkin, kTypeVariantSkin, kCategorySkin},  {kTypeItem, kTypeItem, kCategoryItem},
    {kTypeItem162, kTypeItem162, kCategoryItem},         {kTypeBomb, kTypeItem173, kCategoryItem},
    {kTypeCharacter, kTypeMonk, kCategoryCharacter},
};

} // namespace

std::uint16_t ObjectCategoryOf(std::uint16_t typeId) {
    for (const CategoryRange& r : kCategories) {
        if (typeId >= r.first && typeId <= r.last) {
            return r.category;
        }
    }
    return kCategoryUnknown;
}

GameObject::GameObject() {
    GameObject::SetClock(0);
}

// The sequence pointer is not copied because each object releases its own in the destructor; a
// shared one would be released twice.
GameObject::GameObject(const GameObject& other) : frameStep(other.frameStep), imageKind(other.imageKind) {
    GameObject::SetClock(0);
}

GameObject::~GameObject() {
    ReleaseAnimSequence(sequence);
}

// Takes nothing from the stream, not even the type id that Write puts first, so the caller has to
// consume that before calling.
std::uint16_t GameObject::Read(ByteStream&, std::uint8_t) {
    return 1;
}

std::uint16_t GameObject::Write(ByteStream& stream, std::uint8_t version) {
    if (version >= kStreamVersionTypeId) {
        ByteStreamWriteU16(stream, TypeId());
    }
    return 1;
}

std::uint16_t GameObject::TypeId() const {
    return kTypeGameObject;
}

std::uint16_t GameObject::Category() const {
    return kCategoryObject;
}

std::uint16_t GameObject::GetAnimTime() {
    return clock;
}

void GameObject::SetAnimTime(std::uint16_t time) {
    SetClock(time);
}

std::uint16_t GameObject::StepImageFrame() {
    return 0;
}

std::uint16_t GameObject::PreUpdate(std::uint32_t) {
    return 0;
}

// Finds the next keyframe to fire in the direction of play, one exactly at the given time
// included. With keyframes at 0, 10 and 20, time 12 gives index 2 forward and index 1 backward.
// Keyframe 0 is passed over going forward and the last one going backward. If nothing fits,
// frameIndex keeps its value. The search relies on times in rising order.
void GameObject::SeekFrame(std::uint16_t time) {
    if (sequence == nullptr) {
        return;
    }
    const int count = sequence->keyframeCount;
    if (frameStep == -1) {
        for (int i = count - 2; i >= 0; --i) {
            if (sequence->keyframes[i].time <= time) {
                frameIndex = static_cast<std::uint16_t>(i);
                return;
            }
        }
        return;
    }
    for (int i = 1; i < count; ++i) {
        if (sequence->keyframes[i].time >= time) {
            frameIndex = static_cast<std::uint16_t>(i);
            return;
        }
    }
}

void GameObject::QueueChange(ChangeRecordList*, std::uint32_t, std::uint8_t) {}

void GameObject::QueueNetState(std::uint16_t list, std::uint8_t value) {
    if (noNetwork == 1) {
        return;
    }
    // Lists 2 and 3 share one record set, and FillNetState is told 2 for both.
    if (list == 3) {
        list = 2;
    }
    SyncRecordSet* set = NetSyncRecordSet(list);
    if (set == nullptr) {
        return;
    }
    SyncRecord* record = SyncRecordTake(set, value);
    if (record == nullptr) {
        return;
    }
    FillNetState(list, record);
    SyncRecordInsert(set, record);
}

void GameObject::FillNetState(std::uint16_t, SyncRecord*) {}

void GameObject::Update(std::uint32_t context) {
    if (queuedAnimation != 0) {
        // Cleared first, so that a request queued while this one starts is kept for the next update.
        const std::uint32_t animation = queuedAnimation;
        const std::uint16_t label = queuedLabel;
        queuedAnimation = 0;
        queuedLabel = 0;
        // The clock is not stepped in this update, so keyframes due at the starting time fire
        // below before it first moves.
        SetAnimation(animation, label, kAnimForward, 1);
    } else if (sequence != nullptr) {
        if (PreUpdate(context) == 0) {
            AdvanceClock();
            if (AfterClockStep() == 0) {
                StepImageFrame();
            }
        }
    }
    if (animationId != 0) {
        GameObjectRunFrameEvents(*this);
    }
}

std::uint16_t GameObject::RefreshImage() {
    imageKind = kImageKindClock;
    return 1;
}

void GameObject::AdvanceFrame() {
    // Going backward from keyframe 0 wraps to 0xFFFF, the same value as kNoFrame, which lies
    // outside the table and ends the keyframe loop.
    frameIndex = static_cast<std::uint16_t>(frameIndex + frameStep);
}

std::uint16_t GameObject::HandleEvent(std::uint16_t kind, std::uint32_t argument) {
    switch (kind) {
    case kEventStartAnimation:
        SetAnimation(argument, 0, kAnimForward, 0);
        // With an animation in place the keyframe loop goes on and may fire its first due events
        // in the same update; with none it stops.
        return animationId == 0 ? 1 : 0;
    case kEventStartWithTransition:
        SetAnimation(argument, 0, kAnimForward, 1);
        return animationId == 0 ? 1 : 0;
    case kEventSoundPlay:
    case kEventSoundStop:
    case kEventSoundKeep:
    case kEventSoundAmbient: {
        ChangeRecordList* changes = NetChangeList();
        if (changes != nullptr) {
            const std::uint8_t mode = kind == kEventSoundStop   ? 1
                                      : kind == kEventSoundPlay ? 2
                                      : kind == kEventSoundKeep ? 3
                                                                : 4;
            QueueChange(changes, argument, mode);
        }
        return 0;
    }
    case kEventSoundSet:
        if (NetChangeList() != nullptr) {
            SoundSet* set = GetSoundSet(argument);
            if (set != nullptr) {
                // Goes back through the virtual call, so the chosen sound is queued with mode 3
                // and a subclass's handler sees it as an ordinary sound event. The set is advanced
                // only when there is a change list to queue into.
                return HandleEvent(kEventSoundKeep, NextSoundInSet(set));
            }
        }
        return 0;
    case kEventSetClock:
        SetClock(static_cast<std::uint16_t>(argument));
        if ((imageKind & kImageKindClock) != 0) {
            SeekFrame(clock);
        }
        return 0;
    case kEventRandomClock: {
        const std::int16_t r = RandomRange(0, static_cast<std::int16_t>(argument));
        // The offset follows the direction of play: clock 100, step -1 and a draw of 7 give 93.
        clock = static_cast<std::uint16_t>(clock + frameStep * r);
        if ((imageKind & kImageKindClock) != 0) {
            SeekFrame(clock);
        }
        return 0;
    }
    default:
        return 0;
    }
}

std::uint16_t GameObject::LookupTransition(std::uint32_t*, std::uint16_t*) {
    return 0;
}

// A later request replaces an earlier one. Animation 0 means an empty queue, so clearing the
// animation takes a direct SetAnimation call.
void GameObject::QueueAnimation(std::uint32_t animation, std::uint16_t label) {
    queuedAnimation = animation;
    queuedLabel = label;
}

std::uint16_t GameObject::SetAnimation(std::uint32_t animation, std::uint16_t label, std::uint16_t direction,
                                       std::uint16_t useTransitions) {
    if (animation == animationId) {
        // Asking for what already plays does not restart it. Another label of the same animation
        // skips the replacement below and only moves the position, so neither end nor start events
        // run again.
        if (label == 0 || label == GameObjectFrameLabel(*this, 0)) {
            return 1;
        }
    } else {
        if (useTransitions != 0) {
            std::uint32_t via = animation;
            std::uint16_t viaLabel = label;
            if (LookupTransition(&via, &viaLabel) != 0) {
                if (via == animationId) {
                    // The way there is the current animation played back.
                    GameObjectReverseDirection(*this);
                    return 1;
                }
                animation = via;
                label = viaLabel;
            }
        }
        // Has to come while the old sequence and id are still in place, since the end events are
        // read from that sequence.
        GameObjectRunEndEvents(*this);
        // An end event may have started an animation of its own; whatever is held now goes.
        ReleaseAnimSequence(sequence);
        ++g.sequenceChanges;
        // Marks the new animation as not yet started, which lets RefreshImage and the start events
        // run further down.
        startEventsRun = 0;
        animationId = animation;
        if (animation != 0) {
            sequence = LoadAnimSequence(SequenceId(animation));
        }
    }
    // Positions outside the keyframe table (no keyframes, one keyframe played backward, a label not
    // found) start at time 0 and fire nothing.
    std::uint16_t t = 0;
    if (sequence != nullptr) {
        if (label == 0) {
            if (direction == kAnimBackward) {
                t = AnimLastKeyframeTime(sequence);
                // The cursor names the next keyframe, so play starts at the last one's time
                // without firing it: five keyframes give index 3. A single keyframe gives 0xFFFF,
                // outside the table. Forward play likewise starts at index 1.
                frameIndex = static_cast<std::uint16_t>(sequence->keyframeCount - 2);
            } else {
                t = AnimFirstKeyframeTime(sequence);
                frameIndex = 1;
            }
        } else {
            GameObjectSeekLabel(*this, label);
            t = AnimKeyframeTime(sequence, frameIndex);
        }
    }
    // A zero from RefreshImage leaves clock and direction as they were and the start events unrun,
    // although the id and sequence have already been replaced.
    const std::uint16_t r = startEventsRun == 0 ? RefreshImage() : 1;
    if (r != 0) {
        SetAnimTime(t);
        // The low byte carries the sign: kAnimBackward, 0xFFFF, becomes 0xFF and so -1. Clock and
        // step are set before the start events, so that a clock change made by one of them lasts.
        frameStep = static_cast<std::int8_t>(direction & 0xFF);
        GameObjectRunStartEvents(*this);
    }
    return r;
}

void GameObject::SetClock(std::uint16_t time) {
    clock = time;
}

void GameObject::ResetClock() {
    SetClock(0);
}

void GameObject::AdvanceClock() {
    clock = static_cast<std::uint16_t>(clock + frameStep);
}

std::uint16_t GameObject::AfterClockStep() {
    return 0;
}

std::uint32_t GameObject::SequenceId(std::uint32_t) {
    return 0;
}

std::uint16_t GameObject::Touch(std::uint32_t) {
    return 0;
}

void GameObject::Signal(std::uint32_t) {}

GameObject* NewGameObject() {
    return new (std::nothrow) GameObject;
}

void DeleteGameObjectRef(GameObject*& object) {
    delete object;
    object = nullptr;
}

std::uint8_t GameObjectNoNetwork(const GameObject& object) {
    return object.noNetwork;
}

void GameObjectSetNoNetwork(GameObject& object, std::uint8_t value) {
    object.noNetwork = value;
}

void GameObjectReverseDirection(GameObject& object) {
    // The step has to be negated first, because SeekFrame picks its search direction from it.
    object.frameStep = static_cast<std::int8_t>(-object.frameStep);
    object.SeekFrame(object.GetAnimTime());
}

std::uint16_t GameObjectFrameLabel(GameObject& object, std::int16_t index) {
    const AnimSequence* s = object.sequence;
    if (s == nullptr || s->keyframeCount == 0) {
        return 0;
    }
    // The cursor is read as signed: past keyframe 0 backward (and a label not found) it stands at -1.
    int i = index == 0 ? static_cast<std::int16_t>(object.frameIndex) : index;
    if (i < 0) {
        i = 0;
    }
    if (i >= s->keyframeCount) {
        i = s->keyframeCount - 1;
    }
    return s->keyframes[i].label;
}

void GameObjectSeekLabel(GameObject& object, std::uint16_t label) {
    // Set up front, so that each way out without a match leaves the cursor outside the table.
    object.frameIndex = kNoFrame;
    const AnimSequence* s = object.sequence;
    if (s == nullptr) {
        return;
    }
    for (int i = 0; i < s->keyframeCount; ++i) {
        const AnimKeyframe& k = s->keyframes[i];
        if (k.label == label) {
            object.frameIndex = static_cast<std::uint16_t>(i);
            object.SetAnimTime(k.time);
            return;
        }
        // Labels are taken to rise through the table, so a larger one ends the search: with labels
        // 1, 3 and 5, seeking 4 stops at 5.
        if (k.label >= label) {
            return;
        }
    }
}

void GameObjectRunStartEvents(GameObject& object) {
    const AnimSequence* s = object.sequence;
    if (s == nullptr || object.startEventsRun != 0) {
        return;
    }
    RunEventList(object, s->startEvents.get(), s->startCount);
    // Set only after the list has run, so an animation replaced by one of its own start events
    // does not run its end events.
    object.startEventsRun = 1;
}

void GameObjectRunEndEvents(GameObject& object) {
    const AnimSequence* s = object.sequence;
    if (object.startEventsRun != 1 || s == nullptr) {
        return;
    }
    // Cleared while the run lasts: an end event that starts another animation replaces this one, and
    // that replacement must not run these end events again.
    object.startEventsRun = 0;
    const std::uint32_t changes = g.sequenceChanges;
    // An event in this run may release the sequence, so s must not be read after this call.
    RunEventList(object, s->endEvents.get(), s->endCount);
    if (g.sequenceChanges == changes) {
        object.startEventsRun = 1;
    }
}

void GameObjectRunFrameEvents(GameObject& object) {
    if (g.frameLoopDepth == 0) {
        g.frameEventBudget = kFrameEventsPerUpdate;
    }
    ++g.frameLoopDepth;
    while (object.sequence != nullptr && g.frameEventBudget > 0) {
        if (!AnimKeyframeInTable(object.sequence, object.frameIndex)) {
            break;
        }
        // A copy: the handler may release the sequence.
        const AnimKeyframe k = object.sequence->keyframes[object.frameIndex];
        // The times must be equal: a keyframe the clock has jumped over does not fire late.
        // Several keyframes at one time fire in the same update.
        if (k.time != object.GetAnimTime()) {
            break;
        }
        // Moved on before the handler runs, because the handler may seek or start another
        // animation, and a later step would push that new position off by one.
        object.AdvanceFrame();
        --g.frameEventBudget;
        if (object.HandleEvent(k.event.kind, k.event.argument) != 0) {
            break;
        }
    }
    --g.frameLoopDepth;
}
