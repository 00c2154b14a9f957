/*
 * Carries the player's volume choices between two scroll bars and the player settings, and leads
 * on to other screens. Read looks up the sliders once and keeps them; later scroll events are told
 * apart by comparing against those pointers, so Read must run before HandleEvent can act on a
 * volume. A letter key presses a button, and the switch on widget ids in HandleEvent does the real
 * work. Whether a game is built decides the look of the screen and where leaving it goes.
 */
#include "game/frontend/options_screen.h"

#include <algorithm>

#include "engine/ui/ui_labels.h"
#include "game/frontend/front_end_hooks.h"
#include "game/frontend/game_ui_factory.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/game_view.h"
#include "game/session/player_settings.h"
#include "platform/window.h"

namespace {

constexpr std::uint16_t kThirdFrames[3] = {2, 0, 1};

// Null when the slider has no child 0 or that child holds no image item, so a layout without icons
// still works.
ImageItem* IconImage(const ScrollBar& slider) {
    Widget* icon = slider.GetChild(0);
    return icon == nullptr ? nullptr : dynamic_cast<ImageItem*>(icon->FindItemByKind(kUiKindImageItem));
}

void ShowIcon(ScrollBar* slider) {
    if (slider == nullptr) {
        return;
    }
    // A non-null image proves that child 0 exists, which is why it is used below without another
    // check.
    if (ImageItem* image = IconImage(*slider); image != nullptr) {
        image->SetFrame(VolumeIconFrame(slider->GetPos()));
        slider->GetChild(0)->Invalidate();
    }
}

// Gives null for a missing widget or one that is not a scroll bar; the screen then simply runs
// without that slider.
ScrollBar* SetUpSlider(Widget* widget, int value) {
    auto* slider = dynamic_cast<ScrollBar*>(widget);
    if (slider != nullptr) {
        slider->SetRange(0, static_cast<std::int16_t>(kVolumeMax));
        slider->SetPos(static_cast<std::int16_t>(value));
        ShowIcon(slider);
    }
    return slider;
}

} // namespace

std::uint16_t VolumeIconFrame(int value) {
    // With a maximum of 256 a third is 85: 84 gives index 0, 85 gives 1 and 170 gives 2. The clamp
    // is needed because 255 / 85 is already 3, one past the table.
    const int third = std::clamp(value / (static_cast<int>(kVolumeMax) / 3), 0, 2);
    return kThirdFrames[third];
}

std::uint16_t SliderIconFrame(const ScrollBar& slider) {
    ImageItem* image = IconImage(slider);
    return image == nullptr ? 0xFFFF : image->GetFrame();
}

std::uint16_t OptionsScreen::Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) {
    // The widgets come from the stream, so the lookups below must follow this call.
    const std::uint16_t done = UiScreen::Read(stream, swap, top);
    if (GameIsBuilt()) {
        if (Widget* viewer = FindWidget(kOptionsViewerPanel); viewer != nullptr) {
            viewer->Show(0);
        }
        if (auto* picture = dynamic_cast<Picture*>(FindWidget(kOptionsInGamePicture)); picture != nullptr) {
            picture->Image().SetPack(kOptionsInGamePack);
            picture->Image().SetFrame(0);
        }
    }
    music_ = SetUpSlider(FindWidget(kOptionsMusicSlider), PlayerSettingsGetMusicVolume());
    sound_ = SetUpSlider(FindWidget(kOptionsSoundSlider), PlayerSettingsGetSoundVolume());
    return done;
}

std::uint16_t OptionsScreen::Activate() {
    PlayerSettingsSetOptionsChanged(1);
    if (GameIsBuilt()) {
        GameViewSetRefreshMode(1);
        GameViewInvalidate();
        GameViewUpdate();
    }
    return UiScreen::Activate();
}

std::uint16_t OptionsScreen::Char(const UiEvent& event) {
    if (UiScreen::Char(event) != 0) {
        return 1;
    }
    switch (event.wParam) {
    case platform::VK_ESCAPE:
        PressWidget(kOptionsDone);
        break;
    case 'c':
        PressWidget(kOptionsControls);
        break;
    case 'v':
        PressWidget(kOptionsViewLevels);
        break;
    default:
        break;
    }
    return 1;
}

void OptionsScreen::VolumeChanged(ScrollBar* slider) {
    if (slider == music_) {
        PlayerSettingsSetMusicVolume(slider->GetPos());
    } else {
        // The stored value is compared before and after, so the test sample sounds only when the
        // setting really changed, not on each scroll event.
        const std::uint16_t before = PlayerSettingsGetSoundVolume();
        PlayerSettingsSetSoundVolume(slider->GetPos());
        if (PlayerSettingsGetSoundVolume() != before) {
            if (FrontEndHooks& hooks = GetFrontEndHooks(); hooks.playSample) {
                hooks.playSample(kSampleVolumeTest, kVolumeTestPriority, kVolumeTestVolume);
            }
        }
    }
    ShowIcon(slider);
}

std::uint16_t OptionsScreen::HandleEvent(const UiEvent& event) {
    if (event.widget == nullptr) {
        return UiScreen::HandleEvent(event);
    }
    // A slider that was not found is null and cannot match a real widget here. A match came from
    // the dynamic_cast in SetUpSlider, so the static_cast below holds.
    if (event.code == kUiScrolled && event.widget != nullptr && (event.widget == music_ || event.widget == sound_)) {
        VolumeChanged(static_cast<ScrollBar*>(event.widget));
        return 1;
    }
    if (event.code != kUiClicked) {
        return UiScreen::HandleEvent(event);
    }
    switch (event.widget->GetId()) {
    case kOptionsViewLevels:
        if (UiScreen* choice = ShowScreen(kScreenLevelChoice); choice != nullptr) {
            choice->SetMode(kLevelChoiceViewMode);
        }
        break;
    case kOptionsControls:
        ShowScreen(kScreenControls);
        break;
    case kOptionsDone: {
        // The volumes were stored as the sliders moved; leaving is the point where they are saved.
        SaveConfig();
        const bool inGame = GameIsBuilt();
        ShowScreen(inGame ? kScreenPause : kScreenMainMenu);
        break;
    }
    default:
        return UiScreen::HandleEvent(event);
    }
    return 1;
}
