#pragma once

// The display service as the program expects DirectDraw to give it: virtual display modes, a primary
// surface that is the screen, system-memory offscreen surfaces with a fixed address, locks and fast
// blits. Numbers (flags, result codes) have DirectDraw's own values. There is one display device.
//
// The screen is a pixel buffer of the current mode. With the real backend it is shown through an SDL
// streaming texture at a fixed logical size, scaled by whole numbers with nearest filtering; headless, it
// is only a buffer that tests read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi_types.h"

namespace platform {

using HRESULT = std::int32_t;

inline constexpr HRESULT DD_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DDERR_INVALIDMODE = static_cast<HRESULT>(0x88760050u);
inline constexpr HRESULT DDERR_INVALIDPIXELFORMAT = static_cast<HRESULT>(0x88760091u);
inline constexpr HRESULT DDERR_INVALIDRECT = static_cast<HRESULT>(0x88760096u);
inline constexpr HRESULT DDERR_NOEXCLUSIVEMODE = static_cast<HRESULT>(0x887600E1u);
inline constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);
inline constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2u);
inline constexpr HRESULT DDERR_WASSTILLDRAWING = static_cast<HRESULT>(0x8876021Cu);
inline constexpr HRESULT DDERR_NOTLOCKED = static_cast<HRESULT>(0x88760248u);

inline bool Succeeded(HRESULT hr) {
    return hr >= 0;
}

// Cooperative levels.
inline constexpr std::uint32_t DDSCL_FULLSCREEN = 0x01;
inline constexpr std::uint32_t DDSCL_NORMAL = 0x08;
inline constexpr std::uint32_t DDSCL_EXCLUSIVE = 0x10;

// Surface description fields.
inline constexpr std::uint32_t DDSD_CAPS = 0x1;
inline constexpr std::uint32_t DDSD_HEIGHT = 0x2;
inline constexpr std::uint32_t DDSD_WIDTH = 0x4;
inline constexpr std::uint32_t DDSD_PITCH = 0x8;
inline constexpr std::uint32_t DDSD_LPSURFACE = 0x800;
inline constexpr std::uint32_t DDSD_PIXELFORMAT = 0x1000;

inline constexpr std::uint32_t DDSCAPS_OFFSCREENPLAIN = 0x40;
inline constexpr std::uint32_t DDSCAPS_PRIMARYSURFACE = 0x200;
inline constexpr std::uint32_t DDSCAPS_SYSTEMMEMORY = 0x800;

inline constexpr std::uint32_t DDPF_PALETTEINDEXED4 = 0x08;
inline constexpr std::uint32_t DDPF_PALETTEINDEXED8 = 0x20;
inline constexpr std::uint32_t DDPF_RGB = 0x40;
inline constexpr std::uint32_t DDPF_PALETTEINDEXED1 = 0x800;
inline constexpr std::uint32_t DDPF_PALETTEINDEXED2 = 0x1000;

inline constexpr std::uint32_t DDLOCK_WAIT = 0x1;
inline constexpr std::uint32_t DDBLTFAST_WAIT = 0x10;

inline constexpr std::uint32_t DDENUMRET_CANCEL = 0;
inline constexpr std::uint32_t DDENUMRET_OK = 1;

inline constexpr std::uint32_t kDdSurfaceDescSize = 108;
inline constexpr std::uint32_t kDdPixelFormatSize = 32;

struct DDPIXELFORMAT {
    std::uint32_t dwSize = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwFourCC = 0;
    std::uint32_t dwRGBBitCount = 0;
    std::uint32_t dwRBitMask = 0;
    std::uint32_t dwGBitMask = 0;
    std::uint32_t dwBBitMask = 0;
    std::uint32_t dwRGBAlphaBitMask = 0;
};

struct DDSURFACEDESC {
    std::uint32_t dwSize = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwHeight = 0;
    std::uint32_t dwWidth = 0;
    std::int32_t lPitch = 0;
    std::uint32_t dwRefreshRate = 0;
    void* lpSurface = nullptr;
    DDPIXELFORMAT ddpfPixelFormat;
    std::uint32_t ddsCaps = 0;
};

