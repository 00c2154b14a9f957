/*
 * Takes StartApp and StopApp through recorded layers and fixes the order of the steps up, the
 * order of the take-down, and how much of it runs when a step fails. kFullTakeDown is the
 * reference: the first things started stand at its end, so an early failure is expected to log
 * just a short tail of it. The remaining tests call single services of the shell directly: the
 * resource search list, the out-of-memory prompt, the background pass and suspend with resume.
 * RegisterMainClass has to come before StartApp, or no main window can be made.
 */
#include "engine/ui/app_startup.h"

#include <cstdlib>
#include <functional>

#include "engine/sound/sound_mixer.h"
#include "engine/ui/tests/shell_fixture.h"
#include "platform/audio.h"
#include "platform/audio_testing.h"

namespace {

// The take-down after a start-up that reached the dirty list, in order.
const std::vector<std::string> kFullTakeDown = {
    "sound focus",    "midi focus", "dirty list",  "back buffer", "canvas",        "midi",
    "sound requests", "mixer",      "input",       "display",     "window",        "stopwatches",
    "palettes",       "streams",    "blend table", "files",       "memory handles"};

// The last n entries of the full take-down.
std::vector<std::string> Tail(std::size_t n) {
    // Tail(2) is {"files", "memory handles"}. n must not exceed the length of the list, or the
    // iterator would point before its beginning.
    return std::vector<std::string>(kFullTakeDown.end() - std::ptrdiff_t(n), kFullTakeDown.end());
}

// One way for start-up to fail: fail swaps a single hook for one that refuses, and takeDown is
// what must be logged after it.
struct FailureCase {
    const char* name;
    std::function<void(AppLayers&)> fail;
    std::vector<std::string> takeDown;
    // False leaves the window class unregistered, which makes creating the main window fail
    // without a hook.
    bool registerClass = true;
};

class StartAppTest : public ShellTest {};

TEST_F(StartAppTest, EveryFailedStepTakesDownWhatCameBeforeInReverse) {
    // Rows follow the start-up order, and each step that succeeded adds its entry to the front of
    // the tail. Palettes failing leaves 4 entries; the window failing leaves 6, as palettes and
    // stopwatches are up by then. The environment and mixer rows share Tail(9), because the
    // environment check leaves nothing to undo. Hooks that return a bool refuse with false, while
    // the mixer and focus hooks refuse with 1.
    const std::vector<FailureCase> cases = {
        {"memory handles",
         [](AppLayers& l) { l.memHandleInit = [](std::uint16_t, std::uint16_t) { return false; }; },
         {}},
        {"files", [](AppLayers& l) { l.fileInit = [] { return false; }; }, Tail(1)},
        {"blend table", [](AppLayers& l) { l.blendTableCreate = [] { return false; }; }, Tail(2)},
        {"streams", [](AppLayers& l) { l.initStreams = [] { return false; }; }, Tail(3)},
        {"palettes", [](AppLayers& l) { l.paletteInit = [] { return false; }; }, Tail(4)},
        {"main window", [](AppLayers&) {}, Tail(6), false},
        {"input", [](AppLayers& l) { l.inputStart = [] { return false; }; }, Tail(8)},
        {"environment",
         [](AppLayers& l) { l.displaySetMode = [](std::int16_t, std::int16_t, std::uint16_t) { return false; }; },
         Tail(9)},
        {"mixer", [](AppLayers& l) { l.initSoundMixer = [](platform::HWND, int, int, int, int) { return 1; }; },
         Tail(9)},
        {"window canvas", [](AppLayers& l) { l.canvasCreateWindow = [](platform::HWND) { return AppCanvas{0}; }; },
         Tail(12)},
        {"back buffer", [](AppLayers& l) { l.backBufferCreate = [] { return false; }; }, Tail(13)},
        // The mixer holds the window as its focus from its start, so the focus is given back all the same.
        {"sound focus", [](AppLayers& l) { l.setSoundFocus = [](platform::HWND) { return 1; }; },
         [] {
             std::vector<std::string> v = Tail(14);
             v.insert(v.begin(), "sound focus");
             return v;
         }()},
        {"midi focus", [](AppLayers& l) { l.setMidiFocus = [](platform::HWND) { return 1; }; },
         [] {
             // The MIDI focus was refused, so only the sound focus is given back, ahead of the
             // back buffer.
             std::vector<std::string> v = Tail(14);
             v.insert(v.begin(), "sound focus");
             return v;
         }()},
        {"dirty list", [](AppLayers& l) { l.screenDirtyListCreate = [](std::uint16_t) { return false; }; },
         [] {
             // Both focuses were taken but the dirty list was not made. That is the full list
             // without its third entry, 14 + 2 = 16 of 17, which no plain tail can give.
             std::vector<std::string> v = Tail(14);
             v.insert(v.begin(), {"sound focus", "midi focus"});
             return v;
         }()},
        {"host refuses", [](AppLayers& l) { l.startGameCore = [] { return false; }; }, kFullTakeDown},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        if (c.registerClass) {
            RegisterMainClass();
        }
        c.fail(GetAppLayers());
        // Recording goes on after the failing hook is in place, so that the log covers the layers
        // StartApp really calls.
        RecordLayers();
        EXPECT_EQ(StartApp(), 0);
        EXPECT_EQ(TakeDowns(), c.takeDown);
        EXPECT_EQ(GetAppLevel(), AppLevel::kDown);
        // Either the handle is zero or it no longer names a window; a live window left behind
        // would fail here.
        EXPECT_FALSE(platform::IsWindow(GetMainWindow()) && GetMainWindow() != 0);
    }
}

// The shell's sound start opens SDL audio where a driver opens; where none does, it says so once and
// starts on the silent device.
TEST_F(StartAppTest, SoundStartsOnTheRealDeviceOrSilentlyWithOneNotice) {
    RegisterMainClass();
    platform::AudioTestTryRealBackend(true);
    // SDL's "dummy" driver opens without sound hardware, so this half runs on machines that have
    // none and still counts as a real device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(StartApp(), 1);
    EXPECT_TRUE(platform::AudioDeviceIsReal());
    EXPECT_EQ(IsSoundMixerReady(), 1);
    EXPECT_EQ(GetSoundChannelCount(), 8);
    StopApp();

    Fresh();
    RegisterMainClass();
    platform::AudioTestTryRealBackend(true);
    // A driver name SDL does not know makes the opening fail, and start-up has to succeed all the
    // same.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(StartApp(), 1);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(platform::AudioDeviceIsReal());
    EXPECT_EQ(IsSoundMixerReady(), 1);
    StopApp();
    // The driver setting and the audio test state are put back before the ASSERT below, which
    // could leave the test early.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::AudioTestReset();
    std::size_t first = said.find("no audio device");
    ASSERT_NE(first, std::string::npos) << said;
    // The second search begins just past the first hit, so it finds only a repeated notice.
    EXPECT_EQ(said.find("no audio device", first + 1), std::string::npos) << said;
}

TEST_F(StartAppTest, StopAppTakesEverythingDownInOrderAfterTheHostStops) {
    RegisterMainClass();
    RecordLayers();
    ASSERT_EQ(StartApp(), 1);
    EXPECT_EQ(GetAppLevel(), AppLevel::kUp);
    // The handle is kept so that the window can be checked after StopApp has taken it down.
    platform::HWND window = GetMainWindow();
    EXPECT_TRUE(platform::IsWindowVisible(window)) << "MsgAppStart shows the window";
    EXPECT_EQ(GetModeHandler(), EmptyModeHandler);
    // The timer is there only to be dropped: after the stop its remaining time must read -1.
    WindowTimerAdd(window, 7, 100);
    // Drops the start-up entries, so the log compared below holds the stop alone.
    log_.clear();

    StopApp();
    std::vector<std::string> expected = kFullTakeDown;
    // The game core stops first, while the layers it runs on are still up.
    expected.insert(expected.begin(), "game core");
    EXPECT_EQ(TakeDowns(), expected);
    EXPECT_FALSE(platform::IsWindow(window));
    EXPECT_EQ(GetModeHandler(), nullptr);
    EXPECT_EQ(WindowTimerRemaining(window, 7), -1);
    EXPECT_EQ(GetAppLevel(), AppLevel::kDown);
}

TEST_F(StartAppTest, StartUpOrderIsFixed) {
    RegisterMainClass();
    RecordLayers();
    ASSERT_EQ(StartApp(), 1);
    std::vector<std::string> started;
    // Showing the window activates it, which takes the focus again: only start-up's own steps count.
    for (const std::string& s : log_) {
        started.push_back(s);
        if (s == "game core") {
            break;
        }
    }
    // This is not an exact mirror of kFullTakeDown: the sound focus comes before the MIDI focus in
    // both directions, and the dirty list, made after them, is also taken down after them.
    EXPECT_EQ(started,
              (std::vector<std::string>{"memory handles", "files", "blend table", "streams", "palettes", "stopwatches",
                                        "display", "input", "mixer", "sound requests", "midi", "window canvas",
                                        "back buffer", "sound focus", "midi focus", "dirty list", "game core"}));
    StopApp();
}

TEST_F(StartAppTest, ResourceSearchListIsOverrideThenTheUserResourceFolderTwice) {
    std::vector<std::string> list;
    // The names are copied into strings, so the list does not depend on the caller's pointers
    // after the call.
    GetAppLayers().setResourceSearchList = [&](int count, const char* const* dirs) { list.assign(dirs, dirs + count); };
    ASSERT_EQ(SetResourceSearchPath(), 1);
    std::string resource = std::string(UserDataDir()) + "\\Resource\\";
    EXPECT_EQ(list, (std::vector<std::string>{".\\Override\\", resource, resource}));
}

TEST_F(StartAppTest, AUserDirectoryTooLongForTheResourceFolderFailsStartUp) {
    // The directory is 251 characters and is accepted as such. "\Resource\" adds 10 and the NUL
    // one more, 262 in all, so it is the search path that fails.
    std::string longDir = "/" + std::string(250, 'd');
    ASSERT_EQ(SetUserDataDir(longDir.c_str()), 0);
    RegisterMainClass();
    RecordLayers();
    EXPECT_EQ(SetResourceSearchPath(), 0);
    EXPECT_EQ(StartApp(), 0);
    // Four entries mean that the streams were up and the palettes were not: the search path is set
    // between the two.
    EXPECT_EQ(TakeDowns(), Tail(4));
    ASSERT_FALSE(platform::testing::ShownBoxes().empty());
    EXPECT_NE(platform::testing::ShownBoxes().back().text.find("too long"), std::string::npos);
}

// The second argument selects the box: 0 gives a plain OK, while 1 and 2 offer Retry and Cancel.
// Retry returns 0 to the caller, and Cancel calls terminate with 1.
TEST_F(StartAppTest, OutOfMemoryAsksOkFirstThenRetryOrCancel) {
    int terminated = -1;
    // The hook records the code in place of ending the test process; -1 means it has not been
    // called.
    GetAppLayers().terminate = [&](int code) { terminated = code; };
    EXPECT_EQ(OutOfMemoryPrompt(4096, 0), 0);
    platform::testing::AnswerNextBox(platform::IDRETRY);
    EXPECT_EQ(OutOfMemoryPrompt(4096, 1), 0);
    EXPECT_EQ(terminated, -1);
    platform::testing::AnswerNextBox(platform::IDCANCEL);
    OutOfMemoryPrompt(4096, 2);
    EXPECT_EQ(terminated, 1);

    const auto& boxes = platform::testing::ShownBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "OUT of MEMORY! \nTry Quitting other applications and Hit OK.");
    EXPECT_EQ(boxes[0].style & platform::MB_TYPEMASK, platform::MB_OK);
    EXPECT_EQ(boxes[1].text, "OUT of Memory!Try Quitting other applications and Hit OK, \nor Hit Cancel to Exit.");
    EXPECT_EQ(boxes[1].style & platform::MB_TYPEMASK, platform::MB_RETRYCANCEL);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.title, "Glimmerpit2");
        EXPECT_NE(box.style & platform::MB_SYSTEMMODAL, 0u);
        EXPECT_EQ(box.style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
    }
}

