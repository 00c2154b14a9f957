/*
 * Drives the program from a text script: ParseMessageScript turns lines into time-sorted entries
 * plus dialog answers, LoadMessageScript starts the clock, and ScriptService carries out what is
 * due. The service call loads the environment's script when none was loaded yet, then posts
 * messages, prints screen or heap reports, or holds at a path. Its result is the clock time at
 * which it wants to be called again, or nothing when it has no time to give. Progress lives in one
 * running script, so a new load replaces the old one.
 */
#include "platform/message_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include <malloc.h>
#include <sys/stat.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang tells of the sanitizer through __has_feature and GCC through __SANITIZE_ADDRESS__, hence
// two tests for one switch.
#define GP2_ASAN_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GP2_ASAN_HEAP 1
#endif
#ifdef GP2_ASAN_HEAP
#include <sanitizer/allocator_interface.h>
#endif

#include "platform/display_testing.h"
#include "platform/internal.h"
#include "platform/memory.h"
#include "platform/system.h"

namespace platform {
namespace {

struct Named {
    const char* name;
    std::uint32_t value;
};

constexpr Named kConstants[] = {
    {"WM_NULL", WM_NULL},
    {"WM_CREATE", WM_CREATE},
    {"WM_DESTROY", WM_DESTROY},
    {"WM_MOVE", WM_MOVE},
    {"WM_SIZE", WM_SIZE},
    {"WM_ACTIVATE", WM_ACTIVATE},
    {"WM_SETFOCUS", WM_SETFOCUS},
    {"WM_KILLFOCUS", WM_KILLFOCUS},
    {"WM_PAINT", WM_PAINT},
    {"WM_CLOSE", WM_CLOSE},
    {"WM_QUIT", WM_QUIT},
    {"WM_ERASEBKGND", WM_ERASEBKGND},
    {"WM_ACTIVATEAPP", WM_ACTIVATEAPP},
    {"WM_KEYDOWN", WM_KEYDOWN},
    {"WM_KEYUP", WM_KEYUP},
    {"WM_CHAR", WM_CHAR},
    {"WM_SYSKEYDOWN", WM_SYSKEYDOWN},
    {"WM_SYSKEYUP", WM_SYSKEYUP},
    {"WM_SYSCHAR", WM_SYSCHAR},
    {"WM_COMMAND", WM_COMMAND},
    {"WM_SYSCOMMAND", WM_SYSCOMMAND},
    {"WM_TIMER", WM_TIMER},
    {"WM_MOUSEMOVE", WM_MOUSEMOVE},
    {"WM_LBUTTONDOWN", WM_LBUTTONDOWN},
    {"WM_LBUTTONUP", WM_LBUTTONUP},
    {"WM_LBUTTONDBLCLK", WM_LBUTTONDBLCLK},
    {"WM_RBUTTONDOWN", WM_RBUTTONDOWN},
    {"WM_RBUTTONUP", WM_RBUTTONUP},
    {"WM_RBUTTONDBLCLK", WM_RBUTTONDBLCLK},
    {"WM_MBUTTONDOWN", WM_MBUTTONDOWN},
    {"WM_MBUTTONUP", WM_MBUTTONUP},
    {"WM_MBUTTONDBLCLK", WM_MBUTTONDBLCLK},
    {"WM_MOUSEWHEEL", WM_MOUSEWHEEL},
    {"WM_QUERYNEWPALETTE", WM_QUERYNEWPALETTE},
    {"WM_PALETTECHANGED", WM_PALETTECHANGED},
    {"WM_USER", WM_USER},
    {"WA_INACTIVE", WA_INACTIVE},
    {"WA_ACTIVE", WA_ACTIVE},
    {"WA_CLICKACTIVE", WA_CLICKACTIVE},
    {"SIZE_RESTORED", SIZE_RESTORED},
    {"SIZE_MINIMIZED", SIZE_MINIMIZED},
    {"SIZE_MAXIMIZED", SIZE_MAXIMIZED},
    {"SC_CLOSE", SC_CLOSE},
    {"SC_MINIMIZE", SC_MINIMIZE},
    {"SC_RESTORE", SC_RESTORE},
    {"MK_LBUTTON", MK_LBUTTON},
    {"MK_RBUTTON", MK_RBUTTON},
    {"MK_SHIFT", MK_SHIFT},
    {"MK_CONTROL", MK_CONTROL},
    {"MK_MBUTTON", MK_MBUTTON},
    {"VK_BACK", VK_BACK},
    {"VK_TAB", VK_TAB},
    {"VK_RETURN", VK_RETURN},
    {"VK_SHIFT", VK_SHIFT},
    {"VK_CONTROL", VK_CONTROL},
    {"VK_MENU", VK_MENU},
    {"VK_PAUSE", VK_PAUSE},
    {"VK_CAPITAL", VK_CAPITAL},
    {"VK_ESCAPE", VK_ESCAPE},
    {"VK_SPACE", VK_SPACE},
    {"VK_PRIOR", VK_PRIOR},
    {"VK_NEXT", VK_NEXT},
    {"VK_END", VK_END},
    {"VK_HOME", VK_HOME},
    {"VK_LEFT", VK_LEFT},
    {"VK_UP", VK_UP},
    {"VK_RIGHT", VK_RIGHT},
    {"VK_DOWN", VK_DOWN},
    {"VK_INSERT", VK_INSERT},
    {"VK_DELETE", VK_DELETE},
    {"VK_F1", VK_F1},
    {"VK_F2", VK_F2},
    {"VK_F3", VK_F3},
    {"VK_F4", VK_F4},
    {"VK_F5", VK_F5},
    {"VK_F6", VK_F6},
    {"VK_F7", VK_F7},
    {"VK_F8", VK_F8},
    {"VK_F9", VK_F9},
    {"VK_F10", VK_F10},
    {"VK_F11", VK_F11},
    {"VK_F12", VK_F12},
    {"VK_LSHIFT", VK_LSHIFT},
    {"VK_RSHIFT", VK_RSHIFT},
    {"VK_LCONTROL", VK_LCONTROL},
    {"VK_RCONTROL", VK_RCONTROL},
    {"VK_LMENU", VK_LMENU},
    {"VK_RMENU", VK_RMENU},
    {"IDOK", std::uint32_t(IDOK)},
    {"IDCANCEL", std::uint32_t(IDCANCEL)},
    {"IDABORT", std::uint32_t(IDABORT)},
    {"IDRETRY", std::uint32_t(IDRETRY)},
    {"IDIGNORE", std::uint32_t(IDIGNORE)},
    {"IDYES", std::uint32_t(IDYES)},
    {"IDNO", std::uint32_t(IDNO)},
};

// A number or a constant name, checked to fit the width it is stored in.
std::optional<std::int64_t> Value(const std::string& word) {
    // Names are tried before numbers. Base 0 below lets strtoll read 0x as hex and a leading 0 as
    // octal, so 010 is 8. Range limits are left to the callers, which differ in what they accept.
    std::uint32_t named = 0;
    if (MessageConstantByName(word, named)) {
        return named;
    }
    if (word.empty()) {
        return std::nullopt;
    }
    // strtoll does not clear errno, so a stale value would look like an overflow. The checks on
    // end turn away words without digits or with trailing letters, such as 12ab.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, 0);
    if (errno != 0 || end == word.c_str() || *end != '\0') {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(v);
}

// How often a WAIT line looks for its path.
constexpr std::uint32_t kWaitPollMs = 20;

// The loaded script and where it has got to.
struct RunningScript {
    std::vector<ScriptedMessage> messages;
    // Index of the first entry not yet done; equal to the size once the script has run out.
    std::size_t next = 0;
    // Clock reading that counts as script time 0; a WAIT moves it.
    std::uint32_t start = 0;
};
bool g_envChecked = false;
// Still holds a value after the last entry has run, so ScriptLoaded answers true until
// ScriptReset.
std::optional<RunningScript> g_running;

// Packs the chosen pixels into a buffer of their own and writes that; a step of 0 leaves the whole
// screen to DisplayTestWriteScreenPng. A part fails when the screen is not 16-bit or the part
// reaches past its right or bottom edge. The parser has already made sure that left and top are
// not negative and lie before right and bottom.
bool WritePart(const std::string& path, const std::array<int, 5>& crop) {
    const ScreenView view = GetScreenView();
    if (crop[4] == 0) {
        return DisplayTestWriteScreenPng(path);
    }
    if (view.bitCount != 16 || crop[2] > int(view.width) || crop[3] > int(view.height)) {
        return false;
    }
    const int step = crop[4];
    // Rounds up so that a last partial step still counts: 0 to 10 by 4 gives (10 + 3) / 4 = 3
    // columns, at 0, 4 and 8, all inside the part.
    const int width = (crop[2] - crop[0] + step - 1) / step;
    const int height = (crop[3] - crop[1] + step - 1) / step;
    std::vector<std::uint8_t> part(std::size_t(width) * std::size_t(height) * 2);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = view.pixels + std::ptrdiff_t(view.pitch) * (crop[1] + y * step);
        for (int x = 0; x < width; ++x) {
            std::memcpy(&part[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 2],
                        row + std::ptrdiff_t(crop[0] + x * step) * 2, 2);
        }
    }
    return WritePng16(path, part.data(), width * 2, std::uint32_t(width), std::uint32_t(height), view.rMask, view.gMask,
                      view.bMask);
}

// What the screen shows now, for a scripted run to compare.
void Shot(const ScriptedMessage& m) {
    std::printf("script: shot %s %08x\n", m.shot.c_str(), DisplayTestScreenChecksum());
    // Flushed so that a program reading stdout through a pipe sees the line when it happens, not
    // when the buffer fills.
    std::fflush(stdout);
    constexpr std::string_view kPng = ".png";
    const std::string& name = m.shot;
    if (name.size() > kPng.size() && name.compare(name.size() - kPng.size(), kPng.size(), kPng) == 0 &&
        !WritePart(name, m.crop)) {
        std::fprintf(stderr, "script: cannot write %s\n", name.c_str());
    }
}

// What the program holds, for a long run to follow its memory by.
void Heap() {
#ifdef GP2_ASAN_HEAP
    const std::size_t held = __sanitizer_get_current_allocated_bytes();
#else
    const std::size_t held = mallinfo2().uordblks;
#endif
    std::printf("script: heap %zu movable %zu\n", held, MovableTotalBytes());
    std::fflush(stdout);
}

HWND Target() {
    HWND active = GetActiveWindow();
    return active != 0 ? active : detail::FirstWindow();
}

void LoadFromEnvironment() {
    // Set before the early returns, so a missing or unreadable file is tried and reported once,
    // not at each service call.
    g_envChecked = true;
    const char* path = std::getenv("GP2_SCRIPT");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "GP2_SCRIPT: cannot read %s\n", path);
        return;
    }
    std::stringstream text;
    text << in.rdbuf();
    MessageScript script = ParseMessageScript(text.str());
    for (const std::string& error : script.errors) {
        std::fprintf(stderr, "GP2_SCRIPT %s: %s\n", path, error.c_str());
    }
    LoadMessageScript(script);
}

} // namespace

