/*
 * Checks how a joystick code turns into text and how a key binding field takes a key or a joystick
 * from events. The fixture shows screen 503 and borrows one field from it, then the tests call
 * KeyDown, Char and Timer on that field directly. The field holds a key and a joystick code side
 * by side; the joystick display setting decides whether the joystick is shown in place of the key
 * and whether a new key clears it. A refused key shows up as a message box, an accepted one as a
 * sample in the log.
 */
#include "game/frontend/key_binding_widget.h"

#include "engine/ui/input_state.h"
#include "engine/ui/ui_labels.h"
#include "game/frontend/controls_screen.h"
#include "game/frontend/tests/front_end_fixture.h"
#include "platform/input.h"

namespace {

using fetest::FrontEndTest;

// The low byte is the button, the next four bits the stick's direction and the top four the hat's.
// 0x2401 is button 1, stick 4 (DR) and hat 2 (PUR). Directions run clockwise from 1 for up to 8
// for up-left, and the stick values 9, 10 and 15 in the table also read as UP. A button on its own
// is written "Joy #5", but "J#2" once a direction follows.
TEST(JoystickInputName, NamesEachPartAndItsCombinations) {
    const struct {
        InputCode code;
        const char* name;
    } cases[] = {
        {0x2401, "J#1 DR PUR"}, {0x3000, "POV RT"}, {0x0005, "Joy #5"},  {0x0300, "Joy RT"},     {0x0F00, "Joy UP"},
        {0x0902, "J#2 UP"},     {0x8000, "POV UL"}, {0x0A10, "J#16 UP"}, {0x1200, "Joy UR PUP"}, {0x0000, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoystickInputName(c.code), c.name) << std::hex << c.code;
    }
}

class KeyBindingTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        Start();
        ASSERT_NE(Show(503), nullptr);
        field = TopAs<ControlsScreen>()->GetBinding(7);
        ASSERT_NE(field, nullptr);
        // Boxes shown while the screen came up are dropped, so a test sees just those it caused.
        platform::testing::ClearShownBoxes();
    }
    // Borrowed from the shown ControlsScreen, so the tests do not release it.
    KeyBindingWidget* field = nullptr;
};

TEST_F(KeyBindingTest, FactoryBuildsTheFieldWithItsText) {
    EXPECT_EQ(field->GetKind(), kWidgetTypeKeyBinding);
    EXPECT_EQ(field->GetKey(), DefaultKeyBinding(7));
    EXPECT_STREQ(field->GetText(), "Control");
    field->SetKey(kNoKey);
    EXPECT_STREQ(field->GetText(), "");
}

TEST_F(KeyBindingTest, ReservedKeysAreRefusedAndOthersTaken) {
    // Together with the taken keys below, these values pin the edges of the refused ranges: 49 to
    // 54 between 48 and 55, 91 to 93 between 90 and 94, 112 to 123 between 111 and 124, and 144 to
    // 145 between 143 and 146.
    const std::uint32_t reserved[] = {19, 20, 27, 44, 49, 54, 91, 92, 93, 112, 116, 123, 144, 145};
    for (std::uint32_t key : reserved) {
        platform::testing::ClearShownBoxes();
        // The key is put back to 'W' in each round, so a reserved key that slipped through would
        // be noticed.
        field->SetKey('W');
        field->KeyDown(UiEvent(platform::WM_KEYDOWN, field, {}, key, 0));
        EXPECT_EQ(field->GetKey(), 'W') << key;
        EXPECT_EQ(Boxes(), std::vector<std::string>{kReservedKeyText}) << key;
    }
    EXPECT_TRUE(log.empty()) << "a refused key plays nothing";
    const std::uint32_t taken[] = {48, 55, 65, 90, 94, 111, 124, 143, 146, 32, 16};
    for (std::uint32_t key : taken) {
        platform::testing::ClearShownBoxes();
        log.clear();
        field->KeyDown(UiEvent(platform::WM_KEYDOWN, field, {}, key, 0));
        EXPECT_EQ(field->GetKey(), key) << key;
        EXPECT_TRUE(Boxes().empty()) << key;
        EXPECT_EQ(log, std::vector<std::string>{"widget sample 902"}) << key;
    }
}

