// Palette fades: three colour tables (from, to, current) and a working palette that the window
// canvas shows while the fade runs; each step animates the entries between the statics.
#include <algorithm>
#include <array>

#include "engine/display/canvas.h"
#include "engine/display/palette.h"
#include "platform/system.h"

namespace {

// There is one fade at a time. The three CLUTs and the working palette belong to it and go when it
// ends. The saved palette is the one the canvas had; it is borrowed and not deleted here. The
// black palette belongs to a black pair and outlives the reset of the other fields.
struct FadeState {
    bool active = false;
    Canvas canvas = 0;
    ClutHandle from = 0;
    ClutHandle to = 0;
    ClutHandle current = 0;
    Palette working = 0;
    Palette saved = 0;
    std::uint16_t first = 0;
    std::uint16_t count = 0;
    Palette black = 0; // of the to-black and from-black pairs
    std::uint32_t steps = 0;
    std::uint16_t lastStep = 0;
};
FadeState gFade;

// t counts in 256ths, so 0 gives the from value and 256 exactly the to value. Two branches keep
// the unsigned difference from going below zero. From 0 to 65535 at t = 64 gives 65535 x 64 >> 8 =
// 16383, whose high byte, 63, goes to the palette.
std::uint16_t Between(std::uint16_t from, std::uint16_t to, std::uint32_t t) {
    return from < to ? std::uint16_t(from + ((std::uint32_t(to - from) * t) >> 8))
                     : std::uint16_t(from - ((std::uint32_t(from - to) * t) >> 8));
}

bool MakeClut(ClutHandle& clut, std::uint16_t n, Palette palette) {
    return ClutCreate(&clut, n) != 0 && ClutFromPalette(clut, palette) != 0;
}

void BlackPairBegin(Canvas canvas, bool fromBlack) {
    Palette black = 0;
    if (PaletteCreateBlack(&black) == 0) {
        return;
    }
    // Read before the fade begins, because that puts the working palette on the canvas in place of
    // this one.
    const Palette own = CanvasGetPalette(canvas);
    if (fromBlack) {
        PaletteFadeBegin(canvas, black, own, 0, kPaletteSize);
    } else {
        PaletteFadeBegin(canvas, own, black, 0, kPaletteSize);
    }
    // A second pair begun while one runs keeps the first one's black.
    if (gFade.black == 0) {
        gFade.black = black;
    } else {
        PaletteDelete(&black);
    }
}

void BlackPairEnd() {
    Palette black = gFade.black;
    // Cleared first: PaletteFadeEnd carries this field into the fresh state, which would then hold
    // the id of a deleted palette.
    gFade.black = 0;
    PaletteFadeEnd();
    PaletteDelete(&black);
}

} // namespace

void PaletteFadeBegin(std::uint32_t canvas, Palette from, Palette to, std::uint16_t first, std::uint16_t count) {
    if (gFade.active) {
        return;
    }
    const Palette black = gFade.black;
    gFade = FadeState{};
    gFade.black = black;
    gFade.canvas = canvas;
    const std::uint16_t n = std::min(PaletteSize(from), PaletteSize(to));
    // Each part is made only if the one before it succeeded. Whatever exists by then is already in
    // gFade, where PaletteFadeEnd finds it to release.
    bool ok = n != 0 && MakeClut(gFade.from, n, from) && MakeClut(gFade.to, n, to) &&
              MakeClut(gFade.current, n, from) && PaletteFromClut(&gFade.working, gFade.current) != 0;

    // The animated range keeps clear of the statics at both ends.
    const std::uint16_t s = PaletteStaticCount() / 2;
    // With 20 statics s is 10: first 0 and count 256 become 10 and 246, then the limit of 246 cuts
    // the count to 236. A range wholly inside the low statics gets count 0 instead of wrapping.
    if (first < s) {
        const std::uint16_t cut = std::uint16_t(s - first);
        count = count > cut ? std::uint16_t(count - cut) : 0;
        first = s;
    }
    const int limit = kPaletteSize - s;
    if (first >= limit) {
        count = 0;
    } else if (first + count > limit) {
        count = std::uint16_t(limit - first);
    }
    gFade.first = first;
    gFade.count = count;

    ok = ok && canvas != 0 && CanvasGetKind(canvas) == kCanvasWindow && PaletteMakeIdentity(gFade.working, 0) != 0;
    if (ok) {
        gFade.saved = CanvasGetPalette(canvas);
        CanvasReplacePalette(gFade.saved, gFade.working, kCanvasWhichAll);
        CanvasRealizePalette(canvas);
        gFade.active = true;
    } else {
        // The active flag is still false, so this releases the parts and leaves the canvas's
        // palette alone.
        PaletteFadeEnd();
    }
}

