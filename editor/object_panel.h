#pragma once

// The editor's one palette list beside the level view. The control panel's current page chooses what it
// offers through a display mode: the Monk looks, the item kinds, volumes and single skins made from the
// skin records of the world graphics, background pictures, Monk path pieces, world themes or the brush
// pieces of the level's world theme. A press on a cell goes to the current page, which takes the cell's
// object as its palette object. The list owns what its cells show: a new display mode deletes the old
// cells with their objects before it builds the new ones.
#include <cstdint>

#include "editor/palette_cells.h"
#include "engine/ui/ui_scrolling.h"

struct ImageInfoTable;

inline constexpr std::uint16_t kWidgetTypeObjectPanel = 202;

// Display modes, by the page that sets each.
inline constexpr std::uint32_t kPanelMonks = 1;
inline constexpr std::uint32_t kPanelItems = 2;
inline constexpr std::uint32_t kPanelKind4Volumes = 3;
inline constexpr std::uint32_t kPanelKind5Volumes = 4;
inline constexpr std::uint32_t kPanelSkins = 5;
inline constexpr std::uint32_t kPanelBackgrounds = 7;
inline constexpr std::uint32_t kPanelPathPieces = 8;
inline constexpr std::uint32_t kPanelThemes = 9;
inline constexpr std::uint32_t kPanelBrushPieces = 10;

// The skin filter key that takes every record with a non-zero key.
inline constexpr std::uint16_t kSkinFilterAnyKey = 99;

// Thumbnails of the backgrounds, and the packs the theme and brush-piece cells show.
inline constexpr std::uint32_t kBackgroundPackBase = 11000;
inline constexpr std::uint32_t kBackgroundThumbnailPack = 11080;
inline constexpr std::uint32_t kThemeCellPack = 660;
inline constexpr std::uint16_t kThemeCellFirstId = 731;
inline constexpr Point16 kThemeCellSize{106, 106};

// The brush pieces of a world theme: cell ids first .. first + count - 1 (each the piece's 'mlt' id),
// frame i of the pack for the i-th. Themes outside 0-9 have none.
struct BrushPieceRange {
    std::uint16_t firstId = 0;
    std::uint16_t count = 0;
    std::uint32_t packId = 0;
};
BrushPieceRange BrushPiecesOfTheme(std::uint16_t theme);

// Where a cell's press goes: the control panel's current page. The control panel installs the query;
// without one (or with no current page) a press goes nowhere.
struct ObjectPanelHooks {
    Widget* (*currentPage)() = nullptr;
};
ObjectPanelHooks& GetObjectPanelHooks();

class ObjectPanel : public ScrollList {
public:
    explicit ObjectPanel(std::uint16_t id);
    ObjectPanel(ByteStream& stream, std::uint16_t swap);
    ~ObjectPanel() override;

    std::uint16_t HandleEvent(const UiEvent& event) override;

    // A non-zero mode becomes the display mode; 0 rebuilds the current one. The old entries go first, the
    // new ones are laid out once.
    void SetDisplayMode(std::uint32_t mode);
    std::uint32_t GetDisplayMode() const { return mode_; }
    // Stores the filter of display mode 5 and shows that mode.
    void SetSkinFilter(std::uint16_t key, std::uint32_t mask, std::uint16_t invert);
    std::uint16_t GetFilterKey() const { return filterKey_; }
    std::uint32_t GetFilterMask() const { return filterMask_; }
    std::uint16_t GetFilterInvert() const { return filterInvert_; }
    // Takes the volume: not placed, its palette animation started, in a new volume cell at the end.
    void AddVolumeCell(Volume* volume);

private:
    void AddEntries();
    void AddMonks();
    void AddItems();
    void AddKind4Volumes();
    void AddKind5Volumes();
    void AddSkins();
    void AddBackgrounds();
    void AddPathPieces();
    void AddThemes();
    void AddBrushPieces();
    bool SkinPasses(const PaletteSkinRecord& record) const;
    void AddPictureEntry(std::uint16_t id, std::uint32_t packId, std::uint16_t frame, Point16 size);

    std::uint32_t mode_ = kPanelItems;
    std::uint16_t filterKey_ = 0;
    std::uint32_t filterMask_ = 0;
    std::uint16_t filterInvert_ = 0;
};

// Null before the editor screen is built.
ObjectPanel* GetObjectPanel();

// The skin records the palette lists: those of the first table of the registry, only when that is a skin
// table (id 6); empty otherwise.
const ImageInfoTable* PaletteSkinTable();
