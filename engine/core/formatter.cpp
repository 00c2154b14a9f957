/*
 * Builds text from a printf-like format and a span of typed arguments. FormatTextArgs walks the
 * format, ParseConversion decodes what follows a percent sign, and the Write functions render the
 * matching argument into a private Output. The finished text is then copied to one shared buffer,
 * where FormatTextBuffer and FormatTextCopy find it until the next call replaces it. Text beyond
 * kFormatMaxLength is dropped without an error.
 */
#include "engine/core/formatter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/core/text.h"

namespace {

std::array<char, kFormatBufferSize> g_buffer{};

struct Conversion {
    bool left = false;
    bool zero = false;
    char sign = 0; // '+' or ' ' for non-negative signed numbers
    bool alternate = false;
    std::uint32_t width = 0;
    bool hasPrecision = false;
    std::uint32_t precision = 0;
    unsigned size = 0; // bytes given by the size letter; 0 when there is none
    bool upper = false;
    char letter = 0;
};

// Writes into a private buffer so an argument may point into the shared one.
class Output {
public:
    // Length counts only characters that were kept, so the returned length and the counts stored
    // by "%n" never exceed the limit.
    void Put(char c) {
        if (length_ < kFormatMaxLength) {
            text_[length_++] = c;
        }
    }
    void Put(std::string_view s) {
        for (char c : s) {
            Put(c);
        }
    }
    // Stops as soon as the text is full, so a huge width costs no extra work.
    void Pad(std::uint32_t n) {
        for (std::uint32_t i = 0; i < n && length_ < kFormatMaxLength; ++i) {
            text_[length_++] = ' ';
        }
    }
    void Field(std::string_view s, const Conversion& c) {
        // The comparison keeps the unsigned subtraction from wrapping when the text is wider than
        // the field; such text is not cut.
        std::uint32_t padding = c.width > s.size() ? c.width - static_cast<std::uint32_t>(s.size()) : 0;
        if (!c.left) {
            Pad(padding);
        }
        Put(s);
        if (c.left) {
            Pad(padding);
        }
    }
    std::size_t Length() const { return length_; }
    const char* Text() const { return text_.data(); }

private:
    std::array<char, kFormatBufferSize> text_{};
    std::size_t length_ = 0;
};

// A number's text is built from its last digit backwards; what does not fit in 64 is dropped.
class NumberText {
public:
    void Put(char c) {
        if (start_ > 0) {
            text_[--start_] = c;
        }
    }
    bool Full() const { return start_ == 0; }
    std::size_t Digits() const { return text_.size() - start_; }
    std::string_view View() const { return {text_.data() + start_, text_.size() - start_}; }

private:
    std::array<char, kFormatConversionMax> text_{};
    std::size_t start_ = kFormatConversionMax;
};

// Hands out the arguments in order. A "*" width or precision takes its argument before the value
// it applies to.
class Arguments {
public:
    explicit Arguments(std::span<const FormatArg> args) : args_(args) {}
    const FormatArg& Next() {
        // Static, because a reference to it is returned. It stands in for arguments the caller did
        // not supply.
        static const FormatArg kMissing;
        return next_ < args_.size() ? args_[next_++] : kMissing;
    }

private:
    std::span<const FormatArg> args_;
    std::size_t next_ = 0;
};

// Keeps the low bytes: 0x1234 cut to 1 byte is 0x34. Eight bytes are handled apart because a shift
// by 64 is undefined.
std::uint64_t Cut(std::uint64_t value, unsigned bytes) {
    return bytes >= 8 ? value : value & ((std::uint64_t{1} << (bytes * 8)) - 1);
}

// Takes 1 to 8 bytes. For the single byte 0xFE the sign bit is 0x80, and 0x7E - 0x80 gives -2.
// Subtracting the sign bit in two steps keeps the 8-byte case free of overflow.
std::int64_t SignedCut(std::uint64_t value, unsigned bytes) {
    std::uint64_t v = Cut(value, bytes);
    std::uint64_t signBit = std::uint64_t{1} << (bytes * 8 - 1);
    return (v & signBit) != 0 ? static_cast<std::int64_t>(v - signBit) - static_cast<std::int64_t>(signBit)
                              : static_cast<std::int64_t>(v);
}

// Moves p past the digits and answers 0 when there are none, so "%.d" has precision 0.
std::uint32_t Digits(const char*& p) {
    std::uint32_t n = 0;
    while (*p >= '0' && *p <= '9') {
        // Anything past the buffer's length pads no further, so larger numbers need not be kept.
        n = std::min<std::uint32_t>(n * 10 + static_cast<std::uint32_t>(*p - '0'), 100000);
        ++p;
    }
    return n;
}

// A "*" value is taken as unsigned 16 bits: -1 becomes 65535 and does not ask for left alignment.
std::uint32_t Sixteen(const FormatArg& arg) {
    return static_cast<std::uint16_t>(arg.Bits());
}

// Reads flags, width, precision and size letter; stops at the conversion letter (or the NUL).
const char* ParseConversion(const char* p, Conversion& c, Arguments& args) {
    for (;; ++p) {
        if (*p == '-') {
            c.left = true;
        } else if (*p == '0') {
            // Zeros are used up here as flags, so in "%08x" the width that follows is 8.
            c.zero = true;
        } else if (*p == '+') {
            c.sign = '+';
        } else if (*p == ' ') {
            // Plus wins over space in whichever order they come.
            c.sign = c.sign == '+' ? '+' : ' ';
        } else if (*p == '#') {
            c.alternate = true;
        } else {
            break;
        }
    }
    if (*p == '*') {
        c.width = Sixteen(args.Next());
        ++p;
    } else {
        c.width = Digits(p);
    }
    if (*p == '.') {
        ++p;
        c.hasPrecision = true;
        if (*p == '*') {
            c.precision = Sixteen(args.Next());
            ++p;
        } else {
            c.precision = Digits(p);
        }
    }
    // Just one size letter is taken; a second would be read as the conversion letter.
    switch (*p) {
    case 'k':
    case 'K':
        c.size = 1;
        ++p;
        break;
    case 'h':
    case 'H':
        c.size = 2;
        ++p;
        break;
    case 'l':
    case 'L':
        c.size = 4;
        ++p;
        break;
    default:
        break;
    }
    char letter = *p;
    if (letter >= 'A' && letter <= 'Z') {
        c.upper = true;
        letter = static_cast<char>(letter - 'A' + 'a');
    }
    c.letter = letter == 'i' ? 'd' : letter;
    // Left on the letter, because the loop in FormatTextArgs steps past it.
    return p;
}

void WriteNumber(Output& out, const Conversion& c, const FormatArg& arg) {
    unsigned size = c.size != 0 ? c.size : 4;
    std::uint64_t magnitude = 0;
    bool negative = false;
    unsigned base = 10;
    std::string_view prefix;
    std::uint32_t zeroDigits = 0;
    switch (c.letter) {
    case 'd': {
        std::int64_t v = SignedCut(arg.Bits(), size);
        negative = v < 0;
        // Negating as unsigned also works for the most negative value, whose positive counterpart
        // has no signed form.
        magnitude = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        bool signWritten = negative || c.sign != 0;
        // The sign uses one place of the width: "%+05d" with 42 asks for 4 digits and gives +0042.
        zeroDigits = c.width > 0 && signWritten ? c.width - 1 : c.width;
        break;
    }
    case 'u':
        magnitude = Cut(arg.Bits(), size);
        zeroDigits = c.width;
        break;
    case 'x':
    case 'o':
    case 'b':
    case 'p': {
        // Bits per digit give the base and, with "0", the digits that show the whole size.
        unsigned bits = c.letter == 'o' ? 3 : (c.letter == 'b' ? 1 : 4);
        base = 1u << bits;
        prefix = c.letter == 'x' ? "0x" : (c.letter == 'o' ? "0" : (c.letter == 'b' ? "%" : "@"));
        // A 32-bit address is written as the system always did; a wider one keeps its high half.
        if (c.letter == 'p' && c.size == 0 && (arg.Bits() >> 32) != 0) {
            size = 8;
        }
        magnitude = Cut(arg.Bits(), size);
        // Rounded up, so 32 bits take 8 hexadecimal or 11 octal digits. The zero fill follows the
        // size, not the width: "%04x" with 31 gives 0x0000001f, while "%04hx" gives 0x001f.
        zeroDigits = (size * 8 + bits - 1) / bits;
        break;
    }
    default:
        break;
    }
    std::uint32_t minDigits = c.hasPrecision ? c.precision : 1;
    if (c.zero) {
        minDigits = std::max(minDigits, zeroDigits);
    }
    const char* digitChars = c.upper ? "0123456789ABCDEF" : "0123456789abcdef";
    NumberText text;
    // Runs at least once, so the value 0 is written as one digit even with precision 0.
    do {
        text.Put(digitChars[magnitude % base]);
        magnitude /= base;
    } while (magnitude != 0 && !text.Full());
    while (text.Digits() < minDigits && !text.Full()) {
        text.Put('0');
    }
    // The "#" flag removes the prefix here, the reverse of its meaning in printf.
    if (!c.alternate) {
        // Added from its last character, since the text grows towards the front.
        for (auto it = prefix.rbegin(); it != prefix.rend(); ++it) {
            text.Put(*it);
        }
    }
    // Put last so that it stands before all the digits. The unsigned conversions ignore the sign
    // flags.
    if (c.letter == 'd' && (negative || c.sign != 0)) {
        text.Put(negative ? '-' : c.sign);
    }
    out.Field(text.View(), c);
}

void WriteText(Output& out, const Conversion& c, const FormatArg& arg) {
    const char* p = static_cast<const char*>(arg.Pointer());
    std::string_view text;
    // The shared buffer is being rewritten by this very call, so it reads as empty.
    if (p != nullptr && p != g_buffer.data()) {
        // With "#" the text is a counted string: its first byte is the length, 0 to 255, and no
        // NUL is needed.
        if (c.alternate) {
            text = {p + 1, static_cast<std::uint8_t>(p[0])};
        } else {
            // With a precision, strnlen reads no further than that many bytes, so the text need
            // not end in a NUL.
            text = {p, c.hasPrecision ? strnlen(p, c.precision) : std::strlen(p)};
        }
    }
    // Matters for counted strings; the other kind is already within the precision.
    if (c.hasPrecision) {
        text = text.substr(0, c.precision);
    }
    out.Field(text, c);
}

void WriteCharacter(Output& out, const Conversion& c, const FormatArg& arg) {
    unsigned size = c.size != 0 ? c.size : 1;
    char ch = static_cast<char>(Cut(arg.Bits(), size) & 0xFF);
    const char quoted[] = {'\'', ch, '\''};
    // The views point at local variables, which is fine because Field copies the characters at
    // once.
    out.Field(c.alternate ? std::string_view(quoted, 3) : std::string_view(&ch, 1), c);
}

// The size letter cuts the count before the target's own type does: a count of 300 with "%kn" is
// stored as 44 even in a 4-byte target.
void StoreCount(const Conversion& c, const FormatArg& arg, std::size_t count) {
    std::uint64_t v = count;
    if (c.size == 1) {
        arg.StoreCount(static_cast<std::uint8_t>(v));
    } else if (c.size == 2) {
        arg.StoreCount(static_cast<std::uint16_t>(v));
    } else {
        arg.StoreCount(static_cast<std::int32_t>(v));
    }
}

} // namespace

