/*
 * Works on two separate characters: a palette copy shown in the preview cell and, while monk_ is
 * set, a Monk that stays in the level. Clicks and slider moves arrive in HandleEvent;
 * ApplyControls writes the controls into the level Monk, and LoadControls reads its settings back
 * so that the range sliders appear or vanish with the chosen mode. The mode buttons only ask the
 * editor screen for a new mode, and ModeChanged brings the buttons and the object panel into line
 * with it. Widgets the layout lacks stay null and are skipped.
 */
#include "editor/monk_panel.h"

#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "editor/level_edit.h"
#include "editor/object_panel.h"
#include "editor/palette_cells.h"
#include "engine/ui/ui_buttons.h"
#include "engine/ui/ui_scrolling.h"
#include "game/world/character.h"
#include "game/world/item.h"
#include "game/world/monk.h"
#include "game/world/world.h"

namespace {

// The page constructed last, or null once that page is destroyed.
MonkPanel* gPanel = nullptr;

constexpr std::uint16_t kNetStateList = 2;
constexpr std::uint32_t kVisualUp = kUiVisualUp;       // sees in range; bounded with break-out
constexpr std::uint32_t kVisualDown = kUiVisualDown;   // sees nothing; bounded without break-out
constexpr std::uint32_t kVisualThird = kUiVisualThird; // sees everywhere; unbounded

// Gives null both for a missing id and for a widget of another type, so callers have one case to
// check.
template <class T> T* Child(const Widget& panel, std::uint16_t id) {
    return dynamic_cast<T*>(panel.FindWidget(id));
}

// Only a slider with a y bar and no x bar runs along y; one with neither bar counts as x.
std::uint16_t Axis(const ScrollView& slider) {
    return slider.GetBar(kUiAxisX) != nullptr || slider.GetBar(kUiAxisY) == nullptr ? kUiAxisX : kUiAxisY;
}

// Clamps before the unsigned conversion, since a position of -1 would otherwise become 65535. A
// missing slider reads as 0.
std::uint16_t SliderValue(const ScrollView* slider) {
    const std::int16_t pos = slider != nullptr ? SliderPos(*slider) : 0;
    return static_cast<std::uint16_t>(pos < 0 ? 0 : pos);
}

void QueueState(Character& character) {
    character.QueueNetState(kNetStateList, 0);
}

} // namespace

std::uint16_t EditorEditMode() {
    const EditorScreen* screen = GetEditorScreen();
    return screen != nullptr ? screen->GetMode() : kEditModeInspect;
}

bool IsMonkMode(std::uint16_t mode) {
    return mode == kEditModeWaypoints || mode == kEditModePathDraw || mode == kEditModePathErase;
}

std::int16_t SliderPos(const ScrollView& slider) {
    const Point16 offset = slider.GetScrollOffset();
    return Axis(slider) == kUiAxisX ? offset.x : offset.y;
}

void SliderMoveTo(ScrollView& slider, std::int16_t value) {
    slider.ScrollAxisTo(value, Axis(slider));
}

// The child lookups come first because ResetCharacter reads the character out of preview_ and
// HideControls goes through the stored widgets.
MonkPanel::MonkPanel(ByteStream& stream, std::uint16_t swap) : EditorPanel(stream, swap) {
    SetKind(kWidgetTypeMonkPanel);
    preview_ = Child<TileCell>(*this, kMonkPreviewId);
    viewButton_ = FindWidget(kMonkViewModeButtonId);
    moveButton_ = FindWidget(kMonkMoveButtonId);
    for (int axis = 0; axis < 3; ++axis) {
        viewRange_[axis] = Child<ScrollView>(*this, static_cast<std::uint16_t>(kMonkViewRangeFirstId + axis));
        moveRange_[axis] = Child<ScrollView>(*this, static_cast<std::uint16_t>(kMonkMoveRangeFirstId + axis));
    }
    waypointButton_ = FindWidget(kMonkWaypointButtonId);
    pathButton_ = FindWidget(kMonkPathButtonId);
    pathEraseButton_ = FindWidget(kMonkPathEraseButtonId);
    pathClearButton_ = FindWidget(kMonkPathClearButtonId);
    looksWidget_ = FindWidget(kMonkLooksWidgetId);
    respawn_ = Child<ScrollView>(*this, kMonkRespawnSliderId);
    spareWidget_ = FindWidget(kMonkSpareWidgetId);
    settingsWidget_ = FindWidget(kMonkSettingsWidgetId);
    if (viewButton_ != nullptr) {
        viewButton_->SetVisualState(kVisualUp);
    }
    // The range is set here, before LoadControls first moves the slider to a Monk's delay.
    if (respawn_ != nullptr) {
        respawn_->SetRange(0, kMonkRespawnMost, Axis(*respawn_));
    }
    gPanel = this;
    ResetCharacter();
    HideControls();
}

