// The game program's frame of the demo hub: the yard fills the view above the status bar, with the items
// drawn in between the volumes.
#include "tools/demo/tests/demo_view_frame.h"

#include "engine/display/sprite_pack.h"
#include "game/session/dev_keys.h"
#include "game/session/play_stand_ins.h"
#include "game/world/character_list.h"
#include "game/world/item.h"
#include "game/world/item_list.h"
#include "game/world/projection.h"
#include "game/world/world_characters.h"
#include "platform/window.h"
#include "tools/demo/demo_items.h"

namespace {

using DemoViewTest = DemoViewFrame;

TEST_F(DemoViewTest, TheYardFillsTheViewAboveTheBarAndMatchesTheGolden) {
    EXPECT_EQ(GameViewRect(), (Rect16{0, 0, 640, 440}));
    EXPECT_EQ(StatusBarRect(), (Rect16{0, 440, 640, 480}));
    EXPECT_EQ(WorldPlayerStartCell(*world_, 0), kYardMiddle) << "the game's view starts there by itself";
    ASSERT_NE(world_->items, nullptr);
    EXPECT_GT(world_->items->count, 0);
    const golden::Picture picture = Frame();
    // Every row of the bar is lit (its background); most of the view is the level.
    EXPECT_GT(picture.lit, 640 * 40 + 640 * 440 / 3);
    golden::ExpectMatchesGolden("game_view_frame", picture);
}

TEST_F(DemoViewTest, TheLevelsBackgroundFillsTheViewBehindTheBlocks) {
    ExpectTheBackgroundFillsTheView(GameViewRect());
}

TEST_F(DemoViewTest, AThemeChangedUnderTheMonkShowsItAsALevelOfTheNewThemeDoes) {
    ExpectThemeChangesDressTheMonkAnew();
}

// The pictures come through the tables the World registers as its files open, as in the game: every
// character and every gold of the yard finds its picture, and each is drawn where the view shows it.
TEST_F(DemoViewTest, TheYardsCharactersAndGoldFindTheirPicturesThroughTheWorldsFiles) {
    CharacterList* characters = GameViewDisplayList(*world_);
    ASSERT_NE(characters, nullptr);
    ASSERT_GT(characters->count, 0);
    ASSERT_NE(world_->items, nullptr);
    int gold = 0;
    for (int i = 0; i < world_->items->count; ++i) {
        Item* item = world_->items->Get(i);
        if (item->kind != kItemKindGold) {
            continue;
        }
        ++gold;
        SCOPED_TRACE(i);
        EXPECT_EQ(item->LookUpImage(), demo::kDemoGoldPack);
        EXPECT_NE(item->spritePack, 0u);
    }
    EXPECT_GT(gold, 0);
    const golden::Picture before = Frame();
    for (int i = 0; i < characters->count; ++i) {
        Character* c = characters->Get(i);
        SCOPED_TRACE(c->id);
        EXPECT_NE(c->LookUpImage(), 0u) << "state " << c->animationId;
        EXPECT_NE(c->spritePack, 0u);
        EXPECT_NE(c->colours, nullptr) << "the colour pack of its variant";
        EXPECT_EQ(c->drawnMark, 1) << "the view's draw pass reached it";
    }
    // Drawn once more by itself a little aside, the first character changes the picture: it has pixels of
    // its own.
    const Rect16 clip{0, 0, 640, 440};
    Character* first = characters->Get(0);
    first->x = static_cast<std::int16_t>(first->x + 60);
    SpritePackBeginDraw(GetBackBuffer());
    first->Draw(&clip);
    SpritePackEndDraw();
    first->x = static_cast<std::int16_t>(first->x - 60);
    EXPECT_NE(golden::ReadCanvas(GetBackBuffer(), 640, 480).scanlines, before.scanlines);
}

TEST_F(DemoViewTest, TheMaskALevelStartsWithAndItsNeighboursAreRound) {
    GameViewSetPlayerMask(1);
    for (int index : {3, 4, 5}) {
        SCOPED_TRACE(index);
        GameViewSelectMask(index);
        const WorldMaskEntry* mask = GameViewSelectedMaskEntry(*world_);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->width, 40 * (index - 1));
    }
}

CellPoint gTargetCell;

TEST_F(DemoViewTest, AScrolledFrameEqualsAFullRedrawOfTheSameView) {
    gTargetCell = kYardMiddle;
    GetGameViewHooks().findTarget = [](std::uint16_t, GameViewTarget& target) {
        target.cell = gTargetCell;
        target.enteringLevel = true; // centred by its cell
        return true;
    };
    GameViewSetScrollStyle(3);
    GameViewFollowCharacter(0);
    Frame();
    for (int step = 0; step < 3; ++step) {
        gTargetCell.x = static_cast<std::int16_t>(gTargetCell.x + 1);
        gTargetCell.y = static_cast<std::int16_t>(gTargetCell.y + (step == 1 ? 1 : 0));
        GameViewTrack(0);
        const golden::Picture scrolled = Frame();
        GameViewInvalidate();
        const golden::Picture redrawn = Frame();
        EXPECT_EQ(scrolled.scanlines, redrawn.scanlines) << "step " << step;
    }
}

bool gAlt = false;

TEST_F(DemoViewTest, UntilThePlayCommandsTheLevelRunsFromTheStartCellAndAltArrowsNudgeTheView) {
    SetLocalCharacterId(0);
    // The level placed the player's character; these steps are those of a level still without one.
    WorldRemoveCharacter(*world_, 0);
    GameViewFollowCharacter(0); // no character in the display list: the view does not move
    ASSERT_EQ(world_->playCommand, 'F');
    EXPECT_TRUE(StandInPlayCommand());
    EXPECT_EQ(world_->playCommand, '\n');
    EXPECT_FALSE(StandInPlayCommand()) << "a running level runs its steps";
    EXPECT_EQ(GameViewFollowMode(), kFollowCell);

    DevKeysReset();
    GetDevKeyHooks().keyDown = [](std::uint32_t key) {
        return gAlt && (key == platform::VK_MENU || key == platform::VK_LEFT);
    };
    LevelPixel before;
    GetViewOrigin(before);
    gAlt = true;
    PollDevHotKeys();
    GameViewTrack(0);
    PollDevHotKeys();
    GameViewTrack(0);
    LevelPixel nudged;
    GetViewOrigin(nudged);
    EXPECT_EQ(nudged.x, before.x - 2 * kNudgeStep) << "the view moves by 20 a frame while the keys are held";
    EXPECT_EQ(nudged.y, before.y);
    gAlt = false;
    PollDevHotKeys();
    GameViewTrack(0);
    LevelPixel back;
    GetViewOrigin(back);
    EXPECT_EQ(back.x, before.x) << "Alt released: the view goes back over the cell";
    DevKeysReset();

    struct Case {
        std::uint16_t command;
        std::uint16_t after;
    };
    world_->levelId = demo::kDemoWideLevelId;
    const Case cases[] = {{'2', 'F'}, {'Z', '\n'}};
    for (const Case& c : cases) {
        world_->playCommand = c.command;
        EXPECT_TRUE(StandInPlayCommand());
        EXPECT_EQ(world_->playCommand, c.after) << char(c.command);
    }
    world_->levelId = 0xFFFF0;
    world_->playCommand = '2';
    EXPECT_TRUE(StandInPlayCommand());
    EXPECT_EQ(world_->playCommand, '\n') << "a level that cannot load leaves the frame running";
}

} // namespace
