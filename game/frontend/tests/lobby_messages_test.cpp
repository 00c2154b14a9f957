/*
 * Checks the lobby's network messages: their bytes, what is refused, and what an accepted one does
 * to the session roster or the chat log. The fixtures write the expected bytes apart from the
 * encoders, and the same bytes are then fed to the decoders. Decoding just fills a structure,
 * while ApplyLevelDescription also changes the roster and reports a refused level in a message
 * box. The file layer runs on a temporary folder, so a file that a message caused to be written
 * would be found there.
 */
#include "game/frontend/lobby_messages.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/file_layer.h"
#include "engine/core/memory_handles.h"
#include "engine/core/paths.h"
#include "game/frontend/tests/small_level_sets.h"
#include "game/session/downloaded_levels.h"
#include "game/world/level_set.h"
#include "platform/testing.h"
#include "tools/fixtures/net_messages.h"
#include "tools/fixtures/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The message points into the vector and copies nothing, so the vector has to outlive it and must
// not be resized while it is in use.
NetMessage View(Bytes& bytes) {
    return NetMessage{bytes.data(), std::uint32_t(bytes.size())};
}

class LobbyMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::testing::ResetAll();
        // The memory handles come up first and are shut down after the roster and the file layer
        // are done in TearDown.
        ASSERT_EQ(MemHandleInit(100, 50), 1);
        FileInit();
        PathsInit();
        ASSERT_EQ(SetUserDataDir(dir_.Path().c_str()), 0);
        // Installs the small sets the tests rely on, among them set 7 with three levels, before
        // any message can ask for one.
        InstallSmallLevelSets();
        SessionRosterReset(roster_);
    }
    void TearDown() override {
        // Clearing comes before the hooks are emptied, as the roster's level set is destroyed
        // through them.
        SessionRosterClear(roster_);
        SetRosterLevelSetHooks(RosterLevelSetHooks{});
        FileInit();
        MemHandleShutdown();
        platform::testing::ResetAll();
    }
    // Each box ends in a newline, so comparing with a text that has one newline at its end also
    // proves that there was exactly one box.
    static std::string Boxes() {
        std::string all;
        for (const auto& box : platform::testing::ShownBoxes()) {
            all += box.text + "\n";
        }
        return all;
    }
    // Every file under the data folder, relative to it.
    std::vector<std::string> FilesWritten() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_.Path())) {
            // Directories are passed over: a folder that was created does not count as something
            // written.
            if (e.is_regular_file()) {
                out.push_back(std::filesystem::relative(e.path(), dir_.Path()).string());
            }
        }
        return out;
    }

    fixtures::TempDir dir_;
    SessionRoster roster_;
};

// All six values differ, so two fields that changed places would be noticed.
const std::uint16_t kStamp[6] = {1998, 3, 14, 15, 9, 26};

// Both directions are held against the fixture's bytes. A plain round trip would miss a mistake
// that the encoder and the decoder share.
TEST_F(LobbyMessagesTest, LevelDescriptionIsByteExactBothWays) {
    struct Case {
        std::uint16_t fromSet;
        std::uint32_t setId;
        std::uint16_t index;
        std::string name;
        std::uint32_t size;
    };
    // The two kinds of description: a level out of a set, given by set id and index without a
    // name, and a level file, given by name and size.
    for (const Case& c : std::vector<Case>{{1, 18001, 4, "", 0}, {0, 0, 0, "Pit.lvl", 12345}}) {
        LevelDescription d;
        d.fromSet = c.fromSet;
        d.setId = c.setId;
        d.index = c.index;
        // The copy writes no NUL, so the end of the name relies on what a new LevelDescription
        // already holds.
        std::copy(c.name.begin(), c.name.end(), d.fileName.begin());
        std::copy(std::begin(kStamp), std::end(kStamp), d.stamp.begin());
        d.fileSize = c.size;
        const Bytes expected =
            fixtures::LevelDescriptionBytes(3, 0, c.fromSet, c.setId, c.index, c.name, kStamp, c.size);
        NetMessageBuffer encoded = EncodeLevelDescription(3, d);
        EXPECT_EQ(encoded.bytes, expected) << c.name;

        // View takes a vector it may write to, so the constant expected bytes are copied first.
        Bytes wire = expected;
        LevelDescription back;
        ASSERT_EQ(DecodeLevelDescription(View(wire), back), LobbyRefusal::kNone) << c.name;
        EXPECT_EQ(back.fromSet, c.fromSet);
        EXPECT_EQ(back.setId, c.setId);
        EXPECT_EQ(back.index, c.index);
        EXPECT_STREQ(back.fileName.data(), c.name.c_str());
        EXPECT_EQ(back.stamp, d.stamp);
        EXPECT_EQ(back.fileSize, c.size);
    }
}

