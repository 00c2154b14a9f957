/*
 * Lets four control-panel pages act on cells chosen in one shared list, and connects the item,
 * material and Monk pages to the edit view. Showing a page first switches the list to that page's
 * mode; a choice then arrives in the page's HandleEvent, is recognised by the widget's id, and the
 * event goes on to the base handler whether or not the page used it. The item and material pages
 * register themselves in file-wide pointers as they are built. The installed hooks look their page
 * up on every call, so they may be installed before a page exists and must cope with null.
 */
#include "editor/palette_pages.h"

#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "editor/level_edit.h"
#include "editor/level_view_scroller.h"
#include "editor/monk_edit.h"
#include "editor/monk_panel.h"
#include "editor/object_group.h"
#include "editor/object_panel.h"
#include "editor/palette_cells.h"
#include "engine/core/byte_stream.h"
#include "engine/core/resource_file.h"
#include "engine/core/resource_manager.h"
#include "engine/ui/ui_buttons.h"
#include "engine/ui/ui_items.h"
#include "game/session/game_view.h"
#include "game/world/character.h"
#include "game/world/item.h"
#include "game/world/level.h"
#include "game/world/monk.h"
#include "game/world/volume_map.h"
#include "game/world/world.h"

namespace {

ItemPanel* gItemPanel = nullptr;
MaterialPanel* gMaterialPanel = nullptr;

LevelEditView* EditView() {
    LevelViewScroller* scroller = GetLevelViewScroller();
    return scroller != nullptr ? scroller->GetEditView() : nullptr;
}

void SetObjectPanelMode(std::uint32_t mode) {
    if (ObjectPanel* panel = GetObjectPanel()) {
        panel->SetDisplayMode(mode);
    }
}

// Answers 0 for an event that is no selection or has no widget. That works as "no choice" because
// every id and range the pages test lies above 0.
std::uint16_t ChosenId(const UiEvent& event) {
    return event.code == kUiSelected && event.widget != nullptr ? event.widget->GetId() : 0;
}

} // namespace

// ---- ItemPanel ----

ItemPanel::ItemPanel(ByteStream& stream, std::uint16_t swap) : EditorPanel(stream, swap) {
    SetKind(kWidgetTypeItemPanel);
    // Stays null when the layout has no widget 622 or it is not an ItemCell; GetItem and SetItem
    // both allow for that.
    preview_ = dynamic_cast<ItemCell*>(FindWidget(kItemPreviewId));
    gItemPanel = this;
}

ItemPanel::~ItemPanel() {
    // A page built before this one is destroyed has already taken the pointer over, and its
    // registration must survive.
    if (gItemPanel == this) {
        gItemPanel = nullptr;
    }
}

Item* ItemPanel::GetItem() const {
    return preview_ != nullptr ? preview_->GetObject() : nullptr;
}

void ItemPanel::SetItem(Item* item) {
    if (preview_ != nullptr) {
        preview_->SetObject(item);
    } else {
        // Without a preview cell nobody would own the item, so it is deleted here. Either way the
        // caller has given it up.
        DeleteItemRef(item);
    }
}

void ItemPanel::DetachTheme() {
    if (Item* item = GetItem()) {
        ImageElementReleaseImage(*item);
    }
}

void ItemPanel::AttachTheme(std::uint16_t) {
    if (Item* item = GetItem()) {
        ImageElementRefreshImage(*item);
    }
}

void ItemPanel::Activated() {
    SetObjectPanelMode(kPanelItems);
    // Only an empty page asks the list for an entry, so returning to the page keeps the item
    // chosen earlier.
    if (GetItem() == nullptr) {
        if (ObjectPanel* panel = GetObjectPanel()) {
            panel->SelectEntry(0, 0, 0);
        }
    }
}

void ItemPanel::Show(std::uint16_t pageButton) {
    Activated();
    EditorPanel::Show(pageButton);
}

std::uint16_t ItemPanel::HandleEvent(const UiEvent& event) {
    if (ChosenId(event) == kItemCellId) {
        if (const auto* cell = dynamic_cast<const ItemCell*>(event.widget); cell != nullptr) {
            if (const Item* item = cell->GetObject()) {
                // The list cell owns its item and the preview owns what it is given, so the
                // preview needs a copy of its own. If cloning fails, the previous item stays.
                if (Item* copy = item->Clone()) {
                    SetItem(copy);
                }
            }
        }
    }
    return Widget::HandleEvent(event);
}

// ---- BackgroundPanel ----

