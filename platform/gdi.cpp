/*
 * Draws GDI-style blits, fills, frames and lines straight into pixel memory, whether that is the
 * screen, a DirectDraw surface or a bitmap. A drawing call turns its DC into a Target, clips the
 * rectangle against it, converts colours to the target's raw pixel values, writes them, and
 * reports a change if the pixels belong to the screen. DCs, bitmaps, brushes, pens and regions are
 * heap records reached by pointer, while palettes live in a shared map under numeric ids.
 * Selection ties these records together: an object in use by a DC cannot be deleted, except a
 * palette, and a bitmap belongs to at most one DC. A shared live count tracks what was created and
 * not yet freed.
 */
#include "platform/gdi.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/display_internal.h"

namespace platform {

// Rows sit in storage in memory order, so with bottomUp set the first stored row is the bottom of
// the picture. A colourCount of 0 means there is no colour table, which for a one-bit bitmap
// changes how blits convert it.
struct GdiBitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t bitCount = 0;
    std::int32_t stride = 0;
    bool bottomUp = false;
    // Sized once, in NewBitmap. CreateDIBSection gives its address to the caller, so resizing it
    // later would leave that caller with a dangling pointer.
    std::vector<std::uint8_t> storage;
    std::array<RGBQUAD, 256> colours{};
    std::uint32_t colourCount = 0;
    // The memory DC that holds this bitmap, or null. SelectObject and DeleteDcRecord keep it in
    // step with that DC's own bitmap pointer.
    DeviceContext* selectedInto = nullptr;
    bool isDefault = false; // the 1x1 one-bit bitmap a memory DC starts with; freed with its DC
};

struct GdiBrush {
    COLORREF colour = 0;
    bool stock = false;
    // Number of DCs holding the brush through SelectObject; it must be 0 before DeleteObject will
    // free the brush. The count means nothing for the stock brush, which new DCs take without
    // counting it.
    std::uint32_t selections = 0;
};

struct GdiPen {
    COLORREF colour = 0;
    int width = 1;
    bool stock = false;
    std::uint32_t selections = 0;
};

struct GdiRegion {
    RECT rect;
};

enum class DcKind { kScreen, kMemory, kSurface };

// The kind decides which pixel source is used: bitmap for kMemory, surface for kSurface, and the
// current screen view for kScreen. The surface is borrowed and is not freed with the DC.
struct DeviceContext {
    DcKind kind = DcKind::kScreen;
    HWND window = 0;
    GdiBitmap* bitmap = nullptr;
    DirectDrawSurface* surface = nullptr;
    bool hasClip = false;
    // A copy of the region's rectangle, meaningful while hasClip is true. It is kept unclipped and
    // cut to the target's size at each draw, so it remains valid after another bitmap is selected.
    RECT clip;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF backColour = RGB(255, 255, 255);
    POINT position;
    HPALETTE palette = 0;
};

