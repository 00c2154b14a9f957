/*
 * Emulates a DirectDraw device in plain memory: one display mode, one screen buffer, and surfaces
 * that either share that buffer or own their pixels. Programs create the device, choose a
 * cooperative level and mode, then draw by locking or copying. Drawing on a primary surface only
 * flags the screen as changed; a later present hands it to SDL, or merely counts it when headless.
 * A mode change replaces the screen buffer and marks the primary surfaces lost until they are
 * restored. Tests steer the same shared state with queued results and failures, and can save the
 * screen as a PNG.
 */
#include "platform/display.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>

#include "platform/backend.h"
#include "platform/display_internal.h"
#include "platform/display_testing.h"

namespace platform {

// Held through shared_ptr so that primary surfaces and the screen can be one buffer. A primary
// left over from an earlier mode keeps its old buffer alive, so its pointers still lead to real
// memory.
struct SurfacePixels {
    std::vector<std::uint8_t> bytes;
    std::int32_t pitch = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitCount = 0;
};

namespace {

// At 32 bits the longest row is 65536 bytes, so the pitch stays far within its signed 32-bit type.
constexpr std::uint32_t kMaxSurfaceSide = 16384;
constexpr HRESULT DDERR_WRONGMODE = static_cast<HRESULT>(0x8876024Bu);

// The mode and the screen belong together: code that changes mode must also replace or reset
// screen, or the size and colour masks would no longer fit the pixels.
struct DisplayState {
    std::vector<DisplayModeInfo> modes = DisplayDefaultModes();
    DisplayModeInfo mode = DisplayDefaultModes().front();
    // Null until first needed; Screen() then makes it in the current mode.
    std::shared_ptr<SurfacePixels> screen;
    bool deviceExists = false;
    bool modeSet = false; // a program has set a display mode since the start
    // Plain pointers that own nothing. A surface takes itself out when its last reference goes.
    std::vector<DirectDrawSurface*> surfaces;
    // While results are queued, each BltFast call takes one and copies nothing.
    std::deque<HRESULT> bltResults;
    std::deque<HRESULT> restoreResults;
    std::vector<DisplayFailPoint> failures;
    std::uint32_t bltCalls = 0;
    std::uint32_t restoreCalls = 0;
    std::uint32_t presents = 0;
    bool screenChanged = true;
};

DisplayState& State() {
    // Built at first use, so it is ready even for code that runs during static initialisation.
    static DisplayState state;
    return state;
}

// The listed mode of that size and depth, or null.
const DisplayModeInfo* FindListedMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitCount) {
    const auto& modes = State().modes;
    auto it = std::find_if(modes.begin(), modes.end(), [&](const DisplayModeInfo& m) {
        return m.width == width && m.height == height && m.bitCount == bitCount;
    });
    return it != modes.end() ? &*it : nullptr;
}

bool TakeFailure(DisplayFailPoint point) {
    auto& failures = State().failures;
    auto it = std::find(failures.begin(), failures.end(), point);
    if (it == failures.end()) {
        return false;
    }
    // Removes a single entry, so a failure queued twice strikes two calls.
    failures.erase(it);
    return true;
}

std::int32_t PitchFor(std::uint32_t width, std::uint32_t bitCount) {
    // Rows are padded to 8 bytes, so code that assumes width x bytes per pixel shows up in tests.
    const std::uint64_t rowBytes = (std::uint64_t(width) * bitCount + 7) / 8;
    return static_cast<std::int32_t>((rowBytes + 7) & ~std::uint64_t(7));
}

std::shared_ptr<SurfacePixels> MakePixels(std::uint32_t width, std::uint32_t height, std::uint32_t bitCount) {
    auto pixels = std::make_shared<SurfacePixels>();
    pixels->width = width;
    pixels->height = height;
    pixels->bitCount = bitCount;
    pixels->pitch = PitchFor(width, bitCount);
    pixels->bytes.assign(std::size_t(pixels->pitch) * height, 0);
    return pixels;
}

SurfacePixels& Screen() {
    auto& state = State();
    if (!state.screen) {
        state.screen = MakePixels(state.mode.width, state.mode.height, state.mode.bitCount);
    }
    return *state.screen;
}

DDPIXELFORMAT FormatOfMode(const DisplayModeInfo& mode) {
    DDPIXELFORMAT format;
    format.dwSize = kDdPixelFormatSize;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = mode.bitCount;
    format.dwRBitMask = mode.rMask;
    format.dwGBitMask = mode.gMask;
    format.dwBBitMask = mode.bMask;
    return format;
}

void DescribeMode(const DisplayModeInfo& mode, DDSURFACEDESC* desc) {
    *desc = DDSURFACEDESC{};
    desc->dwSize = kDdSurfaceDescSize;
    desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = mode.width;
    desc->dwHeight = mode.height;
    // Comes from the same function the buffers use, so the reported pitch matches a screen made in
    // this mode.
    desc->lPitch = PitchFor(mode.width, mode.bitCount);
    desc->ddpfPixelFormat = FormatOfMode(mode);
}

// Offscreen formats the device can make: RGB at 16, 24 or 32 bits, or palette indexes at 1-8 bits.
bool ValidOffscreenFormat(const DDPIXELFORMAT& format) {
    if (format.dwSize != kDdPixelFormatSize || (format.dwFlags & DDPF_RGB) == 0) {
        return false;
    }
    const std::uint32_t indexed =
        format.dwFlags & (DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 | DDPF_PALETTEINDEXED8);
    switch (format.dwRGBBitCount) {
    case 1:
        // The flag must match the depth exactly. An 8-bit format without its palette flag is
        // refused, and so is a 16-bit one that carries any of them.
        return indexed == DDPF_PALETTEINDEXED1;
    case 2:
        return indexed == DDPF_PALETTEINDEXED2;
    case 4:
        return indexed == DDPF_PALETTEINDEXED4;
    case 8:
        return indexed == DDPF_PALETTEINDEXED8;
    case 16:
    case 24:
    case 32:
        return indexed == 0;
    default:
        return false;
    }
}

} // namespace

