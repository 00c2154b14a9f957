/*
 * Runs the editor's volume page, whose preview holds the volume being put together. Presses arrive
 * in HandleEvent and change that volume through SetVolume, AddSkin and RemoveSkin; while a level
 * volume is set as the mirror, skin edits reach it too and mark the level changed. The edit view
 * comes in by another way, through hooks that the constructor installs and that find the page by a
 * global pointer. Show parks the current volume for the sub-page being left and takes out the one
 * kept for the new page. ModeChanged lets go of the mirror and the path panel's volume when the
 * inspect modes end.
 */
#include "editor/volume_panel.h"

#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "editor/level_edit.h"
#include "editor/level_view_scroller.h"
#include "editor/object_panel.h"
#include "editor/palette_cells.h"
#include "editor/path_skin_panel.h"
#include "game/world/volume.h"

namespace {

// The page constructed last, or null. It isn't owned here, and the hooks test it on each call.
VolumePanel* gVolumePanel = nullptr;

// Without a screen this counts as normal mode, so an erase then skips the path panel and the
// marks.
std::uint16_t EditMode() {
    const EditorScreen* screen = GetEditorScreen();
    return screen != nullptr ? screen->GetMode() : kEditModeNormal;
}

bool InspectModes(std::uint16_t mode) {
    return mode == kEditModeInspect || mode == kEditModeVolumePath;
}

// Starts from the table in force and replaces only the page's own entries, so hooks set by others
// stay. The lambdas hold no page pointer and look it up when called.
void InstallHooks() {
    LevelEditPanelHooks hooks = GetLevelEditPanelHooks();
    hooks.currentVolume = [] { return gVolumePanel != nullptr ? gVolumePanel->GetVolume() : nullptr; };
    hooks.volumePageTake = [](const Volume& volume) {
        if (gVolumePanel != nullptr) {
            // The page gets and owns a clone. Its path points are dropped after it is set, because
            // DropPathPoints works on the preview's volume; the source keeps its path.
            gVolumePanel->SetVolume(volume.Clone(), 1);
            gVolumePanel->DropPathPoints();
        }
    };
    hooks.acceptsPathPoint = [](const CellPoint& cell) {
        return gVolumePanel != nullptr && gVolumePanel->TogglePathPoint(cell) == 1;
    };
    hooks.volumeMirror = [] { return gVolumePanel != nullptr ? gVolumePanel->GetMirror() : nullptr; };
    hooks.setVolumeMirror = [](Volume* volume) {
        if (gVolumePanel != nullptr) {
            // The mirror has to be set first, since UpdatePathPanel reads it back to decide
            // whether the path panel shows.
            gVolumePanel->SetMirror(volume);
            gVolumePanel->UpdatePathPanel();
        }
    };
    hooks.volumeLeaves = [](const Volume* volume) {
        if (gVolumePanel != nullptr) {
            gVolumePanel->VolumeLeaves(volume);
        }
    };
    hooks.levelReplaced = [] {
        if (gVolumePanel != nullptr) {
            gVolumePanel->LevelReplaced();
        }
    };
    SetLevelEditPanelHooks(hooks);
}

// Puts the default entries back for the hooks that InstallHooks sets. The two lists must match: a
// hook added there but not here would stay installed after the page is gone.
void RemoveHooks() {
    const LevelEditPanelHooks none;
    LevelEditPanelHooks hooks = GetLevelEditPanelHooks();
    hooks.currentVolume = none.currentVolume;
    hooks.volumePageTake = none.volumePageTake;
    hooks.acceptsPathPoint = none.acceptsPathPoint;
    hooks.volumeMirror = none.volumeMirror;
    hooks.setVolumeMirror = none.setVolumeMirror;
    hooks.volumeLeaves = none.volumeLeaves;
    hooks.levelReplaced = none.levelReplaced;
    SetLevelEditPanelHooks(hooks);
}

LevelEditView* EditView() {
    LevelViewScroller* scroller = GetLevelViewScroller();
    return scroller != nullptr ? scroller->GetEditView() : nullptr;
}

} // namespace

VolumePanel* GetVolumePanel() {
    return gVolumePanel;
}

