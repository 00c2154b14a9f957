// Pixels per second of the sprite blitters against SDL's colour-keyed blit of the same 64 x 64 sprite and
// against a plain copy of the same bytes. Each iteration covers a 640 x 480 screen with the sprite tiled
// edge to edge (the last row cut by the screen), at depth 16.
#include <algorithm>
#include <cstring>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "engine/core/memory_handles.h"
#include "engine/display/blend_table.h"
#include "engine/display/sprite_blitters.h"
#include "engine/display/sprite_pack.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kSprite = 64;
constexpr std::uint16_t kKey = 0xF81F;

// A round sprite: transparent corners, bands of one colour (runs) and a speckled stretch (literals).
std::vector<std::vector<fixtures::XpkPixel>> SpritePixels() {
    std::vector<std::vector<fixtures::XpkPixel>> rows(kSprite, std::vector<fixtures::XpkPixel>(kSprite));
    for (int y = 0; y < kSprite; ++y) {
        for (int x = 0; x < kSprite; ++x) {
            // The circle has its centre at (32, 32) and radius 31, so row 0 and column 0 stay
            // wholly transparent while (63, 32) is still inside.
            const int dx = x - 32;
            const int dy = y - 32;
            auto& p = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (dx * dx + dy * dy > 31 * 31) {
                continue;
            }
            p.kind = fixtures::XpkPixel::kOpaque;
            // Left of x = 40 the colour holds for 10 pixels at a time, with indices 1 to 4: at y =
            // 32, x = 20 to 29 all give 3. From 40 on the index is 5 to 15 and moves by 7 modulo
            // 11 at each pixel, so no two neighbours match and no run can form.
            p.value = x < 40 ? static_cast<std::uint16_t>(1 + (x / 10 + y / 8) % 4)
                             : static_cast<std::uint16_t>(5 + (x * 7 + y * 13) % 11);
        }
    }
    return rows;
}

// Sixteen colours, enough for the highest index SpritePixels uses, 15.
std::vector<std::uint16_t> Colours() {
    std::vector<std::uint16_t> c(16);
    for (std::size_t i = 0; i < c.size(); ++i) {
        // The mask keeps 15 bits: entry 13 is 0x7BDE, and entry 14 would be 0x8420 but becomes
        // 0x0420.
        c[i] = static_cast<std::uint16_t>((i * 0x0842 + 0x1084) & 0x7FFF);
    }
    return c;
}

// Everything a draw needs: the handle layer, the blend table, a pack of one frame and a screen in
// memory. The handle layer starts first because the pack's bytes live in one of its blocks, and
// the destructor undoes the steps in reverse order.
struct SpriteWorld {
    SpriteWorld() {
        MemHandleInit(1000, 200);
        BlendTableCreate();
        fixtures::XpkPack pack;
        pack.colours = Colours();
        pack.frames = {fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, SpritePixels())};
        const auto bytes = fixtures::WriteXpk(pack);
        const MemHandle h = MemHandleAlloc(static_cast<std::uint32_t>(bytes.size()));
        // The block is locked only while the bytes are copied. After SpritePackFromHandle the
        // pack's own handle is the one kept and released.
        std::memcpy(MemHandleLock(h), bytes.data(), bytes.size());
        MemHandleUnlock(h);
        handle = SpritePackFromHandle(h);
        // screen is a member with an initializer, so it is ready before this body runs. target
        // points into its storage, so screen must not be resized and a copied SpriteWorld would
        // still draw on the first one.
        target.pixels = reinterpret_cast<std::uint8_t*>(screen.data());
        // The pitch is in bytes: 640 pixels of 2 bytes, 1280.
        target.pitch = kScreenWidth * 2;
        target.depth = 16;
        target.bounds = target.visible = {0, 0, kScreenWidth, kScreenHeight};
    }
    ~SpriteWorld() {
        SpritePackRelease(&handle);
        BlendTableDestroy();
        MemHandleShutdown();
    }
    std::vector<std::uint16_t> screen = std::vector<std::uint16_t>(kScreenWidth * kScreenHeight, 0x1234);
    SpritePackHandle handle = 0;
    SpriteDrawTarget target;
};

