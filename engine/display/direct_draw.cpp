/*
 * Owns the one DirectDraw device and the stored primary surface, and makes the system-memory
 * surfaces that offscreen canvases draw into. DisplayInit must succeed before modes, surfaces or
 * blits work; DisplaySetMode then replaces the stored primary, which DisplayGetPrimary lends out.
 * The module state also holds one surface description that several calls clear and refill, so its
 * contents belong to the latest of them. Surface records are owned by the caller and go back
 * through DisplayReleaseSurface.
 */
#include "engine/display/direct_draw.h"

#include "engine/core/error_handler.h"
#include "engine/core/memory_handles.h"
#include "engine/display/dib_bitmap.h"

using namespace platform;

namespace {

// The creation result starts as a failure, so the layer counts as inactive until DisplayInit has
// run.
struct DisplayState {
    DirectDraw* device = nullptr;
    DirectDrawSurface* primary = nullptr;
    HRESULT created = E_FAIL;
    DDSURFACEDESC desc;
    HWND window = 0;
    bool surfaceFailureReported = false;
};

DisplayState g_display;

void ClearDescription() {
    // Fields left from an earlier call would be taken as part of the next request, so everything
    // is cleared. DirectDraw checks dwSize, which therefore has to be set again each time.
    g_display.desc = DDSURFACEDESC{};
    g_display.desc.dwSize = kDdSurfaceDescSize;
}

void ReleasePrimary() {
    if (g_display.primary != nullptr) {
        g_display.primary->Release();
        g_display.primary = nullptr;
    }
}

// Offscreen pixel formats by requested depth; other depths leave the format cleared.
struct DepthFormat {
    std::uint16_t depth;
    std::uint32_t flags, bits, r, g, b, alpha;
};
// Depths 15 and 16 both store 16 bits a pixel and differ in their masks: 15 gives green five bits
// (0x03E0), 16 gives it six (0x07E0).
constexpr DepthFormat kDepthFormats[] = {
    {1, DDPF_PALETTEINDEXED1 | DDPF_RGB, 1, 0, 0, 0, 0}, {2, DDPF_PALETTEINDEXED2 | DDPF_RGB, 2, 0, 0, 0, 0},
    {4, DDPF_PALETTEINDEXED4 | DDPF_RGB, 4, 0, 0, 0, 0}, {8, DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0},
    {15, DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},  {16, DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
    {24, DDPF_RGB, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
};

DDPIXELFORMAT FormatForDepth(std::uint16_t depth) {
    DDPIXELFORMAT f;
    f.dwSize = kDdPixelFormatSize;
    for (const DepthFormat& d : kDepthFormats) {
        if (d.depth == depth) {
            f.dwFlags = d.flags;
            f.dwRGBBitCount = d.bits;
            f.dwRBitMask = d.r;
            f.dwGBitMask = d.g;
            f.dwBBitMask = d.b;
            f.dwRGBAlphaBitMask = d.alpha;
        }
    }
    return f;
}

// Carries the wanted mode into the enumeration callback and the answer back out, through the
// context pointer.
struct ModeQuery {
    std::uint32_t width, height, bits;
    bool found = false;
};

std::uint32_t MatchMode(const DDSURFACEDESC* mode, void* context) {
    auto* q = static_cast<ModeQuery*>(context);
    if (mode->dwWidth == q->width && mode->dwHeight == q->height && mode->ddpfPixelFormat.dwRGBBitCount == q->bits) {
        q->found = true;
        // One match is enough, so the enumeration stops here; otherwise it goes on to the next
        // mode.
        return DDENUMRET_CANCEL;
    }
    return DDENUMRET_OK;
}

} // namespace

void DisplayReset() {
    // The release has to come before the state is overwritten, or the device and primary pointers
    // would be lost with their references still held.
    DisplayRelease();
    g_display = DisplayState{};
}

void DisplaySetWindow(HWND window) {
    g_display.window = window;
}

std::uint16_t DisplayInit() {
    // COM needs no start here: the device is our own. A device from an earlier start is given back
    // first: only one can exist, so keeping it would leave the layer unable to start again.
    DisplayRelease();
    g_display.created = E_FAIL;
    g_display.created = DirectDrawCreate(nullptr, &g_display.device);
    return DisplayIsActive();
}

std::uint16_t DisplayIsActive() {
    return Succeeded(g_display.created) && g_display.device != nullptr ? 1 : 0;
}

std::uint16_t DisplaySetCooperation(std::uint16_t mode) {
    if (!DisplayIsActive()) {
        return 0;
    }
    const std::uint32_t flags = mode == 1 ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) : DDSCL_NORMAL;
    return Succeeded(g_display.device->SetCooperativeLevel(g_display.window, flags)) ? 1 : 0;
}

std::uint16_t DisplayModeSupported(std::uint16_t width, std::uint16_t height, std::uint16_t depth) {
    if (!DisplayIsActive()) {
        return 0;
    }
    ModeQuery query{width, height, depth};
    g_display.device->EnumDisplayModes(0, nullptr, &query, MatchMode);
    return query.found ? 1 : 0;
}

std::uint16_t DisplayGetDepth() {
    if (!DisplayIsActive()) {
        return 0;
    }
    ClearDescription();
    g_display.desc.dwFlags = DDSD_PIXELFORMAT;
    if (!Succeeded(g_display.device->GetDisplayMode(&g_display.desc))) {
        return 0;
    }
    const DDPIXELFORMAT& f = g_display.desc.ddpfPixelFormat;
    // The bit count alone cannot tell 5-5-5 from 5-6-5, since both report 16; the masks decide.
    if (f.dwRGBBitCount == 16 && f.dwRBitMask == 0x7C00 && f.dwGBitMask == 0x03E0 && f.dwBBitMask == 0x001F) {
        return 15;
    }
    return std::uint16_t(f.dwRGBBitCount);
}

std::uint16_t DisplaySetMode(std::int16_t width, std::int16_t height, std::uint16_t depth) {
    if (!DisplayIsActive() || width <= 0 || height <= 0) {
        return 0;
    }
    if (!Succeeded(g_display.device->SetDisplayMode(std::uint32_t(width), std::uint32_t(height), depth))) {
        return 0;
    }
    // The old primary goes only after the mode change has succeeded, so a refused mode leaves it
    // in use. It must go before the next call, which overwrites the stored pointer. If the new
    // primary cannot be made, the stored pointer stays null.
    ReleasePrimary();
    return DisplayCreatePrimary(&g_display.primary);
}

// The caller owns the surface it receives. On success the shared description holds the surface's
// real properties; if they cannot be read, the surface is released and the pointer is null again.
std::uint16_t DisplayCreatePrimary(DirectDrawSurface** surface) {
    if (!DisplayIsActive() || surface == nullptr) {
        return 0;
    }
    ClearDescription();
    g_display.desc.dwFlags = DDSD_CAPS;
    g_display.desc.ddsCaps = DDSCAPS_PRIMARYSURFACE;
    *surface = nullptr;
    if (!Succeeded(g_display.device->CreateSurface(&g_display.desc, surface))) {
        return 0;
    }
    if (!Succeeded((*surface)->GetSurfaceDesc(&g_display.desc))) {
        (*surface)->Release();
        *surface = nullptr;
        return 0;
    }
    return 1;
}

// No reference is added: the caller borrows the pointer and must fetch it again after
// DisplaySetMode or DisplayRelease, which release the surface. Until a DisplaySetMode has
// succeeded there is no stored primary and the answer is 0.
std::uint16_t DisplayGetPrimary(DirectDrawSurface** surface) {
    if (!DisplayIsActive() || surface == nullptr) {
        return 0;
    }
    *surface = g_display.primary;
    return g_display.primary != nullptr ? 1 : 0;
}

// The record must be new or already released, because its header pointer is overwritten without
// being freed. The header comes first, then the surface, then its pixel address and pitch; a
// failure after the header goes through DisplayReleaseSurface, which copes with a partly filled
// record.
std::uint16_t DisplayCreateSurface(DisplaySurfaceRecord* record, std::uint16_t depth, std::int16_t width,
                                   std::int16_t height) {
    g_display.surfaceFailureReported = false;
    if (!DisplayIsActive() || record == nullptr || width <= 0 || height <= 0) {
        return 0;
    }
    record->header = static_cast<std::uint8_t*>(MemAlloc(kDibHeaderBlockSize));
    if (record->header == nullptr) {
        ReportErrorCode(kErrorCanvas, kErrorFatal, 3);
        // Lets the caller see that this failure has already been reported, so that it need not
        // report it twice.
        g_display.surfaceFailureReported = true;
        return 0;
    }
    ClearDescription();
    DDSURFACEDESC& d = g_display.desc;
    d.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    d.dwWidth = std::uint32_t(width);
    d.dwHeight = std::uint32_t(height);
    d.ddsCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.ddpfPixelFormat = FormatForDepth(depth);

    // Every step is checked; a failure gives back what was made.
    auto fail = [record]() -> std::uint16_t {
        DisplayReleaseSurface(record);
        return 0;
    };
    if (!Succeeded(g_display.device->CreateSurface(&d, &record->surface))) {
        return fail();
    }
    // Reading the description back replaces the requested format with the one actually made, and
    // the header below takes its bit count from that. A request for depth 15 gives 16.
    if (!Succeeded(record->surface->GetSurfaceDesc(&d))) {
        return fail();
    }
    BITMAPINFOHEADER h;
    h.biSize = kBitmapInfoHeaderSize;
    h.biWidth = width;
    // A height of 480 is stored as -480, which makes DibRow count rows from the start of the
    // pixels.
    h.biHeight = -height; // top-down rows
    h.biPlanes = 1;
    h.biBitCount = std::uint16_t(d.ddpfPixelFormat.dwRGBBitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = 0;
    h.biXPelsPerMeter = 1000;
    h.biYPelsPerMeter = 1000;
    h.biClrUsed = 256;
    h.biClrImportant = 0;
    DibWriteHeader(record->header, h);
    record->dc = nullptr;

    // A system-memory surface keeps its address, so the pixels are written later without a lock.
    DDSURFACEDESC locked;
    locked.dwSize = kDdSurfaceDescSize;
    if (!Succeeded(record->surface->Lock(nullptr, &locked, DDLOCK_WAIT))) {
        return fail();
    }
    record->pixels = locked.lpSurface;
    // The pitch is kept apart from the header because the surface may pad its rows beyond what
    // DibStride works out from the width.
    record->pitch = locked.lPitch;
    // The lock is held just long enough to learn the address; a surface left locked could not be
    // blitted.
    record->surface->Unlock(nullptr);
    return record->surface != nullptr ? 1 : 0;
}

// Each part is tested and then cleared, so a partly made record can be released, and releasing
// twice does nothing the second time.
std::uint16_t DisplayReleaseSurface(DisplaySurfaceRecord* record) {
    if (record == nullptr) {
        return 1;
    }
    if (record->dc != nullptr) {
        DeleteDC(record->dc);
    }
    if (record->surface != nullptr) {
        record->surface->Release();
    }
    record->surface = nullptr;
    record->dc = nullptr;
    record->pixels = nullptr;
    record->pitch = 0;
    if (record->header != nullptr) {
        MemFree(&record->header);
        record->header = nullptr;
    }
    return 1;
}

// Copies without scaling or clipping. Negative targets are refused because the coordinates are
// passed on unsigned; the caller must keep both rectangles inside their surfaces.
std::uint16_t DisplayBlitFast(DirectDrawSurface* destination, int x, int y, int width, int height,
                              DirectDrawSurface* source, int srcX, int srcY) {
    if (!DisplayIsActive() || destination == nullptr || source == nullptr || x < 0 || y < 0) {
        return 0;
    }
    // Right and bottom are exclusive: 30 x 40 pixels from (10, 20) gives 10, 20, 40, 60.
    const RECT rect{srcX, srcY, srcX + width, srcY + height};
    HRESULT hr;
    do {
        hr = destination->BltFast(std::uint32_t(x), std::uint32_t(y), source, &rect, DDBLTFAST_WAIT);
        if (hr == DDERR_SURFACELOST) {
            // The restore's answer stands for the blit: this frame's copy is lost, the next draws again.
            ClearDescription();
            g_display.desc.dwFlags = DDSD_HEIGHT;
            g_display.device->GetDisplayMode(&g_display.desc);
            hr = destination->Restore();
        }
    } while (hr == DDERR_WASSTILLDRAWING);
    return Succeeded(hr) ? 1 : 0;
}

bool DisplayLastSurfaceFailureReported() {
    return g_display.surfaceFailureReported;
}

void DisplayRelease() {
    // The primary was made by the device, so it is released first. The window is kept, unlike in
    // DisplayReset, so a later DisplayInit can go on using it.
    ReleasePrimary();
    if (g_display.device != nullptr) {
        g_display.device->Release();
        g_display.device = nullptr;
    }
    g_display.created = E_FAIL;
}

// The reference is to the live shared state: a later DisplayGetDepth, surface creation or
// lost-surface restore changes what it shows, so copy any value that must last.
const DDSURFACEDESC& DisplaySharedDescription() {
    return g_display.desc;
}
