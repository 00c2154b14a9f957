/*
 * Runs WinMain and the start-up checks behind it on a headless platform. The tests steer a run
 * through the hooks of GetAppLayers, the platform's test settings and the queued answers to
 * message boxes, then look at the result code, the boxes shown and the log of layer calls. An
 * early refusal is told from a real start by that log: it stays empty if no layer was reached.
 * StartupCheck and CheckEnvironment are also called directly, to try directory, display and memory
 * edges without a whole run. Tables call Fresh before each row, since boxes, log and layers are
 * shared state.
 */
#include "engine/ui/app_entry.h"

#include <functional>
#include <optional>

#include "engine/core/resource_manager.h"
#include "engine/display/direct_draw.h"
#include "platform/backend.h"

#include "engine/ui/tests/shell_fixture.h"

namespace {

class AppEntryTest : public ShellTest {};

// The test takes the "GP2Mapping" instance name itself, so WinMain finds the name in use and
// behaves as the second copy. That ending is a result of 0, the same as a normal run, which is why
// the box, the empty log and the missing window are checked too.
TEST_F(AppEntryTest, ASecondCopyShowsTheOneCopyBoxAndEndsBeforeAnyWindow) {
    ASSERT_EQ(platform::AcquireSingleInstance("GP2Mapping"), platform::InstanceResult::kFirst);
    RecordLayers();
    EXPECT_EQ(WinMain(1, 0, "", 1), 0);
    const auto& boxes = platform::testing::ShownBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Only one version of the game or editor can be running at the same time.");
    EXPECT_EQ(boxes[0].title, "Glimmerpit2");
    // The type mask leaves only the button set, so icon or modality bits in the style cannot upset
    // the comparison.
    EXPECT_EQ(boxes[0].style & platform::MB_TYPEMASK, platform::MB_OK);
    EXPECT_TRUE(log_.empty()) << "nothing was started";
    EXPECT_EQ(GetMainWindow(), 0u);
    EXPECT_EQ(platform::GetActiveWindow(), 0u);
}

TEST_F(AppEntryTest, ANormalRunStartsLoopsAndStops) {
    AppLayersReset(); // the real display layer over the headless screen
    // Recording goes on after the reset, because it must sit over the layers that the run will
    // use.
    RecordLayers();
    bool looped = false;
    // The replacement loop returns at once, which lets WinMain go on to shut down. Checks on the
    // running state have to sit inside it: by the time WinMain returns, the level is back at
    // kDown. An ASSERT in here leaves only the lambda, not the test.
    SetAppMainLoop([&] {
        looped = true;
        EXPECT_EQ(GetAppLevel(), AppLevel::kUp);
        EXPECT_TRUE(platform::IsWindowVisible(GetMainWindow()));
        ASSERT_EQ(ResourceSearchListCount(), 3);
        EXPECT_STREQ(ResourceSearchListDir(0), ".\\Override\\");
        EXPECT_EQ(std::string(ResourceSearchListDir(2)), std::string(UserDataDir()) + "\\Resource\\");
    });
    EXPECT_EQ(WinMain(1, 0, "", 1), 0);
    EXPECT_TRUE(looped);
    EXPECT_EQ(GetAppLevel(), AppLevel::kDown);
    EXPECT_STREQ(AppTitle(), "Glimmerpit2");
    // The environment record outlives the shutdown, so it can still be read here.
    EXPECT_EQ(GetEnvironmentRecord().width, 640);
    std::string profile = std::string(ProfilePath());
    EXPECT_EQ(profile, std::string(UserDataDir()) + "\\GP2.DAT");
}

// WinMain lowers the size by one after each refusal. With none accepted it asks for 120, 119 and
// so on to 1, which is 120 calls, and ends with 1. If sizes up to 50 are accepted, the calls run
// from 120 to 50, which is 120 - 50 + 1 = 71, and the run goes on to a normal 0.
TEST_F(AppEntryTest, TheQueueIsAskedFrom120DownAndNoneEndsWithOne) {
    std::vector<int> asked;
    GetAppLayers().setMessageQueue = [&](int size) {
        asked.push_back(size);
        return false;
    };
    EXPECT_EQ(WinMain(1, 0, "", 1), 1);
    ASSERT_EQ(asked.size(), 120u);
    EXPECT_EQ(asked.front(), 120);
    EXPECT_EQ(asked.back(), 1);

    // The list is emptied and the hook set again after Fresh, so the second count starts from
    // nothing.
    Fresh();
    asked.clear();
    GetAppLayers().setMessageQueue = [&](int size) {
        asked.push_back(size);
        return size <= 50;
    };
    EXPECT_EQ(WinMain(1, 0, "", 1), 0);
    ASSERT_EQ(asked.size(), 71u);
    EXPECT_EQ(asked.back(), 50);
}

// The result is 0 in each row, whether the run was refused or not, so the box and the log tell the
// two apart.
TEST_F(AppEntryTest, ProcessorAndSystemVersionChecks) {
    struct Case {
        std::uint32_t processor;
        std::uint32_t version; // low byte major, next byte minor
        int result;
        const char* box;
    };
    // The version is compared as major, then minor. 0x5F03 has low byte 3 and next byte 0x5F = 95,
    // so 3.95 is the lowest version here that passes; 0x5E03 is 3.94 and is refused. 0x000A is
    // 10.0, which passes although its minor is 0.
    const Case cases[] = {
        {586, 0x0004, 0, nullptr},
        {386, 0x0004, 0, "This application requires a pentium or better."},
        {486, 0x0004, 0, "This application requires a pentium or better."},
        {686, 0x5F03, 0, nullptr}, // 3.95
        {586, 0x5E03, 0, "This program requires Windows 95 or higher to run."},
        {586, 0x0002, 0, "This program requires Windows 95 or higher to run."},
        {586, 0x000A, 0, nullptr},
    };
    for (const Case& c : cases) {
        // The version stays below 100000, so both figures can be read off the trace: 686 with
        // 0x5F03 gives 68624323.
        SCOPED_TRACE(c.processor * 100000 + c.version);
        Fresh();
        RecordLayers();
        platform::testing::SetProcessorType(c.processor);
        platform::testing::SetSystemVersion(c.version);
        EXPECT_EQ(WinMain(1, 0, "", 1), c.result);
        const auto& boxes = platform::testing::ShownBoxes();
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_FALSE(log_.empty()) << "start-up ran";
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(boxes[0].title, "Glimmerpit2");
            EXPECT_TRUE(log_.empty()) << "start-up never ran";
        }
    }
}

