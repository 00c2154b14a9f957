#pragma once

// The program's own routines over NUL-terminated 8-bit texts and memory blocks. The plain forms
// trust the caller's buffer to be large enough; every routine that writes a text of unknown length
// has a bounded form taking the destination's size, which always terminates within it.
#include <cstddef>
#include <cstdint>

// Forgets the token cursor of StrToken.
void TextReset();

std::size_t StrLength(const char* s);
char* StrCopy(char* dest, const char* src);
char* StrAppend(char* dest, const char* src);
// At most n characters; terminated only when the source ends within n.
char* StrCopyN(char* dest, const char* src, std::size_t n);
// At most n-1 characters, always terminated (nothing is written when n is 0).
char* StrCopyBounded(char* dest, const char* src, std::size_t n);
// Appends what fits into a destination of n bytes, always terminated.
char* StrAppendBounded(char* dest, const char* src, std::size_t n);

// The difference of the first differing characters, read as signed 8-bit values.
int StrCompare(const char* a, const char* b);
// The same after mapping a-z to A-Z.
int StrCompareNoCase(const char* a, const char* b);
void StrSetCase(char* s, int upper);

// Up to n characters of src from `start` (clamped to 0 .. length); always terminated.
char* StrMid(char* dest, const char* src, int start, int n);
char* StrLeft(char* dest, const char* src, int n);
// The last n characters, or the whole text when it is shorter.
char* StrRight(char* dest, const char* src, int n);
// The same into a destination of destSize bytes.
char* StrMidBounded(char* dest, const char* src, int start, int n, std::size_t destSize);
char* StrLeftBounded(char* dest, const char* src, int n, std::size_t destSize);
char* StrRightBounded(char* dest, const char* src, int n, std::size_t destSize);

// With a text, starts at it; with null, continues after the last token. The separator that ends a
// token is overwritten by a NUL. Null when only separators (or nothing) remain.
char* StrToken(char* text, const char* separators);
// 1 when c occurs in the set (the NUL never does).
int CharInSet(char c, const char* set);

// A text whose first byte is its length becomes a NUL-terminated text (dest may be src).
char* ByteCountedToText(char* dest, const void* src);
char* ByteCountedToTextBounded(char* dest, const void* src, std::size_t destSize);

// Nothing happens when a pointer or n is 0; overlapping blocks are copied as if through a buffer.
void MemCopy(void* dest, const void* src, std::size_t n);
void MemFill(void* p, std::size_t n, std::uint8_t value);
// -1, 0 or 1 by the first differing byte (unsigned). Both null: 0; only a null: -1; only b null: 1.
int MemCompare(const void* a, const void* b, std::size_t n);
// The index of the first byte equal to (or, for the second, other than) `value` among *n, written
// back through n; 1 when found, else 0 and *n is left as it was.
int MemFindByte(const void* p, std::size_t* n, std::uint8_t value);
int MemFindOtherByte(const void* p, std::size_t* n, std::uint8_t value);
