#pragma once

// The editor's command panel on the editor screen: the tool buttons, the page buttons that choose the
// palette page (and so the object category the edit view places), the buttons over the marked cells,
// the statistics and view-lock buttons and the world-theme buttons; it shows the cursor's coordinates and
// the level's file name. There is one; the level file commands (level_files.h) keep its label and
// choices in step with the level.
#include <array>
#include <cstdint>
#include <string>

#include "editor/editor_panel.h"
#include "engine/display/bitmap_font.h"
#include "engine/ui/ui_buttons.h"
#include "engine/ui/ui_items.h"
#include "game/world/cell_point.h"

inline constexpr std::uint16_t kWidgetTypeControlPanel = 201;

// Children and items of the panel.
inline constexpr std::uint16_t kToolGroupId = 520;
inline constexpr std::uint16_t kPageGroupId = 530;
inline constexpr std::uint16_t kPanelChild780 = 780;
inline constexpr std::uint16_t kFirstToolButton = 521;
inline constexpr std::uint16_t kMonkPathsButton = 526;
inline constexpr std::uint16_t kStatisticsButton = 527;
inline constexpr std::uint16_t kViewLockButton = 528;
inline constexpr std::uint16_t kFirstPageButton = 531;
inline constexpr std::uint16_t kNoPageButton = 536;
inline constexpr std::uint16_t kLastPageButton = 541;
inline constexpr std::uint16_t kFillMarksButton = 781;
inline constexpr std::uint16_t kEraseMarksButton = 782;
inline constexpr std::uint16_t kCopyMarksButton = 783;
inline constexpr std::uint16_t kPasteButton = 784;
inline constexpr std::uint16_t kFirstThemeButton = 731;
inline constexpr std::uint16_t kLastThemeButton = 760;
inline constexpr std::array<std::uint16_t, 6> kPageWidgetIds = {570, 571, 572, 574, 575, 576};
inline constexpr std::array<std::uint16_t, 6> kPageCategories = {1, 2, 3, 5, 6, 7};
inline constexpr std::uint16_t kLabelX = 1;
inline constexpr std::uint16_t kLabelY = 2;
inline constexpr std::uint16_t kLabelZ = 3;
inline constexpr std::uint16_t kLabelFileName = 4;

// The file name's label: font 750; a name this wide or wider is cut to a beginning narrower than the cut
// width, followed by "...".
inline constexpr std::uint16_t kFileNameFont = 750;
inline constexpr std::int16_t kFileNameWidth = 112;
inline constexpr std::int16_t kFileNameCutWidth = 111;

// Tools: the edit view's press actions, and the Monk-path view.
inline constexpr std::uint16_t kToolPlace = 1;
inline constexpr std::uint16_t kToolMark = 4;
inline constexpr std::uint16_t kToolInspect = 5;
inline constexpr std::uint16_t kToolMonkPaths = 6;
inline constexpr std::uint16_t kToolCount = 6;

inline constexpr std::uint16_t kNoModeChange = 0xFFFF;
inline constexpr std::uint16_t kThemeCount = 10;

// The category a page button chooses; 0 for 536 and ids outside 531-541, which choose none.
std::uint16_t PageButtonCategory(std::uint16_t pageButton);
// The page widget's index in kPageWidgetIds for a category; -1 for none.
int PageIndexOfCategory(std::uint16_t category);
// The edit mode a tool choice sets (kNoModeChange for none). The rules run in order and the last that
// applies wins: when the tool changed, a new place/choose/erase tool and an old 0, mark or inspect tool
// give mode 0, a new inspect tool mode 1, a new Monk-path tool mode 7; the mark tool always gives mode 3.
std::uint16_t ToolEditMode(std::uint16_t newTool, std::uint16_t oldTool);
// The tool a typed character (upper case) chooses; 0 for a character that is no tool key. Tab goes to
// the next tool (the previous with Shift), wrapping round.
std::uint16_t ToolForCharacter(std::uint32_t upper, std::uint16_t tool, bool shift);
// The world theme's name; null outside 0-9.
const char* ThemeName(std::uint16_t theme);
// The file-name label's text for a path: the name part whole when narrower than kFileNameWidth in the
// current font, else its longest beginning narrower than kFileNameCutWidth with "..." after it.
std::string FileNameLabelText(const char* path);

// The shared object panel as the control panel drives it (InstallControlPanel points the entries at the
// editor's object panel; tests put their own). Each entry may be missing.
struct ControlPanelObjectPanel {
    void (*show)(std::uint16_t shown) = nullptr;
    void (*removeAll)() = nullptr;
    // 0 rebuilds the current mode.
    void (*setDisplayMode)(std::uint32_t mode) = nullptr;
};
ControlPanelObjectPanel& GetControlPanelObjectPanel();

class EditorControlPanel : public Widget {
public:
    EditorControlPanel(ByteStream& stream, std::uint16_t swap);
    ~EditorControlPanel() override;

    // Page button 531 and tool 1.
    void Start();
    EditorPanel* GetCurrentPage() const { return currentPage_; }
    std::uint16_t GetCategory() const { return category_; }
    // Null for a category without a page.
    EditorPanel* GetPage(std::uint16_t category) const;
    std::uint16_t GetTool() const { return tool_; }
    std::uint16_t GetPageId() const { return pageId_; }
    Widget* GetChild780() const { return child780_; }

    void SelectPageButton(std::uint16_t id);
    void SetTool(std::uint16_t tool);
    void SelectPage(std::uint16_t id);
    void ShowCursorCell(const CellPoint& cell);
    void UpdateFileNameLabel();
    void ModeChanged(std::uint16_t newMode, std::uint16_t oldMode);
    void DetachTheme();
    void AttachTheme(std::uint16_t theme);

    std::uint16_t KeyDown(const UiEvent&) override { return 0; }
    std::uint16_t KeyUp(const UiEvent&) override { return 0; }
    std::uint16_t Char(const UiEvent& event) override;
    std::uint16_t HandleEvent(const UiEvent& event) override;

private:
    void ToolChosen(std::uint16_t tool);
    void Clicked(std::uint16_t id);
    TextItem* Label(std::uint16_t id) const;

    EditorPanel* currentPage_ = nullptr;
    std::array<EditorPanel*, 6> pages_{};
    ButtonGroup* toolGroup_ = nullptr;
    std::uint16_t tool_ = 0;
    Widget* child780_ = nullptr;
    ButtonGroup* pageGroup_ = nullptr;
    std::uint16_t category_ = 0;
    std::uint16_t pageId_ = 0;
    BitmapFontHandle labelFont_ = 0;
    // Set while a tool is chosen for a mode that must stay (the brush's): the choice changes no mode.
    bool keepMode_ = false;
};

// The one control panel; null while none exists.
EditorControlPanel* GetControlPanel();

// The editor screen's panel entries, the edit view's tool and page entries, the object panel's entries
// and the level file commands.
void InstallControlPanel();
