/*
 * Covers player settings from the stored file to the action mask the game reads. A file image is
 * read into a PlayerSettings record, control bindings are derived from that record, and
 * ReadControls combines them with the input devices' state into one bit per action. Latches in the
 * bindings carry over from one read to the next, so the order of reads matters in those tests.
 * Tests that use the global setters save the shared record first and put it back afterwards.
 */
#include "game/session/player_settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/fixtures/user_files.h"

namespace {

std::vector<std::uint8_t> Written(const PlayerSettings& s) {
    std::vector<std::uint8_t> buffer(512);
    ByteStream stream;
    ByteStreamOpenMemory(stream, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    EXPECT_TRUE(s.Write(stream));
    // The buffer is larger than needed, and the stream position tells how many bytes were really
    // written.
    buffer.resize(static_cast<std::size_t>(ByteStreamTell(stream)));
    return buffer;
}

// Reads a whole "Config" image (tag included) into s; false when refused.
bool ReadImage(PlayerSettings& s, const std::vector<std::uint8_t>& image) {
    ByteStream stream;
    ByteStreamOpenMemory(stream, image.data(), static_cast<std::uint32_t>(image.size()));
    FileTag tag = 0;
    // The tag has to be read first, as the record starts right behind it. No byte order is passed
    // in, so it has to come from the image itself.
    if (ByteStreamReadTag(stream, kTagKindConfig, tag) != FileTagStatus::kOk) {
        return false;
    }
    return s.Read(stream);
}

TEST(PlayerSettings, DefaultRecordWritesTheDefaultConfigByteForByte) {
    const std::vector<std::uint8_t> image = fixtures::MakeConfig(fixtures::DefaultConfig());
    EXPECT_EQ(image.size(), kConfigFileSize);
    EXPECT_EQ(Written(PlayerSettings{}), image);
}

TEST(PlayerSettings, BothByteOrdersReadBackEveryField) {
    fixtures::ConfigFixture c = fixtures::DefaultConfig();
    c.soundVolume = 200;
    c.musicVolume = 17;
    c.keys[3] = 0x41;
    c.joystick[5] = 0x8302;
    c.joystickEnabled = 1;
    c.controlScheme = 1;
    c.name = "Ada";
    c.character = 2;
    c.colour = 7;
    // The flag asks the fixture for the opposite byte order.
    for (bool other : {false, true}) {
        PlayerSettings s;
        ASSERT_TRUE(ReadImage(s, fixtures::MakeConfig(c, other))) << other;
        EXPECT_EQ(s.soundVolume, 200);
        EXPECT_EQ(s.musicVolume, 17);
        EXPECT_EQ(s.keys[3], 0x41);
        EXPECT_EQ(s.joystick[5], 0x8302);
        EXPECT_EQ(s.joystickEnabled, 1);
        EXPECT_EQ(s.controlScheme, 1);
        EXPECT_STREQ(s.name.data(), "Ada");
        EXPECT_EQ(s.character, 2);
        EXPECT_EQ(s.colour, 7);
        // Written back, it is our own order of the same record.
        EXPECT_EQ(Written(s), fixtures::MakeConfig(c, false));
    }
}

TEST(PlayerSettings, OutOfRangeFieldsTakeTheirDefaults) {
    fixtures::ConfigFixture c = fixtures::DefaultConfig();
    // A bad field falls back alone and the rest of the record is still accepted. In a joystick
    // code the top hex digit is the hat, the next the stick, both up to 8, and the low byte is the
    // button number plus one.
    c.soundVolume = 999;
    c.keys[0] = 300;        // not a key code
    c.keys[1] = 0xFFFF;     // none is kept
    c.joystick[2] = 0x0900; // stick direction 9
    c.joystick[3] = 0x9000; // hat direction 9
    c.joystick[4] = 0x8805; // hat 8, stick 8, button 4: fine
    c.character = 3;
    c.colour = 8;
    PlayerSettings s;
    ASSERT_TRUE(ReadImage(s, fixtures::MakeConfig(c)));
    EXPECT_EQ(s.soundVolume, 256);
    EXPECT_EQ(s.keys[0], 105);
    EXPECT_EQ(s.keys[1], 0xFFFF);
    // The whole code gives way to the default for that action; the bad direction is not merely cut
    // down to 8.
    EXPECT_EQ(s.joystick[2], 0x0400);
    EXPECT_EQ(s.joystick[3], 0x0600);
    EXPECT_EQ(s.joystick[4], 0x8805);
    // The limits lie just below the values given: character 2 and colour 7 are accepted in the
    // test above, 3 and 8 are not.
    EXPECT_EQ(s.character, 1);
    EXPECT_EQ(s.colour, 3);
}

TEST(PlayerSettings, ShortDataOrOverlongNameLeavesTheRecordAsItWas) {
    fixtures::ConfigFixture c = fixtures::DefaultConfig();
    c.soundVolume = 5;
    c.name = std::string(32, 'n'); // 33 bytes with its terminator
    PlayerSettings s;
    s.soundVolume = 77;
    EXPECT_FALSE(ReadImage(s, fixtures::MakeConfig(c)));
    // The image holds volume 5, yet 77 survives. A read therefore has to check everything before
    // it changes the record, even fields that come ahead of the bad one.
    EXPECT_EQ(s.soundVolume, 77);
    EXPECT_STREQ(s.name.data(), "VIDOD");

    c.name = "ok";
    std::vector<std::uint8_t> image = fixtures::MakeConfig(c);
    // A single missing byte at the end is enough for the image to be refused.
    image.pop_back();
    EXPECT_FALSE(ReadImage(s, image));
    EXPECT_EQ(s.soundVolume, 77);

    c.name = std::string(31, 'm'); // fills the field exactly
    EXPECT_TRUE(ReadImage(s, fixtures::MakeConfig(c)));
    EXPECT_EQ(std::string(s.name.data()), std::string(31, 'm'));
}

TEST(PlayerSettings, SettersClampAndIgnoreActionsOutsideTheTable) {
    // The setters work on the one global record, so a copy is kept and restored for the tests that
    // follow.
    PlayerSettings saved = GetPlayerSettings();
    PlayerSettingsSetMusicVolume(-4);
    EXPECT_EQ(PlayerSettingsGetMusicVolume(), 0);
    PlayerSettingsSetMusicVolume(5000);
    EXPECT_EQ(PlayerSettingsGetMusicVolume(), 256);
    // Actions run from 0 to 24. Storing outside that range does nothing, and reading there gives
    // kNoKey.
    PlayerSettingsSetKey(25, 1);
    PlayerSettingsSetKey(-1, 1);
    EXPECT_EQ(PlayerSettingsGetKey(25), kNoKey);
    PlayerSettingsSetKey(24, 65);
    EXPECT_EQ(PlayerSettingsGetKey(24), 65);
    PlayerSettingsResetBindings();
    EXPECT_EQ(PlayerSettingsGetKey(24), 120);
    PlayerSettingsSetName("a name far longer than the thirty-two bytes of its field");
    // 31 characters and the terminator fill the 32 bytes.
    EXPECT_EQ(std::string(PlayerSettingsGetName()).size(), 31u);
    GetPlayerSettings() = saved;
}

// A screen that stores back the name it shows hands the field its own text.
TEST(PlayerSettings, StoringTheNameItselfKeepsIt) {
    PlayerSettings saved = GetPlayerSettings();
    PlayerSettingsSetName("Ann");
    // The argument points into the very field being written. Clearing the field before copying
    // would wipe out the source.
    PlayerSettingsSetName(PlayerSettingsGetName());
    EXPECT_STREQ(PlayerSettingsGetName(), "Ann");
    GetPlayerSettings() = saved;
}

TEST(ControlBindings, SchemeZeroDropsTheVolumeActionsAndOtherSchemesActionSix) {
    PlayerSettings s;
    ControlBindings b;
    // The latches start out set, to show that deriving bindings clears them; otherwise a key held
    // earlier could swallow its next press.
    b.keyLatches.fill(1);
    ControlBindingsFromSettings(b, s);
    EXPECT_EQ(b.keys[6], 81);
    EXPECT_EQ(b.joystick[6], 0x0001);
    for (std::size_t i = 13; i <= 16; ++i) {
        EXPECT_EQ(b.keys[i], kNoKey);
        EXPECT_EQ(b.joystick[i], kNoJoystick);
    }
    EXPECT_EQ(b.keyLatches[0], 0);

    s.controlScheme = 1;
    // Derived afresh from the settings, so the actions that scheme 0 left out come back, and
    // action 6 is now the one without a binding.
    ControlBindingsFromSettings(b, s);
    EXPECT_EQ(b.keys[6], kNoKey);
    EXPECT_EQ(b.joystick[6], kNoJoystick);
    EXPECT_EQ(b.keys[13], 87);
    EXPECT_EQ(b.joystick[16], 0x0601);
}

struct FakeInput {
    std::set<int> keys;
    bool alt = false;
    bool joystick = false;
    int hat = 0;
    int stick = 0;
    std::set<int> buttons;

    // The functions capture this object and look at its fields when called, so later changes show
    // through. The object has to outlive the ControlInput.
    ControlInput Input() {
        ControlInput in;
        in.keyboardAvailable = [] { return true; };
        in.altDown = [this] { return alt; };
        in.keyDown = [this](std::uint16_t vk) { return keys.count(vk) != 0; };
        in.joystickPresent = [this] { return joystick; };
        in.hatDirection = [this] { return hat; };
        in.stickDirection = [this] { return stick; };
        in.buttonDown = [this](int b) { return buttons.count(b) != 0; };
        return in;
    }
};

std::uint32_t Bit(int i) {
    return 1u << i;
}

class ReadControlsTest : public ::testing::Test {
protected:
    void SetUp() override { ControlBindingsFromSettings(bindings, PlayerSettings{}); }
    std::uint32_t Read() {
        // Starts from a junk value, so bits that ReadControls failed to overwrite would be
        // noticed.
        std::uint32_t mask = 0xDEAD;
        EXPECT_EQ(ReadControls(bindings, in.Input(), mask), 1);
        return mask;
    }
    ControlBindings bindings;
    FakeInput in;
};

TEST_F(ReadControlsTest, HeldPad9RepeatsAndHeldSpaceFiresOncePerPress) {
    EXPECT_EQ(Read(), kActionNoDirection);
    in.keys = {105};
    // Key 105 is bound to action 0, a direction. Directions stay on while held, and
    // kActionNoDirection is missing as long as one is active.
    EXPECT_EQ(Read(), Bit(0));
    EXPECT_EQ(Read(), Bit(0));
    in.keys = {32};
    // Key 32 is bound to action 10, which fires once and is then latched. A read with the key up,
    // as below, is needed before it can fire again.
    EXPECT_EQ(Read(), Bit(10) | kActionNoDirection);
    EXPECT_EQ(Read(), kActionNoDirection);
    EXPECT_EQ(Read(), kActionNoDirection);
    in.keys = {};
    EXPECT_EQ(Read(), kActionNoDirection);
    in.keys = {32};
    EXPECT_EQ(Read(), Bit(10) | kActionNoDirection);
}

TEST_F(ReadControlsTest, AltSilencesTheKeyboardButNotTheJoystick) {
    in.keys = {105, 32};
    in.alt = true;
    in.joystick = true;
    in.stick = 8;
    // Stick direction 8 gives action 1. Neither held key adds its bit, 0 or 10.
    EXPECT_EQ(Read(), Bit(1));
}

TEST_F(ReadControlsTest, StickPlusButtonBindingNeedsBoth) {
    // Stick direction 2 together with button 1, which the input counts as button 0.
    bindings.joystick[9] = 0x0201;
    in.joystick = true;
    struct Case {
        int stick;
        bool button;
        bool active;
    } cases[] = {{2, false, false}, {0, true, false}, {3, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        in.stick = c.stick;
        in.buttons = c.button ? std::set<int>{0} : std::set<int>{};
        EXPECT_EQ((Read() & Bit(9)) != 0, c.active) << c.stick << c.button;
        // Action 9 would stay latched after firing, so the latches are emptied to keep the rounds
        // independent.
        bindings.joystickLatches.fill(0);
    }
}

TEST_F(ReadControlsTest, HatPartMustMatchAndMissingJoystickGivesNothing) {
    // No button, no stick direction, hat direction 5.
    bindings.joystick[11] = JoystickCode(-1, 0, 5);
    in.hat = 5;
    EXPECT_EQ(Read() & Bit(11), 0u);
    in.joystick = true;
    EXPECT_EQ(Read() & Bit(11), Bit(11));
    EXPECT_EQ(Read() & Bit(11), 0u); // latched until released
    in.hat = 0;
    // Read for its side effect: seeing the hat centred releases the latch.
    Read();
    in.hat = 5;
    EXPECT_EQ(Read() & Bit(11), Bit(11));
}

TEST(KeyName, NamesOfTheControlsScreen) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {{91, ""},  {300, ""}, {7, ""},       {8, "Backsp"},  {222, "'"},   {220, "\\"}, {223, ""},
                 {48, "0"}, {90, "Z"}, {96, "Pad 0"}, {105, "Pad 9"}, {123, "F12"}, {108, ""},   {145, "Scroll Lock"}};
    // Codes without a name, whether between named ones like 108 or past the table like 300, give
    // an empty string and not null.
    for (const Case& c : cases) {
        EXPECT_STREQ(KeyName(c.code), c.name) << c.code;
    }
}

} // namespace
