/*
 * Lets a test assemble a screen from single widgets and drive it without a layout file or real
 * keys. The Add functions hang a new widget under a parent and return it for further use, while
 * ScreenTest answers the menus' key queries from a table that the test writes and hands over
 * pending game events one at a time.
 */
#pragma once

// Screens of the game's menus built in code: parts with a text or picture item under the ids a layout
// would give them, and a clean session state around each test.
#include <cstdint>

#include <gtest/gtest.h>

#include "engine/core/memory_handles.h"
#include "engine/ui/ui_items.h"
#include "engine/ui/widget.h"
#include "game/frontend/screen_parts.h"
#include "game/session/main_loop.h"
#include "game/session/net_message.h"
#include "game/session/net_mode.h"
#include "game/session/session_roster.h"
#include "platform/testing.h"

inline Widget* AddTextPart(Widget& parent, std::uint16_t id) {
    auto* w = new Widget(id);
    w->AddItem(new TextItem(0, 0, ""), kUiMaskAlways);
    parent.AddChild(w);
    return w;
}

inline Widget* AddPicturePart(Widget& parent, std::uint16_t id) {
    auto* w = new Widget(id);
    w->AddItem(new ImageItem(0, 0, 0), kUiMaskAlways);
    parent.AddChild(w);
    return w;
}

inline Widget* AddPlainPart(Widget& parent, std::uint16_t id) {
    auto* w = new Widget(id);
    parent.AddChild(w);
    return w;
}

inline const char* TextOf(const Widget& screen, std::uint16_t id) {
    const char* text = GetPartText(screen.FindWidget(id));
    // A null text becomes an empty string, so the result can go straight into a string comparison.
    return text != nullptr ? text : "";
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        ASSERT_EQ(MemHandleInit(200, 50), 1);
        MainLoopReset();
        NetSetMode(kNetModeSingle);
        SessionRosterReset(GetSessionRoster());
        // The mask keeps the index inside the 256 entries; key 0x170, for example, reads entry
        // 0x70.
        SetMenuKeyDownHook([](std::uint32_t key) { return Keys()[key & 0xFF]; });
        for (bool& k : Keys()) {
            k = false;
        }
    }
    void TearDown() override {
        SetMenuKeyDownHook(nullptr);
        SessionRosterClear(GetSessionRoster());
        SessionRosterReset(GetSessionRoster());
        NetSetMode(kNetModeSingle);
        MainLoopReset();
        MemHandleShutdown();
        platform::testing::ResetAll();
    }
    // The table is static and so outlives a single test, which is why SetUp clears it.
    static bool (&Keys())[256] {
        static bool keys[256] = {};
        return keys;
    }
    static std::uint16_t TakeEvent() {
        const std::uint16_t e = GetPendingGameEvent();
        // Clearing after the read means an event is seen once; a second call does not return it
        // again.
        ClearPendingGameEvent();
        return e;
    }
};