TEST_F(KeyBindingTest, EnterChangesNothingAndAKeyClearsTheJoystickWhileShown) {
    field->SetKey('B');
    field->SetJoystickDisplay(1);
    field->SetJoystick(0x0005);
    EXPECT_STREQ(field->GetText(), "Joy #5");
    EXPECT_EQ(field->KeyDown(UiEvent(platform::WM_KEYDOWN, field, {}, platform::VK_RETURN, 0)), 0);
    EXPECT_EQ(field->GetKey(), 'B');
    EXPECT_EQ(field->GetJoystick(), 0x0005);
    EXPECT_EQ(field->Char(UiEvent(platform::WM_CHAR, field, {}, 'x', 0)), 0);
    // With the display on, the joystick has to go when a key is taken; otherwise the text would
    // still read "Joy #5" and hide the new key.
    field->KeyDown(UiEvent(platform::WM_KEYDOWN, field, {}, 'K', 0));
    EXPECT_EQ(field->GetKey(), 'K');
    EXPECT_EQ(field->GetJoystick(), kNoJoystick);
    EXPECT_STREQ(field->GetText(), "K");
    // Without the display the joystick binding is kept.
    field->SetJoystickDisplay(0);
    field->SetJoystick(0x0300);
    field->KeyDown(UiEvent(platform::WM_KEYDOWN, field, {}, 'L', 0));
    EXPECT_EQ(field->GetJoystick(), 0x0300);
    EXPECT_STREQ(field->GetText(), "L");
    // A cleared joystick with no key empties the text.
    field->SetJoystickDisplay(1);
    field->SetKey(kNoKey);
    // With the display on, the joystick left from above (0x0300) stands before the key in the
    // text, so the text is empty only when both are cleared.
    field->SetJoystick(kNoJoystick);
    EXPECT_STREQ(field->GetText(), "");
}

TEST_F(KeyBindingTest, TimerTakesTheJoystickWhileFocused) {
    platform::testing::TestJoystick stick;
    stick.hasHat = true;
    platform::testing::SetJoysticks({stick});
    platform::SetActiveWindow(window_);
    ASSERT_EQ(InputStart(), 1);
    InputUseJoystick(0, 1);
    field->SetJoystickDisplay(1);
    field->SetJoystick(kNoJoystick);
    // Right on the stick, the hat right, buttons 2 and 5 down: the first button counts.
    platform::testing::SetJoystickState(0, 32767, 0, 2, (1u << 2) | (1u << 5));
    const UiEvent tick(platform::WM_TIMER, nullptr, {}, kUiTickTimer, 0);
    field->Timer(tick);
    EXPECT_EQ(field->GetJoystick(), kNoJoystick) << "taken without the focus";
    TopAs<ControlsScreen>()->SetFocus(field);
    // The same tick is sent again, so the focus is the one thing that differs from the refused
    // attempt.
    field->Timer(tick);
    // Bit 2 is the lower of the two set bits, giving button index 2, which is stored and shown
    // counted from one as J#3. Stick and hat are both direction 3, hence RT and PRT.
    EXPECT_EQ(field->GetJoystick(), JoystickCode(2, 3, 3));
    EXPECT_STREQ(field->GetText(), "J#3 RT PRT");
    // A centred, released joystick leaves the binding alone.
    platform::testing::SetJoystickState(0, 0, 0, 0, 0);
    // Ticks keep coming after the player lets go. Storing the idle state would wipe the binding
    // that was just made.
    field->Timer(tick);
    EXPECT_EQ(field->GetJoystick(), JoystickCode(2, 3, 3));
    InputStop();
}

} // namespace
