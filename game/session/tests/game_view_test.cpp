/*
 * Exercises the scrolling game view: first the plain rules for easing, draw order, layer offsets
 * and masks, then a running view over a back buffer. The fixture's hooks replace the world's
 * drawing with a recorder that fills in one colour, and take the tracked target from globals.
 * Tests paint a marker over the back buffer and count what an update replaces, which separates
 * what was redrawn from what was presented.
 */
#include "game/session/game_view.h"

#include <vector>

#include "engine/display/primitives.h"
#include "engine/display/tests/display_fixture.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/status_bar.h"
#include "game/world/level.h"
#include "game/world/world.h"
#include "game/world/world_hooks.h"

namespace {

std::vector<Rect16> gDrawn;
// The findTarget hook copies this out even when gHasTarget is false; the return value alone then
// tells that there is no target.
GameViewTarget gTarget;
bool gHasTarget = false;
bool gActive = true;

constexpr std::uint16_t kViewColour = 0x07E0;
constexpr std::uint16_t kMarker = 0xF81F;

void RecordDraw(const Rect16& rect) {
    gDrawn.push_back(rect);
    FillRectColour(rect, 0x01000000u | kViewColour);
}

class GameViewTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        GameViewReset();
        StatusBarReset();
        ProjectionReset();
        gDrawn.clear();
        gHasTarget = false;
        gActive = true;
        // The hooks are set after GameViewReset, so the reset cannot undo them. The lambdas
        // capture nothing, which is why their state lives in globals.
        GameViewHooks& h = GetGameViewHooks();
        h.drawAll = RecordDraw;
        h.drawLayers = [](const Rect16& r, std::int16_t, std::int16_t) { RecordDraw(r); };
        h.windowActive = [] { return gActive; };
        h.findTarget = [](std::uint16_t, GameViewTarget& t) {
            t = gTarget;
            return gHasTarget;
        };
        MainLoopReset();
        SetRunFlags(kRunFlagsPlaying);
    }
    void TearDown() override {
        GameViewReset();
        StatusBarReset();
        DisplayFixture::TearDown();
    }
    void StartView() {
        SetScreenRect(Rect16{0, 0, 640, 480});
        ASSERT_EQ(BackBufferCreate(), 0);
        ASSERT_EQ(GameViewStart(), 1);
    }
    // Paints the view's and the bar's rows alike; a pixel that keeps the marker after an update
    // was not presented.
    static void MarkBackBuffer() {
        CanvasSetCurrent(GetBackBuffer());
        FillRectColour(Rect16{0, 0, 640, 480}, 0x01000000u | kMarker);
        CanvasSetCurrent(0);
    }
    static int CountBack(const Rect16& area, std::uint16_t value) {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                // p starts at 0, which is neither of the two counted values. memcpy reads the
                // 16-bit pixel without an alignment demand.
                std::uint16_t p = 0;
                AtPixel(GetBackBuffer(), x, y, [&](std::uint8_t* a) { std::memcpy(&p, a, 2); });
                n += p == value;
            }
        }
        return n;
    }
    // Overlapping rectangles count twice, so the sum is never below the area covered.
    static long DrawnArea() {
        long area = 0;
        for (const Rect16& r : gDrawn) {
            area += long(Rect16Width(r)) * Rect16Height(r);
        }
        return area;
    }
    static LevelPixel Origin() {
        LevelPixel o;
        GetViewOrigin(o);
        return o;
    }
};

TEST(GameViewShape, StyleAndOffsetTable) {
    struct Case {
        int style;
        int shift;
        int dead;
        int expected;
    };
    // With shift 100 and dead zone 54, style 1 gives (100 - 54) / 8 = 5 and style 2 the whole 46.
    // Style 4 leaves the dead zone out: 100 / 8 = 12. Styles 0 and 3 pass the shift through.
    // Fractions drop toward zero, so -100 in style 1 gives -5.
    const Case cases[] = {
        {1, 100, 54, 5},    {2, 100, 54, 46}, {4, 100, 54, 12}, {3, 100, 54, 100}, {0, 100, 54, 100}, {1, -100, 54, -5},
        {2, -100, 54, -46}, {1, 54, 54, 0},   {2, -30, 54, 0},  {4, 30, 0, 3},     {1, 10, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameViewShapeShift(c.style, c.shift, c.dead), c.expected)
            << "style " << c.style << " shift " << c.shift << " dead " << c.dead;
    }
}

