/*
 * Turns the numeric codes in a layout stream into the editor's widget and screen objects. Widget
 * codes are looked up in a table of maker functions that RegisterEditorWidget can change at run
 * time, while screen codes go through a fixed switch. Both paths read the code first and, when it
 * is not the editor's, put it back and let UiFactoryBase read the record from its start.
 */
#include "editor/editor_factory.h"

#include <array>

#include "editor/control_panel.h"
#include "editor/editor_screen.h"
#include "editor/editor_screens.h"
#include "editor/level_view_scroller.h"
#include "editor/monk_panel.h"
#include "editor/object_panel.h"
#include "editor/palette_cells.h"
#include "editor/palette_pages.h"
#include "editor/path_skin_panel.h"
#include "editor/volume_panel.h"
#include "engine/ui/message_dialog.h"
#include "engine/ui/ui_layout.h"

namespace {

constexpr std::uint16_t kFirstEditorCode = 200;
constexpr std::size_t kEditorCodes = 64;

// The shell's own classes are there from the start; the panels add theirs.
std::array<EditorWidgetMaker, kEditorCodes> MakeTable() {
    // A slot is the code minus 200, so the control panel's 201 goes to slot 1. These indexes are
    // not range checked, so each code listed here must lie in 200-263. Slots left unset stay null,
    // which means the editor has no maker for that code.
    std::array<EditorWidgetMaker, kEditorCodes> table{};
    table[kWidgetTypeLevelViewScroller - kFirstEditorCode] = MakeEditorWidget<LevelViewScroller>;
    table[kWidgetTypeLevelEditView - kFirstEditorCode] = MakeEditorWidget<LevelEditView>;
    table[kWidgetTypeControlPanel - kFirstEditorCode] = MakeEditorWidget<EditorControlPanel>;
    table[kWidgetTypeObjectPanel - kFirstEditorCode] = MakeEditorWidget<ObjectPanel>;
    table[kWidgetTypeVolumeCell - kFirstEditorCode] = MakeEditorWidget<VolumeCell>;
    table[kWidgetTypeItemCell - kFirstEditorCode] = MakeEditorWidget<ItemCell>;
    table[kWidgetTypeTileCell - kFirstEditorCode] = MakeEditorWidget<TileCell>;
    table[kWidgetTypePictureCell - kFirstEditorCode] = MakeEditorWidget<PictureCell>;
    table[kWidgetTypeVolumePanel - kFirstEditorCode] = MakeEditorWidget<VolumePanel>;
    table[kWidgetTypePathSkinPanel - kFirstEditorCode] = MakeEditorWidget<PathSkinPanel>;
    table[kWidgetTypeItemPanel - kFirstEditorCode] = MakeEditorWidget<ItemPanel>;
    table[kWidgetTypeMonkPanel - kFirstEditorCode] = MakeEditorWidget<MonkPanel>;
    table[kWidgetTypeBackgroundPanel - kFirstEditorCode] = MakeEditorWidget<BackgroundPanel>;
    table[kWidgetTypeThemePanel - kFirstEditorCode] = MakeEditorWidget<ThemePanel>;
    table[kWidgetTypeMaterialPanel - kFirstEditorCode] = MakeEditorWidget<MaterialPanel>;
    return table;
}

std::array<EditorWidgetMaker, kEditorCodes>& Table() {
    // Built on first use, so a registration made during static initialisation elsewhere still
    // finds the filled table.
    static std::array<EditorWidgetMaker, kEditorCodes> table = MakeTable();
    return table;
}

bool InRange(std::uint16_t code) {
    // Must be checked before subtracting: 199 would otherwise become index -1. The upper end is
    // exclusive, so 263 is the last code taken and 264 is refused.
    return code >= kFirstEditorCode && code < kFirstEditorCode + kEditorCodes;
}

} // namespace

int RegisterEditorWidget(std::uint16_t code, EditorWidgetMaker maker) {
    if (!InRange(code)) {
        return 0;
    }
    Table()[code - kFirstEditorCode] = maker;
    return 1;
}

EditorWidgetMaker FindEditorWidgetMaker(std::uint16_t code) {
    return InRange(code) ? Table()[code - kFirstEditorCode] : nullptr;
}

UiFactory::UiFactory() = default;

UiObject* UiFactory::CreateWidget(ByteStream& stream, std::uint16_t swap) {
    const std::uint16_t code = UiReadU16(stream, swap);
    // A failed read is tested before the code is used, since the value then means nothing. The end
    // code also gives null, so null alone does not tell the caller which of the two happened.
    if (ByteStreamFailed(stream) || code == kWidgetTypeEnd) {
        return nullptr;
    }
    if (const EditorWidgetMaker maker = FindEditorWidgetMaker(code); maker != nullptr) {
        return maker(stream, swap);
    }
    // The base factory reads the code itself, so without this it would take the next field of the
    // record for the code.
    UiGiveBackCode(stream);
    return UiFactoryBase::CreateWidget(stream, swap);
}

UiScreen* UiFactory::CreateScreen(ByteStream& stream, std::uint16_t swap) {
    const std::uint16_t code = UiReadU16(stream, swap);
    if (ByteStreamFailed(stream) || code == kScreenTypeNone) {
        return nullptr;
    }
    switch (code) {
    case kScreenTypeMessageDialog:
        return UiMakeScreen<MessageDialogScreen>(stream, swap);
    case kScreenTypeEditor:
        return UiMakeScreen<EditorScreen>(stream, swap);
    case kScreenTypeEditorInfo:
        return UiMakeScreen<EditorInfoScreen>(stream, swap);
    case kScreenTypeFileMenu:
        return UiMakeScreen<FileMenuScreen>(stream, swap);
    default:
        // As for widgets, the base must find the code still unread.
        UiGiveBackCode(stream);
        return UiFactoryBase::CreateScreen(stream, swap);
    }
}
