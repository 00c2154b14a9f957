/*
 * Runs the message dialog from pushed layout to reported answer. The fixture writes three layouts,
 * 1060, its big-endian twin 1061 and 1062 with a wrong line part, and a factory that knows the
 * dialog's screen type builds them when the manager pushes one. Key and timer messages, or click
 * events handed over directly, then lead to the callback, whose button numbers collect in a static
 * list. SetUp clears that list and the redraw count, since both outlive a single test.
 */
#include "engine/ui/message_dialog.h"

#include <vector>

#include "engine/ui/tests/library_fixture.h"

namespace {

using namespace uitest;
using fixtures::XuiObject;
using fixtures::XuiWriter;

// Record is a free function with no access to the test object, so the answers are kept in a
// function static.
std::vector<int>& Answers() {
    static std::vector<int> answers;
    return answers;
}
void Record(std::uint16_t button, std::uint32_t reserved) {
    // A nonzero second argument is stored as -1, which matches no button number and so fails the
    // comparison of answers.
    Answers().push_back(reserved == 0 ? button : -1);
}
int gRedraws = 0;
void CountRedraw() {
    ++gRedraws;
}

class DialogFactory : public TestFactory {
public:
    UiScreen* CreateScreen(ByteStream& stream, std::uint16_t swap) override {
        if (UiReadU16(stream, swap) == kScreenTypeMessageDialog) {
            return UiMakeScreen<MessageDialogScreen>(stream, swap);
        }
        // The type code has already been read, so it is put back before the base factory takes
        // over; otherwise that would start reading past it.
        UiGiveBackCode(stream);
        return TestFactory::CreateScreen(stream, swap);
    }
};

// The dialog's layout; with wrongLine its second line is a plain widget.
XuiWriter DialogLayout(bool big, bool wrongLine) {
    XuiWriter w(big);
    w.Screen(kScreenTypeMessageDialog, {.id = 1060, .w = 300, .h = 120}).EndRun().EndProperties();
    w.PlainWidget(kWidgetTypeWidget, {.id = kDialogTextPart, .w = 300, .h = 60});
    for (std::uint16_t i = 0; i < kDialogButtonCount; ++i) {
        // The buttons stand at x = 10, 100 and 190, each 80 wide, so the last ends at 270 inside
        // the 300 wide screen.
        w.Widget(
            kUiKindButton,
            {.id = std::uint16_t(kDialogFirstButton + i), .x = std::int16_t(10 + 90 * i), .y = 80, .w = 80, .h = 30});
        for (std::uint16_t state = 0; state < 3; ++state) {
            // Items 0, 1 and 2 get one bit each: 0x20, 0x40 and 0x80. The ids matter later, when
            // the button test finds the images by them.
            w.ImageItem({.id = state}, std::uint16_t(0x20 << state), 0, 0);
        }
        w.EndRun().EndProperties().EndRun().ButtonFields(kButtonPush);
    }
    for (std::uint16_t l = 0; l < kDialogLineCount; ++l) {
        const XuiObject line{.id = std::uint16_t(kDialogFirstLine + l), .y = std::int16_t(20 * l), .w = 300, .h = 20};
        if (wrongLine && l == 1) {
            // The widget keeps the line's id and rectangle, so only its class is wrong.
            w.PlainWidget(kWidgetTypeWidget, line);
            continue;
        }
        w.Widget(kUiKindTextLabel, line).TextItem({.id = 0}, 0xFFF, kFontId, 0, 0).EndRun().EndProperties().EndRun();
    }
    w.EndRun();
    return w;
}

class MessageDialogTest : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Answers().clear();
        gRedraws = 0;
        SetMessageDialogRedrawHook(CountRedraw);
        AddLayout(1060, DialogLayout(false, false));
        AddLayout(1061, DialogLayout(true, false));
        AddLayout(1062, DialogLayout(false, true));
        // The layouts must be in the list before it is opened, so the three dialogs are added
        // first.
        OpenLayouts();
        // The base SetUp has already made a plain TestFactory, which is freed before the pointer
        // is overwritten.
        delete factory_;
        factory_ = new DialogFactory;
        manager_ = new UiManager;
    }
    void TearDown() override {
        SetMessageDialogRedrawHook(nullptr);
        LibraryTest::TearDown();
    }
    MessageDialogScreen* Push(std::int16_t number) {
        // Null means either that the push failed or that the screen is of another class.
        return dynamic_cast<MessageDialogScreen*>(manager_->PushScreen(number));
    }
};

