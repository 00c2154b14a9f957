/*
 * Opens timed event lists from shared resources and walks them for drawing, measuring,
 * invalidating and hit-testing. An open checks the data, takes the pack it names and stores both
 * handles in a small record behind the script handle. Each later call copies that record out, and
 * calls that need the script data also lock the resource for their own duration. The four walking
 * calls differ only in the visitor they give to Walk, which picks the events for a time and
 * reports where it stopped. The stop hook and the refusal flag are the only state shared between
 * scripts.
 */
#include "engine/display/anim_script.h"

#include <cstdio>
#include <cstring>

#include "engine/core/error_handler.h"
#include "engine/core/file_tag.h"
#include "engine/core/resource_manager.h"

namespace {

constexpr ResourceType kAnimScriptType = ResourceTypeTag("XMV");
constexpr char kAnimScriptName[] = "XMV";

// Header fields the walks and queries read.
constexpr std::uint32_t kLeftOffset = 8;
constexpr std::uint32_t kPeriodOffset = 16;
constexpr std::uint32_t kLengthOffset = 20;
constexpr std::uint32_t kPackIdOffset = 28;
constexpr std::uint32_t kWalkModeOffset = 32;

// What one open holds.
struct OpenScript {
    // Both handles belong to this open: AnimScriptOpen acquires them and AnimScriptClose releases
    // them.
    MemHandle resource = 0;
    SpritePackHandle pack = 0;
    std::uint16_t channelMask = 0;
};

struct ModuleState {
    AnimScriptStopChannelsFn stopChannels = nullptr;
};
ModuleState gAnim;

// Copying the bytes lets p have any alignment, and the swap is applied to the copy, never to the
// data.
std::uint16_t Get16(const std::uint8_t* p, bool swap) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return swap ? Reverse16(v) : v;
}

std::uint32_t Get32(const std::uint8_t* p, bool swap) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return swap ? Reverse32(v) : v;
}

// The events the data holds room for, or 0 when the header does not fit or the count reaches past it.
std::uint32_t CountedEvents(const std::uint8_t* data, std::size_t size, bool swap) {
    if (size < kAnimScriptHeaderSize) {
        return 0;
    }
    const std::uint32_t count = Get32(data + kAnimScriptCountOffset, swap);
    // Dividing the room avoids the overflow that count * 16 could have. With 200 bytes, (200 -
    // 168) / 16 leaves room for 2 events, so a count of 3 gives 0. The size check above keeps the
    // subtraction from going below zero.
    if (count > (size - kAnimScriptHeaderSize) / kAnimEventSize) {
        return 0;
    }
    return count;
}

bool OpenRecord(AnimScript script, OpenScript& out) {
    // The size test keeps the copy below inside the block. The caller works on its own copy and
    // holds no lock afterwards; on failure `out` is left as it was.
    if (script == 0 || MemHandleSize(script) < sizeof(OpenScript)) {
        return false;
    }
    const void* p = MemHandleLock(script);
    if (p == nullptr) {
        return false;
    }
    std::memcpy(&out, p, sizeof out);
    MemHandleUnlock(script);
    return true;
}

// Replaces the whole record, so a caller changing one field must read the record first or it would
// lose the resource and pack handles.
void StoreRecord(AnimScript script, const OpenScript& record) {
    void* p = MemHandleLock(script);
    if (p != nullptr) {
        std::memcpy(p, &record, sizeof record);
        MemHandleUnlock(script);
    }
}

// The script's resource locked in machine order, with its pack, for the length of one call.
class ScriptLock {
public:
    // Every early return leaves data_ null and the count 0, which is how callers recognise a
    // script they cannot use.
    explicit ScriptLock(AnimScript script) {
        if (!OpenRecord(script, record_) || record_.resource == 0) {
            return;
        }
        auto* p = static_cast<const std::uint8_t*>(MemHandleLock(record_.resource));
        if (p == nullptr) {
            return;
        }
        const std::uint32_t size = MemHandleSize(record_.resource);
        // A reload converts again, so data still in the other order here was never converted.
        if (size < kAnimScriptHeaderSize || FileTagNeedsSwap(Get32(p, false))) {
            MemHandleUnlock(record_.resource);
            return;
        }
        // Set only once the lock is to be kept: the destructor unlocks exactly when data_ is set,
        // and the refusing path above has already unlocked for itself.
        data_ = p;
        count_ = CountedEvents(p, size, false);
    }
    ~ScriptLock() {
        if (data_ != nullptr) {
            MemHandleUnlock(record_.resource);
        }
    }
    ScriptLock(const ScriptLock&) = delete;
    ScriptLock& operator=(const ScriptLock&) = delete;

