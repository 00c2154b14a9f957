/*
 * Checks the game message handler as the editor has it, with messages handed straight to
 * NetDispatchGame and no network between. SetUp clears the roster and the pending event, so a mark
 * or event seen later stems from a delivered message.
 */
#include <gtest/gtest.h>

#include "game/session/main_loop.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_queue.h"
#include "game/session/session_roster.h"
#include "game/session/tests/net_fixture.h"
#include "tools/fixtures/net_messages.h"

namespace {

void Deliver(fixtures::NetBytes bytes) {
    // The message only points into bytes, which lives until this function returns; the queued
    // sound is still there afterwards.
    NetMessage m{bytes.data(), std::uint32_t(bytes.size())};
    NetDispatchGame(&m);
}

class EditorDispatchTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        SessionRosterReset(GetSessionRoster());
        ClearPendingGameEvent();
        NetInstallGameHandler();
    }
    void TearDown() override {
        NetInstallLobbyHandler();
        SessionRosterReset(GetSessionRoster());
        ClearPendingGameEvent();
        NetTest::TearDown();
    }
};

// The editor has no lobby: loaded and begin-play marks are not its business, the host leaving always ends
// the session's game, and sound triggers are only thrown away.
TEST_F(EditorDispatchTest, LobbyMarksAreIgnoredTheHostLeavingEndsAndSoundsAreDropped) {
    static int played = 0;
    NetDispatchHooks hooks;
    // A counting hook is installed on purpose: without one, a count of 0 would prove nothing.
    hooks.playSounds = [](const ChangeRecord*, int) { ++played; };
    SetNetDispatchHooks(hooks);
    Deliver(fixtures::NetMessageBytes(kNetMsgLevelLoaded, 1, 1, 2));
    Deliver(fixtures::NetMessageBytes(kNetMsgBeginPlay, 1, 20, 3));
    EXPECT_EQ(SessionRosterGetStartSignal(GetSessionRoster()), 0);
    Deliver(fixtures::NetMessageBytes(kNetMsgSounds, 1, 0, 4, fixtures::NetBytes(14, 1)));
    EXPECT_EQ(NetQueuedCount(kNetMsgSounds), 1u);
    NetPlaySounds();
    EXPECT_EQ(NetQueuedCount(kNetMsgSounds), 0u);
    EXPECT_EQ(played, 0);
    // The test makes no World and starts no game, yet the event is raised.
    Deliver(fixtures::NetMessageBytes(kNetMsgHostGone, 1, 0, 5));
    EXPECT_EQ(GetPendingGameEvent(), 4);
    SetNetDispatchHooks({});
}

} // namespace