MonkPanel::~MonkPanel() {
    DeleteItemRef(pathPiece_);
    // If a later page has taken over the pointer, destroying this one must not unregister it.
    if (gPanel == this) {
        gPanel = nullptr;
    }
}

Character* MonkPanel::GetCharacter() const {
    return preview_ != nullptr ? preview_->GetObject() : nullptr;
}

// Without a preview nothing could hold the character, so it is deleted here; either way the caller
// must not delete it.
void MonkPanel::SetCharacter(Character* character) {
    if (preview_ != nullptr) {
        preview_->SetObject(character);
    } else {
        DeleteCharacterRef(character);
    }
}

void MonkPanel::ResetCharacter() {
    if (Character* character = GetCharacter(); character != nullptr && CharacterIsMonk(*character)) {
        if (Monk* monk = MonkOf(*character)) {
            MonkResetSettings(*monk);
        }
    }
}

// The preview holds a clone, so deleting or changing what it shows leaves the level's character
// alone. If cloning fails, the previous preview stays.
void MonkPanel::ShowMonk(const Character& character) {
    Character* copy = character.Clone();
    if (copy == nullptr) {
        return;
    }
    if (Monk* monk = MonkOf(*copy)) {
        MonkUpdateLook(*monk);
    }
    SetCharacter(copy);
    Invalidate();
}

void MonkPanel::ShowWidget(Widget* widget, bool shown) {
    if (widget != nullptr) {
        widget->Show(shown ? 1 : 0);
    }
}

void MonkPanel::SetVisual(Widget* widget, std::uint32_t visual) {
    if (widget != nullptr) {
        widget->SetVisualState(visual);
        widget->Invalidate();
    }
}

// The waypoint and path buttons are not in this list, so they stay as they are when no Monk is
// being edited.
void MonkPanel::HideControls() {
    for (Widget* widget : {viewButton_, moveButton_, settingsWidget_, pathEraseButton_, pathClearButton_, looksWidget_,
                           static_cast<Widget*>(respawn_)}) {
        ShowWidget(widget, false);
    }
    for (int axis = 0; axis < 3; ++axis) {
        ShowWidget(viewRange_[axis], false);
        ShowWidget(moveRange_[axis], false);
    }
    Invalidate();
}

// Brings every control to the Monk's stored settings without changing the Monk. It is also run
// right after ApplyControls, to show or hide the sliders that the new modes call for.
void MonkPanel::LoadControls(Monk& monk) {
    if (respawn_ != nullptr) {
        SliderMoveTo(*respawn_, static_cast<std::int16_t>(MonkGetRespawnDelay(monk)));
    }
    ShowWidget(viewButton_, true);
    ShowWidget(moveButton_, true);
    const std::uint16_t view = MonkGetViewMode(monk);
    SetVisual(viewButton_, view == kMonkSeesNothing ? kVisualDown : view == kMonkSeesAll ? kVisualThird : kVisualUp);
    const bool bounded = MonkGetMoveBounded(monk) != 0;
    // Two settings share one button: unbounded shows the third state whatever the break-out flag
    // says, while bounded shows up with break-out and down without it.
    SetVisual(moveButton_, !bounded ? kVisualThird : MonkGetCanBreak(monk) != 0 ? kVisualUp : kVisualDown);
    const Axes3 viewRange = MonkGetViewRange(monk);
    const Axes3 moveRange = MonkGetMoveRange(monk);
    const std::uint16_t views[3] = {viewRange.x, viewRange.y, viewRange.z};
    const std::uint16_t moves[3] = {moveRange.x, moveRange.y, moveRange.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (ScrollView* slider = viewRange_[axis]) {
            // A range slider is shown only while its range counts, but it is moved even when
            // hidden, so it holds the right value when it reappears.
            slider->Show(view == kMonkSeesInRange ? 1 : 0);
            SliderMoveTo(*slider, static_cast<std::int16_t>(views[axis]));
        }
        if (ScrollView* slider = moveRange_[axis]) {
            slider->Show(bounded ? 1 : 0);
            SliderMoveTo(*slider, static_cast<std::int16_t>(moves[axis]));
        }
    }
    ShowWidget(settingsWidget_, true);
    ShowWidget(respawn_, true);
    ShowWidget(looksWidget_, EditorEditMode() != kEditModePathDraw);
    Invalidate();
}

