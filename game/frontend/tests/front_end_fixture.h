#pragma once

// The widget world of the UI tests with the game's own factory and the game's layouts: the screens under test
// are built from the same layouts the demo data carries, the movie and channel calls are stood in for, and
// every message box and played sample is recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/ui/tests/ui_fixture.h"
#include "game/frontend/front_end_hooks.h"
#include "game/frontend/game_ui_factory.h"
#include "game/frontend/main_menu_screen.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/session/net_mode.h"
#include "game/session/player_settings.h"
#include "game/session/session_roster.h"
#include "tools/fixtures/menu_layouts.h"

namespace fetest {

// The game's factory, and the spy screen of the UI tests where a test stands one in for a screen.
class TestGameFactory : public GameUiFactory {
public:
    UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap) override {
        const std::uint16_t code = UiReadU16(stream, swap);
        if (code == uitest::kSpyScreenCode) {
            return UiMakeScreen<uitest::SpyScreen>(stream, swap);
        }
        UiGiveBackCode(stream);
        return GameUiFactory::CreateScreen(stream, swap);
    }
};

class FrontEndTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        MainLoopReset();
        GameCoreReset();
        GameEventsReset();
        MainMenuReset();
        PathsInit();
        ASSERT_EQ(SetUserDataDir(dir_.string().c_str()), 0);
        NetSetMode(kNetModeSingle);
        SessionRosterReset(GetSessionRoster());
        GetPlayerSettings() = PlayerSettings();
        FrontEndHooks& hooks = GetFrontEndHooks();
        hooks.playMovie = [this](const char* name, const Rect16&) {
            movies.push_back(name);
            return movieStarts ? 1 : 0;
        };
        hooks.movieStopped = [this] { return movieEnded; };
        hooks.stopMovie = [this] { log.push_back("stop movie"); };
        hooks.closeMovie = [this] { log.push_back("close movie"); };
        hooks.playSample = [this](std::uint32_t id, std::int16_t priority, int volume) {
            log.push_back("sample " + std::to_string(id) + " " + std::to_string(priority) + " " +
                          std::to_string(volume));
            return 0;
        };
        // Widget samples are logged by id; their channel ends at once.
        static std::vector<std::string>* widgetLog = nullptr;
        widgetLog = &log;
        SetUiSoundHooks({[](std::uint16_t id, std::int16_t, std::uint16_t, std::int16_t, void (*)(void*), void*) {
                             widgetLog->push_back("widget sample " + std::to_string(id));
                             return kNoSampleChannel;
                         },
                         nullptr});
        hooks.anyChannelPlaying = [this] { return platform::TimeMs() < channelsEndAt; };
        hooks.serviceChannels = [this] { ++services; };
        AddLayoutBytes(508, fixtures::XuiTitleMovieScreen());
        AddLayoutBytes(501, fixtures::XuiMainMenu());
        AddLayoutBytes(502, fixtures::XuiOptionsScreen());
        AddLayoutBytes(503, fixtures::XuiControlsScreen());
    }
    void TearDown() override {
        if (manager_ != nullptr) {
            manager_->Release();
            manager_ = nullptr;
        }
        gameFactory_.reset();
        FrontEndHooksReset();
        SetUiSoundHooks({});
        GameEventsReset();
        GameCoreReset();
        SessionRosterClear(GetSessionRoster());
        SetRosterLevelSetHooks({});
        NetSetMode(kNetModeSingle);
        MainLoopReset();
        MainMenuReset();
        GetPlayerSettings() = PlayerSettings();
        PathsInit();
        UiTest::TearDown();
    }
    // The layouts opened and the game's factory and a manager made.
    void Start() {
        OpenLayouts();
        gameFactory_ = std::make_unique<TestGameFactory>();
        manager_ = new UiManager;
    }
    // A stand-in for the layout of that number.
    void SpyLayout(std::uint16_t number) {
        std::erase_if(layouts_, [number](const fixtures::PackedResource& r) { return r.id == number; });
        fixtures::XuiWriter spy;
        spy.Screen(uitest::kSpyScreenCode, {.w = 640, .h = 480}).EndRun().EndProperties().EndRun();
        AddLayout(number, spy);
    }
    UiScreen* Show(std::int16_t number) { return manager_->ReplaceScreen(number); }
    std::uint32_t Top() const {
        UiScreen* top = manager_->GetTopScreen();
        return top == nullptr ? 0 : top->GetScreenNumber();
    }
    template <class T> T* TopAs() const { return dynamic_cast<T*>(manager_->GetTopScreen()); }
    void Char(char c) { Send(platform::WM_CHAR, static_cast<unsigned char>(c), 0); }
    void Key(std::uint32_t vk, bool down) { Send(down ? platform::WM_KEYDOWN : platform::WM_KEYUP, vk, 0); }
    // UI ticks, as the mode handler's timer gives them.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            Send(platform::WM_TIMER, kUiTickTimer, 0);
        }
    }
    // A hot key's press is let go a few ticks later; only then is it a click.
    void Press(char c) {
        Char(c);
        Ticks(kUiPressCountdown + 1);
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> texts;
        for (const auto& box : platform::testing::ShownBoxes()) {
            texts.push_back(box.text);
        }
        return texts;
    }
    int Logged(const std::string& line) const {
        int n = 0;
        for (const std::string& s : log) {
            n += s == line ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<TestGameFactory> gameFactory_;
    std::vector<std::string> movies;
    std::vector<std::string> log;
    bool movieStarts = true;
    bool movieEnded = false;
    std::uint32_t channelsEndAt = 0;
    int services = 0;
};

} // namespace fetest
