#pragma once

// The two geometry types every drawing, cursor, mouse and UI call takes, and the helpers over them.
#include <cstdint>

#include "platform/gdi_types.h"

struct Point16 {
    std::int16_t x = 0;
    std::int16_t y = 0;
};

// Right and bottom are exclusive.
struct Rect16 {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

constexpr bool operator==(const Point16& a, const Point16& b) {
    return a.x == b.x && a.y == b.y;
}
constexpr bool operator==(const Rect16& a, const Rect16& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline bool Rect16IsEmpty(const Rect16& r) {
    return r.left >= r.right || r.top >= r.bottom;
}
inline int Rect16Width(const Rect16& r) {
    return int(r.right) - int(r.left);
}
inline int Rect16Height(const Rect16& r) {
    return int(r.bottom) - int(r.top);
}

// Cuts a to b; answers false (and leaves an empty rect) when nothing is left.
bool Rect16Intersect(Rect16& out, const Rect16& a, const Rect16& b);
// The smallest rect holding both.
Rect16 Rect16Union(const Rect16& a, const Rect16& b);
void Rect16Offset(Rect16& r, int dx, int dy);
// Narrows a rect held in int to the 16-bit fields, keeping the low 16 bits as the conversions do.
Rect16 MakeRect16(int left, int top, int right, int bottom);

platform::RECT Rect16ToRect(const Rect16& r);
Rect16 RectToRect16(const platform::RECT& r);
platform::POINT Point16ToPoint(const Point16& p);
Point16 PointToPoint16(const platform::POINT& p);

// AlignFlags: 1 centre horizontally, 2 right; 4 centre vertically, 8 bottom. 1|2 and 4|8 span.
inline constexpr std::uint16_t kAlignHCentre = 1;
inline constexpr std::uint16_t kAlignRight = 2;
inline constexpr std::uint16_t kAlignVCentre = 4;
inline constexpr std::uint16_t kAlignBottom = 8;

void AlignRect(const Rect16& container, Rect16& rect, std::uint16_t alignFlags);

// The smallest whole number whose square exceeds dx*dx + dy*dy (0 when both are 0).
std::uint16_t PointDistance(int x1, int y1, int x2, int y2);
