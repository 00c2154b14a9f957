/*
 * Feeds hand-built layout records to the game's UI factory and checks the class, id and children
 * of what comes back, once in little-endian and once in big-endian form. XuiWriter produces the
 * bytes, Open or Raw wraps them in a memory stream, and CreateScreen or CreateWidget reads that
 * stream with a swap flag that has to match the writer's byte order. Objects taken straight from
 * the factory are given back with Release. The last test looks at the factory's registration as
 * the current one instead of at its products.
 */
#include "game/frontend/game_ui_factory.h"

#include <typeinfo>

#include "engine/ui/ui_buttons.h"
#include "game/frontend/best_times_screen.h"
#include "game/frontend/controls_screen.h"
#include "game/frontend/key_binding_widget.h"
#include "game/frontend/lobby_screen.h"
#include "game/frontend/main_menu_screen.h"
#include "game/frontend/options_screen.h"
#include "game/frontend/pause_menu_screen.h"
#include "game/frontend/player_slot_widget.h"
#include "game/frontend/tests/front_end_fixture.h"
#include "game/frontend/title_movie_screen.h"
#include "game/session/object_inspector.h"
#include "tools/fixtures/xui_writer.h"

namespace {

using fetest::FrontEndTest;

class GameUiFactoryTest : public FrontEndTest {
protected:
    void SetUp() override {
        FrontEndTest::SetUp();
        Start();
    }
    // The bytes after the layout's tag, as LoadUiLayout hands them over.
    static ByteStream Open(const std::vector<std::uint8_t>& bytes) {
        ByteStream stream;
        // The tag takes four bytes, so the start moves on by 4 and the length shrinks by 4: a
        // 60-byte layout gives a 56-byte stream.
        ByteStreamOpenMemory(stream, bytes.data() + 4, bytes.size() - 4);
        return stream;
    }
    // Bytes without a tag: a record as a factory meets it inside a layout.
    static ByteStream Raw(const std::vector<std::uint8_t>& bytes) {
        ByteStream stream;
        ByteStreamOpenMemory(stream, bytes.data(), bytes.size());
        return stream;
    }
};

TEST_F(GameUiFactoryTest, EachScreenTypeBuildsItsClassInBothByteOrders) {
    // The dialog's class name is compared as text: its header and the game events' header cannot meet in
    // one file.
    const struct {
        std::uint16_t type;
        std::string built;
    } cases[] = {
        {kScreenTypeMainMenu, typeid(MainMenuScreen).name()},
        {kScreenTypeOptions, typeid(OptionsScreen).name()},
        {kScreenTypeControls, typeid(ControlsScreen).name()},
        {kScreenTypeTitleMovie, typeid(TitleMovieScreen).name()},
        {kScreenTypeObjectInspector, typeid(ObjectInspectorScreen).name()},
        {1060, "MessageDialogScreen"},
        {kScreenTypeLobby, typeid(LobbyScreen).name()},
        {kScreenTypePauseMenu, typeid(PauseMenuScreen).name()},
        {kScreenTypeBestTimes, typeid(BestTimesScreen).name()},
    };
    for (bool big : {false, true}) {
        for (const auto& c : cases) {
            fixtures::XuiWriter w(big);
            w.Screen(c.type, {.id = 7, .w = 640, .h = 480}).EndRun().EndProperties();
            // The key binding is written between the screen's properties and the screen's closing
            // EndRun, which makes it a child. Its own last EndRun closes an empty run of children.
            w.Widget(kWidgetTypeKeyBinding, {.id = 8, .w = 20, .h = 10}).EndRun().EndProperties().EndRun();
            w.EndRun();
            ByteStream stream = Open(w.Data());
            UiScreen* screen = gameFactory_->CreateScreen(stream, big ? 1 : 0);
            ASSERT_NE(screen, nullptr) << c.type << (big ? " big" : " little");
            // A substring search is needed for the dialog row, because name() may decorate the
            // class name, as in "19MessageDialogScreen". The rows made with typeid pass the same
            // search with their full name.
            EXPECT_NE(std::string(typeid(*screen).name()).find(c.built), std::string::npos) << c.type;
            EXPECT_EQ(screen->GetId(), 7);
            // dynamic_cast turns null into null, so this one check fails both for a missing child
            // and for a child of another class.
            EXPECT_NE(dynamic_cast<KeyBindingWidget*>(screen->FindWidget(8)), nullptr) << c.type;
            // The stream starts after the tag, so its end position is the written size less 4. A
            // smaller value would mean that some of the record was left unread.
            EXPECT_EQ(ByteStreamTell(stream), static_cast<std::int32_t>(w.Size() - 4)) << "the whole record is read";
            screen->Release();
        }
    }
}

TEST_F(GameUiFactoryTest, NoneBuildsNothingAndOtherCodesGoBackToTheBase) {
    for (bool big : {false, true}) {
        const std::uint16_t swap = big ? 1 : 0;
        fixtures::XuiWriter none(big);
        // 0xFFFF reads the same with its bytes swapped, so "none" is recognised under either swap
        // flag.
        none.Code(0xFFFF);
        ByteStream s1 = Raw(none.Data());
        EXPECT_EQ(gameFactory_->CreateScreen(s1, swap), nullptr);
        // A second stream is opened because CreateScreen may already have moved the first one past
        // the code.
        ByteStream s2 = Raw(none.Data());
        EXPECT_EQ(gameFactory_->CreateWidget(s2, swap), nullptr);
        // A screen code the game does not build reaches the base, which reads the code again and builds none.
        for (std::uint16_t type : {std::uint16_t(3000)}) {
            fixtures::XuiWriter w(big);
            // The second code is a marker that has to stay unread. If the game's factory did not
            // step back before handing over, the base would take 0x1234 for the type and the
            // position would end at 4 instead of 2.
            w.Code(type).Code(0x1234);
            ByteStream stream = Raw(w.Data());
            EXPECT_EQ(gameFactory_->CreateScreen(stream, swap), nullptr) << type;
            EXPECT_EQ(ByteStreamTell(stream), 2) << type;
        }
        // A library widget code is built by the library's factory from the same bytes.
        fixtures::XuiWriter button(big);
        // The button's own fields follow the part that all widgets share, so the style of 1 comes
        // back right only if the shared part was read to its exact end.
        button.Widget(22, {.id = 44, .w = 30, .h = 12}).EndRun().EndProperties().EndRun().ButtonFields(1);
        ByteStream stream = Raw(button.Data());
        UiObject* built = gameFactory_->CreateWidget(stream, swap);
        ASSERT_NE(built, nullptr);
        auto* asButton = dynamic_cast<Button*>(built);
        ASSERT_NE(asButton, nullptr);
        EXPECT_EQ(asButton->GetId(), 44);
        EXPECT_EQ(asButton->GetStyle(), 1u);
        built->Release();
        // The player slot is the game's own widget.
        fixtures::XuiWriter slot(big);
        slot.PlainWidget(kWidgetTypePlayerSlot, {.id = 3});
        ByteStream s3 = Raw(slot.Data());
        UiObject* slotBuilt = gameFactory_->CreateWidget(s3, swap);
        // An EXPECT lets the test go on to Release when the class is wrong, which is why the null
        // check below is needed.
        EXPECT_NE(dynamic_cast<PlayerSlotWidget*>(slotBuilt), nullptr);
        if (slotBuilt != nullptr) {
            slotBuilt->Release();
        }
    }
}

TEST_F(GameUiFactoryTest, TheFactoryIsTheCurrentOneWhileItLives) {
    EXPECT_EQ(GetUiFactory(), gameFactory_.get());
    EXPECT_NE(Show(501), nullptr);
    EXPECT_NE(TopAs<MainMenuScreen>(), nullptr);
    // The main menu is replaced while its factory still exists. After that reset() destroys the
    // factory, which has to clear the current pointer too, or GetUiFactory would return a dangling
    // one.
    manager_->ReplaceScreen(0);
    gameFactory_.reset();
    EXPECT_EQ(GetUiFactory(), nullptr);
}

} // namespace
