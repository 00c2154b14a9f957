#include "game/frontend/game_frame.h"

#include <algorithm>

#include "engine/sound/positional_sounds.h"
#include "engine/sound/sound_channels.h"
#include "engine/sound/sound_mixer.h"
#include "engine/sound/sound_sources.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/input_state.h"
#include "engine/ui/main_window.h"
#include "engine/ui/ui_manager.h"
#include "game/frontend/front_end_hooks.h"
#include "game/frontend/front_end_install.h"
#include "game/frontend/game_ui_factory.h"
#include "game/frontend/standings_screen.h"
#include "game/frontend/tests/play_fixture.h"
#include "game/session/net_queue.h"
#include "game/session/player_table.h"
#include "game/world/ai_settings.h"
#include "game/world/play_command.h"
#include "game/world/player.h"
#include "game/world/world_characters.h"
#include "tools/fixtures/lobby_layouts.h"
#include "tools/fixtures/net_messages.h"
#include "tools/fixtures/xui_writer.h"

namespace {

platform::LRESULT QuietProc(platform::HWND hwnd, std::uint32_t message, platform::WPARAM w, platform::LPARAM l) {
    return platform::DefWindowProc(hwnd, message, w, l);
}

class GameFrameTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        OpenWindow("GameFrameTest", QuietProc);
        SessionHooks& hooks = GetSessionHooks();
        hooks.inputPollAll = [] { InputPollAll(); };
        hooks.inputFlushKeys = [] { InputFlushKeys(); };
    }
    void TearDown() override {
        InputStop();
        MainWindowReset();
        PlayTest::TearDown();
    }
    // The main window, of its own class, whose keys the input devices read.
    void OpenWindow(const char* className, platform::WNDPROC proc) {
        platform::WNDCLASS cls;
        cls.lpfnWndProc = proc;
        cls.lpszClassName = className;
        platform::RegisterClass(cls);
        window_ = platform::CreateWindowEx(0, className, "frame", 0, 0, 0, 640, 480);
        SetMainWindow(window_);
        platform::SetActiveWindow(window_);
        ASSERT_EQ(InputStart(), 1);
        InputUseKeyboard(1);
        InputUseMouse(0);
        InputAcquireKeyboard(1);
    }
    void Key(std::uint32_t vk, bool down) { platform::testing::PostKey(window_, vk, down); }

    // The control masks this side sent since the last call (single play hands them to itself).
    static std::vector<std::uint32_t> SentMasks() {
        std::vector<std::uint32_t> masks;
        while (ReceivedMessage* m = NetPopMessage(kNetMsgControls)) {
            const auto* p = static_cast<const std::uint8_t*>(MemHandleLock(m->payload));
            masks.push_back(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                            std::uint32_t(p[3]) << 24);
            MemHandleUnlock(m->payload);
            DeleteReceivedMessage(&m);
        }
        return masks;
    }
    // One frame tick after the clock moved on by a step: both steps run.
    static void Tick() {
        platform::testing::StepClock(kStepMs);
        FrameTick();
    }

    platform::HWND window_ = 0;
};

TEST_F(GameFrameTest, ControlsGoOutEveryStepOnceTheNetworkStepRanAndNotWhileChatting) {
    Play(kBestTimeSetId, 0);
    SendLocalControls();
    EXPECT_TRUE(SentMasks().empty()) << "the level's network step has not run yet";
    Tick();
    SentMasks();
    struct Step {
        std::uint32_t ms;
        bool chat;
        std::vector<std::uint32_t> sent;
    };
    const Step steps[] = {
        {0, false, {kActionNoDirection}}, // no key: the no-direction bit alone
        {65, false, {}},
        {1, false, {kActionNoDirection}},
        {66, true, {}},
        {66, false, {kActionNoDirection}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ms);
        platform::testing::StepClock(s.ms);
        world_->chat.open = s.chat ? 1 : 0;
        SendLocalControls();
        EXPECT_EQ(SentMasks(), s.sent);
    }
    ChangeLevel(0);
    platform::testing::StepClock(kStepMs);
    SendLocalControls();
    EXPECT_TRUE(SentMasks().empty()) << "a new level waits for its network step again";
}