// The base class reads the child widgets from the stream, so they can be looked up here. A layout
// may lack some of them or hold another type under the id; the pointer is then null, which is why
// the methods test these pointers.
VolumePanel::VolumePanel(ByteStream& stream, std::uint16_t swap) : EditorPanel(stream, swap) {
    passView_ = FindWidget(kVolumePassView);
    preview_ = dynamic_cast<VolumeCell*>(FindWidget(kVolumePreview));
    eraseButton_ = FindWidget(kVolumeEraseButton);
    pathPanel_ = dynamic_cast<PathSkinPanel*>(FindWidget(kPathSkinPanelId));
    gVolumePanel = this;
    InstallHooks();
    DropPathPoints();
}

VolumePanel::~VolumePanel() {
    // A newer page may have taken over the pointer and the hooks. The older one then leaves both
    // alone when it goes.
    if (gVolumePanel == this) {
        gVolumePanel = nullptr;
        RemoveHooks();
    }
}

// Derives the flags on each call, so callers see flags that match the skins as they are now. The
// volume stays the preview's.
Volume* VolumePanel::GetVolume() {
    Volume* volume = preview_ != nullptr ? preview_->GetVolume() : nullptr;
    if (volume != nullptr) {
        DeriveVolumeFlags(*volume);
    }
    return volume;
}

// A nonzero owner hands the volume to the page. Without a preview there is nobody to keep it, so
// it is deleted here; with owner 0 it stays the caller's.
void VolumePanel::SetVolume(Volume* volume, std::uint16_t owner) {
    if (preview_ == nullptr) {
        if (owner != 0) {
            DeleteVolumeRef(volume);
        }
        return;
    }
    preview_->ReplaceVolume(volume, owner);
    UpdatePasses();
}

Volume* VolumePanel::GetMirror() const {
    return preview_ != nullptr ? preview_->GetMirror() : nullptr;
}

void VolumePanel::SetMirror(Volume* volume) {
    if (preview_ != nullptr) {
        preview_->SetMirror(volume);
    }
}

// Works on the preview's volume and not on the mirror, so the level volume keeps its path points.
void VolumePanel::DropPathPoints() {
    Volume* volume = preview_ != nullptr ? preview_->GetVolume() : nullptr;
    if (PathSkin* skin = volume != nullptr ? VolumeFindPathSkin(*volume, 255) : nullptr; skin != nullptr) {
        PathSkinDropPoints(*skin);
    }
}

std::uint16_t VolumePanel::TogglePathPoint(const CellPoint& cell) {
    return pathPanel_ != nullptr ? pathPanel_->TogglePoint(cell) : 0;
}

// Shows the path panel on the level volume if that has a path skin, and hides it otherwise.
// Without a mirror it changes nothing, so code that drops the mirror must hide the panel itself,
// as ModeChanged does.
void VolumePanel::UpdatePathPanel() {
    Volume* mirror = GetMirror();
    if (mirror == nullptr || pathPanel_ == nullptr) {
        return;
    }
    if (VolumeFindPathSkin(*mirror, 255) != nullptr) {
        pathPanel_->Show(0);
        pathPanel_->SetVolume(mirror);
    } else {
        pathPanel_->Hide();
        pathPanel_->SetVolume(nullptr);
    }
}

// Marks the mirror's cell in the edit view while it has a path skin. In the other cases, no mirror
// among them, the marks are cleared.
void VolumePanel::MarkPath() {
    LevelEditView* view = EditView();
    if (view == nullptr) {
        return;
    }
    const Volume* mirror = GetMirror();
    if (mirror != nullptr && VolumeFindPathSkin(*mirror, 255) != nullptr) {
        view->AddMark(mirror->cell, 0);
    } else {
        view->ClearMarks();
    }
}

// The volumes kept for other sub-pages hold images as well, so they are released along with the
// one on show. Entries without a volume are null and skipped.
void VolumePanel::DetachTheme() {
    if (Volume* volume = preview_ != nullptr ? preview_->GetVolume() : nullptr; volume != nullptr) {
        VolumeReleaseImages(*volume);
    }
    for (Volume* stored : stores_.All()) {
        if (stored != nullptr) {
            VolumeReleaseImages(*stored);
        }
    }
}

// Goes through the same volumes as DetachTheme. The pass view is refreshed afterwards, since the
// replaced skins may change what it shows.
void VolumePanel::AttachTheme(std::uint16_t theme) {
    if (Volume* volume = preview_ != nullptr ? preview_->GetVolume() : nullptr; volume != nullptr) {
        volume->ReplaceSkins(theme);
    }
    for (Volume* stored : stores_.All()) {
        if (stored != nullptr) {
            stored->ReplaceSkins(theme);
        }
    }
    UpdatePasses();
    Invalidate();
}

