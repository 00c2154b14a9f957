/*
 * Checks message boxes and file dialogs that are answered from a script instead of by a user. A
 * test queues answers, calls the dialog function, then reads back what was recorded. With nothing
 * queued, a box takes its default button and a file dialog counts as cancelled. Queues and records
 * outlive a call, so the fixture resets them before and after each test.
 */
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/window.h"

namespace platform {
namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::ResetAll(); }
    void TearDown() override { testing::ResetAll(); }
};

TEST_F(DialogsTest, UnscriptedBoxesTakeTheDefaultButton) {
    struct Case {
        std::uint32_t style;
        int answer;
    };
    // The style's low bits pick the button set and MB_DEFBUTTON2 or 3 a position in it: the second
    // of Yes and No is IDNO. Icon and modality bits do not change the answer.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL | MB_SYSTEMMODAL | MB_ICONHAND, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // past the set's buttons: the first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageBox("text", "title", c.style), c.answer) << "style " << c.style;
    }
}

TEST_F(DialogsTest, ScriptedAnswersAreTakenInOrderAndBoxesRecorded) {
    testing::AnswerNextBox(IDNO);
    testing::AnswerNextBox(IDRETRY);
    EXPECT_EQ(MessageBox("Change mode?", "Change Video Mode", MB_YESNO | MB_TASKMODAL), IDNO);
    EXPECT_EQ(MessageBox("again", "t", MB_RETRYCANCEL), IDRETRY);
    // Both queued answers are spent, so this box falls back to its default button.
    EXPECT_EQ(MessageBox("", "Glimmerpit2", MB_OK), IDOK);
    const std::vector<testing::ShownBox>& boxes = testing::ShownBoxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Change mode?");
    EXPECT_EQ(boxes[0].title, "Change Video Mode");
    EXPECT_EQ(boxes[0].style, MB_YESNO | MB_TASKMODAL);
    EXPECT_EQ(boxes[0].answer, IDNO);
    EXPECT_EQ(boxes[2].answer, IDOK);
    testing::ClearShownBoxes();
    EXPECT_TRUE(testing::ShownBoxes().empty());
}

TEST_F(DialogsTest, ButtonSets) {
    EXPECT_EQ(MessageBoxButtons(MB_ABORTRETRYIGNORE), (std::vector<int>{IDABORT, IDRETRY, IDIGNORE}));
    EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL), (std::vector<int>{IDYES, IDNO, IDCANCEL}));
    // 0x000F matches no named button set, and the result is a lone OK button.
    EXPECT_EQ(MessageBoxButtons(0x000F), std::vector<int>{IDOK});
}

TEST_F(DialogsTest, FileDialogsAnswerFromTheScriptElseCancel) {
    FileDialogRequest request;
    request.title = "Open Level";
    request.fileName = "new.lvl";
    request.filterPattern = "*.lvl";
    EXPECT_FALSE(FileDialog(request));
    EXPECT_EQ(request.fileName, "new.lvl") << "a cancelled dialog leaves the name";
    testing::AnswerNextFileDialog("/tmp/levels/one.lvl");
    // An empty path scripts a cancel; the third call takes it and returns false.
    testing::AnswerNextFileDialog("");
    EXPECT_TRUE(FileDialog(request));
    EXPECT_EQ(request.fileName, "/tmp/levels/one.lvl");
    EXPECT_FALSE(FileDialog(request));
    ASSERT_EQ(testing::FileDialogRequests().size(), 3u);
    EXPECT_EQ(testing::FileDialogRequests()[0].title, "Open Level");
}

} // namespace
} // namespace platform