TEST_F(MessageDialogTest, HotkeysPressTheirButtonAndTheCallbackFollowsTheRelease) {
    for (std::int16_t number : {1060, 1061}) {
        SCOPED_TRACE(number);
        Answers().clear();
        MessageDialogScreen* dialog = Push(number);
        ASSERT_NE(dialog, nullptr);
        // One redraw per push: the count is 1 after 1060 and 2 after 1061, so popping the first
        // dialog added none.
        EXPECT_EQ(gRedraws, number == 1060 ? 1 : 2) << "the game view is redrawn under the dialog";
        dialog->SetMessageDialogHotkeys('y', 'n', 0);
        dialog->SetMessageDialogCallback(Record);
        for (char key : {'y', 'n'}) {
            Send(platform::WM_CHAR, platform::WPARAM(key));
            Widget* pressed = dialog->GetPressedWidget();
            ASSERT_NE(pressed, nullptr);
            EXPECT_EQ(pressed->GetId(), kDialogFirstButton + (key == 'y' ? 0 : 1));
            EXPECT_EQ(pressed->GetVisualState(), kUiVisualDown);
            // After kUiPressCountdown ticks the answer is still outstanding; the one further tick
            // below releases the button and delivers it. For 'n' the list already holds the answer
            // to 'y', hence the expected size of 1.
            for (int tick = 0; tick < kUiPressCountdown; ++tick) {
                Send(platform::WM_TIMER, kUiTickTimer);
            }
            EXPECT_EQ(Answers().size(), key == 'y' ? 0u : 1u) << "no answer before the release";
            Send(platform::WM_TIMER, kUiTickTimer);
        }
        EXPECT_EQ(Answers(), (std::vector<int>{0, 1}));
        // A key that is no hotkey still returns 1, but presses nothing.
        EXPECT_EQ(dialog->Char(UiEvent(platform::WM_CHAR, nullptr, Point16{}, 'x', 0)), 1);
        EXPECT_EQ(dialog->GetPressedWidget(), nullptr);
        manager_->PopScreen();
    }
}

TEST_F(MessageDialogTest, ButtonsTakeAPackAndThreeFramesOrHide) {
    MessageDialogScreen* dialog = Push(1060);
    ASSERT_NE(dialog, nullptr);
    // The arguments are a pack and first frame for each button in turn. Button 0 starts at frame
    // 3, so its three images show 3, 4 and 5, the last frames of the pack; a pack of 0 hides the
    // other two.
    dialog->SetMessageDialogButtons(kPackId, 3, 0, 0, 0, 0);
    Widget* first = dialog->GetButton(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->IsVisible(), 1);
    for (std::uint16_t id = 0; id < 3; ++id) {
        auto* image = dynamic_cast<ImageItem*>(first->FindItem(id));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetPackId(), kPackId);
        EXPECT_EQ(image->GetFrame(), 3 + id);
        EXPECT_NE(image->GetPack(), 0u);
    }
    EXPECT_EQ(dialog->GetButton(1)->IsVisible(), 0);
    EXPECT_EQ(dialog->GetButton(2)->IsVisible(), 0);
}

TEST_F(MessageDialogTest, ALineAloneHidesTheTextPartAndLeavesTheOtherLine) {
    MessageDialogScreen* dialog = Push(1060);
    ASSERT_NE(dialog, nullptr);
    dialog->SetMessageDialogLine(1, "second line");
    EXPECT_EQ(dialog->GetTextPart()->IsVisible(), 0);
    EXPECT_STREQ(dialog->GetLine(1)->Text().GetText(), "second line");
    EXPECT_EQ(dialog->GetLine(1)->IsVisible(), 1);
    EXPECT_EQ(dialog->GetLine(0)->Text().GetText(), nullptr);
    EXPECT_EQ(dialog->GetLine(0)->IsVisible(), 1);
    // No expectation follows; the call only has to return without harm.
    dialog->SetMessageDialogLine(2, "no such line");
}

TEST_F(MessageDialogTest, APartOfTheWrongClassCountsAsMissing) {
    MessageDialogScreen* dialog = Push(1062);
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->GetLine(0), nullptr);
    EXPECT_EQ(dialog->GetLine(1), nullptr);
    dialog->SetMessageDialogLine(1, "ignored");
    // The text part is hidden even though the line it should make room for is missing and its text
    // goes nowhere.
    EXPECT_EQ(dialog->GetTextPart()->IsVisible(), 0);
}

TEST_F(MessageDialogTest, AClickWithoutACallbackOrFromAnotherWidgetAnswersNothing) {
    MessageDialogScreen* dialog = Push(1060);
    ASSERT_NE(dialog, nullptr);
    // This click comes before a callback is set. It is dropped, not kept for later, as the list is
    // still empty once Record is in place.
    dialog->HandleEvent(UiEvent(kUiClicked, dialog->GetButton(2), Point16{}, 0, 0));
    dialog->SetMessageDialogCallback(Record);
    dialog->HandleEvent(UiEvent(kUiClicked, dialog->GetTextPart(), Point16{}, 0, 0));
    EXPECT_EQ(dialog->HandleEvent(UiEvent(kUiClicked, nullptr, Point16{}, 0, 0)), 0);
    EXPECT_TRUE(Answers().empty());
    // The same click now answers 2, which shows that the silence above came from the missing
    // callback and not from the event.
    dialog->HandleEvent(UiEvent(kUiClicked, dialog->GetButton(2), Point16{}, 0, 0));
    EXPECT_EQ(Answers(), (std::vector<int>{2}));
}

} // namespace