// Shared by both sprite benchmarks, so they differ in the flags alone. The world is built before
// the loop and is not timed.
void CoverScreen(benchmark::State& state, SpriteDrawFlags flags) {
    SpriteWorld world;
    SpriteDrawOptions options;
    options.level = 16;
    std::int64_t pixels = 0;
    for (auto _ : state) {
        // 10 columns by 8 rows make 80 draws. The last row starts at 448 and has 32 lines left on
        // the screen.
        for (int y = 0; y < kScreenHeight; y += kSprite) {
            for (int x = 0; x < kScreenWidth; x += kSprite) {
                SpritePackDrawOn(world.target, nullptr, world.handle, 0, static_cast<std::int16_t>(x),
                                 static_cast<std::int16_t>(y), flags, &options);
                // Transparent pixels are counted, lines below the screen are not, so an iteration
                // adds 640 * 480 = 307200, as in the SDL and memcpy benchmarks.
                pixels += kSprite * std::min(kSprite, kScreenHeight - y);
            }
        }
        benchmark::DoNotOptimize(world.screen.data());
        // Makes the compiler treat the screen as read, so the writes cannot be dropped or put off
        // to a later iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pixels);
}

void BM_SpriteOpaque(benchmark::State& state) {
    CoverScreen(state, 0);
}

void BM_SpriteTranslucent(benchmark::State& state) {
    CoverScreen(state, kSpriteTranslucent);
}

// The same sprite as an RGB565 surface keyed on magenta.
void BM_SdlColourKeyed(benchmark::State& state) {
    SDL_Surface* sprite = SDL_CreateRGBSurfaceWithFormat(0, kSprite, kSprite, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 16, SDL_PIXELFORMAT_RGB565);
    const auto rows = SpritePixels();
    const auto colours = Colours();
    for (int y = 0; y < kSprite; ++y) {
        // The pitch is in bytes and may be wider than the row, so the step is taken on a byte
        // pointer before the cast.
        auto* line = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(sprite->pixels) + y * sprite->pitch);
        for (int x = 0; x < kSprite; ++x) {
            const auto& p = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // Skipped pixels get the key colour. The palette's entries are near grey, so no opaque
            // pixel turns into magenta and vanishes.
            line[x] = p.kind == fixtures::XpkPixel::kSkip ? kKey : SpriteColourTo565(colours[p.value]);
        }
    }
    SDL_SetColorKey(sprite, SDL_TRUE, kKey);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        for (int y = 0; y < kScreenHeight; y += kSprite) {
            for (int x = 0; x < kScreenWidth; x += kSprite) {
                // SDL writes the clipped rectangle back into this one, so it is made anew for each
                // blit; in the last row its height comes back as 32.
                SDL_Rect to{x, y, kSprite, kSprite};
                SDL_BlitSurface(sprite, nullptr, screen, &to);
                pixels += kSprite * std::min(kSprite, kScreenHeight - y);
            }
        }
        benchmark::DoNotOptimize(screen->pixels);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pixels);
    SDL_FreeSurface(sprite);
    SDL_FreeSurface(screen);
}

// Copying the sprite's bytes row by row, with no transparency at all: the floor of any blit.
void BM_MemcpyRows(benchmark::State& state) {
    std::vector<std::uint16_t> sprite(kSprite * kSprite, 0x5555);
    std::vector<std::uint16_t> screen(kScreenWidth * kScreenHeight);
    std::int64_t pixels = 0;
    for (auto _ : state) {
        for (int y = 0; y < kScreenHeight; y += kSprite) {
            for (int x = 0; x < kScreenWidth; x += kSprite) {
                // memcpy does not clip, so the last row is cut here: at y = 448 only 32 lines are
                // copied, and a full 64 would run past the end of screen.
                const int h = std::min(kSprite, kScreenHeight - y);
                for (int row = 0; row < h; ++row) {
                    // Indices count pixels, the length counts bytes. The last copy starts at 479 *
                    // 640 + 576 = 307136 and ends exactly at the buffer's 307200 pixels.
                    std::memcpy(&screen[static_cast<std::size_t>((y + row) * kScreenWidth + x)],
                                &sprite[static_cast<std::size_t>(row * kSprite)], kSprite * 2);
                }
                pixels += kSprite * h;
            }
        }
        benchmark::DoNotOptimize(screen.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pixels);
}

BENCHMARK(BM_SpriteOpaque);
BENCHMARK(BM_SdlColourKeyed);
BENCHMARK(BM_MemcpyRows);
BENCHMARK(BM_SpriteTranslucent);

} // namespace
