/*
 * Drives a LobbyScreen put together from bare parts, with the network session replaced by
 * callbacks that only log what was asked of them. Make sets the net mode and ids, adds the
 * widgets, opens the screen and empties the log; Join then fills the player table, and Deliver
 * passes network messages in as UI events. The tests read back widgets, roster, pending game event
 * and the logged order of locks and messages. Log, player count and session are global, so SetUp
 * gives every test fresh ones.
 */
#include "game/frontend/lobby_screen.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/frontend/player_slot_widget.h"
#include "game/frontend/tests/screen_fixture.h"
#include "game/session/game_events.h"
#include "game/session/net_directplay.h"
#include "game/session/net_send.h"
#include "game/session/player_settings.h"
#include "game/session/player_table.h"
#include "tools/fixtures/net_messages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One list in call order for two kinds of entry: a lock call adds 1 or 0, a send adds its message
// type. Being static, it can be reached from the session callbacks, which capture nothing.
std::vector<std::uint32_t>& Sent() {
    static std::vector<std::uint32_t> sent;
    return sent;
}

// What the session reports as its player count. It is kept apart from the player table, so Join
// has to raise it along with each record it adds.
int gPlayers = 0;

// Builds a session in which every call succeeds and leaves a trace in Sent(), except countPlayers,
// which only reads gPlayers. The general send logs the type read from the message itself, so
// whatever goes out that way can be told apart in the log too.
LobbySession Recorder() {
    LobbySession s;
    s.lockSession = [](int lock) {
        Sent().push_back(lock != 0 ? 1u : 0u);
        return 1;
    };
    s.countPlayers = [] { return gPlayers; };
    s.sendPlayerTable = [] {
        Sent().push_back(kNetMsgPlayerTable);
        return 1;
    };
    s.sendStartGame = [] {
        Sent().push_back(kNetMsgStartGame);
        return 1;
    };
    s.send = [](NetMessage& m, std::uint16_t) {
        Sent().push_back(NetGetU32(m, kNetTypeOffset));
        return 1;
    };
    return s;
}

PlayerSlotWidget* AddSlot(Widget& screen, std::uint16_t id) {
    // Among equal draw orders the newest child comes first: added last to first.
    auto* slot = new PlayerSlotWidget(id);
    AddTextPart(*slot, 4);
    AddTextPart(*slot, 3);
    AddPlainPart(*slot, 2);
    AddPicturePart(*slot, 1);
    AddPicturePart(*slot, kSlotPictureButton);
    screen.AddChild(slot);
    return slot;
}

class LobbyScreenTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        PlayerTableReset();
        Sent().clear();
        gPlayers = 0;
        GetLobbySession() = Recorder();
    }
    // The null check is for tests that release the screen themselves and clear the pointer. The
    // global session and player table are reset only after the screen is gone.
    void TearDown() override {
        if (screen_ != nullptr) {
            screen_->Release();
        }
        LobbySessionReset();
        PlayerTableReset();
        NetDirectPlayReset();
        ScreenTest::TearDown();
    }
    // A lobby in the given net mode, the local player id 1 and the host id hostId.
    void Make(std::uint16_t netMode, std::uint32_t hostId) {
        // Mode and ids go in before the screen is built and opened, so that both happen under the
        // network state the test asked for.
        NetSetMode(netMode);
        NetSetIds(1, hostId);
        screen_ = new LobbyScreen();
        for (int i = 0; i < 8; ++i) {
            AddSlot(*screen_, std::uint16_t(kLobbyFirstSlot + i));
        }
        for (std::uint16_t id :
             {kLobbyReady, kLobbyStart, kLobbyBack, kLobbyChooseLevel, kLobbyName, kLobbyChatEntry}) {
            AddPlainPart(*screen_, id);
        }
        for (std::uint16_t id : {kLobbySetTitle, kLobbyLevelName}) {
            AddTextPart(*screen_, id);
        }
        for (int i = 0; i < kGameOptionCount; ++i) {
            AddPlainPart(*screen_, std::uint16_t(kLobbyFirstOption + i));
        }
        // The parts can only be looked up once all of them have been added, and opening the screen
        // follows the lookup.
        screen_->FindParts();
        screen_->Opened();
        // Drops whatever opening the screen logged, so a test's expected list holds nothing but
        // its own actions.
        Sent().clear();
    }
    static void Join(std::uint32_t id, const char* name, std::uint16_t ready, std::uint16_t colour = 2) {
        PlayerRecord r;
        r.id = id;
        PlayerRecordSetName(r, name);
        r.character = 1;
        r.colour = colour;
        r.ready = ready;
        // A failed assertion leaves only this helper, before the count is raised; the calling test
        // runs on.
        ASSERT_GE(PlayerTableAdd(r), 0);
        ++gPlayers;
    }
    // Takes the bytes by value because the message merely points into them: they must outlive
    // HandleEvent. The event carries the address of the message as an integer.
    void Deliver(Bytes bytes) {
        NetMessage m{bytes.data(), std::uint32_t(bytes.size())};
        screen_->HandleEvent(UiEvent(kUiBroadcastMessage, nullptr, {}, 0, reinterpret_cast<std::intptr_t>(&m)));
    }

    LobbyScreen* screen_ = nullptr;
};

