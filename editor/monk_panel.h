#pragma once

// The character page: the palette character the edit view places (one of the object panel's four enemy
// looks), and, once the edit view inspects a Monk of the level, that Monk's settings edited in place: what
// it sees, how far it roams and whether it breaks out, and how long it stays away after dying. Its buttons
// switch the editor into the Monk sub-modes (waypoints 4, path drawing 5, path erasing 6); while a path is
// drawn the object panel lists the path pieces and the chosen one is what the edit view lays.
#include <array>
#include <cstdint>

#include "editor/editor_panel.h"

class Character;
class Item;
class Monk;
class ScrollView;
class TileCell;

inline constexpr std::uint16_t kWidgetTypeMonkPanel = 205;

inline constexpr std::uint16_t kMonkPreviewId = 624;
inline constexpr std::uint16_t kMonkViewModeButtonId = 640;
inline constexpr std::uint16_t kMonkViewRangeFirstId = 641; // x, y, z: 641-643
inline constexpr std::uint16_t kMonkMoveButtonId = 645;
inline constexpr std::uint16_t kMonkMoveRangeFirstId = 646; // x, y, z: 646-648
inline constexpr std::uint16_t kMonkWaypointButtonId = 649;
inline constexpr std::uint16_t kMonkPathButtonId = 650;
inline constexpr std::uint16_t kMonkSettingsWidgetId = 651;
inline constexpr std::uint16_t kMonkPathEraseButtonId = 652;
inline constexpr std::uint16_t kMonkPathClearButtonId = 653;
inline constexpr std::uint16_t kMonkRespawnSliderId = 654;
inline constexpr std::uint16_t kMonkLooksWidgetId = 656;
inline constexpr std::uint16_t kMonkSpareWidgetId = 657;
inline constexpr std::int16_t kMonkRespawnMost = 300;

class MonkPanel : public EditorPanel {
public:
    MonkPanel(ByteStream& stream, std::uint16_t swap);
    ~MonkPanel() override;

    std::uint16_t HandleEvent(const UiEvent& event) override;
    void Show(std::uint16_t pageButton) override;
    void Hide() override;
    void ModeChanged(std::uint16_t newMode, std::uint16_t oldMode) override;
    virtual void SetObjectPanelMode(std::uint32_t mode);

    // The palette character (the preview's); null only when the layout gave no preview.
    Character* GetCharacter() const;
    // The page takes ownership.
    void SetCharacter(Character* character);
    void ResetCharacter();
    // The level Monk being edited, not owned.
    Monk* GetMonk() const { return monk_; }
    void SetMonk(Monk* monk) { monk_ = monk; }
    bool HasMonk() const { return monk_ != nullptr; }
    Item* GetPathPiece() const { return pathPiece_; }
    // The preview takes a copy of the character, a Monk's with its look brought up to its settings.
    void ShowMonk(const Character& character);
    void LoadControls(Monk& monk);
    void ApplyControls(Monk& monk);
    void HideControls();

private:
    void ChooseLook(Character& look);
    void ChoosePathPiece(const Item& piece);
    void ToggleMode(std::uint16_t mode);
    void ShowWidget(Widget* widget, bool shown);
    void SetVisual(Widget* widget, std::uint32_t visual);

    TileCell* preview_ = nullptr;
    Widget* viewButton_ = nullptr;
    std::array<ScrollView*, 3> viewRange_{};
    Widget* moveButton_ = nullptr;
    std::array<ScrollView*, 3> moveRange_{};
    Widget* waypointButton_ = nullptr;
    Widget* pathButton_ = nullptr;
    Widget* pathEraseButton_ = nullptr;
    Widget* pathClearButton_ = nullptr;
    Widget* looksWidget_ = nullptr;
    ScrollView* respawn_ = nullptr;
    Widget* spareWidget_ = nullptr;
    Widget* settingsWidget_ = nullptr;
    Monk* monk_ = nullptr;
    Item* pathPiece_ = nullptr; // owned
};

// The one character page (null while none exists).
MonkPanel* GetMonkPanel();
// The editor screen's edit mode (1 without a screen).
std::uint16_t EditorEditMode();
// The editor's modes 4, 5 and 6.
bool IsMonkMode(std::uint16_t mode);
// A slider's position and its move, along its one bar (x when it has both).
std::int16_t SliderPos(const ScrollView& slider);
void SliderMoveTo(ScrollView& slider, std::int16_t value);