namespace {

// Bounds both sides of a bitmap so that size arithmetic fits: at 32 bits a row takes 16384 * 4 =
// 65536 bytes, and a full bitmap takes 1 GiB.
constexpr std::int32_t kMaxSide = 16384;
constexpr HPALETTE kDefaultPalette = 1;
constexpr std::uint32_t CLR_INVALID = 0xFFFFFFFF;

GdiBrush g_stockBrush{RGB(255, 255, 255), true, 0};
GdiPen g_stockPen{RGB(0, 0, 0), 1, true, 0};

struct PaletteObject {
    std::vector<PALETTEENTRY> entries;
};

struct GdiState {
    // Counts DCs, bitmaps (default ones included), brushes, pens, regions and created palettes.
    // The stock brush and pen and the default palette are not counted. A new creation or deletion
    // path must adjust it too.
    std::uint32_t live = 0;
    std::map<HPALETTE, PaletteObject> palettes;
    // Ids start well above kDefaultPalette and count upwards, with 0 left free to mean failure. A
    // deleted id is not handed out again, so a stale one fails its lookup rather than reaching a
    // newer palette.
    HPALETTE nextPalette = 0x100;
    bool staticColours = false; // a test stands in a 256-colour display that keeps 20 static colours
};

GdiState& State() {
    // Built on first use. The black and white default palette is put straight into the map, which
    // is why it does not show up in the live count.
    static GdiState state = [] {
        GdiState s;
        s.palettes[kDefaultPalette].entries = {PALETTEENTRY{0, 0, 0, 0}, PALETTEENTRY{255, 255, 255, 0}};
        return s;
    }();
    return state;
}

// What a DC draws on: the top row, the signed distance to the next row below, the size and format.
struct Target {
    std::uint8_t* top = nullptr;
    std::int32_t pitch = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t rMask = 0, gMask = 0, bMask = 0;
    const RGBQUAD* colours = nullptr;
    std::uint32_t colourCount = 0;
    bool screen = false;
    const void* store = nullptr; // identifies the pixel store, for overlapping copies
};

// The result is a snapshot of raw pointers for one operation. It is taken afresh in each drawing
// call because the screen view, the selected bitmap or a surface's pixels may differ by the next
// one.
Target TargetOf(const DeviceContext* dc) {
    Target t;
    const ScreenView view = GetScreenView();
    // The screen's channel masks are used for surfaces and bitmaps as well, so a 16-bit bitmap is
    // read and written in the display's own layout.
    t.rMask = view.rMask;
    t.gMask = view.gMask;
    t.bMask = view.bMask;
    switch (dc->kind) {
    case DcKind::kScreen:
        t.top = view.pixels;
        t.pitch = view.pitch;
        t.width = std::int32_t(view.width);
        t.height = std::int32_t(view.height);
        t.bits = view.bitCount;
        t.screen = true;
        t.store = view.pixels;
        break;
    case DcKind::kSurface:
        t.top = dc->surface->Pixels();
        t.pitch = dc->surface->Pitch();
        t.width = std::int32_t(dc->surface->Width());
        t.height = std::int32_t(dc->surface->Height());
        t.bits = dc->surface->BitCount();
        t.screen = dc->surface->IsPrimary();
        t.store = t.top;
        break;
    case DcKind::kMemory: {
        GdiBitmap* b = dc->bitmap;
        std::uint8_t* base = b->storage.data();
        // For a bottom-up bitmap the top row is the last one stored, and the pitch runs backwards.
        // With height 3 and stride 8, top is base + 16 and pitch is -8, so row 2 lands on base +
        // 0.
        t.top = b->bottomUp ? base + std::size_t(b->height - 1) * std::size_t(b->stride) : base;
        t.pitch = b->bottomUp ? -b->stride : b->stride;
        t.width = b->width;
        t.height = b->height;
        t.bits = b->bitCount;
        t.colours = b->colours.data();
        t.colourCount = b->colourCount;
        t.store = b;
        break;
    }
    }
    return t;
}

std::uint32_t BitsMask(std::uint32_t bits) {
    // Shifting a 32-bit value by 32 is undefined in C++, so full width is answered separately.
    return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
}

std::uint8_t* RowOf(const Target& t, std::int32_t y) {
    return t.top + std::ptrdiff_t(y) * t.pitch;
}

// Reads the pixel value without turning it into a colour. There is no bounds check: x and y must
// already lie inside the target, which the callers ensure by clipping first.
std::uint32_t GetRaw(const Target& t, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = RowOf(t, y);
    switch (t.bits) {
    case 8:
        return row[x];
    case 16: {
        std::uint16_t v;
        std::memcpy(&v, row + std::size_t(x) * 2, 2);
        return v;
    }
    case 24: {
        const std::uint8_t* p = row + std::size_t(x) * 3;
        // Bytes are stored blue, green, red, which gives 0x00RRGGBB, the same layout RawToRgb and
        // RgbToRaw use for 32-bit pixels.
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
    }
    case 32: {
        std::uint32_t v;
        std::memcpy(&v, row + std::size_t(x) * 4, 4);
        return v;
    }
    default:
        return GetPackedPixel(row, std::uint32_t(x), t.bits);
    }
}

// The mirror of GetRaw, with the same need for clipped coordinates. Bits above the pixel's width
// are dropped by the casts for 8, 16 and 24 bits.
void PutRaw(const Target& t, std::int32_t x, std::int32_t y, std::uint32_t v) {
    std::uint8_t* row = RowOf(t, y);
    switch (t.bits) {
    case 8:
        row[x] = std::uint8_t(v);
        break;
    case 16: {
        const auto w = std::uint16_t(v);
        std::memcpy(row + std::size_t(x) * 2, &w, 2);
        break;
    }
    case 24: {
        std::uint8_t* p = row + std::size_t(x) * 3;
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v >> 16);
        break;
    }
    case 32:
        std::memcpy(row + std::size_t(x) * 4, &v, 4);
        break;
    default:
        PutPackedPixel(row, std::uint32_t(x), t.bits, v);
        break;
    }
}

// Position of the lowest set bit, such as 5 for 0x07E0. The test for a zero mask keeps the loop
// from running forever.
int Shift(std::uint32_t mask) {
    int s = 0;
    while (mask != 0 && ((mask >> s) & 1) == 0) {
        ++s;
    }
    return s;
}

// Scales a channel so that its largest value becomes 255. With mask 0x7C00 and raw 0x4000 the
// field is 16, and 16 * 255 / 31 gives 131.
std::uint32_t Expand(std::uint32_t raw, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    const int s = Shift(mask);
    return ((raw & mask) >> s) * 255 / (mask >> s);
}

// The reverse of Expand. Adding 127 rounds to nearest, so a channel survives the round trip: 131 *
// 31 + 127 = 4188, divided by 255 gives 16 again, which shifts back to 0x4000. Plain truncation
// would turn it into 15.
std::uint32_t Pack(std::uint32_t c8, std::uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    const int s = Shift(mask);
    return ((c8 * (mask >> s) + 127) / 255) << s;
}

// Squared distance, which is enough for comparing candidates. Its maximum is 3 * 255 * 255 =
// 195075, far below the 0xFFFFFFFF that the searches start from.
std::uint32_t Distance(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t r2, std::uint32_t g2,
                       std::uint32_t b2) {
    const int dr = int(r) - int(r2), dg = int(g) - int(g2), db = int(b) - int(b2);
    return std::uint32_t(dr * dr + dg * dg + db * db);
}

