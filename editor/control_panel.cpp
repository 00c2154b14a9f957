/*
 * Runs the editor's control panel: it turns button presses and typed characters into a current
 * tool, a palette page, an edit mode or a command on the level view. A choice made in code presses
 * the button where it can, and the button's notification comes back through HandleEvent to
 * SelectPage or ToolChosen, so presses by hand and by code share one path. Mode changes return
 * from the screen through ModeChanged, which adjusts the page, the object panel and one child
 * widget. InstallControlPanel connects all this to the rest of the editor through hooks that look
 * up the current panel when they are called.
 */
#include "editor/control_panel.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/editor_boxes.h"
#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "editor/level_edit.h"
#include "editor/level_files.h"
#include "editor/level_view_scroller.h"
#include "editor/object_panel.h"
#include "engine/core/paths.h"
#include "game/world/world.h"
#include "platform/window.h"

namespace {

// Set by the constructor and cleared by the destructor. It is null while no panel exists, so the
// hooks test it at each call.
EditorControlPanel* gPanel = nullptr;
// Its callbacks are empty until InstallControlPanel fills them, so each use in the panel tests for
// null first.
ControlPanelObjectPanel gObjectPanel;

constexpr std::array<const char*, kThemeCount> kThemeNames = {"Mona",    "Wacky", "Tube", "Alien", "Jungle",
                                                              "Builder", "Gear",  "Mall", "Intro", "Credit"};
// Positions in pages_, which follows the order of kPageWidgetIds and kPageCategories. These two
// pages are the ones that take part in a theme change.
constexpr std::uint16_t kVolumePageIndex = 0;
constexpr std::uint16_t kItemPageIndex = 1;
constexpr const char* kEllipsis = "...";

void SetEditMode(std::uint16_t mode) {
    if (EditorScreen* screen = GetEditorScreen(); screen != nullptr) {
        screen->SetMode(mode);
    }
}

LevelEditView* EditView() {
    LevelViewScroller* scroller = GetLevelViewScroller();
    return scroller != nullptr ? scroller->GetEditView() : nullptr;
}

// Selects the button of a group as a press would, so that its notification does the rest; false when the
// group has no such button or it is selected already (selecting it again would not notify).
bool SelectButton(ButtonGroup* group, std::uint16_t id) {
    Widget* button = group != nullptr ? group->FindWidget(id) : nullptr;
    // The parent test accepts only a direct child of the group, not a widget with the same id
    // found deeper down.
    if (button == nullptr || button->GetParent() != group || button->IsSelected() != 0) {
        return false;
    }
    group->SetButtonState(1, id, 0);
    return true;
}

bool DrivesObjectPanel(std::uint16_t category) {
    return category == kPaletteVolume || category == kPaletteItem;
}

// Hooks receive a plain Widget; one that is not a control panel gives null and the call is passed
// over.
EditorControlPanel* AsPanel(Widget& widget) {
    return dynamic_cast<EditorControlPanel*>(&widget);
}

} // namespace

// Five buttons lead to the one volume page, which is why SelectPage hands that page the button's
// id as well. An id without a page, such as 536, gives 0.
std::uint16_t PageButtonCategory(std::uint16_t pageButton) {
    switch (pageButton) {
    case 531:
    case 532:
    case 533:
    case 540:
    case 541:
        return kPaletteVolume;
    case 534:
        return kPaletteItem;
    case 535:
        return kPaletteCharacter;
    case 537:
        return 5;
    case 538:
        return 6;
    case 539:
        return kPaletteBrush;
    default:
        return 0;
    }
}

