/*
 * Provides string and memory helpers that accept null pointers and, for text, fold case by ASCII
 * rules alone. Slicing and bounded copying first work out a start and length within the source,
 * then hand them to PutSlice, which limits the count to the destination and terminates it. Block
 * moves go through memmove, so those sources and destinations may overlap. The tokenizer is the
 * only part with state: one cursor shared by its callers.
 */
#include "engine/core/text.h"

#include <algorithm>
#include <cstring>

namespace {

// Points into the caller's own buffer, which must stay alive until the walk ends. There is only
// one, so starting on a second text abandons the first.
char* g_tokenCursor = nullptr;

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Texts compare as signed bytes whatever the host's char is.
int Signed(char c) {
    return static_cast<signed char>(c);
}

// Where a slice of src starts and how long it is, both within the text.
struct Slice {
    std::size_t start;
    std::size_t length;
};

// Negative values are caught before the cast, which would turn them into huge sizes. The start is
// limited first so that length - from can't wrap: for "abcdef", 4 and 10 the start is 4 and the
// count min(10, 2) = 2.
Slice MidSlice(const char* src, int start, int n) {
    std::size_t length = StrLength(src);
    std::size_t from = start < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(start), length);
    std::size_t count = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), length - from);
    return {from, count};
}

// Asking for more than the text holds gives the whole text: 20 of "abcdef" is start 0, count 6.
Slice RightSlice(const char* src, int n) {
    std::size_t length = StrLength(src);
    std::size_t count = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), length);
    return {length - count, count};
}

// destSize includes the terminator, and the check for 0 keeps destSize - 1 from wrapping. A null
// src comes with an empty slice, so the count is 0 and the pointer is never used.
char* PutSlice(char* dest, const char* src, Slice slice, std::size_t destSize) {
    if (dest == nullptr || destSize == 0) {
        return dest;
    }
    std::size_t count = std::min(slice.length, destSize - 1);
    if (count != 0) {
        std::memmove(dest, src + slice.start, count);
    }
    dest[count] = '\0';
    return dest;
}

// One loop serves both searches: kEqual picks whether a byte equal to value or one different from
// it is a hit. *n is the length on entry and the index on success; it is left alone on failure.
template <bool kEqual> int FindByte(const void* p, std::size_t* n, std::uint8_t value) {
    if (p == nullptr || n == nullptr) {
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < *n; ++i) {
        if ((bytes[i] == value) == kEqual) {
            *n = i;
            return 1;
        }
    }
    return 0;
}

} // namespace

void TextReset() {
    g_tokenCursor = nullptr;
}

std::size_t StrLength(const char* s) {
    return s == nullptr ? 0 : std::strlen(s);
}

// The extra 1 carries the terminator along; a null src copies just that, giving an empty text.
// Nothing limits the write, so dest must hold StrLength(src) + 1 bytes.
char* StrCopy(char* dest, const char* src) {
    if (dest != nullptr) {
        std::memmove(dest, src != nullptr ? src : "", StrLength(src) + 1);
    }
    return dest;
}

char* StrAppend(char* dest, const char* src) {
    if (dest != nullptr) {
        std::memmove(dest + StrLength(dest), src != nullptr ? src : "", StrLength(src) + 1);
    }
    return dest;
}

// Unlike StrCopy, a null src leaves dest unchanged. When src has n or more characters the loop
// ends with i == n and no terminator is written; the caller must allow for that.
char* StrCopyN(char* dest, const char* src, std::size_t n) {
    if (dest == nullptr || src == nullptr) {
        return dest;
    }
    std::size_t i = 0;
    for (; i < n && src[i] != '\0'; ++i) {
        dest[i] = src[i];
    }
    if (i < n) {
        dest[i] = '\0';
    }
    return dest;
}

char* StrCopyBounded(char* dest, const char* src, std::size_t n) {
    return PutSlice(dest, src, {0, StrLength(src)}, n);
}

char* StrAppendBounded(char* dest, const char* src, std::size_t n) {
    if (dest == nullptr || n == 0) {
        return dest;
    }
    // strnlen stops at n, so an unterminated dest isn't read past its size. Below the check used <
    // n holds, which leaves PutSlice at least one byte for the terminator.
    std::size_t used = strnlen(dest, n);
    if (used == n) {
        // Not terminated within its own size: the best left is to terminate it.
        dest[n - 1] = '\0';
        return dest;
    }
    PutSlice(dest + used, src, {0, StrLength(src)}, n - used);
    return dest;
}

int StrCompare(const char* a, const char* b) {
    a = a != nullptr ? a : "";
    b = b != nullptr ? b : "";
    for (;; ++a, ++b) {
        // Equal characters go on to the next pair. A shorter text ends here too, as its terminator
        // differs from the other's character; two terminators give 0.
        if (*a != *b || *a == '\0') {
            return Signed(*a) - Signed(*b);
        }
    }
}