COLORREF RawToRgb(const Target& t, std::uint32_t raw) {
    if (t.bits <= 8) {
        if (raw < t.colourCount) {
            const RGBQUAD& q = t.colours[raw];
            return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
        // Without a table entry for the value, 0 reads as black and anything else as white.
        return raw == 0 ? RGB(0, 0, 0) : RGB(255, 255, 255);
    }
    if (t.bits == 16) {
        return RGB(std::uint8_t(Expand(raw, t.rMask)), std::uint8_t(Expand(raw, t.gMask)),
                   std::uint8_t(Expand(raw, t.bMask)));
    }
    return RGB(std::uint8_t(raw >> 16), std::uint8_t(raw >> 8), std::uint8_t(raw));
}

// A COLORREF carries red in its low byte, while 24-bit and 32-bit pixels carry blue there, so the
// channels change places on the last line.
std::uint32_t RgbToRaw(const Target& t, COLORREF c) {
    const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    if (t.bits <= 8) {
        if (t.colourCount == 0) {
            // With no table the colour becomes all zeros or all ones, depending on brightness.
            // Mid-grey 128, 128, 128 sums to exactly 384 and so counts as light.
            return (r + g + b) >= 384 ? BitsMask(t.bits) : 0;
        }
        std::uint32_t best = 0, bestDistance = 0xFFFFFFFF;
        for (std::uint32_t i = 0; i < t.colourCount && i <= BitsMask(t.bits); ++i) {
            const RGBQUAD& q = t.colours[i];
            const std::uint32_t d = Distance(r, g, b, q.rgbRed, q.rgbGreen, q.rgbBlue);
            // The strict comparison keeps the lowest index when several table entries are equally
            // near.
            if (d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    }
    if (t.bits == 16) {
        return Pack(r, t.rMask) | Pack(g, t.gMask) | Pack(b, t.bMask);
    }
    return (r << 16) | (g << 8) | b;
}

// A PALETTEINDEX colour is written as it stands: on the 15/16-bit buffers of this system the index
// is the pixel value itself. Any other colour is matched in the target's format.
std::uint32_t ColourToRaw(const Target& t, COLORREF c) {
    if ((c >> 24) == 0x01) {
        // For example 0x0100001F writes 0x1F. The mask keeps an index that is too large from
        // spilling past the pixel's width on shallow targets.
        return (c & 0xFFFF) & BitsMask(t.bits);
    }
    return RgbToRaw(t, c & 0x00FFFFFF);
}

// The target's bounds cut by the DC's clip. The result can be empty or even inverted when the clip
// lies outside, so callers pass it through Intersect or test it before drawing.
RECT DrawingArea(const DeviceContext* dc, const Target& t) {
    RECT area{0, 0, t.width, t.height};
    if (dc->hasClip) {
        area.left = std::max(area.left, dc->clip.left);
        area.top = std::max(area.top, dc->clip.top);
        area.right = std::min(area.right, dc->clip.right);
        area.bottom = std::min(area.bottom, dc->clip.bottom);
    }
    return area;
}

// Shrinks r in place and tells whether anything is left. Right and bottom are exclusive, so
// rectangles that merely touch do not overlap. On false, r has still been changed and must not be
// drawn.
bool Intersect(RECT& r, const RECT& with) {
    r.left = std::max(r.left, with.left);
    r.top = std::max(r.top, with.top);
    r.right = std::min(r.right, with.right);
    r.bottom = std::min(r.bottom, with.bottom);
    return r.left < r.right && r.top < r.bottom;
}

std::uint32_t ApplyRop(std::uint32_t rop, std::uint32_t src, std::uint32_t dst) {
    switch (rop) {
    case SRCPAINT:
        return src | dst;
    case SRCINVERT:
        return src ^ dst;
    case SRCAND:
        return src & dst;
    case DSTCOPY:
        return dst;
    // Stands for SRCCOPY, since CopyBlock turns unknown codes away through KnownRop beforehand. A
    // new raster operation has to be added in both functions.
    default:
        return src;
    }
}

bool KnownRop(std::uint32_t rop) {
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCINVERT || rop == SRCAND || rop == DSTCOPY;
}

// The source pixel in the destination's format (mono sources take the DC's text and back colours,
// as GDI does; mono destinations take 1 where the source matches the source DC's back colour).
std::uint32_t ConvertPixel(const Target& s, const DeviceContext* srcDc, const Target& d, const DeviceContext* dstDc,
                           std::uint32_t raw) {
    // Equal depths copy the raw value without looking at colour tables, so palette indices pass
    // through unchanged and a one-bit to one-bit copy ignores the text and back colours.
    if (s.bits == d.bits) {
        return raw;
    }
    // A one-bit bitmap that does have a colour table, such as a DIB section, skips this rule and
    // is converted through its table below.
    if (s.bits == 1 && s.colourCount == 0) {
        return ColourToRaw(d, raw != 0 ? dstDc->backColour : dstDc->textColour);
    }
    if (d.bits == 1 && d.colourCount == 0) {
        return RawToRgb(s, raw) == (srcDc->backColour & 0x00FFFFFF) ? 1u : 0u;
    }
    return RgbToRaw(d, RawToRgb(s, raw));
}

// Expects a rectangle that has already passed Intersect, as neither path checks bounds.
void FillRaw(const Target& t, const RECT& r, std::uint32_t raw) {
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        if (t.bits == 16) {
            auto* row = reinterpret_cast<std::uint16_t*>(RowOf(t, y));
            std::fill(row + r.left, row + r.right, std::uint16_t(raw));
        } else {
            for (std::int32_t x = r.left; x < r.right; ++x) {
                PutRaw(t, x, y, raw);
            }
        }
    }
}

void Touched(const Target& t) {
    if (t.screen) {
        MarkScreenChanged();
    }
}

DeviceContext* NewDc(DcKind kind) {
    auto* dc = new DeviceContext();
    dc->kind = kind;
    // The stock objects mean that brush and pen are set from the start, so SelectObject has a
    // previous one to return and LineTo can use its pen directly.
    dc->brush = &g_stockBrush;
    dc->pen = &g_stockPen;
    dc->palette = kDefaultPalette;
    ++State().live;
    return dc;
}

// Pixels start at zero. The caller picks the stride because device-dependent bitmaps and DIB
// sections pad their rows differently.
GdiBitmap* NewBitmap(std::int32_t width, std::int32_t height, std::uint32_t bitCount, std::int32_t stride) {
    auto* b = new GdiBitmap();
    b->width = width;
    b->height = height;
    b->bitCount = bitCount;
    b->stride = stride;
    b->storage.assign(std::size_t(stride) * std::size_t(height), 0);
    ++State().live;
    return b;
}

bool ValidBitCount(std::uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Rounds a row up to four bytes: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 is 2, so the
// stride is 8. The 64-bit product keeps the bit count from overflowing.
std::int32_t DwordStride(std::int32_t width, std::uint32_t bits) {
    return std::int32_t(((std::int64_t(width) * bits + 31) / 32) * 4);
}

PaletteObject* FindPalette(HPALETTE palette) {
    auto& palettes = State().palettes;
    auto it = palettes.find(palette);
    return it == palettes.end() ? nullptr : &it->second;
}

// Undoes the DC's selections before freeing it, so that its bitmap, brush and pen can be deleted
// or selected elsewhere afterwards. Bitmaps made by the caller survive; the initial one is freed
// here if it is the one selected.
void DeleteDcRecord(HDC dc) {
    if (dc->bitmap != nullptr) {
        dc->bitmap->selectedInto = nullptr;
        if (dc->bitmap->isDefault) {
            delete dc->bitmap;
            --State().live;
        }
    }
    if (dc->brush != nullptr) {
        --dc->brush->selections;
    }
    if (dc->pen != nullptr) {
        --dc->pen->selections;
    }
    delete dc;
    --State().live;
}

bool EqualNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        // The casts matter because toupper is undefined for negative char values.
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // Both strings must end together, so a mere prefix such as DISP does not match DISPLAY.
    return *a == *b;
}

} // namespace

// ---- Device contexts ----

HDC GetDC(std::uint32_t window) {
    // Each call makes a new record, to be paired with ReleaseDC using the same window value.
    HDC dc = NewDc(DcKind::kScreen);
    dc->window = window;
    return dc;
}

int ReleaseDC(std::uint32_t window, HDC dc) {
    // The window must match the one given to GetDC. Memory and surface DCs are refused and stay
    // alive; they end through DeleteDC.
    if (dc == nullptr || dc->kind != DcKind::kScreen || dc->window != window) {
        return 0;
    }
    DeleteDcRecord(dc);
    return 1;
}

HDC CreateDC(const char* driver, const char*, const char*, const void*) {
    if (driver == nullptr || !EqualNoCase(driver, "DISPLAY")) {
        return nullptr;
    }
    return NewDc(DcKind::kScreen);
}

HDC CreateCompatibleDC(HDC) {
    HDC dc = NewDc(DcKind::kMemory);
    // A one-pixel, one-bit bitmap keeps dc->bitmap non-null from the start, which TargetOf relies
    // on. It also means that a fresh memory DC used as the reference for CreateCompatibleBitmap
    // yields a one-bit bitmap; pass a screen DC to get the display's depth.
    GdiBitmap* initial = NewBitmap(1, 1, 1, 2);
    initial->isDefault = true;
    initial->selectedInto = dc;
    dc->bitmap = initial;
    return dc;
}

HDC CreateSurfaceDC(DirectDrawSurface* surface) {
    if (surface == nullptr) {
        return nullptr;
    }
    HDC dc = NewDc(DcKind::kSurface);
    dc->surface = surface;
    return dc;
}

bool DeleteDC(HDC dc) {
    if (dc == nullptr) {
        return false;
    }
    DeleteDcRecord(dc);
    return true;
}

// ---- Bitmaps ----

HBITMAP CreateCompatibleBitmap(HDC reference, int width, int height) {
    if (reference == nullptr || width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    if (width == 0 || height == 0) {
        // An empty size still yields a real one-bit bitmap of one pixel. It is not marked as
        // default, so the caller deletes it like any other.
        return NewBitmap(1, 1, 1, 4);
    }
    const std::uint32_t bits =
        reference->kind == DcKind::kMemory ? reference->bitmap->bitCount : GetScreenView().bitCount;
    HBITMAP b = NewBitmap(width, height, bits, DwordStride(width, bits));
    // Copying the table keeps pixel values meaning the same colours in both bitmaps, which matters
    // because equal depths are blitted raw.
    if (reference->kind == DcKind::kMemory) {
        b->colours = reference->bitmap->colours;
        b->colourCount = reference->bitmap->colourCount;
    }
    return b;
}

HBITMAP CreateBitmap(int width, int height, std::uint32_t planes, std::uint32_t bitCount, const void* bits) {
    if (planes != 1 || !ValidBitCount(bitCount) || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return nullptr;
    }
    // Device-dependent bitmaps keep their rows on 16-bit boundaries.
    const auto stride = std::int32_t(((std::int64_t(width) * bitCount + 15) / 16) * 2);
    HBITMAP b = NewBitmap(width, height, bitCount, stride);
    if (bits != nullptr) {
        // The caller's buffer must hold stride * height bytes with the same 16-bit row padding.
        std::memcpy(b->storage.data(), bits, b->storage.size());
    }
    return b;
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFOHEADER& h, const void* colours, std::uint32_t usage, void** bits) {
    // Cleared before validation, so a failed call leaves the caller with null and not an old
    // pointer.
    if (bits != nullptr) {
        *bits = nullptr;
    }
    // Widened before negating, because the most negative 32-bit height has no positive
    // counterpart. The sign only gives row order: -480 means 480 rows stored from the top, 480
    // means stored from the bottom.
    const std::int64_t height = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
    if (h.biSize < kBitmapInfoHeaderSize || h.biWidth <= 0 || h.biWidth > kMaxSide || height == 0 ||
        height > kMaxSide || h.biPlanes != 1 || !ValidBitCount(h.biBitCount) || h.biCompression != BI_RGB ||
        (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS)) {
        return nullptr;
    }
    HBITMAP b = NewBitmap(h.biWidth, std::int32_t(height), h.biBitCount, DwordStride(h.biWidth, h.biBitCount));
    b->bottomUp = h.biHeight > 0;
    if (h.biBitCount <= 8) {
        const std::uint32_t max = 1u << h.biBitCount;
        // Zero biClrUsed means a full table, and larger values are cut to what the depth can
        // index, so 300 at 8 bits becomes 256.
        b->colourCount = h.biClrUsed != 0 ? std::min(h.biClrUsed, max) : max;
        const auto* bytes = static_cast<const std::uint8_t*>(colours);
        const PaletteObject* palette = dc != nullptr ? FindPalette(dc->palette) : nullptr;
        // Without a colour array the table keeps its length but stays black until SetDIBColorTable
        // fills it.
        for (std::uint32_t i = 0; bytes != nullptr && i < b->colourCount; ++i) {
            if (usage == DIB_RGB_COLORS) {
                b->colours[i] = RGBQUAD{bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], 0};
            } else {
                // With DIB_PAL_COLORS the array holds 16-bit indices into the DC's palette, low
                // byte first. They are resolved to colours now, so later palette changes do not
                // reach the bitmap, and an index beyond the palette leaves its entry black.
                const std::uint32_t index = std::uint32_t(bytes[i * 2]) | (std::uint32_t(bytes[i * 2 + 1]) << 8);
                if (palette != nullptr && index < palette->entries.size()) {
                    const PALETTEENTRY& e = palette->entries[index];
                    b->colours[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
                }
            }
        }
    }
    // This is the start of storage, which for a bottom-up bitmap is the picture's lowest row. The
    // pointer lasts until the bitmap is deleted.
    if (bits != nullptr) {
        *bits = b->storage.data();
    }
    return b;
}

std::uint32_t SetDIBColorTable(HDC dc, std::uint32_t start, std::uint32_t count, const RGBQUAD* colours) {
    if (dc == nullptr || dc->kind != DcKind::kMemory || colours == nullptr || dc->bitmap->bitCount > 8 ||
        dc->bitmap->isDefault) {
        return 0;
    }
    const std::uint32_t max = 1u << dc->bitmap->bitCount;
    if (start >= max) {
        return 0;
    }
    // Cuts the range to the table: at 8 bits, start 250 with count 10 sets 6 entries and returns
    // 6.
    const std::uint32_t n = std::min(count, max - start);
    for (std::uint32_t i = 0; i < n; ++i) {
        dc->bitmap->colours[start + i] = colours[i];
    }
    // The count grows but does not shrink. Raising it from 0 on a plain one-bit bitmap also makes
    // blits use its table in place of the text and back colours.
    dc->bitmap->colourCount = std::max(dc->bitmap->colourCount, start + n);
    return n;
}

// Returns the bitmap that was selected before, which the caller keeps in order to put it back
// later. Null means that nothing changed.
HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
    if (dc == nullptr || bitmap == nullptr || dc->kind != DcKind::kMemory) {
        return nullptr;
    }
    if (bitmap == dc->bitmap) {
        return bitmap;
    }
    if (bitmap->selectedInto != nullptr) {
        return nullptr; // a bitmap lives in one memory DC at a time
    }
    // Both sides of the link move together: the old bitmap becomes free to select or delete, and
    // the new one is locked to this DC.
    HBITMAP previous = dc->bitmap;
    previous->selectedInto = nullptr;
    bitmap->selectedInto = dc;
    dc->bitmap = bitmap;
    return previous;
}

HBRUSH SelectObject(HDC dc, HBRUSH brush) {
    if (dc == nullptr || brush == nullptr) {
        return nullptr;
    }
    HBRUSH previous = dc->brush;
    // Lowering before raising leaves the count unchanged when the same brush is selected again.
    --previous->selections;
    ++brush->selections;
    dc->brush = brush;
    return previous;
}

HPEN SelectObject(HDC dc, HPEN pen) {
    if (dc == nullptr || pen == nullptr) {
        return nullptr;
    }
    HPEN previous = dc->pen;
    --previous->selections;
    ++pen->selections;
    dc->pen = pen;
    return previous;
}

bool DeleteObject(HBITMAP bitmap) {
    // The initial bitmap of a memory DC is refused even when it is not selected, so a caller may
    // pass whatever SelectObject returned without destroying it.
    if (bitmap == nullptr || bitmap->selectedInto != nullptr || bitmap->isDefault) {
        return false;
    }
    delete bitmap;
    --State().live;
    return true;
}

bool DeleteObject(HBRUSH brush) {
    // The stock flag has to be tested on its own, because the stock brush is a static object that
    // must not reach delete, whatever its count says.
    if (brush == nullptr || brush->stock || brush->selections != 0) {
        return false;
    }
    delete brush;
    --State().live;
    return true;
}

bool DeleteObject(HPEN pen) {
    if (pen == nullptr || pen->stock || pen->selections != 0) {
        return false;
    }
    delete pen;
    --State().live;
    return true;
}

bool DeleteObject(HRGN region) {
    if (region == nullptr) {
        return false;
    }
    delete region;
    --State().live;
    return true;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    ++State().live;
    return new GdiBrush{colour, false, 0};
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    if (style != PS_SOLID) {
        return nullptr;
    }
    ++State().live;
    // Widths of 0 or less are stored as 1.
    return new GdiPen{colour, std::max(width, 1), false, 0};
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = dc->textColour;
    dc->textColour = colour;
    return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = dc->backColour;
    dc->backColour = colour;
    return previous;
}

// ---- Clipping ----

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    ++State().live;
    // Windows orders the corners of a region.
    return new GdiRegion{
        RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)}};
}

