#pragma once

// The walk over the ten world themes that the game's and the editor's tests both take: a level of each
// theme loads through the World's own catalogue, every picture, loop and sound the theme is asked for is
// found, no error is reported, and each theme draws the same level differently.
#include "engine/core/error_handler.h"
#include "engine/core/memory_handles.h"
#include "engine/core/program.h"
#include "engine/core/resource_manager.h"
#include "game/world/image_info.h"
#include "game/world/item_kinds.h"
#include "game/world/projection.h"
#include "game/world/world.h"
#include "game/world/world_resources.h"
#include "platform/testing.h"
#include "tools/demo/demo_palette.h"
#include "tools/demo/demo_theme_sounds.h"
#include "tools/demo/demo_themes.h"
#include "tools/demo/tests/golden_image.h"
#include "tools/fixtures/demo_level.h"
#include "tools/fixtures/monk_animations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace theme_walk {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

inline std::string WriteThemeLevel(const std::string& dir, int theme,
                                   fixtures::LevelFileSpec level = fixtures::DemoLevel(0)) {
    level.theme = static_cast<std::uint16_t>(theme);
    const std::vector<std::uint8_t> bytes = fixtures::LevelFileBytes(level);
    const std::string path = dir + "/Theme" + std::to_string(theme) + ".LVL";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline golden::Picture Draw(World& world) {
    Canvas canvas = 0;
    EXPECT_EQ(CanvasCreate(&canvas, (std::uintptr_t{kHeight} << 16) | kWidth, kCanvasOffscreen), 1);
    const Canvas before = CanvasSetCurrent(canvas);
    SetViewOrigin(LevelPixel{-150, 220});
    WorldDraw(world, Rect16{0, 0, kWidth, kHeight});
    CanvasSetCurrent(before);
    golden::Picture picture = golden::ReadCanvas(canvas, kWidth, kHeight);
    CanvasDestroy(&canvas);
    return picture;
}

inline std::vector<std::string>& Errors() {
    static std::vector<std::string> errors;
    return errors;
}

inline std::int16_t KeepError(ErrorReport* report) {
    Errors().push_back(report != nullptr && report->text != nullptr ? report->text : "(no text)");
    return 1;
}

// A checksum of the resource's bytes, 0 when there is none.
inline std::uint32_t ResourceSum(const char* type, std::uint16_t id) {
    MemHandle h = GetResource(ResourceTypeTag(type), id);
    if (h == 0) {
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(MemHandleLock(h));
    const std::uint32_t sum = golden::Checksum(std::vector<std::uint8_t>(bytes, bytes + MemHandleSize(h)));
    MemHandleUnlock(h);
    ReleaseResource(&h);
    return sum;
}

inline bool Has(const char* type, std::uint32_t id) {
    return GetResourceSize(ResourceTypeTag(type), static_cast<std::uint16_t>(id)) > 0;
}

// The sounds each program's open files must define: the game opens every common sound file and the
// theme's second file; the editor only the Monks' sound file.
inline std::vector<std::uint16_t> ExpectedSounds() {
    std::vector<std::uint16_t> ids;
    for (demo::WorldSoundOwner owner :
         {demo::WorldSoundOwner::kItems, demo::WorldSoundOwner::kPlayers, demo::WorldSoundOwner::kMonks}) {
        if (program::kGame || owner == demo::WorldSoundOwner::kMonks) {
            for (std::uint16_t id : demo::DemoWorldSoundIds(owner)) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

// Every theme's picture of the level, each from a fresh load of a level of that theme.
inline std::vector<std::uint32_t> FreshLooks(World& world, const std::string& dir) {
    std::vector<std::uint32_t> looks;
    for (int theme = 0; theme < demo::kDemoThemeCount; ++theme) {
        EXPECT_EQ(WorldLoadLevelFile(world, WriteThemeLevel(dir, theme).c_str()), 1);
        EXPECT_EQ(WorldStartLevel(world), 1);
        looks.push_back(golden::Checksum(Draw(world).scanlines));
    }
    return looks;
}

// A theme changed under a running level shows what a level of the new theme shows: nothing of the old
// theme's pictures stays in use once its files are closed.
inline void ExpectThemeChangesShowTheNewLook(World& world, const std::string& dir) {
    const std::vector<std::uint32_t> fresh = FreshLooks(world, dir);
    ASSERT_EQ(WorldLoadLevelFile(world, WriteThemeLevel(dir, 0).c_str()), 1);
    ASSERT_EQ(WorldStartLevel(world), 1);
    for (int theme : {3, 9, 5, 0, 7}) {
        SCOPED_TRACE(theme);
        ASSERT_EQ(WorldSetTheme(world, theme), 1);
        EXPECT_EQ(golden::Checksum(Draw(world).scanlines), fresh[std::size_t(theme)]);
    }
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

inline void ExpectEveryThemeLoads(World& world, const std::string& dir) {
    Errors().clear();
    const ErrorHandler before = SetDefaultErrorHandler(KeepError);
    std::set<std::uint32_t> looks;
    std::set<std::uint32_t> blasts;
    for (int theme = 0; theme < demo::kDemoThemeCount; ++theme) {
        const std::string stem = WorldThemeStem(theme);
        SCOPED_TRACE(stem);
        ASSERT_EQ(WorldLoadLevelFile(world, WriteThemeLevel(dir, theme).c_str()), 1);
        ASSERT_EQ(WorldStartLevel(world), 1);
        EXPECT_EQ(world.theme, theme);
        const ResourceFileSlot& graphics = GetWorldSlot(kSlotWorldGraphics);
        const ResourceFileSlot& second = GetWorldSlot(kSlotWorldSecond);
        EXPECT_EQ(std::string(graphics.name), stem + "G.KVX");
        EXPECT_NE(graphics.file, 0u);
        if constexpr (program::kGame) {
            EXPECT_EQ(std::string(second.name), stem + "A.KVX");
            EXPECT_NE(second.file, 0u);
            EXPECT_TRUE(blasts.insert(ResourceSum("AIF", static_cast<std::uint16_t>(kSoundBlastSmall))).second)
                << "sounds like an earlier theme";
        } else {
            EXPECT_EQ(second.file, 0u) << "the editor has no second file";
        }

        std::vector<std::uint32_t> skins = demo::DemoThemeBlockSkins();
        skins.push_back(demo::kDemoPaletteFirstSkin);
        for (std::uint32_t skin : skins) {
            SCOPED_TRACE(skin);
            EXPECT_EQ(ImageInfoLookup(skin, kImageTableSkins, nullptr, nullptr, nullptr), skin);
            EXPECT_TRUE(Has("XPK", skin));
            EXPECT_TRUE(Has("Sdt", skin));
        }
        for (std::uint32_t pack : {std::uint32_t{demo::kDemoGoldPack}, std::uint32_t{demo::kDemoBombPack},
                                   std::uint32_t{fixtures::kMonkVariantPack}}) {
            EXPECT_TRUE(Has("XPK", pack)) << pack;
        }
        for (std::uint16_t sound : ExpectedSounds()) {
            EXPECT_TRUE(Has("SID", sound)) << sound;
            EXPECT_TRUE(Has("AIF", sound)) << sound;
        }

        const golden::Picture picture = Draw(world);
        EXPECT_GT(picture.lit, 1000) << "the level's blocks are on the picture";
        EXPECT_TRUE(looks.insert(golden::Checksum(picture.scanlines)).second) << "looks like an earlier theme";
    }
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
    SetDefaultErrorHandler(before);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

} // namespace theme_walk