// y ends at 39, so a reset leaves it at 40. x is stored clamped: after -100 the next +6 gives 6,
// with nothing owed from the part cut off.
TEST(GameViewShape, DeadZoneNeverGoesBelowZero) {
    GameViewReset();
    GameViewAdjustDeadZoneX(-100);
    GameViewAdjustDeadZoneY(-1);
    std::int16_t x = -1;
    std::int16_t y = -1;
    GameViewGetDeadZone(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 39);
    GameViewAdjustDeadZoneX(6);
    GameViewGetDeadZone(x, y);
    EXPECT_EQ(x, 6);
}

TEST(GameViewShape, DrawOrderOfEntriesAndCharacters) {
    struct Case {
        CellPoint entry;
        std::uint8_t entryOrder;
        CellPoint character;
        std::uint8_t characterOrder;
        bool entryFirst;
    };
    const Case cases[] = {
        {{1, 1, 3}, 0, {1, 1, 2}, 0, true},                                      // a higher z is drawn first
        {{1, 1, 2}, 0, {1, 1, 3}, 0, false}, {{1, 0, 2}, 0, {1, 1, 2}, 0, true}, // then y ascending
        {{2, 1, 2}, 0, {1, 1, 2}, 0, true},                                      // then x descending
        {{1, 1, 2}, 5, {1, 1, 2}, 5, false},                                     // a full tie keeps the character first
        {{1, 1, 2}, 4, {1, 1, 2}, 5, true},                                      // unless the entry's byte is smaller
        {{1, 1, 2}, 6, {1, 1, 2}, 5, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawEntryBeforeCharacter(c.entry, c.entryOrder, c.character, c.characterOrder), c.entryFirst)
            << c.entry.x << "," << c.entry.y << "," << c.entry.z << " order " << int(c.entryOrder);
    }
}

TEST(GameViewShape, LayerOffsetOfDrawEntries) {
    struct Case {
        bool above;
        bool below;
        std::uint16_t state;
        std::uint16_t frame;
        int offset;
    };
    // above wins over the rest: with below, 1510 and frame 7 it still gives -1. Frame 6 of 1508
    // and frame 15 of 1515 give 1, but frame 16 of 1512 gives 0. For 1510 the frame also overrules
    // below: frame 5 gives 0 although below is set.
    const Case cases[] = {
        {true, false, 10, 0, -1},  {true, true, 1510, 7, -1},   {false, true, 10, 0, 1},
        {false, false, 10, 0, 0},  {false, false, 1508, 6, 1},  {false, false, 1515, 15, 1},
        {false, true, 1510, 5, 0}, {false, false, 1512, 16, 0}, {false, false, 1516, 6, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DrawEntryLayerOffset(c.above, c.below, c.state, c.frame), c.offset)
            << c.state << " frame " << c.frame;
    }
}

// Starting a level's display turns the player mask on and selects index 4. Index 5 equals
// maskCount and so finds no entry. Turning the mask off beats a selection that would fit, here 1.
TEST(GameViewMasks, LevelStartSelectsMaskFourAndAnIndexPastTheListDrawsNone) {
    GameViewReset();
    WorldMaskEntry entries[5];
    World world;
    world.maskTable = entries;
    world.maskCount = 5;
    EXPECT_EQ(GameViewSelectedMaskEntry(world), nullptr) << "the player mask starts off";
    GameViewLevelDisplayStarts();
    EXPECT_EQ(GameViewSelectedMaskEntry(world), &entries[4]);
    GameViewSelectMask(5);
    EXPECT_EQ(GameViewSelectedMaskEntry(world), nullptr);
    GameViewSelectMask(255);
    EXPECT_EQ(GameViewSelectedMaskEntry(world), nullptr);
    GameViewSetPlayerMask(0);
    GameViewSelectMask(1);
    EXPECT_EQ(GameViewSelectedMaskEntry(world), nullptr);
    // The table is a local array, so it is detached before the World is destroyed. The reset
    // clears the global mask state, as no fixture does it here.
    world.maskTable = nullptr;
    GameViewReset();
}

