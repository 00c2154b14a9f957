/*
 * Connects the view's hook table to the edit functions: each installed lambda fetches the single
 * LevelEdit, most of them the current World too, and passes the view's state on. The LevelEdit is
 * made when first needed and bound back to the view through callbacks, so changes made by an edit
 * reach the cursor picture, the axis locks and the mode. It goes when its view is destroyed or
 * another view asks for one. A level being freed only makes it drop what points into that level.
 */
#include "editor/level_edit_hooks.h"

#include <new>

#include "editor/editor_screen.h"
#include "editor/level_edit.h"
#include "editor/level_edit_view.h"
#include "editor/object_group.h"
#include "editor/palette_cells.h"
#include "game/world/world.h"

namespace {

// Both are set together and cleared together, so gOwner is null exactly when gEdit is. LevelEditOf
// relies on this: a matching owner means the edit exists.
LevelEdit* gEdit = nullptr;
LevelEditView* gOwner = nullptr;

void Release() {
    delete gEdit;
    gEdit = nullptr;
    gOwner = nullptr;
}

// Calls the edit with the view's state and the current World; nothing (0) without either.
template <class F> std::uint16_t WithEdit(LevelEditView& view, F&& act) {
    // The edit is fetched before the World is tested, so a call without a World can still create
    // it.
    LevelEdit* edit = LevelEditOf(view);
    World* world = GetWorld();
    if (edit == nullptr || world == nullptr) {
        return 0;
    }
    return act(*edit, *world);
}

// The context is the bare view pointer, so the binding must not outlive the view; the destroyed
// hook releases the edit for that reason.
void BindView(LevelEdit& edit, LevelEditView& view) {
    edit.changedContext = &view;
    edit.changed = [](void* context) { static_cast<LevelEditView*>(context)->InvalidateCursor(); };
    edit.boxModeEnded = [](void* context) { static_cast<LevelEditView*>(context)->SetAxisLocks(0, 0, 1); };
    edit.setCursor = [](void* context, const CellPoint& cell) {
        static_cast<LevelEditView*>(context)->SetCursor(cell);
    };
    // A key leaves a mode as the panels do, through the editor screen, so that they follow.
    edit.setMode = [](void* context, std::uint16_t mode) {
        if (EditorScreen* screen = GetEditorScreen(); screen != nullptr) {
            screen->SetMode(mode);
        } else {
            auto* v = static_cast<LevelEditView*>(context);
            // Without a screen the view's present mode serves as the old one, which works because
            // the view stores the new mode only after its hook has run.
            v->SetMode(mode, v->GetMode());
        }
    };
}

void ObjectListsFreed() {
    // The markers and the hidden objects lived in the level that goes; the clipboard and brush are copies.
    if (gEdit != nullptr) {
        LevelEditLevelReplaced(*gEdit);
    }
    VolumeCellsForgetMirror(nullptr);
    // The panel pages are told even when no edit exists, since they keep level pointers of their
    // own.
    GetLevelEditPanelHooks().levelReplaced();
    GetLevelEditPanelHooks().characterPageLevelReplaced();
}

} // namespace

LevelEdit* LevelEditOf(LevelEditView& view) {
    // A different view starts afresh: marks, clipboard and brush of the previous owner go with its
    // edit.
    if (gOwner != &view) {
        Release();
    }
    if (gEdit == nullptr) {
        // A failed allocation leaves both globals null, so the next call simply tries again.
        gEdit = new (std::nothrow) LevelEdit();
        if (gEdit == nullptr) {
            return nullptr;
        }
        gOwner = &view;
        // When the setMode hook is what creates the edit, this is still the old mode;
        // LevelEditSetMode then stores the new one.
        gEdit->mode = view.GetMode();
        BindView(*gEdit, view);
    }
    return gEdit;
}

LevelEdit* CurrentLevelEdit() {
    return gEdit;
}