    const std::uint8_t* Data() const { return data_; }
    std::uint32_t Count() const { return count_; }
    SpritePackHandle Pack() const { return record_.pack; }
    // Neither reader checks anything: Data() must be non-null and the offset must lie within the
    // header, whose size the constructor has checked.
    std::uint16_t U16At(std::uint32_t offset) const { return Get16(data_ + offset, false); }
    std::uint32_t U32At(std::uint32_t offset) const { return Get32(data_ + offset, false); }

    // The index is not checked here; callers compare it with Count() first.
    AnimEvent Event(std::uint32_t index) const {
        const std::uint8_t* e = data_ + kAnimScriptHeaderSize + std::size_t(index) * kAnimEventSize;
        AnimEvent out;
        out.opcode = Get16(e, false);
        out.frame = Get16(e + 2, false);
        out.start = Get32(e + 4, false);
        out.duration = Get32(e + 8, false);
        const std::uint32_t offset = Get32(e + 12, false);
        // One word carries both signed offsets: 0x0005FFFE gives dx 5 and dy -2.
        out.dx = static_cast<std::int16_t>(offset >> 16);
        out.dy = static_cast<std::int16_t>(offset & 0xFFFFu);
        return out;
    }

private:
    OpenScript record_;
    const std::uint8_t* data_ = nullptr;
    std::uint32_t count_ = 0;
};

bool EndedBy(const AnimEvent& e, std::uint32_t t) {
    // Summed in 64 bits because a late start plus a long duration could wrap and look ended. The
    // end itself counts as ended: start 10 with duration 5 is over at 15 but not at 14.
    return std::uint64_t(e.start) + e.duration <= t;
}

bool Drawable(const AnimEvent& e) {
    return e.opcode == kAnimOpDraw || e.opcode == kAnimOpDrawToo || e.opcode == kAnimOpDrawOffset ||
           e.opcode == kAnimOpDrawOffsetToo;
}

bool UsesOffset(const AnimEvent& e) {
    return e.opcode == kAnimOpDrawOffset || e.opcode == kAnimOpDrawOffsetToo;
}

// Visits the walked events that draw; `visit` answers false to stop the walk there. Every index stays
// below the count, so nothing past the counted events is read even when a walk is handed a wild index.
template <typename Visit>
bool Walk(AnimScript script, std::uint16_t search, std::uint32_t hintTime, std::uint32_t startIndex, std::uint32_t t,
          std::uint32_t& index, Visit visit) {
    // Held until the walk returns, so the visitor runs with the script data locked.
    const ScriptLock lock(script);
    if (lock.Data() == nullptr) {
        return false;
    }
    const std::uint32_t count = lock.Count();
    std::uint32_t i = startIndex;
    if (search != 0) {
        // Time went backwards, so events before the hint may be running again and the search has
        // to begin at the first one.
        if (t < hintTime) {
            i = 0;
        }
        while (i < count) {
            const AnimEvent e = lock.Event(i);
            // The search stops at the first event still running or not yet started. Ended events
            // behind it are not filtered out: with A lasting 0 to 100 and B 10 to 20, a walk from
            // A at time 50 visits both.
            if (e.opcode == kAnimOpEnd || !EndedBy(e, t)) {
                break;
            }
            ++i;
        }
    }
    for (; i < count; ++i) {
        const AnimEvent e = lock.Event(i);
        // The first event starting after t ends the walk, so an earlier start listed behind it is
        // not reached; the list is expected in order of start.
        if (e.opcode == kAnimOpEnd || e.start > t) {
            break;
        }
        if (Drawable(e) && !visit(lock.Pack(), e)) {
            break;
        }
    }
    // A start index at or past the count runs neither loop and comes back unchanged, unless the
    // search has reset it to 0.
    index = i;
    return true;
}

