#include "editor/level_files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "editor/control_panel.h"
#include "editor/editor_boxes.h"
#include "editor/editor_document.h"
#include "editor/editor_level.h"
#include "editor/editor_screen.h"
#include "editor/level_edit.h"
#include "editor/level_edit_hooks.h"
#include "editor/object_group.h"
#include "editor/palette_cells.h"
#include "engine/core/paths.h"
#include "engine/ui/app_startup.h"
#include "engine/ui/main_window.h"
#include "game/session/game_core.h"
#include "game/session/game_view.h"
#include "game/world/item.h"
#include "game/world/item_list.h"
#include "game/world/level.h"
#include "game/world/level_file.h"
#include "game/world/world.h"
#include "game/world/world_characters.h"
#include "platform/window.h"

namespace {

using PathBuffer = std::array<char, kEditorPathSize>;

constexpr std::uint8_t kMonkKind = 3;
constexpr std::uint16_t kGoldKind = 1;

void Notice(const char* text) {
    EditorMessageBox(text, kEditorBoxTitle, kEditorBoxNotice);
}

// A dialog that can ask nobody looks like a cancel, and a choice too long to keep is dropped like one:
// both are said, once, so the user knows why nothing happened.
bool ChooserPresent() {
    if (platform::FileChooserAvailable()) {
        return true;
    }
    Notice(kNoFileChooser);
    return false;
}

void TellWhyNothingWasChosen() {
    if (LastFileChoiceTooLong()) {
        Notice(kPathTooLong);
    }
}

// Step 1 of New and Open: a changed level is offered for saving; 0 when the user stays.
bool MayReplaceLevel() {
    return !EditorLevelChanged() || PromptSaveChanges(EditorGetLevelPath()) != 0;
}

// The choices a fresh level starts with: edit mode 0, the first page, the place tool.
void ResetChoices() {
    if (EditorScreen* screen = GetEditorScreen(); screen != nullptr) {
        screen->SetMode(kEditModeNormal);
    }
    if (EditorControlPanel* panel = GetControlPanel(); panel != nullptr) {
        panel->SelectPageButton(kFirstPageButton);
        panel->SetTool(kToolPlace);
    }
}

void UpdateLabel() {
    if (EditorControlPanel* panel = GetControlPanel(); panel != nullptr) {
        panel->UpdateFileNameLabel();
    }
}

// The level is replaced with the theme-dependent panels let go of first and given the new theme after,
// as a theme change does.
template <class Replace> void ReplaceLevel(World& world, Replace&& replace) {
    // No palette cell may mirror a volume of the level that goes.
    VolumeCellsForgetMirror(nullptr);
    EditorControlPanel* panel = GetControlPanel();
    LevelEditView* view = GetLevelEditView();
    if (panel != nullptr) {
        panel->DetachTheme();
    }
    if (view != nullptr) {
        view->DetachTheme();
    }
    // No palette cell may go on editing a volume of the level that goes.
    VolumeCellsForgetMirror(nullptr);
    replace();
    if (world.level != nullptr) {
        if (panel != nullptr) {
            panel->AttachTheme(VolumeMapGetTheme(*world.level));
        }
        if (view != nullptr) {
            view->AttachTheme();
        }
    }
    GameViewInvalidate();
}

// Objects hidden with H are the level's own, only out of sight: the file keeps their normal look.
template <class Write> int WithHiddenShown(Write&& write) {
    LevelEdit* edit = CurrentLevelEdit();
    ObjectGroup* hidden = edit != nullptr ? edit->hidden : nullptr;
    const bool any = hidden != nullptr && !ObjectGroupIsEmpty(*hidden);
    if (any) {
        ObjectGroupHideAll(*hidden, 0);
    }
    const int code = write();
    if (any) {
        ObjectGroupHideAll(*hidden, 1);
    }
    return code;
}

// The World's items as a level file keeps them: without the editor's cell markers and the pieces that
// show a Monk's path, which stand in the World only while the level is edited (a level start passes over
// both kinds). Null for no list; the list does not own its items.
constexpr std::uint16_t kMarkerKind = 4;
constexpr std::uint16_t kPathPieceKind = 13;

ItemList* StoredItems(const ItemList* items) {
    if (items == nullptr) {
        return nullptr;
    }
    ItemList* stored = NewItemList(static_cast<std::uint16_t>(std::max<int>(1, items->count)), items->growth, 0);
    if (stored == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < items->count; ++i) {
        Item* item = items->Get(i);
        if (item != nullptr && item->kind != kMarkerKind && item->kind != kPathPieceKind &&
            PtrArrayInsertAt(*stored, stored->count, item) == 0) {
            DeleteItemList(stored);
            return nullptr;
        }
    }
    return stored;
}

bool FileNameIsUnknown(const char* path) {
    PathBuffer name{};
    return PathFileName(path, name) >= 0 && std::strcmp(name.data(), kEditorUnknownPath) == 0;
}

} // namespace

