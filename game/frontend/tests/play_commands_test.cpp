/*
 * Checks the play commands, single letters stored in the world that say what happens when a level
 * or set ends. Running one either leaves the next letter to run, raises a game event, or does
 * both, so a long sequence is tested one link at a time. The first tests are tables whose rows Run
 * plays out: it starts a level, plants the command, runs it once and compares letter, event,
 * lives, set and level. The later ones cover commands from the network, the level clock, the
 * best-time list and a level that fails to load.
 */
#include "game/frontend/play_commands.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <utility>

#include "game/frontend/tests/play_fixture.h"
#include "game/session/high_scores.h"
#include "tools/fixtures/net_messages.h"

namespace {

// How far the player is said to have come before the command runs. Entered marks only the row's
// set as entered; every world done also completes sets 18000 to 18004, apart from the row's own.
enum Progress { kNoProgress, kEntered, kEveryWorldDone };

// One starting state and what a single run must make of it. Rows are filled by position and
// usually stop early, so the defaults stand for "nothing happened".
struct Row {
    const char* name;
    std::uint32_t set;
    std::uint16_t entry;
    std::uint16_t command;
    std::uint16_t argument = 0;
    std::uint32_t seconds = 0;
    Progress progress = kNoProgress;
    // What follows.
    std::uint16_t next = '\n';
    std::uint16_t event = 0;
    int livesGained = 0;
    std::uint32_t level = 0;    // 0: the level played
    std::uint32_t setAfter = 0; // 0: the set played
    // Pairs of command and argument that must have gone to the peer; compared only when Run is
    // given one.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> forwarded = {};
};

class PlayCommandsTest : public PlayTest {
protected:
    // The order is fixed: Play comes first because it loads the level, then progress, clock and
    // pending event are set, and the command is planted last.
    void Run(const Row& row, Peer* peer, std::uint16_t mode) {
        SCOPED_TRACE(row.name);
        Play(row.set, row.entry);
        if (mode == kNetModeClient) {
            NetSetMode(kNetModeClient);
            // Own id 5 and host id 1 differ, so this side is not the host.
            NetSetIds(5, 1);
        }
        ResetLevelSetProgress();
        if (row.progress != kNoProgress) {
            LevelSetProgressSetEntered(row.set, 1);
        }
        if (row.progress == kEveryWorldDone) {
            for (std::uint32_t id = 18000; id <= 18004; ++id) {
                LevelSetProgressSetCompleted(id, 1);
            }
            // The row's own set stays open, so that finishing its last level is what completes the
            // last world.
            LevelSetProgressSetCompleted(row.set, 0);
        }
        SetLevelSeconds(row.seconds);
        ClearPendingGameEvent();
        // Taken after Play and before the command, so rows state lives as a gain and can leave out
        // a level that does not change.
        const std::uint8_t lives = Lives();
        const std::uint32_t level = LevelId();
        world_->playCommand = row.command;
        world_->commandArgument = row.argument;

        // True even for a letter nobody knows; such a letter is left standing.
        EXPECT_TRUE(RunPendingPlayCommand());

        EXPECT_EQ(world_->playCommand, row.next) << char(world_->playCommand);
        EXPECT_EQ(GetPendingGameEvent(), row.event);
        EXPECT_EQ(Lives(), lives + row.livesGained);
        EXPECT_EQ(SetId(), row.setAfter != 0 ? row.setAfter : row.set);
        EXPECT_EQ(LevelId(), row.level != 0 ? row.level : level);
        if (peer != nullptr) {
            EXPECT_EQ(CommandsTo(*peer), row.forwarded);
        }
        // A set entered earlier counts as completed when its last level ends, whether the next
        // step is 'P' or '<'.
        if (row.progress == kEntered && (row.next == 'P' || row.next == '<')) {
            EXPECT_EQ(LevelSetProgressIsCompleted(row.set), 1) << "the set is marked completed";
        }
        // Back to single play, so that the next row's level is not started as a client.
        if (mode == kNetModeClient) {
            NetSetMode(kNetModeSingle);
        }
    }
};

// The rows link up. A level ending at 7 seconds goes from '(' to 'J' with one life gained, and 'J'
// then leads to 'F' on level 2; with a clock of 0 the 'J' step is left out. The last training
// level goes from '(' to 'R', from there to '<', and that raises event 13.
TEST_F(PlayCommandsTest, SinglePlay) {
    const Row rows[] = {
        {"training, first level: no life, the next level", kTrainingSetId, 0, '(', 0, 5, kNoProgress, 'F', 0, 0, 2},
        {"training, later level: a life, the set is done", kTrainingSetId, 1, '(', 0, 5, kNoProgress, 'R', 0, 1},
        {"the hub: no life, the level again", kHubSetId, 0, '(', 0, 5, kNoProgress, 'F', 0, 0, 1},
        {"a set without the hub: no life, no best time", kNoHubSetId, 0, '(', 0, 5, kNoProgress, 'F', 0, 0, 2},
        {"a clock of 0: a life and no best-time screen", kBestTimeSetId, 0, '(', 0, 0, kNoProgress, 'F', 0, 1, 2},
        {"a timed level: a life and the best-time screen", kBestTimeSetId, 0, '(', 0, 7, kNoProgress, 'J', 0, 1},
        {"the last level of a set from the hub", kBestTimeSetId, 1, '(', 0, 0, kEntered, 'P', 0, 1},
        {"the last level of the last world", kBestTimeSetId, 1, '(', 0, 0, kEveryWorldDone, '<', 0, 1},
        {"the last level of a set not from the hub", kBestTimeSetId, 1, '(', 0, 0, kNoProgress, 'R', 0, 1},
        {"training, first level cannot be skipped", kTrainingSetId, 0, '*', 0, 0, kNoProgress, '\n'},
        {"training, later level: the next level", kTrainingSetId, 1, '*', 0, 0, kNoProgress, 'F'},
        {"next level", kBestTimeSetId, 0, '*', 0, 0, kNoProgress, 'F', 0, 0, 2},
        {"previous level", kBestTimeSetId, 1, ',', 0, 0, kNoProgress, 'F', 0, 0, 1},
        {"restart", kBestTimeSetId, 1, '2', 0, 0, kNoProgress, 'F', 0, 0, 2},
        {"a set without the hub ends: game ended", kTrainingSetId, 0, '<', 0, 0, kNoProgress, '\n', 13},
        {"first outcome", kBestTimeSetId, 0, '<', 0, 0, kNoProgress, '\n', 10},
        {"second outcome", kBestTimeSetId, 0, '>', 0, 0, kNoProgress, '\n', 9},
        {"second outcome, set without the hub", kNoHubSetId, 0, '>', 0, 0, kNoProgress, '\n', 13},
        {"versus end, the local player won", kBestTimeSetId, 0, '@', 0, 0, kNoProgress, '\n', 10},
        {"versus end, another player won", kBestTimeSetId, 0, '@', 3, 0, kNoProgress, '\n', 9},
        {"quiet end", kBestTimeSetId, 0, 'B', 0, 0, kNoProgress, '\n', 13},
        {"hub set done", kBestTimeSetId, 0, 'P', 0, 0, kNoProgress, '\n', 12},
        {"set done with flag 8: the game ends next", kTrainingSetId, 1, 'R', 0, 0, kNoProgress, '<'},
        {"set done without it: on to the hub", kBestTimeSetId, 1, 'R', 0, 0, kNoProgress, 'F', 5, 0, 1, kHubSetId},
        {"ready: nobody to wait for", kBestTimeSetId, 0, 'F', 0, 0, kNoProgress, '\n'},
        {"best time without a fanfare: on", kBestTimeSetId, 0, 'J', 0, 0, kNoProgress, 'F', 0, 0, 2},
        {"an unknown command stays", kBestTimeSetId, 0, 'Z', 0, 0, kNoProgress, 'Z'},
    };
    for (const Row& row : rows) {
        Run(row, nullptr, kNetModeSingle);
    }
}

// Rows with a list at the end expect the command to reach the peer together with its argument, as
// in {'@', 1}. The 'R' rows have none: nothing goes out for a finished set. A finished level gives
// two lives in co-operative play and none in versus.
TEST_F(PlayCommandsTest, TheHostForwardsWhatEverySideMustDo) {
    constexpr std::uint16_t kCoop = 0;
    constexpr std::uint16_t kVersus = 1;
    struct NetRow {
        std::uint16_t option0;
        Row row;
    };
    const NetRow rows[] = {
        {kCoop,
         {"co-operative level done: two lives",
          kBestTimeSetId,
          0,
          '(',
          0,
          4,
          kNoProgress,
          'F',
          0,
          2,
          2,
          0,
          {{'(', 0}}}},
        {kVersus, {"versus level done", kBestTimeSetId, 0, '(', 0, 4, kNoProgress, 'F', 0, 0, 2, 0, {{'(', 0}}}},
        {kCoop, {"next level", kBestTimeSetId, 0, '*', 0, 0, kNoProgress, 'F', 0, 0, 2, 0, {{'*', 0}}}},
        {kCoop, {"co-operative end", kBestTimeSetId, 0, '<', 0, 0, kNoProgress, '\n', 10, 0, 0, 0, {{'<', 0}}}},
        {kVersus, {"versus end", kBestTimeSetId, 0, '<', 0, 0, kNoProgress, '\n', 13, 0, 0, 0, {{'<', 0}}}},
        {kCoop, {"second outcome", kBestTimeSetId, 0, '>', 0, 0, kNoProgress, '\n', 9, 0, 0, 0, {{'>', 0}}}},
        {kVersus, {"a winner", kBestTimeSetId, 0, '@', 1, 0, kNoProgress, '\n', 9, 0, 0, 0, {{'@', 1}}}},
        {kCoop, {"quiet end", kBestTimeSetId, 0, 'B', 0, 0, kNoProgress, '\n', 13, 0, 0, 0, {{'B', 0}}}},
        {kCoop, {"co-operative set done", kBestTimeSetId, 1, 'R', 0, 0, kNoProgress, '<'}},
        {kVersus, {"versus set done: the level again", kBestTimeSetId, 1, 'R', 0, 0, kNoProgress, 'F', 5}},
    };
    // One peer serves all rows, and each row expects only what was sent during its own run.
    Peer& peer = HostWithPeer(kCoop);
    for (const NetRow& r : rows) {
        // Chosen before Run, so the level start and the command both see the row's kind of game.
        GetSessionRoster().options[0] = r.option0;
        Run(r.row, &peer, kNetModeHost);
    }
}

// The level end that gives the host two lives in co-operative play gives a client none, while the
// next letter, level and event are the same as on the host.
TEST_F(PlayCommandsTest, AClientForwardsNothingAndGivesNoLives) {
    const Row rows[] = {
        {"level done", kBestTimeSetId, 0, '(', 0, 4, kNoProgress, 'F', 0, 0, 2},
        {"the end", kBestTimeSetId, 0, '<', 0, 0, kNoProgress, '\n', 10},
    };
    GetSessionRoster().options[0] = 0;
    for (const Row& row : rows) {
        Run(row, nullptr, kNetModeClient);
    }
}

TEST_F(PlayCommandsTest, AHostMessageWithAnUnknownCommandIsRefused) {
    Play(kBestTimeSetId, 0);
    for (auto [command, want] :
         {std::pair{std::uint16_t{'Z'}, std::uint16_t{'\n'}}, std::pair{std::uint16_t{0x1234}, std::uint16_t{'\n'}},
          std::pair{std::uint16_t{'<'}, std::uint16_t{'<'}}}) {
        // Nothing waiting, so a refused command shows as an unchanged line feed.
        world_->playCommand = '\n';
        // The command takes the first two bytes, low byte first: 0x1234 becomes 0x34, 0x12. The
        // other two stay zero.
        fixtures::NetBytes payload(4, 0);
        payload[0] = std::uint8_t(command & 0xFF);
        payload[1] = std::uint8_t(command >> 8);
        auto bytes = fixtures::NetMessageBytes(kNetMsgPlayCommand, 1, 0, 9, payload);
        NetMessage m{bytes.data(), std::uint32_t(bytes.size())};
        // Delivery only stores an accepted command; '<' is still waiting afterwards because
        // nothing has run it.
        NetDispatchGame(&m);
        EXPECT_EQ(world_->playCommand, want) << command;
    }
}

// Fifteen steps make one second. Another fifteen after the stop must add nothing, although the
// frames go on as before.
TEST_F(PlayCommandsTest, TheLevelClockCountsPlayStepsAndTheCompletionStopsIt) {
    Play(kBestTimeSetId, 0);
    InstallGameFrame();
    SetLevelClockRunning(true);
    for (int step = 0; step < 15; ++step) {
        platform::testing::StepClock(kStepMs);
        FrameTick();
    }
    EXPECT_EQ(GetLevelSeconds(), 1u);
    // Raised by hand so that the stop can be seen to clear it.
    world_->level->rulesFlag = 1;
    StopLevelClock('(');
    EXPECT_EQ(world_->level->rulesFlag, 0);
    for (int step = 0; step < 15; ++step) {
        platform::testing::StepClock(kStepMs);
        FrameTick();
    }
    EXPECT_EQ(GetLevelSeconds(), 1u) << "a stopped clock does not count";
}

// Places count from 0 and the shortest time is first. After 30 and 20, a time of 40 comes third,
// place 2; 10 goes to the front, and 50 takes the fifth and last place, 4. With 10, 20, 30, 40 and
// 50 in the list, 60 finds no room and gives -1.
TEST_F(PlayCommandsTest, ABestTimeIsKeptWhenItTakesOneOfFivePlaces) {
    Play(kBestTimeSetId, 0);
    const std::string file = dir_.File(kHiScoresFileName);
    const std::uint32_t times[] = {30, 20, 40, 10, 50, 60};
    const int places[] = {0, 0, 2, 0, 4, -1};
    // The best time as it stood before each call, with -1 for an empty list. A call that takes no
    // place still reports it.
    const std::int64_t previous[] = {-1, 30, 20, 20, 10, 10};
    for (std::size_t i = 0; i < std::size(times); ++i) {
        SCOPED_TRACE(times[i]);
        // Removed each time so that its presence shows whether this call wrote it. The places keep
        // building up all the same, so the ranking does not depend on reading the file back.
        std::remove(file.c_str());
        SetLevelSeconds(times[i]);
        std::int64_t best = 0;
        EXPECT_EQ(RecordBestTime(best), places[i]);
        EXPECT_EQ(best, previous[i]);
        EXPECT_EQ(FileExists(file.c_str()) != 0, places[i] >= 0) << "written only when a place is taken";
    }
    // A clock of 0 means no time was taken. Ranked as a number it would beat every real time, so
    // it gets no place, though the best time is still reported.
    SetLevelSeconds(0);
    std::int64_t best = 0;
    EXPECT_EQ(RecordBestTime(best), -1);
    EXPECT_EQ(best, 10);
    EXPECT_EQ(ShowBestTime(-1, best), 0) << "no screen for a clock of 0";
    EXPECT_EQ(world_->playCommand, '\n');
}

TEST_F(PlayCommandsTest, AFailedWriteOfTheBestTimesKeepsTheOldFileAndTakesNoPlace) {
    Play(kBestTimeSetId, 0);
    SetLevelSeconds(30);
    std::int64_t best = 0;
    ASSERT_EQ(RecordBestTime(best), 0);
    const std::string file = dir_.File(kHiScoresFileName);
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> before((std::istreambuf_iterator<char>(in)), {});
    // A folder (not empty) stands where the temporary file would go.
    std::filesystem::create_directories(file + "~/in");
    // 10 would beat the stored 30 and take place 0, so the -1 can only come from the failed write.
    // The old file must keep every byte.
    SetLevelSeconds(10);
    EXPECT_EQ(RecordBestTime(best), -1);
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::vector<char>((std::istreambuf_iterator<char>(again)), {}), before);
}