TEST_F(GameFrameTest, TheLocalControlsReachThePlayersCharacterInThePlayStep) {
    Play(kBestTimeSetId, 0);
    Tick();
    EXPECT_EQ(player_->masks, std::vector<std::uint32_t>{0}) << "nothing sent before the level's network step";
    Tick();
    EXPECT_EQ(player_->masks, (std::vector<std::uint32_t>{0, kActionNoDirection}));
}

TEST_F(GameFrameTest, MonksThinkOnlyOnceTheLevelsClockStarted) {
    Play(kBestTimeSetId, 0);
    Character* monk = WorldCreateCharacter(*world_, CellPoint{3, 0, 11}, 1000, kCharacterMonk, 100);
    ASSERT_NE(monk, nullptr);
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started);
        world_->level->rulesFlag = started ? 1 : 0;
        // Thinking just switched off: each Monk is told once to stand still, a mask that always shows.
        GetAiSettings()->thinkSwitch = 0;
        GetAiSettings()->previousSwitch = 1;
        GamePlayStep();
        EXPECT_EQ(IdValueMapGet(GetPlayerControlMap(), 100) != 0, started);
    }
}

TEST_F(GameFrameTest, EnterOpensTheChatAndItsReleaseHandsTheKeysToTheMenus) {
    Play(kBestTimeSetId, 0);
    NetSetMode(kNetModeHost);
    RunFrame();
    Key(platform::VK_RETURN, true);
    RunFrame();
    EXPECT_EQ(world_->chat.open, 1);
    EXPECT_EQ(GetRunFlags() & kRunMenus, 0);
    Key(platform::VK_RETURN, false);
    RunFrame();
    EXPECT_EQ(GetRunFlags() & kRunMenus, kRunMenus);
    EXPECT_EQ(InputKeyDown(platform::VK_RETURN), 0);

    // In single play Enter is just a key.
    SetRunFlags(kRunFlagsPlaying);
    world_->chat.open = 0;
    NetSetMode(kNetModeSingle);
    Key(platform::VK_RETURN, true);
    RunFrame();
    Key(platform::VK_RETURN, false);
    RunFrame();
    EXPECT_EQ(world_->chat.open, 0);
}

TEST_F(GameFrameTest, EscapeAndAltF4PostThePauseMenuUnlessTheMenusHaveTheKeys) {
    Play(kBestTimeSetId, 0);
    struct Case {
        std::vector<std::uint32_t> keys;
        std::uint16_t flags;
        std::uint16_t event;
    };
    const Case cases[] = {
        {{platform::VK_ESCAPE}, kRunFlagsPlaying, kGameEventPause},
        {{platform::VK_LMENU, 0x73}, kRunFlagsPlaying, kGameEventPause},
        {{platform::VK_ESCAPE}, kRunFlagsPlaying | kRunMenus, 0},
        {{'A'}, kRunFlagsPlaying, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front());
        SetRunFlags(c.flags);
        ClearPendingGameEvent();
        for (std::uint32_t vk : c.keys) {
            Key(vk, true);
        }
        RunFrame();
        EXPECT_EQ(GetPendingGameEvent(), c.event);
        for (std::uint32_t vk : c.keys) {
            Key(vk, false);
        }
        RunFrame();
    }
}

// A timed level ends through the best-time screen; once its command moved on to the next level the keys
// are the player's again, seconds later as at once.
TEST_F(GameFrameTest, EscapeOpensThePauseMenuInTheLevelAfterTheBestTimeScreen) {
    Play(kBestTimeSetId, 0);
    const std::uint32_t first = LevelId();
    SetLevelSeconds(7);
    world_->playCommand = '(';
    ASSERT_TRUE(RunPendingPlayCommand());
    ASSERT_EQ(world_->playCommand, 'J');
    SetRunFlags(kRunFlagsStoppedGame); // as the screen's push leaves them
    for (int i = 0; i < 3; ++i) {
        RunFrame();
    }
    ASSERT_NE(LevelId(), first) << "the set's next level follows";
    EXPECT_EQ(world_->playCommand, kPlayRunning);
    EXPECT_EQ(GetRunFlags(), kRunFlagsPlaying);
    for (int i = 0; i < 60; ++i) {
        platform::testing::StepClock(kStepMs);
        RunFrame();
    }
    ClearPendingGameEvent();
    Key(platform::VK_ESCAPE, true);
    RunFrame();
    EXPECT_EQ(GetPendingGameEvent(), kGameEventPause);
    Key(platform::VK_ESCAPE, false);
    RunFrame();
}

