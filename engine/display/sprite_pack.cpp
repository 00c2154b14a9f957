/*
 * Fetches sprite packs from the resource manager, draws their frames, and answers questions about
 * placement and hits. Each operation locks the pack while it reads, places the frame from its
 * record and the orientation flags, and cuts it to the visible area before the blitters run. Draws
 * between a begin and an end share one global series and its pixel lock; a draw outside a series
 * opens a short one on the current canvas. Beginning a series ends the one before it, so series do
 * not nest.
 */
#include "engine/display/sprite_pack.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/error_handler.h"
#include "engine/core/resource_manager.h"
#include "engine/display/blend_table.h"
#include "engine/display/dirty_rect_list.h"
#include "engine/display/sprite_blitters.h"
#include "engine/display/sprite_pack_data.h"

namespace {

// A series of draws: either on a canvas, whose pixel lock it holds, or on a target the caller locked.
struct DrawState {
    // Separate from locked: a series whose canvas could not be locked is still active, so its
    // draws stay in it and do not open one of their own.
    bool active = false;
    Canvas canvas = 0;
    bool locked = false; // the canvas's pixels are locked by this series
    Rect16 port;
    SpriteDrawTarget target;
};

DrawState gDraw;

DrawState BeginOnCanvas(Canvas canvas) {
    DrawState state;
    state.active = true;
    state.canvas = canvas != 0 ? canvas : CanvasGetCurrent();
    void* pixels = nullptr;
    Rect16 local;
    if (state.canvas != 0 &&
        CanvasLockPixels(state.canvas, &pixels, &state.target.pitch, &state.target.depth, &local) != 0) {
        state.locked = true;
        state.target.pixels = static_cast<std::uint8_t*>(pixels);
        // Bounds and port are read once and hold for the whole series, unlike the clip.
        CanvasGetBounds(&state.target.bounds, state.canvas);
        CanvasGetPort(&state.port, state.canvas);
    }
    return state;
}

void EndSeries(DrawState& state) {
    if (state.locked) {
        CanvasUnlockPixels(state.canvas);
    }
    // Clearing the record makes a repeated end find nothing locked, so it unlocks nothing.
    state = DrawState{};
}

// The canvas's clip can change between the draws of a series (each dirty rectangle is redrawn under
// its own clip), so it is read at every draw.
SpriteDrawTarget CurrentTarget(const DrawState& state) {
    SpriteDrawTarget t = state.target;
    // A target the caller locked has no canvas here, and its own visible rectangle is used as
    // given.
    if (state.canvas != 0 && state.locked) {
        Rect16 clip;
        CanvasGetClip(&clip, state.canvas);
        Rect16 visible;
        Rect16Intersect(visible, clip, state.port);
        t.visible = visible;
    }
    return t;
}

// A series begun for one draw, ended on every way out.
class OneDrawSeries {
public:
    OneDrawSeries() : state_(BeginOnCanvas(0)) {}
    ~OneDrawSeries() { EndSeries(state_); }
    // A copy would unlock the same canvas twice.
    OneDrawSeries(const OneDrawSeries&) = delete;
    OneDrawSeries& operator=(const OneDrawSeries&) = delete;
    const DrawState& State() const { return state_; }

private:
    DrawState state_;
};

// Keeps a pack's data locked for the length of one call.
class PackLock {
public:
    explicit PackLock(SpritePackHandle pack) : pack_(pack) {
        if (pack_ != 0) {
            data_ = static_cast<const std::uint8_t*>(MemHandleLock(pack_));
            // A pack that was never brought to machine order (or came back from a reload in the
            // other order) is not drawn.
            if (data_ != nullptr && SpritePackNeedsFixUp(data_, MemHandleSize(pack_))) {
                // The lock is given back at once and the pointer cleared, so the destructor does
                // not unlock a second time.
                MemHandleUnlock(pack_);
                data_ = nullptr;
            }
        }
    }
    ~PackLock() {
        if (data_ != nullptr) {
            MemHandleUnlock(pack_);
        }
    }
    PackLock(const PackLock&) = delete;
    PackLock& operator=(const PackLock&) = delete;

