#pragma once

// The editor's widget world: the widget library's test world with the editor's factory and layouts
// (editor screen 620, information screen 680, file menu 690), a World holding the editor's empty level,
// and the keys and mouse position the editor asks about set by the test.
#include <set>
#include <string>
#include <vector>

#include "editor/editor_document.h"
#include "editor/editor_factory.h"
#include "editor/editor_panel.h"
#include "editor/editor_screen.h"
#include "editor/level_edit_view.h"
#include "engine/ui/tests/ui_fixture.h"
#include "game/session/game_view.h"
#include "game/world/monk.h"
#include "game/world/object_factory.h"
#include "game/world/player.h"
#include "game/world/projection.h"
#include "game/world/world.h"
#include "tools/fixtures/xui_editor.h"

namespace edtest {

inline std::set<std::uint32_t>& Keys() {
    static std::set<std::uint32_t> keys;
    return keys;
}
// The file commands the test's hooks were asked for, in order ("new", "open", "save <ask>").
inline std::vector<std::string>& FileCalls() {
    static std::vector<std::string> calls;
    return calls;
}
inline Point16& Mouse() {
    static Point16 mouse{-100, -100};
    return mouse;
}

// The screen point over a cell's projected corner, with the view's inset.
inline Point16 ScreenPointOf(const CellPoint& cell) {
    LevelPixel p;
    CellToViewPixel(cell, p);
    return Point16{std::int16_t(p.x + kEditViewInset), std::int16_t(p.y + kEditViewInset)};
}

class EditorTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        EditorDocumentReset();
        LevelEditViewReset();
        EditorControlPanelHooksReset();
        GameViewReset();
        ProjectionReset();
        Keys().clear();
        Mouse() = Point16{-100, -100};
        EditorInputQueries& queries = GetEditorInputQueries();
        queries.keyDown = [](std::uint32_t vk) { return std::uint16_t(Keys().count(vk) != 0 ? 1 : 0); };
        queries.cursorPos = [] { return Mouse(); };
        // The demo levels hold players and a Monk.
        InstallPlayerCharacters();
        InstallMonks();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        world_->level = world_->ownedLevel =
            CreateLevel(1, CellPoint{150, 50, 130}, CellPoint{50, 150, 70}, 10, 210, 10, 3);
        ASSERT_NE(world_->level, nullptr);
    }
    void TearDown() override {
        if (manager_ != nullptr) {
            manager_->Release();
            manager_ = nullptr;
        }
        delete editorFactory_;
        editorFactory_ = nullptr;
        DeleteWorld(world_);
        ResetCharacterConstructors();
        GameViewReset();
        LevelEditViewReset();
        EditorControlPanelHooksReset();
        EditorDocumentReset();
        UiTest::TearDown();
    }

    // File commands that only say they were asked for, and succeed.
    static void RecordFileCommands() {
        FileCalls().clear();
        EditorFileHooks& files = GetEditorFileHooks();
        files.newLevel = [] {
            FileCalls().push_back("new");
            return std::uint16_t{1};
        };
        files.openLevel = [] {
            FileCalls().push_back("open");
            return std::uint16_t{1};
        };
        files.saveLevel = [](std::uint16_t ask) {
            FileCalls().push_back("save " + std::to_string(ask));
            return std::uint16_t{1};
        };
    }
    // The three editor layouts (with the look given for screen 620), then the factory and a manager.
    void OpenEditorUi(const fixtures::XuiEditorLook& look = {}) {
        AddLayoutBytes(620, fixtures::XuiEditorScreen(look));
        AddLayoutBytes(680, fixtures::XuiEditorInfo({}));
        AddLayoutBytes(690, fixtures::XuiFileMenu({}));
        OpenLayouts();
        editorFactory_ = new UiFactory;
        manager_ = new UiManager;
    }
    EditorScreen* PushEditorScreen() {
        UiScreen* screen = manager_->PushScreen(620);
        return dynamic_cast<EditorScreen*>(screen);
    }
    // The UI opened, the editor screen pushed and its edit view returned, the view at the origin.
    LevelEditView* OpenEditView(EditorScreen*& screen, const LevelPixel& origin) {
        OpenEditorUi();
        screen = PushEditorScreen();
        LevelEditView* view = screen != nullptr ? screen->GetEditView() : nullptr;
        SetViewOrigin(origin);
        return view;
    }
    void Key(std::uint32_t message, std::uint32_t vk) { Send(message, vk, 0); }
    std::uint32_t TopNumber() const {
        UiScreen* top = manager_ != nullptr ? manager_->GetTopScreen() : nullptr;
        return top != nullptr ? top->GetScreenNumber() : 0;
    }

    World* world_ = nullptr;
    UiFactory* editorFactory_ = nullptr;
};

} // namespace edtest