class DirectDrawSurface;

using EnumModesCallback = std::uint32_t (*)(const DDSURFACEDESC* mode, void* context);

// The display device. Only one exists at a time; DirectDrawCreate answers E_FAIL while another lives.
class DirectDraw {
public:
    // window is the program's window id; the stand-in only records it.
    HRESULT SetCooperativeLevel(std::uint32_t window, std::uint32_t flags);
    HRESULT EnumDisplayModes(std::uint32_t flags, const DDSURFACEDESC* filter, void* context,
                             EnumModesCallback callback);
    HRESULT GetDisplayMode(DDSURFACEDESC* desc);
    HRESULT SetDisplayMode(std::uint32_t width, std::uint32_t height, std::uint32_t bitCount);
    HRESULT CreateSurface(const DDSURFACEDESC* desc, DirectDrawSurface** out);
    std::uint32_t Release();

private:
    friend HRESULT DirectDrawCreate(const void* guid, DirectDraw** out);
    DirectDraw() = default;
    std::uint32_t cooperation_ = 0;
};

// guid must be null (the default display device).
HRESULT DirectDrawCreate(const void* guid, DirectDraw** out);

struct SurfacePixels; // the pixel store behind a surface (shared by the primary and window DCs)

class DirectDrawSurface {
public:
    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc);
    // rect must be null (the whole surface). The address stays the same for the surface's life.
    HRESULT Lock(const RECT* rect, DDSURFACEDESC* desc, std::uint32_t flags);
    HRESULT Unlock(void* rect);
    // Copies srcRect of src to (x, y) of this surface; both rectangles must lie inside their surfaces.
    HRESULT BltFast(std::uint32_t x, std::uint32_t y, DirectDrawSurface* src, const RECT* srcRect, std::uint32_t flags);
    HRESULT Restore();
    HRESULT IsLost() const;
    std::uint32_t AddRef();
    std::uint32_t Release();

    bool IsPrimary() const { return primary_; }
    // Loses the surface as a mode change or another program would.
    void MarkLost() { lost_ = true; }
    // The stand-in's own accessors, for the GDI layer and tests.
    std::uint8_t* Pixels() const;
    std::int32_t Pitch() const;
    std::uint32_t Width() const;
    std::uint32_t Height() const;
    std::uint32_t BitCount() const;

private:
    friend class DirectDraw;
    DirectDrawSurface() = default;
    std::shared_ptr<SurfacePixels> pixels_;
    DDPIXELFORMAT format_;
    bool primary_ = false;
    bool lost_ = false;
    std::uint32_t locks_ = 0;
    std::uint32_t refs_ = 1;
};

// A display mode as listed by the device.
struct DisplayModeInfo {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitCount = 16;
    std::uint32_t rMask = 0xF800;
    std::uint32_t gMask = 0x07E0;
    std::uint32_t bMask = 0x001F;
};

// The screen as the window DC and the presenter see it: the pixels of the current display mode.
struct ScreenView {
    std::uint8_t* pixels = nullptr;
    std::int32_t pitch = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t rMask = 0, gMask = 0, bMask = 0;
};
ScreenView GetScreenView();

// Notes that the screen's pixels changed; the next DisplayPresent shows them.
void MarkScreenChanged();

// Shows the screen in the window when it changed since the last call (real backend); headless it only
// counts presents. Callers that finish a frame call it; painting calls it too.
void DisplayPresent();

// The virtual desktop shows nothing but this program, so there is no user's desktop mode to keep: before
// any mode is set, the program may start it in the listed mode it is about to ask for, and the start-up
// check then finds nothing to change. Answers false (and changes nothing) for an unlisted mode or once
// a display mode has been set.
bool DisplayStartDesktopIn(std::uint32_t width, std::uint32_t height, std::uint32_t bitCount);

// Full-screen desktop or a window at whole-number scale (real backend); the default is windowed unless
// GP2_FULLSCREEN=1 is set.
void DisplaySetFullScreen(bool fullScreen);

} // namespace platform
