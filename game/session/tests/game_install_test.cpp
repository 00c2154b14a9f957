#include "game/session/game_install.h"

#include "game/session/tests/install_fixture.h"

namespace {

TEST_F(InstallTest, TheGameReplacesTheShellsStandIns) {
    ExpectStandInsReplaced();
    // A level that goes in play also takes its sounds and its chat entry's menus bit along.
    EXPECT_NE(GetWorldViewHooks().clearPositionalSounds, standInView_.clearPositionalSounds);
    EXPECT_NE(GetWorldViewHooks().closeChatTyping, standInView_.closeChatTyping);
}

} // namespace