// The fanfare is a stream that plays until the test ends it.
bool gFanfarePlays = false;

SoundSources FanfareStream() {
    SoundSources s;
    s.createStreamedSound = [](int, std::uint32_t, std::uint32_t id) -> std::uint32_t {
        return id == kFanfareSampleId ? 1 : 0;
    };
    s.beginStreaming = [](std::uint32_t) { return 1; };
    s.serviceStream = [](std::uint32_t) { return 1; };
    s.stopStreaming = [](std::uint32_t) { return 1; };
    s.destroyStream = [](std::uint32_t* h) { *h = 0; };
    s.isStreamedSoundPlaying = [](std::uint32_t) { return gFanfarePlays ? 1 : 0; };
    return s;
}

// What the player does while the level ends and the best-time screen shows.
// kPost: a game event left pending (value), as a menu closed in the pass the level ended leaves one.
enum class Act { kDown, kUp, kChar, kClick, kLoseFocus, kGainFocus, kPost };
struct Step {
    int pass;
    Act act;
    std::uint32_t value = 0;
};
struct BestTimeCase {
    const char* name;
    std::vector<Step> steps;
    int fanfareEnds = 20;
    // Without it in "UI.KVX" the fanfare alone stands for the screen.
    bool layout = true;
    // The set's last level, entered from the hub: the level-end screen follows.
    bool lastFromHub = false;
};

void PrintTo(const BestTimeCase& c, std::ostream* os) {
    *os << c.name;
}

// The whole game program over the play fixture: the window's messages go through the game's mode handler to
// the game's own screens (pause menu, level end, message dialog and best times from the demo's layouts), and
// the main loop runs a pass per play step while a test presses keys at chosen passes.
class BestTimeScreenRunTest : public GameFrameTest, public ::testing::WithParamInterface<BestTimeCase> {
protected:
    void SetUp() override {
        GameFrameTest::SetUp();
        std::vector<fixtures::PackedResource> layouts = {
            fixtures::MakeResource("xui", std::uint16_t(kScreenPause), fixtures::XuiPauseMenu()),
            fixtures::MakeResource("xui", std::uint16_t(kScreenLevelEnd), fixtures::XuiLevelEnd()),
            fixtures::MakeResource("xui", std::uint16_t(kScreenMessageDialog), fixtures::XuiMessageDialog(1))};
        if (GetParam().layout) {
            layouts.push_back(fixtures::MakeResource("xui", std::uint16_t(kScreenBestTimes), fixtures::XuiBestTimes()));
        }
        Pack("UI.KVX", layouts);
        ASSERT_EQ(InitSoundMixer(1, 8, 2, 16, 44100), 0);
        SetSoundSources(FanfareStream());
        gFanfarePlays = true;
        InstallGameFrontEnd();
        // No movie plays here: the level-end screen's jump goes straight on.
        GetFrontEndHooks().playMovie = [](const char*, const Rect16&) { return 0; };
        // The game's own window procedure, which hands the messages to the game's mode handler.
        InputStop();
        OpenWindow("BestTimeScreenRunTest", WinProc);
        SetModeHandler(window_, GameModeHandler, 0);
        ASSERT_NE(GetUiManager(), nullptr);
        // In play, as the start of a game leaves it, with nothing queued from the window's making.
        platform::MSG queued;
        while (platform::PeekMessage(queued, 0, 0, 0, platform::PM_REMOVE)) {
        }
        UiModeOff();
        SetRunFlags(kRunFlagsPlaying);
        if (GetParam().lastFromHub) {
            LevelSetProgressSetEntered(kBestTimeSetId, 1);
        }
        Play(kBestTimeSetId, GetParam().lastFromHub ? 1 : 0);
        firstLevel_ = LevelId();
        SetLevelSeconds(7);
        // The level's rules complete it in the play step of the pass the test chose.
        SessionHooks& hooks = GetSessionHooks();
        hooks.gamePlayStep = [this] {
            GamePlayStep();
            if (pass_ == endPass_ && GetWorld() != nullptr) {
                GetWorld()->playCommand = kPlayLevelCompleted;
            }
        };
    }
    void TearDown() override {
        ShutdownSoundMixer();
        ResetSoundChannels();
        ResetSoundSources();
        FrontEndHooksReset();
        GameFrameTest::TearDown();
    }

