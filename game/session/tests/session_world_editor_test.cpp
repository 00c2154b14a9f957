#include "game/session/session_world.h"

#include <gtest/gtest.h>

#include "engine/core/memory_handles.h"
#include "game/session/game_events.h"
#include "game/session/main_loop.h"
#include "game/world/world.h"

namespace {

class EditorSessionWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(MemHandleInit(256, 64), 1);
        MainLoopReset();
        GameEventsReset();
        InstallSessionWorld();
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
    }
    void TearDown() override {
        DeleteWorld(world_);
        ResetWorldPartHooks();
        GameEventsReset();
        MemHandleShutdown();
    }
    World* world_ = nullptr;
};

// The editor's pump runs on the menus bit: a level replaced in the editor leaves the run flags alone.
TEST_F(EditorSessionWorldTest, ALevelThatGoesKeepsTheEditorsRunFlags) {
    SetRunFlags(kRunFlagsEditor);
    WorldFreeObjectLists(*world_);
    EXPECT_EQ(GetRunFlags(), kRunFlagsEditor);
}

} // namespace