void InstallLevelEditHooks() {
    LevelEditViewHooks& hooks = GetLevelEditViewHooks();
    hooks.click = [](LevelEditView& view, const UiEvent& event) {
        return WithEdit(view, [&](LevelEdit& edit, World& world) {
            // The same inset is taken off as in the view's PickCell, so the pixel and the cursor
            // cell share one origin.
            const LevelPixel mouse{static_cast<std::int16_t>(event.point.x - kEditViewInset),
                                   static_cast<std::int16_t>(event.point.y - kEditViewInset)};
            LevelEditClick(edit, world, view.GetCursor(), PressKeysOf(event.wParam, event.lParam),
                           view.IsPressed() != 0, mouse);
            // The press counts as handled even when LevelEditClick took no action.
            return std::uint16_t{1};
        });
    };
    hooks.character = [](LevelEditView& view, std::uint32_t upper) {
        return WithEdit(view, [&](LevelEdit& edit, World& world) {
            return LevelEditChar(edit, world, static_cast<std::uint16_t>(upper));
        });
    };
    hooks.keyUp = [](LevelEditView& view, std::uint32_t virtualKey) {
        return WithEdit(view, [&](LevelEdit& edit, World& world) {
            return LevelEditKeyUp(edit, world, static_cast<std::uint16_t>(virtualKey));
        });
    };
    hooks.setMode = [](LevelEditView& view, std::uint16_t newMode, std::uint16_t oldMode) {
        WithEdit(view, [&](LevelEdit& edit, World& world) {
            LevelEditSetMode(edit, world, newMode, oldMode);
            return std::uint16_t{0};
        });
    };
    hooks.cursorMoved = [](LevelEditView& view) {
        // Read directly instead of through LevelEditOf, so that merely moving the mouse never
        // creates an edit.
        if (gEdit == nullptr || gOwner != &view) {
            return;
        }
        if (view.GetMode() == kEditModePaste) {
            CellMarkerSetMoveTo(gEdit->pastePreview, view.GetCursor());
        } else if (view.GetMode() == kEditModeBrush) {
            CellMarkerSetMoveTo(gEdit->brushPreview, view.GetCursor());
        }
    };
    hooks.previewsShown = [](LevelEditView& view, std::uint16_t shown) {
        // Showing previews needs no World, so this and the mark and brush hooks below go without
        // WithEdit.
        if (LevelEdit* edit = LevelEditOf(view)) {
            LevelEditShowPreviews(*edit, shown != 0);
        }
    };
    hooks.detachTheme = [](LevelEditView& view) {
        WithEdit(view, [](LevelEdit& edit, World& world) {
            LevelEditDetachTheme(edit, world);
            return std::uint16_t{0};
        });
    };
    hooks.attachTheme = [](LevelEditView& view) {
        WithEdit(view, [](LevelEdit& edit, World& world) {
            LevelEditAttachTheme(edit, world);
            return std::uint16_t{0};
        });
    };
    hooks.fillMarks = [](LevelEditView& view) {
        return WithEdit(view, [](LevelEdit& edit, World& world) {
            LevelEditFillMarks(edit, world);
            return std::uint16_t{1};
        });
    };
    hooks.eraseMarks = [](LevelEditView& view) {
        return WithEdit(view, [](LevelEdit& edit, World& world) {
            LevelEditEraseMarks(edit, world);
            return std::uint16_t{1};
        });
    };
    hooks.copyMarks = [](LevelEditView& view) {
        return WithEdit(view, [](LevelEdit& edit, World& world) {
            LevelEditCopyMarks(edit, world);
            return std::uint16_t{1};
        });
    };
    hooks.canPaste = [](LevelEditView& view) {
        return WithEdit(view, [](LevelEdit& edit, World& world) {
            return static_cast<std::uint16_t>(LevelEditCanPaste(edit, world));
        });
    };
    hooks.clearMarks = [](LevelEditView& view) {
        if (LevelEdit* edit = LevelEditOf(view)) {
            CellMarkerSetClear(edit->marks);
        }
    };
    hooks.addMark = [](LevelEditView& view, const CellPoint& cell, std::uint16_t frame) {
        if (LevelEdit* edit = LevelEditOf(view)) {
            CellMarkerSetAdd(edit->marks, cell, frame);
        }
    };
    hooks.startBrush = [](LevelEditView& view) {
        if (LevelEdit* edit = LevelEditOf(view)) {
            LevelEditStartBrush(*edit);
        }
    };
    hooks.clearBrush = [](LevelEditView& view) {
        if (LevelEdit* edit = LevelEditOf(view)) {
            // The group object is kept and only emptied; its preview is cleared with it, so no
            // markers remain for objects that are gone.
            if (edit->brush != nullptr) {
                ObjectGroupClear(*edit->brush);
            }
            CellMarkerSetClear(edit->brushPreview);
        }
    };
    hooks.destroyed = [](LevelEditView& view) {
        // A view that does not own the edit must not take it from the one that does.
        if (gOwner == &view) {
            Release();
        }
    };
    // The World's hooks are read, changed in one entry and written back, which keeps whatever
    // others have installed there.
    WorldViewHooks world = GetWorldViewHooks();
    world.objectListsFreed = ObjectListsFreed;
    SetWorldViewHooks(world);
}