    void Do(const Step& s) {
        switch (s.act) {
        case Act::kDown:
        case Act::kUp:
            Key(s.value, s.act == Act::kDown);
            break;
        case Act::kChar:
            platform::PostMessage(window_, platform::WM_CHAR, s.value, 0);
            break;
        case Act::kClick:
            platform::PostMessage(window_, platform::WM_LBUTTONDOWN, 1, platform::MAKELPARAM(320, 240));
            platform::PostMessage(window_, platform::WM_LBUTTONUP, 0, platform::MAKELPARAM(320, 240));
            break;
        case Act::kLoseFocus:
        case Act::kGainFocus:
            platform::SendMessage(window_, platform::WM_ACTIVATE,
                                  s.act == Act::kGainFocus ? platform::WA_ACTIVE : platform::WA_INACTIVE, 0);
            break;
        case Act::kPost:
            PostGameEvent(std::uint16_t(s.value));
            break;
        }
    }
    // Runs the loop for that many passes, each one play step of time: the steps are done at the start of
    // their pass, the fanfare ends at its pass.
    void Run(int passes, const std::vector<Step>& steps, int fanfareEnds) {
        GetSessionHooks().dispatchGameEvent = [&] {
            platform::testing::StepClock(kStepMs);
            ++pass_;
            if (pass_ >= fanfareEnds) {
                gFanfarePlays = false;
            }
            for (const Step& s : steps) {
                if (s.pass == pass_) {
                    Do(s);
                }
            }
            if (pass_ == probePass_) {
                // Just before the probe: the next level is the player's.
                inPlay_ = GetRunFlags() == kRunFlagsPlaying && GetUiMode() == kUiModeOff &&
                          GetUiManager()->ScreenCount() == 0 && world_->playCommand == kPlayRunning;
                Key(platform::VK_ESCAPE, true);
            } else if (pass_ == probePass_ + 2) {
                Key(platform::VK_ESCAPE, false);
            }
            const int none = DispatchGameEvent();
            if (pass_ >= passes) {
                RequestQuit();
            }
            return none;
        };
        MainLoop();
    }
    std::uint32_t Top() const {
        UiScreen* top = GetUiManager()->GetTopScreen();
        return top == nullptr ? 0 : top->GetScreenNumber();
    }

    int pass_ = 0;
    const int endPass_ = 3;
    const int probePass_ = 40;
    std::uint32_t firstLevel_ = 0;
    bool inPlay_ = false;
};

// Whatever the player does while the best-time screen shows, once it gave way the next level has the keys:
// no screen is left over it, and Escape opens the pause menu there.
TEST_P(BestTimeScreenRunTest, OnceItGaveWayEscapeOpensThePauseMenuInTheNextLevel) {
    Run(probePass_ + 4, GetParam().steps, GetParam().fanfareEnds);
    EXPECT_NE(LevelId(), firstLevel_) << "another level follows";
    EXPECT_TRUE(inPlay_) << "flags " << GetRunFlags() << ", UI mode " << GetUiMode() << ", screens "
                         << GetUiManager()->ScreenCount() << ", top " << Top();
    EXPECT_EQ(Top(), std::uint32_t(kScreenPause)) << "Escape in the next level";
    EXPECT_EQ(GetUiManager()->ScreenCount(), 1);
}

