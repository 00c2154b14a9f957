/*
 * Checks the DirectDraw-style display layer: device creation, mode setting, surfaces, copies
 * between them and the screen they end up on. The fixture creates the one device that may exist,
 * tests make surfaces from it and compare pixels or result codes, and the DisplayTest functions
 * inject failures or count calls. That injected state and the mode list are shared by the process,
 * so they are reset on both sides of a test. The last tests need no device and check the PNG
 * writer and its CRC.
 */
#include "platform/display.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/display_testing.h"

namespace platform {
namespace {

// Holds the device for one test. Surfaces made by the helpers belong to the test, which releases
// them itself before TearDown releases the device.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        DisplayTestReset();
        ASSERT_EQ(DirectDrawCreate(nullptr, &dd_), DD_OK);
    }
    void TearDown() override {
        // Tests that release the device early set dd_ to null, which keeps it from being released
        // twice here.
        if (dd_ != nullptr) {
            dd_->Release();
        }
        DisplayTestReset();
    }

    // Makes a system-memory surface with a stated size and pixel format. A failed creation is
    // reported by EXPECT and still returns, so the result can be null.
    DirectDrawSurface* Offscreen(std::uint32_t w, std::uint32_t h, std::uint32_t bits = 16) {
        DDSURFACEDESC desc;
        desc.dwSize = kDdSurfaceDescSize;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = w;
        desc.dwHeight = h;
        desc.ddsCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat.dwSize = kDdPixelFormatSize;
        desc.ddpfPixelFormat.dwFlags = bits == 8 ? (DDPF_RGB | DDPF_PALETTEINDEXED8) : DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = bits;
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&desc, &s), DD_OK);
        return s;
    }

    // Passes no size or format: the primary takes both from the current display mode, so a primary
    // made in the default mode is 640 by 480.
    DirectDrawSurface* Primary() {
        DDSURFACEDESC desc;
        desc.dwSize = kDdSurfaceDescSize;
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps = DDSCAPS_PRIMARYSURFACE;
        DirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd_->CreateSurface(&desc, &s), DD_OK);
        return s;
    }

    // Gives pixel (x, y) the value base + y * 100 + x, so a copied pixel tells where it came from:
    // with base 1000, pixel (1, 1) holds 1101. Values are distinct only while the width is at most
    // 100. Rows are found through the pitch, since they may be padded.
    static void Fill16(DirectDrawSurface* s, std::uint16_t base) {
        for (std::uint32_t y = 0; y < s->Height(); ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(s->Pixels() + std::size_t(y) * s->Pitch());
            for (std::uint32_t x = 0; x < s->Width(); ++x) {
                row[x] = std::uint16_t(base + y * 100 + x);
            }
        }
    }

    static std::uint16_t At16(DirectDrawSurface* s, std::uint32_t x, std::uint32_t y) {
        std::uint16_t v;
        std::memcpy(&v, s->Pixels() + std::size_t(y) * s->Pitch() + x * 2, 2);
        return v;
    }

    DirectDraw* dd_ = nullptr;
};

struct ModeCount {
    std::vector<DisplayModeInfo> seen;
    // The number of modes after which CollectMode ends the listing; 100 is far above the two
    // default modes, so by default the listing runs to its end.
    std::size_t stopAfter = 100;
};

// Enumeration callback; context is the caller's ModeCount. The mode is stored before the count is
// tested, so stopAfter = 1 still records one mode and then cancels.
std::uint32_t CollectMode(const DDSURFACEDESC* desc, void* context) {
    auto* c = static_cast<ModeCount*>(context);
    c->seen.push_back(DisplayModeInfo{desc->dwWidth, desc->dwHeight, desc->ddpfPixelFormat.dwRGBBitCount,
                                      desc->ddpfPixelFormat.dwRBitMask, desc->ddpfPixelFormat.dwGBitMask,
                                      desc->ddpfPixelFormat.dwBBitMask});
    return c->seen.size() >= c->stopAfter ? DDENUMRET_CANCEL : DDENUMRET_OK;
}

