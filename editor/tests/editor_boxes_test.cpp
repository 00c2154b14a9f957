/*
 * Tests the editor's message boxes with prepared answers: the test platform answers the next box
 * as told and records its text, title and style. The save hook is replaced by one that counts its
 * calls, keeps its argument and returns a chosen result, so a prompt's outcome can be tied to both
 * the button and the save.
 */
#include "editor/editor_boxes.h"

#include <gtest/gtest.h>

#include "editor/editor_document.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace {

// These are globals because the save hook captures nothing and could not reach members of the
// fixture. SetUp resets them for each test.
int gSaves = 0;
// Starts at a value that neither prompt passes, so a hook that never ran cannot be taken for an
// ask of 0 or 1.
std::uint16_t gLastAsk = 0xFFFF;
std::uint16_t gSaveAnswer = 1;

class EditorBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        EditorDocumentReset();
        gSaves = 0;
        gLastAsk = 0xFFFF;
        gSaveAnswer = 1;
        GetEditorFileHooks().saveLevel = [](std::uint16_t ask) {
            ++gSaves;
            gLastAsk = ask;
            return gSaveAnswer;
        };
    }
    void TearDown() override {
        EditorDocumentReset();
        platform::testing::ResetAll();
    }
    // Needs at least one box to have been shown, as back() on an empty list is undefined.
    static const platform::testing::ShownBox& LastBox() { return platform::testing::ShownBoxes().back(); }
};

TEST_F(EditorBoxesTest, SystemAnswersMapToTheEditorsCodes) {
    // The last two rows are no button codes; anything unknown counts as cancel and gives 1.
    const std::pair<int, std::uint16_t> cases[] = {{platform::IDOK, 4},
                                                   {platform::IDCANCEL, 1},
                                                   {platform::IDABORT, 0},
                                                   {platform::IDRETRY, 5},
                                                   {platform::IDIGNORE, 2},
                                                   {platform::IDYES, 6},
                                                   {platform::IDNO, 3},
                                                   {0, 1},
                                                   {99, 1}};
    for (const auto& [system, editor] : cases) {
        EXPECT_EQ(EditorMapBoxAnswer(system), editor) << system;
        platform::testing::AnswerNextBox(system);
        EXPECT_EQ(EditorMessageBox("text", kEditorBoxTitle, kEditorBoxNotice), editor) << system;
    }
}

TEST_F(EditorBoxesTest, SavePromptNamesTheLevelByItsNamePartAndAnswersByTheChoice) {
    struct Case {
        int answer;
        std::uint16_t saveAnswer;
        std::uint16_t result;
        int saves;
    };
    // Only yes calls the save, and the save's result then becomes the prompt's: a failed save
    // gives 0, just as cancel does. No gives 1 without saving.
    const Case cases[] = {{platform::IDCANCEL, 1, 0, 0},
                          {platform::IDNO, 1, 1, 0},
                          {platform::IDYES, 1, 1, 1},
                          {platform::IDYES, 0, 0, 1}};
    for (const Case& c : cases) {
        gSaves = 0;
        gSaveAnswer = c.saveAnswer;
        platform::testing::AnswerNextBox(c.answer);
        EXPECT_EQ(PromptSaveChanges("levels/deep/Castle.lvl"), c.result) << c.answer;
        EXPECT_EQ(gSaves, c.saves) << c.answer;
        EXPECT_EQ(LastBox().text, "Would you like to save changes to Castle?");
        EXPECT_EQ(LastBox().title, "GP2 Editor");
        EXPECT_EQ(LastBox().style, 0x1033u);
    }
    EXPECT_EQ(gLastAsk, 0);
}

TEST_F(EditorBoxesTest, LargeSelectionGivesTheCountAndTheExcessAndSavesUnderANewName) {
    platform::testing::AnswerNextBox(platform::IDYES);
    EXPECT_EQ(PromptLargeSelection(1200, 1000), 1);
    // The ask argument is 1 here, while the plain save prompt passes 0.
    EXPECT_EQ(gLastAsk, 1);
    EXPECT_EQ(LastBox().style, 0x1133u);
    EXPECT_EQ(LastBox().text,
              "The number of volumes you have selected is quite large.You have selected 1200 which is 200 more than "
              "the maximum number of volumes which can be selected and manipulated safely.\n\nWould you like to save "
              "your work before you continue?");
    platform::testing::AnswerNextBox(platform::IDCANCEL);
    EXPECT_EQ(PromptLargeSelection(1100, 1000), 0);
}

TEST_F(EditorBoxesTest, NoticesAreInformationBoxes) {
    ShowScrollLockNotice(1);
    EXPECT_EQ(LastBox().text, "The scroll field is unlocked.");
    EXPECT_EQ(LastBox().style, 0x1040u);
    ShowScrollLockNotice(0);
    EXPECT_EQ(LastBox().text, "The scroll field is locked.");
}

TEST_F(EditorBoxesTest, StatisticsOfAnEmptyLevelAndOfABox) {
    const CellPoint empty{-1, -1, -1};
    EXPECT_EQ(EditorStatisticsText(0, 0, 0, 1, empty, empty, "Building"),
              "0 volume(s)\n0 bungling(s)\n0 gold\nlevel dimensions:\n\tX = 1\n\tY = 1\n\tZ = 1\nlevel size = 1\n"
              "World: Building\n");
    // Both corners count and may come in either order: X is 20 - 11 + 1 = 10, Y is 15 - 5 + 1 = 11
    // and Z is 14 - 10 + 1 = 5. By the same rule the empty level's equal corners give 1 on each
    // axis.
    EXPECT_EQ(EditorStatisticsText(12, 2, 5, 4096, CellPoint{20, 5, 14}, CellPoint{11, 15, 10}, "Garden"),
              "12 volume(s)\n2 bungling(s)\n5 gold\nlevel dimensions:\n\tX = 10\n\tY = 11\n\tZ = 5\nlevel size = "
              "4096\nWorld: Garden\n");
    ShowStatisticsBox(1, 0, 0, 1, empty, empty, "Building");
    EXPECT_EQ(LastBox().style, 0x1040u);
    EXPECT_EQ(LastBox().text.substr(0, 12), "1 volume(s)\n");
}

} // namespace