constexpr std::uint32_t kEsc = platform::VK_ESCAPE;
constexpr std::uint32_t kEnter = platform::VK_RETURN;
// The level ends in the play step of pass 3; the fanfare plays to pass 20.
INSTANTIATE_TEST_SUITE_P(
    WhilePassesGoBy, BestTimeScreenRunTest,
    ::testing::Values(
        BestTimeCase{"Nothing", {}}, BestTimeCase{"NoFanfare", {}, 0},
        BestTimeCase{"EscapeTappedAsTheLevelEnds", {{3, Act::kDown, kEsc}, {4, Act::kUp, kEsc}}},
        BestTimeCase{"EscapeHeldFromTheLevelsEndThroughTheScreen", {{3, Act::kDown, kEsc}, {12, Act::kUp, kEsc}}},
        BestTimeCase{"EscapePressedAndLetGoWhileItShows", {{8, Act::kDown, kEsc}, {9, Act::kUp, kEsc}}},
        BestTimeCase{"EnterAndThePauseMenusLettersWhileItShows",
                     {{6, Act::kDown, kEnter},
                      {7, Act::kUp, kEnter},
                      {8, Act::kChar, '\r'},
                      {9, Act::kChar, 'q'},
                      {10, Act::kChar, 'r'},
                      {11, Act::kChar, 'y'}}},
        BestTimeCase{"AClickOnIt", {{8, Act::kClick}}},
        BestTimeCase{"TheWindowLosesTheFocusWhileItShows", {{8, Act::kLoseFocus}, {12, Act::kGainFocus}}},
        BestTimeCase{"TheWindowLosesTheFocusAsTheFanfareEnds", {{18, Act::kLoseFocus}, {24, Act::kGainFocus}}},
        BestTimeCase{"EscapeHeldFromTheLevelsEndUntilAfterTheScreen", {{3, Act::kDown, kEsc}, {25, Act::kUp, kEsc}}},
        BestTimeCase{"AResumeLeftPendingThenEscapeWhileTheFanfarePlays",
                     {{5, Act::kPost, kGameEventResume}, {8, Act::kDown, kEsc}, {9, Act::kUp, kEsc}}},
        BestTimeCase{"NoScreenAndEscapeWhileTheFanfarePlays", {{8, Act::kDown, kEsc}, {9, Act::kUp, kEsc}}, 20, false},
        BestTimeCase{"NoScreenAndNothingPressed", {}, 20, false},
        BestTimeCase{"TheLevelEndScreenFollows", {}, 20, true, true},
        BestTimeCase{
            "TheLevelEndScreenFollowsEscapeHeld", {{8, Act::kDown, kEsc}, {30, Act::kUp, kEsc}}, 20, true, true}),
    [](const ::testing::TestParamInfo<BestTimeCase>& info) { return std::string(info.param.name); });

TEST_F(GameFrameTest, AJoinWaitsTenSecondsForTheWorld) {
    Play(kBestTimeSetId, 0);
    NetSetMode(kNetModeClient);
    struct Case {
        std::uint32_t arrivesAfterMs; // 0: never
        bool gaveUp;
    };
    // Each service of the background tasks is one millisecond of waiting.
    std::uint32_t waited = 0;
    std::uint32_t arrivesAfterMs = 0;
    GetAppLayers().netPump = [&waited] {
        platform::testing::StepClock(1);
        ++waited;
        return 0;
    };
    GetGameFrameHooks().applyWorldMessages = [&](std::uint32_t type) {
        return type == kNetMsgWorldAdd && arrivesAfterMs != 0 && waited >= arrivesAfterMs ? 1 : 0;
    };
    for (const Case& c : {Case{9999, false}, Case{0, true}}) {
        SCOPED_TRACE(c.arrivesAfterMs);
        platform::testing::ClearShownBoxes();
        ClearPendingGameEvent();
        SetJoinWait(1);
        waited = 0;
        arrivesAfterMs = c.arrivesAfterMs;
        GameNetStep();
        EXPECT_EQ(GetJoinWait(), c.gaveUp ? 1 : 0);
        EXPECT_EQ(GetPendingGameEvent(), c.gaveUp ? kGameEventGameOver : 0);
        EXPECT_EQ(Boxes(), c.gaveUp ? std::vector<std::string>{"Unable to Join Game."} : std::vector<std::string>{});
        EXPECT_EQ(waited, c.gaveUp ? kJoinWaitMs : c.arrivesAfterMs);
    }
    // The side that runs the world does not wait for its own records.
    NetSetMode(kNetModeSingle);
    SetJoinWait(1);
    platform::testing::ClearShownBoxes();
    GameNetStep();
    EXPECT_EQ(GetJoinWait(), 0);
    EXPECT_TRUE(Boxes().empty());
    GetAppLayers().netPump = [] { return 0; };
    GetGameFrameHooks().applyWorldMessages = nullptr;
}

TEST_F(GameFrameTest, TheListenerFollowsTheLocalCharacterOnly) {
    Play(kBestTimeSetId, 0);
    ASSERT_EQ(CreatePositionalSoundList(), 1);
    player_->position = CellPoint{3, 4, 2};
    SetLocalCharacterId(5);
    GameNetStep();
    EXPECT_EQ(GetPositionalSounds()->listener, (SoundCell{-1, -1, -1})) << "no character 5";
    SetLocalCharacterId(0);
    GameNetStep();
    EXPECT_EQ(GetPositionalSounds()->listener, (SoundCell{3, 4, 2}));
    DestroyPositionalSounds();
}

