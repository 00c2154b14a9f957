/*
 * Tests the path from a posted game event to its result: which menu screen is on top, which run
 * flags are set, and whether a world exists. A test posts an event, dispatches it and checks that
 * state, with the world and some screen calls replaced by hooks that only record what was asked of
 * them. The later tests take the same path from other ends: a network client waiting for its level
 * file, window activation, chat keys, and the mode handler's enter and leave messages. The state
 * under test is global, so the fixture resets it before and after each test.
 */
#include "game/session/game_events.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/paths.h"
#include "engine/ui/app_dispatch.h"
#include "engine/ui/tests/ui_fixture.h"
#include "game/session/game_core.h"
#include "game/session/main_loop.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/session_roster.h"
#include "game/session/tests/fake_level_sets.h"

namespace {

using namespace uitest;

// Stands in for the world with worldUp: the hooks set in SetUp read and change that field, so a
// test can see whether the game code built or took down a world without building a real one.
class GameEventsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        MainLoopReset();
        GameCoreReset();
        GameEventsReset();
        GetSessionHooks().endGameObjects = [] { EndGameObjects(); };
        PathsInit();
        NetSetMode(kNetModeSingle);
        SessionRosterReset(GetSessionRoster());
        // Layouts have to be added before OpenLayouts and the manager comes last. Number 514 is
        // left out on purpose: a test below pushes it as a screen that cannot be made, so adding
        // it here would break that test.
        for (std::int16_t n : {501, 506, 511, 512, 513, 515, 516}) {
            fixtures::XuiWriter w;
            w.Screen(kSpyScreenCode, {.sizeMode = 0, .w = 640, .h = 480}).EndRun().EndProperties().EndRun();
            AddLayout(static_cast<std::uint16_t>(n), w);
        }
        OpenLayouts();
        MakeManager();

        GameCoreHooks& core = GetGameCoreHooks();
        core.worldExists = [this] { return worldUp; };
        // Counts attempts, not successes: a failed make also raises worldsMade, and it leaves
        // worldUp false.
        core.makeWorld = [this](std::int16_t) {
            ++worldsMade;
            worldUp = makeWorldWorks;
            return makeWorldWorks;
        };
        core.takeDownGame = [this] {
            ++takeDowns;
            worldUp = false;
        };
        GameEventHooks& events = GetGameEventHooks();
        events.tellScreen = [this](UiScreen*, std::uint16_t code) { told = code; };
        // Joins both dialog lines with a bar so that one string comparison checks them together,
        // as in "Receiving Level:|Host.lvl".
        events.setDialogLines = [this](UiScreen*, const char* a, const char* b) { lines = std::string(a) + "|" + b; };
    }
    // The hooks capture this fixture, so they must not be called once it is gone. The game state
    // is reset before the base class takes down the UI.
    void TearDown() override {
        GameEventsReset();
        GameCoreReset();
        SessionRosterClear(GetSessionRoster());
        NetSetMode(kNetModeSingle);
        MainLoopReset();
        PathsInit();
        UiTest::TearDown();
    }
    // A game in play, as event 1 leaves it.
    void Playing() {
        PostGameEvent(kGameEventStartGame);
        ASSERT_EQ(DispatchGameEvent(), 0);
        ASSERT_TRUE(worldUp);
        ASSERT_EQ(GetRunFlags(), kRunFlagsPlaying);
    }
    // Gives 0 when no screen is up, which is how the tests below express bare play with nothing
    // over the game.
    std::uint32_t Top() const {
        UiScreen* top = manager_->GetTopScreen();
        return top == nullptr ? 0 : top->GetScreenNumber();
    }
    std::string Folder() const { return (dir_ / "Downloaded Levels").string(); }
    std::string LevelFile() const { return (dir_ / "Downloaded Levels" / "Host.lvl").string(); }
    // Replaces any earlier content with the given number of 'L' bytes. The stream is a temporary,
    // so it is closed and the size is on disk before this returns. The file's time is the moment
    // of writing, which the date stamps in the tests are chosen around.
    void WriteLevel(std::size_t bytes) {
        std::filesystem::create_directories(Folder());
        std::ofstream(LevelFile(), std::ios::binary | std::ios::trunc) << std::string(bytes, 'L');
    }
    // Puts the user data folder at the test's own directory, so that Folder() is the download
    // folder the game code works with, then names the level file inside it.
    void UseDownloadedLevel() {
        ASSERT_EQ(SetUserDataDir(dir_.string().c_str()), 0);
        SessionRosterSetLevelPath(GetSessionRoster(), LevelFile().c_str());
    }

    bool worldUp = false;
    bool makeWorldWorks = true;
    int worldsMade = 0;
    int takeDowns = 0;
    std::uint16_t told = 0;
    std::string lines;
};