void VolumePanel::VolumeLeaves(const Volume* volume) {
    // Null must stop here, because VolumeCellsForgetMirror takes null to mean any mirror, as
    // LevelReplaced uses it, and not one certain volume.
    if (volume == nullptr) {
        return;
    }
    if (pathPanel_ != nullptr && pathPanel_->GetVolume() == volume) {
        pathPanel_->Hide();
        pathPanel_->SetVolume(nullptr);
    }
    VolumeCellsForgetMirror(volume);
}

void VolumePanel::LevelReplaced() {
    if (pathPanel_ != nullptr) {
        pathPanel_->Hide();
        pathPanel_->SetVolume(nullptr);
    }
    VolumeCellsForgetMirror(nullptr);
}

// GetVolume brings the flags up to date before the view reads them. Without a volume the view
// keeps what it last showed.
void VolumePanel::UpdatePasses() {
    Volume* volume = GetVolume();
    if (passView_ != nullptr) {
        ShowVolumePasses(*passView_, volume);
    }
}

void VolumePanel::MirrorChanged() {
    // The level volume took the edit: its flags follow its skins, and the level now differs from its file.
    if (Volume* mirror = GetMirror(); mirror != nullptr) {
        DeriveVolumeFlags(*mirror);
        EditorMarkLevelChanged(true);
    }
}

void VolumePanel::AddSkin(const VolumeSkin& skin) {
    if (preview_ == nullptr) {
        return;
    }
    // The preview passes the skin on to the mirror too, so the mirror's flags and the changed mark
    // are dealt with after it.
    preview_->AddSkin(skin);
    MirrorChanged();
    UpdatePasses();
}

std::uint16_t VolumePanel::RemoveSkin(int slot, std::uint8_t key) {
    if (preview_ == nullptr) {
        return 0;
    }
    const Volume* mirror = GetMirror();
    // Asked before the removal, because afterwards the skin is gone. An erase tries several slots
    // and keys, and the level must count as changed only if the mirror really held one of them.
    const bool mirrorHeld = mirror != nullptr && VolumeFindSkin(*mirror, slot, key) != nullptr;
    const std::uint16_t removed = preview_->RemoveSkin(slot, key);
    if (mirrorHeld) {
        MirrorChanged();
    }
    UpdatePasses();
    return removed;
}

// RemoveSkin's result goes back through the remover, as VolumePageErase needs it to decide whether
// the path skin goes as well. The press may have taken the mirror's path skin, so in the inspect
// modes the path panel and the marks are brought up to date afterwards.
void VolumePanel::Erase() {
    const SkinRemover remover{[](void* context, int slot, std::uint8_t key) {
                                  return static_cast<VolumePanel*>(context)->RemoveSkin(slot, key);
                              },
                              this};
    VolumePageErase(selectedSlot_, remover);
    if (InspectModes(EditMode())) {
        UpdatePathPanel();
        MarkPath();
    }
}

void VolumePanel::ListVolumes(std::uint32_t mode) {
    ObjectPanel* list = GetObjectPanel();
    if (list != nullptr) {
        list->SetDisplayMode(mode);
        // Show sets page_ before it calls this, so the question is about the new page. If that has
        // a kept volume, Show brings it back and no entry needs selecting.
        if (!stores_.Holds(page_)) {
            list->SelectEntry(0, 0, 0);
        }
    }
    if (preview_ != nullptr) {
        preview_->SetSlot(kCellSlotAll);
    }
}

// Needs keyFilter_ and page_ set beforehand. The preview's slot becomes the selected one, and an
// entry is selected only on the pages with key 0 that keep no volume; the overlay page selects
// none.
void VolumePanel::ApplySkinFilter(std::uint16_t withFlag) {
    if (preview_ != nullptr) {
        selectedSlot_ = SlotToPage(preview_->GetSlot());
    }
    const SkinFilter filter = VolumePageSkinFilter(withFlag, keyFilter_);
    ObjectPanel* list = GetObjectPanel();
    if (list == nullptr) {
        return;
    }
    list->SetSkinFilter(keyFilter_, filter.mask, filter.invert);
    if (keyFilter_ == 0 && !stores_.Holds(page_)) {
        list->SelectEntry(0, 0, 0);
    }
}

