/*
 * Builds the object inspector screen from generated layout data and clicks its buttons in a small
 * world of three Monks. A click runs through the UI timer to the screen, which changes the
 * inspected Monk, the game view or the pending game event, or calls a developer hook. The hooks
 * are replaced by ones that write to gCalls, so a test can check both the calls and their order.
 * View, hooks and main loop are global state, reset before and after each test.
 */
#include "game/session/object_inspector.h"

#include <string>
#include <vector>

#include "engine/ui/tests/library_fixture.h"
#include "game/session/dev_keys.h"
#include "game/session/game_events.h"
#include "game/session/game_view.h"
#include "game/session/main_loop.h"
#include "game/world/character.h"
#include "game/world/character_list.h"
#include "game/world/world.h"
#include "tools/fixtures/xui_writer.h"

namespace {

using namespace uitest;

constexpr std::int16_t kInspectorNumber = 514;

std::vector<std::string> gCalls;

// The program's factory as the game's will be: the inspector by its ScreenType, the rest by the base.
class InspectorFactory : public TestFactory {
public:
    // Reading the type code moves the stream on. The inspector is built from behind the code, but
    // the base factory reads it again, so it has to be given back first.
    UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap) override {
        if (UiReadU16(stream, swap) == kScreenTypeObjectInspector) {
            return MakeObjectInspectorScreen(stream, swap);
        }
        UiGiveBackCode(stream);
        return TestFactory::CreateScreen(stream, swap);
    }
};

class ObjectInspectorTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        DevKeysReset();
        GameViewReset();
        MainLoopReset();
        gCalls.clear();
        AddLayoutBytes(kInspectorNumber, fixtures::XuiObjectInspector(kFontId, kPackId, 0));
        // The same layout in the other byte order, under the next number.
        AddLayoutBytes(kInspectorNumber + 1, fixtures::XuiObjectInspector(kFontId, kPackId, 0, true));
        OpenLayouts();
        // The factory is exchanged before the manager is made and any screen is pushed, since the
        // base one cannot build the inspector.
        delete factory_;
        factory_ = new InspectorFactory;
        manager_ = new UiManager;
        DevKeyHooks& h = GetDevKeyHooks();
        h.setControlledCharacter = [](std::uint16_t id) { gCalls.push_back("control " + std::to_string(id)); };
        h.showMonkPath = [](std::uint16_t id, bool on) {
            gCalls.push_back("path " + std::to_string(id) + (on ? " on" : " off"));
        };
        world_ = NewWorld();
        ASSERT_NE(world_, nullptr);
        for (std::uint16_t id : {100, 101, 102}) {
            auto* monk = new Character;
            monk->id = id;
            monk->kind = 3;
            monk->position = {static_cast<std::int16_t>(id - 90), 2, 7};
            ASSERT_EQ(world_->actors->Insert(monk), 1);
        }
        // The player is id 0, the value that Resume hands control and view back to.
        SetLocalCharacterId(0);
    }
    void TearDown() override {
        DeleteWorld(world_);
        DevKeysReset();
        GameViewReset();
        MainLoopReset();
        LibraryTest::TearDown();
    }
    ObjectInspectorScreen* Push(std::int16_t number) {
        // The cast gives null when the factory built some other kind of screen, which the tests
        // then catch.
        return dynamic_cast<ObjectInspectorScreen*>(manager_->PushScreen(number));
    }
    // A press as a click: the button goes down and comes up on the UI's timer.
    void Click(ObjectInspectorScreen* screen, std::uint16_t id) {
        screen->PressWidget(id);
        // Runs one tick more than the countdown, so the button has come up and acted before the
        // click returns.
        for (int tick = 0; tick <= kUiPressCountdown; ++tick) {
            Send(platform::WM_TIMER, kUiTickTimer);
        }
    }
    static std::string Line(ObjectInspectorScreen* screen, int n) {
        const char* text = screen->GetLine(n)->Text().GetText();
        // A line without text may give null, from which a std::string cannot be built.
        return text != nullptr ? text : "";
    }
    World* world_ = nullptr;
};

TEST_F(ObjectInspectorTest, TheLayoutBuildsTheScreenWithItsFiveLinesInBothByteOrders) {
    // An initializer list needs a single type, and adding 1 turns the number into an int, hence
    // the conversion.
    for (std::int16_t number : {kInspectorNumber, std::int16_t(kInspectorNumber + 1)}) {
        SCOPED_TRACE(number);
        ObjectInspectorScreen* screen = Push(number);
        ASSERT_NE(screen, nullptr);
        for (int n = 0; n < kInspectorLines; ++n) {
            ASSERT_NE(screen->GetLine(n), nullptr) << n;
            EXPECT_EQ(Line(screen, n), "") << "nobody inspected yet";
        }
        EXPECT_EQ(screen->GetLine(kInspectorLines), nullptr);
        manager_->PopScreen();
    }
}

TEST_F(ObjectInspectorTest, TheButtonsStepControlAnimateShowThePathAndResume) {
    ObjectInspectorScreen* screen = Push(kInspectorNumber);
    ASSERT_NE(screen, nullptr);
    Click(screen, kInspectorPrevious);
    EXPECT_EQ(Line(screen, 0), "102") << "from nobody, back wraps to the last Monk";
    // Steps on from 102 and wraps to the first Monk, the counterpart of the wrap just before.
    Click(screen, kInspectorNext);
    EXPECT_EQ(Line(screen, 0), "100");
    EXPECT_EQ(Line(screen, 3), "C = 10 2 7");
    EXPECT_TRUE(GameViewIsFollowing(100));

    Click(screen, kInspectorAnimate);
    // The animation is queued on the character itself, so it leaves no entry in gCalls.
    EXPECT_EQ(CharacterListFindById(*world_->actors, 100)->queuedAnimation, kInspectorAnimation);
    // The path button is a switch: the first click turns the path on, the second off.
    Click(screen, kInspectorPath);
    Click(screen, kInspectorPath);
    Click(screen, kInspectorControl);
    Click(screen, kInspectorResume);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"path 100 on", "path 100 off", "control 100", "control 0"}));
    EXPECT_TRUE(GameViewIsFollowing(0)) << "the view goes back to the player";
    EXPECT_EQ(GetPendingGameEvent(), kGameEventResume);
}

} // namespace