int SelectClipRgn(HDC dc, HRGN region) {
    if (dc == nullptr) {
        return RGN_ERROR;
    }
    if (region == nullptr) {
        dc->hasClip = false;
        return SIMPLEREGION;
    }
    dc->hasClip = true;
    // The rectangle is copied, so the caller may delete the region straight away and later
    // clipping is unaffected.
    dc->clip = region->rect;
    RECT r = region->rect;
    // The return value tells whether the clip leaves anything of the target as it is now; the clip
    // is set either way.
    return Intersect(r, RECT{0, 0, TargetOf(dc).width, TargetOf(dc).height}) ? SIMPLEREGION : NULLREGION;
}

int GetClipBox(HDC dc, RECT* rect) {
    if (dc == nullptr || rect == nullptr) {
        return RGN_ERROR;
    }
    const Target t = TargetOf(dc);
    RECT area = DrawingArea(dc, t);
    if (area.left >= area.right || area.top >= area.bottom) {
        *rect = RECT{};
        return NULLREGION;
    }
    *rect = area;
    return SIMPLEREGION;
}

// ---- Blits ----

namespace {

// The general blit, pixel by pixel: it clips the destination, gathers converted source pixels into
// a block, then combines them with the destination. Returning true covers cases with nothing to
// draw, such as zero size or a fully clipped rectangle. Negative sizes fail, so there is no
// mirroring.
bool CopyBlock(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
               std::uint32_t rop) {
    if (dst == nullptr || src == nullptr || !KnownRop(rop)) {
        return false;
    }
    if (width == 0 || height == 0) {
        return true;
    }
    if (width < 0 || height < 0 || srcWidth <= 0 || srcHeight <= 0) {
        return false;
    }
    if (rop == DSTCOPY) {
        return true;
    }
    const Target d = TargetOf(dst);
    const Target s = TargetOf(src);
    RECT out{x, y, x + width, y + height};
    if (!Intersect(out, DrawingArea(dst, d))) {
        return true;
    }
    const bool stretch = width != srcWidth || height != srcHeight;
    // Map a destination pixel to its source pixel (nearest, like COLORONCOLOR stretching).
    auto srcXOf = [&](std::int32_t dx) {
        // Offsets count from the unclipped x, so clipping does not shift the picture. Stretching 2
        // pixels to 4 reads offsets 0, 0, 1, 1; shrinking 4 to 2 reads 0 and 2. The 64-bit product
        // avoids overflow.
        return stretch ? srcX + std::int32_t(std::int64_t(dx - x) * srcWidth / width) : srcX + (dx - x);
    };
    auto srcYOf = [&](std::int32_t dy) {
        return stretch ? srcY + std::int32_t(std::int64_t(dy - y) * srcHeight / height) : srcY + (dy - y);
    };
    const std::int32_t w = out.right - out.left;
    const std::int32_t h = out.bottom - out.top;
    // Read the whole source block first, so overlapping copies within one store are exact.
    std::vector<std::uint32_t> block(std::size_t(w) * std::size_t(h));
    // Marks the pixels whose source lies inside the source target. The others leave the
    // destination untouched, whereas a zero in block alone would be taken for a real pixel value.
    std::vector<std::uint8_t> present(block.size(), 0);
    for (std::int32_t j = 0; j < h; ++j) {
        const std::int32_t sy = srcYOf(out.top + j);
        if (sy < 0 || sy >= s.height) {
            continue;
        }
        for (std::int32_t i = 0; i < w; ++i) {
            const std::int32_t sx = srcXOf(out.left + i);
            if (sx < 0 || sx >= s.width) {
                continue;
            }
            const std::size_t k = std::size_t(j) * std::size_t(w) + std::size_t(i);
            block[k] = ConvertPixel(s, src, d, dst, GetRaw(s, sx, sy));
            present[k] = 1;
        }
    }
    const std::uint32_t mask = BitsMask(d.bits);
    for (std::int32_t j = 0; j < h; ++j) {
        for (std::int32_t i = 0; i < w; ++i) {
            const std::size_t k = std::size_t(j) * std::size_t(w) + std::size_t(i);
            if (present[k] == 0) {
                continue;
            }
            const std::int32_t px = out.left + i;
            const std::int32_t py = out.top + j;
            // SRCCOPY does not depend on the old pixel, so that read is skipped.
            const std::uint32_t old = rop == SRCCOPY ? 0 : GetRaw(d, px, py);
            PutRaw(d, px, py, ApplyRop(rop, block[k], old) & mask);
        }
    }
    Touched(d);
    return true;
}

// The fast path of the common case: equal formats of 8 bits or more, SRCCOPY, different stores.
bool FastCopy(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY) {
    const Target d = TargetOf(dst);
    const Target s = TargetOf(src);
    // False means that this path does not suit the formats and the general one must run; a copy
    // that clips away to nothing returns true. Below 8 bits pixels share bytes, so whole-byte row
    // moves would not work.
    if (d.bits != s.bits || d.bits < 8) {
        return false;
    }
    RECT out{x, y, x + width, y + height};
    if (!Intersect(out, DrawingArea(dst, d))) {
        return true;
    }
    RECT in{srcX + (out.left - x), srcY + (out.top - y), 0, 0};
    in.right = in.left + (out.right - out.left);
    in.bottom = in.top + (out.bottom - out.top);
    const RECT wanted = in;
    if (!Intersect(in, RECT{0, 0, s.width, s.height})) {
        return true;
    }
    // Whatever the source bounds cut off on the left or top moves the destination start by the
    // same amount. With x 0, srcX -3 and width 10, the copy reads source columns 0 to 6 and writes
    // columns 3 to 9.
    out.left += in.left - wanted.left;
    out.top += in.top - wanted.top;
    const std::size_t bytes = d.bits / 8;
    const std::size_t rowBytes = std::size_t(in.right - in.left) * bytes;
    const std::int32_t rows = in.bottom - in.top;
    // Within one picture (a scroll) the rows go in the order that reads each before it is overwritten.
    const bool upward = d.store == s.store && out.top > in.top;
    for (std::int32_t n = 0; n < rows; ++n) {
        const std::int32_t j = upward ? rows - 1 - n : n;
        std::memmove(RowOf(d, out.top + j) + std::size_t(out.left) * bytes,
                     RowOf(s, in.top + j) + std::size_t(in.left) * bytes, rowBytes);
    }
    Touched(d);
    return true;
}

} // namespace

bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, std::uint32_t rop) {
    // Invalid arguments and empty sizes skip the fast path, so that CopyBlock alone decides what
    // they return.
    if (dst != nullptr && src != nullptr && rop == SRCCOPY && width > 0 && height > 0 &&
        FastCopy(dst, x, y, width, height, src, srcX, srcY)) {
        return true;
    }
    return CopyBlock(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

bool StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth, int srcHeight,
                std::uint32_t rop) {
    return CopyBlock(dst, x, y, width, height, src, srcX, srcY, srcWidth, srcHeight, rop);
}

// ---- Brushes and pens ----

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (dc == nullptr || rect == nullptr || brush == nullptr) {
        return 0;
    }
    const Target t = TargetOf(dc);
    RECT r = *rect;
    // A rectangle that is empty or wholly clipped away still counts as success, but does not mark
    // the screen as changed.
    if (Intersect(r, DrawingArea(dc, t))) {
        FillRaw(t, r, ColourToRaw(t, brush->colour));
        Touched(t);
    }
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (dc == nullptr || rect == nullptr || brush == nullptr) {
        return 0;
    }
    const RECT& f = *rect;
    if (f.left >= f.right || f.top >= f.bottom) {
        return 1;
    }
    const Target t = TargetOf(dc);
    const RECT area = DrawingArea(dc, t);
    const std::uint32_t raw = ColourToRaw(t, brush->colour);
    // The side bands leave out the top and bottom rows, which the first two bands cover. For a
    // rectangle one pixel high those two coincide and the side bands are inverted, so Intersect
    // drops them.
    const RECT bands[4] = {{f.left, f.top, f.right, f.top + 1},
                           {f.left, f.bottom - 1, f.right, f.bottom},
                           {f.left, f.top + 1, f.left + 1, f.bottom - 1},
                           {f.right - 1, f.top + 1, f.right, f.bottom - 1}};
    for (RECT band : bands) {
        if (Intersect(band, area)) {
            FillRaw(t, band, raw);
        }
    }
    Touched(t);
    return 1;
}

