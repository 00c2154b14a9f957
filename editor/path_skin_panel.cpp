/*
 * Keeps two toggle buttons and a slider in step with the path skin of one volume. UpdateControls
 * copies the skin into the controls and ApplyControls copies the controls back, with four small
 * functions translating between button looks and stored values. Both look the skin up afresh from
 * volume_, as TogglePoint does, and do nothing when there is none, so SetVolume has to come first.
 */
#include "editor/path_skin_panel.h"

#include "editor/editor_document.h"
#include "editor/editor_screen.h"
#include "editor/level_edit.h"
#include "engine/ui/ui_scrolling.h"
#include "game/world/volume.h"

namespace {

constexpr std::uint8_t kCountdownOnce = 1;
constexpr std::uint8_t kCountdownUnlimited = 0xFF;
constexpr std::uint16_t kCommandFirst = 1;
constexpr std::uint16_t kCommandSecond = 2;

// The slider moves along whichever bar it has.
std::uint16_t SliderAxis(const ScrollView& slider) {
    return slider.GetBar(kUiAxisX) != nullptr ? kUiAxisX : kUiAxisY;
}

// Null both for no volume and for a volume without such a skin, so callers need only one test.
PathSkin* PathSkinOf(Volume* volume) {
    return volume != nullptr ? VolumeFindPathSkin(*volume, 255) : nullptr;
}

void SetLook(Widget* button, std::uint32_t look) {
    if (button != nullptr) {
        button->SetVisualState(look);
        button->Invalidate();
    }
}

} // namespace

std::uint8_t PathCountdownOfLook(std::uint32_t look) {
    return look == kPathButtonDown ? kCountdownUnlimited : kCountdownOnce;
}

// Only an exact 1 shows as up; any other value, 5 as much as 255, shows as down.
std::uint32_t PathLookOfCountdown(std::uint8_t countdown) {
    return countdown == kCountdownOnce ? kPathButtonUp : kPathButtonDown;
}

// Any look but up gives 2, while PathCountdownOfLook falls back to the value of up.
std::uint16_t PathCommandOfLook(std::uint32_t look) {
    return look == kPathButtonUp ? kCommandFirst : kCommandSecond;
}

std::uint32_t PathLookOfCommand(std::uint16_t command) {
    return command == kCommandFirst ? kPathButtonUp : kPathButtonDown;
}

PathSkinPanel::PathSkinPanel(ByteStream& stream, std::uint16_t swap) : EditorPanel(stream, swap) {
    modeButton_ = FindWidget(kPathModeButton);
    commandButton_ = FindWidget(kPathCommandButton);
    countdownButton_ = FindWidget(kPathCountdownButton);
    // The cast gives null for a missing widget as well as for one of another type, so each use of
    // the slider tests it first.
    durationSlider_ = dynamic_cast<ScrollView*>(FindWidget(kPathDurationSlider));
    if (durationSlider_ != nullptr) {
        durationSlider_->SetRange(0, kPathDurationMost, SliderAxis(*durationSlider_));
    }
}

PathSkinPanel::~PathSkinPanel() = default;

void PathSkinPanel::SetVolume(Volume* volume) {
    volume_ = volume;
    // Null only detaches the panel; the controls keep what they last showed.
    if (volume_ != nullptr) {
        UpdateControls();
    }
}

void PathSkinPanel::UpdateControls() {
    const PathSkin* skin = PathSkinOf(volume_);
    if (skin == nullptr) {
        return;
    }
    SetLook(commandButton_, PathLookOfCommand(skin->command));
    SetLook(countdownButton_, PathLookOfCountdown(skin->countdown));
    if (durationSlider_ != nullptr) {
        durationSlider_->ScrollAxisTo(static_cast<std::int16_t>(skin->duration), SliderAxis(*durationSlider_));
    }
}

void PathSkinPanel::ApplyControls() {
    PathSkin* skin = PathSkinOf(volume_);
    if (skin == nullptr) {
        return;
    }
    if (durationSlider_ != nullptr) {
        const Point16 at = durationSlider_->GetScrollOffset();
        const std::int16_t position = SliderAxis(*durationSlider_) == kUiAxisX ? at.x : at.y;
        // A negative offset is stored as 0, since the cast alone would turn -1 into 65535.
        skin->duration = static_cast<std::uint16_t>(position < 0 ? 0 : position);
    }
    if (commandButton_ != nullptr) {
        skin->command = PathCommandOfLook(commandButton_->GetVisualState());
    }
    if (countdownButton_ != nullptr) {
        skin->countdown = PathCountdownOfLook(countdownButton_->GetVisualState());
    }
    // The skin belongs to a level volume: the level now differs from its file.
    EditorMarkLevelChanged(true);
}

std::uint16_t PathSkinPanel::TogglePoint(const CellPoint& cell) {
    PathSkin* skin = PathSkinOf(volume_);
    if (skin == nullptr || !PathCellUsable(cell)) {
        return 0;
    }
    std::uint16_t added = 0;
    PointSet* path = PathSkinGetPoints(*skin);
    // With no point set the cell counts as not on the path and goes to the add.
    if (path != nullptr && path->Contains(cell)) {
        PathSkinRemovePoint(*skin, cell);
    } else {
        PathSkinAddPoint(*skin, cell);
        added = 1;
    }
    EditorMarkLevelChanged(true);
    UpdateControls();
    return added;
}

// Clicks are matched by the sender's id, but a scroll from any sender applies the controls. The
// event goes on to Widget::HandleEvent whether it was used here or not.
std::uint16_t PathSkinPanel::HandleEvent(const UiEvent& event) {
    const std::uint16_t sender = event.widget != nullptr ? event.widget->GetId() : 0;
    if (event.code == kUiClicked && sender == kPathModeButton) {
        if (EditorScreen* screen = GetEditorScreen(); screen != nullptr) {
            // From any mode but the path mode the button enters it; from the path mode it goes
            // back to inspecting.
            screen->SetMode(screen->GetMode() != kEditModeVolumePath ? kEditModeVolumePath : kEditModeInspect);
        }
    } else if ((event.code == kUiClicked && (sender == kPathCommandButton || sender == kPathCountdownButton)) ||
               event.code == kUiScrolled) {
        ApplyControls();
    }
    return Widget::HandleEvent(event);
}

void PathSkinPanel::Show(std::uint16_t pageButton) {
    UiObject::Show(1);
    EditorPanel::Show(pageButton);
}

void PathSkinPanel::Hide() {
    UiObject::Show(0);
    SetLook(modeButton_, kPathButtonUp);
    EditorPanel::Hide();
}
