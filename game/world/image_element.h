#pragma once

// The game object with a picture: one frame of a sprite pack, or an animation script shown at a script
// frame. Which picture it shows comes from the image-info tables by the animation id each time an
// animation starts. The element keeps a screen point, hidden and paused flags, a translucency and a tint,
// draws itself clipped to a rectangle, marks its rectangle dirty and answers hit tests.
#include <cstdint>

#include "engine/display/anim_script.h"
#include "engine/display/geometry.h"
#include "engine/display/sprite_pack.h"
#include "game/world/game_object.h"

// ImageFlags.
inline constexpr std::uint16_t kImageHidden = 0x1;
inline constexpr std::uint16_t kImagePaused = 0x2;
inline constexpr std::uint16_t kImageMirrored = 0x4;
inline constexpr std::uint16_t kImageHiddenByTranslucency = 0x8;
inline constexpr std::uint16_t kImageNeverHidden = 0x40;

// Event kinds an image element adds.
inline constexpr std::uint16_t kEventImageFrame = 1;
inline constexpr std::uint16_t kEventPause = 12;
inline constexpr std::uint16_t kEventTranslucency = 13;
inline constexpr std::uint16_t kEventTint = 14;
inline constexpr std::uint16_t kEventReverse = 15;
inline constexpr std::uint16_t kEventImageFrameEditor = 17;
inline constexpr std::uint16_t kEventHide = 19;
inline constexpr std::uint16_t kEventImageFrameRandom = 21;

inline constexpr std::uint8_t kTranslucencyInvisible = 100;

class ImageElement : public GameObject {
public:
    ImageElement();
    // A copy keeps the flags and the placed byte; it has no picture, frame, point, translucency or tint.
    ImageElement(const ImageElement& other);

    ~ImageElement() override;
    std::uint16_t TypeId() const override;
    std::uint16_t Category() const override;
    std::uint16_t GetAnimTime() override;
    void SetAnimTime(std::uint16_t time) override;
    std::uint16_t StepImageFrame() override;
    void Update(std::uint32_t context) override;
    std::uint16_t RefreshImage() override;
    std::uint16_t HandleEvent(std::uint16_t kind, std::uint32_t argument) override;
    std::uint16_t Touch(std::uint32_t value) override;

    // Slot order: the element's own operations after the 27 of GameObject.
    virtual std::uint16_t LoadImage(std::uint32_t resourceId);
    // Mode 2 toggles, another non-zero mode hides, 0 shows; 1 when the flag changed.
    virtual std::uint16_t SetHidden(std::uint16_t mode, std::uint16_t notify);
    // 1 when a redraw is due.
    virtual std::uint16_t SetTranslucency(std::uint8_t percent);
    virtual void SetTint(std::uint32_t colour);
    virtual std::uint16_t ImageTable();
    virtual std::uint32_t LookUpImage();
    virtual void SetPlaced(std::uint8_t placed);
    virtual SpriteDrawFlags GetDrawParams(SpriteDrawOptions* options);
    virtual void Draw(const Rect16* clip);
    virtual void Invalidate();
    virtual std::uint16_t HitTest(const Point16* point);

    AnimScript animScript = 0; // the picture while the image kind has bit 1
    std::uint8_t imageFrame = 0;
    std::uint16_t flags = 0;
    SpritePackHandle spritePack = 0; // the picture while the image kind has bit 4
    std::uint8_t spriteFrame = 0;
    std::uint8_t placed = 1;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t translucency = 0;
    std::uint32_t tint = 0;
};

// Null when memory runs out.
ImageElement* NewImageElement();
void DeleteImageElementRef(ImageElement*& element);

std::uint16_t ImageElementRefreshImage(ImageElement& element);
// Drops both pictures and stops the clock (frame step 0) until the next successful start.
void ImageElementReleaseImage(ImageElement& element);
std::uint16_t ImageElementIsPaused(const ImageElement& element);
// Empty (all 0) without a picture.
void ImageElementGetRect(ImageElement& element, Rect16& out);
