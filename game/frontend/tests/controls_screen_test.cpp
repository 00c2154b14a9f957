/*
 * Tests the rules for clashing bindings on plain lists, then the controls screen itself with real
 * settings and a config file. The fixture opens screen 503 with 502 as the screen that a
 * successful Done leads to, so the top screen's number tells whether the edits were accepted.
 * Edits live in the binding fields until Done or Enter stores them, while the defaults button
 * changes the settings at once.
 */
#include "game/frontend/controls_screen.h"

#include "engine/ui/ui_items.h"
#include "game/frontend/tests/front_end_fixture.h"

namespace {

using fetest::FrontEndTest;

// Each pair is an action, its key and its joystick code. Actions 13 and 15 take part only when the
// second scheme is on, so the same key on 0 and 13 is a clash there and none in the first scheme.
// Unbound keys and joystick code 0 may repeat freely.
TEST(DuplicateBindings, SchemesJoysticksAndUnboundKeys) {
    const InputCode none = kNoKey;
    const struct {
        std::vector<BindingPair> pairs;
        bool secondScheme;
        const char* found;
    } cases[] = {
        {{{0, 'A', 0}, {13, 'A', 0}}, false, nullptr},
        {{{0, 'A', 0}, {13, 'A', 0}}, true, kDuplicateKeysText},
        {{{0, 'A', 0}, {1, 'A', 0}}, false, kDuplicateKeysText},
        {{{0, none, 0}, {1, none, 0}, {2, 'B', 0}}, true, nullptr},
        {{{0, 'A', 0x0200}, {1, 'B', 0x0200}}, false, kDuplicateJoystickText},
        {{{0, 'A', 0}, {1, 'B', 0}}, true, nullptr},
        {{{15, 'A', 0x0004}, {0, 'B', 0x0004}}, false, nullptr},
        {{{15, 'A', 0x0004}, {0, 'B', 0x0004}}, true, kDuplicateJoystickText},
        // Keys are looked at before joysticks in each pair.
        {{{0, 'A', 0x0200}, {1, 'A', 0x0200}}, false, kDuplicateKeysText},
    };
    for (const auto& c : cases) {
        const char* found = FindDuplicateBinding(c.pairs, c.secondScheme);
        // Null is turned into a word first, because a std::string cannot be made from a null
        // pointer; the texts are then compared by content.
        EXPECT_EQ(found == nullptr ? std::string("none") : std::string(found),
                  c.found == nullptr ? std::string("none") : std::string(c.found));
    }
}

class ControlsTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        SpyLayout(502);
        Start();
        Open();
    }
    // Can be called again within a test: settings changed since the last opening show only in a
    // newly opened screen, and controls must then point to that one.
    void Open() {
        Show(503);
        controls = TopAs<ControlsScreen>();
        ASSERT_NE(controls, nullptr);
    }
    // A failed assertion here ends only this helper, and the test that called it goes on.
    void Click(std::uint16_t id) {
        Widget* w = controls->FindWidget(id);
        ASSERT_NE(w, nullptr) << id;
        w->Notify(UiEvent(kUiClicked, w, {}, 0, 0));
    }
    // Tells the label's look by its picture's pack. The action must have a companion label; 0
    // means that the label has no image item.
    std::uint32_t Label(int action) const {
        auto* image = dynamic_cast<ImageItem*>(controls->GetCompanion(action)->FindItemByKind(kUiKindImageItem));
        return image == nullptr ? 0 : image->GetPackId();
    }
    ControlsScreen* controls = nullptr;
};

TEST_F(ControlsTest, OpenedLoadsTheSettingsAndTheScheme) {
    PlayerSettingsSetKey(0, 'Z');
    PlayerSettingsSetJoystick(0, 0x0300);
    PlayerSettingsSetControlScheme(1);
    PlayerSettingsSetJoystickEnabled(1);
    // SetUp has already opened the screen once, so it is opened again to take in the settings made
    // above.
    Open();
    EXPECT_EQ(controls->GetBinding(0)->GetKey(), 'Z');
    EXPECT_EQ(controls->GetBinding(0)->GetJoystick(), 0x0300);
    // The key Z and a joystick code are both bound, and the field's text names the joystick one.
    EXPECT_STREQ(controls->GetBinding(0)->GetText(), "Joy RT");
    EXPECT_EQ(dynamic_cast<ButtonGroup*>(controls->FindWidget(kControlsSchemeGroup))->GetSelectedId(),
              kControlsSchemeSecond);
    EXPECT_EQ(dynamic_cast<ButtonGroup*>(controls->FindWidget(kControlsJoystickGroup))->GetSelectedId(),
              kControlsJoystickOn);
    EXPECT_EQ(controls->FindWidget(kControlsSchemeNote)->IsVisible(), 0);
    EXPECT_EQ(controls->GetBinding(13)->IsVisible(), 1);
    // Only configurable actions have fields.
    for (int action = 0; action < kActionCount; ++action) {
        const bool configurable =
            std::find(kConfigurableActions.begin(), kConfigurableActions.end(), action) != kConfigurableActions.end();
        EXPECT_EQ(controls->GetBinding(action) != nullptr, configurable) << action;
    }
    // The first scheme hides the second's fields and labels again.
    Widget* first = controls->FindWidget(kControlsSchemeFirst);
    // Switching the scheme by its button must update the visible fields at once, without reopening
    // the screen.
    first->SetSelectState(1, 0);
    for (int action : kSecondSchemeActions) {
        EXPECT_EQ(controls->GetBinding(action)->IsVisible(), 0) << action;
        EXPECT_EQ(controls->GetCompanion(action)->IsVisible(), 0) << action;
    }
    EXPECT_EQ(controls->FindWidget(kControlsSchemeNote)->IsVisible(), 1);
}