    const std::uint8_t* Data() const { return data_; }
    // The null test comes first because the frame count is read from the data itself. Valid frames
    // run from 0 to the count less one.
    bool HasFrame(std::uint16_t frame) const { return data_ != nullptr && frame < SpritePackDataFrameCount(data_); }

private:
    SpritePackHandle pack_;
    const std::uint8_t* data_ = nullptr;
};

BlitRect PixelRectAt(const SpriteFrameRecord& r, int x, int y, SpriteDrawFlags flags) {
    BlitRect out;
    out.top = y + r.pixelY - r.hotY;
    switch (flags & kSpriteOrientationMask) {
    case 0:
    case 2:
        out.left = x + r.pixelX - r.hotX;
        break;
    // Mirrors about the hot spot, which stays on x. With pixelX 4, pixelWidth 10, hotX 8 and x
    // 100, the unmirrored pixels span 96 to 106 and these span 95 to 105. The + 1 is there because
    // the right edge is exclusive.
    case 1:
        out.left = x - r.pixelX - r.pixelWidth + r.hotX + 1;
        break;
    // Mirrors inside the cell, which stays where it is. With the same numbers and a cellWidth of
    // 20, the cell spans 92 to 112 and the pixels 98 to 108, so the margins of 4 and 6 change
    // sides.
    case 4:
        out.left = x + r.cellWidth - r.pixelX - r.pixelWidth - r.hotX;
        break;
    default: // orientations without a placement start at the drawing position
        out.left = x;
        break;
    }
    out.right = out.left + r.pixelWidth;
    out.bottom = out.top + r.pixelHeight;
    return out;
}

BlitRect CellRectAt(const SpriteFrameRecord& r, int x, int y, SpriteDrawFlags flags) {
    BlitRect out;
    out.top = y - r.hotY;
    switch (flags & kSpriteOrientationMask) {
    case 0:
    case 4:
        out.left = x - r.hotX;
        break;
    case 1:
        out.left = x - r.cellWidth + r.hotX + 1;
        break;
    // For this orientation the pixels keep their unmirrored place and the cell moves around them.
    // With pixelX 4, pixelWidth 10, cellWidth 20, hotX 8 and x 100, the pixels span 96 to 106 and
    // the cell 90 to 110, which swaps the margins.
    case 2:
        out.left = x + 2 * r.pixelX - r.cellWidth + r.pixelWidth - r.hotX;
        break;
    default:
        out.left = x;
        break;
    }
    out.right = out.left + r.cellWidth;
    out.bottom = out.top + r.cellHeight;
    return out;
}

// Rectangles that do not meet give a result with its edges crossed, so it has to go through Empty
// before use.
BlitRect Intersect(const BlitRect& a, const BlitRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Empty(const BlitRect& r) {
    return r.left >= r.right || r.top >= r.bottom;
}

BlitRect FromRect16(const Rect16& r) {
    return {r.left, r.top, r.right, r.bottom};
}

BlitRect Offset(const BlitRect& r, int dx, int dy) {
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void StoreRect(Rect16& out, const BlitRect& r) {
    out = MakeRect16(r.left, r.top, r.right, r.bottom);
}

void ReportRefusal(std::uint16_t id, SpritePackCheck check) {
    char text[96];
    std::snprintf(text, sizeof text, "Sprite pack %u refused: %s", static_cast<unsigned>(id),
                  SpritePackCheckText(check));
    ReportErrorCode(kErrorDrawing, kErrorWarning, static_cast<std::uint16_t>(check), text);
}

// The result of the last byte-order fix-up the resource manager asked for, so the refusal can be
// reported with the pack's id.
SpritePackCheck gLastFixUp = SpritePackCheck::kOk;

int FixUpResource(void* data, std::uint32_t size) {
    gLastFixUp = SpritePackFixByteOrder(static_cast<std::uint8_t*>(data), size);
    return gLastFixUp == SpritePackCheck::kOk ? 1 : 0;
}

constexpr ResourceType kSpritePackType = ResourceTypeTag("XPK");

std::uint16_t HitTestArea(const BlitRect& test, SpritePackHandle pack, std::uint16_t frame, int x, int y,
                          SpriteDrawFlags flags) {
    const PackLock lock(pack);
    if (!lock.HasFrame(frame)) {
        return 0;
    }
    const SpriteFrameRecord r = SpritePackDataFrame(lock.Data(), frame);
    const BlitRect p = PixelRectAt(r, x, y, flags);
    const BlitRect cut = Intersect(p, test);
    const std::uint8_t* codes = SpritePackDataCodes(lock.Data(), frame);
    // The walkers expect a test area inside the pixel rect, which the cut provides once it is
    // known not to be empty.
    if (Empty(cut) || codes == nullptr) {
        return 0;
    }
    // Every non-zero orientation sets the mirrored flag, by the same rule SpritePackDrawOn
    // applies.
    const bool mirrored = (flags & kSpriteOrientationMask) != 0;
    const bool hit = SpritePackDataFormat(lock.Data()) == kSpritePackWordCoded
                         ? HitTestWordFrame(codes, p, cut, mirrored)
                         : HitTestByteFrame(codes, p, cut, mirrored);
    return hit ? 1 : 0;
}

} // namespace

// Gives back the same handle once its data has passed the check. On a refusal it returns 0 without
// freeing anything, so the handle stays with the caller.
SpritePackHandle SpritePackFromHandle(MemHandle handle, std::uint16_t id) {
    if (handle == 0) {
        return 0;
    }
    auto* data = static_cast<std::uint8_t*>(MemHandleLock(handle));
    if (data == nullptr) {
        return 0;
    }
    const SpritePackCheck check = SpritePackFixByteOrder(data, MemHandleSize(handle));
    // Unlocked before the result is looked at, so success and refusal both leave this lock
    // released.
    MemHandleUnlock(handle);
    if (check != SpritePackCheck::kOk) {
        ReportRefusal(id, check);
        return 0;
    }
    return handle;
}

SpritePackHandle SpritePackGet(std::uint16_t id) {
    // Cleared so that a refusal left from an earlier pack is not reported when this one merely
    // cannot be found.
    gLastFixUp = SpritePackCheck::kOk;
    MemHandle handle = GetTaggedResource(kSpritePackType, id, FixUpResource);
    if (handle == 0) {
        if (gLastFixUp != SpritePackCheck::kOk) {
            ReportRefusal(id, gLastFixUp);
        }
        return 0;
    }
    // Data already in machine order is checked here; data that needed the fix-up was checked by it.
    if (SpritePackFromHandle(handle, id) == 0) {
        // The check has already reported the reason, so what remains is to give the resource back.
        ReleaseResource(&handle);
        return 0;
    }
    SetResourceMark(handle, 1);
    return handle;
}

void SpritePackRelease(SpritePackHandle* pack) {
    if (pack == nullptr || *pack == 0) {
        return;
    }
    MemHandleFree(pack);
}

std::uint16_t SpritePackFrameCount(SpritePackHandle pack) {
    const PackLock lock(pack);
    return lock.Data() != nullptr ? SpritePackDataFrameCount(lock.Data()) : 0;
}

void SpritePackFrameRect(Rect16& out, SpritePackHandle pack, std::uint16_t frame, std::int16_t x, std::int16_t y,
                         SpriteDrawFlags flags) {
    out = Rect16{};
    const PackLock lock(pack);
    if (lock.HasFrame(frame)) {
        StoreRect(out, CellRectAt(SpritePackDataFrame(lock.Data(), frame), x, y, flags));
    }
}

void SpritePackPixelRect(Rect16& out, SpritePackHandle pack, std::uint16_t frame, std::int16_t x, std::int16_t y,
                         SpriteDrawFlags flags) {
    // Cleared first, so a pack that cannot be locked or a frame out of range yields an empty
    // rectangle. SpritePackInvalidate depends on that.
    out = Rect16{};
    const PackLock lock(pack);
    if (lock.HasFrame(frame)) {
        StoreRect(out, PixelRectAt(SpritePackDataFrame(lock.Data(), frame), x, y, flags));
    }
}

std::uint16_t SpritePackDrawOn(const SpriteDrawTarget& target, Rect16* out, SpritePackHandle pack, std::uint16_t frame,
                               std::int16_t x, std::int16_t y, SpriteDrawFlags flags,
                               const SpriteDrawOptions* options) {
    // Done before the first early return, so a result of 0 does not leave an old rectangle behind.
    if (out != nullptr) {
        *out = Rect16{};
    }
    const PackLock lock(pack);
    const std::uint8_t* blend = BlendTableGet();
    if (target.pixels == nullptr || (target.depth != 15 && target.depth != 16) || !lock.HasFrame(frame) ||
        blend == nullptr) {
        return 0;
    }
    const std::uint8_t* data = lock.Data();
    const std::uint8_t* codes = SpritePackDataCodes(data, frame);
    if (codes == nullptr) {
        return 0;
    }
    const BlitRect full = PixelRectAt(SpritePackDataFrame(data, frame), x, y, flags);
    // The visible area never reaches past the locked pixels, whatever the clip says.
    const BlitRect area = Intersect(Intersect(full, FromRect16(target.visible)), FromRect16(target.bounds));
    if (Empty(area)) {
        return 0;
    }
    // The blitters count from the top left of the locked pixels. With bounds starting at (100,
    // 50), a frame at (110, 70) becomes (10, 20). Clip and pixel rect move by the same amount, so
    // comparing them still tells whether the frame is cut.
    const int originX = target.bounds.left;
    const int originY = target.bounds.top;
    BlitFrame f;
    f.clip = Offset(area, -originX, -originY);
    f.pixelRect = Offset(full, -originX, -originY);
    f.codes = codes;
    f.mirrored = (flags & kSpriteOrientationMask) != 0;
    const BlitSurface surface{target.pixels, target.pitch, target.depth};

    if (SpritePackDataFormat(data) == kSpritePackWordCoded) {
        BlitWordFrame(surface, f, blend);
    } else {
        const SpriteDrawOptions none;
        const SpriteDrawOptions& o = options != nullptr ? *options : none;
        ByteFrameEffects e;
        // The caller's colours replace the pack's only when both the flag and the pointer are
        // there. The count still comes from the pack, so the caller's table needs at least that
        // many entries.
        e.colours = (flags & kSpriteOwnColours) != 0 && o.colours != nullptr ? o.colours : SpritePackDataColours(data);
        e.colourCount = SpritePackDataColourCount(data);
        e.halfIntensity = (flags & kSpriteHalfIntensity) != 0;
        // The effects hold pointers to these two locals, so they have to live until BlitByteFrame
        // returns.
        const BlitMask shade{FromRect16(o.shadeRect), o.shadeMask};
        const BlitMask hide{FromRect16(o.hideRect), o.hideMask};
        e.shade = (flags & kSpriteShadeMask) != 0 && o.shadeMask != nullptr ? &shade : nullptr;
        e.hide = (flags & kSpriteHideMask) != 0 && o.hideMask != nullptr ? &hide : nullptr;
        // A clear flag passes 0, which turns the effect off whatever the options hold.
        e.tint = (flags & kSpriteTint) != 0 ? o.tint : 0;
        e.level = (flags & kSpriteTranslucent) != 0 ? o.level : 0;
        BlitByteFrame(surface, f, blend, e);
    }
    if (out != nullptr) {
        // Reports the part that was visible, in the target's coordinates and not the shifted ones.
        StoreRect(*out, area);
    }
    return 1;
}

void SpritePackBeginDraw(Canvas canvas) {
    // The earlier series has to give up its pixel lock before the new one is taken. Assigning over
    // it would lose track of that lock.
    EndSeries(gDraw);
    gDraw = BeginOnCanvas(canvas);
}

void SpritePackBeginDrawOn(const SpriteDrawTarget& target) {
    EndSeries(gDraw);
    gDraw.active = true;
    // Canvas and locked keep their cleared values, so ending this series leaves the caller's lock
    // alone.
    gDraw.target = target;
}

void SpritePackEndDraw() {
    EndSeries(gDraw);
}

std::uint16_t SpritePackDraw(Rect16* out, SpritePackHandle pack, std::uint16_t frame, std::int16_t x, std::int16_t y,
                             SpriteDrawFlags flags, const SpriteDrawOptions* options) {
    if (gDraw.active) {
        return SpritePackDrawOn(CurrentTarget(gDraw), out, pack, frame, x, y, flags, options);
    }
    // Destroyed after the return value has been worked out, so the pixels stay locked through the
    // draw.
    const OneDrawSeries series;
    return SpritePackDrawOn(CurrentTarget(series.State()), out, pack, frame, x, y, flags, options);
}

void SpritePackInvalidate(SpritePackHandle pack, std::uint16_t frame, std::int16_t x, std::int16_t y,
                          SpriteDrawFlags flags) {
    Rect16 r;
    // The pixel rect is used and not the cell, so transparent margins are not marked for
    // redrawing.
    SpritePackPixelRect(r, pack, frame, x, y, flags);
    if (!Rect16IsEmpty(r)) {
        DirtyRectAdd(r);
    }
}

void SpritePackReset() {
    EndSeries(gDraw);
}

std::uint16_t SpritePackHitTest(std::int16_t px, std::int16_t py, SpritePackHandle pack, std::uint16_t frame,
                                std::int16_t x, std::int16_t y, SpriteDrawFlags flags) {
    // A point is tested as an area of one pixel. The sums are done in int, so px = 32767 gives a
    // right edge of 32768 without wrapping.
    return HitTestArea({px, py, px + 1, py + 1}, pack, frame, x, y, flags);
}

std::uint16_t SpritePackHitTestRect(const Rect16& rect, SpritePackHandle pack, std::uint16_t frame, std::int16_t x,
                                    std::int16_t y, SpriteDrawFlags flags) {
    return HitTestArea(FromRect16(rect), pack, frame, x, y, flags);
}