std::uint16_t EditorNewLevel() {
    World* world = GetWorld();
    if (world == nullptr || !MayReplaceLevel()) {
        return 0;
    }
    ResetChoices();
    EditorSetLevelPath(kEditorUnknownPath);
    UpdateLabel();
    ReplaceLevel(*world, [&] {
        if (WorldNewLevel(*world) == 1) {
            WorldStartLevel(*world);
        }
    });
    if (LevelViewScroller* scroller = GetLevelViewScroller(); scroller != nullptr) {
        scroller->SetScrollLock(0);
    }
    AppTrace("editor", "new level");
    return 1;
}

std::uint16_t EditorOpenLevel() {
    World* world = GetWorld();
    if (world == nullptr || !MayReplaceLevel() || !ChooserPresent()) {
        return 0;
    }
    PathBuffer path{};
    PathCopy(path, FileNameIsUnknown(EditorGetLevelPath()) ? "*.lvl" : EditorGetLevelPath());
    if (ChooseLevelFile(path) != 1) {
        TellWhyNothingWasChosen();
        return 0;
    }
    ResetChoices();
    bool opened = false;
    ReplaceLevel(*world, [&] {
        opened = WorldLoadLevelFile(*world, path.data()) == 1 && world->level != nullptr;
        if (!opened) {
            // The World keeps no level after a failed read. The chosen file is not this level's any more:
            // keeping its name would let a later save overwrite it without asking.
            WorldNewLevel(*world);
        }
        WorldStartLevel(*world);
    });
    EditorSetLevelPath(opened ? path.data() : kEditorUnknownPath);
    UpdateLabel();
    if (opened) {
        AppTrace("editor", "level opened");
    } else {
        AppTrace("editor", "level not read: a new level");
        Notice(kEditorLoadFailed);
    }
    if (LevelViewScroller* scroller = GetLevelViewScroller(); scroller != nullptr) {
        scroller->ResetView();
        scroller->ClearBookmarks();
    }
    return 1;
}

std::uint16_t EditorSaveLevel(std::uint16_t ask) {
    World* world = GetWorld();
    if (world == nullptr || world->level == nullptr) {
        return 0;
    }
    const bool asked = ask != 0 || FileNameIsUnknown(EditorGetLevelPath());
    if (asked) {
        if (!ChooserPresent()) {
            return 0;
        }
        PathBuffer path{};
        PathBuffer title{};
        PathCopy(path, EditorGetLevelPath());
        if (AskSaveFileName(path, title, kSaveLevelTitle) == 0) {
            TellWhyNothingWasChosen();
            return 0;
        }
        if (EditorSetLevelPath(path.data()) == 0) {
            Notice(kPathTooLong);
            return 0;
        }
    }
    // A started level has handed its objects to the World: the World's lists are what the user edits.
    ItemList* items = StoredItems(world->items);
    const int code = world->items != nullptr && items == nullptr ? kLevelWriteItems : WithHiddenShown([&] {
        return SaveLevelFile(*world->level, world->actors, items, EditorGetLevelPath());
    });
    DeleteItemList(items);
    UpdateLabel();
    if (code != kLevelWriteOk) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), kSaveFailedFormat, code);
        ShowMessage(text.data());
        AppTrace("editor", "level not saved");
        return 0;
    }
    if (!asked) {
        ShowMessage(kSaveCompleted);
    }
    EditorMarkLevelChanged(false);
    AppTrace("editor", "level saved");
    return 1;
}

LevelStatistics GatherLevelStatistics(World& world) {
    LevelStatistics stats;
    if (world.level == nullptr) {
        return stats;
    }
    const Level& level = *world.level;
    stats.volumes = static_cast<std::int16_t>(VolumeMapCountVolumes(level));
    stats.monks = static_cast<std::int16_t>(WorldCountCharactersOfKind(world, kMonkKind));
    stats.gold = static_cast<std::int16_t>(WorldCountItemsOfKind(world, kGoldKind));
    VolumeMapGetBounds(level, stats.maximum, stats.minimum);
    const auto side = [](int from, int to) { return static_cast<std::int16_t>(to - from + 1); };
    stats.size =
        static_cast<std::uint32_t>(side(stats.minimum.z, stats.maximum.z) * side(stats.minimum.x, stats.maximum.x) *
                                   side(stats.maximum.y, stats.minimum.y));
    const char* name = ThemeName(VolumeMapGetTheme(level));
    stats.themeName = name != nullptr ? name : "";
    return stats;
}

std::string LevelStatisticsText(World& world) {
    const LevelStatistics s = GatherLevelStatistics(world);
    return EditorStatisticsText(s.volumes, s.monks, s.gold, s.size, s.maximum, s.minimum, s.themeName);
}

void EditorShowLevelStatistics() {
    if (World* world = GetWorld(); world != nullptr) {
        const LevelStatistics s = GatherLevelStatistics(*world);
        ShowStatisticsBox(s.volumes, s.monks, s.gold, s.size, s.maximum, s.minimum, s.themeName);
    }
}

void InstallLevelFileCommands() {
    EditorFileHooks& hooks = GetEditorFileHooks();
    hooks.newLevel = EditorNewLevel;
    hooks.openLevel = EditorOpenLevel;
    hooks.saveLevel = EditorSaveLevel;
    hooks.showLevelStatistics = EditorShowLevelStatistics;
}
