/*
 * Runs the text formatter over tables of format strings, arguments and expected texts. Format
 * passes ready-made argument lists, while the later tests use the variadic calls. All of these
 * write to one shared buffer that the next call overwrites, so results are copied or compared at
 * once. The limits checked are 255 characters for the whole text and 64 for a single number.
 */
#include "engine/core/formatter.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class FormatterTest : public ::testing::Test {
protected:
    void SetUp() override { FormatterReset(); }
};

std::string Format(const char* format, const std::vector<FormatArg>& args) {
    int n = FormatTextArgs(format, args);
    // Checks for every table row that the returned length agrees with the terminated text in the
    // buffer.
    EXPECT_EQ(static_cast<std::size_t>(n), std::strlen(FormatTextBuffer()));
    return FormatTextBuffer();
}

// Makes a pointer from a plain number for the address conversions. It is only printed, so it need
// not point to anything.
void* Address(std::uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

TEST_F(FormatterTest, Conversions) {
    // The first byte is the length. The letters after "abc" would show up if the text were read to
    // its zero byte instead.
    const unsigned char counted[] = {3, 'a', 'b', 'c', 'd', 'e', 0};
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        std::string expected;
    };
    // A size letter cuts the argument before it is printed: k keeps 8 bits and h 16, so 255
    // becomes -1 and 0x18000 becomes 0x8000, which is -32768. Zero-fill without a width pads to
    // that size, giving 0x000a for 10 with h. The # sign drops a number's prefix, and for a text
    // it selects the form with a leading length byte.
    const Case cases[] = {
        // Plain text and the ordinary cases.
        {"no conversions", {}, "no conversions"},
        {"%d:%02d", {3, 7}, "3:07"},
        {"%5d", {-42}, "  -42"},
        {"%-5d|", {-42}, "-42  |"},
        {"%x", {255}, "0xff"},
        {"%#X", {255}, "FF"},
        {"%X", {0xab}, "0xAB"},
        {"%0hx", {10}, "0x000a"},
        {"%b", {5}, "%101"},
        {"%#c", {'A'}, "'A'"},
        {"%.3s", {"abcdef"}, "abc"},
        // Signs and zero-fill.
        {"%+d % d %+ d %+d", {5, 5, 5, -5}, "+5  5 +5 -5"},
        {"%05d|%05d|%+05d", {-42, 42, 42}, "-0042|00042|+0042"},
        {"%05u", {42}, "00042"},
        {"%08x", {10}, "0x0000000a"},
        {"%0kx %0kb %#kb", {10, 5, 5}, "0x0a %00000101 101"},
        {"%0b", {5}, "%00000000000000000000000000000101"},
        {"%o %#o %0ko %0o", {8, 8, 8, 8}, "010 10 0010 000000000010"},
        {"%.5d %.5x %.0d", {42, 42, 0}, "00042 0x0002a 0"},
        {"%10.4d|", {-7}, "     -0007|"},
        // Size letters cut every argument.
        {"%u %hu %ku", {-1, -1, -1}, "4294967295 65535 255"},
        {"%kd %hd %Hd %ld", {255, 0x18000, 0x7FFF, 0x100000005LL}, "-1 -32768 32767 5"},
        {"%d %i %D %I", {-3, -3, -3, -3}, "-3 -3 -3 -3"},
        {"%lx %LX", {0xDEADBEEFu, 0xDEADBEEFu}, "0xdeadbeef 0xDEADBEEF"},
        // Characters and texts.
        {"%c%c", {0x141, 'b'}, "Ab"},
        {"%hc", {0x4142}, "B"},
        {"%5c|%-3c|", {'x', 'y'}, "    x|y  |"},
        {"%8s|%-8s|", {"abc", "abc"}, "     abc|abc     |"},
        {"%#s|%#.2s|%.0s|", {counted, counted, "abc"}, "abc|ab||"},
        {"[%s]", {nullptr}, "[]"},
        {"[%s]", {42}, "[]"},
        // Widths and precisions from arguments (16 bits of them).
        {"%*d|%-*d|%.*d", {5, 42, 4, 1, 3, 7}, "   42|1   |007"},
        {"%*d", {0x10003, 9}, "  9"},
        // Addresses.
        {"%p %#p %0p %P",
         {Address(0x1234), Address(0x1234), Address(0x1234), Address(0xabc)},
         "@1234 1234 @00001234 @ABC"},
        {"%p", {0xdead}, "@dead"},
        {"%p %0p", {Address(0x123456789abcULL), Address(0x123456789abcULL)}, "@123456789abc @0000123456789abc"},
        {"%hp", {Address(0x123456789abcULL)}, "@9abc"},
        // Letters that are no conversion are written as they stand.
        {"100%%", {}, "100%"},
        {"%5% %q %Q", {}, "% q Q"},
        {"abc%", {}, "abc"},
        {"abc%-", {}, "abc"},
        // Missing arguments read as 0.
        {"%d %d %s|", {1}, "1 0 |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(c.format, c.args), c.expected);
    }
}

TEST_F(FormatterTest, ANumberMakesAtMost64Characters) {
    struct Case {
        const char* format;
        std::string expected;
    };
    // The prefix counts towards the 64. With a precision of 62, "0x" and 62 digits just fit; with
    // 64 the digits take all the room and the prefix is left out. Longer precisions are cut to 64
    // digits.
    const Case cases[] = {
        {"%.100d", std::string(63, '0') + "7"}, {"%.70x", std::string(62, '0') + "ff"}, // the prefix goes first
        {"%.64x", std::string(62, '0') + "ff"}, {"%.62x", "0x" + std::string(60, '0') + "ff"},
        {"%.100b", std::string(63, '0') + "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Picks the value by the conversion letter at the end of the format: 1 for b, 255 for x,
        // and 7 for d.
        int value = std::string(c.format).back() == 'b' ? 1 : (std::string(c.format).back() == 'x' ? 255 : 7);
        EXPECT_EQ(Format(c.format, {value}), c.expected);
    }
    // Padding is not part of the number.
    EXPECT_EQ(Format("%80d", {1}).size(), 80u);
}

TEST_F(FormatterTest, OutputStopsAt255AndLaterArgumentsAreStillConsumed) {
    const std::string longText(300, 'a');
    std::int32_t count = -1;
    // The text alone fills the buffer, but 12345 must still be taken from the list, or %n would
    // find it where its target should be. The stored count is what was kept, not the full length.
    EXPECT_EQ(FormatText("%s%d%n", longText.c_str(), 12345, &count), 255);
    EXPECT_EQ(std::string(FormatTextBuffer()), std::string(255, 'a'));
    EXPECT_EQ(count, 255);

    EXPECT_EQ(FormatText("%300d", 1), 255);
    EXPECT_EQ(FormatText("%s", std::string(255, 'b').c_str()), 255);
}

TEST_F(FormatterTest, CountIsStoredBySizeWithoutOverrunningTheTarget) {
    std::uint8_t byte = 0xEE;
    std::uint16_t half = 0xEEEE;
    std::int32_t word = -1;
    // Plain %n would normally store a full word. The bytes behind the one-byte target reveal a
    // write that goes by the letter and not by the size of the target.
    struct Guarded {
        std::uint8_t value;
        std::uint8_t guard[7];
    } small{0, {1, 2, 3, 4, 5, 6, 7}};
    // The first two counts come after "abc" and give 3; the last two come after "defg" and give 7.
    FormatText("abc%kn%hndefg%n%n", &byte, &half, &word, &small.value);
    EXPECT_EQ(byte, 3);
    EXPECT_EQ(half, 3);
    EXPECT_EQ(word, 7);
    EXPECT_EQ(small.value, 7);
    EXPECT_EQ(small.guard[0], 1);
    // A read-only pointer takes no count.
    const std::int32_t fixed = 9;
    FormatText("ab%n", &fixed);
    EXPECT_EQ(fixed, 9);
}

TEST_F(FormatterTest, SharedBufferAsArgument) {
    FormatText("hello");
    // The buffer itself reads as empty; a text inside it is read before it is overwritten.
    EXPECT_EQ(FormatText("[%s]", FormatTextBuffer()), 2);
    EXPECT_STREQ(FormatTextBuffer(), "[]");
    FormatText("hello");
    // The argument points into the buffer being written, so its "llo" has to be read out before
    // the new text goes over it.
    EXPECT_STREQ(FormatTextStatic("[%s]", FormatTextBuffer() + 2), "[llo]");
}

TEST_F(FormatterTest, IntoCopiesTheResult) {
    // FormatTextInto is passed no size, so the target has room for the longest result: 255
    // characters and the terminator.
    char dest[256];
    EXPECT_EQ(FormatTextInto(dest, "%s-%u", "level", 12u), 8);
    EXPECT_STREQ(dest, "level-12");
    char small[5];
    // Five bytes hold four characters and the terminator. The return value is the number copied,
    // while the shared buffer keeps the full text.
    EXPECT_EQ(FormatTextIntoBounded(small, sizeof small, "%s-%u", "level", 12u), 4);
    EXPECT_STREQ(small, "leve");
    EXPECT_STREQ(FormatTextBuffer(), "level-12");
    enum class Kind : std::uint8_t { Seven = 7 };
    EXPECT_STREQ(FormatTextStatic("%d", Kind::Seven), "7");
}

} // namespace
