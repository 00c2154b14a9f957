#pragma once

// Animation sequences ('Sdt'): the keyframes a level object plays against its clock, and the events it
// fires when an animation starts and when it is replaced. Each object holds its own parsed copy; the
// resource stays referenced until the copy is released.
#include <cstdint>
#include <memory>

#include "engine/core/file_tag.h"
#include "engine/core/memory_handles.h"

// Stored sizes of the 'Sdt' layout: tag and three counts, then 6-byte events and 14-byte keyframes.
inline constexpr std::uint32_t kAnimSequenceHeaderSize = 10;
inline constexpr std::uint32_t kSequenceEventSize = 6;
inline constexpr std::uint32_t kAnimKeyframeSize = 14;
// What a new keyframe accepts: all 25 control actions.
inline constexpr std::uint32_t kAnimAllActions = 0x1FFFFFF;

struct SequenceEvent {
    std::uint16_t kind = 0;
    std::uint32_t argument = 0;
};

struct AnimKeyframe {
    std::uint16_t label = 0; // ascending through the table; 0 is never searched for
    std::uint16_t time = 0;
    std::uint32_t actions = kAnimAllActions;
    SequenceEvent event;
};

struct AnimSequence {
    AnimSequence() = default;
    AnimSequence(const AnimSequence&) = delete;
    AnimSequence& operator=(const AnimSequence&) = delete;
    // Gives the resource reference back.
    ~AnimSequence();

    FileTag tag = FileTagMake(kTagKindAnimSequence, kTagVersionAnimSequence);
    std::uint16_t resourceId = 0;
    std::uint16_t keyframeCount = 0;
    std::uint16_t startCount = 0;
    std::uint16_t endCount = 0;
    std::unique_ptr<SequenceEvent[]> startEvents;
    std::unique_ptr<SequenceEvent[]> endEvents;
    std::unique_ptr<AnimKeyframe[]> keyframes;
    // Packed cell offset by which the animation moves its object (from the image-info record).
    std::uint32_t move = 0;
    MemHandle resource = 0;
};

// The in-place byte-order fix-up GetTaggedResource runs on an 'Sdt' written in the other byte order.
// Refuses (0) data whose counts the size cannot hold.
int AnimSequenceSwapBytes(void* data, std::uint32_t size);

// Null for id 0 or above the 16-bit range, and for a missing, untagged or damaged resource.
AnimSequence* LoadAnimSequence(std::uint32_t id);
// Parses data already in machine order (the fuzz target and the loader share it); null when the counts do
// not fit the size.
AnimSequence* ParseAnimSequence(const std::uint8_t* data, std::uint32_t size);
void ReleaseAnimSequence(AnimSequence*& sequence);

// Keyframe accessors: 0 for a null sequence or an index outside the table.
std::uint16_t AnimKeyframeLabel(const AnimSequence* sequence, int index);
std::uint16_t AnimKeyframeTime(const AnimSequence* sequence, int index);
std::uint32_t AnimKeyframeActions(const AnimSequence* sequence, int index);
std::uint16_t AnimKeyframeEventKind(const AnimSequence* sequence, int index);
std::uint32_t AnimKeyframeEventArgument(const AnimSequence* sequence, int index);
std::uint16_t AnimFirstKeyframeTime(const AnimSequence* sequence);
std::uint16_t AnimLastKeyframeTime(const AnimSequence* sequence);
bool AnimKeyframeInTable(const AnimSequence* sequence, int index);