bool MessageConstantByName(const std::string& name, std::uint32_t& value) {
    for (const Named& n : kConstants) {
        if (name == n.name) {
            value = n.value;
            return true;
        }
    }
    return false;
}

MessageScript ParseMessageScript(const std::string& text) {
    MessageScript script;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so errors name the line as an editor
        // shows it.
        ++number;
        std::size_t hash = line.find('#');
        // The cut comes before any splitting, so no path or shot name can hold a hash sign.
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream fields(line);
        std::vector<std::string> words;
        std::string word;
        while (fields >> word) {
            words.push_back(word);
        }
        if (words.empty()) {
            continue;
        }
        std::string where = "line " + std::to_string(number) + ": ";
        // A box can come before any window exists (the second-copy question), so its answer is queued
        // when the script loads, not at a time.
        // The answer of the next file dialog: the rest of the line is a host path, none cancels it.
        if (words[0] == "FILE") {
            // The path is cut from the line itself and not from words, which keeps its inner
            // blanks: FILE my save.dat gives my save.dat. FILE is the first word, so find lands on
            // it.
            const std::size_t at = line.find("FILE") + 4;
            const std::size_t start = line.find_first_not_of(" \t", at);
            const std::size_t end = line.find_last_not_of(" \t\r");
            script.fileAnswers.push_back(start == std::string::npos ? std::string()
                                                                    : line.substr(start, end - start + 1));
            continue;
        }
        if (words[0] == "BOX") {
            std::optional<std::int64_t> answer = words.size() == 2 ? Value(words[1]) : std::nullopt;
            if (!answer || *answer < 1 || *answer > 0xFFFF) {
                script.errors.push_back(where + "expected BOX <answer>");
            } else {
                script.boxAnswers.push_back(int(*answer));
            }
            continue;
        }
        // Tested before the word counts below, as a path with blanks can make any number of words.
        if (words.size() >= 2 && words[1] == "WAIT") {
            std::optional<std::int64_t> time = Value(words[0]);
            const std::size_t at = line.find("WAIT") + 4;
            const std::size_t start = line.find_first_not_of(" \t", at);
            const std::size_t end = line.find_last_not_of(" \t\r");
            // Times must fit 32 bits without a sign, like the clock they are compared with.
            if (!time || *time < 0 || *time > 0xFFFFFFFFll || start == std::string::npos) {
                script.errors.push_back(where + "expected <ms> WAIT <path>");
                continue;
            }
            ScriptedMessage m;
            m.timeMs = static_cast<std::uint32_t>(*time);
            m.line = number;
            m.wait = line.substr(start, end - start + 1);
            script.messages.push_back(m);
            continue;
        }
        if (words.size() == 2 && words[1] == "HEAP") {
            std::optional<std::int64_t> time = Value(words[0]);
            if (!time || *time < 0 || *time > 0xFFFFFFFFll) {
                script.errors.push_back(where + "bad time '" + words[0] + "'");
                continue;
            }
            ScriptedMessage m;
            m.timeMs = static_cast<std::uint32_t>(*time);
            m.line = number;
            m.heap = true;
            script.messages.push_back(m);
            continue;
        }
        if ((words.size() == 3 || words.size() == 4) && words[1] == "SHOT") {
            std::optional<std::int64_t> time = Value(words[0]);
            ScriptedMessage m;
            if (!time || *time < 0 || *time > 0xFFFFFFFFll) {
                script.errors.push_back(where + "bad time '" + words[0] + "'");
                continue;
            }
            auto& c = m.crop;
            // All five numbers are needed and the part must not be empty. A step below 1 is
            // refused because 0 in crop already stands for the whole screen.
            if (words.size() == 4 &&
                (std::sscanf(words[3].c_str(), "%d,%d,%d,%d,%d", &c[0], &c[1], &c[2], &c[3], &c[4]) != 5 || c[0] < 0 ||
                 c[1] < 0 || c[0] >= c[2] || c[1] >= c[3] || c[4] < 1)) {
                script.errors.push_back(where + "expected <left>,<top>,<right>,<bottom>,<step>");
                continue;
            }
            m.timeMs = static_cast<std::uint32_t>(*time);
            m.line = number;
            m.shot = words[2];
            script.messages.push_back(m);
            continue;
        }
        if (words.size() != 4) {
            script.errors.push_back(where + "expected <ms> <message> <wParam> <lParam>");
            continue;
        }
        std::optional<std::int64_t> time = Value(words[0]);
        std::optional<std::int64_t> message = Value(words[1]);
        std::optional<std::int64_t> wParam = Value(words[2]);
        std::optional<std::int64_t> lParam = Value(words[3]);
        if (!time || *time < 0 || *time > 0xFFFFFFFFll) {
            script.errors.push_back(where + "bad time '" + words[0] + "'");
            continue;
        }
        if (!message || *message < 0 || *message > 0xFFFFFFFFll) {
            script.errors.push_back(where + "bad message '" + words[1] + "'");
            continue;
        }
        // Parameters are 32-bit on the system the messages come from.
        if (!wParam || *wParam < -0x80000000ll || *wParam > 0xFFFFFFFFll) {
            script.errors.push_back(where + "bad wParam '" + words[2] + "'");
            continue;
        }
        if (!lParam || *lParam < -0x80000000ll || *lParam > 0xFFFFFFFFll) {
            script.errors.push_back(where + "bad lParam '" + words[3] + "'");
            continue;
        }
        ScriptedMessage m;
        m.timeMs = static_cast<std::uint32_t>(*time);
        m.message = static_cast<std::uint32_t>(*message);
        // wParam goes through unsigned and lParam through signed 32 bits: 0xFFFFFFFF stays
        // 4294967295 in the first and becomes -1 in the second.
        m.wParam = static_cast<WPARAM>(static_cast<std::uint32_t>(*wParam));
        m.lParam = static_cast<LPARAM>(static_cast<std::int32_t>(static_cast<std::uint32_t>(*lParam)));
        m.line = number;
        script.messages.push_back(m);
    }
    // ScriptService stops at the first entry not yet due, so the list must be in time order. The
    // stable sort keeps a key down before its key up when both carry the same time.
    std::stable_sort(script.messages.begin(), script.messages.end(),
                     [](const ScriptedMessage& a, const ScriptedMessage& b) { return a.timeMs < b.timeMs; });
    return script;
}