// Each row starts from a fresh game in the given mode. Flags are compared as bits: pausing gives 3
// (1 + 2) in single mode but 7 (1 + 2 + 4) in mode 4, so bit 4 survives a pause only there, while
// bit 8 is dropped in both. Event 6 gives 15, which is the 14 of bare play plus bit 1. Events 9,
// 10 and 12 all show screen 512 and differ only in the code the screen is told.
TEST_F(GameEventsTest, EventTableInPlay) {
    struct Case {
        std::uint16_t mode;
        std::uint16_t event;
        std::uint32_t top;
        std::uint16_t flags;
        bool worldAfter;
        std::uint16_t told;
    } cases[] = {
        {kNetModeSingle, 2, 0, 14, true, 0},
        {kNetModeSingle, 3, 511, 3, true, 0},
        {4, 3, 511, 7, true, 0},
        {kNetModeSingle, 4, 501, 1, false, 0},
        {kNetModeSingle, 6, 513, 15, true, 0},
        {kNetModeSingle, 9, 512, 3, true, 17},
        {kNetModeSingle, 10, 512, 3, true, 18},
        {kNetModeSingle, 12, 512, 3, true, 19},
        {kNetModeSingle, 11, 516, 3, true, 0},
        {kNetModeSingle, 13, 501, 1, false, 0},
        {4, 13, 506, 1, false, 0},
        {kNetModeSingle, 7, 0, 14, true, 0},
    };
    for (const Case& c : cases) {
        // The mode is set before the game starts, so the start event and the event under test both
        // run in it.
        NetSetMode(c.mode);
        Playing();
        told = 0;
        // Taken after Playing, which makes a world of its own, so the restart check counts only
        // the world made by the event.
        const int made = worldsMade;
        PostGameEvent(c.event);
        EXPECT_EQ(DispatchGameEvent(), 0) << c.event;
        EXPECT_EQ(GetPendingGameEvent(), 0) << c.event;
        EXPECT_EQ(Top(), c.top) << c.event << " mode " << c.mode;
        EXPECT_EQ(GetRunFlags(), c.flags) << c.event << " mode " << c.mode;
        EXPECT_EQ(worldUp, c.worldAfter) << c.event;
        EXPECT_EQ(told, c.told) << c.event;
        if (c.event == kGameEventRestart) {
            EXPECT_EQ(worldsMade, made + 1);
        }
        // Back to a clean state for the next row.
        PostGameEvent(kGameEventGameOver);
        DispatchGameEvent();
        manager_->ReplaceScreen(0);
    }
    // With nothing posted, dispatch returns 1, against 0 when it handled an event.
    EXPECT_EQ(DispatchGameEvent(), 1);
}

// The new control scheme takes effect on resume: the changed mark makes the resume load the
// bindings, seen here as key 6 becoming unbound, and the mark is then cleared.
TEST_F(GameEventsTest, ResumeAfterPauseAppliesChangedControls) {
    Playing();
    PostGameEvent(kGameEventPause);
    DispatchGameEvent();
    ASSERT_EQ(Top(), 511u);
    PlayerSettingsSetControlScheme(1);
    PlayerSettingsSetOptionsChanged(1);
    PostGameEvent(kGameEventResume);
    DispatchGameEvent();
    EXPECT_EQ(Top(), 0u);
    EXPECT_EQ(GetRunFlags(), kRunFlagsPlaying);
    EXPECT_EQ(GetActiveControlBindings().keys[6], kNoKey);
    EXPECT_EQ(PlayerSettingsGetOptionsChanged(), 0);
    EXPECT_EQ(GetUiMode(), 2);
    // Puts the scheme back so that it does not carry over into a later test.
    PlayerSettingsSetControlScheme(0);
}

// There is one pending slot, not a queue: the second post overwrites the pause. One screen, 501,
// shows that 511 was never pushed, and the second dispatch finds nothing left to do.
TEST_F(GameEventsTest, TheLastOfTwoPostsInOnePassIsHandled) {
    Playing();
    PostGameEvent(kGameEventPause);
    PostGameEvent(kGameEventGameOver);
    EXPECT_EQ(DispatchGameEvent(), 0);
    EXPECT_EQ(Top(), 501u);
    EXPECT_EQ(manager_->ScreenCount(), 1);
    EXPECT_EQ(DispatchGameEvent(), 1);
}

