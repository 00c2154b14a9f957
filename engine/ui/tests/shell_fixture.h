#pragma once

// A clean shell over the headless platform for every test, with a log that the layer entries of
// start-up and shut-down write their names into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/paths.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/app_entry.h"
#include "engine/ui/app_layers.h"
#include "engine/ui/app_startup.h"
#include "engine/ui/main_window.h"
#include "platform/system.h"
#include "platform/testing.h"

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("gp2_shell_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // The one-copy lock of a test run must not meet another test program's.
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        Fresh();
    }

    // Everything as at program start, with the test's directory as the user data directory.
    void Fresh() {
        platform::testing::ResetAll();
        AppShellReset();
        AppLayersUseStandInDisplay();
        log_.clear();
        SetStartDir(dir_.string());
        SetUserDataDir(dir_.string().c_str());
    }
    void TearDown() override {
        platform::testing::ResetAll();
        AppShellReset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The main window class, as the program's entry registers it.
    void RegisterMainClass() {
        platform::WNDCLASS wc;
        wc.lpfnWndProc = WinProc;
        wc.cbWndExtra = 4;
        wc.lpszClassName = AppTitle();
        ASSERT_TRUE(platform::RegisterClass(wc));
        GetWindowPlacement().mode = kPlacementFullScreen;
    }

    // Every start-up and shut-down entry notes its name in log_.
    void RecordLayers() {
        AppLayers& l = GetAppLayers();
        Wrap(l.memHandleInit, "memory handles");
        Wrap(l.memHandleShutdown, "~memory handles");
        Wrap(l.fileInit, "files");
        Wrap(l.fileCloseAll, "~files");
        Wrap(l.blendTableCreate, "blend table");
        Wrap(l.blendTableDestroy, "~blend table");
        Wrap(l.initStreams, "streams");
        Wrap(l.shutdownStreams, "~streams");
        Wrap(l.paletteInit, "palettes");
        Wrap(l.paletteShutdown, "~palettes");
        Wrap(l.stopwatchClearAll, "stopwatches");
        Wrap(l.stopwatchFreeAll, "~stopwatches");
        Wrap(l.displayInit, "display");
        Wrap(l.displayRelease, "~display");
        // The window's WM_DESTROY gives up the display palette: that marks the window going.
        Wrap(l.releaseDisplayPalette, "~window");
        Wrap(l.inputStart, "input");
        Wrap(l.inputStop, "~input");
        Wrap(l.initSoundMixer, "mixer");
        Wrap(l.shutdownSoundMixer, "~mixer");
        Wrap(l.soundRequestsInit, "sound requests");
        Wrap(l.soundRequestsShutdown, "~sound requests");
        Wrap(l.midiInit, "midi");
        Wrap(l.midiShutdown, "~midi");
        Wrap(l.canvasCreateWindow, "window canvas");
        Wrap(l.canvasDestroy, "~canvas");
        Wrap(l.backBufferCreate, "back buffer");
        Wrap(l.backBufferDestroy, "~back buffer");
        Wrap(l.setSoundFocus, "sound focus");
        Wrap(l.releaseSoundFocus, "~sound focus");
        Wrap(l.setMidiFocus, "midi focus");
        Wrap(l.releaseMidiFocus, "~midi focus");
        Wrap(l.screenDirtyListCreate, "dirty list");
        Wrap(l.screenDirtyListDestroy, "~dirty list");
        Wrap(l.startGameCore, "game core");
        Wrap(l.stopGameCore, "~game core");
    }

    // The names logged that start with '~', each at its first appearance: the take-down. (Destroying
    // the window deactivates it, which lets go of the focus a second time.)
    std::vector<std::string> TakeDowns() const {
        std::vector<std::string> out;
        for (const std::string& s : log_) {
            if (!s.empty() && s[0] == '~' && std::find(out.begin(), out.end(), s.substr(1)) == out.end()) {
                out.push_back(s.substr(1));
            }
        }
        return out;
    }

    template <typename R, typename... A> void Wrap(std::function<R(A...)>& entry, const char* name) {
        std::function<R(A...)> inner = entry;
        entry = [this, inner, name](A... args) -> R {
            log_.push_back(name);
            return inner(args...);
        };
    }

    std::filesystem::path dir_;
    std::vector<std::string> log_;
};
