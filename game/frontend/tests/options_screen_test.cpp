/*
 * Checks the options screen, 502: two volume sliders with icons, keys that lead to other screens,
 * and its different look while a game is running. Open shows the screen, and Move acts as a drag
 * by setting a slider and sending its notification, which carries the value into the player
 * settings. Settings are therefore prepared before Open and read back after Move. The keys are
 * checked by the screen they end on and by whether the Config file was written.
 */
#include "game/frontend/options_screen.h"

#include "engine/ui/ui_labels.h"
#include "game/frontend/tests/front_end_fixture.h"

namespace {

using fetest::FrontEndTest;

// The steps lie at 85 and 170, and the frames do not rise with the volume: low is 2, middle is 0
// and high is 1. 256 is the top end of the sliders and must stay in the last third.
TEST(VolumeIconFrame, ThirdsOfTheRange) {
    const struct {
        int value;
        std::uint16_t frame;
    } cases[] = {{0, 2}, {84, 2}, {85, 0}, {169, 0}, {170, 1}, {255, 1}, {256, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(VolumeIconFrame(c.value), c.frame) << c.value;
    }
}

class OptionsTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        for (std::uint16_t n : {501, 503, 507, 511}) {
            SpyLayout(n);
        }
        Start();
    }
    OptionsScreen* Open() {
        Show(502);
        return TopAs<OptionsScreen>();
    }
    // The slider moved as a drag would, with its notification.
    static void Move(ScrollBar* slider, int value) {
        slider->SetPos(static_cast<std::int16_t>(value));
        // SetPos alone does not tell the screen. The position is read back from the slider, so the
        // event carries what the slider really holds.
        slider->Notify(UiEvent(kUiScrolled, slider, {}, 1, slider->GetPos()));
    }
};

// 84 is the last value of the low third and 200 lies in the high one, so the icons start at frames
// 2 and 1. Moving music to 170 crosses into the high third.
TEST_F(OptionsTest, SlidersStartAtTheVolumesAndMovesSetThem) {
    PlayerSettingsSetMusicVolume(84);
    PlayerSettingsSetSoundVolume(200);
    OptionsScreen* options = Open();
    ASSERT_NE(options, nullptr);
    ScrollBar* music = options->GetMusicSlider();
    ScrollBar* sound = options->GetSoundSlider();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(sound, nullptr);
    std::int16_t low = 0;
    std::int16_t high = 0;
    music->GetRange(low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 256);
    EXPECT_EQ(music->GetPos(), 84);
    EXPECT_EQ(SliderIconFrame(*music), 2);
    EXPECT_EQ(sound->GetPos(), 200);
    EXPECT_EQ(SliderIconFrame(*sound), 1);
    EXPECT_EQ(PlayerSettingsGetOptionsChanged(), 1);

    Move(music, 170);
    EXPECT_EQ(PlayerSettingsGetMusicVolume(), 170);
    EXPECT_EQ(SliderIconFrame(*music), 1);
    EXPECT_TRUE(log.empty()) << "music plays no sample";
    // Only the sound slider answers with a sample, and only when its value changes.
    Move(sound, 100);
    EXPECT_EQ(PlayerSettingsGetSoundVolume(), 100);
    EXPECT_EQ(SliderIconFrame(*sound), 0);
    EXPECT_EQ(log, std::vector<std::string>{"sample 900 32767 1024"});
    // The same value again plays nothing.
    Move(sound, 100);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(OptionsTest, KeysLeadOnAndDoneWritesConfig) {
    const struct {
        char key;
        std::uint32_t top;
        std::uint16_t mode;
    } cases[] = {{'c', 503, 0}, {'v', 507, kLevelChoiceViewMode}, {27, 501, 0}, {'x', 502, 0}};
    for (const auto& c : cases) {
        // The Escape case writes the file and 'x' comes after it, so a leftover would make 'x'
        // look as if it had saved.
        std::filesystem::remove(dir_ / "Config");
        Open();
        Press(c.key);
        EXPECT_EQ(Top(), c.top) << c.key;
        EXPECT_EQ(manager_->GetTopScreen()->GetMode(), c.mode) << c.key;
        EXPECT_EQ(std::filesystem::exists(dir_ / "Config"), c.key == 27) << c.key;
    }
}

TEST_F(OptionsTest, InAGameTheViewerGoesAndDoneReturnsToThePause) {
    bool built = true;
    // Installed before Open, because the screen is checked right after opening. With a world
    // present Escape leads to screen 511 instead of the main menu.
    GetGameCoreHooks().worldExists = [&built] { return built; };
    OptionsScreen* options = Open();
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->FindWidget(kOptionsViewerPanel)->IsVisible(), 0);
    auto* picture = dynamic_cast<Picture*>(options->FindWidget(kOptionsInGamePicture));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->Image().Get(), nullptr);
    EXPECT_EQ(picture->Image().Get()->GetPackId(), kOptionsInGamePack);
    Press(27);
    EXPECT_EQ(Top(), 511u);
}

} // namespace