TEST_F(GameEventsTest, PushingTheTopScreenOrOneThatCannotBeMadeChangesNothing) {
    Playing();
    ASSERT_NE(PushMenuScreen(511), nullptr);
    EXPECT_EQ(GetRunFlags(), kRunFlagsStoppedGame);
    // Screen 511 is still up, but the flags are put back to playing so that a refused push which
    // still touched them would be noticed.
    SetRunFlags(kRunFlagsPlaying);
    EXPECT_EQ(PushMenuScreen(511), nullptr);
    EXPECT_EQ(PushMenuScreen(514), nullptr);
    EXPECT_EQ(GetRunFlags(), kRunFlagsPlaying);
    EXPECT_EQ(manager_->ScreenCount(), 1);
    CloseMenuScreen();
    EXPECT_EQ(manager_->ScreenCount(), 0);
    EXPECT_EQ(GetRunFlags(), kRunFlagsPlaying);
}

// The take-down hook runs once although no world came up, so clearing up after a failed start goes
// through the same path as ending a game.
TEST_F(GameEventsTest, AWorldThatCannotBeMadeGoesBackToTheMenus) {
    makeWorldWorks = false;
    PostGameEvent(kGameEventStartGame);
    DispatchGameEvent();
    EXPECT_EQ(GetRunFlags(), kRunFlagsMenus);
    EXPECT_EQ(takeDowns, 1);
    EXPECT_FALSE(worldUp);
    EXPECT_EQ(GetUiMode(), 1);
}

// The callback closes the dialog itself but only posts the resume; the game goes on at the next
// dispatch.
TEST_F(GameEventsTest, MessageDialogCallbackResumesAGame) {
    Playing();
    UiScreen* dialog = OpenMessageDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Top(), 515u);
    EXPECT_EQ(MessageDialogCallback(), 1);
    EXPECT_EQ(Top(), 0u);
    EXPECT_EQ(GetPendingGameEvent(), kGameEventResume);
}

// The check also prepares the file: whenever it returns 1, the file is left in place with 0 bytes,
// ready for chunks. A file just written is newer than a 2000 stamp and older than a 2999 one, so
// the year picks the outcome. The partial row has 40 of 100 bytes and is emptied, so a transfer
// starts over instead of continuing.
TEST_F(GameEventsTest, LevelFileNeedsTransfer) {
    struct Case {
        const char* name;
        int bytes; // -1: no file
        std::uint16_t stampYear;
        std::uint32_t expected;
        int transfer;
        std::uintmax_t sizeAfter;
    } cases[] = {
        {"missing", -1, 2000, 0, 1, 0},
        {"older than the host's", 40, 2999, 40, 1, 0},
        {"as new as the host's", 40, 2000, 40, 0, 40},
        {"partial", 40, 2000, 100, 1, 0},
    };
    for (const Case& c : cases) {
        UseDownloadedLevel();
        std::filesystem::remove(LevelFile());
        if (c.bytes >= 0) {
            WriteLevel(static_cast<std::size_t>(c.bytes));
        } else {
            std::filesystem::create_directories(Folder());
        }
        SessionRosterSetDateStamp(GetSessionRoster(), {c.stampYear, 1, 1, 0, 0, 0});
        SessionRosterSetExpectedSize(GetSessionRoster(), c.expected);
        EXPECT_EQ(LevelFileNeedsTransfer(), c.transfer) << c.name;
        ASSERT_TRUE(std::filesystem::exists(LevelFile())) << c.name;
        EXPECT_EQ(std::filesystem::file_size(LevelFile()), c.sizeAfter) << c.name;
    }
    // A file outside the folder is never made or emptied.
    const std::string outside = (dir_ / "Mine.lvl").string();
    std::ofstream(outside) << "keep";
    SessionRosterSetLevelPath(GetSessionRoster(), outside.c_str());
    // The same 2999 stamp forces a transfer for a file in the download folder, so the 0 returned
    // here comes from where the file lies. Its 4 bytes must remain.
    SessionRosterSetDateStamp(GetSessionRoster(), {2999, 1, 1, 0, 0, 0});
    EXPECT_EQ(LevelFileNeedsTransfer(), 0);
    EXPECT_EQ(std::filesystem::file_size(outside), 4u);
}