BackgroundPanel::BackgroundPanel(ByteStream& stream, std::uint16_t swap) : EditorPanel(stream, swap) {
    SetKind(kWidgetTypeBackgroundPanel);
}

void BackgroundPanel::Activated() {
    SetObjectPanelMode(kPanelBackgrounds);
}

void BackgroundPanel::Show(std::uint16_t pageButton) {
    Activated();
    EditorPanel::Show(pageButton);
}

std::uint16_t BackgroundPanel::HandleEvent(const UiEvent& event) {
    if (ChosenId(event) == kPictureCellId) {
        const auto* cell = dynamic_cast<const PictureCell*>(event.widget);
        const ImageItem* image = cell != nullptr ? cell->GetImage() : nullptr;
        World* world = GetWorld();
        if (image != nullptr && world != nullptr && world->level != nullptr) {
            // The picture's frame is an offset from the first background: frame 3 sets
            // kFirstBackground + 3.
            LevelSetBackground(*world->level, kFirstBackground + image->GetFrame());
            GameViewInvalidate();
            // The background is saved with the level.
            EditorMarkLevelChanged(true);
        }
    }
    return Widget::HandleEvent(event);
}

// ---- ThemePanel ----

ThemePanel::ThemePanel(ByteStream& stream, std::uint16_t swap) : EditorPanel(stream, swap) {
    SetKind(kWidgetTypeThemePanel);
}

void ThemePanel::Activated() {
    SetObjectPanelMode(kPanelThemes);
    ObjectPanel* panel = GetObjectPanel();
    World* world = GetWorld();
    ButtonGroup* pane = panel != nullptr ? panel->GetListPane() : nullptr;
    // Leaves before the flag below is raised, so it cannot stay set and block later choices.
    if (pane == nullptr || world == nullptr || world->level == nullptr) {
        return;
    }
    // Showing the level's theme is not choosing it: the level stays as it is and keeps its marks.
    showingTheme_ = true;
    // Theme 4 selects cell 731 + 4 = 735. A selection event sent during this call reaches
    // HandleEvent while the flag is set and changes nothing.
    pane->SetButtonState(1, static_cast<std::uint16_t>(kThemeCellFirstId + VolumeMapGetTheme(*world->level)), 0);
    showingTheme_ = false;
}

void ThemePanel::Show(std::uint16_t pageButton) {
    Activated();
    EditorPanel::Show(pageButton);
}

std::uint16_t ThemePanel::HandleEvent(const UiEvent& event) {
    const std::uint16_t id = ChosenId(event);
    // Cells 731 to 760 stand for themes 0 to 29.
    if (!showingTheme_ && id >= kThemeCellFirstId && id <= kLastThemeCellId) {
        if (EditorScreen* screen = GetEditorScreen()) {
            screen->SetTheme(static_cast<std::uint16_t>(id - kThemeCellFirstId));
        }
        EditorMarkLevelChanged(true);
        if (LevelEditView* view = EditView()) {
            view->ClearMarks();
        }
    }
    return Widget::HandleEvent(event);
}

// ---- MaterialPanel ----

MaterialPanel::MaterialPanel(ByteStream& stream, std::uint16_t swap)
    : EditorPanel(stream, swap), piece_(NewObjectGroup(0)) {
    // The piece is made once, empty, and LoadPiece refills that same group, so a pointer from
    // GetPiece holds as long as the page lives.
    SetKind(kWidgetTypeMaterialPanel);
    gMaterialPanel = this;
}

MaterialPanel::~MaterialPanel() {
    DeleteObjectGroup(piece_);
    if (gMaterialPanel == this) {
        gMaterialPanel = nullptr;
    }
}

ObjectGroup* MaterialPanel::GetGroup() const {
    return piece_ != nullptr ? ObjectGroupClone(*piece_) : nullptr;
}

int MaterialPanel::LoadPiece(std::uint16_t id) {
    const ResourceType type = ResourceTypeTag(kPieceResourceType);
    MemHandle resource = GetResource(type, id);
    if (resource == 0) {
        return 0;
    }
    // Remains 0, the answer for failure, unless the group is actually read.
    int read = 0;
    const std::uint32_t size = GetResourceSize(type, id);
    if (const void* data = MemHandleLock(resource); data != nullptr && piece_ != nullptr) {
        // The read stops at the resource's end; the piece is replaced only by a whole group.
        ByteStream stream;
        ByteStreamOpenMemory(stream, data, size);
        read = ObjectGroupRead(*piece_, stream);
        // The stream reads straight from the locked memory, so it is closed before the unlock, and
        // the resource is released last.
        ByteStreamClose(stream);
        MemHandleUnlock(resource);
    }
    ReleaseResource(&resource);
    return read;
}