// The limit is 15 characters, not 12: a name of 15 stays whole, while one of 16 keeps its first 12
// and gains three dots, which makes 15 again. An empty name stays empty.
TEST(LobbyLevelTextTest, LongNamesAreCutAfterTwelveCharacters) {
    struct Case {
        const char* name;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{{"Twenty characters!!!", "Twenty chara..."},
                                           {"Exactly fifteen", "Exactly fifteen"},
                                           {"Sixteen letters!", "Sixteen lett..."},
                                           {"", ""}}) {
        EXPECT_STREQ(LobbyLevelText(c.name).data(), c.shown) << c.name;
    }
}

// Two conditions must hold together: 1 of 1 fails because one player is not enough, and 2 of 3
// fails because somebody is not ready.
TEST(LobbyRulesTest, StartNeedsMoreThanOneReadyAndAllCountedReady) {
    struct Case {
        int ready;
        int counted;
        bool shown;
    };
    for (const Case& c : std::vector<Case>{{0, 0, false}, {1, 1, false}, {2, 2, true}, {2, 3, false}, {4, 4, true}}) {
        EXPECT_EQ(LobbyStartShown(c.ready, c.counted), c.shown) << c.ready << "/" << c.counted;
    }
}

// With option 0 at zero exactly two players can start, so three ready ones are turned down; with
// it at 1 the same three start. A refused start must leave no event, no lock and no message
// behind.
TEST_F(LobbyScreenTest, CooperativeStartsWithTwoAndTheHostSendsTheTableBeforeTheStart) {
    struct Case {
        std::uint16_t option0;
        int players;
        bool starts;
    };
    for (const Case& c : std::vector<Case>{{0, 2, true}, {0, 3, false}, {1, 3, true}}) {
        // Each case runs the fixture's own set-up and tear-down by hand, so that players, log and
        // roster do not carry over.
        SetUp();
        Make(4, 1);
        GetSessionRoster().options[0] = c.option0;
        for (int i = 0; i < c.players; ++i) {
            Join(std::uint32_t(1 + i), ("P" + std::to_string(i)).c_str(), 1);
        }
        screen_->RefreshSlots();
        screen_->Start();
        if (c.starts) {
            EXPECT_EQ(TakeEvent(), kGameEventStartGame);
            // The order matters: the session is locked first, then the table goes out, and the
            // start message comes last, so clients hold the final table when they start.
            EXPECT_EQ(Sent(), (std::vector<std::uint32_t>{1, kNetMsgPlayerTable, kNetMsgStartGame}));
            EXPECT_EQ(SessionRosterGetPlayerCount(GetSessionRoster()), c.players);
            EXPECT_STREQ(SessionRosterGetPlayerInfo(GetSessionRoster(), 1)->GetName(), "P1");
            EXPECT_EQ(NetGetPlayerRecord(1)->ready, 0) << "the host clears every ready flag";
            EXPECT_EQ(screen_->TableShown(), 0);
        } else {
            EXPECT_EQ(TakeEvent(), 0);
            EXPECT_TRUE(Sent().empty());
            EXPECT_EQ(screen_->TableShown(), 1);
        }
        TearDown();
        // The framework calls TearDown once more after the loop; a pointer left here would be
        // released twice.
        screen_ = nullptr;
    }
}

// Slot 1 holds a player, slot 5 is closed and slot 4 is open but empty, which gives three
// different picture frames.
TEST_F(LobbyScreenTest, SlotRefreshShowsRecordsClosedSlotsAndTheStartRule) {
    Make(4, 1);
    Join(1, "Host", 1, 3);
    Join(2, "Guest", 0, 5);
    NetSetSlotOpen(5, 0);
    screen_->RefreshSlots();
    EXPECT_STREQ(TextOf(*screen_->Slot(1), 3), "Guest");
    EXPECT_EQ(screen_->Slot(1)->Info().GetColour(), 5);
    EXPECT_EQ(screen_->Slot(1)->PictureFrame(), 0);
    EXPECT_STREQ(TextOf(*screen_->Slot(5), 3), "CLOSED");
    EXPECT_EQ(screen_->Slot(5)->PictureFrame(), kSlotFrameClosed);
    EXPECT_EQ(screen_->Slot(4)->PictureFrame(), kSlotFrameNoCharacter);
    EXPECT_EQ(screen_->FindWidget(kLobbyStart)->IsVisible(), 0) << "one of two is ready";

    // The argument is a table index, not a player id: 1 is the second record, the guest whose id
    // is 2. Once that copy is stored as ready, both of two are ready and Start appears.
    PlayerRecord guest = *NetGetPlayerRecord(1);
    guest.ready = 1;
    PlayerTableUpdate(guest);
    screen_->RefreshSlots();
    EXPECT_EQ(screen_->FindWidget(kLobbyStart)->IsVisible(), 1);
}