// The start event is posted three times, and each time the level file decides. The 10 bytes are
// first older than the 2999 stamp, so they are emptied and the dialog opens. Next, 0 of 10 bytes
// keeps the same dialog. Last, 10 bytes newer than the 2000 stamp close it and make the world.
TEST_F(GameEventsTest, ANetworkClientWaitsForTheLevelFileThenPlays) {
    NetSetMode(2);
    UseDownloadedLevel();
    WriteLevel(10);
    SessionRosterSetDateStamp(GetSessionRoster(), {2999, 1, 1, 0, 0, 0});
    PostGameEvent(kGameEventStartGame);
    DispatchGameEvent();
    EXPECT_EQ(Top(), 515u);
    EXPECT_EQ(lines, "Receiving Level:|Host.lvl");
    EXPECT_FALSE(worldUp);
    EXPECT_EQ(std::filesystem::file_size(LevelFile()), 0u);

    // Later chunks: still one dialog.
    SessionRosterSetExpectedSize(GetSessionRoster(), 10);
    PostGameEvent(kGameEventStartGame);
    DispatchGameEvent();
    EXPECT_EQ(manager_->ScreenCount(), 1);

    WriteLevel(10);
    SessionRosterSetDateStamp(GetSessionRoster(), {2000, 1, 1, 0, 0, 0});
    PostGameEvent(kGameEventStartGame);
    DispatchGameEvent();
    EXPECT_TRUE(worldUp);
    EXPECT_EQ(manager_->ScreenCount(), 0);
    EXPECT_EQ(GetRunFlags(), kRunFlagsPlaying);
}