int PageIndexOfCategory(std::uint16_t category) {
    for (std::size_t i = 0; i < kPageCategories.size(); ++i) {
        if (kPageCategories[i] == category) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The tests run in order and a later one overrides an earlier one: going from the mark tool to
// inspect first gives the normal mode, then the inspect mode. Leaving no tool, mark or inspect
// falls back to normal unless the new tool has a mode of its own.
std::uint16_t ToolEditMode(std::uint16_t newTool, std::uint16_t oldTool) {
    std::uint16_t mode = kNoModeChange;
    if (newTool != oldTool) {
        if (newTool >= 1 && newTool <= 3) {
            mode = kEditModeNormal;
        }
        if (oldTool == 0 || oldTool == kToolMark || oldTool == kToolInspect) {
            mode = kEditModeNormal;
        }
        if (newTool == kToolInspect) {
            mode = kEditModeInspect;
        }
        if (newTool == kToolMonkPaths) {
            mode = kEditModeMonkPaths;
        }
    }
    // Outside the test for a changed tool, so choosing mark again still asks for the select mode.
    if (newTool == kToolMark) {
        mode = kEditModeSelect;
    }
    return mode;
}

// Expects letters already in upper case. Tab walks round the tools 1 to kToolCount, backwards with
// shift: from the last it goes to 1, and shift from 1, or from no tool at all, goes to the last. 0
// means the character chooses no tool.
std::uint16_t ToolForCharacter(std::uint32_t upper, std::uint16_t tool, bool shift) {
    switch (upper) {
    case '\t':
        if (shift) {
            return tool <= 1 ? kToolCount : static_cast<std::uint16_t>(tool - 1);
        }
        return tool >= kToolCount ? 1 : static_cast<std::uint16_t>(tool + 1);
    case 'C':
        return 2;
    case 'E':
        return 3;
    case 'M':
        return kToolInspect;
    case 'O':
        return kToolMonkPaths;
    case 'P':
        return kToolPlace;
    case 'S':
        return kToolMark;
    default:
        return 0;
    }
}

const char* ThemeName(std::uint16_t theme) {
    return theme < kThemeNames.size() ? kThemeNames[theme] : nullptr;
}

// Widths are measured in the font in force, so the caller pushes the label's font first. A missing
// path or one without a file name gives an empty text.
std::string FileNameLabelText(const char* path) {
    std::array<char, kEditorPathSize> name{};
    if (path == nullptr || PathFileName(path, name) < 0) {
        return {};
    }
    if (FontTextWidth(name.data()) < kFileNameWidth) {
        return name.data();
    }
    // Characters go from the end until the rest is narrower than kFileNameCutWidth. The first pass
    // writes over the existing terminator and so measures the whole name; the last leaves one
    // character, however wide it is.
    for (std::size_t n = std::strlen(name.data()); n > 0; --n) {
        name[n] = '\0';
        if (FontTextWidth(name.data()) < kFileNameCutWidth) {
            break;
        }
    }
    return std::string(name.data()) + kEllipsis;
}

ControlPanelObjectPanel& GetControlPanelObjectPanel() {
    return gObjectPanel;
}

// The base class reads the widget from the stream first, so the children can be looked up here.
// One that is missing or of another type is kept as null, and the methods below work without it.
EditorControlPanel::EditorControlPanel(ByteStream& stream, std::uint16_t swap) : Widget(stream, swap) {
    gPanel = this;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        pages_[i] = dynamic_cast<EditorPanel*>(FindWidget(kPageWidgetIds[i]));
    }
    toolGroup_ = dynamic_cast<ButtonGroup*>(FindWidget(kToolGroupId));
    pageGroup_ = dynamic_cast<ButtonGroup*>(FindWidget(kPageGroupId));
    child780_ = FindWidget(kPanelChild780);
    if (child780_ != nullptr) {
        // Hidden until ModeChanged reports the select or paste mode.
        child780_->Show(0);
    }
    // Created before the label is filled, because the file name is measured in this font.
    labelFont_ = FontCreate(kFileNameFont);
    UpdateFileNameLabel();
    EditorMarkLevelChanged(false);
}

EditorControlPanel::~EditorControlPanel() {
    FontDestroy(&labelFont_);
    // A newer panel may have taken the pointer over, and it must not be cleared by the older one
    // going away.
    if (gPanel == this) {
        gPanel = nullptr;
    }
}

void EditorControlPanel::Start() {
    SelectPageButton(kFirstPageButton);
    SetTool(kToolPlace);
}

EditorPanel* EditorControlPanel::GetPage(std::uint16_t category) const {
    const int index = PageIndexOfCategory(category);
    return index >= 0 ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

// pageId_ is set last. The button's notification leads to SelectPage, which returns at once for
// the id it already has, so setting it earlier would keep the old page on show.
void EditorControlPanel::SelectPageButton(std::uint16_t id) {
    if (id == pageId_) {
        return;
    }
    if (!SelectButton(pageGroup_, id)) {
        SelectPage(id);
    }
    pageId_ = id;
}

// Numbers outside 1 to kToolCount are ignored. The button's id is kToolGroupId plus the tool, and
// HandleEvent subtracts the same base to get the tool back.
void EditorControlPanel::SetTool(std::uint16_t tool) {
    if (tool < 1 || tool > kToolCount) {
        return;
    }
    if (!SelectButton(toolGroup_, static_cast<std::uint16_t>(kToolGroupId + tool))) {
        // The button is chosen already (or missing): the choice still applies, so the mark tool chosen
        // again returns to marking whatever mode came between.
        ToolChosen(tool);
    }
}

void EditorControlPanel::SelectPage(std::uint16_t id) {
    if (id == pageId_) {
        return;
    }
    if (currentPage_ != nullptr) {
        currentPage_->Hide();
    }
    pageId_ = id;
    const std::uint16_t category = PageButtonCategory(id);
    // A button without a page ends here with the old page hidden; category_ and currentPage_ stay
    // as they were.
    if (category == 0) {
        return;
    }
    category_ = category;
    currentPage_ = GetPage(category);
    if (currentPage_ != nullptr) {
        // The volume page serves several buttons and needs to know which one was pressed; the
        // others get 0.
        currentPage_->Show(category == kPaletteVolume ? id : 0);
    }
}

void EditorControlPanel::ShowCursorCell(const CellPoint& cell) {
    const std::array<std::pair<std::uint16_t, std::int16_t>, 3> shown = {
        {{kLabelX, cell.x}, {kLabelY, cell.y}, {kLabelZ, cell.z}}};
    for (const auto& [id, value] : shown) {
        if (TextItem* label = Label(id); label != nullptr) {
            // The longest value, -32768, takes 6 characters and the terminator, so 8 are enough.
            std::array<char, 8> text{};
            std::snprintf(text.data(), text.size(), "%d", value);
            label->SetText(text.data());
        }
    }
}

void EditorControlPanel::UpdateFileNameLabel() {
    TextItem* label = Label(kLabelFileName);
    if (label == nullptr) {
        return;
    }
    // The pop below depends on this flag: popping after a push that failed would take someone
    // else's font off the stack.
    const bool pushed = labelFont_ != 0 && FontPush(labelFont_) != 0;
    const std::string text = FileNameLabelText(EditorGetLevelPath());
    if (pushed) {
        FontPop();
    }
    label->SetText(text.c_str());
}

// Reports the change to the page first, then hides the object panel in the volume path and
// waypoint modes and shows child780_ in the select and paste modes.
void EditorControlPanel::ModeChanged(std::uint16_t newMode, std::uint16_t oldMode) {
    if (currentPage_ != nullptr) {
        currentPage_->ModeChanged(newMode, oldMode);
    }
    if (gObjectPanel.show != nullptr) {
        gObjectPanel.show(newMode == kEditModeVolumePath || newMode == kEditModeWaypoints ? 0 : 1);
    }
    if (child780_ != nullptr) {
        child780_->Show(newMode == kEditModeSelect || newMode == kEditModePaste ? 1 : 0);
    }
    if (newMode == kEditModeBrush) {
        // The brush stamps with the place tool; choosing it must not end the brush's mode.
        keepMode_ = true;
        SetTool(kToolPlace);
        keepMode_ = false;
    }
}

// The object panel is emptied before the pages let go of the theme, and only when the current
// category is one that fills it.
void EditorControlPanel::DetachTheme() {
    if (DrivesObjectPanel(category_) && gObjectPanel.removeAll != nullptr) {
        gObjectPanel.removeAll();
    }
    for (const std::uint16_t index : {kVolumePageIndex, kItemPageIndex}) {
        if (EditorPanel* page = pages_[index]; page != nullptr) {
            page->DetachTheme();
        }
    }
}

// The reverse order of DetachTheme: the pages take the new theme first, then the object panel is
// set to display mode 0.
void EditorControlPanel::AttachTheme(std::uint16_t theme) {
    for (const std::uint16_t index : {kVolumePageIndex, kItemPageIndex}) {
        if (EditorPanel* page = pages_[index]; page != nullptr) {
            page->AttachTheme(theme);
        }
    }
    if (DrivesObjectPanel(category_) && gObjectPanel.setDisplayMode != nullptr) {
        gObjectPanel.setDisplayMode(0);
    }
}

std::uint16_t EditorControlPanel::Char(const UiEvent& event) {
    const auto typed = static_cast<std::uint32_t>(event.wParam);
    // toupper is defined only for values that fit an unsigned char, so anything from 128 up is
    // left as it is.
    const std::uint32_t upper = typed < 128 ? static_cast<std::uint32_t>(std::toupper(static_cast<int>(typed))) : typed;
    // Tab and S are the lowest and highest characters that choose a tool; the rest is turned away
    // before the shift key is read.
    if (upper < '\t' || upper > 'S') {
        return 0;
    }
    const std::uint16_t tool = ToolForCharacter(upper, tool_, EditorKeyDown(platform::VK_SHIFT) != 0);
    if (tool == 0) {
        return 0;
    }
    SetTool(tool);
    return 1;
}

// Clicks run commands, selections change the page, tool or theme. Whatever was done here, the
// event still goes on to the base class; only one without a widget stops early, with 0.
std::uint16_t EditorControlPanel::HandleEvent(const UiEvent& event) {
    if (event.widget == nullptr) {
        return 0;
    }
    const std::uint16_t id = event.widget->GetId();
    if (event.code == kUiClicked) {
        Clicked(id);
    } else if (event.code == kUiSelected) {
        // 536 too: its page is none, so the current page goes and nothing comes in its place.
        if (id >= kFirstPageButton && id <= kLastPageButton) {
            SelectPage(id);
        } else if (id >= kFirstToolButton && id < kFirstToolButton + kToolCount) {
            ToolChosen(static_cast<std::uint16_t>(id - kToolGroupId));
        } else if (id >= kFirstThemeButton && id <= kLastThemeButton) {
            // Only the ten themes there are: a button past them changes nothing.
            const auto theme = static_cast<std::uint16_t>(id - kFirstThemeButton);
            World* world = GetWorld();
            EditorScreen* screen = GetEditorScreen();
            // The theme the level already has is passed over, so pressing its button does not mark
            // the level as changed.
            if (theme < kThemeCount && screen != nullptr && world != nullptr && world->level != nullptr &&
                VolumeMapGetTheme(*world->level) != theme) {
                screen->SetTheme(theme);
                // The theme is stored in the level file.
                EditorMarkLevelChanged(true);
            }
        }
    }
    return Widget::HandleEvent(event);
}

void EditorControlPanel::ToolChosen(std::uint16_t tool) {
    const std::uint16_t old = tool_;
    // Stored before the keepMode_ test: while the brush mode is being entered the tool does
    // change, and only the change of mode is held back.
    tool_ = tool;
    if (keepMode_) {
        return;
    }
    if (const std::uint16_t mode = ToolEditMode(tool, old); mode != kNoModeChange) {
        SetEditMode(mode);
    }
}

void EditorControlPanel::Clicked(std::uint16_t id) {
    // Null while there is no scroller, so the commands on marks test it before use.
    LevelEditView* view = EditView();
    switch (id) {
    case kFillMarksButton:
        if (view != nullptr) {
            view->FillMarks();
        }
        break;
    case kEraseMarksButton:
        if (view != nullptr) {
            view->EraseMarks();
        }
        break;
    case kCopyMarksButton:
        if (view != nullptr) {
            view->CopyMarks();
        }
        break;
    case kPasteButton:
        // The paste mode is entered only when the view reports something it can paste.
        if (view != nullptr && view->CanPaste() == 1) {
            SetEditMode(kEditModePaste);
        }
        break;
    case kMonkPathsButton:
        SetEditMode(kEditModeMonkPaths);
        break;
    case kStatisticsButton:
        ShowLevelStatistics();
        break;
    case kViewLockButton:
        if (LevelViewScroller* scroller = GetLevelViewScroller(); scroller != nullptr) {
            // Read before the switch and used again for the notice, which gets 1 when the lock has
            // just been released and 0 when it has just been set.
            const std::uint16_t locked = scroller->IsScrollLocked();
            scroller->SetScrollLock(locked == 0 ? 1 : 0);
            // The lock and its point are stored in the level file.
            EditorMarkLevelChanged(true);
            ShowScrollLockNotice(locked != 0 ? 1 : 0);
        }
        break;
    default:
        break;
    }
}

// Null when the item is missing or is not a text item; both callers then leave that label alone.
TextItem* EditorControlPanel::Label(std::uint16_t id) const {
    return dynamic_cast<TextItem*>(FindItem(id));
}

EditorControlPanel* GetControlPanel() {
    return gPanel;
}

// May run before any panel exists: the functions installed here find the panel or the object panel
// when they are called, and without one they do nothing or answer 0 or null.
void InstallControlPanel() {
    EditorControlPanelHooks& panel = GetEditorControlPanelHooks();
    panel.start = [](Widget& w) {
        if (EditorControlPanel* p = AsPanel(w)) {
            p->Start();
        }
    };
    panel.modeChanged = [](Widget& w, std::uint16_t newMode, std::uint16_t oldMode) {
        if (EditorControlPanel* p = AsPanel(w)) {
            p->ModeChanged(newMode, oldMode);
        }
    };
    panel.detachTheme = [](Widget& w) {
        if (EditorControlPanel* p = AsPanel(w)) {
            p->DetachTheme();
        }
    };
    panel.attachTheme = [](Widget& w, std::uint16_t theme) {
        if (EditorControlPanel* p = AsPanel(w)) {
            p->AttachTheme(theme);
        }
    };
    panel.showCoordinates = [](Widget& w, const CellPoint& cell) {
        if (EditorControlPanel* p = AsPanel(w)) {
            p->ShowCursorCell(cell);
        }
    };
    // Works on a copy of the hooks in force, so those not replaced here keep their values when the
    // set is put back. The control panel hooks above are written in place instead.
    LevelEditPanelHooks edit = GetLevelEditPanelHooks();
    edit.tool = [] { return gPanel != nullptr ? gPanel->GetTool() : std::uint16_t{0}; };
    edit.category = [] { return gPanel != nullptr ? gPanel->GetCategory() : std::uint16_t{0}; };
    edit.selectPage = [](std::uint16_t button, std::uint16_t) {
        if (gPanel != nullptr) {
            gPanel->SelectPageButton(button);
        }
    };
    SetLevelEditPanelHooks(edit);
    gObjectPanel.show = [](std::uint16_t shown) {
        if (ObjectPanel* objects = GetObjectPanel(); objects != nullptr) {
            objects->Show(shown);
        }
    };
    gObjectPanel.removeAll = [] {
        if (ObjectPanel* objects = GetObjectPanel(); objects != nullptr) {
            objects->RemoveAllEntries();
        }
    };
    gObjectPanel.setDisplayMode = [](std::uint32_t mode) {
        if (ObjectPanel* objects = GetObjectPanel(); objects != nullptr) {
            objects->SetDisplayMode(mode);
        }
    };
    // A press on a palette cell goes to the page shown.
    GetObjectPanelHooks().currentPage = [] {
        return gPanel != nullptr ? static_cast<Widget*>(gPanel->GetCurrentPage()) : nullptr;
    };
    InstallLevelFileCommands();
}
