/*
 * Exercises the error reporting module through replacement hooks. The fixture swaps the message
 * box and the process exit for recorders, so a report that would wait for a user or end the
 * program leaves entries in g_boxes and g_exits instead. Recorder can be installed as a category
 * handler or as the default one, and copies the reports it gets into g_seen. The module keeps its
 * hooks, handlers and category table between calls, so each test starts and ends with a reset. The
 * last test leaves the box hook alone and scripts the platform's box instead.
 */
#include "engine/core/error_handler.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/window.h"

namespace {

struct Box {
    std::string text;
    std::string title;
    std::uint32_t style;
};

std::vector<Box> g_boxes;
// The answer RecordBox gives to the next box. It must be set before the report is made, because
// the box is answered inside that call.
int g_answer = platform::IDOK;
std::vector<int> g_exits;
// The copies are shallow: their text and assertion pointers still refer to the reporter's data and
// are valid only as long as that is.
std::vector<ErrorReport> g_seen;

int RecordBox(const std::string& text, const std::string& title, std::uint32_t style) {
    g_boxes.push_back({text, title, style});
    return g_answer;
}

void RecordExit(int code) {
    // Unlike a real exit this returns, so the handler runs on to its own return value and a
    // refused assertion can be checked for both exit code 1 and result 1.
    g_exits.push_back(code);
}

std::int16_t Recorder(ErrorReport* report) {
    g_seen.push_back(*report);
    // The default handler answers 0 or 1 in these tests, so a 7 proves that the report came here
    // and that the handler's answer was passed back unchanged.
    return 7;
}

class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset has to come before the hooks are installed, since it also puts the module back
        // to the platform's box.
        ErrorHandlerReset();
        SetErrorBoxFunction(RecordBox);
        SetErrorExitFunction(RecordExit);
        g_boxes.clear();
        g_exits.clear();
        g_seen.clear();
        g_answer = platform::IDOK;
    }
    void TearDown() override { ErrorHandlerReset(); }
};

ErrorAssertion MakeAssertion(const char* file, std::uint16_t line) {
    // Zeroing the structure is what terminates a name shorter than the field, as the copy below
    // takes only the characters.
    ErrorAssertion a{};
    // The stored name fills all 32 bytes when it is that long, without a terminator.
    std::memcpy(a.file, file, std::min(std::strlen(file), sizeof a.file));
    a.line = line;
    return a;
}

constexpr std::uint32_t kStopOk = platform::MB_TASKMODAL | platform::MB_ICONHAND | platform::MB_OK;
constexpr std::uint32_t kStopYesNo = platform::MB_TASKMODAL | platform::MB_ICONHAND | platform::MB_YESNO;