// The host answers the client's request with chunks, which only a download under way takes: the start
// must begin that download, or the client waits behind its dialog for ever.
TEST_F(GameEventsTest, AClientsStartTakesTheChunksOfItsLevelFile) {
    NetSetMode(2);
    UseDownloadedLevel();
    std::filesystem::create_directories(Folder());
    SessionRosterSetExpectedSize(GetSessionRoster(), 3);
    PostGameEvent(kGameEventStartGame);
    DispatchGameEvent();
    EXPECT_EQ(Top(), 515u);
    EXPECT_TRUE(NetLevelDownloadActive());
    // The payload follows the header, so the buffer is the header size plus 3 bytes, which is
    // exactly the expected size: this one chunk completes the file.
    NetMessageBuffer chunk = NetMakeMessage(kNetMsgFileChunk, 1, kNetToOthers, kNetHeaderSize + 3);
    for (std::uint32_t i = 0; i < 3; ++i) {
        chunk.bytes[kNetHeaderSize + i] = std::uint8_t('a' + i);
    }
    NetMessage m = chunk.View();
    NetDispatchGame(&m);
    ASSERT_TRUE(std::filesystem::exists(LevelFile()));
    std::ifstream in(LevelFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc");
    EXPECT_EQ(GetPendingGameEvent(), kGameEventStartGame) << "the whole file starts the game";
    // Ends the download explicitly so that it is not left under way for a later test.
    NetEndLevelDownload();
}

// In single mode going inactive replaces the flags, so 14 becomes 16; in mode 4 it adds the bit,
// so 14 becomes 30 and the game keeps running. Activation brings back the earlier value in both.
TEST_F(GameEventsTest, ActivationKeepsTheRunFlags) {
    struct Case {
        std::uint16_t mode;
        std::uint16_t before;
        std::uint16_t inactive;
    } cases[] = {{kNetModeSingle, 14, 16}, {4, 14, 30}, {kNetModeSingle, 1, 16}};
    for (const Case& c : cases) {
        NetSetMode(c.mode);
        SetRunFlags(c.before);
        GameModeHandler(window_, platform::WM_ACTIVATE, platform::WA_INACTIVE, 0);
        EXPECT_EQ(GetRunFlags(), c.inactive);
        // A repeated deactivation must not save the inactive flags over the remembered ones, or
        // the activation below would restore 16 instead of 14.
        GameModeHandler(window_, platform::WM_ACTIVATE, platform::WA_INACTIVE, 0);
        EXPECT_EQ(GetRunFlags(), c.inactive) << "a second deactivation adds nothing";
        GameModeHandler(window_, platform::WM_ACTIVATE, 1, 0);
        EXPECT_EQ(GetRunFlags(), c.before);
    }
}

// Game over sets new flags while the window is inactive. Activation must then keep those, because
// restoring the saved playing flags would run a game that has ended.
TEST_F(GameEventsTest, AnEventHandledWhileInactiveWins) {
    Playing();
    GameModeHandler(window_, platform::WM_ACTIVATE, platform::WA_INACTIVE, 0);
    ASSERT_EQ(GetRunFlags(), kRunInactive);
    PostGameEvent(kGameEventGameOver);
    DispatchGameEvent();
    GameModeHandler(window_, platform::WM_ACTIVATE, 1, 0);
    EXPECT_EQ(GetRunFlags(), kRunFlagsMenus);
}

TEST_F(GameEventsTest, ChatEntryTakesCharactersAndClosesOnEnterOrEscape) {
    Playing();
    bool open = true;
    std::string typed;
    int closed = 0;
    int cleared = 0;
    GameEventHooks& h = GetGameEventHooks();
    // These hooks refer to locals of this test, so they are valid only until its body returns.
    h.chatOpen = [&] { return open; };
    h.typeIntoChat = [&](char c) { typed += c; };
    h.closeChat = [&] {
        ++closed;
        open = false;
    };
    h.clearChatFlag = [&] { ++cleared; };
    h.chatText = [&] { return typed.c_str(); };
    for (std::uint32_t key : {platform::VK_RETURN, platform::VK_ESCAPE}) {
        open = true;
        // An open chat is marked by the menus bit on top of the playing flags, and closing it must
        // remove just that bit.
        SetRunFlags(kRunFlagsPlaying | kRunMenus);
        EXPECT_EQ(GameModeHandler(window_, platform::WM_CHAR, 'h', 0), 0);
        EXPECT_EQ(GameModeHandler(window_, platform::WM_CHAR, key, 0), 0);
        EXPECT_FALSE(open);
        EXPECT_EQ(GetRunFlags(), kRunFlagsPlaying);
    }
    // One 'h' from each pass and nothing else: the Enter and Escape characters close the chat
    // without being typed into it.
    EXPECT_EQ(typed, "hh");
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(cleared, 2);
}

// A network game's chat entry left open when a screen comes up over the game (the level's end, the
// standings) still takes the typed characters; its Enter or Escape closes it and leaves the screen the menus
// bit for its own pump, so the screen's timer and keys still reach it.
TEST_F(GameEventsTest, AChatClosedUnderAScreenOverTheGameLeavesTheScreenItsPump) {
    bool open = true;
    GameEventHooks& h = GetGameEventHooks();
    h.chatOpen = [&] { return open; };
    h.closeChat = [&] { open = false; };
    h.chatText = [] { return ""; };
    for (std::uint16_t event : {kGameEventLevelEnd9, kGameEventScreen516}) {
        for (std::uint32_t key : {platform::VK_RETURN, platform::VK_ESCAPE}) {
            SCOPED_TRACE(std::to_string(event) + " " + std::to_string(key));
            NetSetMode(4);
            Playing();
            open = true;
            PostGameEvent(event);
            DispatchGameEvent();
            // The flags are read after the screen is up and compared whole after the key, so
            // closing the chat may change no bit at all here, unlike in the test above.
            const std::uint16_t flags = GetRunFlags();
            ASSERT_NE(flags & kRunMenus, 0);
            EXPECT_EQ(GameModeHandler(window_, platform::WM_CHAR, key, 0), 0);
            EXPECT_FALSE(open);
            EXPECT_EQ(GetRunFlags(), flags);
            PostGameEvent(kGameEventGameOver);
            DispatchGameEvent();
            manager_->ReplaceScreen(0);
        }
    }
}

TEST_F(GameEventsTest, EnterWaitsInTheMenusEvenWithALevelSetAndLeaveEndsAGame) {
    // The enter message makes a manager of its own, so the fixture's is released first and its
    // pointer cleared.
    manager_->Release();
    manager_ = nullptr;
    SetRosterLevelSetHooks(fakesets::Hooks());
    SessionRosterSetLevelSet(GetSessionRoster(), GetRosterLevelSetHooks().load(18008));
    ASSERT_NE(SessionRosterGetLevelSet(GetSessionRoster()), nullptr);
    EXPECT_EQ(GameModeHandler(window_, kMsgHandlerEnter, 0, 0), 1);
    // The game starts from its title screen and menus, never straight in a level.
    EXPECT_EQ(GetPendingGameEvent(), 0);
    ASSERT_NE(GetUiManager(), nullptr);
    EXPECT_EQ(GetUiMode(), 1);
    // A value above -1 means the UI tick timer is running.
    EXPECT_GT(WindowTimerRemaining(window_, kUiTickTimer), -1);
    PostGameEvent(kGameEventStartGame);
    DispatchGameEvent();
    EXPECT_TRUE(worldUp);
    EXPECT_EQ(GameModeHandler(window_, kMsgHandlerLeave, 0, 0), 1);
    EXPECT_FALSE(worldUp);
    EXPECT_EQ(GetUiManager(), nullptr);
    // The roster lets go of the level set while the fake hooks are still installed; the live count
    // of 0 then shows that the loaded set was released.
    SessionRosterClear(GetSessionRoster());
    SetRosterLevelSetHooks({});
    EXPECT_EQ(fakesets::Live(), 0);
}

} // namespace