TEST_F(DisplayTest, OnlyOneDeviceAtATime) {
    DirectDraw* second = nullptr;
    EXPECT_EQ(DirectDrawCreate(nullptr, &second), E_FAIL);
    EXPECT_EQ(second, nullptr);
    dd_->Release();
    // The fixture's pointer is dangling after the release, and TearDown would use it.
    dd_ = nullptr;
    EXPECT_EQ(DirectDrawCreate(nullptr, &second), DD_OK);
    second->Release();
}

TEST_F(DisplayTest, ListsTheDefaultModesAndStopsWhenAsked) {
    ModeCount all;
    EXPECT_EQ(dd_->EnumDisplayModes(0, nullptr, &all, CollectMode), DD_OK);
    ASSERT_EQ(all.seen.size(), 2u);
    EXPECT_EQ(all.seen[0].width, 640u);
    EXPECT_EQ(all.seen[1].height, 600u);
    // The default modes are 5-6-5: green has six bits, 5 to 10, which is 0x07E0.
    EXPECT_EQ(all.seen[1].gMask, 0x07E0u);

    ModeCount first;
    first.stopAfter = 1;
    dd_->EnumDisplayModes(0, nullptr, &first, CollectMode);
    EXPECT_EQ(first.seen.size(), 1u);
}