void VolumePanel::Show(std::uint16_t pageButton) {
    // Read before the preview's volume changes and set again at the end, so a switch of sub-page
    // doesn't end an inspection.
    Volume* mirror = GetMirror();
    // Has to run while page_ still names the page being left, or the volume would be kept for the
    // wrong page.
    stores_.Park(page_, preview_ != nullptr ? preview_->GetVolume() : nullptr);
    page_ = pageButton;
    switch (pageButton) {
    case kPageBaseSkins:
        keyFilter_ = 0;
        ApplySkinFilter(0);
        break;
    case kPageKind4Volumes:
        ListVolumes(kPanelKind4Volumes);
        break;
    case kPageKind5Volumes:
        ListVolumes(kPanelKind5Volumes);
        break;
    case kPageFlaggedSkins:
        keyFilter_ = 0;
        ApplySkinFilter(1);
        break;
    case kPageOverlaySkins:
        keyFilter_ = kAnySkinKey;
        ApplySkinFilter(0);
        break;
    default:
        break;
    }
    if (stores_.Holds(pageButton)) {
        // Take empties the store and hands the volume over, hence owner 1. When nothing is held,
        // the current volume simply stays.
        SetVolume(stores_.Take(pageButton), 1);
    }
    SetMirror(mirror);
    EditorPanel::Show(pageButton);
}

// From inspect to path mode, the erase button and the preview go off and the mirror stays. From
// path to normal mode, both come on again and the mirror and path panel are let go.
void VolumePanel::ModeChanged(std::uint16_t newMode, std::uint16_t oldMode) {
    if (eraseButton_ != nullptr) {
        if (newMode == kEditModeVolumePath) {
            eraseButton_->SetEnabled(0);
        } else if (oldMode == kEditModeVolumePath) {
            eraseButton_->SetEnabled(1);
        }
    }
    if (InspectModes(oldMode) && !InspectModes(newMode)) {
        if (pathPanel_ != nullptr) {
            pathPanel_->Hide();
            pathPanel_->SetVolume(nullptr);
        }
        SetMirror(nullptr);
    }
    if (preview_ != nullptr) {
        preview_->SetEnabled(newMode == kEditModeVolumePath ? 0 : 1);
    }
    // Runs on each mode change, but touches just the page's own copy.
    DropPathPoints();
}

std::uint16_t VolumePanel::HandleEvent(const UiEvent& event) {
    // An event without a widget gets id 0, so the sender can be compared without a null test in
    // each branch.
    const std::uint16_t sender = event.widget != nullptr ? event.widget->GetId() : 0;
    if (event.code == kUiClicked && sender == kVolumeEraseButton) {
        Erase();
    } else if (event.code == kUiClicked && sender == kVolumePreview && preview_ != nullptr) {
        selectedSlot_ = SlotToPage(preview_->GetSlot());
    } else if (event.code == kUiSelected && sender == kVolumeCellId) {
        if (const auto* cell = dynamic_cast<VolumeCell*>(event.widget); cell != nullptr && cell->GetVolume()) {
            // The list keeps its own volume. The page edits a clone, and dropping the clone's path
            // points leaves the listed one whole.
            SetVolume(cell->GetVolume()->Clone(), 1);
            DropPathPoints();
        }
    } else if (event.code == kUiSelected && sender == kSkinCellId) {
        if (const auto* cell = dynamic_cast<SkinCell*>(event.widget); cell != nullptr && cell->GetObject()) {
            const VolumeSkin& skin = *cell->GetObject();
            Volume* volume = preview_ != nullptr ? preview_->GetVolume() : nullptr;
            if ((skin.skinFlags & kSkinPath) != 0 && volume != nullptr && VolumeFindPathSkin(*volume, 255)) {
                // One path skin to a volume: the new one takes the place of the old wherever that was.
                RemoveSkin(1, kSkinKeyPath);
                // The old skin's slot isn't known here, so the three slots are tried in turn; a
                // slot without a path skin just gives 0. A path skin in slot 2 followed by one for
                // slot 1 ends with slot 1 alone.
                RemoveSkin(2, kSkinKeyPath);
                RemoveSkin(0, kSkinKeyPath);
                AddSkin(skin);
            } else {
                AddSkin(skin);
                if ((skin.skinFlags & kSkinPath) != 0) {
                    // Comes after AddSkin, when the mirror has the new path skin and the panel can
                    // show it.
                    UpdatePathPanel();
                    MarkPath();
                }
            }
        }
    }
    // The base class gets the event as well, whether or not a branch above has used it.
    return Widget::HandleEvent(event);
}
