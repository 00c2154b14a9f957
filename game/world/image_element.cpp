/*
 * Shows one picture for a game object and keeps its drawn, dirty and clickable areas in step.
 * RefreshImage first runs LookUpImage, which finds the picture id for the current animation and
 * rewrites imageKind and the flags, and then LoadImage, which uses that fresh imageKind to decide
 * what to open. Draw, HitTest and ImageElementGetRect work from the same point, orientation and
 * frame, so the three agree on where the picture is. Changes of frame, visibility, pause,
 * translucency and tint arrive through HandleEvent or Update, and those that others must learn of
 * go out through QueueNetState.
 */
#include "game/world/image_element.h"

#include <algorithm>
#include <new>

#include "engine/core/program.h"
#include "engine/core/random.h"
#include "engine/display/dirty_rect_list.h"
#include "game/world/image_info.h"
#include "game/world/projection.h"

namespace {

SpriteDrawFlags Orientation(const ImageElement& element) {
    return (element.flags & kImageMirrored) != 0 ? kSpriteMirrorInCell : 0;
}

bool Overlap(const Rect16& a, const Rect16& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Where a script is drawn, measured and hit-tested: its bounds' top-left taken from the element's point,
// turned about it when mirrored, at the time of the image frame.
struct ScriptPlace {
    std::int16_t x = 0;
    std::int16_t y = 0;
    SpriteDrawFlags flags = 0;
    std::uint32_t time = 0;
    std::uint16_t search = 0;
};

ScriptPlace PlaceScript(const ImageElement& element) {
    Rect16 bounds;
    AnimScriptBounds(bounds, element.animScript);
    ScriptPlace place;
    place.flags = Orientation(element);
    // At this stage flags holds the orientation alone, so non-zero means mirrored. With element.x
    // 100 and bounds.left -20 the script starts at 80, or at 120 when mirrored.
    place.x = static_cast<std::int16_t>(place.flags != 0 ? element.x - bounds.left : element.x + bounds.left);
    place.y = static_cast<std::int16_t>(element.y + bounds.top);
    // Frame 5 of a script with a period of 40 is shown at time 200. The period is widened before
    // the multiplication so that the product is formed in 32 bits.
    place.time = static_cast<std::uint32_t>(AnimScriptFramePeriod(element.animScript)) * element.imageFrame;
    place.search = AnimScriptSearches(element.animScript);
    return place;
}

// The stored frame keeps only the low 8 bits, so 300 becomes 44, while SeekFrame receives the full
// number. Only scripts that do not run by the clock are moved to the frame.
void ShowFrame(ImageElement& element, std::uint16_t frame) {
    element.imageFrame = static_cast<std::uint8_t>(frame);
    if ((element.imageKind & kImageKindScript) != 0 && (element.imageKind & kImageKindClock) == 0) {
        element.SeekFrame(frame);
    }
}

} // namespace

ImageElement::ImageElement() = default;

// Both picture handles stay 0 in the copy, so its destructor cannot release a picture the source
// still holds. The copy shows nothing until it loads a picture of its own.
ImageElement::ImageElement(const ImageElement& other) : GameObject(other), flags(other.flags), placed(other.placed) {}

ImageElement::~ImageElement() {
    ImageElementReleaseImage(*this);
}

std::uint16_t ImageElement::TypeId() const {
    return kTypeImageElement;
}

std::uint16_t ImageElement::Category() const {
    return kCategoryImageElement;
}

std::uint16_t ImageElement::GetAnimTime() {
    return (imageKind & kImageKindClock) != 0 ? clock : imageFrame;
}

// The clock bit takes precedence: a script that also runs by the clock has its frame put back to
// 0. A sprite without the clock bit ignores the call.
void ImageElement::SetAnimTime(std::uint16_t time) {
    if ((imageKind & kImageKindClock) != 0) {
        SetClock(time);
        if ((imageKind & kImageKindScript) != 0) {
            imageFrame = 0;
        }
    } else if ((imageKind & kImageKindScript) != 0) {
        imageFrame = static_cast<std::uint8_t>(time);
    }
}

std::uint16_t ImageElement::StepImageFrame() {
    if (ImageElementIsPaused(*this) != 0) {
        return 0;
    }
    // The sum is cut to 8 bits: a step of -1 takes frame 3 to 2, and frame 0 to 255.
    imageFrame = static_cast<std::uint8_t>(imageFrame + frameStep);
    return 1;
}

void ImageElement::Update(std::uint32_t context) {
    // Both values are taken before the base update, which may change them; the comparisons below
    // need the state from before it.
    const std::uint32_t oldAnimation = animationId;
    const std::uint8_t oldFrame = imageFrame;
    GameObject::Update(context);
    std::uint16_t list = 0xFFFF;
    // A new animation outranks a frame change, so at most one list is chosen per update. 0xFFFF
    // means that nothing is queued here.
    if (animationId != oldAnimation) {
        list = 3;
    } else if ((imageKind & kImageKindScript) != 0 && imageFrame != oldFrame) {
        list = 2;
    }
    if (list != 0xFFFF) {
        // The value is 1 only when no animation was set before, that is for the element's first
        // one.
        QueueNetState(list, oldAnimation == 0 ? 1 : 0);
    }
}

std::uint16_t ImageElement::RefreshImage() {
    // The lookup must finish first because LoadImage branches on the imageKind it writes.
    return LoadImage(LookUpImage());
}

std::uint16_t ImageElement::HandleEvent(std::uint16_t kind, std::uint32_t argument) {
    switch (kind) {
    case kEventImageFrame:
        ShowFrame(*this, static_cast<std::uint16_t>(argument));
        return 0;
    case kEventPause: {
        const bool paused = ImageElementIsPaused(*this) != 0;
        // Argument 2 toggles, 0 resumes and any other value pauses. A request for the state
        // already held queues nothing.
        const bool wanted = argument == 2 ? !paused : argument != 0;
        if (wanted != paused) {
            flags = static_cast<std::uint16_t>(wanted ? flags | kImagePaused : flags & ~kImagePaused);
            QueueNetState(2, 0);
        }
        return 0;
    }
    case kEventTranslucency:
        // SetTranslucency runs before the state is queued, and its answer becomes the queued
        // value: 1 when the element was hidden, shown again or made fully opaque.
        QueueNetState(2, SetTranslucency(static_cast<std::uint8_t>(argument)) != 0 ? 1 : 0);
        return 0;
    case kEventTint:
        SetTint(argument);
        QueueNetState(2, 0);
        return 0;
    case kEventReverse:
        GameObjectReverseDirection(*this);
        return 0;
    case kEventImageFrameEditor:
        if constexpr (program::kEditor) {
            ShowFrame(*this, static_cast<std::uint16_t>(argument));
            return 0;
        }
        return GameObject::HandleEvent(kind, argument);
    case kEventHide:
        SetHidden(static_cast<std::uint16_t>(argument), 1);
        return 0;
    case kEventImageFrameRandom:
        if constexpr (program::kEditor) {
            ShowFrame(*this, static_cast<std::uint16_t>(argument));
        } else {
            // The argument packs two signed 16-bit bounds, the first in the low half: 0x00050002
            // passes 2 and 5. The editor takes the low half as a fixed frame instead.
            ShowFrame(*this, static_cast<std::uint16_t>(RandomRange(static_cast<std::int16_t>(argument),
                                                                    static_cast<std::int16_t>(argument >> 16))));
        }
        return 0;
    default:
        return GameObject::HandleEvent(kind, argument);
    }
}

std::uint16_t ImageElement::Touch(std::uint32_t) {
    return 0;
}

std::uint16_t ImageElement::LoadImage(std::uint32_t resourceId) {
    if ((imageKind & kImageKindSprite) != 0) {
        // The old picture goes before the id is checked, so a refused id leaves the element
        // without one.
        ImageElementReleaseImage(*this);
        // Wider ids are refused before the cast, which would otherwise turn 0x10005 into 5.
        if (resourceId == 0 || resourceId > 0xFFFF) {
            return 0;
        }
        spritePack = SpritePackGet(static_cast<std::uint16_t>(resourceId));
        return spritePack != 0 ? 1 : 0;
    }
    if ((imageKind & kImageKindScript) != 0) {
        if (resourceId == 0) {
            ImageElementReleaseImage(*this);
            return 0;
        }
        // An open script whose pack id is 0 stays open and the call answers 0; just a resource id
        // of 0, handled above, drops it.
        if (animScript != 0 && AnimScriptPackId(animScript) == 0) {
            return 0;
        }
        ImageElementReleaseImage(*this);
        if (resourceId > 0xFFFF) {
            return 0;
        }
        animScript = AnimScriptOpen(static_cast<std::uint16_t>(resourceId));
        return animScript != 0 ? 1 : 0;
    }
    // A clock-timed animation needs no picture, so this counts as success even for id 0. A lookup
    // that visits tables but finds no picture leaves the kind clock-timed and ends up here.
    if ((imageKind & kImageKindClock) != 0) {
        ImageElementReleaseImage(*this);
        return 1;
    }
    return 0;
}

std::uint16_t ImageElement::SetHidden(std::uint16_t mode, std::uint16_t notify) {
    const bool hidden = (flags & kImageHidden) != 0;
    const bool wanted = mode == 2 ? !hidden : mode != 0;
    if (wanted == hidden) {
        return 0;
    }
    flags = static_cast<std::uint16_t>(wanted ? flags | kImageHidden : flags & ~kImageHidden);
    // SetTranslucency passes notify 0 because its own caller queues the change; queueing here too
    // would do it twice.
    if (notify != 0) {
        QueueNetState(2, 1);
    }
    return 1;
}

// Reaching 100 hides the element and leaving 100 shows it again, but only if translucency was what
// hid it. kImageHiddenByTranslucency remembers that, so an element hidden by other means stays
// hidden when it fades back in.
std::uint16_t ImageElement::SetTranslucency(std::uint8_t percent) {
    // Above 100 the blend level would go negative.
    percent = std::min(percent, kTranslucencyInvisible);
    if (percent == kTranslucencyInvisible && translucency != kTranslucencyInvisible && (flags & kImageHidden) == 0) {
        SetHidden(1, 0);
        flags |= kImageHiddenByTranslucency;
        translucency = percent;
        return 1;
    }
    if (translucency == kTranslucencyInvisible && percent < translucency && (flags & kImageHiddenByTranslucency) != 0) {
        SetHidden(0, 0);
        flags = static_cast<std::uint16_t>(flags & ~kImageHiddenByTranslucency);
        translucency = percent;
        return 1;
    }
    // Going from 50 to 0 answers 1, going from 50 to 30 answers 0.
    const bool cleared = translucency != 0 && percent == 0;
    translucency = percent;
    return cleared ? 1 : 0;
}

void ImageElement::SetTint(std::uint32_t colour) {
    tint = colour;
}

std::uint16_t ImageElement::ImageTable() {
    return kImageTablePlain;
}

std::uint32_t ImageElement::LookUpImage() {
    std::uint32_t move = 0;
    std::uint16_t recordFlags = 0;
    // imageKind can change even when no picture is found, whereas the flags and the sequence's
    // move are left alone in that case.
    const std::uint32_t picture = ImageInfoLookup(animationId, ImageTable(), &move, &recordFlags, &imageKind);
    if (picture == 0) {
        return 0;
    }
    if (sequence != nullptr) {
        sequence->move = move;
    }
    // The record's flags replace the element's, so pause and mirroring follow the new animation.
    // Only the hidden bit, and with it the mark of who set it, is carried over; otherwise a hidden
    // element would reappear at its next animation.
    std::uint16_t next = recordFlags;
    if ((flags & kImageHidden) != 0) {
        next |= kImageHidden;
        next |= flags & kImageHiddenByTranslucency;
    }
    // The editor shows what its records mark as never hidden; the game keeps a hidden element hidden.
    if (program::kEditor && (next & kImageNeverHidden) != 0) {
        next = static_cast<std::uint16_t>(next & ~kImageHidden);
    }
    flags = next;
    return picture;
}

void ImageElement::SetPlaced(std::uint8_t value) {
    placed = value;
}

// Without options there is nowhere to put the level or tint, so no flag that depends on them is
// returned.
SpriteDrawFlags ImageElement::GetDrawParams(SpriteDrawOptions* options) {
    SpriteDrawFlags out = 0;
    if (options == nullptr) {
        return out;
    }
    if (translucency != 0) {
        const int t = std::min<int>(translucency, kTranslucencyInvisible);
        // The level runs from 32 for opaque down to 0: a translucency of 25 gives 75 * 32 / 100 =
        // 24. The division rounds down, so 99 already gives 0.
        options->level = static_cast<std::uint16_t>((100 - t) * 32 / 100);
        out |= kSpriteTranslucent;
    }
    if (tint != 0) {
        options->tint = tint;
        out |= kSpriteTint;
    }
    options->colours = nullptr;
    return out;
}

void ImageElement::Draw(const Rect16* clip) {
    if (spritePack != 0) {
        Rect16 r;
        SpritePackFrameRect(r, spritePack, spriteFrame, x, y, Orientation(*this));
        // For a sprite the clip decides only whether it is drawn and is not handed on, while a
        // script receives it below. A null clip draws neither.
        if (clip == nullptr || !Overlap(r, *clip)) {
            return;
        }
        SpriteDrawOptions options;
        const SpriteDrawFlags drawFlags = Orientation(*this) | GetDrawParams(&options);
        SpritePackDraw(nullptr, spritePack, spriteFrame, x, y, drawFlags, &options);
    } else if (animScript != 0) {
        if (clip == nullptr) {
            return;
        }
        ScriptPlace place = PlaceScript(*this);
        SpriteDrawOptions options;
        // The drawing flags join after PlaceScript has finished, since its x position depends on
        // flags holding the orientation alone.
        place.flags |= GetDrawParams(&options);
        std::uint32_t index = 0;
        AnimScriptDraw(animScript, place.search, 0, 0, place.time, index, place.x, place.y, *clip, place.flags,
                       &options);
    }
}

void ImageElement::Invalidate() {
    Rect16 r;
    ImageElementGetRect(*this, r);
    if (r.left == r.right || r.top == r.bottom) {
        return;
    }
    // A placed element adds only the part inside the view, and nothing when it lies outside. With
    // placed 0 the whole rectangle is added.
    if (placed != 0) {
        Rect16 view;
        GetViewRect(view);
        if (!Rect16Intersect(r, r, view)) {
            return;
        }
    }
    DirtyRectAdd(r);
}

// The hidden flag is not looked at here; Item tests it before calling.
std::uint16_t ImageElement::HitTest(const Point16* point) {
    if (point == nullptr) {
        return 0;
    }
    if (spritePack != 0) {
        return SpritePackHitTest(point->x, point->y, spritePack, spriteFrame, x, y, Orientation(*this));
    }
    if (animScript != 0) {
        const ScriptPlace place = PlaceScript(*this);
        std::uint32_t index = 0;
        return AnimScriptHitTest(animScript, place.search, 0, 0, place.time, index, point->x, point->y, place.x,
                                 place.y, place.flags);
    }
    return 0;
}

ImageElement* NewImageElement() {
    return new (std::nothrow) ImageElement;
}

void DeleteImageElementRef(ImageElement*& element) {
    delete element;
    element = nullptr;
}

std::uint16_t ImageElementRefreshImage(ImageElement& element) {
    return element.RefreshImage();
}

// Both handles are closed whatever the kind, because during a refresh LookUpImage has already
// overwritten imageKind and it no longer tells which one is open.
void ImageElementReleaseImage(ImageElement& element) {
    AnimScriptClose(&element.animScript);
    SpritePackRelease(&element.spritePack);
    element.frameStep = 0;
    element.imageFrame = 0;
}

// The pause bit counts only for scripts; a sprite or clock-timed element with the bit set still
// steps.
std::uint16_t ImageElementIsPaused(const ImageElement& element) {
    return (element.imageKind & kImageKindScript) != 0 && (element.flags & kImagePaused) != 0 ? 1 : 0;
}

void ImageElementGetRect(ImageElement& element, Rect16& out) {
    // Cleared first so that an element without a picture gives an empty rectangle, which
    // Invalidate then skips.
    out = Rect16{};
    if (element.spritePack != 0) {
        SpritePackFrameRect(out, element.spritePack, element.spriteFrame, element.x, element.y, Orientation(element));
    } else if (element.animScript != 0) {
        const ScriptPlace place = PlaceScript(element);
        std::uint32_t index = 0;
        AnimScriptMeasure(element.animScript, place.search, 0, 0, place.time, index, place.x, place.y, place.flags,
                          out);
    }
}