// Takes two runs: '(' shows the screen and leaves 'J', then 'J' closes it and moves on to level 2.
// A fanfare still playing would hold the second step back; here the channel is -1, so it goes
// through at once.
TEST_F(PlayCommandsTest, TheBestTimeScreenShowsTheLevelAndTheFanfareHoldsIt) {
    Play(kBestTimeSetId, 0);
    std::string shown;
    std::uint32_t shownSeconds = 0;
    int closed = 0;
    GetPlayCommandHooks().showBestTime = [&](const char* name, std::int64_t, std::uint32_t seconds, int) {
        shown = name;
        shownSeconds = seconds;
    };
    GetPlayCommandHooks().closeBestTime = [&] { ++closed; };
    SetLevelSeconds(12);
    world_->playCommand = '(';
    EXPECT_TRUE(RunPendingPlayCommand());
    EXPECT_EQ(world_->playCommand, 'J');
    EXPECT_EQ(shown, "One");
    EXPECT_EQ(shownSeconds, 12u);
    EXPECT_EQ(FanfareChannel(), -1) << "no sample 9000 here: nothing to wait for";
    EXPECT_TRUE(RunPendingPlayCommand());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(world_->playCommand, 'F');
    EXPECT_EQ(LevelId(), 2u);
    EXPECT_EQ(GetRunFlags(), kRunFlagsPlaying);
}

TEST_F(PlayCommandsTest, ABrokenNextLevelEndsTheGame) {
    Play(kBrokenSetId, 0);
    // Clock and join wait start at values other than those checked below, so the checks prove that
    // the change of level reset both even though loading failed.
    SetLevelSeconds(3);
    SetJoinWait(0);
    EXPECT_EQ(ChangeLevel(1), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Error loading level!"});
    EXPECT_EQ(GetPendingGameEvent(), kGameEventGameOver);
    EXPECT_EQ(GetLevelSeconds(), 0u);
    EXPECT_EQ(GetJoinWait(), 1);
}

} // namespace