class LevelReadyTest : public GameFrameTest {
protected:
    // This side hosts a game of a level file that the peer lacks.
    Peer& HostALevelFile() {
        Peer& peer = HostWithPeer(0);
        const std::string path = dir_.File("Big.LVL");
        auto level = fixtures::LevelFileBytes(fixtures::DemoLevel(0));
        WriteFile("Big.LVL", level);
        levelBytes_ = level.size();
        SessionRosterSetLevelPath(GetSessionRoster(), path.c_str());
        world_->levelSet = nullptr;
        EXPECT_EQ(WorldSetLevelPath(*world_, path.c_str()), 1);
        EXPECT_EQ(ChangeLevel(0), 1);
        EXPECT_EQ(world_->playCommand, 'F');
        return peer;
    }
    static std::vector<std::uint32_t> TypesTo(Peer& peer) {
        std::vector<std::uint32_t> types;
        for (auto& bytes : PeerGot(peer)) {
            types.push_back(TypeOf(bytes));
        }
        return types;
    }
    std::size_t levelBytes_ = 0;
};

TEST_F(LevelReadyTest, AClientWaitsForTheHostsStartSignal) {
    Play(kBestTimeSetId, 0);
    NetSetMode(kNetModeClient);
    NetSetIds(5, 1);
    world_->playCommand = 'F';
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(RunPendingPlayCommand());
    }
    EXPECT_EQ(world_->playCommand, 'F');
    auto begin = fixtures::NetMessageBytes(kNetMsgBeginPlay, 1, kNetToOthers, 4);
    NetMessage m{begin.data(), std::uint32_t(begin.size())};
    NetDispatchGame(&m);
    EXPECT_TRUE(RunPendingPlayCommand());
    EXPECT_EQ(world_->playCommand, '\n');
    EXPECT_EQ(SessionRosterGetStartSignal(GetSessionRoster()), 0);
    EXPECT_EQ(GetPendingGameEvent(), 0) << "a client sent nothing";
    NetSetMode(kNetModeSingle);
}

TEST_F(LevelReadyTest, TheHostSendsChunksOnRequestThenStartsWhenEveryoneHasTheLevel) {
    Peer& peer = HostALevelFile();
    const std::uint32_t host = NetGetHostId();
    EXPECT_TRUE(RunPendingPlayCommand());
    EXPECT_EQ(world_->playCommand, 'F') << "the peer has neither the level nor asked for it";
    EXPECT_EQ(GetPendingGameEvent(), 0);

    std::uint32_t sequence = 40;
    std::size_t received = 0;
    int sendingScreens = 0;
    while (received < levelBytes_) {
        PeerSends(peer, fixtures::NetMessageBytes(kNetMsgChunkAck, peer.id, host, sequence++));
        NetPump();
        ClearPendingGameEvent();
        EXPECT_TRUE(RunPendingPlayCommand());
        sendingScreens += GetPendingGameEvent() == kGameEventSendingLevel ? 1 : 0;
        EXPECT_EQ(world_->playCommand, 'F');
        for (auto& bytes : PeerGot(peer)) {
            ASSERT_EQ(TypeOf(bytes), kNetMsgFileChunk);
            received += bytes.size() - kNetHeaderSize;
        }
        EXPECT_EQ(SessionRosterChunkDue(GetSessionRoster()), false) << "the requests are answered";
    }
    EXPECT_EQ(received, levelBytes_);
    EXPECT_EQ(sendingScreens, 1) << "\"Sending Level:\" once";

    PeerSends(peer, fixtures::NetMessageBytes(kNetMsgLevelLoaded, peer.id, host, sequence++));
    NetPump();
    ClearPendingGameEvent();
    EXPECT_TRUE(RunPendingPlayCommand());
    EXPECT_EQ(world_->playCommand, '\n');
    EXPECT_EQ(GetPendingGameEvent(), kGameEventResume) << "the progress screen closes";
    EXPECT_EQ(TypesTo(peer), std::vector<std::uint32_t>{kNetMsgBeginPlay});
    EXPECT_EQ(SessionRosterGetTransferOffset(GetSessionRoster()), 0u);
    EXPECT_EQ(SessionRosterGetStartSignal(GetSessionRoster()), 0);
    const auto& loaded = GetSessionRoster().loaded;
    EXPECT_TRUE(std::all_of(loaded.begin(), loaded.end(), [](std::uint16_t f) { return f == 0; }));
}

