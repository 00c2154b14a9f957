/*
 * Sends messages to a real main window and checks which of them the dispatcher answers itself,
 * which it rewrites and which reach the mode handler. RecordingHandler stores what arrives in
 * gSeen and stands in for the program's handler. Layer functions are replaced by lambdas that
 * count calls to sound, MIDI and presenting. Since setting a handler sends it messages too, tests
 * that check the record clear it after the set-up.
 */
#include "engine/ui/app_dispatch.h"

#include "engine/ui/tests/shell_fixture.h"

namespace {

struct Seen {
    std::uint32_t message;
    platform::WPARAM wParam;
};
std::vector<Seen> gSeen;

platform::LRESULT RecordingHandler(platform::HWND, std::uint32_t message, platform::WPARAM wParam, platform::LPARAM) {
    gSeen.push_back({message, wParam});
    // The value differs from the 0 and 1 the dispatcher gives by itself, so an answer of 77 shows
    // that it came from the handler.
    return 77;
}

bool SawMessage(std::uint32_t message) {
    for (const Seen& s : gSeen) {
        if (s.message == message) {
            return true;
        }
    }
    return false;
}

class AppDispatchTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        gSeen.clear();
        // The class must be registered before ShowMainWindow, which creates the window here
        // because none exists yet. The window starts hidden and inactive.
        RegisterMainClass();
        ASSERT_EQ(ShowMainWindow(), 0);
        window_ = GetMainWindow();
        ASSERT_NE(window_, 0u);
    }
    // Goes through WM_ACTIVATE, so the dispatcher's own pausing and resuming run as they would for
    // a real change of focus.
    void Activate(bool on) {
        platform::SendMessage(window_, platform::WM_ACTIVATE, on ? platform::WA_ACTIVE : platform::WA_INACTIVE, 0);
    }
    platform::HWND window_ = 0;
};

TEST_F(AppDispatchTest, WhileInactiveTheOwnMessagesAreAnsweredZeroAndReachNoHandler) {
    SetModeHandler(window_, RecordingHandler, 0);
    gSeen.clear();
    ASSERT_EQ(WindowIsActive(), 0);
    // The range is sent as plain numbers, so a value without a named constant is covered as well.
    for (std::uint32_t message = 10000; message <= 10008; ++message) {
        EXPECT_EQ(platform::SendMessage(window_, message, 0, 0), 0) << message;
    }
    EXPECT_TRUE(gSeen.empty());

    Activate(true);
    gSeen.clear();
    EXPECT_EQ(platform::SendMessage(window_, kMsgLoopPass, 0, 0), 77) << "active: the handler answers";
}

// Command 0 reaches the handler as command 258, and 4 arrives as WM_CLOSE; both are answered 1
// although the handler returned 77. Commands 1 and 101 are used up without reaching it. Commands 5
// and 300 pass unchanged, and the handler's answer comes back.
TEST_F(AppDispatchTest, MenuCommands) {
    struct Case {
        std::uint16_t id;
        platform::LRESULT answer;
        std::vector<std::uint32_t> reaching; // messages the handler saw
        std::vector<platform::WPARAM> wParams;
    };
    const Case cases[] = {
        {0, 1, {platform::WM_COMMAND}, {258}},
        {1, 1, {}, {}},
        {101, 1, {}, {}},
        {4, 1, {platform::WM_CLOSE}, {0}},
        {5, 77, {platform::WM_COMMAND}, {5}},
        {300, 77, {platform::WM_COMMAND}, {300}},
    };
    Activate(true);
    SetModeHandler(window_, RecordingHandler, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        gSeen.clear();
        EXPECT_EQ(platform::SendMessage(window_, platform::WM_COMMAND, c.id, 0), c.answer);
        // The count is asserted before the loop, since the expected vectors are indexed by the
        // number of messages seen.
        ASSERT_EQ(gSeen.size(), c.reaching.size());
        for (std::size_t i = 0; i < gSeen.size(); ++i) {
            EXPECT_EQ(gSeen[i].message, c.reaching[i]);
            EXPECT_EQ(gSeen[i].wParam, c.wParams[i]);
        }
    }
}