// The visual states of the two mode buttons are the input here, so a click must have changed them
// before this runs. A state other than the three known ones leaves that setting untouched.
void MonkPanel::ApplyControls(Monk& monk) {
    const std::uint32_t view = viewButton_ != nullptr ? viewButton_->GetVisualState() : kVisualUp;
    if (view == kVisualUp) {
        MonkSetViewMode(monk, kMonkSeesInRange);
        for (int axis = 0; axis < 3; ++axis) {
            // Ranges are written only in the mode that uses them; switching to seeing nothing or
            // everything keeps the old range for a later switch back.
            MonkSetViewRangeAxis(monk, axis, SliderValue(viewRange_[axis]));
        }
    } else if (view == kVisualDown) {
        MonkSetViewMode(monk, kMonkSeesNothing);
    } else if (view == kVisualThird) {
        MonkSetViewMode(monk, kMonkSeesAll);
    }
    // A layout without this button makes the Monk unbounded, whereas a missing view button counts
    // as seeing in range.
    const std::uint32_t move = moveButton_ != nullptr ? moveButton_->GetVisualState() : kVisualThird;
    if (move == kVisualUp || move == kVisualDown) {
        MonkSetMoveBounded(monk, 1);
        // For example, the down state with sliders at 4, 4 and 1 stores bounded 1, break-out 0 and
        // those three ranges. The third state stores only bounded 0, leaving the flag and the
        // ranges alone.
        MonkSetCanBreak(monk, move == kVisualUp ? 1 : 0);
        for (int axis = 0; axis < 3; ++axis) {
            MonkSetMoveRangeAxis(monk, axis, SliderValue(moveRange_[axis]));
        }
    } else if (move == kVisualThird) {
        MonkSetMoveBounded(monk, 0);
    }
    if (respawn_ != nullptr) {
        MonkSetRespawnDelay(monk, SliderValue(respawn_));
    }
    // The look follows the settings, so it is updated after all of them are written and before the
    // Monk is redrawn.
    MonkUpdateLook(monk);
    monk.Invalidate();
    QueueState(monk);
    // The settings are saved with the level.
    EditorMarkLevelChanged(true);
}

void MonkPanel::SetObjectPanelMode(std::uint32_t mode) {
    ObjectPanel* panel = GetObjectPanel();
    if (panel == nullptr) {
        return;
    }
    panel->SetDisplayMode(mode);
    const std::uint16_t editMode = EditorEditMode();
    // In inspect and the Monk modes the list of looks opens without a selection, because a look
    // chosen there goes to the level Monk through ChooseLook. In other modes, and for path pieces,
    // an entry is selected at once.
    if ((mode == kPanelMonks && editMode != kEditModeInspect && !IsMonkMode(editMode)) || mode == kPanelPathPieces) {
        panel->SelectEntry(0, 0, 0);
    }
}

void MonkPanel::Show(std::uint16_t pageButton) {
    SetObjectPanelMode(kPanelMonks);
    EditorPanel::Show(pageButton);
}

void MonkPanel::Hide() {
    // The Monk modes are operated from this page, so the editor falls back to inspecting when the
    // page goes away.
    if (IsMonkMode(EditorEditMode())) {
        if (EditorScreen* screen = GetEditorScreen()) {
            screen->SetMode(kEditModeInspect);
        }
    }
    HideControls();
    EditorPanel::Hide();
}

// Pressing the button of the current mode leaves it: path drawing goes back to inspect, while the
// same click during waypoints goes straight to path drawing.
void MonkPanel::ToggleMode(std::uint16_t mode) {
    if (EditorScreen* screen = GetEditorScreen()) {
        screen->SetMode(EditorEditMode() == mode ? kEditModeInspect : mode);
    }
}

// A chosen look has two meanings: with a level Monk being edited it restyles that Monk, otherwise
// it becomes the palette character.
void MonkPanel::ChooseLook(Character& look) {
    const std::uint16_t editMode = EditorEditMode();
    if ((editMode == kEditModeInspect || IsMonkMode(editMode)) && monk_ != nullptr) {
        // Only the look changes: the Monk keeps every other setting.
        const std::uint32_t animation = CharacterGetStartAnimation(look);
        CharacterSetStartAnimation(*monk_, animation);
        QueueState(*monk_);
        // The preview is a separate clone, so it needs the same animation set on it.
        if (Character* shown = GetCharacter()) {
            CharacterSetStartAnimation(*shown, animation);
        }
        if (preview_ != nullptr) {
            preview_->Invalidate();
        }
        EditorMarkLevelChanged(true);
        return;
    }
    if (Character* copy = look.Clone()) {
        SetCharacter(copy);
    }
    // Dropping the level Monk keeps later slider moves from reaching it while the page shows a
    // palette character. ResetCharacter then works on the copy just placed in the preview.
    monk_ = nullptr;
    ResetCharacter();
    HideControls();
}