bool MoveToEx(HDC dc, int x, int y, POINT* previous) {
    if (dc == nullptr) {
        return false;
    }
    if (previous != nullptr) {
        *previous = dc->position;
    }
    dc->position = POINT{x, y};
    return true;
}

// Bresenham's line from the current position, with the end point left undrawn, so joined segments
// do not paint the shared pixel twice. From (0,0) to (3,1) it draws (0,0), (1,0) and (2,1).
bool LineTo(HDC dc, int x, int y) {
    if (dc == nullptr) {
        return false;
    }
    const Target t = TargetOf(dc);
    const RECT area = DrawingArea(dc, t);
    const std::uint32_t raw = ColourToRaw(t, dc->pen->colour);
    std::int32_t x0 = dc->position.x, y0 = dc->position.y;
    const std::int32_t dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    const std::int32_t dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    std::int32_t err = dx + dy;
    while (x0 != x || y0 != y) {
        // Clipping is done per pixel while the walk covers the whole line, so a clipped line keeps
        // the same steps as an unclipped one.
        if (x0 >= area.left && x0 < area.right && y0 >= area.top && y0 < area.bottom) {
            PutRaw(t, x0, y0, raw);
        }
        const std::int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    // The position moves to the end even when nothing was visible, so the next LineTo continues
    // from there.
    dc->position = POINT{x, y};
    Touched(t);
    return true;
}

int GetDeviceCaps(HDC dc, int index) {
    if (dc == nullptr) {
        return 0;
    }
    // The answers describe the display for any DC, memory DCs included, and not the bitmap
    // selected into it.
    const ScreenView screen = GetScreenView();
    const bool paletted = screen.bitCount <= 8;
    switch (index) {
    case HORZRES:
        return int(screen.width);
    case VERTRES:
        return int(screen.height);
    case BITSPIXEL:
        return int(screen.bitCount);
    case PLANES:
        return 1;
    case NUMCOLORS:
        // Displays deeper than 8 bits report -1, GDI's way of saying that there is no fixed number
        // of colours.
        return paletted || State().staticColours ? 20 : -1;
    case RASTERCAPS:
        return paletted ? RC_PALETTE : 0;
    case SIZEPALETTE:
        return paletted || State().staticColours ? 256 : 0;
    default:
        return 0;
    }
}

// ---- Palettes ----

HPALETTE CreatePalette(std::uint16_t version, std::uint16_t count, const PALETTEENTRY* entries) {
    if (version != 0x300 || count == 0 || entries == nullptr) {
        return 0;
    }
    auto& state = State();
    const HPALETTE id = state.nextPalette++;
    state.palettes[id].entries.assign(entries, entries + count);
    ++state.live;
    return id;
}

// Being selected does not protect a palette. A DC may keep the id of a deleted one, so code that
// follows dc->palette must accept null from FindPalette.
bool DeleteObject(HPALETTE palette) {
    if (palette == kDefaultPalette) {
        return false;
    }
    auto& state = State();
    if (state.palettes.erase(palette) == 0) {
        return false;
    }
    --state.live;
    return true;
}

std::uint32_t GetPaletteEntries(HPALETTE palette, std::uint32_t start, std::uint32_t count, PALETTEENTRY* out) {
    const PaletteObject* p = FindPalette(palette);
    if (p == nullptr) {
        return 0;
    }
    const auto size = std::uint32_t(p->entries.size());
    // A null buffer asks for the number of entries, whatever start and count say.
    if (out == nullptr) {
        return size;
    }
    if (start >= size) {
        return 0;
    }
    const std::uint32_t n = std::min(count, size - start);
    std::copy_n(p->entries.begin() + start, n, out);
    return n;
}

std::uint32_t SetPaletteEntries(HPALETTE palette, std::uint32_t start, std::uint32_t count,
                                const PALETTEENTRY* entries) {
    PaletteObject* p = FindPalette(palette);
    // The default palette is shared by new DCs and cannot be altered here.
    if (p == nullptr || entries == nullptr || start >= p->entries.size() || palette == kDefaultPalette) {
        return 0;
    }
    const std::uint32_t n = std::min(count, std::uint32_t(p->entries.size()) - start);
    std::copy_n(entries, n, p->entries.begin() + start);
    return n;
}

bool AnimatePalette(HPALETTE palette, std::uint32_t start, std::uint32_t count, const PALETTEENTRY* entries) {
    PaletteObject* p = FindPalette(palette);
    if (p == nullptr || entries == nullptr || start >= p->entries.size()) {
        return false;
    }
    const std::uint32_t n = std::min(count, std::uint32_t(p->entries.size()) - start);
    // Only entries the palette reserved for animation change.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (p->entries[start + i].peFlags & PC_RESERVED) {
            // The whole entry is replaced, flags included, so a new entry without PC_RESERVED
            // cannot be animated again.
            p->entries[start + i] = entries[i];
        }
    }
    return true;
}