TEST_F(DisplayTest, DesktopStartsInTheProgramsModeOnlyBeforeAnyModeIsSet) {
    // 1024 by 768 is not in the mode list, so the call is refused and the desktop stays at 640.
    EXPECT_FALSE(DisplayStartDesktopIn(1024, 768, 16));
    EXPECT_EQ(GetScreenView().width, 640u);
    EXPECT_TRUE(DisplayStartDesktopIn(800, 600, 16));
    EXPECT_EQ(GetScreenView().width, 800u);
    EXPECT_EQ(GetScreenView().height, 600u);

    ASSERT_EQ(dd_->SetCooperativeLevel(1, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK);
    // The same call that succeeded above now fails, because the program has set a mode itself; the
    // screen keeps that mode.
    EXPECT_FALSE(DisplayStartDesktopIn(800, 600, 16));
    EXPECT_EQ(GetScreenView().width, 640u);
}

TEST_F(DisplayTest, SetModeNeedsExclusiveControlAndAListedMode) {
    // This mode is listed, so the refusal comes from the missing exclusive control alone. The 1024
    // by 768 call below has control and fails on the list instead.
    EXPECT_EQ(dd_->SetDisplayMode(640, 480, 16), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd_->SetCooperativeLevel(1, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    EXPECT_EQ(dd_->SetDisplayMode(1024, 768, 16), DDERR_INVALIDMODE);
    EXPECT_EQ(dd_->SetDisplayMode(800, 600, 16), DD_OK);
    DDSURFACEDESC mode;
    mode.dwSize = kDdSurfaceDescSize;
    ASSERT_EQ(dd_->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.dwWidth, 800u);
    EXPECT_EQ(mode.dwHeight, 600u);
    EXPECT_EQ(GetScreenView().width, 800u);
}

TEST_F(DisplayTest, CooperativeLevelsAreChecked) {
    // Exclusive control has to come with full screen, and the next line shows that it cannot be
    // combined with the normal level.
    EXPECT_EQ(dd_->SetCooperativeLevel(1, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd_->SetCooperativeLevel(1, DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd_->SetCooperativeLevel(1, DDSCL_NORMAL), DD_OK);
}

TEST_F(DisplayTest, FiveFiveFiveModeReportsItsMasks) {
    // The mode list is replaced while no device exists, and the device created afterwards reports
    // a mode from the new list.
    dd_->Release();
    dd_ = nullptr;
    DisplayTestSetModes(DisplayModes555());
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd_), DD_OK);
    DDSURFACEDESC mode;
    mode.dwSize = kDdSurfaceDescSize;
    ASSERT_EQ(dd_->GetDisplayMode(&mode), DD_OK);
    // The pixel still takes 16 bits although the three colours use 15: red is bits 10 to 14
    // (0x7C00) and green bits 5 to 9 (0x03E0).
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRBitMask, 0x7C00u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x03E0u);
}

TEST_F(DisplayTest, OffscreenSurfaceKeepsItsAddressAndPitch) {
    DirectDrawSurface* s = Offscreen(13, 7);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC a;
    a.dwSize = kDdSurfaceDescSize;
    ASSERT_EQ(s->Lock(nullptr, &a, DDLOCK_WAIT), DD_OK);
    // A surface can be locked once at a time. The refused call gets the same description, whose
    // address and pitch are compared further down, so a refusal must leave them intact.
    EXPECT_EQ(s->Lock(nullptr, &a, DDLOCK_WAIT), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    DDSURFACEDESC b;
    b.dwSize = kDdSurfaceDescSize;
    ASSERT_EQ(s->Lock(nullptr, &b, DDLOCK_WAIT), DD_OK);
    s->Unlock(nullptr);
    EXPECT_EQ(a.lpSurface, b.lpSurface);
    // Thirteen 16-bit pixels take 26 bytes; with the pitch a multiple of 4, the smallest that fits
    // is 28.
    EXPECT_GE(a.lPitch, 26);
    EXPECT_EQ(a.lPitch % 4, 0);
    EXPECT_EQ(a.dwWidth, 13u);
    s->Release();
    EXPECT_EQ(DisplayTestLiveSurfaces(), 0u);
}

TEST_F(DisplayTest, BadDescriptionsAreRefused) {
    DDSURFACEDESC desc;
    // Each of the three calls meets one fault: a wrong structure size, then an empty pixel format,
    // then a zero width. Earlier faults are mended first, so that the result code belongs to the
    // fault under test.
    desc.dwSize = 100;
    desc.dwFlags = DDSD_CAPS;
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&desc, &s), DDERR_INVALIDPARAMS);
    desc.dwSize = kDdSurfaceDescSize;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 4;
    desc.dwHeight = 4;
    desc.ddpfPixelFormat.dwSize = kDdPixelFormatSize; // a cleared format: no flags, no bit count
    EXPECT_EQ(dd_->CreateSurface(&desc, &s), DDERR_INVALIDPIXELFORMAT);
    desc.dwWidth = 0;
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = 16;
    EXPECT_EQ(dd_->CreateSurface(&desc, &s), DDERR_INVALIDPARAMS);
    EXPECT_EQ(s, nullptr);
}

TEST_F(DisplayTest, BltFastCopiesTheSourceRect) {
    DirectDrawSurface* src = Offscreen(10, 10);
    DirectDrawSurface* dst = Offscreen(20, 20);
    Fill16(src, 0);
    // Right and bottom are exclusive, so this is 4 by 2 pixels. Placed at (7, 8) it covers x 7 to
    // 10 and y 8 to 9: the last pixel, (10, 9), comes from (5, 4), while (11, 9) and (7, 10) lie
    // just outside and keep their zero.
    RECT r{2, 3, 6, 5};
    ASSERT_EQ(dst->BltFast(7, 8, src, &r, DDBLTFAST_WAIT), DD_OK);
    EXPECT_EQ(At16(dst, 7, 8), At16(src, 2, 3));
    EXPECT_EQ(At16(dst, 10, 9), At16(src, 5, 4));
    EXPECT_EQ(At16(dst, 11, 9), 0);
    EXPECT_EQ(At16(dst, 7, 10), 0);
    src->Release();
    dst->Release();
}

TEST_F(DisplayTest, BltFastValidatesBothRects) {
    DirectDrawSurface* src = Offscreen(10, 10);
    DirectDrawSurface* dst = Offscreen(20, 20);
    // In order: three rects that leave the 10 by 10 source, an empty rect, and two positions where
    // 17 + 4 = 21 passes the 20-pixel target. The last x is huge as an unsigned value but would be
    // -16 if read as signed, so it must be compared without that conversion.
    struct Case {
        RECT source;
        std::uint32_t x, y;
    } cases[] = {
        {{-1, 0, 4, 4}, 0, 0}, {{0, 0, 11, 4}, 0, 0}, {{0, 0, 4, 11}, 0, 0},          {{4, 0, 4, 4}, 0, 0},
        {{0, 0, 4, 4}, 17, 0}, {{0, 0, 4, 4}, 0, 17}, {{0, 0, 4, 4}, 0xFFFFFFF0u, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dst->BltFast(c.x, c.y, src, &c.source, 0), DDERR_INVALIDRECT)
            << c.source.left << "," << c.source.top << "," << c.source.right << "," << c.source.bottom << " at " << c.x
            << "," << c.y;
    }
    // The bounds are inclusive of an exact fit: the rect ends at 10 in the source and 16 + 4 = 20
    // in the target.
    RECT edge{6, 6, 10, 10};
    EXPECT_EQ(dst->BltFast(16, 16, src, &edge, 0), DD_OK);
    src->Release();
    dst->Release();
}

TEST_F(DisplayTest, BltFastWithinOneSurfaceOverlapsLikeMemmove) {
    DirectDrawSurface* s = Offscreen(8, 8);
    Fill16(s, 1000);
    const std::uint16_t expected = At16(s, 1, 1);
    // The 5 by 5 block moves one pixel down and right onto itself. Copying forward from the top
    // would overwrite pixels before they are read and drag 1101 from (1, 1) along the diagonal to
    // (6, 6), where 1505 from (5, 5) belongs.
    RECT r{1, 1, 6, 6};
    ASSERT_EQ(s->BltFast(2, 2, s, &r, 0), DD_OK);
    EXPECT_EQ(At16(s, 2, 2), expected);
    EXPECT_EQ(At16(s, 6, 6), std::uint16_t(1000 + 5 * 100 + 5));
    s->Release();
}

TEST_F(DisplayTest, InjectedResultsAnswerInOrder) {
    DirectDrawSurface* src = Offscreen(4, 4);
    DirectDrawSurface* dst = Offscreen(4, 4);
    Fill16(src, 7);
    // Each BltFast takes one queued result and returns it without copying. Once the queue is
    // empty, copies work again; injected calls count as calls too.
    DisplayTestQueueBltResults({DDERR_WASSTILLDRAWING, DDERR_SURFACELOST});
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(At16(dst, 0, 0), 0) << "injected answers copy nothing";
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), DD_OK);
    EXPECT_EQ(At16(dst, 0, 0), 7);
    EXPECT_EQ(DisplayTestBltCalls(), 3u);
    src->Release();
    dst->Release();
}