void FormatArg::StoreCount(std::int64_t count) const {
    if (target_ == nullptr) {
        return;
    }
    // The target's own type decides how many bytes are written, so a small target is never overrun.
    // Integer conversion keeps the low bytes, whatever the target's signedness.
    switch (targetSize_) {
    case 1: {
        auto v = static_cast<std::uint8_t>(count);
        std::memcpy(target_, &v, 1);
        break;
    }
    case 2: {
        auto v = static_cast<std::uint16_t>(count);
        std::memcpy(target_, &v, 2);
        break;
    }
    case 4: {
        auto v = static_cast<std::uint32_t>(count);
        std::memcpy(target_, &v, 4);
        break;
    }
    // Writes 8 bytes, so a target size other than 1, 2 or 4 has to mean 8.
    default: {
        auto v = static_cast<std::uint64_t>(count);
        std::memcpy(target_, &v, 8);
        break;
    }
    }
}

void FormatterReset() {
    g_buffer.fill('\0');
}

// The address stays the same between calls while the contents change, so text that must last has
// to be copied.
const char* FormatTextBuffer() {
    return g_buffer.data();
}

int FormatTextArgs(const char* format, std::span<const FormatArg> args) {
    Output out;
    Arguments list(args);
    for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
        if (*p != '%') {
            out.Put(*p);
            continue;
        }
        Conversion c;
        p = ParseConversion(p + 1, c, list);
        // A conversion cut off by the end of the format writes nothing. Leaving here keeps the
        // loop from stepping past the NUL.
        if (*p == '\0') {
            break;
        }
        switch (c.letter) {
        case 'd':
        case 'u':
        case 'x':
        case 'o':
        case 'b':
        case 'p':
            WriteNumber(out, c, list.Next());
            break;
        case 'c':
            WriteCharacter(out, c, list.Next());
            break;
        case 's':
            WriteText(out, c, list.Next());
            break;
        case 'n':
            StoreCount(c, list.Next(), out.Length());
            break;
        default:
            // Covers "%%" and unknown letters, which use up no argument. The original character is
            // written, as c.letter has been lowered.
            out.Put(*p);
            break;
        }
    }
    std::memcpy(g_buffer.data(), out.Text(), out.Length());
    // Relies on kFormatMaxLength being smaller than kFormatBufferSize, so that a full text still
    // leaves a place for the NUL.
    g_buffer[out.Length()] = '\0';
    return static_cast<int>(out.Length());
}

int FormatTextCopy(char* dest, std::size_t destSize) {
    StrCopyBounded(dest, g_buffer.data(), destSize);
    // Measures what arrived in dest, so a shortened copy answers its own length. A null or
    // zero-sized dest is never read.
    return dest == nullptr || destSize == 0 ? 0 : static_cast<int>(StrLength(dest));
}
