/*
 * Routes each report by its category number to a registered handler, or else to the default
 * handler, and passes the handler's answer back to the reporter. The table, the default handler
 * and the replaceable box and exit functions live in one global state, which ErrorHandlerReset
 * replaces as a whole. The table is built on first use by the calls that need it, so no start-up
 * call is required. Faults of the module itself are sent through the same path as debug reports.
 */
#include "engine/core/error_handler.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/window.h"

namespace {

// Ids 0 to 254 match their table index. 255 has no entry, so a report with that category goes to
// the default handler.
constexpr std::size_t kCategoryCount = 255;

struct CategoryEntry {
    ErrorCategory id = 0; // 0: free
    ErrorHandler handler = nullptr;
};

struct HandlerState {
    bool made = false;
    std::array<CategoryEntry, kCategoryCount> table{};
    ErrorHandler defaultHandler = DefaultErrorHandler;
    ErrorBoxFunction box = nullptr;
    ErrorExitFunction exit = nullptr;
};

HandlerState g_errors;

void MakeTable() {
    if (g_errors.made) {
        return;
    }
    // Built-in categories get their ids here, which keeps registration from taking their entries.
    // Entry 0 keeps id 0, so a report with category 0 stops there and, with no handler set, goes
    // to the default one. The flag makes later calls leave registrations alone.
    g_errors.table = {};
    for (ErrorCategory i = 0; i < kErrorFirstUserCategory; ++i) {
        g_errors.table[i].id = i;
    }
    g_errors.made = true;
}

int ShowBox(const std::string& text, const std::string& title, std::uint32_t style) {
    if (g_errors.box != nullptr) {
        return g_errors.box(text, title, style);
    }
    return platform::MessageBox(text, title, style);
}

// A replacement may return, unlike std::exit, so callers need a valid path after this call.
void EndProcess(int exitCode) {
    if (g_errors.exit != nullptr) {
        g_errors.exit(exitCode);
        return;
    }
    std::exit(exitCode);
}

// Registered categories live in entries 10-254; the built-in ones are never freed.
CategoryEntry* UserEntry(ErrorCategory id) {
    // This also turns away 0, which would otherwise match the first free entry.
    if (id < kErrorFirstUserCategory) {
        return nullptr;
    }
    for (std::size_t i = kErrorFirstUserCategory; i < kCategoryCount; ++i) {
        if (g_errors.table[i].id == id) {
            return &g_errors.table[i];
        }
    }
    return nullptr;
}

std::string AssertionText(const ErrorReport& report) {
    if (report.assertion == nullptr) {
        return "Assert failure: NULL Assertion Parameters!";
    }
    const ErrorAssertion& a = *report.assertion;
    // A name that fills all 32 characters has no terminator, so the length is bounded by the
    // array.
    std::string file(a.file, strnlen(a.file, kErrorAssertionFileSize));
    std::string text = report.text != nullptr ? report.text : "";
    return "Assertion failure: " + file + ", Line " + std::to_string(a.line) + "\n\n" + text + "\n";
}

} // namespace

void ErrorHandlerReset() {
    g_errors = HandlerState{};
}

std::int16_t ReportError(ErrorReport* report) {
    MakeTable();
    if (report == nullptr) {
        return 1;
    }
    for (const CategoryEntry& e : g_errors.table) {
        if (e.id == report->category) {
            // A known category without a handler is treated like an unknown one: both end at the
            // default handler.
            if (e.handler != nullptr) {
                return e.handler(report);
            }
            break;
        }
    }
    return ReportErrorToDefault(report);
}

std::int16_t ReportErrorToDefault(ErrorReport* report) {
    if (report == nullptr) {
        return 1;
    }
    // Does not look at the category, so a category handler can pass its report on here without
    // being called again.
    ErrorHandler handler = g_errors.defaultHandler != nullptr ? g_errors.defaultHandler : DefaultErrorHandler;
    return handler(report);
}

std::int16_t ReportErrorCode(ErrorCategory category, ErrorLevel level, std::uint16_t code, const char* text) {
    ErrorReport report{category, level, code, nullptr, text};
    return ReportError(&report);
}

std::int16_t ReportErrorHandlerError(std::uint16_t code, const char* text) {
    // At the debug level DefaultErrorHandler answers 1 without showing a box.
    return ReportErrorCode(kErrorHandlerFault, kErrorDebug, code, text);
}