// Folds to upper case, so '[' and '_', which lie between 'Z' and 'a', sort after the letters.
int StrCompareNoCase(const char* a, const char* b) {
    a = a != nullptr ? a : "";
    b = b != nullptr ? b : "";
    for (;; ++a, ++b) {
        char ca = Upper(*a);
        char cb = Upper(*b);
        if (ca != cb || ca == '\0') {
            return Signed(ca) - Signed(cb);
        }
    }
}

void StrSetCase(char* s, int upper) {
    for (; s != nullptr && *s != '\0'; ++s) {
        *s = upper != 0 ? Upper(*s) : Lower(*s);
    }
}

// Passing slice.length + 1 as the size means nothing is cut off, so dest must have room for the
// slice and its terminator.
char* StrMid(char* dest, const char* src, int start, int n) {
    Slice slice = MidSlice(src, start, n);
    return PutSlice(dest, src, slice, slice.length + 1);
}

char* StrLeft(char* dest, const char* src, int n) {
    return StrMid(dest, src, 0, n);
}

char* StrRight(char* dest, const char* src, int n) {
    Slice slice = RightSlice(src, n);
    return PutSlice(dest, src, slice, slice.length + 1);
}

char* StrMidBounded(char* dest, const char* src, int start, int n, std::size_t destSize) {
    return PutSlice(dest, src, MidSlice(src, start, n), destSize);
}

char* StrLeftBounded(char* dest, const char* src, int n, std::size_t destSize) {
    return StrMidBounded(dest, src, 0, n, destSize);
}

char* StrRightBounded(char* dest, const char* src, int n, std::size_t destSize) {
    return PutSlice(dest, src, RightSlice(src, n), destSize);
}

// A non-null text starts a new walk and null continues the last one, with whatever separators this
// call brings. For "a," the first call returns "a" and sets the cursor on the terminator; the
// second finds no token, clears the cursor and returns null.
char* StrToken(char* text, const char* separators) {
    char* p = text != nullptr ? text : g_tokenCursor;
    if (p == nullptr) {
        return nullptr;
    }
    while (*p != '\0' && CharInSet(*p, separators) != 0) {
        ++p;
    }
    if (*p == '\0') {
        g_tokenCursor = nullptr;
        return nullptr;
    }
    char* token = p;
    // The terminator needs its own test, since CharInSet answers 0 for it and the loop would run
    // on past the end.
    while (*p != '\0' && CharInSet(*p, separators) == 0) {
        ++p;
    }
    // A token that ends with the text leaves nothing to continue; p + 1 would lie beyond the
    // terminator.
    if (*p == '\0') {
        g_tokenCursor = nullptr;
    } else {
        *p = '\0';
        g_tokenCursor = p + 1;
    }
    return token;
}

int CharInSet(char c, const char* set) {
    if (c == '\0' || set == nullptr) {
        return 0;
    }
    return std::strchr(set, c) != nullptr ? 1 : 0;
}

// A count byte never says more than 255, so 256 bytes always hold the text.
char* ByteCountedToText(char* dest, const void* src) {
    return ByteCountedToTextBounded(dest, src, 256);
}

char* ByteCountedToTextBounded(char* dest, const void* src, std::size_t destSize) {
    if (dest == nullptr || destSize == 0) {
        return dest;
    }
    if (src == nullptr) {
        dest[0] = '\0';
        return dest;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(src);
    // The count is read before the move, which overwrites it when dest and src are the same
    // buffer.
    std::size_t length = std::min<std::size_t>(bytes[0], destSize - 1);
    std::memmove(dest, bytes + 1, length);
    dest[length] = '\0';
    return dest;
}

void MemCopy(void* dest, const void* src, std::size_t n) {
    if (dest == nullptr || src == nullptr || n == 0) {
        return;
    }
    std::memmove(dest, src, n);
}

void MemFill(void* p, std::size_t n, std::uint8_t value) {
    if (p == nullptr || n == 0) {
        return;
    }
    std::memset(p, value, n);
}

int MemCompare(const void* a, const void* b, std::size_t n) {
    // Nulls are settled before n is looked at, so null against a real pointer differs even when n
    // is 0.
    if (a == nullptr || b == nullptr) {
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    }
    int d = n == 0 ? 0 : std::memcmp(a, b, n);
    // memcmp promises only a sign, so the result is reduced to -1, 0 or 1.
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int MemFindByte(const void* p, std::size_t* n, std::uint8_t value) {
    return FindByte<true>(p, n, value);
}

int MemFindOtherByte(const void* p, std::size_t* n, std::uint8_t value) {
    return FindByte<false>(p, n, value);
}