void LoadMessageScript(const MessageScript& script) {
    // A script loaded directly shuts out the environment's one, which would otherwise replace it
    // at the next service call.
    g_envChecked = true;
    for (int answer : script.boxAnswers) {
        detail::QueueBoxAnswer(answer);
    }
    for (const std::string& path : script.fileAnswers) {
        detail::QueueFileDialogAnswer(path);
    }
    g_running = RunningScript{script.messages, 0, TimeMs()};
}

namespace detail {

void ScriptReset() {
    g_envChecked = false;
    g_running.reset();
}

bool ScriptLoaded() {
    return g_running.has_value();
}

void ScriptLoadIfNeeded() {
    if (!g_envChecked) {
        LoadFromEnvironment();
    }
}

namespace {

// A scripted key message is what a desktop key event would have made, so it moves the key state too:
// otherwise the polled keyboard (and GetKeyState) would never see a scripted key held. A generic Shift,
// Ctrl or Alt stands for its left key and the reverse, as the desktop translation keeps both.
void ScriptKeyState(std::uint32_t message, WPARAM wParam) {
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (!down && message != WM_KEYUP && message != WM_SYSKEYUP) {
        return;
    }
    auto& keys = Translator().keys;
    const auto set = [&](std::uint32_t vk) {
        std::uint8_t& k = keys[vk & 0xFF];
        if (down) {
            // Bit 0x80 is held and bit 1 is the toggle, which flips only when the key was up. From
            // 0, a press gives 0x81, a repeat leaves 0x81, a release gives 0x01 and the next press
            // 0x80.
            k = static_cast<std::uint8_t>(((k & 0x80) == 0 ? (k ^ 1) : k) | 0x80);
        } else {
            k = static_cast<std::uint8_t>(k & ~0x80);
        }
    };
    const std::uint32_t vk = static_cast<std::uint32_t>(wParam) & 0xFF;
    set(vk);
    static constexpr std::uint32_t kGeneric[] = {0x10, 0x11, 0x12}; // VK_SHIFT, VK_CONTROL, VK_MENU
    for (int i = 0; i < 3; ++i) {
        // With i = 1, a generic 0x11 also sets 0xA2, while 0xA2 or 0xA3 also sets 0x11. The right
        // key never sets the left one.
        if (vk == kGeneric[i]) {
            set(0xA0 + 2 * i); // VK_LSHIFT, VK_LCONTROL, VK_LMENU
        } else if (vk == 0xA0u + 2 * i || vk == 0xA1u + 2 * i) {
            set(kGeneric[i]);
        }
    }
}

} // namespace

std::optional<std::uint32_t> ScriptService() {
    ScriptLoadIfNeeded();
    if (!g_running || g_running->next >= g_running->messages.size()) {
        return std::nullopt;
    }
    RunningScript& run = *g_running;
    // Unsigned subtraction holds across a clock wrap: start 0xFFFFFFF0 and now 0x10 give 32.
    std::uint32_t elapsed = TimeMs() - run.start;
    while (run.next < run.messages.size() && run.messages[run.next].timeMs <= elapsed) {
        HWND target = Target();
        // This holds back SHOT, HEAP and WAIT entries too. Since next does not move, overdue
        // entries run one after another in a single pass once a window exists, unless a WAIT stops
        // them.
        if (target == 0) {
            return std::nullopt; // the program has no window yet; the message waits for one
        }
        const ScriptedMessage& m = run.messages[run.next];
        if (!m.wait.empty()) {
            struct stat seen {};
            if (stat(m.wait.c_str(), &seen) != 0) {
                // Asks to be called again in 20 ms without moving on, so later entries stay behind
                // this one however overdue they are.
                return TimeMs() + kWaitPollMs;
            }
            // Shifts time 0 so that this moment is the WAIT's own time. If a WAIT at 1000 is met
            // at clock 4500, start becomes 3500 and an entry at 1200 falls due at 4700. Without
            // resetting elapsed too, that entry could run at once.
            run.start = TimeMs() - m.timeMs;
            elapsed = m.timeMs;
        } else if (!m.shot.empty()) {
            Shot(m);
        } else if (m.heap) {
            Heap();
        } else {
            // The key state changes before the message is posted, so a program handling the
            // message finds the key already down or up.
            ScriptKeyState(m.message, m.wParam);
            PostMessage(target, m.message, m.wParam, m.lParam);
        }
        // Reached only when the entry was carried out; the early returns above leave it to be
        // tried again.
        ++run.next;
    }
    if (run.next >= run.messages.size()) {
        return std::nullopt;
    }
    return run.start + run.messages[run.next].timeMs;
}

} // namespace detail

} // namespace platform
