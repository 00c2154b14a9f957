/*
 * Proves that InstallGameCore really swaps the engine's default callbacks for the game's.
 * ExpectStandInsReplaced resets the app layers and World hooks, notes what sits in them, installs,
 * and compares. Two std::function objects cannot be compared with each other, so the type of the
 * stored target serves as its identity. The install changes global state, which TearDown puts back
 * for the next test.
 */
#pragma once

// Both programs start by putting their own core, network pump and cursor in the shell's place, and the
// World's sounds and background pass behind its hooks; the shell's stand-ins only serve a bare shell.
#include <iterator>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/app_layers.h"
#include "game/session/game_core.h"
#include "game/session/game_events.h"
#include "game/session/game_install.h"
#include "game/session/main_loop.h"
#include "game/session/net_dispatch.h"
#include "game/session/net_session.h"
#include "game/world/world.h"

class InstallTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetNetDispatchHooks({});
        ResetWorldPartHooks();
        NetSessionReset();
        GameEventsReset();
        GameCoreReset();
        MainLoopReset();
        AppLayersReset();
    }

    void ExpectStandInsReplaced() {
        AppLayersReset();
        ResetWorldPartHooks();
        AppLayers& l = GetAppLayers();
        using TypeOf = const std::type_info& (*)(AppLayers&);
        struct Layer {
            const char* name;
            TypeOf type;
        };
        const Layer layers[] = {
            {"startGameCore", [](AppLayers& a) -> const std::type_info& { return a.startGameCore.target_type(); }},
            {"stopGameCore", [](AppLayers& a) -> const std::type_info& { return a.stopGameCore.target_type(); }},
            {"setArrowCursor", [](AppLayers& a) -> const std::type_info& { return a.setArrowCursor.target_type(); }},
            {"netPump", [](AppLayers& a) -> const std::type_info& { return a.netPump.target_type(); }},
        };
        // The type_info objects live until the program ends, so these pointers stay good after the
        // install has replaced the callbacks they were read from.
        std::vector<const std::type_info*> standIns;
        for (const Layer& layer : layers) {
            standIns.push_back(&layer.type(l));
        }
        standInView_ = GetWorldViewHooks();
        InstallGameCore();
        for (std::size_t i = 0; i < std::size(layers); ++i) {
            EXPECT_NE(layers[i].type(l), *standIns[i]) << layers[i].name;
        }
        // This hook is compared with the value noted before the install; playSounds below is only
        // checked for being set, as nothing was noted for it.
        EXPECT_NE(GetWorldViewHooks().pumpBackground, standInView_.pumpBackground);
        EXPECT_NE(GetNetDispatchHooks().playSounds, nullptr);
    }

    WorldViewHooks standInView_;
};
