#pragma once

// The control panel's page for volumes: the current palette volume lives in its preview cell, and the
// five page buttons that lead here each list other skins or volumes in the object panel. A volume chosen
// there replaces the current one; a skin chosen there joins it; the erase button takes skins by the
// preview's slot. While the edit view inspects a level volume, the preview mirrors every skin edit onto
// it, and the path-skin panel edits that volume's path skin. The sub-pages keep their own volume while
// another is shown.
#include <cstdint>

#include "editor/editor_panel.h"
#include "editor/volume_skin_edit.h"
#include "game/world/cell_point.h"

class PathSkinPanel;
class Volume;
class VolumeCell;
class VolumeSkin;

inline constexpr std::uint16_t kWidgetTypeVolumePanel = 203;
inline constexpr std::uint16_t kVolumePanelId = 570;
inline constexpr std::uint16_t kVolumePassView = 544;
inline constexpr std::uint16_t kVolumeEraseButton = 545;
inline constexpr std::uint16_t kVolumePreview = 620;

class VolumePanel : public EditorPanel {
public:
    VolumePanel(ByteStream& stream, std::uint16_t swap);
    ~VolumePanel() override;

    std::uint16_t HandleEvent(const UiEvent& event) override;
    void Show(std::uint16_t pageButton) override;
    void ModeChanged(std::uint16_t newMode, std::uint16_t oldMode) override;
    virtual void ApplySkinFilter(std::uint16_t withFlag);

    // The palette volume with its flags brought up to date; null when none.
    Volume* GetVolume();
    void SetVolume(Volume* volume, std::uint16_t owner);
    // The level volume the page edits as well (not owned); null when none.
    Volume* GetMirror() const;
    void SetMirror(Volume* volume);
    void DropPathPoints();
    std::uint16_t TogglePathPoint(const CellPoint& cell);
    void UpdatePathPanel();
    void MarkPath();
    void DetachTheme() override;
    void AttachTheme(std::uint16_t theme) override;
    // A level volume goes, or the whole level: the page lets go of what pointed at it.
    void VolumeLeaves(const Volume* volume);
    void LevelReplaced();

    VolumeCell* GetPreview() const { return preview_; }
    PathSkinPanel* GetPathPanel() const { return pathPanel_; }
    Widget* GetPassView() const { return passView_; }
    Widget* GetEraseButton() const { return eraseButton_; }
    std::uint8_t GetSelectedSlot() const { return selectedSlot_; }
    std::uint8_t GetKeyFilter() const { return keyFilter_; }
    std::uint16_t GetPage() const { return page_; }
    const VolumePageStores& GetStores() const { return stores_; }

private:
    void AddSkin(const VolumeSkin& skin);
    std::uint16_t RemoveSkin(int slot, std::uint8_t key);
    void Erase();
    void UpdatePasses();
    void ListVolumes(std::uint32_t mode);
    void MirrorChanged();

    Widget* passView_ = nullptr;
    VolumeCell* preview_ = nullptr;
    std::uint8_t selectedSlot_ = 1;
    std::uint8_t keyFilter_ = 0;
    Widget* eraseButton_ = nullptr;
    PathSkinPanel* pathPanel_ = nullptr;
    VolumePageStores stores_;
    std::uint16_t page_ = 0;
};

// The one volume page (null while none exists): it puts itself into the edit view's palette hooks.
VolumePanel* GetVolumePanel();