void PaletteFadeStep(std::uint16_t t) {
    ++gFade.steps;
    gFade.lastStep = t;
    if (!gFade.active) {
        return;
    }
    std::array<platform::PALETTEENTRY, kPaletteSize> animated{};
    for (std::uint16_t i = gFade.first; i < gFade.first + gFade.count; ++i) {
        ClutEntry from;
        ClutEntry to;
        if (!ClutGetEntry(gFade.from, i, from) || !ClutGetEntry(gFade.to, i, to)) {
            continue;
        }
        const ClutEntry now{i, Between(from.red, to.red, t), Between(from.green, to.green, t),
                            Between(from.blue, to.blue, t)};
        ClutSetEntry(gFade.current, i, now);
        // The CLUT is indexed by palette entry but this array from 0, as AnimatePalette applies
        // its first colour to entry gFade.first.
        animated[i - gFade.first] = {std::uint8_t(now.red >> 8), std::uint8_t(now.green >> 8),
                                     std::uint8_t(now.blue >> 8), platform::PC_RESERVED};
    }
    if (gFade.saved != 0 && gFade.count != 0) {
        platform::AnimatePalette(gFade.working, gFade.first, gFade.count, animated.data());
    }
}

// The canvas's former palette itself takes the to colours before it goes back, so a fade ended
// early still lands on them. The working palette is deleted only after it has been replaced.
void PaletteFadeEnd() {
    if (gFade.active && gFade.saved != 0) {
        PaletteSetFromClut(gFade.saved, gFade.to);
        PaletteMakeIdentity(gFade.saved, 0);
        CanvasReplacePalette(gFade.working, gFade.saved, kCanvasWhichAll);
        CanvasRealizePalette(gFade.canvas);
    }
    if (gFade.working != 0) {
        PaletteDelete(&gFade.working);
    }
    ClutDestroy(&gFade.from);
    ClutDestroy(&gFade.to);
    ClutDestroy(&gFade.current);
    const FadeState kept = gFade;
    gFade = FadeState{};
    gFade.black = kept.black;
    gFade.steps = kept.steps;
    gFade.lastStep = kept.lastStep;
    gFade.first = kept.first;
    gFade.count = kept.count;
}

bool PaletteFadeActive() {
    return gFade.active;
}

std::uint16_t PaletteFadeFirst() {
    return gFade.first;
}

std::uint16_t PaletteFadeCount() {
    return gFade.count;
}

void PaletteFadeRun(std::uint16_t steps, std::uint16_t duration, PaletteFadeCallback callback) {
    const std::uint32_t start = platform::TimeMs();
    std::uint32_t last = 0;
    // Elapsed time, not the end time, is compared, so a clock that wraps during the run neither ends
    // it early nor stretches it.
    for (;;) {
        const std::uint32_t elapsed = platform::TimeMs() - start;
        // A duration of 0 leaves here at once, so the divisions below never get a zero divisor.
        if (elapsed >= duration) {
            break;
        }
        if (callback != nullptr && callback() == 0) {
            break;
        }
        // Steps the clock has already passed are dropped, not caught up. With 4 steps over 1000
        // ms, 300 ms gives k = 1 and t = 64; if the next look comes at 800 ms, k is 3 and t jumps
        // to 192.
        if (steps > 0) {
            const auto k = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(elapsed) * steps / duration, steps));
            if (k > last) {
                PaletteFadeStep(std::uint16_t((k << 8) / steps));
                last = k;
            }
        } else {
            const auto t = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(elapsed) * 256 / duration, 256));
            if (t > last) {
                PaletteFadeStep(std::uint16_t(t));
                last = t;
            }
        }
    }
    // In the loop t stays below 256, so only this step reaches the to colours exactly.
    PaletteFadeStep(256);
}

std::uint32_t PaletteFadeStepCount() {
    return gFade.steps;
}

std::uint16_t PaletteFadeLastStep() {
    return gFade.lastStep;
}

void PaletteFadeClearCount() {
    gFade.steps = 0;
}

void FadeToBlackBegin(std::uint32_t canvas) {
    BlackPairBegin(canvas, false);
}

void FadeToBlackEnd() {
    BlackPairEnd();
}

void FadeFromBlackBegin(std::uint32_t canvas) {
    BlackPairBegin(canvas, true);
}

void FadeFromBlackEnd() {
    BlackPairEnd();
}