TEST_F(DisplayTest, LostSurfacesRefuseUntilRestored) {
    DirectDrawSurface* src = Offscreen(4, 4);
    DirectDrawSurface* dst = Primary();
    DisplayTestLoseSurfaces();
    EXPECT_EQ(dst->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), DDERR_SURFACELOST);
    DDSURFACEDESC d;
    d.dwSize = kDdSurfaceDescSize;
    EXPECT_EQ(dst->Lock(nullptr, &d, 0), DDERR_SURFACELOST);
    // Both surfaces were lost, so both are restored before the copy is tried again.
    EXPECT_EQ(dst->Restore(), DD_OK);
    EXPECT_EQ(src->Restore(), DD_OK);
    EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, 0), DD_OK);
    src->Release();
    dst->Release();
}

TEST_F(DisplayTest, ModeChangeLosesThePrimary) {
    ASSERT_EQ(dd_->SetCooperativeLevel(1, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(640, 480, 16), DD_OK);
    DirectDrawSurface* primary = Primary();
    EXPECT_EQ(primary->IsLost(), DD_OK);
    ASSERT_EQ(dd_->SetDisplayMode(800, 600, 16), DD_OK);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    // Restoring brings a surface back in its own size, and this one is 640 by 480 while the screen
    // is now 800 by 600.
    EXPECT_NE(primary->Restore(), DD_OK) << "the old primary is of the other mode";
    primary->Release();
}

TEST_F(DisplayTest, PrimaryIsTheScreen) {
    DirectDrawSurface* primary = Primary();
    DirectDrawSurface* src = Offscreen(640, 480);
    Fill16(src, 3);
    const std::uint32_t before = DisplayTestScreenChecksum();
    ASSERT_EQ(primary->BltFast(0, 0, src, nullptr, 0), DD_OK);
    const ScreenView view = GetScreenView();
    // The view and the primary share one block of memory, so a copy to the primary is a change of
    // the screen with no further step.
    EXPECT_EQ(view.pixels, primary->Pixels());
    EXPECT_NE(DisplayTestScreenChecksum(), before);
    const std::uint32_t presents = DisplayTestPresentCount();
    DisplayPresent();
    DisplayPresent();
    // The copy left the screen changed, so the first present counts; the second finds nothing new.
    EXPECT_EQ(DisplayTestPresentCount(), presents + 1) << "an unchanged screen is not presented again";
    primary->Release();
    src->Release();
}

TEST_F(DisplayTest, CreationStepsCanBeMadeToFail) {
    // A fail point works once: the first creation fails and the identical second one succeeds. The
    // surface then stays usable for the next two fail points.
    DisplayTestFailNext(DisplayFailPoint::CreateSurface);
    DDSURFACEDESC desc;
    desc.dwSize = kDdSurfaceDescSize;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps = DDSCAPS_PRIMARYSURFACE;
    DirectDrawSurface* s = nullptr;
    EXPECT_EQ(dd_->CreateSurface(&desc, &s), DDERR_OUTOFMEMORY);
    ASSERT_EQ(dd_->CreateSurface(&desc, &s), DD_OK);
    DisplayTestFailNext(DisplayFailPoint::GetSurfaceDesc);
    DDSURFACEDESC out;
    out.dwSize = kDdSurfaceDescSize;
    EXPECT_EQ(s->GetSurfaceDesc(&out), E_FAIL);
    DisplayTestFailNext(DisplayFailPoint::Lock);
    EXPECT_EQ(s->Lock(nullptr, &out, 0), E_FAIL);
    s->Release();
}

TEST(DisplayPng, WritesAValidStoredPng) {
    const std::uint16_t pixels[2 * 3] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410};
    const std::string path = ::testing::TempDir() + "display_png_test.png";
    // The pixels are two rows of three, 6 bytes a row, with 5-6-5 masks.
    ASSERT_TRUE(WritePng16(path, reinterpret_cast<const std::uint8_t*>(pixels), 6, 3, 2, 0xF800, 0x07E0, 0x001F));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 33 bytes are the 8-byte signature and the 25-byte header chunk; the fixed indexes below need
    // at least that much.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png[1], 'P');
    EXPECT_EQ(png[12], 'I');
    // Every chunk's CRC covers its type and data.
    std::size_t pos = 8;
    int chunks = 0;
    // A chunk has 12 bytes besides its data: length, type and CRC, 4 each. Numbers are big-endian.
    while (pos + 12 <= png.size()) {
        const std::uint32_t len =
            (std::uint32_t(png[pos]) << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
        // Has to stop the test, since a wrong length would make the CRC reads below run past the
        // end.
        ASSERT_LE(pos + 12 + len, png.size());
        const std::uint32_t crc = (std::uint32_t(png[pos + 8 + len]) << 24) | (png[pos + 9 + len] << 16) |
                                  (png[pos + 10 + len] << 8) | png[pos + 11 + len];
        EXPECT_EQ(Crc32(png.data() + pos + 4, len + 4), crc);
        pos += 12 + len;
        ++chunks;
    }
    // Header, one data chunk and the end chunk; the position check then shows that no bytes trail
    // behind them.
    EXPECT_EQ(chunks, 3);
    EXPECT_EQ(pos, png.size());
    // The stored block holds the scanlines: filter 0, then red (255,0,0) first.
    const std::size_t data = 8 + 25 + 8 + 2 + 5;
    EXPECT_EQ(png[data], 0);
    EXPECT_EQ(png[data + 1], 255);
    EXPECT_EQ(png[data + 2], 0);
    std::remove(path.c_str());
}

TEST(DisplayPng, Crc32OfKnownText) {
    const char* text = "123456789";
    // This is the standard check value of CRC-32 for these nine digits.
    EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
}

} // namespace
} // namespace platform
