#include "game/session/game_install.h"

#include "game/session/tests/install_fixture.h"

namespace {

TEST_F(InstallTest, TheEditorReplacesTheShellsStandIns) {
    ExpectStandInsReplaced();
}

} // namespace