void MonkPanel::ChoosePathPiece(const Item& piece) {
    // Cloning before deleting keeps the old piece when the clone fails, and stays correct even if
    // the argument is the current piece itself.
    Item* copy = piece.Clone();
    if (copy != nullptr) {
        DeleteItemRef(pathPiece_);
        pathPiece_ = copy;
    }
}

std::uint16_t MonkPanel::HandleEvent(const UiEvent& event) {
    Widget* from = event.widget;
    const std::uint16_t id = from != nullptr ? from->GetId() : 0;
    if (event.code == kUiClicked && from != nullptr && (from == viewButton_ || from == moveButton_)) {
        if (monk_ != nullptr) {
            ApplyControls(*monk_);
            // The preview is refreshed after the settings are applied, so that its clone carries
            // them.
            ShowMonk(*monk_);
            LoadControls(*monk_);
        }
    } else if (event.code == kUiScrolled) {
        if (monk_ != nullptr) {
            ApplyControls(*monk_);
            LoadControls(*monk_);
        }
    } else if (event.code == kUiClicked && from != nullptr && from == waypointButton_) {
        ToggleMode(kEditModeWaypoints);
    } else if (event.code == kUiClicked && from != nullptr && from == pathButton_) {
        ToggleMode(kEditModePathDraw);
    } else if (event.code == kUiClicked && from != nullptr && from == pathEraseButton_) {
        ToggleMode(kEditModePathErase);
    } else if (event.code == kUiClicked && from != nullptr && from == pathClearButton_) {
        if (monk_ != nullptr) {
            if (World* world = GetWorld()) {
                // The path is hidden while the Monk still has it; once cleared, there would be no
                // route left to tell which cells to hide.
                MonkHidePath(*monk_, *world);
            }
            MonkClearPath(*monk_);
            EditorMarkLevelChanged(true);
        }
    } else if (event.code == kUiSelected && id == kItemCellId) {
        if (const auto* cell = dynamic_cast<const ItemCell*>(from); cell != nullptr) {
            if (const Item* piece = cell->GetObject()) {
                ChoosePathPiece(*piece);
            }
        }
    } else if (event.code == kUiSelected && id == kTileCellId) {
        if (const auto* cell = dynamic_cast<const TileCell*>(from); cell != nullptr) {
            if (Character* look = cell->GetObject()) {
                ChooseLook(*look);
            }
        }
    }
    // Handled events are passed on as well, and the base class's result is what the caller gets.
    return Widget::HandleEvent(event);
}

// The blocks are independent, and more than one can run for a single change: going from path
// drawing to waypoints restores the list of looks and also resets the path buttons.
void MonkPanel::ModeChanged(std::uint16_t newMode, std::uint16_t oldMode) {
    const auto inMonkModes = [](std::uint16_t mode) { return mode == kEditModeInspect || IsMonkMode(mode); };
    // Outside inspect and the Monk modes no level Monk is edited, so the pointer is dropped before
    // it can outlast the Monk's selection.
    if (!inMonkModes(newMode)) {
        monk_ = nullptr;
        ResetCharacter();
        HideControls();
    }
    if (newMode == kEditModeInspect) {
        for (Widget* button : {waypointButton_, pathButton_}) {
            if (button != nullptr) {
                button->SetSelected(0);
            }
        }
        ShowWidget(looksWidget_, true);
    }
    // Coming back from erasing needs no setup, because the path pieces and both extra buttons are
    // still in place.
    if (newMode == kEditModePathDraw && oldMode != kEditModePathErase) {
        SetObjectPanelMode(kPanelPathPieces);
        ShowWidget(looksWidget_, false);
        ShowWidget(pathEraseButton_, true);
        ShowWidget(pathClearButton_, true);
        SetVisual(waypointButton_, kVisualUp);
    }
    const bool pathOld = oldMode == kEditModePathDraw || oldMode == kEditModePathErase;
    const bool pathNew = newMode == kEditModePathDraw || newMode == kEditModePathErase;
    // Switching between drawing and erasing stays within the path modes and is not treated as
    // leaving.
    if (pathOld && !pathNew) {
        SetObjectPanelMode(kPanelMonks);
        ShowWidget(pathEraseButton_, false);
        ShowWidget(pathClearButton_, false);
        ShowWidget(looksWidget_, true);
        SetVisual(pathButton_, kVisualUp);
    }
    if (newMode == kEditModeWaypoints && oldMode != kEditModeWaypoints) {
        for (Widget* button : {pathEraseButton_, pathClearButton_, pathButton_}) {
            SetVisual(button, kVisualUp);
        }
    }
    if (oldMode == kEditModeWaypoints && newMode != kEditModeWaypoints) {
        SetVisual(waypointButton_, kVisualUp);
    }
}

MonkPanel* GetMonkPanel() {
    return gPanel;
}