// A chat message becomes a line with the sender's name and a colon, then a line with the text. The
// name comes from the sender's record, so id 77, which never joined, adds nothing.
TEST_F(LobbyScreenTest, ChatFromASlottedSenderAddsTwoLinesOthersNothing) {
    Make(2, 9);
    Join(9, "Host", 0, 3);
    Join(1, "Me", 0, 1);
    screen_->Opened();
    screen_->RefreshSlots();
    Deliver(fixtures::TextBytes(9, 20, 3, 9, 4, "hello"));
    ASSERT_EQ(screen_->Chat().used, 2);
    EXPECT_STREQ(screen_->Chat().lines[0].text.data(), "Host:");
    EXPECT_STREQ(screen_->Chat().lines[1].text.data(), "hello");
    Deliver(fixtures::TextBytes(9, 20, 4, 77, 4, "from nobody"));
    EXPECT_EQ(screen_->Chat().used, 2);
}

// The second message is bad only in its last value, 999, yet its four zeros are not taken either:
// options are accepted as a whole or not at all.
TEST_F(LobbyScreenTest, ADisplayingClientTakesOptionsInRangeOnly) {
    Make(2, 9);
    const std::uint16_t good[5] = {1, 2, 0, 5, 4};
    Deliver(fixtures::GameOptionsBytes(9, 3, good));
    EXPECT_EQ(GetSessionRoster().options, (std::array<std::uint16_t, 5>{1, 2, 0, 5, 4}));
    const std::uint16_t bad[5] = {0, 0, 0, 0, 999};
    Deliver(fixtures::GameOptionsBytes(9, 4, bad));
    EXPECT_EQ(GetSessionRoster().options, (std::array<std::uint16_t, 5>{1, 2, 0, 5, 4}));
}

// Local id 1 differs from host id 9, which makes this side a client. The message alone brings
// about the start event.
TEST_F(LobbyScreenTest, TheStartMessageStartsAClient) {
    Make(2, 9);
    Join(9, "Host", 1);
    Join(1, "Me", 1);
    Deliver(fixtures::NetMessageBytes(kNetMsgStartGame, 9, 20, 5));
    EXPECT_EQ(TakeEvent(), kGameEventStartGame);
    EXPECT_EQ(Sent(), (std::vector<std::uint32_t>{1})) << "a client only locks; the host sends";
}

TEST_F(LobbyScreenTest, OnlyANetworkLobbyTakesChat) {
    const struct {
        std::uint16_t netMode;
        std::uint32_t hostId;
        std::uint16_t enabled;
    } cases[] = {{kNetModeSingle, 0, 0}, {2, 9, 1}, {4, 1, 1}};
    for (const auto& c : cases) {
        Make(c.netMode, c.hostId);
        EXPECT_EQ(screen_->FindWidget(kLobbyChatEntry)->IsEnabled(), c.enabled) << "net mode " << c.netMode;
        // Make builds a new screen for every case, so the old one is released here, and the
        // pointer is cleared for the sake of TearDown.
        screen_->Release();
        screen_ = nullptr;
    }
}

// Without a network Start is visible at once although nobody joined or became ready. The roster
// still ends up with one player, and the session is not even locked.
TEST_F(LobbyScreenTest, SingleplayModeHidesSlotsAndShowsStart) {
    Make(kNetModeSingle, 0);
    EXPECT_EQ(screen_->GetMode(), kLobbyModeSingle);
    EXPECT_EQ(screen_->LocalOnly(), 1);
    EXPECT_EQ(screen_->Slot(0)->IsVisible(), 0);
    EXPECT_EQ(screen_->FindWidget(kLobbyStart)->IsVisible(), 1);
    EXPECT_EQ(screen_->FindWidget(kLobbyReady)->IsVisible(), 0);
    screen_->Start();
    EXPECT_EQ(TakeEvent(), kGameEventStartGame);
    EXPECT_EQ(SessionRosterGetPlayerCount(GetSessionRoster()), 1);
    EXPECT_TRUE(Sent().empty());
}

} // namespace
