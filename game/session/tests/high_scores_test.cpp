/*
 * Checks score tables, where a lower score is better, and the sorted list that holds one table for
 * each set and level. Tables are filled directly, while lists are also read from built images and
 * written back, to compare bytes and to see damaged input refused. The tag has to be read or
 * written before the list.
 */
#include "game/session/high_scores.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tools/fixtures/user_files.h"

namespace {

// strncpy stops at size - 1, so the last byte stays as the entry was initialised.
HighScoreEntry Entry(std::uint32_t score, const char* name = "p") {
    HighScoreEntry e;
    e.score = score;
    std::strncpy(e.name.data(), name, e.name.size() - 1);
    return e;
}

std::vector<std::uint32_t> Scores(const HighScoreTable& t) {
    std::vector<std::uint32_t> out;
    for (const HighScoreEntry& r : t.rows) {
        out.push_back(r.score);
    }
    return out;
}

TEST(HighScoreTable, InsertionPlaces) {
    HighScoreTable empty;
    HighScoreTableCtor(empty);
    EXPECT_EQ(HighScoreTableInsert(empty, Entry(90)), 0);
    EXPECT_EQ(HighScoreTableGetBest(empty), 90u);

    // The table keeps five rows in rising order. 45 takes place 4 and pushes 50 out; a tie goes
    // behind the row already there, so a second 10 lands at place 1 and another 50 finds no place,
    // which gives -1.
    struct Case {
        std::uint32_t score;
        int place;
        std::vector<std::uint32_t> after;
    } cases[] = {
        {50, -1, {10, 20, 30, 40, 50}},
        {45, 4, {10, 20, 30, 40, 45}},
        {10, 1, {10, 10, 20, 30, 40}},
        {5, 0, {5, 10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        HighScoreTable t;
        HighScoreTableCtor(t);
        for (std::uint32_t s : {10u, 20u, 30u, 40u, 50u}) {
            HighScoreTableInsert(t, Entry(s));
        }
        EXPECT_EQ(HighScoreTableInsert(t, Entry(c.score, "new")), c.place) << c.score;
        EXPECT_EQ(Scores(t), c.after) << c.score;
        if (c.place >= 0) {
            EXPECT_STREQ(t.rows[static_cast<std::size_t>(c.place)].name.data(), "new");
        }
    }
}

// Returns null both for a tag that does not fit and for a list the reader refuses; the caller owns
// the result.
std::unique_ptr<HighScoreList> ReadImage(const std::vector<std::uint8_t>& image) {
    ByteStream stream;
    ByteStreamOpenMemory(stream, image.data(), static_cast<std::uint32_t>(image.size()));
    FileTag tag = 0;
    if (ByteStreamReadTag(stream, kTagKindHiScores, tag) != FileTagStatus::kOk) {
        return nullptr;
    }
    return std::unique_ptr<HighScoreList>(HighScoreListRead(stream));
}

// The buffer is cut to the stream's position, so a comparison covers exactly the bytes written.
std::vector<std::uint8_t> Written(const HighScoreList& list) {
    std::vector<std::uint8_t> buffer(4096);
    ByteStream stream;
    ByteStreamOpenMemory(stream, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    ByteStreamWriteTag(stream, kTagKindHiScores, kTagVersionHiScores);
    EXPECT_TRUE(HighScoreListWrite(list, stream));
    buffer.resize(static_cast<std::size_t>(ByteStreamTell(stream)));
    return buffer;
}

const std::vector<fixtures::HighScoreTableFixture> kTwoTables = {
    {3, 18000, {{12, "Ann"}, {40, "Bo"}}},
    {1, 18001, {{7, "Cy"}}},
};

// Whichever byte order was read, writing gives the image built with false. Level 3 exists in set
// 18000 but not in 18001, so that lookup gives -1.
TEST(HighScoreList, TwoTablesRoundTripInBothByteOrders) {
    for (bool other : {false, true}) {
        std::unique_ptr<HighScoreList> list = ReadImage(fixtures::MakeHighScores(kTwoTables, 3, other));
        ASSERT_NE(list, nullptr) << other;
        ASSERT_EQ(list->count, 2);
        EXPECT_EQ(HighScoreListGetBest(*list, 18000, 3), 12);
        EXPECT_EQ(HighScoreListGetBest(*list, 18001, 1), 7);
        EXPECT_EQ(HighScoreListGetBest(*list, 18001, 3), -1);
        EXPECT_STREQ(list->Find(18000, 3)->rows[1].name.data(), "Bo");
        EXPECT_EQ(Written(*list), fixtures::MakeHighScores(kTwoTables, 3, false));
    }
}

// Four scores make three tables, as the last one joins the table of set 18000, level 2. Its 20
// beats the 30 there and takes place 0. key2 sorts before key1.
TEST(HighScoreList, OrderIsSetIdThenLevelId) {
    std::unique_ptr<HighScoreList> list(HighScoreListCreate(kHighScoreListCapacity, kHighScoreListGrowth));
    EXPECT_EQ(HighScoreListAddScore(*list, 18001, 1, Entry(30)), 0);
    EXPECT_EQ(HighScoreListAddScore(*list, 18000, 9, Entry(30)), 0);
    EXPECT_EQ(HighScoreListAddScore(*list, 18000, 2, Entry(30)), 0);
    EXPECT_EQ(HighScoreListAddScore(*list, 18000, 2, Entry(20)), 0);
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list->Get(0)->key1, 2u);
    EXPECT_EQ(list->Get(1)->key1, 9u);
    EXPECT_EQ(list->Get(2)->key2, 18001u);
    EXPECT_EQ(HighScoreListGetBest(*list, 18000, 2), 20);
}

TEST(HighScoreList, BadHeadersAndRepeatsAreHandled) {
    std::vector<std::uint8_t> image = fixtures::MakeHighScores(kTwoTables);
    // A count the data cannot hold, and a negative count.
    for (std::int16_t count : {std::int16_t{3}, std::int16_t{-2}}) {
        std::vector<std::uint8_t> bad = image;
        // The count sits behind the four tag bytes, low byte first: -2 is stored as FE FF.
        bad[4] = static_cast<std::uint8_t>(count);
        bad[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(count) >> 8);
        EXPECT_EQ(ReadImage(bad), nullptr) << count;
    }
    std::vector<std::uint8_t> shortImage(image.begin(), image.end() - 1);
    EXPECT_EQ(ReadImage(shortImage), nullptr);

    // The second table repeats the first one's keys. The first is kept, so the best stays 12 and
    // not 1. A stored growth of 0 is read back as 1.
    std::vector<fixtures::HighScoreTableFixture> twice = {kTwoTables[0], {3, 18000, {{1, "Later"}}}};
    std::unique_ptr<HighScoreList> list = ReadImage(fixtures::MakeHighScores(twice, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(HighScoreListGetBest(*list, 18000, 3), 12);
    EXPECT_EQ(list->growth, 1);
}

// Of the 40 characters 31 come back, which leaves room for the terminator in 32 bytes.
TEST(HighScoreList, StoredNamesComeBackTerminated) {
    std::vector<fixtures::HighScoreTableFixture> tables = {{1, 2, {{5, std::string(40, 'x')}}}};
    std::unique_ptr<HighScoreList> list = ReadImage(fixtures::MakeHighScores(tables));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::strlen(list->Get(0)->rows[0].name.data()), 31u);
}

} // namespace
