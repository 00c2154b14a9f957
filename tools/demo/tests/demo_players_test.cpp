#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/resource_manager.h"
#include "engine/display/sprite_pack.h"
#include "game/world/anim_sequence.h"
#include "game/world/image_info.h"
#include "game/world/monk.h"
#include "game/world/player.h"
#include "tools/demo/demo_players.h"
#include "tools/demo/demo_themes.h"
#include "tools/demo/tests/demo_resources.h"
#include "tools/demo/tests/golden_image.h"
#include "tools/demo/tests/standing_frame.h"
#include "tools/fixtures/monk_animations.h"
#include "tools/fixtures/player_animations.h"
#include "tools/fixtures/xpk_writer.h"

namespace {

// The game opens "GGPS.KVX" whenever players play, "GMG.KVX" only for a PlayerA and "GFG.KVX" only for a
// PlayerB: each kind finds all it shows in the files opened for it alone.
TEST(DemoPlayersTest, EachKindFindsItsSequencesAndPicturesInTheFilesOpenedForItAlone) {
    struct Case {
        const char* file;
        std::unique_ptr<Player> (*make)();
    };
    const Case cases[] = {
        {demo::kDemoPlayerAFile, []() -> std::unique_ptr<Player> { return std::make_unique<PlayerA>(); }},
        {demo::kDemoPlayerBFile, []() -> std::unique_ptr<Player> { return std::make_unique<PlayerB>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DemoResources resources(demo::kDemoPlayersFile, 20000);
        ASSERT_TRUE(resources.Opened());
        const ResourceFileRef own = resources.Open(c.file);
        ASSERT_NE(own, 0u);
        const std::unique_ptr<Player> p = c.make();
        ImageInfoTable* table = LoadImageInfoTable(20000);
        ASSERT_NE(table, nullptr);
        for (std::uint16_t i = 0; i < table->count; ++i) {
            const std::uint32_t state = table->records[i].animationId;
            ASSERT_EQ(p->SetAnimation(state, 0, kAnimForward, 0), 1) << state;
            EXPECT_NE(p->sequence, nullptr) << state;
            EXPECT_NE(p->spritePack, 0u) << state;
        }
        ReleaseImageInfoTable(table);
        // Every colour has its pack.
        for (std::int8_t colour = 0; colour < fixtures::kPlayerColours; ++colour) {
            SpriteVariantSet(*p, colour);
            EXPECT_EQ(p->index, colour);
        }
        CloseResourceFileRef(own);
    }
}

TEST(DemoPlayersTest, PlayerBShowsItsOwnPicturesAndTheSharedLookWithoutPlayerAsFile) {
    DemoResources resources(demo::kDemoPlayersFile, 20000);
    ASSERT_TRUE(resources.Opened());
    const ResourceFileRef own = resources.Open(demo::kDemoPlayerBFile);
    ASSERT_NE(own, 0u);
    PlayerB b;
    // Its own standing sequence and picture; running is PlayerA's sequence, with a picture of its own.
    ASSERT_EQ(b.SetAnimation(1000, 0, kAnimForward, 0), 1);
    EXPECT_EQ(b.SequenceId(1000), 31000u);
    EXPECT_EQ(b.LookUpImage(), fixtures::kPlayerPictureB);
    ASSERT_EQ(b.SetAnimation(102, 0, kAnimForward, 0), 1);
    EXPECT_EQ(b.SequenceId(102), 20102u);
    EXPECT_EQ(b.LookUpImage(), fixtures::kPlayerPictureB + 2u);
    SpritePackHandle running = SpritePackGet(fixtures::kPlayerPictureB + 2);
    EXPECT_EQ(b.spritePack, running);
    SpritePackRelease(&running);
    // The idle look has no PlayerB picture: the shared one 10000 lower is shown.
    ASSERT_EQ(b.SetAnimation(1004, 0, kAnimForward, 0), 1);
    EXPECT_EQ(b.LookUpImage(), fixtures::kPlayerPictureShared + 10000u);
    SpritePackHandle shared = SpritePackGet(fixtures::kPlayerPictureShared);
    EXPECT_EQ(b.spritePack, shared);
    SpritePackRelease(&shared);
    CloseResourceFileRef(own);
}

// A character shows frame 0 of the picture its image record names, so every state of the players and the
// Monk names the picture of the facing its sequence starts on, and that picture is there.
TEST(DemoPlayersTest, EveryStateShowsThePictureOfTheFacingItsSequenceNames) {
    struct Case {
        std::vector<const char*> files;
        std::uint16_t table;
        std::uint32_t sequences;
        std::uint16_t tableId;
        std::uint16_t firstPicture;
    };
    const Case cases[] = {
        {{demo::kDemoPlayersFile, demo::kDemoPlayerAFile}, 20000, 20000, kPlayerImageTable, fixtures::kPlayerPictureA},
        {{"Resource/GBG.KVX"}, 40000, 40000, kMonkImageTable, fixtures::kMonkPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front());
        DemoResources resources(c.files.front(), c.table);
        ASSERT_TRUE(resources.Opened());
        std::vector<ResourceFileRef> more;
        for (std::size_t i = 1; i < c.files.size(); ++i) {
            more.push_back(resources.Open(c.files[i]));
            ASSERT_NE(more.back(), 0u);
        }
        ImageInfoTable* table = LoadImageInfoTable(c.table);
        ASSERT_NE(table, nullptr);
        ASSERT_GT(table->count, 10);
        std::set<std::uint32_t> pictures;
        for (std::uint16_t i = 0; i < table->count; ++i) {
            const ImageInfoRecord& record = table->records[i];
            SCOPED_TRACE(record.animationId);
            AnimSequence* sequence = LoadAnimSequence(c.sequences + record.animationId);
            ASSERT_NE(sequence, nullptr);
            ASSERT_GE(sequence->startCount, 1);
            ASSERT_EQ(sequence->startEvents[0].kind, 1) << "starts on a frame";
            const std::uint32_t facing = sequence->startEvents[0].argument;
            ASSERT_LT(facing, 4u);
            // The idle looks have a picture of their own; every other state shows the look of its facing.
            EXPECT_EQ(record.pictureId % 10, facing);
            const std::uint32_t look = record.pictureId - facing;
            EXPECT_TRUE(look == c.firstPicture || look == c.firstPicture + 10u) << record.pictureId;
            // Found by the lookup the characters use, which searches the table by halves.
            EXPECT_EQ(ImageInfoLookup(record.animationId, c.tableId, nullptr, nullptr, nullptr), record.pictureId);
            pictures.insert(record.pictureId);
            SpritePackHandle pack = SpritePackGet(static_cast<std::uint16_t>(record.pictureId));
            EXPECT_NE(pack, 0u);
            SpritePackRelease(&pack);
            ReleaseAnimSequence(sequence);
        }
        EXPECT_GE(pictures.size(), 4u) << "every facing is shown";
        ReleaseImageInfoTable(table);
        for (ResourceFileRef ref : more) {
            CloseResourceFileRef(ref);
        }
    }
}

// Every picture of the players (common and each theme's) and of the Monk stands on the floor of its cell.
TEST(DemoPlayersTest, EveryFigureStandsOnTheFloorOfItsCell) {
    std::vector<std::uint16_t> figures;
    for (std::uint16_t first : {fixtures::kPlayerPictureA, fixtures::kPlayerPictureShared, fixtures::kPlayerPictureB,
                                fixtures::kMonkPicture}) {
        for (std::uint16_t f = 0; f < 4; ++f) {
            figures.push_back(static_cast<std::uint16_t>(first + f));
        }
    }
    for (std::uint16_t c = 0; c < fixtures::kPlayerColours; ++c) {
        figures.push_back(static_cast<std::uint16_t>(fixtures::kPlayerColourPack + c));
    }
    figures.push_back(fixtures::kPlayerAlternateColourPack);
    for (std::uint16_t v = 0; v < fixtures::kMonkVariants; ++v) {
        figures.push_back(static_cast<std::uint16_t>(fixtures::kMonkVariantPack + v));
    }

    DemoResources resources(demo::kDemoPlayersFile, 20000);
    ASSERT_TRUE(resources.Opened());
    std::vector<ResourceFileRef> common;
    for (const char* file : {demo::kDemoPlayerAFile, demo::kDemoPlayerBFile, "Resource/GBG.KVX"}) {
        common.push_back(resources.Open(file));
        ASSERT_NE(common.back(), 0u) << file;
    }
    standing::ExpectOnTheFloorInEveryTheme(resources, figures);
    for (ResourceFileRef ref : common) {
        CloseResourceFileRef(ref);
    }
}

// Which pixels of a frame are opaque, as a checksum of the mask.
std::uint32_t Silhouette(std::uint16_t id, std::uint16_t frame = 0) {
    SpritePackHandle pack = SpritePackGet(id);
    EXPECT_NE(pack, 0u) << id;
    std::vector<std::uint8_t> mask;
    for (int y = -60; y < 80; ++y) {
        for (int x = -40; x < 80; ++x) {
            mask.push_back(static_cast<std::uint8_t>(
                SpritePackHitTest(std::int16_t(x), std::int16_t(y), pack, frame, 0, 0, 0) != 0));
        }
    }
    SpritePackRelease(&pack);
    return golden::Checksum(mask);
}

// The colour table of a pack, which a sprite variant lends the frames it colours: from byte 16 on.
std::uint32_t ColourTable(std::uint16_t id) {
    MemHandle h = GetResource(ResourceTypeTag("XPK"), id);
    EXPECT_NE(h, 0u) << id;
    if (h == 0) {
        return 0;
    }
    constexpr std::uint32_t kTableAt = 16;
    constexpr std::uint32_t kTableBytes = 16; // eight 5-5-5 colours
    EXPECT_GE(MemHandleSize(h), kTableAt + kTableBytes);
    const auto* bytes = static_cast<const std::uint8_t*>(MemHandleLock(h));
    const std::uint32_t sum =
        golden::Checksum(std::vector<std::uint8_t>(bytes + kTableAt, bytes + kTableAt + kTableBytes));
    MemHandleUnlock(h);
    ReleaseResource(&h);
    return sum;
}

// Each theme dresses the players its own way (their outline and their colourings differ from every other
// theme's), PlayerA and PlayerB keep outlines of their own, and neither has the Monk's.
TEST(DemoPlayersTest, EveryThemeDressesThePlayersItsOwnWayAndNoneLooksLikeAMonk) {
    DemoResources resources("Resource/GBG.KVX", 40000);
    ASSERT_TRUE(resources.Opened());
    std::set<std::uint32_t> monks;
    for (std::uint16_t f = 0; f < 4; ++f) {
        monks.insert(Silhouette(static_cast<std::uint16_t>(fixtures::kMonkPicture + f)));
    }
    std::set<std::pair<std::uint16_t, std::uint32_t>> outlines; // by facing
    std::set<std::uint32_t> colourings;
    for (int theme = 0; theme < demo::kDemoThemeCount; ++theme) {
        SCOPED_TRACE(theme);
        const ResourceFileRef ref = resources.Open(demo::DemoThemeGraphicsFile(theme));
        ASSERT_NE(ref, 0u);
        for (std::uint16_t f = 0; f < 4; ++f) {
            const std::uint32_t a = Silhouette(static_cast<std::uint16_t>(fixtures::kPlayerPictureA + f));
            const std::uint32_t b = Silhouette(static_cast<std::uint16_t>(fixtures::kPlayerPictureB + f));
            EXPECT_NE(a, b) << "facing " << f;
            EXPECT_EQ(monks.count(a) + monks.count(b), 0u) << "facing " << f;
            EXPECT_TRUE(outlines.insert({f, a}).second) << "PlayerA facing " << f << " as in another theme";
            EXPECT_TRUE(outlines.insert({f, b}).second) << "PlayerB facing " << f << " as in another theme";
        }
        for (std::uint16_t c = 0; c < fixtures::kPlayerColours; ++c) {
            EXPECT_TRUE(
                colourings.insert(ColourTable(static_cast<std::uint16_t>(fixtures::kPlayerColourPack + c))).second)
                << "colour " << c;
        }
        CloseResourceFileRef(ref);
    }
}

// The lobby's character picture is frame 830 (PlayerA) or 831 (PlayerB) of the colour's pack, found before any
// world file opens: each shows its character whole inside the picture's box, the two told apart.
TEST(DemoPlayersTest, TheLobbyPicturesShowEachCharacterInEachColourInsideTheirBox) {
    DemoResources resources(demo::kDemoPlayersFile, 20000);
    ASSERT_TRUE(resources.Opened());
    const ResourceFileRef lobby = resources.Open(demo::kDemoLobbyFile);
    ASSERT_NE(lobby, 0u);
    std::set<std::uint32_t> colourings;
    for (std::uint16_t c = 0; c < fixtures::kPlayerColours; ++c) {
        SCOPED_TRACE(c);
        const auto id = static_cast<std::uint16_t>(fixtures::kPlayerColourPack + c);
        EXPECT_TRUE(colourings.insert(ColourTable(id)).second);
        SpritePackHandle pack = SpritePackGet(id);
        ASSERT_NE(pack, 0u);
        ASSERT_EQ(SpritePackFrameCount(pack), fixtures::kLobbyPictureB + 1);
        int inside[2] = {0, 0};
        int outside = 0;
        for (std::uint16_t frame : {fixtures::kLobbyPictureA, fixtures::kLobbyPictureB}) {
            for (int y = -20; y < 60; ++y) {
                for (int x = -20; x < 60; ++x) {
                    if (SpritePackHitTest(std::int16_t(x), std::int16_t(y), pack, frame, 0, 0, 0) == 0) {
                        continue;
                    }
                    const bool in =
                        x >= 0 && y >= 0 && x < fixtures::kLobbyPictureSize && y < fixtures::kLobbyPictureSize;
                    in ? ++inside[frame - fixtures::kLobbyPictureA] : ++outside;
                }
            }
        }
        EXPECT_GT(inside[0], 100);
        EXPECT_GT(inside[1], 100);
        EXPECT_EQ(outside, 0);
        EXPECT_NE(Silhouette(id, fixtures::kLobbyPictureA), Silhouette(id, fixtures::kLobbyPictureB));
        SpritePackRelease(&pack);
    }
    CloseResourceFileRef(lobby);
}

} // namespace
