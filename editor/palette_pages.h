#pragma once

// Four small pages of the control panel that use the shared object panel as their list: the item page
// holds the palette item the edit view places; the background page sets the level's background picture;
// the theme page switches the level to another world theme; the material page loads a prefabricated brush
// piece (an object group stored as an 'mlt' resource) and puts the editor into brush stamping. Each sets
// the object panel's list when it is shown and acts on the cell chosen there.
#include <cstdint>

#include "editor/editor_panel.h"

class ItemCell;
class Item;
class ObjectGroup;

inline constexpr std::uint16_t kWidgetTypeItemPanel = 204;
inline constexpr std::uint16_t kWidgetTypeBackgroundPanel = 207;
inline constexpr std::uint16_t kWidgetTypeThemePanel = 208;
inline constexpr std::uint16_t kWidgetTypeMaterialPanel = 209;

inline constexpr std::uint16_t kItemPreviewId = 622;
// A theme cell's id is 731 + its world theme; a brush-piece cell's id is its 'mlt' resource id.
inline constexpr std::uint16_t kLastThemeCellId = 760;
inline constexpr std::uint16_t kFirstPieceId = 1000;
inline constexpr std::uint16_t kLastPieceId = 1125;
inline constexpr const char* kPieceResourceType = "mlt";

class ItemPanel : public EditorPanel {
public:
    ItemPanel(ByteStream& stream, std::uint16_t swap);
    ~ItemPanel() override;

    std::uint16_t HandleEvent(const UiEvent& event) override;
    void Show(std::uint16_t pageButton) override;
    void Activated() override;

    // The palette item; null when none.
    Item* GetItem() const;
    // The page takes ownership.
    void SetItem(Item* item);
    // Around a change of the world theme: the item lets go of its picture and takes it up again.
    void DetachTheme() override;
    void AttachTheme(std::uint16_t theme) override;

private:
    ItemCell* preview_ = nullptr;
};

class BackgroundPanel : public EditorPanel {
public:
    BackgroundPanel(ByteStream& stream, std::uint16_t swap);

    std::uint16_t HandleEvent(const UiEvent& event) override;
    void Show(std::uint16_t pageButton) override;
    void Activated() override;
};

class ThemePanel : public EditorPanel {
public:
    ThemePanel(ByteStream& stream, std::uint16_t swap);

    std::uint16_t HandleEvent(const UiEvent& event) override;
    void Show(std::uint16_t pageButton) override;
    void Activated() override;

private:
    // While the page shows the level's own theme in the list, that selection is no choice of the user's.
    bool showingTheme_ = false;
};

class MaterialPanel : public EditorPanel {
public:
    MaterialPanel(ByteStream& stream, std::uint16_t swap);
    ~MaterialPanel() override;

    std::uint16_t HandleEvent(const UiEvent& event) override;
    void Show(std::uint16_t pageButton) override;
    void Hide() override;
    void Activated() override;

    // A new copy of the brush piece (the caller owns it); null when memory runs out.
    ObjectGroup* GetGroup() const;
    // The piece itself, which the edit view copies when a brush starts.
    ObjectGroup* GetPiece() const { return piece_; }
    // 1 when the 'mlt' resource was read into the piece; a missing or damaged one leaves the piece as it was.
    int LoadPiece(std::uint16_t id);

private:
    ObjectGroup* piece_ = nullptr; // owns its objects
};

// The pages that exist (null while none does).
ItemPanel* GetItemPanel();
MaterialPanel* GetMaterialPanel();

// The edit view's hooks for the character, item and material pages' objects and the edited Monk, and the
// Monk class's edit hooks.
void InstallEditorPages();
