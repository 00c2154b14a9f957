#pragma once

// Faults that need the user's or the program's attention are described in an ErrorReport and handed
// to ReportError. A category may have its own handler; everything else goes to the default handler,
// which shows fatal reports and assertions in a box and lets the other levels pass. The handler's
// answer goes back to the reporter, which may act on it.
#include <cstdint>
#include <string>

using ErrorCategory = std::uint8_t;
using ErrorLevel = std::uint8_t;

inline constexpr ErrorCategory kErrorSystem = 1;
inline constexpr ErrorCategory kErrorProcess = 2;
inline constexpr ErrorCategory kErrorMemory = 3;
inline constexpr ErrorCategory kErrorCanvas = 4;
inline constexpr ErrorCategory kErrorFile = 5;
inline constexpr ErrorCategory kErrorResource = 6;
inline constexpr ErrorCategory kErrorDrawing = 7;
inline constexpr ErrorCategory kErrorSound = 8;
inline constexpr ErrorCategory kErrorHandlerFault = 9; // faults of this module itself
inline constexpr ErrorCategory kErrorFirstUserCategory = 10;
inline constexpr ErrorCategory kErrorLastUserCategory = 254;

inline constexpr ErrorLevel kErrorFatal = 0;
inline constexpr ErrorLevel kErrorWarning = 1;
inline constexpr ErrorLevel kErrorInfo = 2;
inline constexpr ErrorLevel kErrorDebug = 3;

// Category PROCESS with this code is an assertion.
inline constexpr std::uint16_t kErrorAssertionCode = 12;

// Codes of this module's own faults (category 9, level DEBUG).
inline constexpr std::uint16_t kErrorCategoryTableFull = 1;
inline constexpr std::uint16_t kErrorUnknownCategory = 9;

inline constexpr std::size_t kErrorAssertionFileSize = 32;

struct ErrorAssertion {
    char file[kErrorAssertionFileSize]; // source file name; need not be terminated within the 32
    std::uint16_t line;
};

// Built on the reporter's stack. Handlers read it; a category handler may fill in the text.
struct ErrorReport {
    ErrorCategory category;
    ErrorLevel level;
    std::uint16_t code;
    const ErrorAssertion* assertion;
    const char* text;
};

using ErrorHandler = std::int16_t (*)(ErrorReport* report);

// Forgets every registered category and handler, the box and exit functions: as at program start.
void ErrorHandlerReset();

// A null report answers 1.
std::int16_t ReportError(ErrorReport* report);
std::int16_t ReportErrorToDefault(ErrorReport* report);
// Builds the report on the caller's behalf.
std::int16_t ReportErrorCode(ErrorCategory category, ErrorLevel level, std::uint16_t code, const char* text = nullptr);
std::int16_t ReportErrorHandlerError(std::uint16_t code, const char* text);

// Takes the first free category from 10 to 254 and writes its id; 1. 0 (and 0 written) when full.
int RegisterErrorCategory(ErrorCategory* category, ErrorHandler handler);
// Frees a registered category and zeroes the caller's variable; 0 for 0 or an unknown id.
int UnregisterErrorCategory(ErrorCategory* category);
// Answers the previous handler; null for an unknown id.
ErrorHandler SetErrorCategoryHandler(ErrorCategory category, ErrorHandler handler);
// Null restores DefaultErrorHandler; answers the previous one.
ErrorHandler SetDefaultErrorHandler(ErrorHandler handler);

std::int16_t DefaultErrorHandler(ErrorReport* report);

// Names as the boxes show them.
std::string ErrorCategoryName(ErrorCategory category);
std::string ErrorLevelName(ErrorLevel level);

// The box and the process exit can be replaced (tests); null restores the system's.
using ErrorBoxFunction = int (*)(const std::string& text, const std::string& title, std::uint32_t style);
using ErrorExitFunction = void (*)(int exitCode);
ErrorBoxFunction SetErrorBoxFunction(ErrorBoxFunction box);
ErrorExitFunction SetErrorExitFunction(ErrorExitFunction exitFunction);
