/*
 * Checks the text and memory helpers mostly through tables of inputs and expected results, with
 * the weight on boundaries: empty and null input, sizes that are too small, bytes above 127 and
 * overlapping buffers. The tokenizer keeps its position between calls, so the fixture resets it
 * before each test.
 */
#include "engine/core/text.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { TextReset(); }
};

// Works on a copy because StrToken writes terminators into its text. Looping until null also
// clears the tokenizer's position, so it doesn't point into the copy once that is destroyed.
std::vector<std::string> Tokens(const char* text, const char* separators) {
    std::string copy = text;
    std::vector<std::string> out;
    for (char* t = StrToken(copy.data(), separators); t != nullptr; t = StrToken(nullptr, separators)) {
        out.emplace_back(t);
    }
    return out;
}

TEST_F(TextTest, StrTokenSkipsSeparatorRuns) {
    struct Case {
        const char* text;
        const char* separators;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {",,a,b", ",", {"a", "b"}},
        {"a", ",", {"a"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {" one\ttwo  three ", " \t", {"one", "two", "three"}},
        {"a,b;c", ";", {"a,b", "c"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tokens(c.text, c.separators), c.tokens);
    }
}

TEST_F(TextTest, StrTokenOverwritesSeparatorsAndContinuesAfterTheLastToken) {
    char text[] = ",,a,b";
    EXPECT_STREQ(StrToken(text, ","), "a");
    // Index 3 held the comma after "a".
    EXPECT_EQ(text[3], '\0');
    EXPECT_STREQ(StrToken(nullptr, ","), "b");
    EXPECT_EQ(StrToken(nullptr, ","), nullptr);
    // Once the text is used up, further calls keep answering null.
    EXPECT_EQ(StrToken(nullptr, ","), nullptr);
}

TEST_F(TextTest, CopiesAndAppends) {
    char buf[16];
    std::memset(buf, 'Z', sizeof buf);
    // StrCopyN terminates only when the source ends within n.
    StrCopyN(buf, "abcdef", 3);
    // Three characters fill n exactly, so no terminator is written and the old 'Z' at index 3
    // survives.
    EXPECT_EQ(std::string(buf, 4), "abcZ");
    StrCopyN(buf, "ab", 3);
    EXPECT_STREQ(buf, "ab");

    // Here the size counts the terminator: 4 bytes hold three characters.
    StrCopyBounded(buf, "abcdef", 4);
    EXPECT_STREQ(buf, "abc");
    StrCopy(buf, "xy");
    StrAppend(buf, "zw");
    EXPECT_STREQ(buf, "xyzw");
    // "xyzw" uses 4 of the 8 bytes, which leaves room for "123" and the terminator. The next
    // append finds room for the terminator alone and changes nothing.
    StrAppendBounded(buf, "123456", 8);
    EXPECT_STREQ(buf, "xyzw123");
    StrAppendBounded(buf, "more", 8);
    EXPECT_STREQ(buf, "xyzw123");
    EXPECT_EQ(StrLength(buf), 7u);
    EXPECT_EQ(StrLength(nullptr), 0u);

    char one = 'Q';
    // A size of 0 leaves no room even for a terminator, so the byte must stay as it was.
    StrCopyBounded(&one, "abc", 0);
    EXPECT_EQ(one, 'Q');
}

TEST_F(TextTest, Compare) {
    struct Case {
        const char* a;
        const char* b;
        int exact;
        int noCase;
    };
    // The result is the difference of the first bytes that differ, not just a sign. In the last
    // row '[' (91) comes before 'a' (97), but after it when case is ignored, because letters are
    // folded to upper case and 'A' is 65.
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "abd", 'c' - 'd', 'C' - 'D'},
        {"ab", "abc", -'c', -'C'},
        {"Level", "LEVEL", 'e' - 'E', 0},
        {"a\xE9", "a", -23, -23}, // bytes above 127 are negative
        {"", "", 0, 0},
        {"[", "a", '[' - 'a', '[' - 'A'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(StrCompare(c.a, c.b), c.exact);
        EXPECT_EQ(StrCompareNoCase(c.a, c.b), c.noCase);
    }
}

TEST_F(TextTest, SetCaseTouchesOnlyAsciiLetters) {
    char s[] = "Mona-World 3\xE9z";
    StrSetCase(s, 1);
    EXPECT_STREQ(s, "MONA-WORLD 3\xE9Z");
    StrSetCase(s, 0);
    EXPECT_STREQ(s, "mona-world 3\xE9z");
}

TEST_F(TextTest, MidLeftRight) {
    struct Case {
        int start;
        int n;
        const char* mid;
    };
    // A start past the end gives an empty text. A negative start counts as 0 without shortening
    // the slice, so -3 with 2 still gives "ab".
    const Case cases[] = {
        {0, 3, "abc"}, {2, 2, "cd"}, {4, 10, "ef"}, {6, 2, ""}, {9, 2, ""}, {-3, 2, "ab"}, {1, -1, ""},
    };
    char buf[16];
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << "," << c.n);
        EXPECT_STREQ(StrMid(buf, "abcdef", c.start, c.n), c.mid);
    }
    EXPECT_STREQ(StrLeft(buf, "abcdef", 2), "ab");
    EXPECT_STREQ(StrRight(buf, "abcdef", 2), "ef");
    EXPECT_STREQ(StrRight(buf, "abcdef", 20), "abcdef");
    EXPECT_STREQ(StrMidBounded(buf, "abcdef", 1, 5, 3), "bc");
    EXPECT_STREQ(StrLeftBounded(buf, "abcdef", 5, 4), "abc");
    // The slice is "cdef"; a small buffer cuts its end, not its beginning.
    EXPECT_STREQ(StrRightBounded(buf, "abcdef", 4, 3), "cd");
}

