/*
 * Turns a stored 'Sdt' resource into an AnimSequence with its own arrays and answers questions
 * about its keyframes. Loading goes through LoadTaggedTable, which is given AnimSequenceSwapBytes
 * to reverse data in place and ParseAnimSequence to copy it out field by field. Both check the
 * counts through SequenceSize before they go past the header. The accessors share
 * AnimKeyframeInTable as their bounds test.
 */
#include "game/world/anim_sequence.h"

#include <new>

#include "engine/core/byte_stream.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "game/world/tagged_table.h"

namespace {

constexpr ResourceType kSdtType = ResourceTypeTag("Sdt");

// Two keyframes, one start event and one end event need 10 + 6 * 2 + 14 * 2 = 50 bytes.
std::uint64_t SequenceSize(std::uint32_t keyframes, std::uint32_t starts, std::uint32_t ends) {
    return kAnimSequenceHeaderSize + std::uint64_t(kSequenceEventSize) * (starts + ends) +
           std::uint64_t(kAnimKeyframeSize) * keyframes;
}

// A stored event takes 6 bytes without padding, so its fields are read one by one and not copied
// as a struct.
void ReadEvent(ByteStream& s, SequenceEvent& event) {
    event.kind = ByteStreamReadU16(s);
    event.argument = ByteStreamReadU32(s);
}

// A count of 0 gives no array; false when memory runs out.
bool ReadEvents(ByteStream& s, std::uint16_t count, std::unique_ptr<SequenceEvent[]>& out) {
    if (count == 0) {
        return true;
    }
    out.reset(new (std::nothrow) SequenceEvent[count]);
    if (!out) {
        return false;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        ReadEvent(s, out[i]);
    }
    return true;
}

} // namespace

// A sequence dropped halfway through ParseAnimSequence passes through here too, with resource
// still 0.
AnimSequence::~AnimSequence() {
    ReleaseResource(&resource);
}

int AnimSequenceSwapBytes(void* data, std::uint32_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    if (p == nullptr || size < kAnimSequenceHeaderSize) {
        return 0;
    }
    // The counts are reversed into locals first, so data that is refused is left unchanged.
    const std::uint16_t keyframes = Reverse16(ResourceGetU16(p + 4));
    const std::uint16_t starts = Reverse16(ResourceGetU16(p + 6));
    const std::uint16_t ends = Reverse16(ResourceGetU16(p + 8));
    if (SequenceSize(keyframes, starts, ends) > size) {
        return 0;
    }
    CopyReversed32(p, p);
    for (int i = 0; i < 3; ++i) {
        CopyReversed16(p + 4 + 2 * i, p + 4 + 2 * i);
    }
    std::uint8_t* at = p + kAnimSequenceHeaderSize;
    // Start and end events lie back to back in the same layout, so one loop covers both.
    for (std::uint32_t i = 0; i < std::uint32_t(starts) + ends; ++i, at += kSequenceEventSize) {
        SwapSequenceEventBytes(at);
    }
    // Within a keyframe the label is at 0, the time at 2, the actions at 4 and the event at 8.
    for (std::uint32_t i = 0; i < keyframes; ++i, at += kAnimKeyframeSize) {
        CopyReversed16(at, at);
        CopyReversed16(at + 2, at + 2);
        CopyReversed32(at + 4, at + 4);
        SwapSequenceEventBytes(at + 8);
    }
    return 1;
}

AnimSequence* ParseAnimSequence(const std::uint8_t* data, std::uint32_t size) {
    ByteStream s;
    ByteStreamOpenMemory(s, static_cast<const void*>(data), size);
    FileTag tag = 0;
    if (data == nullptr || ByteStreamReadTag(s, kFileTagAnyKind, tag) != FileTagStatus::kOk) {
        return nullptr;
    }
    const std::uint16_t keyframes = ByteStreamReadU16(s);
    const std::uint16_t starts = ByteStreamReadU16(s);
    const std::uint16_t ends = ByteStreamReadU16(s);
    // Data already in machine order was never seen by the converter, so the counts are checked here too.
    if (ByteStreamFailed(s) || SequenceSize(keyframes, starts, ends) > size) {
        return nullptr;
    }
    // Owned here until the final release, so each early return frees the sequence and the arrays
    // it has so far.
    auto sequence = std::unique_ptr<AnimSequence>(new (std::nothrow) AnimSequence);
    if (!sequence) {
        return nullptr;
    }
    sequence->tag = tag;
    sequence->keyframeCount = keyframes;
    sequence->startCount = starts;
    sequence->endCount = ends;
    // The stream has no seeking here: start events must be read before end events, and those
    // before the keyframes.
    if (!ReadEvents(s, starts, sequence->startEvents) || !ReadEvents(s, ends, sequence->endEvents)) {
        return nullptr;
    }
    if (keyframes != 0) {
        sequence->keyframes.reset(new (std::nothrow) AnimKeyframe[keyframes]);
        if (!sequence->keyframes) {
            return nullptr;
        }
        for (std::uint16_t i = 0; i < keyframes; ++i) {
            AnimKeyframe& k = sequence->keyframes[i];
            k.label = ByteStreamReadU16(s);
            k.time = ByteStreamReadU16(s);
            k.actions = ByteStreamReadU32(s);
            ReadEvent(s, k.event);
        }
    }
    // Failed reads are looked for once, after the last one, and a sequence filled from them is
    // discarded.
    return ByteStreamFailed(s) ? nullptr : sequence.release();
}

AnimSequence* LoadAnimSequence(std::uint32_t id) { return LoadTaggedTable(kSdtType, id, AnimSequenceSwapBytes, ParseAnimSequence); }

// Clears the caller's pointer as well, so releasing it twice does no harm.
void ReleaseAnimSequence(AnimSequence*& sequence) {
    delete sequence;
    sequence = nullptr;
}

bool AnimKeyframeInTable(const AnimSequence* sequence, int index) {
    return sequence != nullptr && index >= 0 && index < sequence->keyframeCount;
}

std::uint16_t AnimKeyframeLabel(const AnimSequence* sequence, int index) {
    return AnimKeyframeInTable(sequence, index) ? sequence->keyframes[index].label : 0;
}

std::uint16_t AnimKeyframeTime(const AnimSequence* sequence, int index) {
    return AnimKeyframeInTable(sequence, index) ? sequence->keyframes[index].time : 0;
}

std::uint32_t AnimKeyframeActions(const AnimSequence* sequence, int index) {
    return AnimKeyframeInTable(sequence, index) ? sequence->keyframes[index].actions : 0;
}

std::uint16_t AnimKeyframeEventKind(const AnimSequence* sequence, int index) {
    return AnimKeyframeInTable(sequence, index) ? sequence->keyframes[index].event.kind : 0;
}

std::uint32_t AnimKeyframeEventArgument(const AnimSequence* sequence, int index) {
    return AnimKeyframeInTable(sequence, index) ? sequence->keyframes[index].event.argument : 0;
}

std::uint16_t AnimFirstKeyframeTime(const AnimSequence* sequence) {
    return AnimKeyframeTime(sequence, 0);
}

std::uint16_t AnimLastKeyframeTime(const AnimSequence* sequence) {
    // In an empty table the index is 0 - 1 = -1, which the bounds test turns into a time of 0.
    return sequence != nullptr ? AnimKeyframeTime(sequence, sequence->keyframeCount - 1) : 0;
}