// The index of the first free entry becomes the id, so freed ids are given out again: with 10 and
// 11 taken and 10 freed, the next caller gets 10. A copy of an unregistered id may therefore come
// to mean someone else's category.
int RegisterErrorCategory(ErrorCategory* category, ErrorHandler handler) {
    MakeTable();
    for (std::size_t i = kErrorFirstUserCategory; i < kCategoryCount; ++i) {
        if (g_errors.table[i].id == 0) {
            g_errors.table[i].id = static_cast<ErrorCategory>(i);
            g_errors.table[i].handler = handler;
            if (category != nullptr) {
                *category = static_cast<ErrorCategory>(i);
            }
            return 1;
        }
    }
    if (category != nullptr) {
        *category = 0;
    }
    ReportErrorHandlerError(kErrorCategoryTableFull, "Error category table is full");
    return 0;
}

// Because the variable is zeroed, a second call with it is reported as an unknown category and
// answers 0.
int UnregisterErrorCategory(ErrorCategory* category) {
    MakeTable();
    CategoryEntry* e = category == nullptr ? nullptr : UserEntry(*category);
    if (e == nullptr) {
        ReportErrorHandlerError(kErrorUnknownCategory, "Unknown error category");
        return 0;
    }
    *e = CategoryEntry{};
    *category = 0;
    return 1;
}

// Built-in categories can be given a handler too, and a null one sends the category back to the
// default. A null answer can also mean that a known category had no handler before.
ErrorHandler SetErrorCategoryHandler(ErrorCategory category, ErrorHandler handler) {
    MakeTable();
    for (CategoryEntry& e : g_errors.table) {
        if (e.id == category) {
            ErrorHandler previous = e.handler;
            e.handler = handler;
            return previous;
        }
    }
    ReportErrorHandlerError(kErrorUnknownCategory, "Unknown error category");
    return nullptr;
}

ErrorHandler SetDefaultErrorHandler(ErrorHandler handler) {
    ErrorHandler previous = g_errors.defaultHandler;
    g_errors.defaultHandler = handler != nullptr ? handler : DefaultErrorHandler;
    return previous;
}

std::int16_t DefaultErrorHandler(ErrorReport* report) {
    if (report == nullptr) {
        return 1;
    }
    // Tested before the level, so an assertion is shown whatever its level. Yes answers 0, which
    // lets the program go on; anything else ends the process, and the 1 is reached only if a
    // replaced exit function returns.
    if (report->category == kErrorProcess && report->code == kErrorAssertionCode) {
        std::string text = AssertionText(*report) + "\n\nContinue anyway?";
        int answer =
            ShowBox(text, "Assertion Error", platform::MB_TASKMODAL | platform::MB_ICONHAND | platform::MB_YESNO);
        if (answer == platform::IDYES) {
            return 0;
        }
        EndProcess(1);
        return 1;
    }
    if (report->level != kErrorFatal) {
        return 1;
    }
    // Category 10, level 0 and code 4 read "User Category 10 FATAL ERROR: Code 4", with the
    // report's text below. The answer 1 after the box makes a stream give up its step.
    std::string text = "\n" + ErrorCategoryName(report->category) + " " + ErrorLevelName(report->level) +
                       " ERROR: Code " + std::to_string(report->code);
    if (report->text != nullptr) {
        text += "\n\n";
        text += report->text;
    }
    ShowBox(text, "Unhandled Error", platform::MB_TASKMODAL | platform::MB_ICONHAND | platform::MB_OK);
    return 1;
}

std::string ErrorCategoryName(ErrorCategory category) {
    static const char* const kNames[] = {"SYSTEM",   "PROCESS", "MEMORY", "CANVAS",       "FILE",
                                         "RESOURCE", "DRAWING", "SOUND",  "ERROR HANDLER"};
    if (category >= kErrorSystem && category <= kErrorHandlerFault) {
        // The names follow the order of the constants, which start at 1, so category 5 takes index
        // 4, "FILE". Category 0 and those from 10 up are shown by number.
        return kNames[category - kErrorSystem];
    }
    return "User Category " + std::to_string(category);
}

std::string ErrorLevelName(ErrorLevel level) {
    static const char* const kNames[] = {"FATAL", "WARNING", "INFO", "DEBUG"};
    // Levels start at 0 and index the names directly; a level of 4 becomes "LEVEL 4".
    if (level <= kErrorDebug) {
        return kNames[level];
    }
    return "LEVEL " + std::to_string(level);
}

// The former function is returned so that the caller can put it back; null stands for the
// platform's box.
ErrorBoxFunction SetErrorBoxFunction(ErrorBoxFunction box) {
    ErrorBoxFunction previous = g_errors.box;
    g_errors.box = box;
    return previous;
}

ErrorExitFunction SetErrorExitFunction(ErrorExitFunction exitFunction) {
    ErrorExitFunction previous = g_errors.exit;
    g_errors.exit = exitFunction;
    return previous;
}