// The colour's top byte is ignored, and among equally near entries the lowest index wins.
std::uint32_t GetNearestPaletteIndex(HPALETTE palette, COLORREF colour) {
    const PaletteObject* p = FindPalette(palette);
    if (p == nullptr) {
        return CLR_INVALID;
    }
    const std::uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    std::uint32_t best = 0, bestDistance = 0xFFFFFFFF;
    for (std::uint32_t i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        const std::uint32_t d = Distance(r, g, b, e.peRed, e.peGreen, e.peBlue);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

bool UnrealizeObject(HPALETTE palette) {
    return FindPalette(palette) != nullptr;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool) {
    if (dc == nullptr || FindPalette(palette) == nullptr) {
        return 0;
    }
    const HPALETTE previous = dc->palette;
    dc->palette = palette;
    return previous;
}

// Nothing is mapped to hardware: on displays of 8 bits or less the result is just the size of the
// DC's palette, or 0 if that palette has been deleted.
std::uint32_t RealizePalette(HDC dc) {
    if (dc == nullptr || GetScreenView().bitCount > 8) {
        return 0;
    }
    const PaletteObject* p = FindPalette(dc->palette);
    return p != nullptr ? std::uint32_t(p->entries.size()) : 0;
}

std::uint32_t GetSystemPaletteEntries(HDC dc, std::uint32_t start, std::uint32_t count, PALETTEENTRY* out) {
    // The displays we offer have no hardware palette; a test's stand-in has the usual twenty statics
    // at both ends and a grey ramp between.
    if (dc == nullptr || !State().staticColours || start >= 256) {
        return 0;
    }
    static const PALETTEENTRY kStatics[20] = {
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}};
    const std::uint32_t n = std::min(count, 256 - start);
    for (std::uint32_t i = 0; i < n && out != nullptr; ++i) {
        const std::uint32_t at = start + i;
        // Indices 0 to 9 take the first ten statics and 246 to 255 take the last ten, since 246 -
        // 236 is 10 and 255 - 236 is 19. An index between them becomes a grey of its own value.
        // With a null buffer only the count is returned.
        out[i] = at < 10     ? kStatics[at]
                 : at >= 246 ? kStatics[at - 236]
                             : PALETTEENTRY{std::uint8_t(at), std::uint8_t(at), std::uint8_t(at), 0};
    }
    return n;
}

std::uint32_t GetSystemPaletteUse(HDC dc) {
    return dc != nullptr && State().staticColours ? SYSPAL_STATIC : SYSPAL_ERROR;
}

// Switches the shared state for later calls, so a test that turns it on should turn it off again
// before others run.
void GdiTestSetStaticColours(bool on) {
    State().staticColours = on;
}

// Comparing this count before and after a piece of work shows whether it freed the objects it
// made.
std::uint32_t GdiTestLiveObjects() {
    return State().live;
}

} // namespace platform
