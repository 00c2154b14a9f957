#pragma once

// The volume page's panel for a level volume's path skin: the command it sends, whether it sends once or
// for ever, the time it waits, and the button that switches the edit view to drawing the path's cells.
// It edits the path skin of a volume of the level it does not own; the volume page sets and clears it.
#include <cstdint>

#include "editor/editor_panel.h"
#include "game/world/cell_point.h"

class ScrollView;
class Volume;

inline constexpr std::uint16_t kWidgetTypePathSkinPanel = 240;
inline constexpr std::uint16_t kPathSkinPanelId = 580;
inline constexpr std::uint16_t kPathModeButton = 581;
inline constexpr std::uint16_t kPathCommandButton = 583;
inline constexpr std::uint16_t kPathCountdownButton = 587;
inline constexpr std::uint16_t kPathDurationSlider = 589;
inline constexpr std::int16_t kPathDurationMost = 300; // seconds

// The two looks of the panel's toggle buttons.
inline constexpr std::uint32_t kPathButtonUp = 0x20;
inline constexpr std::uint32_t kPathButtonDown = 0x40;

class PathSkinPanel : public EditorPanel {
public:
    PathSkinPanel(ByteStream& stream, std::uint16_t swap);
    ~PathSkinPanel() override;

    std::uint16_t HandleEvent(const UiEvent& event) override;
    void Show(std::uint16_t pageButton) override;
    void Hide() override;

    // Not owned; a volume given updates the controls from its path skin.
    void SetVolume(Volume* volume);
    Volume* GetVolume() const { return volume_; }
    // 1 when the cell joined the path, 0 when it left it or the cell or volume cannot take it.
    std::uint16_t TogglePoint(const CellPoint& cell);
    void UpdateControls();
    void ApplyControls();

    Widget* GetModeButton() const { return modeButton_; }
    Widget* GetCommandButton() const { return commandButton_; }
    Widget* GetCountdownButton() const { return countdownButton_; }
    ScrollView* GetDurationSlider() const { return durationSlider_; }

private:
    Volume* volume_ = nullptr;
    Widget* modeButton_ = nullptr;
    Widget* commandButton_ = nullptr;
    Widget* countdownButton_ = nullptr;
    ScrollView* durationSlider_ = nullptr;
};

// The countdown a button look stands for and back: up sends once, down without end.
std::uint8_t PathCountdownOfLook(std::uint32_t look);
std::uint32_t PathLookOfCountdown(std::uint8_t countdown);
// The command: up 1, down 2.
std::uint16_t PathCommandOfLook(std::uint32_t look);
std::uint32_t PathLookOfCommand(std::uint16_t command);
