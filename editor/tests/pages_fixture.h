#pragma once

// The editor screen with the palette pages in its control panel and an object panel beside them, the
// pages' edit-view hooks installed and the World holding object lists. The page the object panel hands
// its presses to is the test's choice.
#include "editor/control_panel.h"
#include "editor/level_edit.h"
#include "editor/level_edit_hooks.h"
#include "editor/monk_edit.h"
#include "editor/monk_panel.h"
#include "editor/object_panel.h"
#include "editor/palette_pages.h"
#include "editor/tests/editor_fixture.h"
#include "engine/ui/ui_scrolling.h"
#include "game/world/character.h"
#include "game/world/monk.h"
#include "game/world/world_characters.h"
#include "tools/fixtures/xui_control_panel.h"

namespace edtest {

inline Widget*& CurrentPage() {
    static Widget* page = nullptr;
    return page;
}

class PagesTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (world_->items == nullptr) {
            ASSERT_EQ(WorldCreateObjectLists(*world_), 1);
        }
        InstallLevelEditHooks();
        if (RealControlPanel()) {
            InstallControlPanel();
        }
        InstallEditorPages();
        CurrentPage() = nullptr;
        if (!RealControlPanel()) {
            // The control panel's part: the list's presses go to the test's page, the mode change reaches the
            // character page.
            GetObjectPanelHooks().currentPage = [] { return CurrentPage(); };
            GetEditorControlPanelHooks().modeChanged = [](Widget&, std::uint16_t newMode, std::uint16_t oldMode) {
                if (MonkPanel* page = GetMonkPanel()) {
                    page->ModeChanged(newMode, oldMode);
                }
            };
        }
        AddResources();
        if (RealControlPanel()) {
            OpenEditorUi({.controlPanelCode = fixtures::kXuiControlPanelCode});
        } else {
            OpenEditorUi({.controlPanelCode = 20, .pages = true});
        }
        screen_ = PushEditorScreen();
        ASSERT_NE(screen_, nullptr);
        Widget* control = screen_->GetControlPanel();
        ASSERT_NE(control, nullptr);
        // The list the editor screen's layout places beside the panel.
        objects_ = GetObjectPanel();
        ASSERT_NE(objects_, nullptr);
        ASSERT_NE(objects_->GetListPane(), nullptr);
        EditorMarkLevelChanged(false);
    }
    void TearDown() override {
        CurrentPage() = nullptr;
        GetObjectPanelHooks() = ObjectPanelHooks{};
        GetControlPanelObjectPanel() = ControlPanelObjectPanel{};
        EditorTest::TearDown();
        ResetLevelEditPanelHooks();
        ResetMonkEditHooks();
    }
    // The editor's own control panel instead of a plain widget that only holds the pages.
    virtual bool RealControlPanel() const { return false; }
    // Resources beside the layouts, in the same file.
    virtual void AddResources() {}
    // The page's own mode change, as the control panel passes it on.
    void SetMode(std::uint16_t mode) { screen_->SetMode(mode); }
    std::uint16_t Mode() const { return screen_->GetMode(); }
    Monk* AddMonk(const CellPoint& cell, std::uint16_t id) {
        Character* character = WorldCreateCharacter(*world_, cell, 1000, 3, id);
        return character != nullptr ? MonkOf(*character) : nullptr;
    }
    static void Press(Widget& from, std::uint32_t code, Widget& page) { page.HandleEvent(UiEvent(&from, code)); }

    EditorScreen* screen_ = nullptr;
    ObjectPanel* objects_ = nullptr;
};

} // namespace edtest
