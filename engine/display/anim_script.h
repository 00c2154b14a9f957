#pragma once

// Animation scripts: a timed list of drawing events over one sprite pack, read from an 'XMV' resource.
// At a time t on its timeline a script draws (measures, invalidates, hit-tests) every frame whose event
// has started, each at the drawing position plus the event's own offset.
//
// Layout ('XMV', fields in the byte order its FileTag shows): FileTag; u32; i16 left, top, width, height;
// u32 frame period; u32 length; u32; u32 pack id; u16 walk mode; u16; sixteen u32; 20 bytes the original
// kept run-time fields in; eleven u32; u32 event count at 164; then 16-byte events from 168:
// u16 opcode, u16 frame, u32 start, u32 duration, u32 offset (x in the high half, y in the low half).
//
// The resource is shared by every open of the same id, so what an open holds (its pack and its channel
// mask) lives in a record of its own behind the handle.
#include <cstddef>
#include <cstdint>

#include "engine/core/memory_handles.h"
#include "engine/display/geometry.h"
#include "engine/display/sprite_pack.h"

using AnimScript = MemHandle; // 0 is none

inline constexpr std::uint32_t kAnimScriptHeaderSize = 168;
inline constexpr std::uint32_t kAnimScriptCountOffset = 164;
inline constexpr std::uint32_t kAnimEventSize = 16;

// Event opcodes: 3 and 4 draw at the drawing position, 5 and 6 at the position plus the offset, 10 ends
// the list; any other is passed over.
inline constexpr std::uint16_t kAnimOpDraw = 3;
inline constexpr std::uint16_t kAnimOpDrawToo = 4;
inline constexpr std::uint16_t kAnimOpDrawOffset = 5;
inline constexpr std::uint16_t kAnimOpDrawOffsetToo = 6;
inline constexpr std::uint16_t kAnimOpEnd = 10;

// The bytes. A script is sound when its tag is valid, its header fits, the event count fits the data and
// one of the counted events is the end event. The fix-up checks first and leaves unsound data untouched.
bool AnimScriptDataValid(const std::uint8_t* data, std::size_t size);
// Brings a script written in the other byte order to machine order in place, tag included; 1 when done
// (or when it already was in machine order), 0 when the data is refused.
int AnimScriptFixByteOrder(void* data, std::uint32_t size);

// The 'XMV' resource of the id and its pack (the id at offset 28); 0, and nothing held, when either is
// missing or the script is refused (a warning of category DRAWING).
AnimScript AnimScriptOpen(std::uint16_t id);
// Stops the channels of the script's channel mask, releases its pack and resource, frees the handle and
// zeroes the variable.
void AnimScriptClose(AnimScript* script);

// The sound layer sits above the display: it installs what stops the channels of a closed script's mask
// (bit n = channel n). Without a hook the mask is dropped.
using AnimScriptStopChannelsFn = void (*)(std::uint16_t mask);
void AnimScriptSetStopChannels(AnimScriptStopChannelsFn stop);
// The mask of the channels playing for this open of the script; it starts empty.
void AnimScriptSetChannelMask(AnimScript script, std::uint16_t mask);
std::uint16_t AnimScriptChannelMask(AnimScript script);

std::uint32_t AnimScriptPackId(AnimScript script);
std::uint32_t AnimScriptLength(AnimScript script);
// The low 16 bits of the period.
std::int32_t AnimScriptFramePeriod(AnimScript script);
// 1 when a walk searches for its start (walk mode 0, and a null script).
std::uint16_t AnimScriptSearches(AnimScript script);
std::uint32_t AnimScriptEventCount(AnimScript script);
// (left, top, left + width, top + height); unchanged for a null script.
void AnimScriptBounds(Rect16& out, AnimScript script);
SpritePackHandle AnimScriptPack(AnimScript script);

// The walk shared by the calls below: with `search`, the start is `startIndex` (0 when t is before
// `hintTime`) moved forward over every event that has ended by t; without it, `startIndex` itself. From
// there every event that has started by t is visited, up to the end event. `index` receives where the
// walk stopped (the first event not yet started, the end event, or the event a hit test stopped at);
// it is left unchanged for a null script.
std::uint16_t AnimScriptDraw(AnimScript script, std::uint16_t search, std::uint32_t hintTime, std::uint32_t startIndex,
                             std::uint32_t t, std::uint32_t& index, std::int16_t x, std::int16_t y, const Rect16& clip,
                             SpriteDrawFlags flags, const SpriteDrawOptions* options);
// The union of the walked events' cell rects; empty when none. Mirrors with the cell-mirroring
// orientation (flags & 4).
std::uint16_t AnimScriptMeasure(AnimScript script, std::uint16_t search, std::uint32_t hintTime,
                                std::uint32_t startIndex, std::uint32_t t, std::uint32_t& index, std::int16_t x,
                                std::int16_t y, SpriteDrawFlags flags, Rect16& out);
std::uint16_t AnimScriptInvalidate(AnimScript script, std::uint16_t search, std::uint32_t hintTime,
                                   std::uint32_t startIndex, std::uint32_t t, std::uint32_t& index, std::int16_t x,
                                   std::int16_t y, SpriteDrawFlags flags);
// 1 when (px, py) falls on a drawn pixel of a walked event; the walk stops at the first hit.
std::uint16_t AnimScriptHitTest(AnimScript script, std::uint16_t search, std::uint32_t hintTime,
                                std::uint32_t startIndex, std::uint32_t t, std::uint32_t& index, std::int16_t px,
                                std::int16_t py, std::int16_t x, std::int16_t y, SpriteDrawFlags flags);

// The clip player's end search needs the events themselves; false past the count or for a null script.
struct AnimEvent {
    std::uint16_t opcode = 0;
    std::uint16_t frame = 0;
    std::uint32_t start = 0;
    std::uint32_t duration = 0;
    std::int16_t dx = 0;
    std::int16_t dy = 0;
};
bool AnimScriptEventAt(AnimScript script, std::uint32_t index, AnimEvent& out);

// Forgets the stop hook (tests start clean).
void AnimScriptReset();