TEST_F(ControlsTest, SelectingAnActionLightsItsLabelAndFocusesItsField) {
    // Field and label ids go up by two per action, so action 7 is at offset 14. The label packs
    // follow the same step: offset 14 is the lit picture and 15 the normal one; for action 10 they
    // are 20 and 21.
    Click(static_cast<std::uint16_t>(kControlsFirstBinding + 2 * 7));
    EXPECT_EQ(controls->GetSelectedAction(), 7);
    EXPECT_EQ(Label(7), kControlsLabelSelected + 14);
    EXPECT_EQ(controls->GetBinding(7)->GetVisualState(), kControlsDisplaySelected);
    EXPECT_EQ(controls->GetFocus(), controls->GetBinding(7));
    // The label's own id selects the same action; a new one puts the old one back.
    Click(static_cast<std::uint16_t>(kControlsFirstCompanion + 2 * 10));
    EXPECT_EQ(controls->GetSelectedAction(), 10);
    EXPECT_EQ(Label(7), kControlsLabelSelected + 15);
    EXPECT_EQ(controls->GetBinding(7)->GetVisualState(), kControlsDisplayUnselected);
    EXPECT_EQ(controls->GetCompanion(7)->GetVisualState(), kControlsDisplayUnselected);
    EXPECT_EQ(controls->GetFocus(), controls->GetBinding(10));
    // Action 4 has no field: its id clears the selection.
    Widget noField(1468);
    // The event goes straight to the screen because this widget is not part of it, so Click could
    // not find it by id.
    controls->HandleEvent(UiEvent(kUiClicked, &noField, {}, 0, 0));
    EXPECT_EQ(controls->GetSelectedAction(), -1);
    EXPECT_EQ(Label(10), kControlsLabelSelected + 21);
}

TEST_F(ControlsTest, ARebindIsStoredOnEnterWithActionSixTakingActionFourteensKey) {
    Click(static_cast<std::uint16_t>(kControlsFirstBinding + 2 * 14));
    Key('K', true);
    EXPECT_EQ(controls->GetBinding(14)->GetKey(), 'K');
    Click(static_cast<std::uint16_t>(kControlsFirstBinding + 2 * 23));
    Key('Y', true);
    // Typing changes only the field; the stored key is still the default at this point.
    EXPECT_EQ(PlayerSettingsGetKey(23), DefaultKeyBinding(23)) << "nothing stored before done";
    Press('\r');
    EXPECT_EQ(Top(), 502u);
    EXPECT_EQ(PlayerSettingsGetKey(14), 'K');
    // Action 6 was never clicked here: storing action 14's K gives it the same key.
    EXPECT_EQ(PlayerSettingsGetKey(6), 'K');
    EXPECT_EQ(PlayerSettingsGetKey(23), 'Y');
    ASSERT_TRUE(std::filesystem::exists(dir_ / "Config"));
    // The file holds the new key: read it into a fresh record.
    GetPlayerSettings() = PlayerSettings();
    LoadConfig();
    // The record in memory was replaced before loading, so Y must have come from the file.
    EXPECT_EQ(PlayerSettingsGetKey(23), 'Y');
}

TEST_F(ControlsTest, ADuplicateStoresNothing) {
    // The second scheme counts action 13 too: its default W is given to action 0 as well.
    controls->FindWidget(kControlsSchemeSecond)->SetSelectState(1, 0);
    Click(static_cast<std::uint16_t>(kControlsFirstBinding));
    // Action 0 now shares W with action 13, which counts while the second scheme is selected.
    Key('W', true);
    Click(static_cast<std::uint16_t>(kControlsFirstBinding + 2 * 23));
    // This second edit clashes with nothing. It is there to show that one duplicate holds back all
    // the changes, not just the clashing key.
    Key('Y', true);
    Click(kControlsDone);
    EXPECT_EQ(Top(), 503u);
    EXPECT_EQ(Boxes(), std::vector<std::string>{kDuplicateKeysText});
    EXPECT_EQ(PlayerSettingsGetKey(0), DefaultKeyBinding(0));
    EXPECT_EQ(PlayerSettingsGetKey(23), DefaultKeyBinding(23));
    // The scheme choice is held back too, and no config file is written.
    EXPECT_EQ(PlayerSettingsGetControlScheme(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Config"));
    // With the first scheme the same keys pass.
    controls->FindWidget(kControlsSchemeFirst)->SetSelectState(1, 0);
    // The refused Done kept the edits in the fields. Action 13 no longer counts, so W on action 0
    // is accepted without being typed again.
    Click(kControlsDone);
    EXPECT_EQ(Top(), 502u);
    EXPECT_EQ(PlayerSettingsGetKey(0), 'W');
}

TEST_F(ControlsTest, DefaultsReloadTheFields) {
    // A key other than the default is stored first, so that the reset has something to undo.
    PlayerSettingsSetKey(2, 'M');
    Open();
    EXPECT_EQ(controls->GetBinding(2)->GetKey(), 'M');
    Click(kControlsDefaults);
    EXPECT_EQ(controls->GetBinding(2)->GetKey(), DefaultKeyBinding(2));
    // The settings already hold the default although Done was not pressed.
    EXPECT_EQ(PlayerSettingsGetKey(2), DefaultKeyBinding(2));
}

} // namespace