// Every row runs one report through the default handler with a scripted box answer. The locals
// above the table must outlive the loop, because the reports hold pointers into them.
TEST_F(ErrorHandlerTest, DefaultHandlerTexts) {
    const ErrorAssertion inGame = MakeAssertion("world.cpp", 412);
    // This name has 36 characters, so the copy keeps the first 32 and drops ".cpp". The field then
    // has no terminator, and the expected text ending in "chars_x" shows that the handler stops at
    // the field's end.
    const ErrorAssertion fullName = MakeAssertion("a_source_file_name_of_32_chars_x.cpp", 7);
    const std::string longText(400, 'x');
    struct Case {
        const char* what;
        ErrorReport report;
        int answer; // of the box, when one is shown
        bool boxShown;
        std::string text;
        std::string title;
        std::uint32_t style;
        std::int16_t result;
        bool exited;
    };
    const Case cases[] = {
        {"fatal with text",
         {kErrorFile, kErrorFatal, 6, nullptr, "C:\\GP2\\Config"},
         platform::IDOK,
         true,
         "\nFILE FATAL ERROR: Code 6\n\nC:\\GP2\\Config",
         "Unhandled Error",
         kStopOk,
         1,
         false},
        {"fatal without text",
         {kErrorHandlerFault, kErrorFatal, 9, nullptr, nullptr},
         platform::IDOK,
         true,
         "\nERROR HANDLER FATAL ERROR: Code 9",
         "Unhandled Error",
         kStopOk,
         1,
         false},
        {"unregistered category",
         {77, kErrorFatal, 3, nullptr, nullptr},
         platform::IDOK,
         true,
         "\nUser Category 77 FATAL ERROR: Code 3",
         "Unhandled Error",
         kStopOk,
         1,
         false},
        {"text is not cut",
         {kErrorSound, kErrorFatal, 65535, nullptr, longText.c_str()},
         platform::IDOK,
         true,
         "\nSOUND FATAL ERROR: Code 65535\n\n" + longText,
         "Unhandled Error",
         kStopOk,
         1,
         false},
        {"warning", {kErrorFile, kErrorWarning, 6, nullptr, "x"}, 0, false, "", "", 0, 1, false},
        {"info", {kErrorMemory, kErrorInfo, 1, nullptr, nullptr}, 0, false, "", "", 0, 1, false},
        {"odd level", {kErrorMemory, 9, 1, nullptr, nullptr}, 0, false, "", "", 0, 1, false},
        {"assertion, go on",
         {kErrorProcess, kErrorFatal, kErrorAssertionCode, &inGame, "count < 16"},
         platform::IDYES,
         true,
         "Assertion failure: world.cpp, Line 412\n\ncount < 16\n\n\nContinue anyway?",
         "Assertion Error",
         kStopYesNo,
         0,
         false},
        {"assertion at another level, refused",
         {kErrorProcess, kErrorWarning, kErrorAssertionCode, &fullName, nullptr},
         platform::IDNO,
         true,
         "Assertion failure: a_source_file_name_of_32_chars_x, Line 7\n\n\n\n\nContinue anyway?",
         "Assertion Error",
         kStopYesNo,
         1,
         true},
        {"assertion without information",
         {kErrorProcess, kErrorFatal, kErrorAssertionCode, nullptr, "ignored"},
         platform::IDNO,
         true,
         "Assert failure: NULL Assertion Parameters!\n\nContinue anyway?",
         "Assertion Error",
         kStopYesNo,
         1,
         true},
        {"process code other than an assertion",
         {kErrorProcess, kErrorWarning, 11, nullptr, nullptr},
         0,
         false,
         "",
         "",
         0,
         1,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_boxes.clear();
        g_exits.clear();
        g_answer = c.answer;
        // ReportError takes a pointer it may write through, and the table is const, so each round
        // works on a copy.
        ErrorReport report = c.report;
        EXPECT_EQ(ReportError(&report), c.result);
        // This must stop the test on a mismatch, since the checks below index the first box.
        ASSERT_EQ(g_boxes.size(), c.boxShown ? 1u : 0u);
        if (c.boxShown) {
            EXPECT_EQ(g_boxes[0].text, c.text);
            EXPECT_EQ(g_boxes[0].title, c.title);
            EXPECT_EQ(g_boxes[0].style, c.style);
        }
        EXPECT_EQ(g_exits, c.exited ? std::vector<int>{1} : std::vector<int>{});
    }
    EXPECT_EQ(ReportError(nullptr), 1);
}

TEST_F(ErrorHandlerTest, Names) {
    // 0 and 10 lie just outside the nine built-in names, and 254 and 255 are at the top of the
    // range. All four get a name made from their number.
    const std::pair<ErrorCategory, const char*> categories[] = {
        {1, "SYSTEM"},
        {2, "PROCESS"},
        {3, "MEMORY"},
        {4, "CANVAS"},
        {5, "FILE"},
        {6, "RESOURCE"},
        {7, "DRAWING"},
        {8, "SOUND"},
        {9, "ERROR HANDLER"},
        {0, "User Category 0"},
        {10, "User Category 10"},
        {254, "User Category 254"},
        {255, "User Category 255"},
    };
    for (const auto& [id, name] : categories) {
        EXPECT_EQ(ErrorCategoryName(id), name);
    }
    const std::pair<ErrorLevel, const char*> levels[] = {{0, "FATAL"}, {1, "WARNING"}, {2, "INFO"},
                                                         {3, "DEBUG"}, {4, "LEVEL 4"}, {200, "LEVEL 200"}};
    for (const auto& [level, name] : levels) {
        EXPECT_EQ(ErrorLevelName(level), name);
    }
}

// A category handler adds its text and passes the report on, as the streaming layer does.
std::int16_t StreamLikeHandler(ErrorReport* report) {
    // A text given by the caller wins; the handler fills in only a missing one.
    if (report->text == nullptr) {
        report->text = "STREAM ERROR";
    }
    // The report must go straight to the default handler. Sending it by category again would lead
    // back to this function without end.
    return ReportErrorToDefault(report);
}

TEST_F(ErrorHandlerTest, RegisteredCategoryHandlerAnswersForItsReports) {
    ErrorCategory stream = 0;
    ASSERT_EQ(RegisterErrorCategory(&stream, StreamLikeHandler), 1);
    EXPECT_EQ(stream, kErrorFirstUserCategory);
    ErrorCategory other = 0;
    ASSERT_EQ(RegisterErrorCategory(&other, Recorder), 1);
    EXPECT_EQ(other, 11);

    // The 1 is the default handler's answer, passed back through StreamLikeHandler, and the box
    // carries the text added on the way.
    EXPECT_EQ(ReportErrorCode(stream, kErrorFatal, 4), 1);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "\nUser Category 10 FATAL ERROR: Code 4\n\nSTREAM ERROR");

    EXPECT_EQ(ReportErrorCode(other, kErrorFatal, 5, "t"), 7);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].code, 5);
    // Still the one box from the first report: Recorder did not pass its report on, so the default
    // handler never saw it.
    EXPECT_EQ(g_boxes.size(), 1u);

    // A built-in category can be given a handler too.
    EXPECT_EQ(SetErrorCategoryHandler(kErrorFile, Recorder), nullptr);
    EXPECT_EQ(ReportErrorCode(kErrorFile, kErrorFatal, 2), 7);
    // The call returns the handler it replaces, and passing null removes the current one.
    EXPECT_EQ(SetErrorCategoryHandler(kErrorFile, nullptr), &Recorder);
}

