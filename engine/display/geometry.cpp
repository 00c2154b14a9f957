/*
 * Does the arithmetic on 16-bit rectangles and points: cutting, joining, moving, aligning,
 * measuring distance and converting to and from the platform's types. Sums are worked out in wider
 * integers and narrowed at the end, so a result outside the 16-bit range keeps its low bits.
 */
#include "engine/display/geometry.h"

#include <algorithm>
#include <cmath>

bool Rect16Intersect(Rect16& out, const Rect16& a, const Rect16& b) {
    // Built in a local so that out may be the same object as a or b, which callers that cut a
    // rectangle in place rely on. Rectangles that merely touch, such as 0 to 8 and 8 to 16, count
    // as having nothing in common.
    Rect16 r;
    r.left = std::max(a.left, b.left);
    r.top = std::max(a.top, b.top);
    r.right = std::min(a.right, b.right);
    r.bottom = std::min(a.bottom, b.bottom);
    if (Rect16IsEmpty(r)) {
        out = Rect16{};
        return false;
    }
    out = r;
    return true;
}

Rect16 Rect16Union(const Rect16& a, const Rect16& b) {
    return Rect16{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom)};
}

void Rect16Offset(Rect16& r, int dx, int dy) {
    r = MakeRect16(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

Rect16 MakeRect16(int left, int top, int right, int bottom) {
    return Rect16{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(right),
                  static_cast<std::int16_t>(bottom)};
}

platform::RECT Rect16ToRect(const Rect16& r) {
    return platform::RECT{r.left, r.top, r.right, r.bottom};
}

Rect16 RectToRect16(const platform::RECT& r) {
    return MakeRect16(r.left, r.top, r.right, r.bottom);
}

platform::POINT Point16ToPoint(const Point16& p) {
    return platform::POINT{p.x, p.y};
}

Point16 PointToPoint16(const platform::POINT& p) {
    return Point16{static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y)};
}

namespace {
// One axis of AlignRect: lo/hi are the rect's edges, cLo/cHi the container's.
void AlignAxis(int cLo, int cHi, std::int16_t& lo, std::int16_t& hi, bool centre, bool far) {
    const int size = int(hi) - int(lo);
    int newLo = cLo;
    int newHi = cLo + size;
    // Has to come first, since both flags together would also satisfy the centre case. In a
    // container from 0 to 100, a size of 30 gives 35 to 65 centred, 70 to 100 at the far side and
    // 0 to 100 here.
    if (centre && far) {
        newLo = cLo;
        newHi = cHi;
    } else if (centre) {
        newLo = cLo + (cHi - cLo - size) / 2; // C division: a too-wide rect rounds toward zero
        newHi = newLo + size;
    } else if (far) {
        newHi = cHi;
        newLo = cHi - size;
    }
    lo = static_cast<std::int16_t>(newLo);
    hi = static_cast<std::int16_t>(newHi);
}
} // namespace

void AlignRect(const Rect16& container, Rect16& rect, std::uint16_t alignFlags) {
    AlignAxis(container.left, container.right, rect.left, rect.right, alignFlags & kAlignHCentre,
              alignFlags & kAlignRight);
    AlignAxis(container.top, container.bottom, rect.top, rect.bottom, alignFlags & kAlignVCentre,
              alignFlags & kAlignBottom);
}

std::uint16_t PointDistance(int x1, int y1, int x2, int y2) {
    const std::int64_t dx = std::int64_t(x2) - x1;
    const std::int64_t dy = std::int64_t(y2) - y1;
    const std::int64_t squared = dx * dx + dy * dy;
    // Without this the loop below would answer 1 for two equal points.
    if (squared == 0) {
        return 0;
    }
    auto n = static_cast<std::int64_t>(std::sqrt(static_cast<double>(squared)));
    // The root comes from floating point and may be slightly off, so whole-number steps settle it:
    // down until the square fits, then up until it is just exceeded. For 3 and 4 the sum is 25,
    // the root 5 and the answer 6.
    while (n > 0 && n * n > squared) {
        --n;
    }
    while (n * n <= squared) {
        ++n;
    }
    return static_cast<std::uint16_t>(n);
}