TEST(GameViewMasks, TheMaskSitsOnThePicturesCentreAndIgnoresShakesOfTwoPixels) {
    GameViewReset();
    const std::vector<std::uint8_t> bytes(40 * 20, 1);
    WorldMaskEntry entries[5];
    entries[4].width = 40;
    entries[4].height = 20;
    entries[4].data = bytes.data();
    World world;
    world.maskTable = entries;
    world.maskCount = 5;
    Rect16 rect;
    const std::uint8_t* data = nullptr;
    EXPECT_FALSE(GameViewPlayerMaskRect(world, rect, data)) << "off until a level's display starts";
    GameViewLevelDisplayStarts();
    struct Case {
        std::int16_t x, y;
        Rect16 expected;
    };
    // The rectangle is the centre less half the mask: 100 - 20 = 80 and 50 - 10 = 40. Each axis is
    // compared on its own with the centre last accepted, not the one last offered: 102 is ignored,
    // then 103 moves x because it is 3 from 100. The last row is 2 away from (103, 53) on both
    // axes and changes nothing, so the rows depend on their order.
    const Case cases[] = {{100, 50, {80, 40, 120, 60}},
                          {102, 48, {80, 40, 120, 60}},
                          {103, 50, {83, 40, 123, 60}},
                          {103, 53, {83, 43, 123, 63}},
                          {101, 51, {83, 43, 123, 63}}};
    for (const Case& c : cases) {
        GameViewCentrePlayerMask(c.x, c.y);
        ASSERT_TRUE(GameViewPlayerMaskRect(world, rect, data));
        EXPECT_EQ(rect, c.expected) << c.x << "," << c.y;
        EXPECT_EQ(data, bytes.data());
    }
    entries[4].data = nullptr;
    EXPECT_FALSE(GameViewPlayerMaskRect(world, rect, data)) << "a mask without bytes is none";
    world.maskTable = nullptr;
    GameViewReset();
}

TEST_F(GameViewTest, RectanglesOfBothPrograms) {
    EXPECT_EQ(GameViewRectFor(Rect16{0, 0, 640, 480}), (Rect16{0, 0, 640, 440}));
    EXPECT_EQ(GameViewRectFor(Rect16{0, 0, 800, 600}), (Rect16{0, 0, 640, 440}));
}

TEST_F(GameViewTest, AfterAScrollOnlyTheStripsAreDrawnAndTheWholeViewIsPresented) {
    StartView();
    GameViewFollowCell(CellPoint{10, 10, 2});
    GameViewUpdate();
    ASSERT_FALSE(gDrawn.empty());
    EXPECT_EQ(gDrawn.front(), (Rect16{0, 0, 640, 440}));
    EXPECT_EQ(CountBack(Rect16{0, 0, 640, 440}, kViewColour), 640 * 440);

    MarkBackBuffer();
    gDrawn.clear();
    const LevelPixel before = Origin();
    GameViewFollowCell(CellPoint{11, 10, 2}); // forced: only the origin moves, the caller redraws
    // One cell along x is 20 pixels right and 10 up.
    EXPECT_EQ(Origin().x, before.x + 20);
    EXPECT_EQ(Origin().y, before.y - 10);
    gDrawn.clear();
    GameViewUpdate();
    MarkBackBuffer();
    gDrawn.clear();

    // A cell step through the tracking itself: the buffer moves and only the strips are asked for.
    GetGameViewHooks().findTarget = [](std::uint16_t, GameViewTarget& t) {
        t = gTarget;
        return true;
    };
    // Style 3 applies the full shift at once, so a single track call makes the whole cell step.
    GameViewSetScrollStyle(3);
    gTarget.cell = CellPoint{11, 10, 2};
    GameViewFollowCharacter(1);
    GameViewUpdate();
    GameViewUpdate(); // an invalidation is asked for at two flushes in a row
    MarkBackBuffer();
    gDrawn.clear();
    gTarget.cell = CellPoint{12, 10, 2};
    // Moving 20 right and 10 up uncovers a column 20 wide and a band 10 high, at most 20 * 440 +
    // 640 * 10 = 15200 pixels against the limit of 70400. The bounds 24 and 12 below leave a
    // little room.
    GameViewTrack(0);
    GameViewUpdate();
    ASSERT_FALSE(gDrawn.empty());
    EXPECT_LT(DrawnArea(), 640L * 440 / 4) << "only the strips";
    for (const Rect16& r : gDrawn) {
        EXPECT_TRUE(Rect16Width(r) <= 24 || Rect16Height(r) <= 12)
            << r.left << "," << r.top << "-" << r.right << "," << r.bottom;
    }
    EXPECT_EQ(CountBack(Rect16{0, 0, 640, 440}, kMarker), 0) << "the whole view went to the screen";
    EXPECT_EQ(CountBack(Rect16{0, 440, 640, 480}, kMarker), 640 * 40) << "the bar's rows are not the view's";
}