// Where a walked event's frame is drawn, hit-tested and invalidated.
Point16 Placement(SpritePackHandle pack, const AnimEvent& e, int x, int y, SpriteDrawFlags flags) {
    if (!UsesOffset(e)) {
        return Point16{std::int16_t(x), std::int16_t(y)};
    }
    // Without an orientation the offset is simply added. Any orientation bit takes the mirrored
    // path below, where dx counts to the left; dy is added either way.
    if ((flags & kSpriteOrientationMask) == 0) {
        return Point16{std::int16_t(x + e.dx), std::int16_t(y + e.dy)};
    }
    const int mirroredX = x - e.dx;
    Rect16 cell;
    SpritePackFrameRect(cell, pack, e.frame, std::int16_t(mirroredX), std::int16_t(y + e.dy), flags);
    // Moves the frame left by its width less one, so that it extends to the left of the mirrored
    // point. With x 100, dx 10 and a cell 20 wide, 90 - 20 + 1 gives 71.
    return Point16{std::int16_t(mirroredX - Rect16Width(cell) + 1), std::int16_t(y + e.dy)};
}

void ReportRefused(std::uint16_t id) {
    char text[64];
    std::snprintf(text, sizeof text, "Animation script %u refused", static_cast<unsigned>(id));
    ReportErrorCode(kErrorDrawing, kErrorWarning, 1, text);
}

// Carries the fix-up's verdict back to AnimScriptOpen, since the callback has no context argument.
// It tells a refused script, which is reported, from one that could not be fetched, which is not.
bool gRefused = false;

int FixUpResource(void* data, std::uint32_t size) {
    const int done = AnimScriptFixByteOrder(data, size);
    gRefused = done == 0;
    return done;
}

} // namespace

bool AnimScriptDataValid(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < kAnimScriptHeaderSize) {
        return false;
    }
    const FileTag tag = Get32(data, false);
    if (!FileTagValid(tag)) {
        return false;
    }
    const bool swap = FileTagNeedsSwap(tag);
    // A count too large for the data becomes 0 here, so the loop finds no end event and the script
    // is refused just like one without an end.
    const std::uint32_t count = CountedEvents(data, size, swap);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Get16(data + kAnimScriptHeaderSize + std::size_t(i) * kAnimEventSize, swap) == kAnimOpEnd) {
            return true;
        }
    }
    return false;
}

int AnimScriptFixByteOrder(void* data, std::uint32_t size) {
    auto* p = static_cast<std::uint8_t*>(data);
    if (!AnimScriptDataValid(p, size)) {
        return 0;
    }
    if (!FileTagNeedsSwap(Get32(p, false))) {
        return 1;
    }
    // Read while the count is still in the other order; the header loop below reverses it in
    // place.
    const std::uint32_t count = CountedEvents(p, size, true);
    // The tag at 0 is reversed with the rest, so a second call sees machine order and changes
    // nothing.
    for (std::uint32_t offset : {0u, 4u, 16u, 20u, 24u, 28u}) {
        CopyReversed32(p + offset, p + offset);
    }
    // Runs from 36 up to and including the event count at 164, which makes 33 words.
    for (std::uint32_t offset = 36; offset < kAnimScriptCountOffset + 4; offset += 4) {
        CopyReversed32(p + offset, p + offset);
    }
    // Pairs of 16-bit fields must be reversed one by one; reversing them as a 32-bit word would
    // also exchange the two neighbours.
    for (std::uint32_t offset : {8u, 10u, 12u, 14u, 32u, 34u}) {
        CopyReversed16(p + offset, p + offset);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* e = p + kAnimScriptHeaderSize + std::size_t(i) * kAnimEventSize;
        CopyReversed16(e, e);
        CopyReversed16(e + 2, e + 2);
        CopyReversed32(e + 4, e + 4);
        CopyReversed32(e + 8, e + 8);
        // Reversed as one word because Event splits it by value. Reversing each half separately
        // would exchange dx and dy.
        CopyReversed32(e + 12, e + 12);
    }
    return 1;
}

AnimScript AnimScriptOpen(std::uint16_t id) {
    // An earlier open may have left the flag set, and the fix-up need not run for this one.
    gRefused = false;
    OpenScript record;
    record.resource = GetTaggedResource(kAnimScriptType, id, FixUpResource);
    if (record.resource == 0) {
        if (gRefused) {
            ReportRefused(id);
        }
        return 0;
    }
    // Data already in machine order never met the fix-up's check.
    const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(record.resource));
    const bool valid = p != nullptr && AnimScriptDataValid(p, MemHandleSize(record.resource));
    // Read only after the check has shown that the header fits. The low 16 bits form the id, so
    // 0x10005 asks for pack 5.
    const std::uint16_t packId = valid ? static_cast<std::uint16_t>(Get32(p + kPackIdOffset, false)) : 0;
    if (p != nullptr) {
        MemHandleUnlock(record.resource);
    }
    if (!valid) {
        ReportRefused(id);
        ReleaseResource(&record.resource);
        return 0;
    }
    record.pack = SpritePackGet(packId);
    // From here on each failure gives back what has been acquired so far, and does so without
    // reporting anything itself.
    if (record.pack == 0) {
        ReleaseResource(&record.resource);
        return 0;
    }
    const AnimScript script = MemHandleAlloc(sizeof(OpenScript));
    if (script == 0) {
        SpritePackRelease(&record.pack);
        ReleaseResource(&record.resource);
        return 0;
    }
    MemHandleSetName(script, kAnimScriptName, id);
    StoreRecord(script, record);
    return script;
}