TEST_F(ErrorHandlerTest, CategoryTableHolds245Registrations) {
    SetErrorCategoryHandler(kErrorHandlerFault, Recorder);
    // Ids run from 10 to 10 + 244 = 254, so 255 is not handed out. A null handler is accepted and
    // still uses up an entry.
    for (int i = 0; i < 245; ++i) {
        ErrorCategory id = 0;
        ASSERT_EQ(RegisterErrorCategory(&id, nullptr), 1) << i;
        EXPECT_EQ(id, 10 + i);
    }
    EXPECT_TRUE(g_seen.empty());
    // Starting from 99 shows that a failed registration overwrites the caller's variable with 0.
    ErrorCategory id = 99;
    EXPECT_EQ(RegisterErrorCategory(&id, nullptr), 0);
    EXPECT_EQ(id, 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].category, kErrorHandlerFault);
    EXPECT_EQ(g_seen[0].level, kErrorDebug);
    EXPECT_EQ(g_seen[0].code, kErrorCategoryTableFull);
    EXPECT_EQ(g_seen[0].assertion, nullptr);

    // A freed category is the next one handed out.
    ErrorCategory freed = 100;
    ASSERT_EQ(UnregisterErrorCategory(&freed), 1);
    EXPECT_EQ(freed, 0);
    ASSERT_EQ(RegisterErrorCategory(&id, nullptr), 1);
    EXPECT_EQ(id, 100);
}

TEST_F(ErrorHandlerTest, UnknownCategoriesAreRefusedAndReported) {
    SetErrorCategoryHandler(kErrorHandlerFault, Recorder);
    ErrorCategory registered = 0;
    RegisterErrorCategory(&registered, nullptr);
    // One id of each refused kind: 0, a built-in category, a user id not yet registered (only 10
    // is), and the top value. A refusal leaves the variable as it was, whereas a successful
    // removal sets it to 0.
    for (ErrorCategory id : {ErrorCategory{0}, kErrorFile, ErrorCategory{11}, ErrorCategory{255}}) {
        SCOPED_TRACE(int{id});
        g_seen.clear();
        ErrorCategory variable = id;
        EXPECT_EQ(UnregisterErrorCategory(&variable), 0);
        EXPECT_EQ(variable, id);
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0].code, kErrorUnknownCategory);
    }
    g_seen.clear();
    // Null is also the answer when a valid category had no handler before, so only the fault
    // report tells the two apart.
    EXPECT_EQ(SetErrorCategoryHandler(200, Recorder), nullptr);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].code, kErrorUnknownCategory);
    // The module's own faults are DEBUG reports: the default handler shows nothing.
    SetErrorCategoryHandler(kErrorHandlerFault, nullptr);
    EXPECT_EQ(UnregisterErrorCategory(nullptr), 0);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(ErrorHandlerTest, DefaultHandlerCanBeReplacedAndRestored) {
    EXPECT_EQ(SetDefaultErrorHandler(Recorder), &DefaultErrorHandler);
    EXPECT_EQ(ReportErrorCode(kErrorFile, kErrorFatal, 1), 7);
    EXPECT_TRUE(g_boxes.empty());
    // Passing null brings back DefaultErrorHandler, which the next report shows by raising a box
    // and answering 1.
    EXPECT_EQ(SetDefaultErrorHandler(nullptr), &Recorder);
    EXPECT_EQ(ReportErrorCode(kErrorFile, kErrorFatal, 1), 1);
    EXPECT_EQ(g_boxes.size(), 1u);
}

} // namespace

namespace {

// Without a replacement the boxes go to the platform's, whose headless side takes scripted answers.
TEST(ErrorHandlerPlatformBox, AssertionAnswerComesFromThePlatformBox) {
    ErrorHandlerReset();
    platform::testing::ResetAll();
    // The exit still has to be replaced, because the scripted No leads to it.
    SetErrorExitFunction(RecordExit);
    g_exits.clear();
    platform::testing::AnswerNextBox(platform::IDNO);
    EXPECT_EQ(ReportErrorCode(kErrorProcess, kErrorFatal, kErrorAssertionCode), 1);
    EXPECT_EQ(g_exits, std::vector<int>{1});
    ASSERT_EQ(platform::testing::ShownBoxes().size(), 1u);
    EXPECT_EQ(platform::testing::ShownBoxes()[0].title, "Assertion Error");
    EXPECT_EQ(platform::testing::ShownBoxes()[0].style, kStopYesNo);
    // This test has no fixture, so it undoes its own hook and the platform's recorded boxes.
    ErrorHandlerReset();
    platform::testing::ResetAll();
}

} // namespace