// 50 cells are 1000 pixels right and 500 up, more than the view's 640 by 440, so no old pixel can
// be kept. The two updates before it use up the pending redraws.
TEST_F(GameViewTest, AShiftOfTheWholeViewRedrawsEverything) {
    StartView();
    GameViewSetScrollStyle(3);
    gHasTarget = true;
    gTarget.cell = CellPoint{10, 10, 2};
    GameViewFollowCharacter(1);
    GameViewUpdate();
    GameViewUpdate();
    gDrawn.clear();
    gTarget.cell = CellPoint{60, 10, 2}; // 1000 pixels right
    GameViewTrack(0);
    GameViewUpdate();
    ASSERT_EQ(gDrawn.size(), 1u);
    EXPECT_EQ(gDrawn.front(), (Rect16{0, 0, 640, 440}));
}

// The cell stays the same, so the tracking here works from the picture: its centre goes from 320
// to 420, and the part past the dead zone is eased to 5 pixels. Without a target the origin stays,
// although the picture is still off centre.
TEST_F(GameViewTest, StyleOneEasesTowardACharacterPastTheDeadZone) {
    StartView();
    gHasTarget = true;
    gTarget.cell = CellPoint{10, 10, 2};
    gTarget.image = Rect16{300, 200, 340, 240}; // centred
    GameViewFollowCharacter(1);
    const LevelPixel start = Origin();
    gTarget.image = Rect16{400, 200, 440, 240}; // 100 right of centre
    GameViewTrack(0);
    EXPECT_EQ(Origin().x, start.x + 5);
    EXPECT_EQ(Origin().y, start.y);
    gHasTarget = false; // not in the display list: no tracking
    GameViewTrack(0);
    EXPECT_EQ(Origin().x, start.x + 5);
}

TEST_F(GameViewTest, RunFlagSixteenOrAnInactiveWindowRedrawWithoutPresenting) {
    StartView();
    GameViewUpdate();
    struct Case {
        std::uint16_t flags;
        bool active;
        std::uint16_t refresh;
    };
    // Both cases redraw the view's buffer yet leave the marker whole. The inactive window draws
    // because refresh mode 1 asks for it.
    const Case cases[] = {{kRunFlagsPlaying | kRunInactive, true, 0}, {kRunFlagsPlaying, false, 1}};
    for (const Case& c : cases) {
        SetRunFlags(c.flags);
        gActive = c.active;
        MarkBackBuffer();
        gDrawn.clear();
        GameViewInvalidate();
        GameViewSetRefreshMode(c.refresh);
        GameViewUpdate();
        EXPECT_FALSE(gDrawn.empty()) << "the buffer is redrawn";
        EXPECT_EQ(CountBack(Rect16{0, 0, 640, 440}, kMarker), 640 * 440) << "nothing of the view presented";
    }
    // Inactive with no refresh asked: nothing at all.
    gDrawn.clear();
    // gActive is still false from the last case and the mode is not set again, so this holds
    // because the earlier request served just one update.
    GameViewInvalidate();
    GameViewUpdate();
    EXPECT_TRUE(gDrawn.empty());
}

