/*
 * Builds screens and widgets from layout bytes through the editor's factory, and checks which type
 * codes give which class. A test writes its layouts with XuiWriter and adds them under screen
 * numbers, then calls OpenEditorUi, which opens the layouts and creates the factory and manager,
 * and last pushes the screens. Layouts have to be added before that call. The last test needs no
 * UI: it works on the table of widget makers directly.
 */
#include "editor/editor_factory.h"

#include "editor/editor_screens.h"
#include "editor/tests/editor_fixture.h"
#include "engine/ui/message_dialog.h"
#include "engine/ui/ui_labels.h"

namespace {

using namespace edtest;
using fixtures::XuiWriter;

class EditorFactoryTest : public EditorTest {};

// Screen 2000 whose children are a library button, the editor's scroller (library bars around the editor's
// edit view with a library item), a library label, and then a code neither factory knows in place of the
// children's end.
std::vector<std::uint8_t> MixedLayout() {
    XuiWriter w;
    w.Screen(kScreenTypeEditor, {.id = 620, .w = 640, .h = 480}).EndRun().EndProperties();
    w.PlainWidget(kUiKindButton, {.id = 11, .w = 40, .h = 20}).ButtonFields(0);
    w.Widget(kWidgetTypeLevelViewScroller, {.id = kEditorScrollerId, .w = 640, .h = 480}).EndRun().EndProperties();
    w.PlainWidget(kUiKindScrollBar, {.id = kUiChildXBar, .y = 450, .w = 624, .h = 16}).ScrollBarFields(0, 1);
    w.PlainWidget(kUiKindScrollBar, {.id = kUiChildYBar, .x = 624, .w = 16, .h = 440}).ScrollBarFields(0, 2);
    w.Widget(kWidgetTypeLevelEditView, {.id = kUiChildContent, .y = 10, .w = 624, .h = 440});
    w.BoxItem(121, {.id = 0, .w = 40, .h = 54}, 0xFFF, 31, 31, 0).EndRun().EndProperties().EndRun();
    // This EndRun closes the scroller's children, so the scroll view fields come after both bars
    // and the edit view, whose own runs are closed by then.
    w.EndRun().ScrollViewFields(3);
    w.Widget(kUiKindTextLabel, {.id = 12, .w = 80, .h = 12});
    w.TextItem({.id = 0, .w = 80, .h = 12}, 0xFFF, 70, 0, 0).EndRun().EndProperties().EndRun();
    w.Code(4321);
    return w.Data();
}

TEST_F(EditorFactoryTest, ALayoutMixingLibraryAndEditorCodesBuildsEveryWidget) {
    AddLayoutBytes(630, MixedLayout());
    OpenEditorUi();
    // The screen's record carries id 620, yet it is pushed as 630, the number its bytes were added
    // under.
    auto* screen = dynamic_cast<EditorScreen*>(manager_->PushScreen(630));
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(dynamic_cast<Button*>(screen->FindWidget(11)), nullptr);
    EXPECT_NE(dynamic_cast<TextLabel*>(screen->FindWidget(12)), nullptr);
    ASSERT_NE(screen->GetScroller(), nullptr);
    EXPECT_NE(screen->GetScroller()->GetBar(kUiAxisX), nullptr);
    EXPECT_NE(screen->GetScroller()->GetBar(kUiAxisY), nullptr);
    ASSERT_NE(screen->GetEditView(), nullptr);
    EXPECT_NE(screen->GetEditView()->GetCursorPicture(), nullptr);
    // Button 11, the scroller and label 12 make three. The bars and the edit view belong to the
    // scroller and are not counted here, and code 4321 adds no child and does not fail the screen.
    EXPECT_EQ(screen->ChildCount(), 3);
}

TEST_F(EditorFactoryTest, ScreenCodesBuildTheirClassesAndOthersBuildNothing) {
    AddLayoutBytes(1060, fixtures::XuiMessageDialog(70));
    XuiWriter unknown;
    unknown.Screen(3999, {.id = 1, .w = 10, .h = 10}).EndRun().EndProperties().EndRun();
    AddLayout(631, unknown);
    XuiWriter none;
    none.Screen(0xFFFF, {.id = 1, .w = 10, .h = 10}).EndRun().EndProperties().EndRun();
    AddLayout(632, none);
    OpenEditorUi();
    EXPECT_NE(dynamic_cast<MessageDialogScreen*>(manager_->PushScreen(1060)), nullptr);
    EXPECT_NE(dynamic_cast<EditorScreen*>(manager_->PushScreen(620)), nullptr);
    EXPECT_NE(dynamic_cast<EditorInfoScreen*>(manager_->PushScreen(680)), nullptr);
    EXPECT_NE(dynamic_cast<FileMenuScreen*>(manager_->PushScreen(690)), nullptr);
    EXPECT_EQ(manager_->PushScreen(631), nullptr);
    EXPECT_EQ(manager_->PushScreen(632), nullptr);
    // A failed push leaves nothing on the stack: of six pushes, only 1060, 620, 680 and 690
    // remain.
    EXPECT_EQ(manager_->ScreenCount(), 4);
}

TEST_F(EditorFactoryTest, WidgetCodesRegisterWithinTheirRange) {
    // Codes 199 and 264 fall outside the range and are refused with 0, while 263 is accepted
    // below, which makes it the last usable code.
    EXPECT_EQ(RegisterEditorWidget(199, MakeEditorWidget<Widget>), 0);
    EXPECT_EQ(RegisterEditorWidget(264, MakeEditorWidget<Widget>), 0);
    EXPECT_EQ(FindEditorWidgetMaker(199), nullptr);
    EXPECT_NE(FindEditorWidgetMaker(kWidgetTypeLevelViewScroller), nullptr);
    EXPECT_NE(FindEditorWidgetMaker(kWidgetTypeLevelEditView), nullptr);
    EXPECT_EQ(RegisterEditorWidget(263, MakeEditorWidget<Widget>), 1);
    EXPECT_EQ(FindEditorWidgetMaker(263), MakeEditorWidget<Widget>);
    // A null maker is accepted too and empties the slot, so the code is free again when the test
    // ends.
    EXPECT_EQ(RegisterEditorWidget(263, nullptr), 1);
    EXPECT_EQ(FindEditorWidgetMaker(263), nullptr);
}

} // namespace