TEST_F(StartAppTest, BackgroundServicesRunInTheirOrderAndAnswerTheNetworkPump) {
    AppLayers& l = GetAppLayers();
    Wrap(l.serviceSoundChannels, "channels");
    Wrap(l.serviceSoundEffects, "effects");
    Wrap(l.stepSoundFades, "fades");
    Wrap(l.serviceSoundSequence, "sequence");
    Wrap(l.preloadIdle, "preload");
    Wrap(l.serviceResourceCache, "cache");
    Wrap(l.serviceCdPlayers, "cd");
    // Set by hand and not through Wrap, because its 1 is the value ServiceBackgroundTasks must
    // hand back.
    l.netPump = [this] {
        log_.push_back("net");
        return 1;
    };
    EXPECT_EQ(ServiceBackgroundTasks(), 1);
    EXPECT_EQ(log_,
              (std::vector<std::string>{"channels", "effects", "fades", "sequence", "preload", "cache", "cd", "net"}));
}

// The answer is 1 only when the state really changes. The app begins as not running, so the first
// suspend does nothing; of the five calls one resume and one suspend take effect, and the sound
// hooks run once each.
TEST_F(StartAppTest, SuspendAndResumeActOnlyOnAChange) {
    int suspends = 0;
    int resumes = 0;
    AppLayers& l = GetAppLayers();
    l.pauseAllSound = [&] { ++suspends; };
    l.resumeAllSound = [&] { ++resumes; };
    EXPECT_EQ(AppSuspend(), 0) << "not running at load";
    EXPECT_EQ(AppResume(), 1);
    EXPECT_EQ(AppResume(), 0);
    EXPECT_EQ(AppSuspend(), 1);
    EXPECT_EQ(AppSuspend(), 0);
    EXPECT_EQ(suspends, 1);
    EXPECT_EQ(resumes, 1);
}

} // namespace
