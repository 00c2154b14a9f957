#pragma once

// The options screen: the music and sound volume sliders, and the ways on to the level viewer, the controls
// screen and back (which writes "Config").
#include <cstdint>

#include "engine/ui/ui_scrolling.h"

inline constexpr std::uint16_t kOptionsViewerPanel = 1030;
inline constexpr std::uint16_t kOptionsMusicSlider = 1031;
inline constexpr std::uint16_t kOptionsSoundSlider = 1032;
inline constexpr std::uint16_t kOptionsInGamePicture = 1033;
inline constexpr std::uint16_t kOptionsViewLevels = 1036;
inline constexpr std::uint16_t kOptionsControls = 1037;
inline constexpr std::uint16_t kOptionsDone = 1038;

inline constexpr std::uint32_t kOptionsInGamePack = 578;
inline constexpr std::uint16_t kSampleVolumeTest = 900;
inline constexpr std::int16_t kVolumeTestPriority = 0x7FFF;
inline constexpr int kVolumeTestVolume = 1024;
inline constexpr std::uint16_t kLevelChoiceViewMode = 15;

// The slider icon's frame for a volume 0-256: 2 in the lowest third, 0 in the middle, 1 in the top third.
std::uint16_t VolumeIconFrame(int value);

class OptionsScreen : public UiScreen {
public:
    OptionsScreen() = default;
    ~OptionsScreen() override = default;

    std::uint16_t Read(ByteStream& stream, std::uint16_t swap, std::uint16_t top) override;
    std::uint16_t KeyDown(const UiEvent& event) override { return UiScreen::KeyDown(event); }
    std::uint16_t KeyUp(const UiEvent& event) override { return UiScreen::KeyUp(event); }
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;
    std::uint16_t SetMode(std::uint16_t mode) override { return UiScreen::SetMode(mode); }
    std::uint16_t Activate() override;

    ScrollBar* GetMusicSlider() const { return music_; }
    ScrollBar* GetSoundSlider() const { return sound_; }

private:
    void VolumeChanged(ScrollBar* slider);

    ScrollBar* music_ = nullptr;
    ScrollBar* sound_ = nullptr;
};

// The frame the slider's icon (its child 0) shows now; 0xFFFF without an icon image.
std::uint16_t SliderIconFrame(const ScrollBar& slider);