void MaterialPanel::Activated() {
    SetObjectPanelMode(kPanelBrushPieces);
}

void MaterialPanel::Show(std::uint16_t pageButton) {
    Activated();
    EditorPanel::Show(pageButton);
}

void MaterialPanel::Hide() {
    // The qualified call goes past this class's own Show, which would run Activated and switch the
    // shared list while the page is leaving.
    UiObject::Show(0);
    if (LevelEditView* view = EditView()) {
        view->ClearBrush();
    }
    EditorPanel::Hide();
}

std::uint16_t MaterialPanel::HandleEvent(const UiEvent& event) {
    const std::uint16_t id = ChosenId(event);
    if (id >= kFirstPieceId && id <= kLastPieceId) {
        // A piece that does not read leaves the one before, which is stamped as before.
        LoadPiece(id);
        // The edit view copies the piece as the brush starts, so loading has to come first;
        // otherwise the piece chosen before would be stamped.
        if (LevelEditView* view = EditView()) {
            view->StartBrush();
        }
        if (EditorScreen* screen = GetEditorScreen()) {
            screen->SetMode(kEditModeBrush);
        }
    }
    return Widget::HandleEvent(event);
}

ItemPanel* GetItemPanel() {
    return gItemPanel;
}

MaterialPanel* GetMaterialPanel() {
    return gMaterialPanel;
}

// ---- the edit view's side ----

namespace {

Character* EditedMonk() {
    MonkPanel* panel = GetMonkPanel();
    return panel != nullptr ? panel->GetMonk() : nullptr;
}

// Lends the page's own group, unlike GetGroup, which makes a copy; the receiver must not delete
// it.
ObjectGroup* PageBrush() {
    MaterialPanel* panel = GetMaterialPanel();
    return panel != nullptr ? panel->GetPiece() : nullptr;
}

void ForgetMonk(const Character* character) {
    MonkPanel* panel = GetMonkPanel();
    // Other characters may leave without disturbing the page. The null test matters because a null
    // character would equal the null Monk of an empty page.
    if (panel != nullptr && character != nullptr && panel->GetMonk() == character) {
        panel->SetMonk(nullptr);
        panel->HideControls();
    }
}

} // namespace

void InstallEditorPages() {
    InstallMonkEditHooks();
    // Starts from the hooks already set, so those not assigned below are kept. The changes take
    // effect only with the final set call.
    LevelEditPanelHooks hooks = GetLevelEditPanelHooks();
    hooks.currentItem = [] {
        ItemPanel* panel = GetItemPanel();
        return panel != nullptr ? panel->GetItem() : nullptr;
    };
    hooks.currentCharacter = [] {
        MonkPanel* panel = GetMonkPanel();
        return panel != nullptr ? panel->GetCharacter() : nullptr;
    };
    hooks.editedMonk = EditedMonk;
    hooks.pathPiece = [] {
        MonkPanel* panel = GetMonkPanel();
        return panel != nullptr ? panel->GetPathPiece() : nullptr;
    };
    hooks.itemPageTake = [](const Item& item) {
        ItemPanel* panel = GetItemPanel();
        // The caller keeps its item and the page gets a copy. None is made without a page, as
        // nothing would own it.
        Item* copy = panel != nullptr ? item.Clone() : nullptr;
        if (copy != nullptr) {
            panel->SetItem(copy);
        }
    };
    hooks.characterPageShow = [](Character& character) {
        if (MonkPanel* panel = GetMonkPanel()) {
            panel->ShowMonk(character);
        }
    };
    hooks.monkPageShow = [](Character& character) {
        MonkPanel* panel = GetMonkPanel();
        Monk* monk = MonkOf(character);
        // A character for which MonkOf answers null leaves the page showing what it had.
        if (panel != nullptr && monk != nullptr) {
            panel->SetMonk(monk);
            panel->LoadControls(*monk);
        }
    };
    hooks.brushGroup = PageBrush;
    hooks.characterLeaves = ForgetMonk;
    // No character is compared here, unlike in ForgetMonk: whichever Monk the page holds is
    // dropped.
    hooks.characterPageLevelReplaced = [] {
        if (MonkPanel* panel = GetMonkPanel(); panel != nullptr && panel->HasMonk()) {
            panel->SetMonk(nullptr);
            panel->HideControls();
        }
    };
    SetLevelEditPanelHooks(hooks);
}