// A display whose mode the check measures, sets and measures again.
struct FakeDisplay {
    // The defaults equal the mode and memory that EnvironmentCheckTable asks for, so a row changes
    // only what it is about.
    std::uint16_t w = 640, h = 480, depth = 16;
    bool active = true;
    bool setModeWorks = true;
    int setModes = 0;
    // Counts the memory probes, not the mode measurements, and serves as the index into memory.
    int measures = 0;
    std::vector<std::uint32_t> memory = {10240000}; // one figure a measurement; the last repeats
};

// The hooks hold d by reference, so the display must outlive each check that runs through them.
void Install(FakeDisplay& d) {
    AppLayers& l = GetAppLayers();
    l.measureDisplay = [&d](std::uint16_t& w, std::uint16_t& h, std::uint16_t& depth) {
        w = d.w;
        h = d.h;
        depth = d.depth;
        return true;
    };
    l.probeFreeMemory = [&d] {
        // The index stops at the last figure. With {1000, 10240000} the probes give 1000,
        // 10240000, 10240000 and so on. The list must hold at least one figure, or size() - 1
        // would wrap round.
        std::size_t i = std::min<std::size_t>(std::size_t(d.measures++), d.memory.size() - 1);
        return d.memory[i];
    };
    l.displayIsActive = [&d] { return d.active; };
    l.displaySetMode = [&d](std::int16_t w, std::int16_t h, std::uint16_t depth) {
        // Counted before the failure test, so a refused attempt shows up in setModes as well.
        ++d.setModes;
        if (!d.setModeWorks) {
            return false;
        }
        // The new mode is written back, so the next measurement sees what the check has just set.
        d.w = std::uint16_t(w);
        d.h = std::uint16_t(h);
        d.depth = depth;
        return true;
    };
}

