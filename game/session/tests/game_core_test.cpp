/*
 * Checks the files the game keeps for its user, with real files in a temporary directory:
 * settings, high scores, saved games, levels and downloads, and also starting and stopping the
 * game. Fixtures build the exact bytes, the host helpers put them on disk or read them back past
 * the engine's file layer, and the code under test loads or saves in between. The fault tests
 * repeat each kind of save with a gate that cuts the writing short, by a kill or a full disk, and
 * demand the old file or the new one whole. Dialogs are answered in advance and shown boxes are
 * collected, so the order of the queued answers matters.
 */
#include "game/session/game_core.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "engine/core/stopwatch.h"
#include "game/session/downloaded_levels.h"
#include "game/session/main_loop.h"
#include "game/session/net_mode.h"
#include "game/session/session_roster.h"
#include "game/session/tests/fake_level_sets.h"
#include "game/session/user_file.h"
#include "game/world/level.h"
#include "game/world/level_file.h"
#include "platform/system.h"
#include "platform/testing.h"
#include "platform/write_gate.h"
#include "tools/fixtures/level_file.h"
#include "tools/fixtures/tagged_file.h"
#include "tools/fixtures/temp_dir.h"
#include "tools/fixtures/user_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A missing file gives empty bytes and no error, so a comparison with the expected contents fails
// instead of the test crashing.
Bytes ReadHost(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the next line runs. Folders are not created.
void WriteHost(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The tag's kind byte changed and the check byte kept: a valid tag of another kind needs a new check byte.
Bytes WithTag(Bytes image, std::uint8_t kind, bool keepXor) {
    // The tag's third byte is 0x7E in the usual order. If something else is there the four bytes
    // are reversed, and what was at 0 is found at 3.
    const bool swapped = image[2] != 0x7E;
    const std::uint32_t word = fixtures::FileTagWord(kind, image[swapped ? 3 : 0]);
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = static_cast<std::uint8_t>(word >> (8 * i));
        // The word goes out low byte first, or mirrored for a reversed file: byte 0 lands at index
        // 3 and byte 3 at index 0. The file keeps its byte order and only its kind changes.
        image[static_cast<std::size_t>(swapped ? 3 - i : i)] = b;
    }
    if (!keepXor) {
        image[swapped ? 0 : 3] ^= 0x01;
    }
    return image;
}

// Each text ends in a newline, so comparing the whole string with one line also proves that
// exactly one box was shown.
std::string BoxTexts() {
    std::string all;
    for (const platform::testing::ShownBox& box : platform::testing::ShownBoxes()) {
        all += box.text + "\n";
    }
    return all;
}

class GameCoreTest : public ::testing::Test {
protected:
    // The order matters: memory handles come before the code that may allocate from them, the
    // paths are initialised before the user directory is set, and the fake level set hooks are in
    // place before the roster is reset.
    void SetUp() override {
        platform::testing::ResetAll();
        ASSERT_EQ(MemHandleInit(100, 50), 1);
        FileInit();
        PathsInit();
        StopwatchClearAll();
        MainLoopReset();
        GameCoreReset();
        NetSetMode(kNetModeSingle);
        ASSERT_EQ(SetUserDataDir(dir.Path().c_str()), 0);
        GetPlayerSettings() = PlayerSettings{};
        SetRosterLevelSetHooks(fakesets::Hooks());
        SessionRosterReset(GetSessionRoster());
    }
    void TearDown() override {
        AbandonLevelDownload();
        // The roster must let go of its sets while the fake hooks are still installed, since their
        // destroy hook deletes them and counts them down. The check for 0 live sets then finds a
        // set that was leaked by the test.
        SessionRosterClear(GetSessionRoster());
        EXPECT_EQ(fakesets::Live(), 0);
        SetRosterLevelSetHooks({});
        GameCoreReset();
        GetPlayerSettings() = PlayerSettings{};
        MainLoopReset();
        PathsInit();
        FileInit();
        MemHandleShutdown();
        platform::testing::ResetAll();
    }
    std::string UserFile(const char* name) const { return dir.File(name); }

    fixtures::TempDir dir;
};

// Both values differ from the defaults, VIDOD and 256, so a test can tell a file that was read
// from one that was refused.
fixtures::ConfigFixture Ada() {
    fixtures::ConfigFixture c = fixtures::DefaultConfig();
    c.name = "Ada";
    c.soundVolume = 100;
    return c;
}

// The forms a file can take on disk. Only the valid one and the one in the other byte order may be
// read; a truncated file has a good tag but lacks its last three bytes.
enum class Shape { kValid, kSwapped, kWrongKind, kBadXor, kMissing, kTruncated };
struct TagCase {
    const char* name;
    Shape shape;
    bool read;
};
const TagCase kTagCases[] = {
    {"valid", Shape::kValid, true},     {"swapped", Shape::kSwapped, true},  {"wrong kind", Shape::kWrongKind, false},
    {"bad xor", Shape::kBadXor, false}, {"missing", Shape::kMissing, false}, {"truncated", Shape::kTruncated, false},
};

// Writes the file as the case shapes it; image(otherOrder) makes the valid file.
template <class Make> void Place(const std::string& path, Shape shape, std::uint8_t otherKind, Make image) {
    // Removed first, because the missing case returns without writing and would otherwise find the
    // file of the case before it.
    std::filesystem::remove(path);
    Bytes bytes = image(shape == Shape::kSwapped);
    switch (shape) {
    case Shape::kMissing:
        return;
    case Shape::kWrongKind:
        // The new tag is valid in itself, check byte included, so the loader has to refuse it for
        // its kind alone. otherKind must therefore differ from the kind the test loads.
        bytes = WithTag(bytes, otherKind, true);
        break;
    case Shape::kBadXor:
        // Index 3 is the check byte in the usual order, which this case has: only the swapped
        // shape asks for the other one.
        bytes[3] ^= 0x01;
        break;
    case Shape::kTruncated:
        bytes.resize(bytes.size() - 3);
        break;
    default:
        break;
    }
    WriteHost(path, bytes);
}

TEST_F(GameCoreTest, ConfigTagTable) {
    for (const TagCase& c : kTagCases) {
        // Back to the defaults for each case; otherwise the name from a case that loaded would
        // still be there when a bad file is refused.
        GetPlayerSettings() = PlayerSettings{};
        Place(UserFile("Config"), c.shape, kTagKindHiScores, [](bool o) { return fixtures::MakeConfig(Ada(), o); });
        LoadConfig();
        EXPECT_STREQ(PlayerSettingsGetName(), c.read ? "Ada" : "VIDOD") << c.name;
        EXPECT_EQ(PlayerSettingsGetSoundVolume(), c.read ? 100 : 256) << c.name;
    }
}

// A list exists even when the file is missing or bad, only empty. The truncated file must also
// give 0 tables, not the first of the two.
TEST_F(GameCoreTest, HiScoresTagTable) {
    const std::vector<fixtures::HighScoreTableFixture> tables = {{3, 18000, {{12, "Ann"}}}, {1, 18001, {{7, "Cy"}}}};
    for (const TagCase& c : kTagCases) {
        Place(UserFile("HiScores"), c.shape, kTagKindConfig,
              [&](bool o) { return fixtures::MakeHighScores(tables, 3, o); });
        LoadHighScores();
        ASSERT_NE(GetHighScoreList(), nullptr) << c.name;
        EXPECT_EQ(GetHighScoreList()->count, c.read ? 2 : 0) << c.name;
    }
}

TEST_F(GameCoreTest, SavedGameTagTable) {
    const auto progress = fixtures::DefaultProgress();
    for (const TagCase& c : kTagCases) {
        const std::string path = UserFile("a.gps");
        Place(path, c.shape, kTagKindLevelFile,
              [&](bool o) { return fixtures::MakeSavedGame(18001, 2, 7, progress, o); });
        SavedGameFile saved;
        SavedGameFileInit(saved, path.c_str());
        // A value no file here holds: if it is still 99 after the load, a refused file left the
        // set id alone. The other fields must keep their starting values too, with 5 lives and an
        // empty progress entry.
        saved.levelSetId = 99;
        EXPECT_EQ(SavedGameFileLoad(saved), c.read ? 1 : 0) << c.name;
        EXPECT_EQ(saved.levelSetId, c.read ? 18001u : 99u) << c.name;
        EXPECT_EQ(saved.levelIndex, c.read ? 2 : 0) << c.name;
        EXPECT_EQ(saved.lives, c.read ? 7 : 5) << c.name;
        EXPECT_EQ(saved.progress[8].setId, c.read ? 18006u : 0u) << c.name;
        // The check for a saved game goes by the tag, so a truncated file passes it although
        // loading it fails.
        const bool tagged = c.shape == Shape::kValid || c.shape == Shape::kSwapped || c.shape == Shape::kTruncated;
        EXPECT_EQ(IsSavedGameFile(path.c_str()), tagged ? 1 : 0) << c.name;
    }
}

TEST_F(GameCoreTest, UserFilesWriteByteForByteAndRefuseToOverwrite) {
    ASSERT_EQ(SaveConfig(), 1);
    EXPECT_EQ(ReadHost(UserFile("Config")), fixtures::MakeConfig(fixtures::DefaultConfig()));
    EXPECT_EQ(ReadHost(UserFile("Config")).size(), kConfigFileSize);

    const std::vector<fixtures::HighScoreTableFixture> tables = {{3, 18000, {{12, "Ann"}, {40, "Bo"}}},
                                                                 {1, 18001, {{7, "Cy"}}}};
    // Read in the other byte order and written in the usual one, so the bytes can match only if
    // each field was really decoded and encoded again. The saved game below goes the same way.
    WriteHost(UserFile("HiScores"), fixtures::MakeHighScores(tables, 3, true));
    LoadHighScores();
    ASSERT_EQ(SaveHighScores(), 1);
    EXPECT_EQ(ReadHost(UserFile("HiScores")), fixtures::MakeHighScores(tables, 3, false));

    auto progress = fixtures::DefaultProgress();
    // Two entries are moved away from their defaults, so that losing these flags on the way
    // through would show in the bytes.
    progress[2].entered = 1;
    progress[3].completed = 1;
    WriteHost(UserFile("in.gps"), fixtures::MakeSavedGame(18003, 4, 2, progress, true));
    SavedGameFile saved;
    SavedGameFileInit(saved, UserFile("in.gps").c_str());
    ASSERT_EQ(SavedGameFileLoad(saved), 1);
    PathCopy(saved.path, UserFile("out.gps"));
    ASSERT_EQ(SavedGameFileSave(saved, 0), 1);
    const Bytes written = ReadHost(UserFile("out.gps"));
    EXPECT_EQ(written.size(), kSavedGameFileSize);
    EXPECT_EQ(written, fixtures::MakeSavedGame(18003, 4, 2, progress, false));

    saved.lives = 1;
    // With 0 as the second argument an existing file is refused and stays as it was; with 1 it is
    // replaced. The changed lives make the two contents differ.
    EXPECT_EQ(SavedGameFileSave(saved, 0), 0);
    EXPECT_EQ(ReadHost(UserFile("out.gps")), written);
    EXPECT_EQ(SavedGameFileSave(saved, 1), 1);
    EXPECT_NE(ReadHost(UserFile("out.gps")), written);
}

TEST_F(GameCoreTest, ASaveKilledHalfWayLeavesTheOldFile) {
    const std::string path = UserFile("Config");
    const Bytes old = fixtures::MakeConfig(Ada());
    WriteHost(path, old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child writes the tag and two more bytes and then kills itself inside the callback,
        // so no destructor or cleanup of its own can run. What is on disk is just what an
        // interrupted save leaves.
        UserFileWrite(path.c_str(), [](ByteStream& stream) {
            ByteStreamWriteTag(stream, kTagKindConfig, kTagVersionConfig);
            ByteStreamWriteU16(stream, 7);
            ::kill(::getpid(), SIGKILL);
            return true;
        });
        // Reached only if the kill did not happen. It ends the child without running the parent's
        // test cleanup a second time, and the check for a signal then fails.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(ReadHost(path), old);
    // The next save is not put off by what the killed one left.
    EXPECT_EQ(SaveConfig(), 1);
    EXPECT_EQ(ReadHost(path), fixtures::MakeConfig(fixtures::DefaultConfig()));
}

// Every save of a user file through its real writer, with the disk narrowed by the write gate: the bytes
// that may still go before the disk is full (or the process is killed), counted over the writes to the
// file whose name holds `watched`.
struct DiskFault {
    std::string watched;
    std::size_t limit = 0;
    std::size_t written = 0;
    bool kill = false;
};
DiskFault gFault;

// Answers how many of the n bytes may be written. With a limit of 10 and 7 written, a request for
// 5 gets 3; the next request gets 0, or kills the process in kill mode. Other files pass in full
// and are not counted.
std::size_t FaultGate(const std::string& path, std::size_t n) {
    // The name is searched for, not compared, so a temporary file with a ~ behind the same name is
    // counted as well.
    if (path.find(gFault.watched) == std::string::npos) {
        return n;
    }
    if (gFault.written >= gFault.limit) {
        if (gFault.kill) {
            ::kill(::getpid(), SIGKILL);
        }
        return 0;
    }
    const std::size_t allowed = std::min(n, gFault.limit - gFault.written);
    gFault.written += allowed;
    return allowed;
}

// One kind of user file together with the real call that saves it. The save runs many times, in
// the test and in forked children, so it may depend only on itself and on what Prepare sets up.
struct SaveCase {
    const char* name;
    std::string file;           // host path of the saved file
    Bytes old;                  // what it held before
    std::function<bool()> save; // the save, true when it says it succeeded
    bool boxOnFailure;          // a failed save says so in a box (else on stderr or to its caller)
};

class UserFileFaultTest : public GameCoreTest {
protected:
    // In each case the old contents must differ from what the save writes, or the tests could not
    // tell which file they found. Some saves use the fixture's directory, so the cases must not
    // outlive it.
    std::vector<SaveCase> Cases() {
        std::vector<SaveCase> cases;
        cases.push_back(
            {"settings",
             UserFile("GP2.INI"),
             {'[', 'a', ']', '\r', '\n', 'k', '=', '1', '\r', '\n'},
             [this] { return platform::WritePrivateProfileString("a", "k", "a longer value", UserFile("GP2.INI")); },
             false});
        cases.push_back(
            {"Config", UserFile("Config"), fixtures::MakeConfig(Ada()), [] { return SaveConfig() == 1; }, true});
        const std::vector<fixtures::HighScoreTableFixture> tables = {{3, 18000, {{12, "Ann"}, {40, "Bo"}}}};
        // The save adds a score of 20 to the table with 12 and 40. It works on the list in memory,
        // which Prepare loads from the old file.
        cases.push_back({"HiScores", UserFile("HiScores"), fixtures::MakeHighScores(tables, 3, false),
                         [] {
                             HighScoreEntry entry;
                             entry.score = 20;
                             std::snprintf(entry.name.data(), entry.name.size(), "Cy");
                             return HighScoreListAddScore(*GetHighScoreList(), 3, 18000, entry) >= 0 &&
                                    SaveHighScores() == 1;
                         },
                         false});
        cases.push_back({"saved game", UserFile("mine.gps"),
                         fixtures::MakeSavedGame(18003, 4, 2, fixtures::DefaultProgress()),
                         [this] {
                             // The answer is queued inside the save, so each run, in the test or
                             // in a child, brings its own and none is left over for the next.
                             platform::testing::AnswerNextFileDialog(UserFile("mine.gps"));
                             return SaveGame() == 1;
                         },
                         true});
        cases.push_back({"level", UserFile("MINE.LVL"), LevelBytes(1),
                         [this] {
                             // Three volumes against one in the old file. The level is first read
                             // from memory, so what is saved is a real Level and not ready-made
                             // bytes.
                             Bytes bytes = LevelBytes(3);
                             ByteStream stream;
                             ByteStreamOpenMemory(stream, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                             Level* level = ReadLevel(stream);
                             const bool saved =
                                 level != nullptr && SaveLevelFile(*level, nullptr, level->items,
                                                                   UserFile("MINE.LVL").c_str()) == kLevelWriteOk;
                             DeleteLevel(level);
                             return saved;
                         },
                         false});
        cases.push_back({"downloaded level", dir.Path() + "/Downloaded Levels/Host.lvl", LevelBytes(1),
                         [] {
                             std::array<char, kPathMax> path{};
                             const Bytes bytes = LevelBytes(2);
                             const auto size = static_cast<std::uint32_t>(bytes.size());
                             // 0 means more chunks are expected, 1 that the file is complete and
                             // -1 that it failed, and the loop goes on only at 0. A file of 100
                             // bytes would go in as 40, 40 and 20.
                             int result = DownloadedLevelPath("Host.lvl", path) == 1 ? 0 : -1;
                             // In chunks as a host sends them.
                             for (std::uint32_t at = 0; result == 0 && at < size; at += 40) {
                                 result = AppendToFile(path.data(), size, bytes.data() + at, std::min(40u, size - at));
                             }
                             return result == 1;
                         },
                         true});
        return cases;
    }

    static Bytes LevelBytes(int volumes) {
        std::vector<fixtures::VolumeRecordSpec> list;
        for (int i = 0; i < volumes; ++i) {
            fixtures::VolumeRecordSpec v;
            // The volumes stand at x 0, 2, 4 and so on. Their number alone makes the contents
            // differ between old and new files.
            v.cell = {static_cast<std::int16_t>(2 * i), 0, 10};
            list.push_back(v);
        }
        return fixtures::LevelFileBytes(fixtures::LevelOfVolumes(list));
    }

    // Puts the old file in place and the state its save starts from.
    void Prepare(const SaveCase& c) {
        // The folder for downloaded levels does not exist yet when its case first runs, and
        // writing the old file would fail without it.
        std::filesystem::create_directories(std::filesystem::path(c.file).parent_path());
        WriteHost(c.file, c.old);
        // A killed save can leave its temporary file behind; each run starts without one.
        std::filesystem::remove(c.file + "~");
        GetPlayerSettings() = PlayerSettings{};
        // Must follow the writing of the old file, since the high score save adds to the list
        // loaded here.
        LoadHighScores();
        // The saved game case writes these values: set 18001, index 2 and 3 lives, against 18003,
        // 4 and 2 in the old file.
        GetGameCoreHooks().currentGame = [](std::uint32_t& id, std::uint16_t& index, std::uint8_t& lives) {
            id = 18001;
            index = 2;
            lives = 3;
            return true;
        };
        // The limit is back at 0, which lets nothing through, so the caller has to set its own
        // before it installs the gate.
        gFault = DiskFault{};
        gFault.watched = std::filesystem::path(c.file).filename().string();
    }

    // What the save writes when nothing stands in its way, and how many bytes it writes to get there.
    std::pair<Bytes, std::size_t> CleanSave(const SaveCase& c) {
        Prepare(c);
        // Nothing is held back at this limit; the gate is there only to count the bytes.
        gFault.limit = SIZE_MAX;
        platform::testing::SetWriteGate(FaultGate);
        EXPECT_TRUE(c.save()) << c.name;
        platform::testing::SetWriteGate(nullptr);
        const std::size_t written = gFault.written;
        const Bytes saved = ReadHost(c.file);
        // Guards the tests that build on this result: with equal contents, an old file that
        // survived would pass for a new one.
        EXPECT_NE(saved, c.old) << c.name << ": the new contents must differ to tell them apart";
        return {saved, written};
    }
};

TEST_F(UserFileFaultTest, AKillAtAnyPointOfASaveLeavesTheOldFileOrTheNewOneWhole) {
    for (const SaveCase& c : Cases()) {
        const auto [fresh, total] = CleanSave(c);
        ASSERT_GT(total, 2u) << c.name;
        // From before the first byte to just before the new file is put in place, and once after.
        for (std::size_t at : {std::size_t{0}, std::size_t{1}, total / 3, total / 2, total - 1, total, total + 1}) {
            // Prepared before the fork, so the child starts with the old file, the settings, the
            // hooks and the limit already set.
            Prepare(c);
            gFault.limit = at;
            gFault.kill = true;
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The gate is installed in the child alone; in the parent it would kill the test
                // itself.
                platform::testing::SetWriteGate(FaultGate);
                c.save();
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            EXPECT_EQ(killed, at <= total) << c.name << " killed at byte " << at;
            const Bytes now = ReadHost(c.file);
            // There is no third outcome: a kill leaves the old bytes untouched, and a finished
            // save the same bytes as an undisturbed one.
            EXPECT_EQ(now, killed ? c.old : fresh) << c.name << " killed at byte " << at;
        }
        // What a killed save left does not stand in the way of the next one.
        EXPECT_EQ(CleanSave(c).first, fresh) << c.name;
    }
}

TEST_F(UserFileFaultTest, AFullDiskFailsTheSaveWithAMessageAndKeepsTheOldFile) {
    for (const SaveCase& c : Cases()) {
        const std::size_t total = CleanSave(c).second;
        // Nothing fits, half fits, or all but the last byte. The full size is left out because
        // only these must fail.
        for (std::size_t room : {std::size_t{0}, total / 2, total - 1}) {
            Prepare(c);
            gFault.limit = room;
            platform::testing::ClearShownBoxes();
            platform::testing::SetWriteGate(FaultGate);
            EXPECT_FALSE(c.save()) << c.name << " with room for " << room;
            platform::testing::SetWriteGate(nullptr);
            // A download that stopped between chunks is dropped here, so the next round does not
            // carry on from it.
            AbandonLevelDownload();
            EXPECT_EQ(ReadHost(c.file), c.old) << c.name << " with room for " << room;
            // Unlike a killed save, one that fails and returns has to leave no temporary file.
            EXPECT_FALSE(std::filesystem::exists(c.file + "~")) << c.name;
            if (c.boxOnFailure) {
                EXPECT_NE(BoxTexts().find("Failed to write file \""), std::string::npos) << c.name;
            }
        }
    }
}

TEST_F(GameCoreTest, ASaveThatCannotBeWrittenAnswersZeroWithTheMessage) {
    // A folder that is a file can never take one; a read-only folder can, for the superuser.
    WriteHost(UserFile("NotAFolder"), {1});
    std::filesystem::create_directories(UserFile("ReadOnly"));
    ::chmod(UserFile("ReadOnly").c_str(), 0555);
    // The superuser may write in spite of the mode bits. The read-only case is then skipped, since
    // its save would succeed.
    const bool readOnlyHolds = ::access(UserFile("ReadOnly").c_str(), W_OK) != 0;
    for (const std::string& target : {UserFile("NotAFolder") + "/game.gps", UserFile("ReadOnly") + "/game.gps"}) {
        if (target.find("ReadOnly") != std::string::npos && !readOnlyHolds) {
            continue;
        }
        platform::testing::ClearShownBoxes();
        platform::testing::AnswerNextFileDialog(target);
        EXPECT_EQ(SaveGame(), 0) << target;
        EXPECT_NE(BoxTexts().find("Failed to write file \""), std::string::npos) << target;
        EXPECT_FALSE(std::filesystem::exists(target));
    }
    ::chmod(UserFile("ReadOnly").c_str(), 0755);
    // The dialog title is checked on the last request, which shows that the saves above really
    // went through the Save Game dialog.
    EXPECT_EQ(platform::testing::FileDialogRequests().back().title, "Save Game");
}

TEST_F(GameCoreTest, SaveAndLoadGame) {
    GetGameCoreHooks().currentGame = [](std::uint32_t& id, std::uint16_t& index, std::uint8_t& lives) {
        id = 18001;
        index = 2;
        // Zero lives on purpose: loading must turn this into 1, as the check further down
        // explains.
        lives = 0;
        return true;
    };
    // A fake set has 3 levels, so the saved index 2 is the last one allowed and the 3 written
    // further down is the first one refused.
    GetGameCoreHooks().levelCount = [](const LevelSet* set) { return fakesets::Fake(set)->count; };
    GetGameCoreHooks().setCurrentLevel = [](LevelSet* set, std::uint16_t index) {
        fakesets::Fake(set)->current = index;
    };
    ProgressTable applied{};
    GetGameCoreHooks().applyProgress = [&](const ProgressTable& t) { applied = t; };
    const std::string path = UserFile("mine.gps");
    platform::testing::AnswerNextFileDialog(path);
    ASSERT_EQ(SaveGame(), 1);
    EXPECT_EQ(ReadHost(path).size(), kSavedGameFileSize);

    // The name and the network mode are changed between saving and loading: the loaded game must
    // take player 0's name from the current settings and go back to single play.
    PlayerSettingsSetName("Loader");
    NetSetMode(2);
    platform::testing::AnswerNextFileDialog(path);
    ASSERT_EQ(LoadGame(), 1);
    const FakeLevelSet* set = fakesets::Fake(SessionRosterGetLevelSet(GetSessionRoster()));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->id, 18001u);
    EXPECT_EQ(set->current, 2);
    EXPECT_EQ(GetPendingStartingLives(), 1) << "a saved 0 would reset what was just loaded";
    EXPECT_EQ(NetGetMode(), kNetModeSingle);
    EXPECT_STREQ(GetSessionRoster().players[0].GetName(), "Loader");

    // An index the set does not have is refused.
    WriteHost(path, fixtures::MakeSavedGame(18000, 3, 4, fixtures::DefaultProgress()));
    platform::testing::AnswerNextFileDialog(path);
    EXPECT_EQ(LoadGame(), 0);
    // An empty answer stands for a cancelled dialog, which ends the load with 0.
    platform::testing::AnswerNextFileDialog("");
    EXPECT_EQ(LoadGame(), 0);
}

TEST_F(GameCoreTest, ChoosingAskesAgainAfterABadFileUntilCancel) {
    const std::string notLevel = UserFile("notes.txt");
    WriteHost(notLevel, {'h', 'i', ' ', 't', 'h', 'e', 'r', 'e'});
    const std::string level = UserFile("ok.lvl");
    // A tag and a single zero are enough, since choosing a file looks at its tag and does not load
    // the level.
    WriteHost(level, fixtures::TaggedWriter(kTagKindLevelFile, kTagVersionLevelFile).U32(0).Data());
    std::array<char, kPathMax> buffer{};

    // The answers are used up in order: two files of the wrong kind, each refused with a box and
    // followed by a new dialog, then a cancel that ends the asking. Two refusals and a result of 0
    // are expected.
    platform::testing::AnswerNextFileDialog(notLevel);
    platform::testing::AnswerNextFileDialog(UserFile("ok.gps")); // a saved game is no level file
    WriteHost(UserFile("ok.gps"), fixtures::MakeSavedGame(1, 0, 5, fixtures::DefaultProgress()));
    platform::testing::AnswerNextFileDialog("");
    EXPECT_EQ(ChooseLevelFile(buffer), 0);
    int refusals = 0;
    for (const platform::testing::ShownBox& box : platform::testing::ShownBoxes()) {
        refusals += box.text == "The file selected is not a valid level file." ? 1 : 0;
    }
    EXPECT_EQ(refusals, 2);

    platform::testing::ClearShownBoxes();
    platform::testing::AnswerNextFileDialog(level);
    platform::testing::AnswerNextFileDialog(UserFile("ok.gps"));
    EXPECT_EQ(ChooseSavedGame(buffer), 1);
    EXPECT_NE(std::string(buffer.data()).find("ok.gps"), std::string::npos);
    // Exactly one box: the level file was refused once and the saved game accepted without a
    // message.
    EXPECT_EQ(BoxTexts(), "The file selected is not a valid save game file.\n");

    platform::testing::AnswerNextFileDialog(level);
    EXPECT_EQ(ChooseLevelFile(buffer), 1);
}

TEST_F(GameCoreTest, FindMovieFileLooksInTheUserDirectoryThenOnTheCd) {
    fixtures::TempDir cd;
    SetDataCdRoot(cd.Path());
    std::filesystem::create_directories(cd.Path() + "/Resource/Movies");
    std::filesystem::create_directories(dir.Path() + "/Resource/Movies");
    // At first only the CD has the movie. Once the user directory has it too, that copy must win.
    WriteHost(cd.Path() + "/Resource/Movies/intro.mpg", {1});
    std::array<char, kPathMax> out{};
    EXPECT_EQ(FindMovieFile(out, "intro.mpg"), 1);
    EXPECT_NE(std::string(out.data()).find(cd.Path()), std::string::npos);
    WriteHost(dir.Path() + "/Resource/Movies/intro.mpg", {1});
    EXPECT_EQ(FindMovieFile(out, "intro.mpg"), 1);
    EXPECT_NE(std::string(out.data()).find(dir.Path()), std::string::npos);
    EXPECT_EQ(FindMovieFile(out, "outro.mpg"), 0);
    EXPECT_NE(std::string(out.data()).find(cd.Path()), std::string::npos) << "the path last tried";
}

TEST_F(GameCoreTest, DownloadedLevelPathTakesBareNamesOnly) {
    // Refused are separators of either kind, a drive colon, two dots even inside a name, control
    // characters, an empty name and one that is too long. These could lead out of the download
    // folder or are no usable file name.
    struct Case {
        std::string name;
        int ok;
    } cases[] = {{"Host.lvl", 1}, {"../Host.lvl", 0}, {"a/b.lvl", 0}, {"a\\b.lvl", 0}, {"C:b.lvl", 0},
                 {"", 0},         {"..", 0},          {"a..b", 0},    {"bell\x07", 0}, {std::string(300, 'n'), 0}};
    for (const Case& c : cases) {
        std::array<char, kPathMax> out{};
        // Marks the buffer, so that one cleared on refusal can be told from one never touched: a
        // refused name must leave an empty path.
        out[0] = 'x';
        EXPECT_EQ(DownloadedLevelPath(c.name.c_str(), out), c.ok) << c.name;
        EXPECT_EQ(out[0] == '\0', c.ok == 0) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/Downloaded Levels"));
    std::array<char, kPathMax> out{};
    ASSERT_EQ(DownloadedLevelPath("Host.lvl", out), 1);
    EXPECT_EQ(IsDownloadedLevelPath(out.data()), 1);
    // The same file name directly in the user directory does not count; the folder decides.
    EXPECT_EQ(IsDownloadedLevelPath(UserFile("Host.lvl").c_str()), 0);
}

TEST_F(GameCoreTest, AppendToFileCompletesAtExactlyTheExpectedSize) {
    std::array<char, kPathMax> path{};
    ASSERT_EQ(DownloadedLevelPath("Host.lvl", path), 1);
    const std::string host = dir.Path() + "/Downloaded Levels/Host.lvl";
    WriteHost(host, {}); // as a transfer leaves it
    const std::uint8_t chunk[6] = {1, 2, 3, 4, 5, 6};

    // 4 of 10 bytes are not enough, so the answer is 0 and the file stays empty. 4 + 6 makes
    // exactly 10, and only then does the content appear.
    EXPECT_EQ(AppendToFile(path.data(), 10, chunk, 4), 0);
    EXPECT_EQ(ReadHost(host).size(), 0u) << "nothing takes the file's place until it is whole";
    EXPECT_EQ(AppendToFile(path.data(), 10, chunk, 6), 1);
    EXPECT_EQ(ReadHost(host), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 5, 6}));

    platform::testing::ClearShownBoxes();
    // With 8 expected, 6 bytes are taken, but 6 + 6 = 12 is too many: the transfer fails with a
    // box, its temporary file goes away and the earlier file of 10 bytes stays.
    EXPECT_EQ(AppendToFile(path.data(), 8, chunk, 6), 0);
    EXPECT_EQ(AppendToFile(path.data(), 8, chunk, 6), -1);
    EXPECT_NE(BoxTexts().find("Failed to write file \""), std::string::npos);
    EXPECT_EQ(ReadHost(host), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 5, 6})) << "the old file stays";
    EXPECT_FALSE(std::filesystem::exists(host + "~"));

    platform::testing::ClearShownBoxes();
    // The folder does not exist and is not created for the transfer, so the first chunk already
    // fails.
    const std::string unwritable = UserFile("NoFolder") + "/x.lvl";
    EXPECT_EQ(AppendToFile(unwritable.c_str(), 8, chunk, 6), -1);
    EXPECT_NE(BoxTexts().find("Failed to write file \""), std::string::npos);
}

