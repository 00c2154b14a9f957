/*
 * Drives one script by handing a time and two hints to the walks of anim_script. A step moves the
 * old position and the index where the last walk stopped into previousPosition and previousIndex.
 * Invalidating and drawing both start from these hints and write only eventIndex, so repeated
 * walks at one position begin at the same event. Advancing does nothing until an open has
 * succeeded, and an ordinary step marks nothing dirty by itself.
 */
#include "engine/display/anim_clip.h"

#include <algorithm>

namespace {

void Step(AnimClipPlayer& p) {
    ++p.advanceCount;
    p.previousPosition = p.position;
    p.previousIndex = p.eventIndex;
    // Saturates rather than wrapping back to the start of a very long timeline.
    const std::uint64_t next = std::uint64_t(p.position) + static_cast<std::uint32_t>(p.step);
    p.position = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, 0xFFFFFFFFu));
}

// The index the walk of the last frame starts from: back from the last event over the end events and
// over the events that start at or after the position (those have not ended by it).
std::uint32_t LastFrameStart(AnimScript script, std::uint32_t position) {
    const std::uint32_t count = AnimScriptEventCount(script);
    std::uint32_t i = count > 0 ? count - 1 : 0;
    AnimEvent e;
    // With starts 0, 50 and 75 before an end event, position 75 passes over the end event and the
    // event at 75 and answers 1. Index 0 is answered untested when nothing later qualifies.
    while (i > 0 && AnimScriptEventAt(script, i, e)) {
        if (e.opcode != kAnimOpEnd && e.start < position) {
            break;
        }
        --i;
    }
    return i;
}

} // namespace

std::uint16_t AnimClipOpenAt(AnimClipPlayer& player, std::int16_t x, std::int16_t y) {
    AnimScript script = AnimScriptOpen(static_cast<std::uint16_t>(player.scriptId));
    if (script == 0) {
        return 0;
    }
    // The new script is already open here, so a failed open leaves the old clip as it was. Closing
    // marks the old frames dirty while x and y still hold the old place.
    AnimClipClose(player);
    player.script = script;
    player.advanceCount = 0;
    player.position = 0;
    player.state = 0;
    player.search = AnimScriptSearches(script);
    player.length = AnimScriptLength(script);
    // A period of 0 would never reach the end.
    player.step = std::max<std::int32_t>(AnimScriptFramePeriod(script), 1);
    player.x = x;
    player.y = y;
    AnimClipPause(player, 0);
    return 1;
}

void AnimClipClose(AnimClipPlayer& player) {
    if (player.script == 0) {
        return;
    }
    AnimClipPause(player, 0);
    AnimScriptClose(&player.script);
}

std::uint16_t AnimClipPause(AnimClipPlayer& player, std::uint16_t pause) {
    const std::uint16_t was = player.state & kAnimClipPaused;
    if (pause != 0) {
        // Invalidating does nothing once the paused bit is set, so it runs before the bit is set
        // here and after it is cleared below.
        AnimClipInvalidate(player);
        player.state |= kAnimClipPaused;
    } else {
        player.state &= static_cast<std::uint16_t>(~kAnimClipPaused);
        AnimClipInvalidate(player);
    }
    return was;
}

std::uint16_t AnimClipIsPaused(const AnimClipPlayer& player) {
    return player.state & kAnimClipPaused;
}

std::uint16_t AnimClipInvalidate(AnimClipPlayer& player) {
    if (player.script == 0 || AnimClipIsPaused(player) != 0) {
        return 0;
    }
    AnimScriptInvalidate(player.script, player.search, player.previousPosition, player.previousIndex, player.position,
                         player.eventIndex, player.x, player.y, 0);
    return 1;
}

std::uint16_t AnimClipDraw(AnimClipPlayer& player, const Rect16& clip, SpriteDrawFlags flags,
                           const SpriteDrawOptions* options) {
    return AnimScriptDraw(player.script, player.search, player.previousPosition, player.previousIndex, player.position,
                          player.eventIndex, player.x, player.y, clip, flags, options);
}

std::uint16_t AnimClipAdvanceOnce(AnimClipPlayer& player) {
    if (player.script == 0 || AnimClipIsPaused(player) != 0) {
        return 0;
    }
    Step(player);
    if (player.position < player.length) {
        return 1;
    }
    const auto step = static_cast<std::uint32_t>(player.step);
    // Length 100 and step 30 overshoot to 120, and the clip rests at 100 - 30 = 70. A step as long
    // as the timeline or longer rests at 0.
    player.position = player.length > step ? player.length - step : 0;
    // Needed before the pause, whose invalidation walks from this index.
    player.previousIndex = LastFrameStart(player.script, player.position);
    AnimClipPause(player, kAnimClipPaused);
    return 1;
}

std::uint16_t AnimClipAdvanceLoop(AnimClipPlayer& player) {
    if (player.script == 0 || AnimClipIsPaused(player) != 0) {
        return 0;
    }
    Step(player);
    if (player.position >= player.length) {
        // A walk without search starts straight at previousIndex, so it must go back together with
        // the position. The overshoot past the length is dropped.
        player.previousIndex = 0;
        player.position = 0;
        player.eventIndex = 0;
    }
    return 1;
}
