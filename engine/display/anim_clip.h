#pragma once

// The clip player: one animation script played at a fixed place. It keeps a position on the script's
// timeline, advances it by the script's frame period per call (once through, stopping on the last frame,
// or looping), can be paused, and marks the frames at its position dirty. Its owner draws it.
#include <cstdint>

#include "engine/display/anim_script.h"

inline constexpr std::uint16_t kAnimClipPaused = 2;

struct AnimClipPlayer {
    std::uint32_t scriptId = 0; // set by the owner before opening
    AnimScript script = 0;
    std::uint32_t length = 0;
    std::uint16_t state = 0;  // kAnimClipPaused
    std::uint16_t search = 0; // the script's walk searches for its start
    std::uint32_t previousPosition = 0;
    std::uint32_t previousIndex = 0;
    std::uint32_t position = 0;
    std::uint32_t eventIndex = 0;
    std::int32_t step = 0;
    std::uint16_t advanceCount = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// Opens the script of the player's id at (x, y), closing one already open; 0, with the player unchanged,
// when the script cannot be opened. The first frame is marked dirty.
std::uint16_t AnimClipOpenAt(AnimClipPlayer& player, std::int16_t x, std::int16_t y);
void AnimClipClose(AnimClipPlayer& player);
// Answers the previous paused bit. Pausing marks the current frame dirty first; resuming marks it after.
std::uint16_t AnimClipPause(AnimClipPlayer& player, std::uint16_t pause);
std::uint16_t AnimClipIsPaused(const AnimClipPlayer& player);
// Marks the frames at the current position dirty; 0 when closed or paused.
std::uint16_t AnimClipInvalidate(AnimClipPlayer& player);
// The script's walk at the current position at the player's place, cut to the clip (also while paused).
std::uint16_t AnimClipDraw(AnimClipPlayer& player, const Rect16& clip, SpriteDrawFlags flags,
                           const SpriteDrawOptions* options);
// One step on; at the end the clip stays on its last frame and pauses itself. 0 when closed or paused.
std::uint16_t AnimClipAdvanceOnce(AnimClipPlayer& player);
// One step on; at the end it starts again from the beginning. 0 when closed or paused.
std::uint16_t AnimClipAdvanceLoop(AnimClipPlayer& player);