void AnimScriptClose(AnimScript* script) {
    if (script == nullptr || *script == 0) {
        return;
    }
    OpenScript record;
    if (OpenRecord(*script, record)) {
        // The channels are stopped before the pack and the resource are released. The hook is
        // looked up at this moment, so one installed after the open still applies.
        if (record.channelMask != 0 && gAnim.stopChannels != nullptr) {
            gAnim.stopChannels(record.channelMask);
        }
        SpritePackRelease(&record.pack);
        ReleaseResource(&record.resource);
    }
    // Freed even when the record could not be read; the handles released above came from the local
    // copy.
    MemHandleFree(script);
    *script = 0;
}

void AnimScriptSetStopChannels(AnimScriptStopChannelsFn stop) {
    gAnim.stopChannels = stop;
}

void AnimScriptSetChannelMask(AnimScript script, std::uint16_t mask) {
    OpenScript record;
    if (OpenRecord(script, record)) {
        // The new mask replaces the old one rather than adding to it, so the caller passes every
        // channel that should stop on close.
        record.channelMask = mask;
        StoreRecord(script, record);
    }
}

std::uint16_t AnimScriptChannelMask(AnimScript script) {
    OpenScript record;
    return OpenRecord(script, record) ? record.channelMask : 0;
}

std::uint32_t AnimScriptPackId(AnimScript script) {
    const ScriptLock lock(script);
    // The full 32-bit field, whereas the open used just its low half.
    return lock.Data() != nullptr ? lock.U32At(kPackIdOffset) : 0;
}

std::uint32_t AnimScriptLength(AnimScript script) {
    const ScriptLock lock(script);
    return lock.Data() != nullptr ? lock.U32At(kLengthOffset) : 0;
}

std::int32_t AnimScriptFramePeriod(AnimScript script) {
    const ScriptLock lock(script);
    // A period of 0x10010 answers 16, and a multiple of 0x10000 answers 0, which AnimClipOpenAt
    // raises to 1.
    return lock.Data() != nullptr ? std::int32_t(lock.U32At(kPeriodOffset) & 0xFFFFu) : 0;
}

std::uint16_t AnimScriptSearches(AnimScript script) {
    const ScriptLock lock(script);
    // The null test must come first, because U16At reads through the data pointer.
    return lock.Data() == nullptr || lock.U16At(kWalkModeOffset) == 0 ? 1 : 0;
}

std::uint32_t AnimScriptEventCount(AnimScript script) {
    const ScriptLock lock(script);
    // No null test is needed: the count stays 0 when the lock failed.
    return lock.Count();
}

void AnimScriptBounds(Rect16& out, AnimScript script) {
    const ScriptLock lock(script);
    if (lock.Data() == nullptr) {
        return;
    }
    // The fields are stored unsigned by U16At and turned signed here, so a left of -5 with width
    // 20 gives a right edge of 15.
    const auto left = static_cast<std::int16_t>(lock.U16At(kLeftOffset));
    const auto top = static_cast<std::int16_t>(lock.U16At(kLeftOffset + 2));
    const auto width = static_cast<std::int16_t>(lock.U16At(kLeftOffset + 4));
    const auto height = static_cast<std::int16_t>(lock.U16At(kLeftOffset + 6));
    out = MakeRect16(left, top, left + width, top + height);
}

SpritePackHandle AnimScriptPack(AnimScript script) {
    OpenScript record;
    // The pack still belongs to the open script, whose close releases it; the caller is not given
    // a reference of its own.
    return OpenRecord(script, record) ? record.pack : 0;
}