// While locked, following and tracking leave the origin alone. After the unlock, style 3 moves it
// in one track call, with no easing to wait for.
TEST_F(GameViewTest, ALockedViewStaysAtItsTopLeftUntilUnlocked) {
    StartView();
    GameViewLockAt(LevelPixel{300, 120});
    EXPECT_EQ(Origin(), (LevelPixel{300, 120})) << "the pixel sits at the view's top-left";
    EXPECT_EQ(GameViewIsScrolling(), 0);
    gHasTarget = true;
    gTarget.cell = CellPoint{20, 3, 1};
    GameViewFollowCharacter(1);
    GameViewTrack(0);
    EXPECT_EQ(Origin(), (LevelPixel{300, 120}));
    GameViewUnlock();
    GameViewSetScrollStyle(3);
    GameViewTrack(0);
    EXPECT_NE(Origin(), (LevelPixel{300, 120}));
}

TEST_F(GameViewTest, InvalidateMarksTheViewAndTheWholeBar) {
    StartView();
    GameViewUpdate();
    GameViewInvalidate();
    // DirtyRectGetAddSet reads the current list, so the bar's list has to be selected first.
    DirtyRectSetCurrent(StatusBarDirtyList());
    Rect16 rects[8];
    ASSERT_EQ(DirtyRectGetAddSet(rects, 8), 1);
    EXPECT_EQ(rects[0], (Rect16{0, 440, 640, 480}));
    DirtyRectSetCurrent(0);
}

TEST_F(GameViewTest, TheBarIsPresentedAtItsOwnPlaceBelowTheView) {
    StartView();
    // Two updates use up the view's first redraw, which is asked for twice; otherwise the view
    // would be presented over the marker.
    GameViewUpdate();
    GameViewUpdate();
    MarkBackBuffer();
    StatusBarInvalidate();
    GameViewUpdate();
    EXPECT_EQ(CountBack(Rect16{0, 440, 640, 480}, kMarker), 0) << "the bar's picture covers its rows";
    EXPECT_EQ(CountBack(Rect16{0, 0, 640, 440}, kMarker), 640 * 440) << "the view was not asked for";
}

TEST_F(GameViewTest, TheGameCoreStartsLocksInvalidatesAndTakesDownTheView) {
    SetScreenRect(Rect16{0, 0, 640, 480});
    ASSERT_EQ(BackBufferCreate(), 0);
    GameCoreReset();
    GameEventsReset();
    bool worldDown = false;
    // A lambda without captures can reach a static pointer but not the local flag.
    static bool* down = nullptr;
    down = &worldDown;
    GetGameCoreHooks().takeDownGame = [] { *down = true; };
    GameViewInstallGameHooks();
    GetGameCoreHooks().startGameView();
    EXPECT_NE(GameViewBuffer(), 0u);
    EXPECT_NE(StatusBarDirtyList(), 0u);

    World* world = NewWorld();
    ASSERT_NE(world, nullptr);
    world->level = world->ownedLevel = CreateLevel(0, kUnsetCell, kUnsetCell, 0, -1, 4, 4);
    ASSERT_NE(world->level, nullptr);
    // The lock point is taken as it stands, negative y included, and becomes the view's origin.
    world->level->viewLocked = 1;
    world->level->viewLockX = 200;
    world->level->viewLockY = -40;
    GetGameEventHooks().lockGameViewToLevel();
    EXPECT_EQ(Origin(), (LevelPixel{200, -40}));
    EXPECT_EQ(GameViewIsScrolling(), 0);
    GameViewUpdate();
    GetGameEventHooks().invalidateGameView();
    DirtyRectSetCurrent(GameViewDirtyList());
    Rect16 rects[8];
    ASSERT_EQ(DirtyRectGetAddSet(rects, 8), 1);
    EXPECT_EQ(rects[0], GameViewRect());
    DirtyRectSetCurrent(0);
    DeleteWorld(world);

    GetGameCoreHooks().takeDownGame();
    EXPECT_TRUE(worldDown) << "the World goes first";
    EXPECT_EQ(GameViewBuffer(), 0u);
    EXPECT_EQ(StatusBarDirtyList(), 0u);
    // These hook tables are global, so the test puts them back itself.
    GameCoreReset();
    GameEventsReset();
    ResetWorldPartHooks();
    ResetWorldHooks();
}

} // namespace