TEST_F(GameCoreTest, HiScoresAreWrittenAtStopAndReadAtTheNextStart) {
    ASSERT_EQ(StartGameCore(), 1);
    ASSERT_NE(GetHighScoreList(), nullptr);
    EXPECT_EQ(GetRunFlags(), kRunFlagsMenus);
    HighScoreEntry entry;
    entry.score = 42;
    // 0 is the position of the new score, the first in its table.
    EXPECT_EQ(HighScoreListAddScore(*GetHighScoreList(), 18000, 5, entry), 0);
    // Stopping writes the file and then drops the list, so the 42 found after the second start can
    // only have come from disk.
    StopGameCore();
    EXPECT_EQ(GetHighScoreList(), nullptr);
    ASSERT_TRUE(std::filesystem::exists(UserFile("HiScores")));
    ASSERT_EQ(StartGameCore(), 1);
    EXPECT_EQ(HighScoreListGetBest(*GetHighScoreList(), 18000, 5), 42);
    StopGameCore();
}

TEST_F(GameCoreTest, StartGameBuildsInOrderAndFailsCleanly) {
    std::vector<std::string> steps;
    GameCoreHooks& h = GetGameCoreHooks();
    h.makeNetEventLists = [&] {
        steps.push_back("lists");
        return true;
    };
    h.resetLevelSetProgress = [&] { steps.push_back("reset progress"); };
    h.makeWorld = [&](std::int16_t lives) {
        steps.push_back("world " + std::to_string(lives));
        return true;
    };
    h.takeDownGame = [&] { steps.push_back("take down"); };
    h.setPreloadThrottle = [&](bool on) {
        steps.push_back(on ? "throttle on" : "throttle off");
        return true;
    };
    // Set before StartGame, which makes the bindings active; this scheme leaves the binding at
    // index 6 without a key.
    PlayerSettingsSetControlScheme(1);
    EXPECT_EQ(StartGame(), 1);
    EXPECT_TRUE(GameIsBuilt());
    EXPECT_EQ(GetActiveControlBindings().keys[6], kNoKey);
    // The preload throttle is off while the world is built and on again afterwards. Without
    // pending lives the world gets -1 and the level set progress is reset first.
    EXPECT_EQ(steps, (std::vector<std::string>{"lists", "reset progress", "throttle off", "world -1", "throttle on"}));
    EndGameObjects();
    EXPECT_FALSE(GameIsBuilt());

    steps.clear();
    // A loaded game leaves its lives pending like this. The progress is then not reset, which
    // would wipe what was loaded, and the world gets the 3.
    SetPendingStartingLives(3);
    h.makeWorld = [&](std::int16_t lives) {
        steps.push_back("world " + std::to_string(lives));
        return false;
    };
    EXPECT_EQ(StartGame(), 0);
    EXPECT_FALSE(GameIsBuilt());
    // Even when the world cannot be built the throttle goes back on before what was made is taken
    // down.
    EXPECT_EQ(steps, (std::vector<std::string>{"lists", "throttle off", "world 3", "throttle on", "take down"}));
    // The pending lives are used up by the attempt, even a failed one, so a later start does not
    // inherit them.
    EXPECT_EQ(GetPendingStartingLives(), -1);
}

} // namespace