TEST_F(LobbyMessagesTest, GameOptionsAreByteExactBothWaysAndOutOfRangeIsRefused) {
    const std::uint16_t options[5] = {1, 2, 0, 9, 3};
    NetMessageBuffer encoded = EncodeGameOptions(3, {1, 2, 0, 9, 3});
    const Bytes expected = fixtures::GameOptionsBytes(3, 0, options);
    EXPECT_EQ(encoded.bytes, expected);
    std::array<std::uint16_t, kGameOptionCount> back{};
    EXPECT_EQ(DecodeGameOptions(encoded.View(), DefaultOptionRanges(), back), LobbyRefusal::kNone);
    EXPECT_EQ(back, (std::array<std::uint16_t, kGameOptionCount>{1, 2, 0, 9, 3}));

    struct Case {
        std::array<std::uint16_t, 5> options;
        LobbyRefusal result;
    };
    // Next to the accepted values above, these show the limits: option 0 takes 1 but not 2, and
    // option 1 takes 2 but not 3. 0xFFFF would pass as -1 in a signed comparison, so it has to be
    // compared unsigned.
    for (const Case& c : std::vector<Case>{{{2, 0, 0, 0, 0}, LobbyRefusal::kOption},
                                           {{0, 3, 0, 0, 0}, LobbyRefusal::kOption},
                                           {{0, 0, 0, 0, 0xFFFF}, LobbyRefusal::kOption},
                                           {{0, 0, 1, 0, 0}, LobbyRefusal::kNone}}) {
        Bytes wire = fixtures::GameOptionsBytes(3, 0, c.options.data());
        // The sevens show whether anything was stored. In the row {0, 3, 0, 0, 0} the first option
        // is fine and the second is not, so all have to be checked before the first one is
        // written.
        std::array<std::uint16_t, kGameOptionCount> out{7, 7, 7, 7, 7};
        EXPECT_EQ(DecodeGameOptions(View(wire), DefaultOptionRanges(), out), c.result) << c.options[0];
        if (c.result != LobbyRefusal::kNone) {
            EXPECT_EQ(out[0], 7) << "a refused message changes nothing";
        }
    }
    Bytes shortWire = fixtures::GameOptionsBytes(3, 0, options);
    // A message cut off before its end has to be refused by its length, before the options are
    // read.
    shortWire.resize(28);
    EXPECT_EQ(DecodeGameOptions(View(shortWire), DefaultOptionRanges(), back), LobbyRefusal::kShort);
}

TEST_F(LobbyMessagesTest, HostileFileNamesAreRefusedAndNothingIsWritten) {
    struct Case {
        std::string name;
        std::uint32_t size;
        LobbyRefusal result;
    };
    // 256 characters leave no room for a NUL, so the name has no end within its field.
    const std::string noNul(256, 'a');
    // A name is refused when it holds a slash, a backslash or a colon, when it is "..", when it is
    // empty and when it has no end. The last row has a good name but a size equal to the cap, so
    // accepted sizes lie below the cap.
    for (const Case& c : std::vector<Case>{{"..\\x", 10, LobbyRefusal::kName},
                                           {"a/b", 10, LobbyRefusal::kName},
                                           {"a\\b", 10, LobbyRefusal::kName},
                                           {"C:x", 10, LobbyRefusal::kName},
                                           {"..", 10, LobbyRefusal::kName},
                                           {"", 10, LobbyRefusal::kName},
                                           {noNul, 10, LobbyRefusal::kName},
                                           {"Big.lvl", kLevelFileSizeCap, LobbyRefusal::kFileSize}}) {
        platform::testing::ClearShownBoxes();
        // The roster starts from a level path on purpose. If it already used a level set, the
        // check for a reset choice below would pass even when nothing was reset.
        SessionRosterSetLevelPath(roster_, "/somewhere/Mine.lvl");
        Bytes wire = fixtures::LevelDescriptionBytes(3, 0, 0, 0, 0, c.name, kStamp, c.size);
        EXPECT_EQ(ApplyLevelDescription(View(wire), roster_), c.result) << c.name;
        EXPECT_NE(Boxes().find("Failed to create level file"), std::string::npos) << c.name;
        EXPECT_EQ(SessionRosterUsesLevelSet(roster_), 1) << "the level choice is reset: " << c.name;
        EXPECT_TRUE(FilesWritten().empty()) << c.name;
    }
}

