#pragma once

// The program's printf-style formatter. It writes into one shared 256-byte buffer (at most 255
// characters and the NUL) that every call overwrites, and differs from the C library's: a binary
// conversion, byte and 16-bit size letters, and prefixes written by default.
//
// A conversion is %, flags (- 0 + space #), width (digits or *), precision (. then digits or *),
// a size letter (k one byte, h 16 bits, l 32 bits) and a conversion letter:
//   d i  signed decimal          u  unsigned decimal
//   x    hex, "0x" unless #      o  octal, "0" unless #      b  binary, "%" unless #
//   p    address, "@" unless #   c  one character ('c' with #)
//   s    text (# : its first byte is its length)
//   n    stores the number of characters written so far (byte, u16 or i32 by the size letter)
// An upper-case letter reads as its lower-case one and makes hex digits upper-case. Any other
// letter, % included, is written as it stands. Padding to the width is always with blanks; with "0"
// a number gets leading zeros to a minimum digit count instead (see FormatText's definition). The
// text a number makes is at most 64 characters (the leading ones are dropped); output stops at 255
// characters while the rest of the format is still read and its arguments consumed.
//
// Arguments are typed, so a pointer keeps all its bits; every integer is taken as 32 bits and cut
// to the size. An address that does not fit in 32 bits is written in full by %p. A missing argument
// reads as 0. Formats are always program texts, never data.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

class FormatArg {
public:
    FormatArg() = default;

    template <typename T>
    requires std::is_integral_v<T> FormatArg(T value) : bits_(static_cast<std::uint64_t>(value)) {}

    template <typename T>
    requires std::is_enum_v<T> FormatArg(T value) : FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}

    template <typename T>
    requires(std::is_object_v<T> || std::is_void_v<T>) FormatArg(T* pointer)
        : bits_(reinterpret_cast<std::uintptr_t>(pointer)), pointer_(pointer), isPointer_(true) {
        // Only a writable integer can take the count of %n.
        if constexpr (std::is_integral_v<T> && !std::is_const_v<T> && !std::is_same_v<T, bool>) {
            target_ = pointer;
            targetSize_ = sizeof(T);
        }
    }

    FormatArg(std::nullptr_t) : isPointer_(true) {}

    std::uint64_t Bits() const { return bits_; }
    const void* Pointer() const { return isPointer_ ? pointer_ : nullptr; }
    // Stores a count already cut to the conversion's size into the pointed-to integer.
    void StoreCount(std::int64_t count) const;

private:
    std::uint64_t bits_ = 0;
    const void* pointer_ = nullptr;
    void* target_ = nullptr;
    std::uint8_t targetSize_ = 0;
    bool isPointer_ = false;
};

inline constexpr std::size_t kFormatBufferSize = 256;
inline constexpr std::size_t kFormatMaxLength = kFormatBufferSize - 1;
inline constexpr std::size_t kFormatConversionMax = 64;

// Clears the shared buffer.
void FormatterReset();
// The shared buffer: the last result.
const char* FormatTextBuffer();

// Formats into the shared buffer; answers the number of characters written.
int FormatTextArgs(const char* format, std::span<const FormatArg> args);

template <typename... Args> int FormatText(const char* format, const Args&... args) {
    const std::array<FormatArg, sizeof...(Args)> list{FormatArg(args)...};
    return FormatTextArgs(format, list);
}

// The same; answers the shared buffer.
template <typename... Args> const char* FormatTextStatic(const char* format, const Args&... args) {
    FormatText(format, args...);
    return FormatTextBuffer();
}

// The same, then copies the result into dest (which must hold 256 bytes, or use the bounded form);
// answers the length.
int FormatTextCopy(char* dest, std::size_t destSize);
template <typename... Args> int FormatTextInto(char* dest, const char* format, const Args&... args) {
    FormatText(format, args...);
    return FormatTextCopy(dest, kFormatBufferSize);
}
// Copies at most destSize - 1 characters, always terminated; answers the length copied.
template <typename... Args>
int FormatTextIntoBounded(char* dest, std::size_t destSize, const char* format, const Args&... args) {
    FormatText(format, args...);
    return FormatTextCopy(dest, destSize);
}