// The host holds every side at 'F' until each client said it has the level, so a client that never says
// so keeps both waiting.
TEST_F(LevelReadyTest, AClientTellsTheHostOnceItsLevelIsStarted) {
    JoinHere();
    NetSetMode(kNetModeClient);
    Got(*host_);
    LevelSet* set = LoadLevelSet(kBestTimeSetId);
    ASSERT_NE(set, nullptr);
    SessionRosterSetLevelSet(GetSessionRoster(), set);
    WorldSetLevelSet(*world_, set);
    WorldSetLevelId(*world_, LevelSetGetCurrentLevelId(*set));
    ASSERT_EQ(ChangeLevel(0), 1);
    EXPECT_EQ(world_->playCommand, 'F');
    std::vector<std::uint32_t> types;
    for (auto& bytes : Got(*host_)) {
        types.push_back(TypeOf(bytes));
    }
    EXPECT_EQ(types, std::vector<std::uint32_t>{kNetMsgLevelLoaded});
    NetSetMode(kNetModeSingle);
}

TEST_F(LevelReadyTest, WithoutATransferTheHostStartsOnEveryLoadedReport) {
    Peer& peer = HostALevelFile();
    const std::uint32_t host = NetGetHostId();
    PeerSends(peer, fixtures::NetMessageBytes(kNetMsgLevelLoaded, peer.id, host, 50));
    NetPump();
    ClearPendingGameEvent();
    EXPECT_TRUE(RunPendingPlayCommand());
    EXPECT_EQ(world_->playCommand, '\n');
    EXPECT_EQ(GetPendingGameEvent(), 0);
    EXPECT_EQ(TypesTo(peer), std::vector<std::uint32_t>{kNetMsgBeginPlay});
}

// F1's standings are the player characters' kill tables: the host sends them, a client takes them up.
class KillTableTest : public GameFrameTest {
protected:
    PlayerA& Character(std::uint16_t id, std::initializer_list<int> kills, std::int8_t colour) {
        auto* p = new PlayerA;
        p->id = id;
        p->index = colour;
        int slot = 0;
        for (int k : kills) {
            PlayerAddKills(*p, slot++, k);
        }
        EXPECT_EQ(world_->actors->Insert(p), 1);
        return *p;
    }
};

TEST_F(KillTableTest, TheStandingsAreTheKillTablesBothWays) {
    Peer& peer = HostWithPeer(1);
    PlayerA& own = Character(0, {-1, 3, 0, 2}, 2);
    // What the standings screen reads: the kills summed (the own slot counts deaths down) and the colour.
    const StandingsEntry entry = GetStandingsSource().entry(0);
    EXPECT_TRUE(entry.valid);
    EXPECT_EQ(entry.score, 4);
    EXPECT_EQ(entry.colour, 2);
    EXPECT_FALSE(GetStandingsSource().entry(1).valid) << "no character, no row";

    PeerSends(peer, fixtures::NetMessageBytes(kNetMsgStandingsRequest, peer.id, NetGetHostId(), 60));
    NetPump();
    auto got = PeerGot(peer);
    ASSERT_EQ(got.size(), 1u);
    ASSERT_EQ(TypeOf(got[0]), kNetMsgStandings);
    ASSERT_GE(got[0].size(), kNetHeaderSize + 32u);
    const std::vector<std::uint8_t> table(got[0].begin() + kNetHeaderSize, got[0].begin() + kNetHeaderSize + 32);
    EXPECT_EQ(table, (std::vector<std::uint8_t>{0xFF, 0xFF, 3, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, //
                                                0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "id 0's table, then zeros for the missing id 1";

    // The host's answer, as a client takes it up.
    got[0][kNetHeaderSize + 2] = 9;
    NetMessage answer{got[0].data(), std::uint32_t(got[0].size())};
    ClearPendingGameEvent();
    NetApplyStandings(answer);
    EXPECT_EQ(PlayerGetKills(own, 1), 9);
    EXPECT_EQ(PlayerGetKills(own, 0), -1);
    EXPECT_EQ(GetPendingGameEvent(), kGameEventScreen516);
    NetSetMode(kNetModeSingle);
}

} // namespace