TEST_F(LobbyMessagesTest, AGoodFileNameLandsInTheDownloadedLevelsFolder) {
    Bytes wire = fixtures::LevelDescriptionBytes(3, 0, 0, 0, 0, "Pit.lvl", kStamp, 4096);
    ASSERT_EQ(ApplyLevelDescription(View(wire), roster_), LobbyRefusal::kNone);
    EXPECT_EQ(SessionRosterUsesLevelSet(roster_), 0);
    // The message supplies just the file's name; the folder in front of it is chosen on the
    // receiving side.
    EXPECT_EQ(IsDownloadedLevelPath(SessionRosterGetLevelPath(roster_)), 1);
    EXPECT_NE(std::string(SessionRosterGetLevelPath(roster_)).find("Pit.lvl"), std::string::npos);
    EXPECT_EQ(SessionRosterGetExpectedSize(roster_), 4096u);
    EXPECT_EQ(SessionRosterGetDateStamp(roster_)[0], 1998);
    // The transfer of the 4096 announced bytes starts at the beginning.
    EXPECT_EQ(SessionRosterGetTransferOffset(roster_), 0u);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

TEST_F(LobbyMessagesTest, ASetLevelMustLieInTheSet) {
    struct Case {
        std::uint32_t setId;
        std::uint16_t index;
        bool taken;
        const char* box;
    };
    // Set 7 has the levels 0 to 2, so 2 is the last good index and 3 the first bad one. 65535 in
    // the box shows that the index is treated as unsigned; as -1 it would slip under an upper
    // limit. Set 8 cannot be loaded, so even index 0 fails.
    for (const Case& c : std::vector<Case>{{7, 2, true, ""},
                                           {7, 3, false, "Failed to load level #3 from 7!\n"},
                                           {7, 0xFFFF, false, "Failed to load level #65535 from 7!\n"},
                                           {8, 0, false, "Failed to load level #0 from 8!\n"}}) {
        platform::testing::ClearShownBoxes();
        SessionRosterSetLevelPath(roster_, "/somewhere/Mine.lvl");
        Bytes wire = fixtures::LevelDescriptionBytes(3, 0, 1, c.setId, c.index, "", kStamp, 0);
        // Compares accepted or not with the expected flag, so the kind of refusal is left open
        // here.
        EXPECT_EQ(ApplyLevelDescription(View(wire), roster_) == LobbyRefusal::kNone, c.taken) << c.index;
        EXPECT_EQ(Boxes(), c.box);
        const LevelSet* set = SessionRosterGetLevelSet(roster_);
        if (c.taken) {
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(LevelSetGetCurrent(*set), c.index);
            EXPECT_EQ(LevelSetGetCurrentLevelId(*set), 30003u);
        } else {
            // Set 7 itself can be loaded, yet with a bad index the roster must not be left holding
            // it.
            EXPECT_EQ(set, nullptr);
        }
    }
}

TEST_F(LobbyMessagesTest, ShortMessagesAreIgnored) {
    Bytes wire = fixtures::LevelDescriptionBytes(3, 0, 0, 0, 0, "Pit.lvl", kStamp, 1);
    // One description is cut to 299 bytes and one text to 25. Both are dropped without a box,
    // whereas a complete description with a bad name does show one.
    wire.resize(299);
    EXPECT_EQ(ApplyLevelDescription(View(wire), roster_), LobbyRefusal::kShort);
    Bytes text = fixtures::TextBytes(3, 20, 0, 3, 1, "hi");
    text.resize(25);
    ChatText out;
    EXPECT_EQ(DecodeChatText(View(text), out), 0);
    EXPECT_TRUE(platform::testing::ShownBoxes().empty());
}

// One text becomes two lines, the sender's name with a colon and then the words. The log holds 12
// lines, and a further one pushes out the oldest.
TEST_F(LobbyMessagesTest, ChatTextAddsTwoLinesAndTheThirteenthScrolls) {
    ChatLog log;
    Bytes wire = fixtures::TextBytes(3, 20, 0, 3, 4, "hello there");
    ChatText text;
    ASSERT_EQ(DecodeChatText(View(wire), text), 1);
    EXPECT_EQ(text.firstSender, 3u);
    ASSERT_EQ(ChatLogAddText(log, "Ann", text), 1);
    ASSERT_EQ(log.used, 2);
    EXPECT_STREQ(log.lines[0].text.data(), "Ann:");
    // The name's font is 760 plus the message's colour of 4, while the words stay in 760.
    EXPECT_EQ(log.lines[0].font, 764u);
    EXPECT_STREQ(log.lines[1].text.data(), "hello there");
    EXPECT_EQ(log.lines[1].font, 760u);
    EXPECT_EQ(ChatLogAddText(log, nullptr, text), 0) << "a sender without a slot adds nothing";
    EXPECT_EQ(log.used, 2);

    for (int i = 2; i < kChatLines; ++i) {
        ChatLogAdd(log, 760, std::to_string(i).c_str());
    }
    ASSERT_EQ(log.used, 12);
    ChatLogAdd(log, 761, "13th");
    EXPECT_EQ(log.used, 12);
    EXPECT_STREQ(log.lines[0].text.data(), "hello there");
    EXPECT_STREQ(log.lines[10].text.data(), "11");
    EXPECT_STREQ(log.lines[11].text.data(), "13th");
    EXPECT_EQ(log.lines[11].font, 761u);
}

TEST_F(LobbyMessagesTest, ChatFieldsAreCutAndColoursKeptInRange) {
    struct Case {
        std::uint8_t colour;
        std::uint8_t shown;
    };
    // Colours 0 to 8 are kept. 9 is the first one outside and becomes 0, as does 255; the message
    // itself is still accepted.
    for (const Case& c : std::vector<Case>{{0, 0}, {8, 8}, {9, 0}, {255, 0}}) {
        Bytes wire = fixtures::TextBytes(3, 20, 0, 3, c.colour, "%s%n");
        ChatText text;
        ASSERT_EQ(DecodeChatText(View(wire), text), 1);
        EXPECT_EQ(text.colour, c.shown) << int(c.colour);
        ChatLog log;
        ChatLogAddText(log, "%s%n", text);
        EXPECT_STREQ(log.lines[0].text.data(), "%s%n:") << "names are arguments, never formats";
        EXPECT_STREQ(log.lines[1].text.data(), "%s%n");
    }
    // No NUL within the message: the text ends at the message's end.
    Bytes wire = fixtures::TextBytes(3, 20, 0, 3, 1, "abc");
    // Both bytes cut off lie behind the "c", so the text is whole but its NUL is gone. The decoder
    // has to stop at the message's length and add the end itself.
    wire.resize(wire.size() - 2);
    ChatText text;
    ASSERT_EQ(DecodeChatText(View(wire), text), 1);
    EXPECT_STREQ(text.text.data(), "abc");
    Bytes longWire = fixtures::TextBytes(3, 20, 0, 3, 1, std::string(400, 'x'));
    // A text that is too long is accepted and cut, not refused: of the 400 characters
    // kTextMaxLength remain, with the NUL after them.
    ASSERT_EQ(DecodeChatText(View(longWire), text), 1);
    EXPECT_EQ(std::string(text.text.data()).size(), kTextMaxLength);
}

} // namespace