std::vector<DisplayModeInfo> DisplayDefaultModes() {
    return {DisplayModeInfo{640, 480, 16, 0xF800, 0x07E0, 0x001F},
            DisplayModeInfo{800, 600, 16, 0xF800, 0x07E0, 0x001F}};
}

std::vector<DisplayModeInfo> DisplayModes555() {
    return {DisplayModeInfo{640, 480, 16, 0x7C00, 0x03E0, 0x001F},
            DisplayModeInfo{800, 600, 16, 0x7C00, 0x03E0, 0x001F}};
}

// ---- DirectDraw ----

HRESULT DirectDrawCreate(const void* guid, DirectDraw** out) {
    if (out == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    auto& state = State();
    // Only the default device is offered, and only one at a time: a second create fails until the
    // first is released. The queued failure is tested last, so a call refused for another reason
    // does not use it up.
    if (guid != nullptr || state.deviceExists || TakeFailure(DisplayFailPoint::Create)) {
        return E_FAIL;
    }
    state.deviceExists = true;
    *out = new DirectDraw();
    return DD_OK;
}

// The device has no reference count, so a single call destroys it. Surfaces live on, as they hold
// their own pixels.
std::uint32_t DirectDraw::Release() {
    State().deviceExists = false;
    delete this;
    return 0;
}

HRESULT DirectDraw::SetCooperativeLevel(std::uint32_t window, std::uint32_t flags) {
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    // Exclusive and full screen go together; normal excludes both.
    if (exclusive != fullScreen || (normal && exclusive) || (!normal && !exclusive)) {
        return DDERR_INVALIDPARAMS;
    }
    // Kept because SetDisplayMode works only at the exclusive level.
    cooperation_ = flags;
    DisplaySetPresentWindow(window);
    return DD_OK;
}

// Describes each mode that passes the filter to the callback. Stopping early is still a success.
// The callback must not change the mode list, as the loop is walking it.
HRESULT DirectDraw::EnumDisplayModes(std::uint32_t, const DDSURFACEDESC* filter, void* context,
                                     EnumModesCallback callback) {
    if (callback == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    for (const DisplayModeInfo& mode : State().modes) {
        if (filter != nullptr) {
            // A filter field counts only when its flag is set.
            if ((filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != mode.width) {
                continue;
            }
            if ((filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != mode.height) {
                continue;
            }
            if ((filter->dwFlags & DDSD_PIXELFORMAT) && filter->ddpfPixelFormat.dwRGBBitCount != mode.bitCount) {
                continue;
            }
        }
        DDSURFACEDESC desc;
        DescribeMode(mode, &desc);
        if (callback(&desc, context) == DDENUMRET_CANCEL) {
            break;
        }
    }
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(DDSURFACEDESC* desc) {
    // The caller must fill in dwSize beforehand; the description is overwritten only after that
    // check.
    if (desc == nullptr || desc->dwSize != kDdSurfaceDescSize) {
        return DDERR_INVALIDPARAMS;
    }
    DescribeMode(State().mode, desc);
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitCount) {
    if ((cooperation_ & DDSCL_EXCLUSIVE) == 0) {
        return DDERR_NOEXCLUSIVEMODE;
    }
    auto& state = State();
    const DisplayModeInfo* listed = FindListedMode(width, height, bitCount);
    if (listed == nullptr) {
        return DDERR_INVALIDMODE;
    }
    state.mode = *listed;
    state.modeSet = true;
    // A new buffer is made even when the mode stays the same, so existing primaries are lost then
    // too.
    state.screen = MakePixels(listed->width, listed->height, listed->bitCount);
    // A mode change takes the old screen away from every primary surface.
    for (DirectDrawSurface* surface : state.surfaces) {
        if (surface->IsPrimary()) {
            // The surface keeps its old pixels until Restore. After 640x480 to 800x600 the sizes
            // differ, so Restore refuses and the program must create a new primary.
            surface->lost_ = true;
        }
    }
    MarkScreenChanged();
    DisplayModeChanged(state.mode);
    return DD_OK;
}

// A primary surface takes its size and format from the current mode and ignores those in desc. An
// offscreen one needs a size, and uses the mode's format unless desc gives another.
HRESULT DirectDraw::CreateSurface(const DDSURFACEDESC* desc, DirectDrawSurface** out) {
    if (out == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *out = nullptr;
    if (desc == nullptr || desc->dwSize != kDdSurfaceDescSize || (desc->dwFlags & DDSD_CAPS) == 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (TakeFailure(DisplayFailPoint::CreateSurface)) {
        return DDERR_OUTOFMEMORY;
    }
    auto& state = State();
    auto* surface = new DirectDrawSurface();
    if (desc->ddsCaps & DDSCAPS_PRIMARYSURFACE) {
        // Makes sure the screen exists before its pointer is shared on the next line.
        Screen();
        surface->pixels_ = state.screen;
        surface->format_ = FormatOfMode(state.mode);
        surface->primary_ = true;
    } else {
        const std::uint32_t need = DDSD_WIDTH | DDSD_HEIGHT;
        if ((desc->dwFlags & need) != need || desc->dwWidth == 0 || desc->dwHeight == 0 ||
            desc->dwWidth > kMaxSurfaceSide || desc->dwHeight > kMaxSurfaceSide) {
            // Not yet in the surface list, so deleting it leaves no dangling entry.
            delete surface;
            return DDERR_INVALIDPARAMS;
        }
        DDPIXELFORMAT format = FormatOfMode(state.mode);
        if (desc->dwFlags & DDSD_PIXELFORMAT) {
            if (!ValidOffscreenFormat(desc->ddpfPixelFormat)) {
                delete surface;
                return DDERR_INVALIDPIXELFORMAT;
            }
            format = desc->ddpfPixelFormat;
        }
        surface->format_ = format;
        surface->pixels_ = MakePixels(desc->dwWidth, desc->dwHeight, format.dwRGBBitCount);
    }
    state.surfaces.push_back(surface);
    *out = surface;
    return DD_OK;
}

// ---- Surfaces ----

std::uint8_t* DirectDrawSurface::Pixels() const {
    return pixels_->bytes.data();
}
std::int32_t DirectDrawSurface::Pitch() const {
    return pixels_->pitch;
}
std::uint32_t DirectDrawSurface::Width() const {
    return pixels_->width;
}
std::uint32_t DirectDrawSurface::Height() const {
    return pixels_->height;
}
std::uint32_t DirectDrawSurface::BitCount() const {
    return pixels_->bitCount;
}

// Also answers for a lost surface. A lost primary then describes its old buffer, not the new mode.
HRESULT DirectDrawSurface::GetSurfaceDesc(DDSURFACEDESC* desc) {
    if (desc == nullptr || desc->dwSize != kDdSurfaceDescSize) {
        return DDERR_INVALIDPARAMS;
    }
    if (TakeFailure(DisplayFailPoint::GetSurfaceDesc)) {
        return E_FAIL;
    }
    *desc = DDSURFACEDESC{};
    desc->dwSize = kDdSurfaceDescSize;
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = pixels_->width;
    desc->dwHeight = pixels_->height;
    desc->lPitch = pixels_->pitch;
    desc->ddpfPixelFormat = format_;
    desc->ddsCaps = primary_ ? DDSCAPS_PRIMARYSURFACE : (DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    return DD_OK;
}

// Gives direct access to the whole surface; a partial rectangle is refused. One lock at a time is
// allowed, and while it is held BltFast refuses the surface as source or target.
HRESULT DirectDrawSurface::Lock(const RECT* rect, DDSURFACEDESC* desc, std::uint32_t) {
    if (rect != nullptr || desc == nullptr || desc->dwSize != kDdSurfaceDescSize) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_) {
        return DDERR_SURFACELOST;
    }
    if (locks_ != 0) {
        return DDERR_SURFACEBUSY;
    }
    if (TakeFailure(DisplayFailPoint::Lock)) {
        return E_FAIL;
    }
    // A failure queued for GetSurfaceDesc also comes out here. The lock is counted only
    // afterwards, so a failed Lock needs no Unlock.
    const HRESULT hr = GetSurfaceDesc(desc);
    if (!Succeeded(hr)) {
        return hr;
    }
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = pixels_->bytes.data();
    ++locks_;
    return DD_OK;
}

HRESULT DirectDrawSurface::Unlock(void*) {
    if (locks_ == 0) {
        return DDERR_NOTLOCKED;
    }
    --locks_;
    // Writes through the locked pointer cannot be seen, so each unlock of a primary counts as a
    // change.
    if (primary_) {
        MarkScreenChanged();
    }
    return DD_OK;
}

// Copies a rectangle between surfaces of equal depth, without scaling, clipping or colour
// conversion. A rectangle that does not fit entirely in both surfaces is an error.
HRESULT DirectDrawSurface::BltFast(std::uint32_t x, std::uint32_t y, DirectDrawSurface* src, const RECT* srcRect,
                                   std::uint32_t) {
    auto& state = State();
    // Counted before anything else, so refused and scripted calls are included.
    ++state.bltCalls;
    if (!state.bltResults.empty()) {
        const HRESULT hr = state.bltResults.front();
        state.bltResults.pop_front();
        return hr;
    }
    if (src == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (lost_ || src->lost_) {
        return DDERR_SURFACELOST;
    }
    if (locks_ != 0 || src->locks_ != 0) {
        return DDERR_SURFACEBUSY;
    }
    const SurfacePixels& from = *src->pixels_;
    SurfacePixels& to = *pixels_;
    if (from.bitCount != to.bitCount) {
        return DDERR_INVALIDPIXELFORMAT;
    }
    RECT r = srcRect != nullptr
                 ? *srcRect
                 : RECT{0, 0, static_cast<std::int32_t>(from.width), static_cast<std::int32_t>(from.height)};
    // An empty rectangle is refused too. The negative test comes first, which makes the unsigned
    // conversions after it exact.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || std::uint32_t(r.right) > from.width ||
        std::uint32_t(r.bottom) > from.height) {
        return DDERR_INVALIDRECT;
    }
    const std::uint32_t w = std::uint32_t(r.right - r.left);
    const std::uint32_t h = std::uint32_t(r.bottom - r.top);
    // Testing x first keeps the subtraction from wrapping, and avoids x + w, which could overflow.
    // In a width of 640, x = 600 leaves 40, so w = 100 is refused.
    if (x > to.width || y > to.height || w > to.width - x || h > to.height - y) {
        return DDERR_INVALIDRECT;
    }
    // Overlapping copies within one surface go from the far end, like memmove.
    const bool upward = pixels_ == src->pixels_ && y > std::uint32_t(r.top);
    const std::uint32_t bits = to.bitCount;
    for (std::uint32_t i = 0; i < h; ++i) {
        const std::uint32_t row = upward ? h - 1 - i : i;
        const std::uint8_t* s = from.bytes.data() + std::size_t(r.top + row) * from.pitch;
        std::uint8_t* d = to.bytes.data() + std::size_t(y + row) * to.pitch;
        if (bits >= 8) {
            const std::size_t bytes = bits / 8;
            // memmove, since a sideways move within one row overlaps as well.
            std::memmove(d + x * bytes, s + std::size_t(r.left) * bytes, w * bytes);
        } else {
            // Below 8 bits a pixel does not start on a byte, so pixels move one by one. The whole
            // row is read before any is written, in case source and target overlap.
            std::vector<std::uint32_t> line(w);
            for (std::uint32_t k = 0; k < w; ++k) {
                line[k] = GetPackedPixel(s, std::uint32_t(r.left) + k, bits);
            }
            for (std::uint32_t k = 0; k < w; ++k) {
                PutPackedPixel(d, x + k, bits, line[k]);
            }
        }
    }
    if (primary_) {
        MarkScreenChanged();
    }
    return DD_OK;
}

HRESULT DirectDrawSurface::Restore() {
    auto& state = State();
    ++state.restoreCalls;
    if (!state.restoreResults.empty()) {
        const HRESULT hr = state.restoreResults.front();
        state.restoreResults.pop_front();
        // A scripted success clears the lost mark but leaves the surface on the buffer it had.
        if (Succeeded(hr)) {
            lost_ = false;
        }
        return hr;
    }
    // True after a mode change or a screen reset. The primary moves to the new buffer only if size
    // and depth are unchanged. Any other lost surface comes back with its pixels intact.
    if (primary_ && pixels_ != state.screen) {
        // The screen may have been reset and not yet made again, and the comparison below needs
        // it.
        Screen();
        if (state.screen->width != pixels_->width || state.screen->height != pixels_->height ||
            state.screen->bitCount != pixels_->bitCount) {
            return DDERR_WRONGMODE;
        }
        pixels_ = state.screen;
    }
    lost_ = false;
    return DD_OK;
}

HRESULT DirectDrawSurface::IsLost() const {
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

std::uint32_t DirectDrawSurface::AddRef() {
    return ++refs_;
}

std::uint32_t DirectDrawSurface::Release() {
    if (--refs_ != 0) {
        return refs_;
    }
    auto& surfaces = State().surfaces;
    // Must come before the delete, or the next mode change would write to a dead surface. After a
    // test reset the surface is no longer listed and nothing is erased.
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), this), surfaces.end());
    delete this;
    return 0;
}

// ---- The screen ----

ScreenView GetScreenView() {
    SurfacePixels& screen = Screen();
    const DisplayModeInfo& mode = State().mode;
    ScreenView view;
    view.pixels = screen.bytes.data();
    view.pitch = screen.pitch;
    view.width = screen.width;
    view.height = screen.height;
    view.bitCount = screen.bitCount;
    view.rMask = mode.rMask;
    view.gMask = mode.gMask;
    view.bMask = mode.bMask;
    return view;
}

// Picks the mode the desktop starts in, which is possible only until the program sets one itself.
// False also means the mode is not listed. Asking for the current mode succeeds and keeps the
// screen's contents.
bool DisplayStartDesktopIn(std::uint32_t width, std::uint32_t height, std::uint32_t bitCount) {
    auto& state = State();
    if (state.modeSet) {
        return false;
    }
    const DisplayModeInfo* m = FindListedMode(width, height, bitCount);
    if (m == nullptr) {
        return false;
    }
    if (state.mode.width != width || state.mode.height != height || state.mode.bitCount != bitCount) {
        state.mode = *m;
        state.screen.reset();
    }
    return true;
}

void MarkScreenChanged() {
    State().screenChanged = true;
}

void DisplayPresent() {
    auto& state = State();
    // However many drawing calls came since the last present, they lead to one; with no change
    // nothing is shown or counted.
    if (!state.screenChanged) {
        return;
    }
    state.screenChanged = false;
    // Counted when headless too, so tests can check presents without a window.
    ++state.presents;
    if (!IsHeadless()) {
        SdlPresentScreen(GetScreenView());
    }
}

void DisplaySetFullScreen(bool fullScreen) {
    if (!IsHeadless()) {
        SdlSetFullScreen(fullScreen);
    }
}

// ---- Test controls ----

void DisplayTestReset() {
    auto& state = State();
    // Surfaces still alive belong to a test that forgot them; they keep working on their own pixels.
    state.surfaces.clear();
    state.modes = DisplayDefaultModes();
    state.mode = state.modes.front();
    state.screen.reset();
    state.deviceExists = false;
    state.modeSet = false;
    state.bltResults.clear();
    state.restoreResults.clear();
    state.failures.clear();
    state.bltCalls = 0;
    state.restoreCalls = 0;
    state.presents = 0;
    // The first present after a reset therefore counts even if nothing was drawn.
    state.screenChanged = true;
}

void DisplayTestSetModes(const std::vector<DisplayModeInfo>& modes) {
    auto& state = State();
    state.modes = modes;
    // An empty list keeps the current mode and screen, but every later SetDisplayMode then fails
    // with DDERR_INVALIDMODE.
    if (!modes.empty()) {
        state.mode = modes.front();
        state.screen.reset();
    }
}

// Results are added behind those still waiting, and each BltFast call takes one.
void DisplayTestQueueBltResults(const std::vector<HRESULT>& results) {
    State().bltResults.insert(State().bltResults.end(), results.begin(), results.end());
}

void DisplayTestQueueRestoreResults(const std::vector<HRESULT>& results) {
    State().restoreResults.insert(State().restoreResults.end(), results.begin(), results.end());
}

void DisplayTestLoseSurfaces() {
    // Offscreen surfaces are lost too, unlike in a mode change.
    for (DirectDrawSurface* surface : State().surfaces) {
        surface->MarkLost();
    }
}

void DisplayTestFailNext(DisplayFailPoint point) {
    State().failures.push_back(point);
}

std::uint32_t DisplayTestBltCalls() {
    return State().bltCalls;
}
std::uint32_t DisplayTestRestoreCalls() {
    return State().restoreCalls;
}
std::uint32_t DisplayTestPresentCount() {
    return State().presents;
}
std::uint32_t DisplayTestLiveSurfaces() {
    return static_cast<std::uint32_t>(State().surfaces.size());
}

// Covers the visible pixels only, leaving out the padding at the end of each row. Each row
// continues the checksum of the one before, so the result equals one run over all rows joined
// together.
std::uint32_t DisplayTestScreenChecksum() {
    const ScreenView view = GetScreenView();
    const std::size_t rowBytes = (std::size_t(view.width) * view.bitCount + 7) / 8;
    std::uint32_t crc = 0;
    for (std::uint32_t y = 0; y < view.height; ++y) {
        crc = Crc32(view.pixels + std::size_t(y) * view.pitch, rowBytes, crc);
    }
    return crc;
}

bool DisplayTestWriteScreenPng(const std::string& path) {
    const ScreenView view = GetScreenView();
    if (view.bitCount != 16) {
        return false;
    }
    return WritePng16(path, view.pixels, view.pitch, view.width, view.height, view.rMask, view.gMask, view.bMask);
}

// ---- PNG ----

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
    // The table holds the effect of each byte value, worked out once at the first call.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

namespace {

// PNG numbers, and the checksum that ends a zlib stream, have the high byte first.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    // The length counts the data alone, while the checksum at the end covers the four type letters
    // as well.
    PutBe32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBe32(out, Crc32(body.data(), body.size()));
}

// Expands a masked channel to 8 bits.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    // Without this, the loop below would search for a set bit for ever.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const std::uint32_t max = mask >> shift;
    // Scales so that a full channel becomes 255. For mask 0x07E0 the shift is 5 and max is 63;
    // pixel 0x0400 holds 32, which gives 32 * 255 / 63 = 129.
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

// Writes 16-bit pixels as an 8-bit RGB PNG, using the masks to split the channels, so both 565 and
// 555 screens work. Returns false if the file could not be written or put in place.
bool WritePng16(const std::string& path, const std::uint8_t* pixels, std::int32_t pitch, std::uint32_t width,
                std::uint32_t height, std::uint32_t rMask, std::uint32_t gMask, std::uint32_t bMask) {
    // Scanlines with filter byte 0, then a zlib stream of stored deflate blocks: no compressor needed.
    std::vector<std::uint8_t> raw;
    raw.reserve((std::size_t(width) * 3 + 1) * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        // Steps by pitch rather than width, which skips the padding between rows.
        const std::uint8_t* row = pixels + std::ptrdiff_t(y) * pitch;
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint16_t p;
            // Copied bytewise, so the row need not be aligned for 16-bit reads.
            std::memcpy(&p, row + x * 2, 2);
            raw.push_back(Channel(p, rMask));
            raw.push_back(Channel(p, gMask));
            raw.push_back(Channel(p, bMask));
        }
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    // A stored block has a 16-bit length, so it holds at most 65535 bytes. A 640x480 picture is
    // 1921 * 480 = 922080 bytes, which makes 14 full blocks and one of 4590. Running the body
    // first gives even empty data its closing block.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        // Only the last block carries the final mark.
        z.push_back(pos + n == raw.size() ? 1 : 0);
        z.push_back(std::uint8_t(n));
        z.push_back(std::uint8_t(n >> 8));
        // The length is followed by its bitwise complement, low byte first, which decoders check.
        z.push_back(std::uint8_t(~n));
        z.push_back(std::uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    // The Adler-32 checksum that closes a zlib stream. It covers the raw scanlines, not the block
    // headers.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, (b << 16) | a);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> ihdr;
    PutBe32(ihdr, width);
    PutBe32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});

    // Written beside the target and renamed at the end, so a failed write leaves an existing
    // picture at path as it was.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        out.close(); // the last bytes reach the file only here, so a full disk shows only here
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace platform