TEST_F(TextTest, ByteCountedText) {
    const unsigned char counted[] = {3, 'a', 'b', 'c', 'd'};
    char buf[8];
    EXPECT_STREQ(ByteCountedToText(buf, counted), "abc");
    EXPECT_STREQ(ByteCountedToTextBounded(buf, counted, 3), "ab");
    // In place: the usual way a stored name is turned into a text.
    char inPlace[] = "\x02hi";
    // The characters move down over the count byte, which frees the place for the terminator.
    EXPECT_STREQ(ByteCountedToText(inPlace, inPlace), "hi");
    EXPECT_EQ(CharInSet('b', "abc"), 1);
    EXPECT_EQ(CharInSet('z', "abc"), 0);
    // The terminator is not a member of the set, although strchr would find it there.
    EXPECT_EQ(CharInSet('\0', "abc"), 0);
}

TEST_F(TextTest, MemoryRoutines) {
    const unsigned char a[] = {1, 2, 3, 200};
    const unsigned char b[] = {1, 2, 3, 4};
    struct Case {
        const void* a;
        const void* b;
        std::size_t n;
        int result;
    };
    // Bytes compare unsigned here, so 200 is above 4, unlike in StrCompare. Null equals null and
    // sorts before anything else.
    const Case cases[] = {
        {a, b, 3, 0},        {a, b, 4, 1},       {b, a, 4, -1}, {nullptr, nullptr, 4, 0},
        {nullptr, b, 4, -1}, {a, nullptr, 4, 1}, {a, b, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MemCompare(c.a, c.b, c.n), c.result);
    }

    unsigned char buf[6];
    MemFill(buf, sizeof buf, 7);
    MemCopy(buf + 1, b, 3);
    MemCopy(buf, nullptr, 3);
    MemCopy(buf, b, 0);
    const unsigned char expected[] = {7, 1, 2, 3, 7, 7};
    EXPECT_EQ(std::memcmp(buf, expected, 6), 0);
    // Bytes 0 to 3 (7, 1, 2, 3) move up by one and must arrive unharmed.
    MemCopy(buf + 1, buf, 4); // overlapping
    const unsigned char shifted[] = {7, 7, 1, 2, 3, 7};
    EXPECT_EQ(std::memcmp(buf, shifted, 6), 0);

    // n goes in as the length and comes back as the index of the match; a failed search leaves it
    // at 6.
    std::size_t n = 6;
    EXPECT_EQ(MemFindByte(buf, &n, 2), 1);
    EXPECT_EQ(n, 3u);
    n = 6;
    EXPECT_EQ(MemFindByte(buf, &n, 9), 0);
    EXPECT_EQ(n, 6u);
    n = 6;
    EXPECT_EQ(MemFindOtherByte(buf, &n, 7), 1);
    EXPECT_EQ(n, 2u);
    n = 2;
    EXPECT_EQ(MemFindOtherByte(buf, &n, 7), 0);
}

} // namespace
