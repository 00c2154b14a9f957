/*
 * Keeps drawing targets (printer or display DCs, memory bitmaps, offscreen pixels, windows) as
 * named handle records and copies rectangles between them. Callers work in global coordinates; a
 * record's bounds say where its pixels lie there, so subtracting the bounds' corner gives the DC
 * or surface position. Creation fills a record by kind and names it last, and the public calls
 * reach records through a scoped lock that checks that name. Blits run as begin, any number of
 * rectangles, end: the begin call resolves both canvases into one shared batch, and the end call
 * presents the screen and clears it. The current canvas, its stack and the batch are plain globals
 * without thread locking.
 */
#include "engine/display/canvas.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "engine/core/error_handler.h"
#include "engine/display/dib_bitmap.h"

using namespace platform;

namespace {

constexpr const char* kCanvasName = "CANVAS";

// Raster operations by transfer mode.
constexpr std::array<std::uint32_t, 5> kRasterOps = {DSTCOPY, SRCCOPY, SRCPAINT, SRCINVERT, SRCAND};

// A snapshot of both canvases taken by CanvasBeginBlit. Moving a port or changing a clip while the
// batch is open does not alter the values held here. The DCs and surfaces are borrowed from the
// records, which is why CanvasDestroy ends a batch that uses the canvas.
struct BlitBatch {
    bool open = false;
    bool direct = false; // DirectDraw path
    bool touchesScreen = false;
    Canvas destination = 0;
    Canvas source = 0;
    // Subtracted from global coordinates to reach DC or surface coordinates. For a window drawn
    // through the primary surface the destination origin also takes in the window's place on the
    // screen.
    int dstOriginX = 0, dstOriginY = 0;
    int srcOriginX = 0, srcOriginY = 0;
    Rect16 clip;
    Rect16 sourceBounds;
    std::uint32_t rop = SRCCOPY;
    std::uint16_t flags = 0;
    HDC dstDc = nullptr;
    HDC srcDc = nullptr;
    DirectDrawSurface* dstSurface = nullptr;
    DirectDrawSurface* srcSurface = nullptr;
};

// The stack is empty at top -1, and entries 0 to top hold the canvases that were current before
// each push. The transfer mode indexes kRasterOps, so the initial 1 means a plain copy.
struct CanvasState {
    Canvas current = 0;
    std::array<Canvas, kCanvasStackDepth> stack{};
    int top = -1;
    std::uint16_t defaultDepth = 8;
    std::uint16_t transferMode = 1;
    BlitBatch batch;
};

CanvasState g_canvas;

// A locked canvas record for the length of a call; null for 0, an unknown handle or one that is not
// a canvas.
class Locked {
public:
    // The name is compared before the cast, so a handle to some other kind of record is never read
    // as a CanvasRecord. Test the object before using -> or *, as both go straight to the pointer.
    explicit Locked(Canvas canvas) : handle_(canvas) {
        if (canvas != 0 && std::strcmp(MemHandleName(canvas), kCanvasName) == 0) {
            record_ = static_cast<CanvasRecord*>(MemHandleLock(canvas));
        }
    }
    ~Locked() {
        if (record_ != nullptr) {
            MemHandleUnlock(handle_);
        }
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    CanvasRecord* operator->() const { return record_; }
    explicit operator bool() const { return record_ != nullptr; }
    CanvasRecord& operator*() const { return *record_; }

private:
    Canvas handle_;
    CanvasRecord* record_ = nullptr;
};

std::uint16_t Kind(const CanvasRecord& r) {
    return r.flags & 0xFF;
}

// The depth code sits in the top four bits of the flags: 0xB000 gives 16. Code 0 follows the
// default depth at the moment of the call, so changing the default also changes what existing
// canvases of that code report. Unlisted codes give 0, which makes DIB creation fail.
std::uint16_t DepthOf(const CanvasRecord& r) {
    switch (r.flags >> 12) {
    case 0x0:
        return g_canvas.defaultDepth;
    case 0xA:
        return 24;
    case 0xB:
        return 16;
    case 0xC:
        return 15;
    case 0xD:
        return 8;
    case 0xE:
        return 4;
    case 0xF:
        return 1;
    default:
        return 0;
    }
}

// Rounds up to the next power of two: 15 becomes 16, 24 becomes 32, and 1, 4 and 8 stay as they
// are. 0 stays 0 so that the caller can refuse it.
std::uint16_t DibBitCount(std::uint16_t depth) {
    if (depth == 0) {
        return 0;
    }
    std::uint16_t bits = 1;
    while (bits < depth) {
        bits = std::uint16_t(bits * 2);
    }
    return bits;
}

void ReportCanvasError(std::uint16_t code) {
    ReportErrorCode(kErrorCanvas, kErrorFatal, code);
}

Rect16 RectOfSize(int width, int height) {
    return MakeRect16(0, 0, width, height);
}

// GDI regions are in the DC's own coordinates, so the origin comes off.
void SelectDcClip(HDC dc, const Rect16& global, const Rect16& bounds) {
    if (dc == nullptr) {
        return;
    }
    // With bounds starting at x 100, a global left edge of 120 becomes 20 in the DC.
    HRGN region = CreateRectRgn(global.left - bounds.left, global.top - bounds.top, global.right - bounds.left,
                                global.bottom - bounds.top);
    // SelectClipRgn keeps its own copy of the region, so the handle must still be deleted here or
    // each clip change would leak one.
    SelectClipRgn(dc, region);
    DeleteObject(region);
}

// An offscreen canvas's DC (its own, or one borrowed from its surface) draws within the clip rect, so
// GDI work on it (lines, stretches) keeps to the same clip as the direct pixel writes.
void SelectOffscreenDcClip(CanvasRecord& r) {
    SelectDcClip(r.storage == kCanvasStorageSurface ? r.surface.dc : r.dc, RectToRect16(r.clip), r.bounds);
}

// The DC a GDI operation on the canvas uses. A surface canvas borrows one from its surface on first
// need and gives it back when the surface goes.
HDC DcOf(CanvasRecord& r) {
    if (Kind(r) == kCanvasWindow && r.dc == nullptr) {
        r.dc = GetDC(r.window);
    }
    if (Kind(r) == kCanvasOffscreen && r.storage == kCanvasStorageSurface) {
        if (r.surface.dc == nullptr && r.surface.surface != nullptr) {
            r.surface.dc = CreateSurfaceDC(r.surface.surface);
            // A newly borrowed DC knows nothing of the clip set so far. Until now clip changes
            // lived in the record alone, because SelectDcClip does nothing for a null DC.
            SelectOffscreenDcClip(r);
        }
        return r.surface.dc;
    }
    return r.dc;
}

// Frees what a (possibly half-made) record holds.
void ReleaseRecord(CanvasRecord& r) {
    // Works from the flags and storage fields, which are set before anything is acquired, and
    // tests each resource, so it can follow a creation step that stopped anywhere.
    switch (Kind(r)) {
    case kCanvasDevice:
        if (r.dc != nullptr) {
            DeleteDC(r.dc);
        }
        break;
    case kCanvasMemory:
        if (r.dc != nullptr) {
            // GDI will not delete a bitmap that is still selected into a DC. Putting the saved
            // bitmap back hands ours out for deletion; without a saved bitmap nothing of ours was
            // ever selected.
            HBITMAP ours = r.savedBitmap != nullptr ? SelectObject(r.dc, r.savedBitmap) : nullptr;
            if (ours != nullptr) {
                DeleteObject(ours);
            }
            DeleteDC(r.dc);
        }
        break;
    case kCanvasOffscreen:
        if (r.storage == kCanvasStorageSurface) {
            DisplayReleaseSurface(&r.surface);
        } else {
            // The same order holds for a DIB section: deselect it, delete it, then delete the DC.
            // The pixel memory goes with the section, while the header block is a separate
            // allocation freed after it.
            if (r.dc != nullptr && r.savedBitmap != nullptr) {
                SelectObject(r.dc, r.savedBitmap);
            }
            if (r.dibSection != nullptr) {
                DeleteObject(r.dibSection);
            }
            if (r.dc != nullptr) {
                DeleteDC(r.dc);
            }
            if (r.surface.header != nullptr) {
                MemFree(&r.surface.header);
            }
        }
        break;
    case kCanvasWindow:
        if (r.dc != nullptr) {
            ReleaseDC(r.window, r.dc);
        }
        break;
    default:
        break;
    }
    // Just the DC field is cleared; the other fields may still hold released values, so the record
    // must be freed next, as both callers do.
    r.dc = nullptr;
}

bool MakeDevice(CanvasRecord& r, std::uintptr_t arg) {
    // For a device canvas the argument is a pointer to an array of four strings, handed to
    // CreateDC in order. Single entries are not checked here, only the array pointer.
    const auto* names = reinterpret_cast<const char* const*>(arg);
    if (names == nullptr) {
        return false;
    }
    r.dc = CreateDC(names[0], names[1], names[2], names[3]);
    if (r.dc == nullptr) {
        return false;
    }
    r.bounds = RectOfSize(GetDeviceCaps(r.dc, HORZRES), GetDeviceCaps(r.dc, VERTRES));
    if (DisplayIsActive()) {
        DisplayGetPrimary(&r.primary);
    }
    return true;
}

bool MakeMemory(CanvasRecord& r, int width, int height) {
    HDC reference = nullptr;
    HDC screen = nullptr;
    // The lock ends with this if statement, but the DC belongs to the current canvas and outlives
    // it.
    if (Locked current{g_canvas.current}) {
        reference = DcOf(*current);
    }
    if (reference == nullptr) {
        screen = GetDC(0);
        reference = screen;
    }
    r.dc = CreateCompatibleDC(reference);
    HBITMAP bitmap = nullptr;
    if (r.dc != nullptr) {
        // The bitmap is made from the reference DC and not from the new memory DC, which starts
        // with a one-pixel monochrome bitmap and would give a monochrome result. Depth code 0xF
        // asks for monochrome outright; the other codes take the reference DC's format.
        bitmap = (r.flags >> 12) == 0xF ? CreateBitmap(width, height, 1, 1, nullptr)
                                        : CreateCompatibleBitmap(reference, width, height);
    }
    // Only a DC fetched from the screen is given back; one taken from the current canvas stays
    // with that canvas.
    if (screen != nullptr) {
        ReleaseDC(0, screen);
    }
    if (bitmap == nullptr) {
        return false;
    }
    r.savedBitmap = SelectObject(r.dc, bitmap);
    r.bounds = RectOfSize(width, height);
    return true;
}

// What a creation step answers: done, a canvas error code to report, or already reported.
constexpr std::uint16_t kMade = 0;
// Tells CanvasCreate to clean up without raising a second error for the same failure.
constexpr std::uint16_t kReported = 0xFFFF;

std::uint16_t MakeOffscreen(CanvasRecord& r, int width, int height) {
    const std::uint16_t depth = DepthOf(r);
    r.bounds = RectOfSize(width, height);
    if (DisplayIsActive()) {
        // The storage type is set before the surface is attempted, so that a failure is cleaned up
        // through the matching branch of ReleaseRecord.
        r.storage = kCanvasStorageSurface;
        if (DisplayCreateSurface(&r.surface, depth, std::int16_t(width), std::int16_t(height)) != 0) {
            return kMade;
        }
        // A missing header block has been reported by the display layer already.
        return DisplayLastSurfaceFailureReported() ? kReported : kCanvasErrCreate;
    }
    r.storage = kCanvasStorageDib;
    const std::uint16_t bits = DibBitCount(depth);
    if (bits == 0) {
        return kCanvasErrCreate;
    }
    r.surface.header = static_cast<std::uint8_t*>(MemAlloc(kDibHeaderBlockSize));
    if (r.surface.header == nullptr) {
        return kCanvasErrCreate;
    }
    // The header block stays with the record for life: CanvasLockPixels and CanvasGetStorageBits
    // read the geometry back from it. The colour table passed to CreateDIBSection follows the
    // header in the same block.
    const BITMAPINFOHEADER h = DibInitHeader(r.surface.header, bits, std::uint32_t(width), std::uint32_t(height));
    r.dc = CreateCompatibleDC(nullptr);
    void* pixels = nullptr;
    if (r.dc != nullptr) {
        r.dibSection = CreateDIBSection(r.dc, h, r.surface.header + kBitmapInfoHeaderSize, DIB_RGB_COLORS, &pixels);
    }
    if (r.dibSection == nullptr) {
        return kCanvasErrCreate;
    }
    // These keep the storage order, first stored row and positive stride; CanvasLockPixels turns
    // them into top-down access.
    r.surface.pixels = pixels;
    r.surface.pitch = std::int32_t(DibStride(h));
    // The section must be selected into the DC for GDI drawing to land in it and for
    // SetDIBColorTable to find it.
    r.savedBitmap = SelectObject(r.dc, r.dibSection);
    return kMade;
}

bool MakeWindow(CanvasRecord& r, HWND window) {
    RECT client;
    if (!GetClientRect(window, client)) {
        return false;
    }
    r.window = window;
    r.bounds = RectToRect16(client);
    r.dc = GetDC(window);
    if (r.dc == nullptr) {
        return false;
    }
    // The colours were put in the record before this step, and the DC has to match them from the
    // start.
    SetTextColor(r.dc, r.foreColour);
    SetBkColor(r.dc, r.backColour);
    if (DisplayIsActive()) {
        DisplayGetPrimary(&r.primary);
        POINT corner{client.left, client.top};
        ClientToScreen(window, corner);
        const int dx = corner.x - client.left;
        const int dy = corner.y - client.top;
        // A client area of 640 by 480 whose corner is at screen (100, 50) gives (100, 50, 740,
        // 530). CanvasBeginBlit uses the corner to turn window positions into positions on the
        // primary surface.
        r.screenRect = RECT{client.left + dx, client.top + dy, client.right + dx, client.bottom + dy};
    }
    return true;
}

// Offscreen canvases have no selector of their own, so they match kCanvasWhichAll alone. An
// unknown selector matches nothing.
bool KindMatches(std::uint16_t kind, std::uint16_t which) {
    switch (which) {
    case kCanvasWhichAll:
        return true;
    case kCanvasWhichDevice:
        return kind == kCanvasDevice;
    case kCanvasWhichMemory:
        return kind == kCanvasMemory;
    case kCanvasWhichWindow:
        return kind == kCanvasWindow;
    default:
        return false;
    }
}

// The primary recorded at creation, refreshed from the display layer: a later mode change replaces
// the primary, and the recorded one would then be gone.
DirectDrawSurface* CurrentPrimary(CanvasRecord& r) {
    // A null primary stays null, so a window or device canvas made while the display layer was
    // inactive keeps to GDI even if the layer starts later.
    if (r.primary != nullptr) {
        DisplayGetPrimary(&r.primary);
    }
    return r.primary;
}

void PresentIfScreen() {
    if (g_canvas.batch.touchesScreen) {
        DisplayPresent();
    }
}

} // namespace

void CanvasReset() {
    // An open batch is ended first so that screen drawing already done is presented. The canvases
    // themselves are not destroyed; just the current canvas, stack, defaults and batch are
    // forgotten.
    if (g_canvas.batch.open) {
        CanvasEndBlit();
    }
    g_canvas = CanvasState{};
}

// ---- Creation and destruction ----

std::uint16_t CanvasCreate(Canvas* canvas, std::uintptr_t arg, std::uint16_t flags) {
    // The low byte is the kind and the top four bits the depth code. An unknown kind returns
    // before the caller's variable is touched; later failures leave it 0.
    const std::uint16_t kind = flags & 0xFF;
    if (kind > kCanvasWindow) {
        return 0;
    }
    if (canvas != nullptr) {
        *canvas = 0;
    }
    Canvas handle = MemHandleAlloc(sizeof(CanvasRecord));
    auto* raw = handle != 0 ? MemHandleLock(handle) : nullptr;
    if (raw == nullptr) {
        if (handle != 0) {
            MemHandleFree(&handle);
        }
        ReportCanvasError(kind == kCanvasDevice || kind == kCanvasMemory ? kCanvasErrMemory : kCanvasErrCreate);
        return 0;
    }
    // Handle memory is raw, so the record is constructed in place to give every field its default.
    // ReleaseRecord relies on those nulls when creation fails early.
    auto* r = new (raw) CanvasRecord();
    r->flags = flags;
    r->foreColour = RGB(0, 0, 0);
    r->backColour = RGB(255, 255, 255);
    // This notes the palette in the record without selecting it into any DC.
    if (kind != kCanvasOffscreen) { // an offscreen canvas takes it through CanvasSetPalette once made
        r->palette = PaletteGetCurrent();
    }

    std::uint16_t result = kCanvasErrCreate;
    // For memory and offscreen canvases the argument packs the width low and the height high:
    // 0x00C80140 is 320 by 200. For a device it is a pointer and for a window a handle, so these
    // values mean nothing there.
    const int width = int(arg & 0xFFFF);
    const int height = int((arg >> 16) & 0xFFFF);
    // Each side must be at least 1 and fit a signed 16-bit coordinate, because the bounds are a
    // Rect16.
    const bool sized = width > 0 && height > 0 && width <= 0x7FFF && height <= 0x7FFF;
    switch (kind) {
    case kCanvasDevice:
        result = MakeDevice(*r, arg) ? kMade : kCanvasErrCreate;
        break;
    case kCanvasMemory:
        result = sized && MakeMemory(*r, width, height) ? kMade : kCanvasErrCreate;
        break;
    case kCanvasOffscreen:
        result = sized ? MakeOffscreen(*r, width, height) : kCanvasErrCreate;
        break;
    case kCanvasWindow:
        result = MakeWindow(*r, HWND(arg)) ? kMade : kCanvasErrCreate;
        break;
    default:
        break;
    }
    if (result != kMade) {
        if (result != kReported) {
            ReportCanvasError(result);
        }
        // Resources go while the record is still locked; then the lock is dropped and the handle
        // freed.
        ReleaseRecord(*r);
        MemHandleUnlock(handle);
        MemHandleFree(&handle);
        return 0;
    }
    r->port = r->bounds;
    r->clip = Rect16ToRect(r->port);
    MemHandleUnlock(handle);
    // The name is what Locked and the palette walks look for, so the canvas becomes visible to
    // them only when complete. The palette calls below go through Locked and would do nothing if
    // they ran before this.
    MemHandleSetName(handle, kCanvasName, flags);
    if (canvas != nullptr) {
        *canvas = handle;
    }
    if (kind == kCanvasOffscreen && PaletteGetCurrent() != 0) {
        CanvasSetPalette(handle, PaletteGetCurrent());
        CanvasRealizePalette(handle);
    }
    return 1;
}

std::uint16_t CanvasDestroy(Canvas* canvas) {
    if (canvas == nullptr || *canvas == 0) {
        return 0;
    }
    {
        Locked r(*canvas);
        if (!r) {
            return 0;
        }
        // The batch holds this canvas's DC or surface, so it must end, and present if needed,
        // before those are released.
        if (g_canvas.batch.open && (g_canvas.batch.destination == *canvas || g_canvas.batch.source == *canvas)) {
            CanvasEndBlit();
        }
        ReleaseRecord(*r);
    }
    // Freeing waits until the scoped lock above has closed. Only the current canvas is cleared
    // here; stacked copies of the handle are left alone.
    if (g_canvas.current == *canvas) {
        g_canvas.current = 0;
    }
    MemHandleFree(canvas);
    *canvas = 0;
    return 1;
}

// ---- Current canvas and stack ----

Canvas CanvasSetCurrent(Canvas canvas) {
    const Canvas previous = g_canvas.current;
    g_canvas.current = canvas;
    return previous;
}

Canvas CanvasGetCurrent() {
    return g_canvas.current;
}

Canvas CanvasPush(Canvas canvas) {
    // Stacks the canvas that was current, not the argument, and answers that previous canvas. With
    // A current, pushing B answers A, and the next pop restores A and answers B. A 0 can mean a
    // full stack, with nothing changed, or that there was no current canvas.
    if (g_canvas.top + 1 >= kCanvasStackDepth) {
        return 0;
    }
    g_canvas.stack[std::size_t(++g_canvas.top)] = g_canvas.current;
    return CanvasSetCurrent(canvas);
}

Canvas CanvasPop() {
    // An empty stack leaves the current canvas alone. The 0 it answers looks the same as popping
    // when no canvas was current.
    if (g_canvas.top < 0) {
        return 0;
    }
    return CanvasSetCurrent(g_canvas.stack[std::size_t(g_canvas.top--)]);
}

// ---- Queries ----

std::uint16_t CanvasGetKind(Canvas canvas) {
    Locked r(canvas);
    return r ? Kind(*r) : kCanvasNoKind;
}

std::uint16_t CanvasGetDepth(Canvas canvas) {
    Locked r(canvas);
    return r ? DepthOf(*r) : 0;
}

void CanvasSetDefaultDepth(std::uint16_t depth) {
    g_canvas.defaultDepth = depth;
}
std::uint16_t CanvasGetDefaultDepth() {
    return g_canvas.defaultDepth;
}

std::uint32_t CanvasGetPalette(Canvas canvas) {
    Locked r(canvas);
    return r ? r->palette : 0;
}

HDC CanvasGetDC(Canvas canvas) {
    // The DC stays the canvas's own, so callers must not release it. For an offscreen surface this
    // may be the call that first borrows it.
    Locked r(canvas);
    return r ? DcOf(*r) : nullptr;
}

void CanvasGetBounds(Rect16* rect, Canvas canvas) {
    Locked r(canvas);
    if (r && rect != nullptr) {
        *rect = r->bounds;
    }
}

void CanvasGetPort(Rect16* rect, Canvas canvas) {
    Locked r(canvas);
    if (r && rect != nullptr) {
        *rect = r->port;
    }
}

void CanvasGetClip(Rect16* rect, Canvas canvas) {
    Locked r(canvas);
    if (!r || rect == nullptr) {
        return;
    }
    // The record is the authority for an offscreen clip. For the other kinds the clip lives in the
    // DC and has to be read back from GDI.
    if (Kind(*r) == kCanvasOffscreen) {
        *rect = RectToRect16(r->clip);
        return;
    }
    RECT box;
    HDC dc = DcOf(*r);
    // Any answer but a single rectangle, including an empty or complex region, falls back to the
    // whole port. A plain box gets the bounds' corner added, reversing the subtraction in
    // SelectDcClip.
    if (dc == nullptr || GetClipBox(dc, &box) != SIMPLEREGION) {
        *rect = r->port;
        return;
    }
    *rect = MakeRect16(box.left + r->bounds.left, box.top + r->bounds.top, box.right + r->bounds.left,
                       box.bottom + r->bounds.top);
}

std::uint16_t CanvasPackRgb(Canvas canvas, std::uint16_t red, std::uint16_t green, std::uint16_t blue) {
    // Components are taken as 0 to 31 and are not masked, so a larger one spills into its
    // neighbour. Red 1, green 2, blue 3 pack to 1091 at depth 15 and 2179 at depth 16. Other
    // depths, and a bad canvas, give 0.
    switch (CanvasGetDepth(canvas)) {
    case 15:
        return std::uint16_t((red << 10) | (green << 5) | blue);
    case 16:
        // Green keeps its lowest bit 0: the 5-bit component goes to the top of the 6-bit field.
        return std::uint16_t((red << 11) | (green << 6) | blue);
    default:
        return 0;
    }
}

// ---- Coordinates ----

void CanvasLocalToGlobalPoint(Point16* point, Canvas canvas) {
    Locked r(canvas);
    if (r && point != nullptr) {
        // With bounds starting at x 100, local 5 becomes global 105, and CanvasGlobalToLocalPoint
        // takes it back. For a bad canvas the point is left as it was.
        point->x = std::int16_t(point->x + r->bounds.left);
        point->y = std::int16_t(point->y + r->bounds.top);
    }
}

void CanvasGlobalToLocalPoint(Point16* point, Canvas canvas) {
    Locked r(canvas);
    if (r && point != nullptr) {
        point->x = std::int16_t(point->x - r->bounds.left);
        point->y = std::int16_t(point->y - r->bounds.top);
    }
}

void CanvasGlobalToLocalRect(Rect16* rect, Canvas canvas) {
    Locked r(canvas);
    if (r && rect != nullptr) {
        Rect16Offset(*rect, -r->bounds.left, -r->bounds.top);
    }
}

std::int16_t CanvasGlobalToLocalX(std::int16_t x, Canvas canvas) {
    Locked r(canvas);
    return r ? std::int16_t(x - r->bounds.left) : x;
}

std::int16_t CanvasGlobalToLocalY(std::int16_t y, Canvas canvas) {
    Locked r(canvas);
    return r ? std::int16_t(y - r->bounds.top) : y;
}

// ---- Placement and clip ----

void CanvasSetPort(Canvas canvas, const Rect16* rect) {
    Locked r(canvas);
    if (!r) {
        return;
    }
    // No rectangle moves the canvas back to (0, 0) and makes the port cover all of it.
    if (rect == nullptr) {
        r->bounds = RectOfSize(Rect16Width(r->bounds), Rect16Height(r->bounds));
        r->port = r->bounds;
    } else {
        // Bounds move by as much as the port's corner does, so the pixel under that corner stays
        // the same; the new size changes the port alone. Bounds (0, 0, 640, 480) with an equal
        // port, given (100, 50, 300, 250), become (100, 50, 740, 530).
        const int dx = rect->left - r->port.left;
        const int dy = rect->top - r->port.top;
        r->port = *rect;
        Rect16Offset(r->bounds, dx, dy);
    }
    // An offscreen canvas loses its earlier clip here, so set the port first and the clip second.
    // The other kinds keep the region already selected in their DC.
    if (Kind(*r) == kCanvasOffscreen) {
        r->clip = Rect16ToRect(r->port);
        SelectOffscreenDcClip(*r);
    }
}

void CanvasSetClip(Canvas canvas, const Rect16* rect) {
    Locked r(canvas);
    if (!r) {
        return;
    }
    const Rect16 wanted = rect != nullptr ? *rect : r->port;
    // An empty rectangle leaves the present clip in force; it does not shut off drawing. Null is
    // how to go back to the whole port.
    if (rect != nullptr && Rect16IsEmpty(*rect)) {
        return;
    }
    if (Kind(*r) == kCanvasOffscreen) {
        // Offscreen clips are cut to the port, since direct pixel writers rely on this rectangle.
        // For the other kinds the rectangle goes to the DC uncut.
        Rect16 cut;
        Rect16Intersect(cut, wanted, r->port);
        r->clip = Rect16ToRect(cut);
        SelectOffscreenDcClip(*r);
        return;
    }
    SelectDcClip(DcOf(*r), wanted, r->bounds);
}

// ---- Palette ----

std::uint16_t CanvasSetPalette(Canvas canvas, std::uint32_t palette) {
    Locked r(canvas);
    if (!r) {
        return 0;
    }
    if (palette == 0) {
        palette = PaletteGetCurrent();
    }
    // The palette is recorded even if applying it below fails or does not apply, and
    // CanvasReplacePalette later matches on this value.
    r->palette = palette;
    if (palette == 0) {
        return 0;
    }
    switch (Kind(*r)) {
    case kCanvasDevice:
    case kCanvasMemory:
        // Device and memory canvases take the palette as a background one, while a window takes it
        // as foreground and so can claim system colours when realized.
        return SelectPalette(r->dc, palette, true) != 0 ? 1 : 0;
    case kCanvasWindow:
        return SelectPalette(DcOf(*r), palette, false) != 0 ? 1 : 0;
    case kCanvasOffscreen: {
        // Surface storage has no DIB colour table to fill, so the answer is 0 although the palette
        // is now recorded.
        if (r->storage != kCanvasStorageDib) {
            return 0;
        }
        std::array<PALETTEENTRY, 256> entries{};
        const std::uint32_t n = GetPaletteEntries(palette, 0, 256, entries.data());
        std::array<RGBQUAD, 256> table{};
        for (std::uint32_t i = 0; i < n; ++i) {
            // The two structures order red and blue differently, so the fields are copied one by
            // one. Entries past n stay black, and all 256 are written.
            table[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        }
        return SetDIBColorTable(r->dc, 0, 256, table.data()) != 0 ? 1 : 0;
    }
    default:
        return 0;
    }
}

namespace {

struct ReplaceContext {
    std::uint32_t oldPalette;
    std::uint32_t newPalette;
    std::uint16_t which;
    bool any = false;
};

int ReplaceVisitor(MemHandle handle, void* context) {
    auto* c = static_cast<ReplaceContext*>(context);
    std::uint16_t kind;
    std::uint32_t palette;
    {
        // Kind and palette are copied out and the lock dropped before CanvasSetPalette takes its
        // own.
        Locked r(handle);
        if (!r) {
            return 1;
        }
        kind = Kind(*r);
        palette = r->palette;
    }
    if (palette == c->oldPalette && KindMatches(kind, c->which)) {
        CanvasSetPalette(handle, c->newPalette);
        // Records that a canvas matched, whatever CanvasSetPalette answered. This flag, not the
        // visitor's constant 1, becomes the result of CanvasReplacePalette.
        c->any = true;
    }
    return 1;
}

struct RealizeContext {
    bool anyWindow = false;
};

int RealizeVisitor(MemHandle handle, void* context) {
    auto* c = static_cast<RealizeContext*>(context);
    // Every canvas visited is switched to the current palette, replacing the one it had recorded.
    // Only windows are then realized, as that is the step that maps colours on the screen.
    CanvasSetPalette(handle, PaletteGetCurrent());
    if (CanvasGetKind(handle) == kCanvasWindow) {
        RealizePalette(CanvasGetDC(handle));
        c->anyWindow = true;
    }
    return 1;
}

} // namespace

std::uint16_t CanvasReplacePalette(std::uint32_t oldPalette, std::uint32_t newPalette, std::uint16_t which) {
    ReplaceContext context{oldPalette, newPalette, which};
    MemHandleForEach(ReplaceVisitor, kCanvasName, nullptr, &context);
    return context.any ? 1 : 0;
}

std::uint16_t CanvasRealizeAll() {
    RealizeContext context;
    MemHandleForEach(RealizeVisitor, kCanvasName, nullptr, &context);
    return context.anyWindow ? 1 : 0;
}

std::uint16_t CanvasRealizePalette(Canvas canvas) {
    HDC dc = CanvasGetDC(canvas);
    // 0 does not prove a failure: it also comes back when realizing maps no entries.
    return dc != nullptr && RealizePalette(dc) > 0 ? 1 : 0;
}

// ---- Pixels ----

std::uint16_t CanvasLockPixels(Canvas canvas, void** pixels, std::int32_t* pitch, std::uint16_t* depth,
                               Rect16* localBounds) {
    Locked r(canvas);
    // Works for offscreen canvases with directly addressable pixels. On failure the outputs are
    // untouched and no unlock is owed.
    if (!r || Kind(*r) != kCanvasOffscreen || r->surface.pixels == nullptr) {
        return 0;
    }
    void* top = r->surface.pixels;
    std::int32_t step = r->surface.pitch;
    if (r->storage == kCanvasStorageDib) {
        // A bottom-up DIB section: the picture's top row is the last one stored.
        const BITMAPINFOHEADER h = DibReadHeader(r->surface.header);
        top = DibRow(r->surface.pixels, h, 0);
        // Row y is found at top + y * step for both storage types. With a stride of 640 and 480
        // rows, top is the last stored row and step is -640, so the pitch must be kept signed.
        step = -std::int32_t(DibStride(h));
    }
    if (pixels != nullptr) {
        *pixels = top;
    }
    if (pitch != nullptr) {
        *pitch = step;
    }
    if (depth != nullptr) {
        *depth = DepthOf(*r);
    }
    // The rectangle starts at (0, 0) to match the pixel pointer, unlike the clip and port, which
    // are global.
    if (localBounds != nullptr) {
        *localBounds = RectOfSize(Rect16Width(r->bounds), Rect16Height(r->bounds));
    }
    ++r->lockCount;
    return 1;
}

std::uint16_t CanvasGetStorageBits(Canvas canvas) {
    Locked r(canvas);
    if (!r || Kind(*r) != kCanvasOffscreen || r->surface.header == nullptr) {
        return 0;
    }
    // This is the stored width, not the requested depth: a 15-bit DIB canvas answers 16 here while
    // CanvasGetDepth answers 15.
    return DibReadHeader(r->surface.header).biBitCount;
}

void CanvasUnlockPixels(Canvas canvas) {
    Locked r(canvas);
    if (r && Kind(*r) == kCanvasOffscreen && r->lockCount > 0) {
        --r->lockCount;
    }
}

// ---- Blits ----

void CanvasBeginBlit(Canvas destination, Canvas source, std::uint16_t flags) {
    // An earlier batch is ended even if the new pair is then refused. After a refusal no batch is
    // open, and CanvasBlitRect answers 0 until the next successful begin.
    if (g_canvas.batch.open) {
        CanvasEndBlit();
    }
    Locked dst(destination);
    Locked src(source);
    if (!dst || !src || (Kind(*dst) == kCanvasWindow && Kind(*src) == kCanvasWindow)) {
        return;
    }
    BlitBatch b;
    b.destination = destination;
    b.source = source;
    b.srcOriginX = src->bounds.left;
    b.srcOriginY = src->bounds.top;
    b.dstOriginX = dst->bounds.left;
    b.dstOriginY = dst->bounds.top;
    b.sourceBounds = src->bounds;
    Rect16 clip = dst->bounds;
    CanvasGetClip(&clip, destination);
    // The clip is cut to the bounds because a window or device clip set by the caller may reach
    // beyond the canvas.
    Rect16Intersect(b.clip, clip, dst->bounds);
    b.rop = kRasterOps[g_canvas.transferMode < kRasterOps.size() ? g_canvas.transferMode : 1];
    b.flags = flags;

    if (Kind(*src) == kCanvasOffscreen && src->storage == kCanvasStorageSurface) {
        b.srcSurface = src->surface.surface;
        switch (Kind(*dst)) {
        case kCanvasWindow:
            b.dstSurface = CurrentPrimary(*dst);
            // Subtracting the screen corner makes the origin negative: with bounds at x 0 and the
            // window at screen x 100 it is -100, so x 10 lands at 10 + 100 = 110 on the primary.
            b.dstOriginX -= dst->screenRect.left;
            b.dstOriginY -= dst->screenRect.top;
            break;
        case kCanvasOffscreen:
            b.dstSurface = dst->storage == kCanvasStorageSurface ? dst->surface.surface : nullptr;
            break;
        case kCanvasDevice:
            b.dstSurface = CurrentPrimary(*dst);
            break;
        default:
            break;
        }
        b.direct = b.dstSurface != nullptr;
        if (!b.direct) {
            // No surface to land on (a memory bitmap, or a DIB section): the pair goes through GDI,
            // with a DC borrowed from the source surface.
            b.dstOriginX = dst->bounds.left;
            b.dstOriginY = dst->bounds.top;
        }
    }
    if (!b.direct) {
        b.dstDc = DcOf(*dst);
        b.srcDc = DcOf(*src);
        if (b.dstDc == nullptr || b.srcDc == nullptr) {
            return;
        }
    }
    b.touchesScreen = Kind(*dst) == kCanvasWindow || Kind(*dst) == kCanvasDevice ||
                      (b.dstSurface != nullptr && b.dstSurface->IsPrimary());
    // The shared batch is replaced only once every needed surface or DC has been found, so an open
    // batch can be used without further null tests.
    b.open = true;
    g_canvas.batch = b;
}

int CanvasBlitRect(int x, int y, int width, int height, int srcX, int srcY) {
    BlitBatch& b = g_canvas.batch;
    if (!b.open) {
        return 0;
    }
    // Cut to the destination's clip, then to the source's bounds, moving the other side to match.
    Rect16 out;
    if (!Rect16Intersect(out, MakeRect16(x, y, x + width, y + height), b.clip)) {
        return 0;
    }
    // Drawing at x -5 with width 20 and a clip starting at 0 leaves 15 pixels, and the source
    // start moves from 0 to 5 so the picture does not slide.
    srcX += out.left - x;
    srcY += out.top - y;
    Rect16 in;
    const Rect16 wanted = MakeRect16(srcX, srcY, srcX + Rect16Width(out), srcY + Rect16Height(out));
    if (!Rect16Intersect(in, wanted, b.sourceBounds)) {
        return 0;
    }
    // A cut on the source side moves the destination in turn: a source start 3 pixels left of its
    // bounds shifts the drawing 3 to the right. Only then do the origins come off.
    const int dx = out.left + (in.left - wanted.left) - b.dstOriginX;
    const int dy = out.top + (in.top - wanted.top) - b.dstOriginY;
    const int sx = in.left - b.srcOriginX;
    const int sy = in.top - b.srcOriginY;
    const int w = Rect16Width(in);
    const int h = Rect16Height(in);
    if (b.direct) {
        // The direct call takes neither a clip nor a raster operation, so the cuts above are what
        // keep it inside the canvas, and the transfer mode affects GDI blits alone.
        return DisplayBlitFast(b.dstSurface, dx, dy, w, h, b.srcSurface, sx, sy);
    }
    return BitBlt(b.dstDc, dx, dy, w, h, b.srcDc, sx, sy, b.rop) ? 1 : 0;
}

int CanvasBlitSourceRect(int x, int y, const Rect16& source) {
    return CanvasBlitRect(x, y, Rect16Width(source), Rect16Height(source), source.left, source.top);
}

void CanvasEndBlit() {
    if (!g_canvas.batch.open) {
        return;
    }
    // Presenting comes before the reset because it reads the batch. However many rectangles were
    // drawn, the screen is presented once.
    PresentIfScreen();
    g_canvas.batch = BlitBatch{};
}

std::uint16_t CanvasCopyRect(Canvas destination, int x, int y, int width, int height, Canvas source, int srcX, int srcY,
                             int srcWidth, int srcHeight) {
    // A one-shot batch: any batch the caller had open is ended here and is not reopened. The
    // answer is 1 whether or not pixels were copied.
    CanvasBeginBlit(destination, source, 0);
    BlitBatch& b = g_canvas.batch;
    if (b.open) {
        // Equal sizes go through the clipping path. Different sizes are stretched by GDI without
        // being cut to the source bounds; a direct surface pair has no DCs in the batch and copies
        // nothing.
        if (width == srcWidth && height == srcHeight) {
            CanvasBlitRect(x, y, width, height, srcX, srcY);
        } else if (!b.direct) {
            // Stretching goes through GDI, clipped by the destination DC's own region.
            StretchBlt(b.dstDc, x - b.dstOriginX, y - b.dstOriginY, width, height, b.srcDc, srcX - b.srcOriginX,
                       srcY - b.srcOriginY, srcWidth, srcHeight, b.rop);
        }
    }
    CanvasEndBlit();
    return 1;
}

std::uint16_t CanvasCopyRectAt(Canvas destination, int x, int y, Canvas source, const Rect16& sourceRect) {
    const int w = Rect16Width(sourceRect);
    const int h = Rect16Height(sourceRect);
    return CanvasCopyRect(destination, x, y, w, h, source, sourceRect.left, sourceRect.top, w, h);
}

void CanvasCopyClipped(Canvas destination, int x, int y, Canvas source, const Rect16* sourceRect) {
    Rect16 bounds;
    {
        Locked src(source);
        if (!src) {
            return;
        }
        bounds = src->bounds;
    }
    const Rect16 wanted = sourceRect != nullptr ? *sourceRect : bounds;
    Rect16 cut;
    // A source rectangle wholly outside the canvas ends here, before any batch is opened or ended.
    if (!Rect16Intersect(cut, wanted, bounds)) {
        return;
    }
    // The destination moves by what was cut from the source's left and top: a rectangle starting
    // at -4 on a source starting at 0, drawn at x 10, lands at 14.
    CanvasCopyRectAt(destination, x + (cut.left - wanted.left), y + (cut.top - wanted.top), source, cut);
}