bool AnimScriptEventAt(AnimScript script, std::uint32_t index, AnimEvent& out) {
    const ScriptLock lock(script);
    // Checks the index that Event trusts. `out` keeps its old value on false, so a caller must
    // look at the result before using it.
    if (lock.Data() == nullptr || index >= lock.Count()) {
        return false;
    }
    out = lock.Event(index);
    return true;
}

std::uint16_t AnimScriptDraw(AnimScript script, std::uint16_t search, std::uint32_t hintTime, std::uint32_t startIndex,
                             std::uint32_t t, std::uint32_t& index, std::int16_t x, std::int16_t y, const Rect16& clip,
                             SpriteDrawFlags flags, const SpriteDrawOptions* options) {
    const bool walked =
        Walk(script, search, hintTime, startIndex, t, index, [&](SpritePackHandle pack, const AnimEvent& e) {
            const Point16 at = Placement(pack, e, x, y, flags);
            Rect16 pixels;
            SpritePackPixelRect(pixels, pack, e.frame, at.x, at.y, 0);
            Rect16 cut;
            // The clip decides whether a frame is drawn at all: the intersection in `cut` is used
            // for nothing else, and a frame that touches the clip is passed on whole. The result
            // is 1 even when every frame was skipped.
            if (Rect16Intersect(cut, pixels, clip)) {
                SpritePackDraw(nullptr, pack, e.frame, at.x, at.y, flags, options);
            }
            return true;
        });
    return walked ? 1 : 0;
}

std::uint16_t AnimScriptMeasure(AnimScript script, std::uint16_t search, std::uint32_t hintTime,
                                std::uint32_t startIndex, std::uint32_t t, std::uint32_t& index, std::int16_t x,
                                std::int16_t y, SpriteDrawFlags flags, Rect16& out) {
    // Cleared before the walk, so a null script also leaves an empty rectangle.
    out = Rect16{};
    bool any = false;
    const bool mirrored = (flags & kSpriteMirrorInCell) != 0;
    const bool walked =
        Walk(script, search, hintTime, startIndex, t, index, [&](SpritePackHandle pack, const AnimEvent& e) {
            const bool offset = UsesOffset(e);
            const int atX = !offset ? x : mirrored ? x - e.dx : x + e.dx;
            const int atY = offset ? y + e.dy : y;
            Rect16 cell;
            SpritePackFrameRect(cell, pack, e.frame, std::int16_t(atX), std::int16_t(atY), flags);
            if (offset && mirrored) {
                // The same leftward shift as in Placement: a cell 20 wide moves by 19.
                Rect16Offset(cell, -(Rect16Width(cell) - 1), 0);
            }
            // The first cell replaces the empty starting rectangle, which would otherwise take
            // part in the union.
            out = any ? Rect16Union(out, cell) : cell;
            any = true;
            return true;
        });
    return walked ? 1 : 0;
}

std::uint16_t AnimScriptInvalidate(AnimScript script, std::uint16_t search, std::uint32_t hintTime,
                                   std::uint32_t startIndex, std::uint32_t t, std::uint32_t& index, std::int16_t x,
                                   std::int16_t y, SpriteDrawFlags flags) {
    const bool walked =
        Walk(script, search, hintTime, startIndex, t, index, [&](SpritePackHandle pack, const AnimEvent& e) {
            // Uses the same placement as drawing, so the dirty area matches the drawn frame only
            // when both calls get the same position and flags.
            const Point16 at = Placement(pack, e, x, y, flags);
            SpritePackInvalidate(pack, e.frame, at.x, at.y, flags);
            return true;
        });
    return walked ? 1 : 0;
}

std::uint16_t AnimScriptHitTest(AnimScript script, std::uint16_t search, std::uint32_t hintTime,
                                std::uint32_t startIndex, std::uint32_t t, std::uint32_t& index, std::int16_t px,
                                std::int16_t py, std::int16_t x, std::int16_t y, SpriteDrawFlags flags) {
    bool hit = false;
    Walk(script, search, hintTime, startIndex, t, index, [&](SpritePackHandle pack, const AnimEvent& e) {
        const Point16 at = Placement(pack, e, x, y, flags);
        hit = SpritePackHitTest(px, py, pack, e.frame, at.x, at.y, flags) != 0;
        // Stopping at a hit keeps `hit` from being overwritten by a later event. Events are tried
        // in list order, so the one drawn earliest wins where several overlap.
        return !hit;
    });
    return hit ? 1 : 0;
}

void AnimScriptReset() {
    // Only the hook is dropped; open scripts keep their records and still have to be closed.
    gAnim = ModuleState{};
}