TEST_F(AppEntryTest, EnvironmentCheckTable) {
    struct Case {
        const char* name;
        std::function<void(FakeDisplay&)> setUp;
        // Answers to the boxes, in the order in which the boxes appear.
        std::vector<int> answers;
        int result;
        std::vector<std::string> titles;
        int setModes;
    };
    // A matching mode is still set once, so "match" expects one call. No to the mode question ends
    // the check without a second box, while Cancel on the memory box is followed by "Invalid Video
    // Mode". With the display layer inactive the user is not asked at all, and no mode is set.
    const std::vector<Case> cases = {
        {"match", [](FakeDisplay&) {}, {}, 1, {}, 1},
        {"mode differs, yes",
         [](FakeDisplay& d) { d.w = 1024, d.h = 768; },
         {platform::IDYES},
         1,
         {"Change Video Mode"},
         1},
        {"mode differs, no", [](FakeDisplay& d) { d.depth = 32; }, {platform::IDNO}, 0, {"Change Video Mode"}, 0},
        {"no display layer",
         [](FakeDisplay& d) { d.w = 800, d.h = 600, d.active = false; },
         {},
         0,
         {"Invalid Video Mode"},
         0},
        {"set-mode failure", [](FakeDisplay& d) { d.setModeWorks = false; }, {}, 0, {"Unable to Change Video Mode"}, 1},
        {"short memory, retry",
         [](FakeDisplay& d) {
             // Two short figures need two retries; the third probe returns 10240000 and the check
             // goes on to the mode.
             d.memory = {1000, 1000, 10240000};
         },
         {platform::IDRETRY, platform::IDRETRY},
         1,
         {"Glimmerpit2", "Glimmerpit2"},
         1},
        {"short memory, cancel",
         [](FakeDisplay& d) { d.memory = {1000}; },
         {platform::IDCANCEL},
         0,
         {"Glimmerpit2", "Invalid Video Mode"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        FakeDisplay display;
        c.setUp(display);
        Install(display);
        // The answers are queued before the check starts, because its boxes are answered during
        // the call.
        for (int a : c.answers) {
            platform::testing::AnswerNextBox(a);
        }
        // The free memory asked for equals the healthy figure of FakeDisplay, so having exactly
        // 10240000 is enough.
        SetStartupRequirements(640, 480, 16, 10240000, 12288000);
        EXPECT_EQ(CheckEnvironment(), c.result);
        std::vector<std::string> titles;
        for (const auto& box : platform::testing::ShownBoxes()) {
            titles.push_back(box.title);
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(display.setModes, c.setModes);
        // The record must hold the final state: 640 wide even where the desktop began at 1024, and
        // 10240000 free even where earlier probes gave 1000.
        if (c.result == 1) {
            EXPECT_EQ(GetEnvironmentRecord().width, 640);
            EXPECT_EQ(GetEnvironmentRecord().height, 480);
            EXPECT_EQ(GetEnvironmentRecord().freeMemory, 10240000u);
        }
    }
}

// A mode that already matches still has to be set, so the inactive layer fails it at that step
// with "Unable to Change Video Mode". A differing mode is turned down earlier, with "Invalid Video
// Mode" and no question.
TEST_F(AppEntryTest, AnInactiveDisplayLayerFailsTheCheckRatherThanPretending) {
    for (bool sameMode : {true, false}) {
        SCOPED_TRACE(sameMode);
        Fresh();
        AppLayersReset(); // the real display layer, never started: inactive
        ASSERT_EQ(DisplayIsActive(), 0);
        EnvironmentInfo desktop;
        ASSERT_TRUE(MeasureEnvironment(desktop));
        // The needs are built from the measured desktop, so the test does not depend on its size.
        // Adding 160 to the width makes the modes differ, and a memory need of 1 keeps the memory
        // box out of the way.
        SetStartupRequirements(sameMode ? desktop.width : std::uint16_t(desktop.width + 160), desktop.height,
                               desktop.depth, 1, 1);
        EXPECT_EQ(CheckEnvironment(), 0);
        ASSERT_EQ(platform::testing::ShownBoxes().size(), 1u);
        EXPECT_EQ(platform::testing::ShownBoxes()[0].title,
                  sameMode ? "Unable to Change Video Mode" : "Invalid Video Mode");
    }
}

TEST_F(AppEntryTest, EnvironmentBoxTextsNameTheModeAndTheMemory) {
    FakeDisplay display;
    display.w = 1024;
    display.h = 768;
    // One short figure and then enough, so the memory box comes first and the mode box second. The
    // queued answers follow that order.
    display.memory = {1000, 10240000};
    Install(display);
    platform::testing::AnswerNextBox(platform::IDRETRY);
    platform::testing::AnswerNextBox(platform::IDYES);
    SetStartupRequirements(800, 600, 16, 10240000, 12288000);
    EXPECT_EQ(CheckEnvironment(), 1);
    const auto& boxes = platform::testing::ShownBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The box names the amount needed, 10240000 shown as 10 megabytes, not the 1000 that was
    // found.
    EXPECT_EQ(boxes[0].text, "This program requires 10 megabytes of free memory to run.  To free up more memory, try "
                             "quitting other applications.");
    EXPECT_EQ(boxes[0].style & platform::MB_TYPEMASK, platform::MB_RETRYCANCEL);
    EXPECT_EQ(boxes[1].text,
              "Glimmerpit2 needs to run in 800 x 600 x 16-bit color mode.\nWould you like to change to this mode?");
    EXPECT_EQ(boxes[1].style & platform::MB_TYPEMASK, platform::MB_YESNO);
    EXPECT_EQ(display.w, 800);
}

TEST_F(AppEntryTest, ACurrentDirectoryTooLongFailsStartUpWithABox) {
    std::filesystem::path deep = dir_;
    // Each pass adds a separator and 40 characters. The length is spread over many folders because
    // file systems commonly limit a single name to 255 bytes.
    while (deep.string().size() < 300) {
        deep /= std::string(40, 'x');
    }
    std::filesystem::create_directories(deep);
    std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(deep);
    RecordLayers();
    int result = WinMain(1, 0, "", 1);
    // The current directory belongs to the whole process. It is put back before the checks, since
    // a failed ASSERT would leave the test and strand later ones in the deep folder.
    std::filesystem::current_path(before);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(log_.empty());
    ASSERT_EQ(platform::testing::ShownBoxes().size(), 1u);
    EXPECT_NE(platform::testing::ShownBoxes()[0].text.find("too long"), std::string::npos);
}

// The finder's return value decides, not its buffer. When it answers false the earlier root stays,
// even though the buffer now holds "Q"; when it answers true the buffer becomes the new root.
// StartupCheck answers 0 both times, so a missing disc does not stop start-up here.
TEST_F(AppEntryTest, DataCdRootIsTheLabelledDriveOnlyWhenOneMatches) {
    char start[] = "/start";
    SetDataCdRoot(start);
    GetAppLayers().findCdDrive = [](const char* label, char* out, int) {
        EXPECT_STREQ(label, "GP2");
        out[0] = 'Q'; // a drive that is not ours still writes the scratch buffer
        out[1] = '\0';
        return false;
    };
    EXPECT_EQ(StartupCheck(kCheckDirectories, start), 0);
    EXPECT_STREQ(DataCdRoot(), "/start");

    GetAppLayers().findCdDrive = [](const char*, char* out, int size) {
        std::snprintf(out, std::size_t(size), "/media/gp2");
        return true;
    };
    EXPECT_EQ(StartupCheck(kCheckDirectories, start), 0);
    EXPECT_STREQ(DataCdRoot(), "/media/gp2");
}

// Text made only of spaces counts as no directory. The answer 1 means stop, and the profile path
// must still be empty at that point.
TEST_F(AppEntryTest, AnEmptyUserDirectoryTextIsReportedAndStopsStartUp) {
    char empty[] = "   ";
    EXPECT_EQ(StartupCheck(kCheckDirectories, empty), 1);
    EXPECT_STREQ(ProfilePath(), "") << "no settings file under the root";
    ASSERT_EQ(platform::testing::ShownBoxes().size(), 1u);
    EXPECT_EQ(platform::testing::ShownBoxes()[0].text, "The user data directory was not specified on the command line");
    EXPECT_EQ(platform::testing::ShownBoxes()[0].style & platform::MB_ICONMASK, platform::MB_ICONSTOP);
}

// "\GP2.DAT" is 8 characters. A directory of 251 needs 251 + 8 + 1 = 260 and just fits; one of 252
// needs 261 and is refused with a box, leaving the profile path empty.
TEST_F(AppEntryTest, AProfilePathThatWouldNotFitStopsStartUpWithABox) {
    struct Case {
        std::size_t dirLength;
        std::int32_t answer;
    };
    // The directory, "\GP2.DAT" and the NUL in 260 characters.
    for (Case c : {Case{251, 0}, Case{252, 1}}) {
        SCOPED_TRACE(c.dirLength);
        Fresh();
        // The slash counts towards the length, so one character fewer is filled in.
        std::string dir = "/" + std::string(c.dirLength - 1, 'd');
        EXPECT_EQ(StartupCheck(kCheckDirectories, dir.data()), c.answer);
        EXPECT_EQ(std::string(ProfilePath()).size(), c.answer == 0 ? c.dirLength + 8 : 0u) << "never cut short";
        EXPECT_EQ(platform::testing::ShownBoxes().size(), c.answer == 0 ? 0u : 1u);
    }
}

TEST_F(AppEntryTest, OnlyAHeadlessRunWithoutAScriptSaysNothingCanArrive) {
    struct Case {
        bool headless;
        const char* script; // null: unset
        bool notice;
    };
    // An empty script name counts the same as an unset one. With a display the notice stays away
    // even when there is no script.
    const Case cases[] = {
        {true, nullptr, true},
        {true, "", true},
        {true, "close.txt", false},
        {false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.headless ? "headless " : "display ") + (c.script ? c.script : "(unset)"));
        platform::ForceHeadless(c.headless);
        // setenv cannot take a null value, so the unset rows remove the variable, which also
        // clears what the row before left.
        if (c.script != nullptr) {
            setenv("GP2_SCRIPT", c.script, 1);
        } else {
            unsetenv("GP2_SCRIPT");
        }
        const char* notice = HeadlessRunNotice();
        EXPECT_EQ(notice != nullptr, c.notice);
        if (notice != nullptr) {
            EXPECT_NE(std::string(notice).find("GP2_SCRIPT"), std::string::npos);
            // The program and the reason are named.
            EXPECT_EQ(std::string(notice).rfind("GP2: running headless (forced by a test)", 0), 0u) << notice;
        }
    }
    // The variable and the forced mode are process-wide, so both are put back for the tests that
    // follow.
    unsetenv("GP2_SCRIPT");
    platform::ForceHeadless(true);
}

TEST_F(AppEntryTest, ProfileEntriesLiveInGp2DatOfTheUserDirectory) {
    char start[kAppPathSize];
    std::snprintf(start, sizeof start, "%s", dir_.c_str());
    // This call sets the profile path, so it must succeed before the profile functions are used.
    ASSERT_EQ(StartupCheck(kCheckDirectories, start), 0);
    // The default of 7 differs from the stored 0, so the two reads show whether the answer came
    // from the file or from the fallback.
    EXPECT_EQ(ProfileGetInt("Startup", "ComplainRedbook", 7), 7);
    ASSERT_TRUE(ProfileSetString("Startup", "ComplainRedbook", "0"));
    EXPECT_EQ(ProfileGetInt("Startup", "ComplainRedbook", 7), 0);
    char value[16];
    ProfileGetString("Startup", "Missing", "dflt", value, sizeof value);
    EXPECT_STREQ(value, "dflt");
    EXPECT_TRUE(std::filesystem::exists(dir_ / "GP2.DAT"));
}

} // namespace