TEST_F(AppDispatchTest, CloseFadesTheSoundsAndDestroysTheWindowButAnIconicWindowGoesAtOnce) {
    int fades = 0;
    GetAppLayers().fadeOutAmbientSound = [&] { ++fades; };
    Activate(true);
    // EmptyModeHandler lets the close go on to its default course, which fades the sound and
    // destroys the window.
    SetModeHandler(window_, EmptyModeHandler, 0);
    EXPECT_EQ(platform::SendMessage(window_, platform::WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(fades, 1);
    EXPECT_FALSE(platform::IsWindow(window_));
    EXPECT_TRUE(platform::testing::QuitRequested()) << "WM_DESTROY posts WM_QUIT";

    // The second half starts from a new shell, so the class, window and sound function are set up
    // again. The fade counter carries on, and its staying at 1 proves that the iconic close added
    // nothing.
    Fresh();
    RegisterMainClass();
    ShowMainWindow();
    window_ = GetMainWindow();
    GetAppLayers().fadeOutAmbientSound = [&] { ++fades; };
    SetModeHandler(window_, RecordingHandler, 0);
    platform::ShowWindow(window_, platform::SW_MINIMIZE);
    ASSERT_TRUE(platform::IsIconic(window_));
    gSeen.clear();
    EXPECT_EQ(platform::SendMessage(window_, platform::WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(platform::IsWindow(window_));
    EXPECT_EQ(fades, 1) << "no fade for an iconic window";
    EXPECT_FALSE(SawMessage(platform::WM_CLOSE));
}

// Without a window canvas nothing is painted. With a canvas the margins are repainted even while
// inactive, and they are cleared when there is no back buffer to supply the picture. Presenting
// needs the canvas, the back buffer and activity together.
TEST_F(AppDispatchTest, TheDefaultPaintPresentsTheBackBufferOnlyWhileActive) {
    struct Case {
        bool canvas;
        bool backBuffer;
        bool active;
        std::vector<bool> borders; // one entry a repaint of the margins: whether the picture is cleared
        int presents;
    };
    const Case cases[] = {
        {false, false, true, {}, 0},
        {true, true, true, {false}, 1},
        {true, true, false, {false}, 0},
        {true, false, true, {true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.canvas) + std::to_string(c.backBuffer) + std::to_string(c.active));
        AppLayers& l = GetAppLayers();
        // Both surfaces are removed for each case, so one made for an earlier row cannot affect
        // the next.
        WindowCanvasFree();
        l.backBufferDestroy();
        if (c.canvas) {
            ASSERT_EQ(WindowCanvasCreate(window_), 1);
        }
        if (c.backBuffer) {
            ASSERT_TRUE(l.backBufferCreate());
        }
        Activate(c.active);
        std::vector<bool> borders;
        int presents = 0;
        l.screenPaintBorders = [&](const Rect16*, bool clear) { borders.push_back(clear); };
        l.screenPresent = [&](const Rect16*) { ++presents; };
        EXPECT_EQ(DefaultModeHandler(window_, platform::WM_PAINT, 0, 0), 1);
        EXPECT_EQ(borders, c.borders);
        EXPECT_EQ(presents, c.presents);
    }
}

TEST_F(AppDispatchTest, ActivationPausesAndResumesAndThePauseCountReturnsToZero) {
    int pauses = 0;
    int suspends = 0;
    AppLayers& l = GetAppLayers();
    l.pauseAllSound = [&] { ++pauses; };
    // The count stops at 0, so activating a window that is already active does not push it below
    // zero and hide a pause that was never undone.
    l.resumeAllSound = [&] { pauses = pauses > 0 ? pauses - 1 : 0; };
    SetModeHandler(window_, RecordingHandler, 0);
    Activate(true);
    Activate(true);
    EXPECT_EQ(pauses, 0);
    gSeen.clear();
    Activate(false);
    EXPECT_GT(pauses, 0);
    // ClockPause answers the previous state, so pausing again is a way to read it: 1 means the
    // clock was already paused. The extra pauses also check that a single activation is enough to
    // start the clock again.
    EXPECT_EQ(ClockPause(true), 1) << "deactivation paused the clock";
    ClockPause(true);
    Activate(false);
    for (const Seen& s : gSeen) {
        suspends += s.message == kMsgSuspend ? 1 : 0;
    }
    EXPECT_EQ(suspends, 1) << "a second deactivation does nothing";
    Activate(true);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(ClockPause(false), 0) << "activation resumed the clock";
    Activate(true);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(AppIsRunning(), 1);
}

// Message 953 is claimed by the MIDI layer, so it is answered 1 and the handler never sees it. The
// loop message is offered, declined and passed on. Timer and key messages go to the handler
// without being offered, which leaves two entries in offered and three in gSeen.
TEST_F(AppDispatchTest, OtherMessagesAreOfferedToTheSoundAndMidiLayersFirst) {
    Activate(true);
    SetModeHandler(window_, RecordingHandler, 0);
    std::vector<std::uint32_t> offered;
    GetAppLayers().handleMidiMessage = [&](std::uint32_t message, platform::WPARAM, platform::LPARAM) {
        offered.push_back(message);
        return message == 953;
    };
    gSeen.clear();
    EXPECT_EQ(MainDispatch(window_, 953, 0, 0), 1);
    EXPECT_EQ(MainDispatch(window_, platform::WM_TIMER, 1, 0), 77);
    EXPECT_EQ(MainDispatch(window_, platform::WM_KEYDOWN, 'A', 0), 77);
    EXPECT_EQ(MainDispatch(window_, kMsgLoopPass, 0, 0), 77);
    EXPECT_EQ(offered, (std::vector<std::uint32_t>{953, kMsgLoopPass}));
    ASSERT_EQ(gSeen.size(), 3u);
}

TEST_F(AppDispatchTest, AppStartShowsTheWindowAndEntersTheProgramHandler) {
    SetProgramModeHandler(RecordingHandler);
    // Hidden first, so that being visible afterwards can be credited to the start message.
    platform::ShowWindow(window_, platform::SW_HIDE);
    EXPECT_EQ(SendAppMessage(window_, kMsgAppStart, 0, 0), 0);
    EXPECT_TRUE(platform::IsWindowVisible(window_));
    EXPECT_EQ(GetModeHandler(), RecordingHandler);
    EXPECT_TRUE(SawMessage(kMsgHandlerEnter));
    gSeen.clear();
    EXPECT_EQ(SendAppMessage(window_, kMsgAppStop, 0, 0), 0);
    EXPECT_EQ(GetModeHandler(), nullptr);
    EXPECT_TRUE(SawMessage(kMsgHandlerLeave));

    // When the game core does not start, the message answers 1 and no handler is entered, leaving
    // the state that the stop message left behind.
    GetAppLayers().startGameCore = [] { return false; };
    EXPECT_EQ(SendAppMessage(window_, kMsgAppStart, 0, 0), 1);
    EXPECT_EQ(GetModeHandler(), nullptr);
}

} // namespace
