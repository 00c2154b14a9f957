// Arbitrary bytes as 'XMV' script 1 beside a small sound pack 40: the script is opened through the
// resource manager (fix-up and checks), then drawn, measured, invalidated and hit-tested at a few times
// with and without searching and from wild start indexes, mirrored and not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/error_handler.h"
#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/display/anim_script.h"
#include "engine/display/blend_table.h"
#include "tools/fixtures/fuzz_pack.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

// Answers 1 to every report without looking at it.
std::int16_t Quiet(ErrorReport*) {
    return 1;
}

// Builds the fixed pack the script is tested beside: one frame of two rows of two pixels and one
// of a single row of three, all opaque and using both colours.
std::vector<std::uint8_t> Pack() {
    fixtures::XpkPack pack;
    pack.colours = {0x7C00, 0x001F};
    const fixtures::XpkPixel a{fixtures::XpkPixel::kOpaque, 0, 0};
    const fixtures::XpkPixel b{fixtures::XpkPixel::kOpaque, 1, 0};
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, {{a, b}, {b, a}}));
    pack.frames.push_back(fixtures::XpkFrameFromPixels(fixtures::kXpkByteCoded, {{b, b, a}}));
    return fixtures::WriteXpk(pack);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x10000) {
        return 0;
    }
    // Runs once per process. The result is kept, so if either start-up step fails, every later
    // input returns at once too.
    static const bool started = [] {
        FileInit();
        SetDefaultErrorHandler(Quiet);
        return MemHandleInit(1000, 200) == 1 && BlendTableCreate() == 1;
    }();
    if (!started) {
        return 0;
    }
    static const std::string path = fixtures::FuzzPackPath("xmv", "A.KVX");
    // The pack file is made again for each input, with the fuzzer's bytes as resource 'XMV' 1, the
    // id opened below.
    if (!fixtures::FuzzOpenPack(
            path, {fixtures::MakeResource("XPK", 40, Pack()), fixtures::MakeResource("XMV", 1, {data, data + size})})) {
        __builtin_trap(); // the container is sound; only the script is arbitrary
    }
    AnimScript script = AnimScriptOpen(1);
    if (script != 0) {
        // Holds 64 x 48 pixels of two bytes, which is why the pitch is 128. It is static, so it is
        // allocated once and keeps its contents between inputs.
        static std::vector<std::uint16_t> pixels(64 * 48);
        SpriteDrawTarget target;
        target.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
        target.pitch = 64 * 2;
        target.depth = 16;
        target.bounds = target.visible = {0, 0, 64, 48};
        SpritePackBeginDrawOn(target);
        const Rect16 clip{0, 0, 64, 48};
        const std::uint32_t length = AnimScriptLength(script);
        // Covers the start, the middle and the very end of the script, and a time far past it.
        // With the start indexes, search modes and flags that makes 192 rounds per script.
        for (std::uint32_t t : {0u, 1u, 5u, length / 2, length, 0xFFFFFFFFu}) {
            for (std::uint32_t start : {0u, 1u, 3u, 0x7FFFFFFFu}) {
                for (std::uint16_t search : {0, 1}) {
                    for (SpriteDrawFlags flags : {0, 1, 4, 0x10}) {
                        // Set back to 0 for each round, then the same variable is passed through
                        // all the calls down to the event lookup.
                        std::uint32_t index = 0;
                        AnimScriptDraw(script, search, 3, start, t, index, 20, 20, clip, flags, nullptr);
                        Rect16 r;
                        AnimScriptMeasure(script, search, 3, start, t, index, 20, 20, flags, r);
                        AnimScriptInvalidate(script, search, 3, start, t, index, 20, 20, flags);
                        // Tests the point one pixel right of and below the 20, 20 used as the
                        // position.
                        AnimScriptHitTest(script, search, 3, start, t, index, 21, 21, 20, 20, flags);
                        AnimEvent e;
                        AnimScriptEventAt(script, index, e);
                    }
                }
            }
        }
        SpritePackEndDraw();
        Rect16 bounds;
        AnimScriptBounds(bounds, script);
        AnimScriptClose(&script);
    }
    // Also reached when the script was refused, so the next input begins without this one's pack
    // open.
    ResourceManagerShutdown();
    return 0;
}
