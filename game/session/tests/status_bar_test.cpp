/*
 * Exercises the status bar in two parts. The field tests check text formatting and the choice of
 * picture frames and need no display. The StatusBarTest cases start a bar at (0, 440) on a 640 by
 * 480 screen, send it change notices and count the rectangles marked in its dirty list. Between
 * checks they flush twice, so that a count reflects only the latest notice.
 */
#include "game/session/status_bar.h"

#include <cstring>

#include "engine/display/tests/display_fixture.h"

namespace {

TEST(StatusBarFields, TimeIsMinutesAndTwoDigitSeconds) {
    struct Case {
        std::uint32_t seconds;
        const char* text;
    };
    // Minutes are not carried into hours: 3601 seconds are 60 minutes and 1 second, shown as
    // "60:01". Only the seconds are padded to two digits.
    const Case cases[] = {{75, "1:15"}, {0, "0:00"}, {59, "0:59"}, {600, "10:00"}, {3601, "60:01"}};
    for (const Case& c : cases) {
        char text[16];
        StatusFormatTime(c.seconds, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

// The one-line account must say what the bar draws: the gold taken of the level (a versus player's own
// gold), the level's place counted from 1, and lives only for a player, each asked for the given character.
TEST(StatusBarFields, DescribeSaysWhatTheBarShowsForTheCharacter) {
    struct Case {
        std::uint16_t character;
        const char* text;
    };
    // The id selects the variation: 2 has a level index of -1, 3 is a versus player and 4 is not a
    // player. Character 1 is the plain case.
    SetStatusBarValuesHook([](std::uint16_t id, StatusBarValues& v) {
        v.levelSeconds = 65;
        v.goldTotal = 7;
        v.goldRemaining = 5;
        v.characterGold = 1;
        v.levelIndex = id == 2 ? -1 : 3;
        v.versus = id == 3;
        v.isPlayer = id != 4;
        v.lives = 6;
    });
    // Gold taken is 7 - 5 = 2, but the versus player shows the 1 of its own. Level index 3 reads
    // as level 4, and -1 reads as level 1, not 0. Character 4 shows 0 lives although the hook
    // supplies 6.
    const Case cases[] = {{1, "level 4 time 1:05 gold 2/7 lives 6"},
                          {2, "level 1 time 1:05 gold 2/7 lives 6"},
                          {3, "level 4 time 1:05 gold 1/7 lives 6"},
                          {4, "level 4 time 1:05 gold 2/7 lives 0"}};
    for (const Case& c : cases) {
        char text[64];
        StatusBarDescribe(c.character, text, sizeof text);
        EXPECT_STREQ(text, c.text) << "character " << c.character;
    }
    StatusBarReset();
}

TEST(StatusBarFields, GoldFrameByThemeWithNoGoldOutsideTheTable) {
    // Theme 8 lies inside the table and still has no frame, so -1 does not by itself mean that the
    // theme number was out of range.
    const int expected[] = {2, 0, 3, 1, 1, 1, 4, 1, -1, 1};
    for (int theme = 0; theme < 10; ++theme) {
        EXPECT_EQ(StatusGoldFrame(theme), expected[theme]) << theme;
    }
    EXPECT_EQ(StatusGoldFrame(10), -1);
    EXPECT_EQ(StatusGoldFrame(-1), -1);
    EXPECT_EQ(StatusGoldFrame(0xFFFF), -1);
}

TEST(StatusBarFields, CarriedItemFrames) {
    struct Case {
        std::uint8_t kind;
        int count;
        std::uint16_t flags;
        int frame;
    };
    // Kind 12 depends on the count: 0 gives 26, 2 gives 28 and 3 gives 29, and both 5 and -1 also
    // end at 29. Kind 14 changes from 26 to 23 when the count is 3 or 4. Kind 255 goes by the
    // flags, where bit 2 wins over bit 4, so 6 gives 20 like 2. Without a known bit the answer is
    // -1.
    const Case cases[] = {
        {8, 0, 0, 18},   {9, 0, 0, 16},      {10, 0, 0, 19},  {12, 0, 0, 26},     {12, 2, 0, 28},  {12, 3, 0, 29},
        {12, 5, 0, 29},  {12, -1, 0, 29},    {14, 0, 0, 26},  {14, 3, 0, 23},     {14, 4, 0, 23},  {17, 1, 0, 26},
        {18, 0, 0, 21},  {19, 0, 0, 30},     {11, 0, 0, -1},  {255, 0, 2, 20},    {255, 0, 6, 20}, {255, 0, 4, 22},
        {255, 0, 8, 31}, {255, 0, 0x40, 17}, {255, 0, 0, -1}, {255, 0, 0x10, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StatusCarriedFrame(c.kind, c.count, c.flags), c.frame)
            << "kind " << int(c.kind) << " count " << c.count << " flags " << c.flags;
    }
}

TEST(StatusBarFields, SlotOneSitsLastAndOthersAreRefused) {
    // Slots 2 to 6 take positions 0 to 4, which is the slot less 2, and slot 1 follows at position
    // 5. Slots 0 and 7 have no position.
    const int expected[] = {-1, 5, 0, 1, 2, 3, 4, -1};
    for (int slot = 0; slot <= 7; ++slot) {
        EXPECT_EQ(StatusSlotPosition(slot), expected[slot]) << slot;
    }
    EXPECT_EQ(StatusSlotPosition(-3), -1);
}

class StatusBarTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        StatusBarReset();
        SetScreenRect(Rect16{0, 0, 640, 480});
        ASSERT_EQ(BackBufferCreate(), 0);
        ASSERT_EQ(StatusBarStart(0, 440), 1);
        StatusBarSetCharacter(3);
        StatusBarFlush(); // the start's whole-bar mark
        StatusBarFlush();
    }
    void TearDown() override {
        StatusBarReset();
        DisplayFixture::TearDown();
    }
    static int Marked(Rect16* out = nullptr) {
        // The bar's list is made current only for the query, and the previous list is put back
        // afterwards. The result is at most 8, the room in the array, and the output rectangle is
        // written only if something is marked.
        const DirtyRectList previous = DirtyRectSetCurrent(StatusBarDirtyList());
        Rect16 rects[8];
        const int n = DirtyRectGetAddSet(rects, 8);
        DirtyRectSetCurrent(previous);
        if (out != nullptr && n > 0) {
            *out = rects[0];
        }
        return n;
    }
};

TEST_F(StatusBarTest, NoticesMarkTheirFieldOnlyForTheShownCharacter) {
    using Notice = void (*)(std::uint16_t);
    const Notice notices[] = {StatusBarLivesChanged, StatusBarItemsChanged, StatusBarCarriedChanged};
    for (Notice notice : notices) {
        // Character 3 is the one shown, so a notice about character 4 must leave the list empty.
        notice(4);
        EXPECT_EQ(Marked(), 0) << "another character";
        notice(3);
        EXPECT_EQ(Marked(), 1);
        StatusBarFlush();
        StatusBarFlush();
    }
}

TEST_F(StatusBarTest, FieldsAreMovedByTheOrigin) {
    StatusBarLevelChanged();
    Rect16 r;
    ASSERT_EQ(Marked(&r), 1);
    // The mark has to cover columns 142 to 168 and rows 450 to 464, which are the bar's own rows
    // 10 to 24 moved down by the origin's 440. It may be larger, but must not begin above the bar.
    EXPECT_LE(r.left, 142);
    EXPECT_GE(r.right, 168);
    EXPECT_LE(r.top, 450);
    EXPECT_GE(r.bottom, 464);
    EXPECT_GE(r.top, 440);
}

TEST_F(StatusBarTest, TimeChangesMarkOnlyInModeZero) {
    StatusBarSetMode(1);
    // These flushes remove what the mode change may have marked, so the zero below speaks for the
    // time notice alone.
    StatusBarFlush();
    StatusBarFlush();
    StatusBarTimeChanged();
    EXPECT_EQ(Marked(), 0);
    StatusBarToggleMode();
    EXPECT_EQ(StatusBarMode(), 0);
    StatusBarFlush();
    StatusBarFlush();
    StatusBarTimeChanged();
    EXPECT_EQ(Marked(), 1);
    StatusBarSetMode(2);
    // Toggling leads back to mode 0 from mode 2 as well as from mode 1.
    StatusBarToggleMode();
    EXPECT_EQ(StatusBarMode(), 0);
}

} // namespace
